/*
 * Loads translations from Windows-1252 INI-style text, keeps them per language and answers text
 * lookups with a fallback. load() decodes the whole device, splits it into [language] sections of
 * key=value lines, and merges them into the languages already held. setLanguageIndex and setActive
 * choose what text() returns, and each actual change emits changed(). A process-wide localizer
 * sits in a guarded pointer, and tr_builtin returns the given fallback while none is set.
 */
#include "Localizer.h"

#include "Exceptions.h"

#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLocalizer, "mv.localizer")

namespace mv {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code points, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QPointer<Localizer>& applicationLocalizer()
{
    static QPointer<Localizer> localizer;
    return localizer;
}

} // namespace

Localizer::Localizer(QObject* parent) : QObject(parent) {}

QString Localizer::decodeWindows1252(QByteArrayView bytes)
{
    // The output has one character per input byte. Bytes below 0x80 and from 0xA0 up keep their
    // value as the code point; only 0x80..0x9F go through the table.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

void Localizer::load(QIODevice& device)
{
    // A device that is already open is read as it is, which is how the file opened by loadFile
    // passes through.
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Não foi possível ler a tradução: %1").arg(device.errorString()));
    const QString content = decodeWindows1252(device.readAll());

    Language* current = nullptr;
    int ignored = 0;
    // Lines end in CR LF; a lone LF is tolerated.
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        // A repeated section name adds its lines to the earlier language instead of creating a
        // second one.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
            auto it = std::find_if(m_languages.begin(), m_languages.end(),
                                   [&](const Language& l) { return l.name == name; });
            if (it == m_languages.end()) {
                m_languages.push_back({name, {}});
                current = &m_languages.back();
            } else {
                current = &*it;
            }
            continue;
        }
        // eq <= 0 covers both a missing '=' (-1) and an empty key such as "=x" (0). These lines,
        // and any key line before the first section, are counted rather than stored.
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0) {
            ++ignored;
            continue;
        }
        const QString key = line.left(eq).trimmed().toString();
        // The key is trimmed but the value is not, so "k = x" stores " x", and in "k = \"x\"" the
        // leading space keeps the quotes. k="a "b"" stores a "b".
        QStringView value = line.mid(eq + 1);
        // Only the outer quotes are syntax; quotes inside the text stand as they are.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        current->texts.insert(key, value.toString());
    }
    if (ignored > 0)
        qCWarning(lcLocalizer) << "translation lines ignored:" << ignored;
    // The first load that brings any language selects the first one; later loads keep the current
    // choice.
    if (m_index < 0 && !m_languages.empty())
        m_index = 0;
    // Emitted even when the load added nothing.
    Q_EMIT changed();
}

void Localizer::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Recurso não encontrado: %1").arg(path));
    load(file);
}

QString Localizer::languageName(int index) const
{
    return index >= 0 && index < languageCount() ? m_languages[size_t(index)].name : QString();
}

void Localizer::setLanguageIndex(int index)
{
    // Example: with three languages, 7 becomes 2 and -5 becomes 0; with none the index is -1. No
    // signal is emitted when the result equals the current index.
    const int clamped = m_languages.empty() ? -1 : std::clamp(index, 0, languageCount() - 1);
    if (clamped == m_index)
        return;
    m_index = clamped;
    Q_EMIT changed();
}

void Localizer::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT changed();
}

QString Localizer::text(QStringView name, QStringView fallback) const
{
    // The fallback is returned when the localizer is inactive, when no language is chosen, or when
    // the chosen language lacks the name.
    if (!m_active || m_index < 0)
        return fallback.toString();
    const auto& texts = m_languages[size_t(m_index)].texts;
    const auto it = texts.constFind(name.toString());
    return it == texts.constEnd() ? fallback.toString() : *it;
}

Localizer* Localizer::application()
{
    return applicationLocalizer();
}

void Localizer::setApplication(Localizer* localizer)
{
    applicationLocalizer() = localizer;
}

QString tr_builtin(QStringView name, QStringView fallback)
{
    const Localizer* localizer = Localizer::application();
    // With no application localizer set, or after it is destroyed, the fallback text is returned.
    return localizer ? localizer->text(name, fallback) : fallback.toString();
}

} // namespace mv
