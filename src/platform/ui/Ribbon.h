#pragma once
// A ribbon as a model: tabs of bars of buttons, each button showing a QAction (so enabling and
// hiding an action shows on every button of it). A main window's ribbon merges the ribbon of its
// active child: a child tab with the caption of a main tab adds its bars to that tab, the others
// come in by merge order (main tabs that must stay last, such as "Sistema", carry a high one).
// RibbonWidget is the thin view.

#include "Skinnable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QAction;
class QStackedWidget;
class QTabBar;

namespace mv {

class ImageList;

class RibbonBar : public QObject {
    Q_OBJECT
public:
    struct Item {
        QPointer<QAction> action;
        bool large = true;
        QString objectName; ///< the button's component name
    };

    RibbonBar(const QString& caption, QObject* parent);
    QString caption() const { return m_caption; }
    void addButton(QAction* action, bool large, const QString& objectName);
    QList<Item> items() const { return m_items; }
    /// A hidden bar is left out of the shown tabs (its actions stay as they are).
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

Q_SIGNALS:
    void changed();

private:
    QString m_caption;
    QList<Item> m_items;
    bool m_visible = true;
};

class RibbonTab : public QObject {
    Q_OBJECT
public:
    RibbonTab(const QString& caption, int mergeOrder, QObject* parent);
    QString caption() const { return m_caption; }
    /// A tab whose caption is a main tab's adds its bars to that tab when merged.
    void setCaption(const QString& caption);
    int mergeOrder() const { return m_mergeOrder; }
    /// A new bar at `position` (-1: last).
    RibbonBar* addBar(const QString& objectName, const QString& caption, int position = -1);
    QList<RibbonBar*> bars() const { return m_bars; }

Q_SIGNALS:
    void changed();

private:
    QString m_caption;
    int m_mergeOrder;
    QList<RibbonBar*> m_bars;
};

class Ribbon : public QObject {
    Q_OBJECT
public:
    explicit Ribbon(QObject* parent = nullptr);

    RibbonTab* addTab(const QString& objectName, const QString& caption, int mergeOrder = 0);
    QList<RibbonTab*> tabs() const { return m_tabs; }
    RibbonTab* tab(const QString& objectName) const;

    /// Shows `child`'s tabs with this ribbon's own (null: none); one child at a time.
    void merge(Ribbon* child);
    Ribbon* merged() const { return m_merged; }

    /// What a view shows: the own tabs and the merged child's, merged by caption and ordered by
    /// merge order (own tabs first among equals).
    struct ShownTab {
        QString caption;
        QString objectName; ///< of the first tab of that caption
        QList<RibbonBar*> bars;
    };
    QList<ShownTab> shownTabs() const;

Q_SIGNALS:
    /// The shown tabs changed (a tab, bar or button added, a child merged or gone).
    void changed();

private:
    void watch(QObject* part);

    QList<RibbonTab*> m_tabs;
    QPointer<Ribbon> m_merged;
    QMetaObject::Connection m_mergedChanged;
    QMetaObject::Connection m_mergedGone;
};

class RibbonWidget : public QWidget, public SkinnableRibbon {
    Q_OBJECT
public:
    explicit RibbonWidget(QWidget* parent = nullptr);

    // SkinnableRibbon: the style and colour scheme a skin gives the ribbon
    void beginUpdate() override { setUpdatesEnabled(false); }
    void endUpdate() override { setUpdatesEnabled(true); }
    void setRibbonStyle(RibbonStyle style) override { m_style = style; }
    RibbonStyle ribbonStyle() const { return m_style; }
    /// The named skin's colours paint the ribbon: its background and the selected tab's accent.
    void setColorSchemeName(const QString& name) override;
    QString colorSchemeName() const { return m_colorScheme; }

    void setRibbon(Ribbon* ribbon);
    Ribbon* ribbon() const { return m_ribbon; }
    /// Small buttons show pictures of this size; large ones twice as big.
    void setImageSize(int pixels);
    /// Large buttons show their action's picture from this list, at its size (null: the small
    /// pictures at twice the small size).
    void setLargeImages(ImageList* images);

    QTabBar* tabBar() const { return m_tabBar; }
    /// Selects the shown tab of that caption; false when there is none. A child merged anew
    /// brings its first tab to the front.
    bool selectTab(const QString& caption);
    QString currentTab() const;
    /// A widget at the right end of the tab row (the user box of a main window); taken.
    void setCornerWidget(QWidget* widget);

private:
    void rebuild();

    QPointer<Ribbon> m_ribbon;
    QPointer<Ribbon> m_shownChild;
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    int m_imageSize = 16;
    QPointer<ImageList> m_largeImages;
    RibbonStyle m_style = RibbonStyle::Office2016;
    QString m_colorScheme;
};

} // namespace mv
