/*
 * Lists the registered skins as exclusive, checkable entries under one action's menu. The list is
 * rebuilt each time the menu is about to open, so skins registered later appear without a call.
 * Picking an entry checks it and emits skinChanged with the skin's name.
 */
#include "SkinGallery.h"

#include "Skin.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace mv {

namespace {

// A 16-pixel swatch: the skin's window colour framed by its accent.
QIcon swatch(const Skin& skin)
{
    // The highlight fills the square. A 10×10 window-coloured square leaves a 3-pixel frame of it,
    // and a 6×2 bar in the text colour sits inside.
    QPixmap p(16, 16);
    p.fill(skin.palette.color(QPalette::Highlight));
    QPainter painter(&p);
    painter.fillRect(QRect(3, 3, 10, 10), skin.palette.color(QPalette::Window));
    painter.fillRect(QRect(5, 9, 6, 2), skin.palette.color(QPalette::WindowText));
    return QIcon(p);
}

} // namespace

SkinGallery::SkinGallery(const QString& caption, QObject* parent)
    : QObject(parent), m_action(new QAction(caption, this)), m_menu(new QMenu), m_group(new QActionGroup(this))
{
    m_action->setObjectName(QStringLiteral("skinGallery"));
    m_menu->setObjectName(QStringLiteral("skinGalleryMenu"));
    m_action->setMenu(m_menu);
    m_group->setExclusive(true);
    connect(m_menu, &QMenu::aboutToShow, this, &SkinGallery::refresh);
    refresh();
}

SkinGallery::~SkinGallery()
{
    delete m_menu;
}

void SkinGallery::refresh()
{
    // The old entries are dropped, so a skin removed from the registry disappears and the
    // exclusive group holds only current entries.
    m_menu->clear();
    for (QAction* a : m_group->actions())
        m_group->removeAction(a);
    const SkinRegistry& registry = SkinRegistry::instance();
    for (const QString& name : registry.names()) {
        const Skin& skin = registry.skin(name);
        // An empty caption falls back to the name.
        QAction* a = m_menu->addAction(swatch(skin), skin.caption.isEmpty() ? name : skin.caption);
        a->setObjectName(name);
        a->setData(name);
        // the description: the skin's own name, as the program stores it
        a->setToolTip(name);
        a->setStatusTip(name);
        a->setCheckable(true);
        a->setChecked(name == m_current);
        m_group->addAction(a);
        // The name is captured by value, so each entry reports its own skin.
        connect(a, &QAction::triggered, this, [this, name] { choose(name); });
    }
}

void SkinGallery::setCurrentSkin(const QString& name)
{
    m_current = name;
    // A name that matches no entry leaves every entry unchecked.
    for (QAction* a : m_group->actions())
        a->setChecked(a->data().toString() == name);
}

void SkinGallery::choose(const QString& name)
{
    setCurrentSkin(name);
    Q_EMIT skinChanged(name);
}

} // namespace mv
