#pragma once
// The skinning seam: interfaces our ribbon, navigation bar, look-and-feel containers and
// attachments-style panels implement, and applySkinName(), which walks a component and its child
// controls and gives each the skin in the way its kind takes it.

#include <QString>

class QObject;

namespace mv {

enum class RibbonStyle { Office2007, Office2010, Office2013, Office2016 };

/// The ribbon style a skin calls for: "2013" or "Metro" → 2013, "2010" → 2010, "2016" → 2016,
/// otherwise 2007; the first rule that matches wins.
RibbonStyle ribbonStyleForSkin(const QString& skinName);

/// A component that carries its own look-and-feel settings.
class LookAndFeelContainer {
public:
    virtual ~LookAndFeelContainer() = default;
    virtual void setLookAndFeelSkinName(const QString& skinName) = 0;
    virtual void setNativeStyle(bool native) = 0;
};

class SkinnableRibbon {
public:
    virtual ~SkinnableRibbon() = default;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void setRibbonStyle(RibbonStyle style) = 0;
    virtual void setColorSchemeName(const QString& name) = 0;
};

class SkinnableNavBar {
public:
    enum class PainterKind { NavPane, Accordion, Other };
    virtual ~SkinnableNavBar() = default;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual PainterKind painterKind() const = 0;
    virtual void setPainterSkinName(const QString& skinName) = 0;
};

/// A panel of editors that drop their borders under a skin (the attachments panel): its normal,
/// disabled, focused and hot edit styles get no border and a transparent border.
class SkinnableEditPanel {
public:
    virtual ~SkinnableEditPanel() = default;
    virtual void setEditStylesBorderless() = 0;
};

/// Style := ribbonStyleForSkin(skinName), then colour scheme := skinName, between begin and end
/// update; end update runs also when a step throws.
void applyRibbonSkin(SkinnableRibbon& ribbon, const QString& skinName);

/// Gives the skin to a navigation-pane or accordion painter; other painters are left alone.
void applyNavBarSkin(SkinnableNavBar& navBar, const QString& skinName);

/// Applies a skin name to `component` and, recursively, to its child controls: a look-and-feel
/// container takes the name with native style off; then a ribbon, a navigation bar, an edit
/// panel (then its children) or any other widget (its children), first match wins.
void applySkinName(QObject* component, const QString& skinName);

} // namespace mv
