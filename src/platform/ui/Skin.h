#pragma once
// Skins: a name mapped to a palette and an optional style sheet on the Fusion style. The
// registry is filled by explicit calls at start-up; an unknown name gives the default skin.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <vector>

namespace mv {

/// The main colours a skin is built from; the palette's other roles derive from them.
struct SkinColors {
    QColor window;     ///< window and panel background
    QColor text;       ///< text on windows and in editors (the content-text colour)
    QColor base;       ///< editor and grid background
    QColor alternate;  ///< alternate grid rows
    QColor button;     ///< button face
    QColor highlight;  ///< selection and accent
    QColor highlightedText;
};

struct Skin {
    QString name;
    QString caption;     ///< shown in the skin gallery
    bool dark = false;
    QPalette palette;
    QString styleSheet;  ///< applied on top of the palette; empty: :/skins/<name>.qss when present
    QColor contentTextColor;

    /// The style sheet to apply: `styleSheet`, else the skin's resource file, else none.
    QString effectiveStyleSheet() const;

    /// A skin from its main colours.
    static Skin fromColors(const QString& name, const QString& caption, const SkinColors& colors);

    /// The skin in force (the application's skin controller, or the default skin).
    static const Skin& current();
};

class SkinRegistry {
public:
    static SkinRegistry& instance();

    /// The start skin and the fallback of every unknown name.
    static QString defaultSkinName() { return QStringLiteral("Office2016Colorful"); }

    /// Adds a skin, replacing one of the same name.
    void add(Skin skin);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    /// Names in registration order, as the skin gallery lists them.
    QStringList names() const;
    /// The named skin; the default skin for an unknown name.
    const Skin& skin(const QString& name) const;

    /// Registers the standard skins (light, dark and coloured families).
    void registerStandardSkins();

private:
    std::vector<Skin> m_skins;
};

} // namespace mv
