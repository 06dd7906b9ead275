/*
 * Resolves indexed picture names into icons on demand and provides the theme and table setup
 * around them. ensureIconTheme picks the icon theme from the installed search paths. readTable
 * turns an index file into an ordered name list of the kind the constructor takes. Each ImageList
 * resolves an entry on the first icon, pixmap or isGeneric call through resolved(), which caches
 * the outcome in the mutable entry for later calls. A process-wide list of small pictures is held
 * in a guarded pointer that reads null once that list is destroyed.
 */
#include "ImageList.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcImageList, "mv.imagelist")

namespace mv {

void ensureIconTheme(bool dark)
{
    QStringList paths = QIcon::themeSearchPaths();
    const QString system = QStringLiteral("/usr/share/icons");
    // The system icon folder is appended only when it exists and is not yet listed, so repeated
    // calls leave the search paths unchanged.
    if (!paths.contains(system) && QDir(system).exists()) {
        paths << system;
        QIcon::setThemeSearchPaths(paths);
    }
    const auto installed = [&](const QString& theme) {
        return std::any_of(paths.cbegin(), paths.cend(), [&](const QString& dir) {
            return QFileInfo::exists(dir + u'/' + theme + QStringLiteral("/index.theme"));
        });
    };
    const QString light = QStringLiteral("breeze");
    const QString darkTheme = QStringLiteral("breeze-dark");
    // The dark variant is chosen only when it is installed; otherwise the light theme is wanted
    // even for a dark skin.
    const QString wanted = dark && installed(darkTheme) ? darkTheme : light;
    if (QIcon::themeName() == wanted)
        return;
    if (installed(wanted)) {
        QIcon::setThemeName(wanted);
        return;
    }
    // std::exchange returns the previous flag, so the warning is logged on the first failed call
    // only; the current theme is left as it is.
    static bool warned = false;
    if (!std::exchange(warned, true))
        qCWarning(lcImageList) << "icon theme 'breeze' not found; generic pictures are shown";
}

QIcon ImageList::genericIcon()
{
    // Built once on first use and then shared; one pixmap per common size lets QIcon pick a sharp
    // one. At side 16 the margin is 2, the rounded square spans 2..14 with a corner radius of
    // about 2.7, the pen is 1 pixel wide and the centred dot has radius 2.
    static const QIcon icon = [] {
        QIcon result;
        for (const int side : {16, 24, 32, 48}) {
            QPixmap pm(side, side);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal m = side / 8.0;
            const QRectF r(m, m, side - 2 * m, side - 2 * m);
            p.setPen(QPen(QColor(0x6b, 0x72, 0x80), std::max(1.0, side / 16.0)));
            p.setBrush(QColor(0xe5, 0xe7, 0xeb));
            p.drawRoundedRect(r, side / 6.0, side / 6.0);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x6b, 0x72, 0x80));
            p.drawEllipse(r.center(), side / 8.0, side / 8.0);
            p.end();
            result.addPixmap(pm);
        }
        return result;
    }();
    return icon;
}

ImageList::ImageList(QSize size, const QStringList& iconNames, QObject* parent) : QObject(parent), m_size(size)
{
    // Names are resolved when a picture is first asked for: a theme look-up tries every size
    // folder of the theme, and the start-up's list has dozens the login never shows.
    m_icons.reserve(size_t(iconNames.size()));
    for (const QString& name : iconNames)
        m_icons.push_back(Entry{name, {}, false, false});
}

const ImageList::Entry& ImageList::resolved(int index) const
{
    // A const list still fills entries in place, which is why m_icons is mutable. The returned
    // reference stays valid because the vector is only grown in the constructor. The index must be
    // in range; the public accessors check it.
    Entry& e = m_icons[size_t(index)];
    if (e.resolved)
        return e;
    // Lookup order is the bundled SVG, then the icon theme; an empty name skips both and ends in
    // the generic picture.
    const QString own = QStringLiteral(":/images/icons/%1.svg").arg(e.name);
    if (!e.name.isEmpty() && QFile::exists(own))
        e.icon = QIcon(own);
    else if (!e.name.isEmpty())
        e.icon = QIcon::fromTheme(e.name);
    // A theme miss gives a null icon, so a name that was not found and an empty name both land
    // here and are flagged for isGeneric.
    if (e.icon.isNull()) {
        e.icon = genericIcon();
        e.generic = true;
    }
    // A failed lookup is cached as well, so the search runs at most once per entry.
    e.resolved = true;
    return e;
}

QStringList ImageList::readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EFOpenError(QStringLiteral("Recurso não encontrado: %1").arg(path));
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+(\\S+)\\s*$"));
    QStringList names;
    // lineNo counts every physical line, blanks and comments included, so the error names the line
    // as it appears in the file.
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        QString line = QString::fromUtf8(file.readLine());
        // Text from '#' on is dropped before matching, so "3 save # note" reads as "3 save".
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        if (line.trimmed().isEmpty())
            continue;
        const auto m = row.match(line);
        // Each index must equal the number of rows read so far. For example, "0 open" followed by
        // "2 save" fails on the second row because 2 != 1, and a repeated index fails the same
        // way. An empty file gives an empty list.
        if (!m.hasMatch() || m.captured(1).toInt() != names.size())
            throw EConvertError(QStringLiteral("Tabela de imagens inválida (%1, linha %2)").arg(path).arg(lineNo));
        names << m.captured(2);
    }
    return names;
}

QString ImageList::iconName(int index) const
{
    return index >= 0 && index < count() ? m_icons[size_t(index)].name : QString();
}

bool ImageList::isGeneric(int index) const
{
    return index >= 0 && index < count() && resolved(index).generic;
}

QIcon ImageList::icon(int index) const
{
    return index >= 0 && index < count() ? resolved(index).icon : QIcon();
}

QPixmap ImageList::pixmap(int index) const
{
    if (index < 0 || index >= count())
        return {};
    QPixmap pm = resolved(index).icon.pixmap(m_size);
    // A theme may hold only a nearby size; the list promises its own.
    if (!pm.isNull() && pm.deviceIndependentSize().toSize() != m_size)
        pm = pm.scaled(m_size * pm.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pm;
}

namespace {
QPointer<ImageList>& sharedSmall()
{
    // A guarded pointer, so application16 returns null once the shared list is destroyed.
    static QPointer<ImageList> list;
    return list;
}
} // namespace

ImageList* ImageList::application16()
{
    return sharedSmall().data();
}

void ImageList::setApplication16(ImageList* list)
{
    sharedSmall() = list;
}

} // namespace mv
