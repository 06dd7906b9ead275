#include "Zarvik.Melvane.Funcoes.h"

#include "Exceptions.h"
#include "Form.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The scrambler only keeps a password from being read at a glance in the configuration file; it
// is not encryption (the key is the same in every client). It works on the UTF-8 bytes of the
// text, with U+0000 written as C0 80, so every byte lies in 1..254, the range that comes back.
constexpr char kScramblerKey[] = "GJJZ23J5Z1TOSM9RUAUNL711GKCOACCUMR5GTED67KWQWXAF5OW7K43MLTBLLSP1LNS26F7HV5RMV3G9MLU"
                                 "\xC7"
                                 "RCZF9MIZM";
constexpr int kScramblerKeyLength = sizeof(kScramblerKey) - 1;
static_assert(kScramblerKeyLength == 93);

int keyAt(int& position)
{
    position = position % kScramblerKeyLength + 1;
    return static_cast<unsigned char>(kScramblerKey[position - 1]);
}

void appendHex(QString& out, int value)
{
    out += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

[[noreturn]] void invalidScrambled()
{
    throw mv::EConvertError(QStringLiteral("Senha criptografada inválida."));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

bool isForm(const QWidget* w)
{
    return w->isWindow() || qobject_cast<const mv::Form*>(w) != nullptr;
}

// A whole number of the hours text, or 0 when the part is not one.
qint64 hoursPart(const QStringList& parts, int index)
{
    if (index >= parts.size())
        return 0;
    const QString part = parts.at(index).trimmed();
    if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return 0;
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

QVariant IIf(bool flag, const QVariant& A, const QVariant& B)
{
    return flag ? A : B;
}

QString Criptografar(const QString& Texto)
{
    if (Texto.trimmed().isEmpty())
        return {};
    QByteArray bytes = Texto.toUtf8();
    bytes.replace(QByteArray(1, '\0'), QByteArray("\xC0\x80"));

    const int seed = int(QRandomGenerator::global()->bounded(256));
    QString out;
    out.reserve(2 * (bytes.size() + 1));
    appendHex(out, seed);
    int previous = seed;
    int position = 0;
    for (char ch : std::as_const(bytes)) {
        const int code = static_cast<unsigned char>(ch);
        const int value = ((previous + code) % 255) ^ keyAt(position);
        appendHex(out, value);
        previous = value;
    }
    return out;
}

QString Descriptografar(const QString& Texto)
{
    const QString text = Texto.trimmed();
    if (text.isEmpty())
        return {};
    if (text.size() % 2 != 0)
        invalidScrambled();
    QList<int> values;
    values.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text.at(i));
        const int low = hexDigit(text.at(i + 1));
        if (high < 0 || low < 0)
            invalidScrambled();
        values.append(high * 16 + low);
    }

    QByteArray bytes;
    bytes.reserve(values.size());
    int previous = values.first();
    int position = 0;
    for (qsizetype i = 1; i < values.size(); ++i) {
        const int value = values.at(i);
        const int x = value ^ keyAt(position);
        bytes.append(char(x > previous ? x - previous : x - previous + 255));
        previous = value;
    }
    bytes.replace(QByteArray("\xC0\x80"), QByteArray(1, '\0'));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString result = decoder.decode(bytes);
    if (decoder.hasError())
        invalidScrambled();
    return result;
}

bool MesmoTexto(const QString& A, const QString& B)
{
    const QLocale locale = QLocale::system();
    return locale.toUpper(A.trimmed()) == locale.toUpper(B.trimmed());
}

QString SubstituirTexto(const QString& Texto, const QString& Procurar, const QString& Substituir)
{
    if (Procurar.isEmpty())
        return Texto;
    QString result = Texto;
    return result.replace(Procurar, Substituir);
}

QStringList QuebrarTexto(QChar Separador, const QString& Texto)
{
    QStringList items;
    const qsizetype n = Texto.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isBlank(Texto.at(i)) && Texto.at(i) != Separador)
            ++i;
        QString item;
        while (i < n && Texto.at(i) != Separador) {
            const QChar c = Texto.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype close = Texto.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? n : close;
                item += QStringView(Texto).mid(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
            } else {
                item += c;
                ++i;
            }
        }
        if (!item.isEmpty())
            items.append(item);
        ++i; // past the separator
    }
    return items;
}

QString GerarMD5(const QString& Texto)
{
    if (Texto.trimmed().isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(Texto.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString GerarGUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString GerarGUIDSemFormatacao()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// The nearest form among the control and its parents. A form itself is its own form even when it
// sits inside another widget: an MDI child in its QMdiSubWindow is not part of the main window.
// A widget without a parent is a window, so only nullptr has no form.
QWidget* ObterFormPai(QWidget* Controle)
{
    for (QWidget* w = Controle; w; w = w->parentWidget()) {
        if (isForm(w))
            return w;
    }
    return nullptr;
}

QString SubstituirTodos(const QString& Texto, const QString& Procurar, const QString& Substituir)
{
    if (Procurar.isEmpty())
        return Texto;
    // Re-scanning would never end here.
    if (Substituir.contains(Procurar))
        return SubstituirTexto(Texto, Procurar, Substituir);

    // A replacement can only form a new occurrence that overlaps it, so the search resumes just
    // before it. Some rewritings never end even so ("aab", "ab" -> "bbaa"): they are stopped
    // well beyond anything a real text needs.
    const qsizetype limit = Texto.size() * 64 + 4096;
    QString result = Texto;
    qsizetype steps = 0;
    qsizetype pos = result.indexOf(Procurar);
    while (pos >= 0) {
        result.replace(pos, Procurar.size(), Substituir);
        if (++steps > limit || result.size() > limit)
            throw mv::EConvertError(QStringLiteral("A substituição de \"%1\" por \"%2\" não termina.").arg(Procurar, Substituir));
        pos = result.indexOf(Procurar, std::max<qsizetype>(0, pos - Procurar.size() + 1));
    }
    return result;
}

double HoraTextoParaHoras(const QString& Texto)
{
    QString text = Texto.trimmed();
    if (text.isEmpty())
        return 0.0;
    double sign = 1.0;
    if (text.startsWith(QLatin1Char('-'))) {
        sign = -1.0;
        text = text.mid(1);
    }
    // Empty parts count 0: "1::30" is one hour and thirty seconds.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const double hours = double(hoursPart(parts, 0)) + double(hoursPart(parts, 1)) / 60.0 + double(hoursPart(parts, 2)) / 3600.0;
    return sign * hours;
}

QString HorasParaHoraTexto(double Horas)
{
    constexpr double kMsPerHour = 3600000.0;
    // Beyond this a millisecond count no longer fits in 64 bits.
    if (!std::isfinite(Horas) || std::fabs(Horas) * kMsPerHour > 9.0e18)
        throw mv::EConvertError(QStringLiteral("Quantidade de horas inválida: %1.").arg(Horas));
    const qint64 total = std::llround(Horas * kMsPerHour);
    const qint64 ms = total < 0 ? -total : total;
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(hours, 2, 10, QLatin1Char('0'))
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'));
    return total < 0 ? QLatin1Char('-') + text : text;
}

qint64 TamanhoArquivo(const QString& Caminho)
{
    if (Caminho.isEmpty())
        return -1;
    const QFileInfo info(Caminho);
    return info.exists() && info.isFile() ? info.size() : -1;
}
