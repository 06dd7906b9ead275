/*
 * Reads and writes the JSON text of the connection's Filters parameter, which holds a PC1 object
 * with the transport key and a ZLibCompression object with the compression threshold.
 */
#include "FilterSettings.h"

#include "Exceptions.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mv::net {

FilterSettings FilterSettings::fromFiltersText(const QString& text)
{
    FilterSettings out;
    // Blank text turns both filters off: the key stays empty and the threshold stays at -1.
    if (text.trimmed().isEmpty())
        return out;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(QStringLiteral("Parâmetro Filters inválido."));
    const QJsonObject root = doc.object();
    if (root.contains(QLatin1String("PC1"))) {
        out.transportKey = root.value(QLatin1String("PC1")).toObject().value(QLatin1String("Key")).toString();
        // A PC1 object whose Key is missing or not a string also ends up here.
        if (out.transportKey.isEmpty())
            throw Exception(QStringLiteral("Chave de transporte não configurada."));
    }
    if (root.contains(QLatin1String("ZLibCompression"))) {
        const QJsonValue v = root.value(QLatin1String("ZLibCompression")).toObject().value(QLatin1String("CompressMoreThan"));
        bool ok = false;
        // The threshold may be a string or a number. A missing or negative value becomes 1024, so
        // "-5" gives 1024.
        out.compressMoreThan = v.isString() ? v.toString().toInt(&ok) : v.toInt(-1);
        if (v.isString() && !ok)
            throw Exception(QStringLiteral("Parâmetro Filters inválido."));
        if (out.compressMoreThan < 0)
            out.compressMoreThan = 1024;
    }
    return out;
}

QString FilterSettings::filtersText(const QString& transportKey, int compressMoreThan)
{
    // Members in this order; QJsonObject would sort them, which happens to match, but the order
    // is part of the text and so is written out here.
    const QByteArray key = QJsonDocument(QJsonObject{{QStringLiteral("k"), transportKey}}).toJson(QJsonDocument::Compact);
    // For key ab the JSON is {"k":"ab"}, ten bytes long; mid(5, 4) keeps "ab" with its quotes and
    // any escapes.
    const QByteArray quotedKey = key.mid(5, key.size() - 6); // {"k":<here>}
    return QStringLiteral("{\"PC1\":{\"Key\":") + QString::fromUtf8(quotedKey)
           + QStringLiteral("},\"ZLibCompression\":{\"CompressMoreThan\":\"") + QString::number(compressMoreThan)
           + QStringLiteral("\"}}");
}

} // namespace mv::net
