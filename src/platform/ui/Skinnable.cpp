/*
 * Maps skin names to ribbon styles and pushes a skin name down a tree of components. applySkinName
 * checks a component against each skinnable interface. A look-and-feel container is set up first
 * and on its own; then exactly one of ribbon, navigation bar, edit panel or plain widget handling
 * applies. Ribbons and navigation bars are not descended into, while edit panels and other widgets
 * pass the name to their child widgets.
 */
#include "Skinnable.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace mv {

RibbonStyle ribbonStyleForSkin(const QString& skinName)
{
    // Tested by substring in this order. "Office2013DarkGray" and "MetropolisDark" give 2013, and
    // "Office2010Blue" gives 2010. "Black" and "Office2007Blue" match none and give 2007.
    if (skinName.contains(QLatin1String("2013")) || skinName.contains(QLatin1String("Metro")))
        return RibbonStyle::Office2013;
    if (skinName.contains(QLatin1String("2010")))
        return RibbonStyle::Office2010;
    if (skinName.contains(QLatin1String("2016")))
        return RibbonStyle::Office2016;
    return RibbonStyle::Office2007;
}

void applyRibbonSkin(SkinnableRibbon& ribbon, const QString& skinName)
{
    ribbon.beginUpdate();
    // endUpdate runs on both paths, so a throwing step does not leave the ribbon inside an update.
    // The exception is then rethrown.
    try {
        ribbon.setRibbonStyle(ribbonStyleForSkin(skinName));
        ribbon.setColorSchemeName(skinName);
    } catch (...) {
        ribbon.endUpdate();
        throw;
    }
    ribbon.endUpdate();
}

void applyNavBarSkin(SkinnableNavBar& navBar, const QString& skinName)
{
    navBar.beginUpdate();
    try {
        const auto kind = navBar.painterKind();
        if (kind == SkinnableNavBar::PainterKind::NavPane || kind == SkinnableNavBar::PainterKind::Accordion)
            navBar.setPainterSkinName(skinName);
    } catch (...) {
        navBar.endUpdate();
        throw;
    }
    navBar.endUpdate();
}

namespace {

void applyToChildControls(QObject* parent, const QString& skinName)
{
    // A step may create or delete controls: walk a snapshot and skip the ones gone since.
    QList<QPointer<QObject>> children;
    // Only widget children are collected; other QObjects are skipped.
    for (QObject* child : parent->children()) {
        if (child->isWidgetType())
            children << child;
    }
    for (const QPointer<QObject>& child : std::as_const(children)) {
        if (child)
            applySkinName(child, skinName);
    }
}

} // namespace

void applySkinName(QObject* component, const QString& skinName)
{
    if (!component)
        return;
    // This test is separate from the chain below, so a container that is also a ribbon gets both
    // treatments.
    if (auto* container = dynamic_cast<LookAndFeelContainer*>(component)) {
        container->setLookAndFeelSkinName(skinName);
        container->setNativeStyle(false);
    }
    if (auto* ribbon = dynamic_cast<SkinnableRibbon*>(component)) {
        applyRibbonSkin(*ribbon, skinName);
    } else if (auto* navBar = dynamic_cast<SkinnableNavBar*>(component)) {
        applyNavBarSkin(*navBar, skinName);
    } else if (auto* panel = dynamic_cast<SkinnableEditPanel*>(component)) {
        panel->setEditStylesBorderless();
        applyToChildControls(component, skinName);
    } else if (component->isWidgetType()) {
        applyToChildControls(component, skinName);
    }
}

} // namespace mv
