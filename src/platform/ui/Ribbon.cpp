/*
 * Ribbon, RibbonTab and RibbonBar form a model whose changed() signals chain upward: bar to tab,
 * tab to ribbon, merged child to parent. shownTabs() flattens the own tabs and the child's into
 * entries merged by caption and sorted by merge order. RibbonWidget rebuilds every page and button
 * from shownTabs() on each change, keeping the selected caption unless a newly merged child brings
 * its first tab forward.
 */
#include "Ribbon.h"

#include "ActionList.h"
#include "ImageList.h"
#include "Skin.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>

namespace mv {

// --- model -----------------------------------------------------------------------------------

RibbonBar::RibbonBar(const QString& caption, QObject* parent) : QObject(parent), m_caption(caption) {}

void RibbonBar::addButton(QAction* action, bool large, const QString& objectName)
{
    // Buttons are only appended, and the action is held through a QPointer, so a deleted action
    // leaves a null item that the view skips.
    m_items.append(Item{action, large, objectName});
    Q_EMIT changed();
}

void RibbonBar::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT changed();
}

RibbonTab::RibbonTab(const QString& caption, int mergeOrder, QObject* parent)
    : QObject(parent), m_caption(caption), m_mergeOrder(mergeOrder)
{
}

void RibbonTab::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT changed();
}

RibbonBar* RibbonTab::addBar(const QString& objectName, const QString& caption, int position)
{
    auto* bar = new RibbonBar(caption, this);
    bar->setObjectName(objectName);
    connect(bar, &RibbonBar::changed, this, &RibbonTab::changed);
    // Any position outside 0..count appends; e.g. with 3 bars, both -1 and 7 become position 3.
    if (position < 0 || position > m_bars.size())
        position = int(m_bars.size());
    m_bars.insert(position, bar);
    Q_EMIT changed();
    return bar;
}

Ribbon::Ribbon(QObject* parent) : QObject(parent) {}

RibbonTab* Ribbon::addTab(const QString& objectName, const QString& caption, int mergeOrder)
{
    auto* tab = new RibbonTab(caption, mergeOrder, this);
    tab->setObjectName(objectName);
    connect(tab, &RibbonTab::changed, this, &Ribbon::changed);
    m_tabs.append(tab);
    Q_EMIT changed();
    return tab;
}

RibbonTab* Ribbon::tab(const QString& objectName) const
{
    for (RibbonTab* tab : m_tabs)
        if (tab->objectName() == objectName)
            return tab;
    return nullptr;
}

void Ribbon::merge(Ribbon* child)
{
    if (child == m_merged)
        return;
    // The old child's forwarding and destruction handlers are dropped first, so a previous child
    // no longer triggers rebuilds.
    disconnect(m_mergedChanged);
    disconnect(m_mergedGone);
    m_merged = child;
    if (child) {
        m_mergedChanged = connect(child, &Ribbon::changed, this, &Ribbon::changed);
        // A child destroyed while merged clears itself and still tells views to rebuild; the
        // QPointer would go null as well, but would emit nothing.
        m_mergedGone = connect(child, &QObject::destroyed, this, [this] {
            m_merged = nullptr;
            Q_EMIT changed();
        });
    }
    Q_EMIT changed();
}

QList<Ribbon::ShownTab> Ribbon::shownTabs() const
{
    struct Entry {
        int order;
        ShownTab tab;
    };
    QList<Entry> entries;
    auto add = [&](const RibbonTab* tab) {
        QList<RibbonBar*> bars;
        for (RibbonBar* bar : tab->bars())
            if (bar->visible())
                bars << bar;
        // Tabs are merged by caption through a linear search; a later tab with a caption already
        // seen only appends its visible bars, keeping the first tab's place and objectName.
        for (Entry& e : entries)
            if (e.tab.caption == tab->caption()) {
                e.tab.bars += bars;
                return;
            }
        entries.append(Entry{tab->mergeOrder(), ShownTab{tab->caption(), tab->objectName(), bars}});
    };
    for (const RibbonTab* tab : m_tabs)
        add(tab);
    // Own tabs are added before the child's, so the stable sort keeps own tabs first among equal
    // orders; e.g. own "Início"(0) and "Sistema"(100) with child "Vendas"(0) come out Início,
    // Vendas, Sistema.
    if (m_merged)
        for (const RibbonTab* tab : m_merged->tabs())
            add(tab);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    QList<ShownTab> out;
    for (const Entry& e : entries)
        out.append(e.tab);
    return out;
}

// --- view ------------------------------------------------------------------------------------

RibbonWidget::RibbonWidget(QWidget* parent) : QWidget(parent), m_tabBar(new QTabBar(this)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("RibbonWidget"));
    m_tabBar->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 4, 0);
    tabRow->addWidget(m_tabBar);
    tabRow->addStretch();
    box->addLayout(tabRow);
    box->addWidget(m_pages);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The tab bar drives the page stack; rebuild blocks the bar's signals and sets both indexes
    // itself.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

void RibbonWidget::setRibbon(Ribbon* ribbon)
{
    // Every connection from the old ribbon to this widget is cut, so only the current ribbon
    // triggers rebuilds.
    if (m_ribbon)
        disconnect(m_ribbon, nullptr, this, nullptr);
    m_ribbon = ribbon;
    if (ribbon) {
        connect(ribbon, &Ribbon::changed, this, &RibbonWidget::rebuild);
        // destroyed also triggers a rebuild, so the view drops the pages of a ribbon that is going
        // away.
        connect(ribbon, &QObject::destroyed, this, &RibbonWidget::rebuild);
    }
    rebuild();
}

void RibbonWidget::setImageSize(int pixels)
{
    m_imageSize = pixels;
    rebuild();
}

void RibbonWidget::setLargeImages(ImageList* images)
{
    m_largeImages = images;
    rebuild();
}

void RibbonWidget::setColorSchemeName(const QString& name)
{
    m_colorScheme = name;
    // fundo, texto and destaque are read without a colour group and only feed the tab style sheet
    // below.
    const Skin& skin = SkinRegistry::instance().skin(name);
    const QColor fundo = skin.palette.color(QPalette::Window);
    const QColor texto = skin.palette.color(QPalette::WindowText);
    const QColor destaque = skin.palette.color(QPalette::Highlight);
    QPalette paleta = palette();
    // each state keeps the scheme's own colours: a disabled button must not read as an enabled one
    for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paleta.setColor(grupo, QPalette::Window, skin.palette.color(grupo, QPalette::Window));
        paleta.setColor(grupo, QPalette::WindowText, skin.palette.color(grupo, QPalette::WindowText));
        // ButtonText copies the scheme's WindowText, so button text matches the window text in
        // each state.
        paleta.setColor(grupo, QPalette::ButtonText, skin.palette.color(grupo, QPalette::WindowText));
    }
    setPalette(paleta);
    setAutoFillBackground(true);
    // the selected tab carries the scheme's accent as a bar under its caption
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar::tab { background: %1; color: %2; padding: 4px 12px; border: none;"
                                           " border-bottom: 3px solid %1; }"
                                           " QTabBar::tab:selected { border-bottom: 3px solid %3; }")
                                .arg(fundo.name(), texto.name(), destaque.name()));
}

bool RibbonWidget::selectTab(const QString& caption)
{
    for (int i = 0; i < m_tabBar->count(); ++i)
        if (m_tabBar->tabText(i) == caption) {
            m_tabBar->setCurrentIndex(i);
            return true;
        }
    return false;
}

void RibbonWidget::setCornerWidget(QWidget* widget)
{
    // Item 0 of the main layout is the tab row built in the constructor; each call appends after
    // its stretch, so corner widgets line up at the right end in call order.
    auto* tabRow = static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
    widget->setParent(this);
    tabRow->addWidget(widget);
    widget->show();
}

QString RibbonWidget::currentTab() const
{
    return m_tabBar->currentIndex() >= 0 ? m_tabBar->tabText(m_tabBar->currentIndex()) : QString();
}

namespace {

QToolButton* makeButton(QAction* action, bool large, const QString& objectName, int imageSize, ImageList* largeImages,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    // ownPicture needs a large button, a large list and an index inside it; otherwise the button
    // keeps the icon its default action gives.
    const int index = ActionList::imageIndex(action);
    const bool ownPicture = large && largeImages && index >= 0 && index < largeImages->count();
    // With a large list the icon size is the list's; otherwise e.g. imageSize 16 gives 32 for
    // large buttons and 16 for small ones.
    if (large && largeImages)
        button->setIconSize(largeImages->size());
    else
        button->setIconSize(QSize(imageSize, imageSize) * (large ? 2 : 1));
    // The list is captured through a QPointer, so refresh leaves the icon alone once the list is
    // freed.
    const QPointer<ImageList> pictures(largeImages);
    const auto refresh = [button, action, ownPicture, pictures, index] {
        button->setVisible(action->isVisible());
        // a changed action gives the button its small picture back
        if (ownPicture && pictures)
            button->setIcon(pictures->icon(index));
    };
    refresh();
    if (action->menu())
        button->setPopupMode(QToolButton::InstantPopup);
    // the default action gives the button its enabled state but not its visibility
    QObject::connect(action, &QAction::changed, button, refresh);
    return button;
}

} // namespace

void RibbonWidget::rebuild()
{
    // The selected caption is remembered so the same tab can be selected again after the pages are
    // rebuilt.
    QString current = currentTab();
    Ribbon* child = m_ribbon ? m_ribbon->merged() : nullptr;
    // A child other than the last one shown, e.g. after switching forms, puts its first tab's
    // caption forward instead.
    if (child != m_shownChild) {
        m_shownChild = child;
        if (child && !child->tabs().isEmpty())
            current = child->tabs().first()->caption();
    }
    // Blocking keeps currentChanged from moving the page stack while tabs are removed and added.
    QSignalBlocker block(m_tabBar);
    while (m_tabBar->count())
        m_tabBar->removeTab(0);
    // widget(0) returns null once the stack is empty, which ends the loop; each page is deleted
    // with its buttons.
    while (QWidget* page = m_pages->widget(0)) {
        m_pages->removeWidget(page);
        delete page;
    }
    if (m_ribbon) {
        for (const Ribbon::ShownTab& tab : m_ribbon->shownTabs()) {
            auto* page = new QWidget;
            page->setObjectName(tab.objectName);
            auto* row = new QHBoxLayout(page);
            row->setContentsMargins(2, 2, 2, 2);
            row->setSpacing(2);
            for (const RibbonBar* bar : tab.bars) {
                auto* frame = new QFrame(page);
                frame->setObjectName(bar->objectName());
                auto* col = new QVBoxLayout(frame);
                col->setContentsMargins(2, 2, 2, 0);
                col->setSpacing(0);
                auto* buttons = new QGridLayout;
                buttons->setSpacing(1);
                int column = 0;
                int smallRow = 0;
                for (const RibbonBar::Item& item : bar->items()) {
                    if (!item.action)
                        continue;
                    QToolButton* button = makeButton(item.action, item.large, item.objectName, m_imageSize, m_largeImages, frame);
                    // Large buttons span three rows in a column of their own, while small ones
                    // stack three per column; e.g. small, small, large, small puts the smalls at
                    // (0,0) and (1,0), the large in column 1 and the last small at (0,2).
                    if (item.large) {
                        if (smallRow)
                            ++column;
                        smallRow = 0;
                        buttons->addWidget(button, 0, column++, 3, 1);
                    } else {
                        buttons->addWidget(button, smallRow, column);
                        if (++smallRow == 3) {
                            smallRow = 0;
                            ++column;
                        }
                    }
                }
                col->addLayout(buttons);
                auto* caption = new QLabel(bar->caption(), frame);
                caption->setAlignment(Qt::AlignCenter);
                caption->setEnabled(false);
                col->addWidget(caption);
                row->addWidget(frame);
                auto* line = new QFrame(page);
                line->setFrameShape(QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                row->addWidget(line);
            }
            row->addStretch();
            m_pages->addWidget(page);
            m_tabBar->addTab(tab.caption);
        }
    }
    // The remembered caption, or the child's first tab, is looked up; a caption no longer shown
    // falls back to the first tab.
    int index = 0;
    for (int i = 0; i < m_tabBar->count(); ++i)
        if (m_tabBar->tabText(i) == current)
            index = i;
    m_tabBar->setCurrentIndex(index);
    // The page stack is set directly because the tab bar's signals are still blocked.
    m_pages->setCurrentIndex(index);
}

} // namespace mv
