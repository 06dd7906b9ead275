#pragma once
// Built-in texts of our controls in the user's language. The translation is an INI text in
// Windows-1252 with one section per language (named by its locale id, e.g. [1046]) and lines
// name="text". Controls fetch their texts through tr_builtin(), which falls back to the
// control's own (English) text while no localizer is active.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <vector>

class QIODevice;

namespace mv {

class Localizer : public QObject {
    Q_OBJECT
public:
    explicit Localizer(QObject* parent = nullptr);

    /// Adds every section of the INI text as a language. Throws EFOpenError when unreadable.
    void load(QIODevice& device);
    /// Opens a file or Qt resource and loads it. Throws EFOpenError when it is missing.
    void loadFile(const QString& path);

    int languageCount() const { return int(m_languages.size()); }
    /// The section name of a loaded language ("1046"); empty for an index out of range.
    QString languageName(int index) const;

    /// Selects a language; an index past the loaded ones selects the last, below 0 the first.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }

    void setActive(bool active);
    bool isActive() const { return m_active; }

    /// The text of `name` in the selected language, or `fallback` when inactive or unknown.
    QString text(QStringView name, QStringView fallback) const;

    /// Windows-1252 bytes to text (0x80..0x9F by the code page's table, Latin-1 elsewhere).
    static QString decodeWindows1252(QByteArrayView bytes);

    /// The localizer our controls read from; null until one is installed.
    static Localizer* application();
    static void setApplication(Localizer* localizer);

Q_SIGNALS:
    /// The texts changed (loaded, language switched, activated or deactivated).
    void changed();

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };
    std::vector<Language> m_languages;
    int m_index = -1;
    bool m_active = false;
};

/// A built-in text through the application's localizer, e.g.
/// tr_builtin(u"cxNavigatorHint_First", u"First").
QString tr_builtin(QStringView name, QStringView fallback);

} // namespace mv
