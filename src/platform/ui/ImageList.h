#pragma once
// A shared, indexed list of pictures of one size. Pictures are icon-theme names resolved at run
// time, each on its first use (our own drawing in :/images/icons/<name>.svg first, then the icon
// theme); a name that resolves nowhere shows a generic picture. An index out of range gives a null icon, never a crash.

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <vector>

namespace mv {

/// Makes Breeze the icon theme when it is installed, whatever the desktop chose; its dark variant
/// for dark skins. Icons already handed out follow the change.
void ensureIconTheme(bool dark = false);

class ImageList : public QObject {
    Q_OBJECT
public:
    ImageList(QSize size, const QStringList& iconNames, QObject* parent = nullptr);

    /// Reads an index table: one "index name" per line, '#' starts a comment, indexes 0..n-1 in
    /// order. Throws EFOpenError when missing and EConvertError when malformed.
    static QStringList readTable(const QString& path);

    int count() const { return int(m_icons.size()); }
    QSize size() const { return m_size; }
    QString iconName(int index) const;
    /// True when the picture at `index` is the generic stand-in (its name resolved nowhere).
    bool isGeneric(int index) const;
    QIcon icon(int index) const;
    /// The picture at the list's size; null for an index out of range.
    QPixmap pixmap(int index) const;

    /// The picture shown for a name that resolves nowhere.
    static QIcon genericIcon();

    /// The application's shared list of 16-pixel pictures (the actions' images); null until the
    /// application module sets it.
    static ImageList* application16();
    static void setApplication16(ImageList* list);

private:
    struct Entry {
        QString name;
        QIcon icon;
        bool generic = false;
        bool resolved = false;
    };
    /// The entry at `index` (in range) with its picture found.
    const Entry& resolved(int index) const;
    QSize m_size;
    mutable std::vector<Entry> m_icons;
};

} // namespace mv
