/*
 * Builds skins from seven main colours and keeps them in a process-wide registry looked up by
 * name. fromColors decides from the window colour whether a skin is dark, and derives the whole
 * palette from that choice, shifting colours in opposite directions for dark and light skins.
 * Lookups by name fall back to the default skin and then to a built-in copy of it, so callers get
 * a skin even before registerStandardSkins runs. The style sheet is resolved on demand from the
 * skin's own text or a resource named after the skin.
 */
#include "Skin.h"

#include "SkinController.h"

#include <QFile>

#include <algorithm>

namespace mv {

namespace {

QPalette paletteFrom(const SkinColors& c, bool dark)
{
    QPalette p;
    // Disabled text is pulled toward the background: darker on a dark skin, lighter on a light
    // one. mid does the same for the window colour and serves the Mid role and the disabled
    // selection.
    const QColor disabledText = dark ? c.text.darker(170) : c.text.lighter(260);
    const QColor mid = dark ? c.window.lighter(150) : c.window.darker(130);
    // The same roles go into all three colour groups, so an inactive window looks like the active
    // one. Only the Disabled group swaps in dimmed text, base and highlight.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : c.text);
        p.setColor(group, QPalette::Base, disabled ? c.window : c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternate);
        p.setColor(group, QPalette::Text, disabled ? disabledText : c.text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : c.text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, disabled ? mid : c.highlight);
        p.setColor(group, QPalette::HighlightedText, c.highlightedText);
        p.setColor(group, QPalette::ToolTipBase, c.base);
        p.setColor(group, QPalette::ToolTipText, c.text);
        p.setColor(group, QPalette::Link, c.highlight);
        p.setColor(group, QPalette::LinkVisited, c.highlight.darker(120));
        // The bevel roles run from Light to Shadow. A light skin uses white and a much darker
        // window at the ends; a dark skin derives both ends from its own button and black.
        p.setColor(group, QPalette::Light, dark ? c.button.lighter(150) : QColor(Qt::white));
        p.setColor(group, QPalette::Midlight, dark ? c.button.lighter(120) : c.button.lighter(110));
        p.setColor(group, QPalette::Mid, mid);
        p.setColor(group, QPalette::Dark, dark ? c.window.darker(150) : c.window.darker(160));
        p.setColor(group, QPalette::Shadow, dark ? QColor(Qt::black) : c.window.darker(300));
    }
    return p;
}

const Skin& fallbackSkin()
{
    // Built once on first use and never registered. It carries the default name and the same
    // colours as the first standard row, so skin() has something to return when the registry is
    // empty.
    static const Skin skin = Skin::fromColors(
        SkinRegistry::defaultSkinName(), QStringLiteral("Office 2016 Colorful"),
        {QColor(0xf3, 0xf3, 0xf3), QColor(0x26, 0x26, 0x26), Qt::white, QColor(0xf3, 0xf7, 0xfc),
         QColor(0xfd, 0xfd, 0xfd), QColor(0x2b, 0x57, 0x9a), Qt::white});
    return skin;
}

} // namespace

Skin Skin::fromColors(const QString& name, const QString& caption, const SkinColors& colors)
{
    Skin s;
    s.name = name;
    s.caption = caption;
    // QColor lightness runs 0–255 and the cut is at 128. Office 2016 Dark's window 0x44 has
    // lightness 68 and is dark; Office 2013 Dark Gray's 0xd4 has lightness 212 and is light.
    s.dark = colors.window.lightness() < 128;
    s.palette = paletteFrom(colors, s.dark);
    s.contentTextColor = colors.text;
    return s;
}

QString Skin::effectiveStyleSheet() const
{
    // A non-empty sheet wins. Otherwise ":/skins/<name>.qss" is read as UTF-8, and a missing
    // resource gives an empty sheet.
    if (!styleSheet.isEmpty())
        return styleSheet;
    QFile qss(QStringLiteral(":/skins/%1.qss").arg(name));
    return qss.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(qss.readAll()) : QString();
}

const Skin& Skin::current()
{
    // With no controller installed, or once it has been destroyed, the registry's default skin is
    // used.
    if (const SkinController* controller = SkinController::application())
        return controller->skin();
    return SkinRegistry::instance().skin(SkinRegistry::defaultSkinName());
}

SkinRegistry& SkinRegistry::instance()
{
    static SkinRegistry registry;
    return registry;
}

void SkinRegistry::add(Skin skin)
{
    // Matching by name keeps names unique. A replaced skin keeps its position, so the gallery
    // order does not change when a skin is redefined.
    auto it = std::find_if(m_skins.begin(), m_skins.end(), [&](const Skin& s) { return s.name == skin.name; });
    if (it != m_skins.end())
        *it = std::move(skin);
    else
        m_skins.push_back(std::move(skin));
}

void SkinRegistry::remove(const QString& name)
{
    std::erase_if(m_skins, [&](const Skin& s) { return s.name == name; });
}

bool SkinRegistry::contains(const QString& name) const
{
    return std::any_of(m_skins.begin(), m_skins.end(), [&](const Skin& s) { return s.name == name; });
}

QStringList SkinRegistry::names() const
{
    QStringList out;
    for (const Skin& s : m_skins)
        out << s.name;
    return out;
}

// The result refers into the registry's vector, so it should not be held across calls that add a
// new name or remove one.
const Skin& SkinRegistry::skin(const QString& name) const
{
    // Tries the requested name, then the default name. An unknown name therefore gives the default
    // skin, and the unregistered fallback is used only when neither is registered.
    for (const QString& wanted : {name, defaultSkinName()}) {
        auto it = std::find_if(m_skins.begin(), m_skins.end(), [&](const Skin& s) { return s.name == wanted; });
        if (it != m_skins.end())
            return *it;
    }
    return fallbackSkin();
}

void SkinRegistry::registerStandardSkins()
{
    struct Row {
        const char* name;
        const char* caption;
        SkinColors colors;
    };
    using C = QColor;
    // Registered in this order, which is the order of names() and of the gallery. Each colour list
    // follows SkinColors: window, text, base, alternate, button, highlight, highlighted text.
    const Row rows[] = {
        {"Office2016Colorful", "Office 2016 Colorful",
         {C(0xf3, 0xf3, 0xf3), C(0x26, 0x26, 0x26), Qt::white, C(0xf3, 0xf7, 0xfc), C(0xfd, 0xfd, 0xfd),
          C(0x2b, 0x57, 0x9a), Qt::white}},
        {"Office2016Dark", "Office 2016 Dark",
         {C(0x44, 0x44, 0x44), C(0xf0, 0xf0, 0xf0), C(0x2f, 0x2f, 0x2f), C(0x38, 0x38, 0x38), C(0x55, 0x55, 0x55),
          C(0x3e, 0x7b, 0xc4), Qt::white}},
        {"Office2013White", "Office 2013 White",
         {Qt::white, C(0x44, 0x44, 0x44), Qt::white, C(0xf6, 0xf6, 0xf6), Qt::white, C(0x21, 0x73, 0xc7), Qt::white}},
        {"Office2013LightGray", "Office 2013 Light Gray",
         {C(0xf1, 0xf1, 0xf1), C(0x44, 0x44, 0x44), Qt::white, C(0xf4, 0xf4, 0xf4), C(0xfa, 0xfa, 0xfa),
          C(0x21, 0x73, 0xc7), Qt::white}},
        {"Office2013DarkGray", "Office 2013 Dark Gray",
         {C(0xd4, 0xd4, 0xd4), C(0x26, 0x26, 0x26), Qt::white, C(0xee, 0xee, 0xee), C(0xe6, 0xe6, 0xe6),
          C(0x21, 0x73, 0xc7), Qt::white}},
        {"Office2010Blue", "Office 2010 Blue",
         {C(0xcf, 0xdd, 0xee), C(0x1e, 0x39, 0x5b), Qt::white, C(0xe9, 0xf0, 0xf8), C(0xe4, 0xec, 0xf7),
          C(0xf7, 0xc8, 0x5c), C(0x1e, 0x39, 0x5b)}},
        {"Office2010Silver", "Office 2010 Silver",
         {C(0xe9, 0xed, 0xf1), C(0x3b, 0x3b, 0x3b), Qt::white, C(0xf2, 0xf4, 0xf6), C(0xf4, 0xf6, 0xf8),
          C(0xf7, 0xc8, 0x5c), C(0x3b, 0x3b, 0x3b)}},
        {"Office2010Black", "Office 2010 Black",
         {C(0x51, 0x51, 0x51), C(0xf0, 0xf0, 0xf0), C(0x3a, 0x3a, 0x3a), C(0x44, 0x44, 0x44), C(0x60, 0x60, 0x60),
          C(0xf7, 0xc8, 0x5c), C(0x20, 0x20, 0x20)}},
        {"Metropolis", "Metropolis",
         {Qt::white, C(0x33, 0x33, 0x33), Qt::white, C(0xf4, 0xf4, 0xf4), C(0xf0, 0xf0, 0xf0), C(0x00, 0x72, 0xc6),
          Qt::white}},
        {"MetropolisDark", "Metropolis Dark",
         {C(0x26, 0x26, 0x26), C(0xe8, 0xe8, 0xe8), C(0x1c, 0x1c, 0x1c), C(0x2a, 0x2a, 0x2a), C(0x3a, 0x3a, 0x3a),
          C(0x00, 0x8a, 0xe6), Qt::white}},
        {"Black", "Black",
         {C(0x30, 0x30, 0x30), C(0xe6, 0xe6, 0xe6), C(0x20, 0x20, 0x20), C(0x29, 0x29, 0x29), C(0x45, 0x45, 0x45),
          C(0x7a, 0x7a, 0x7a), Qt::white}},
        {"Office2007Blue", "Office 2007 Blue",
         {C(0xbf, 0xdb, 0xff), C(0x15, 0x42, 0x8b), Qt::white, C(0xe3, 0xef, 0xff), C(0xd6, 0xe8, 0xff),
          C(0xff, 0xd5, 0x6b), C(0x15, 0x42, 0x8b)}},
    };
    // add replaces by name, so calling this again refreshes the standard skins without duplicating
    // them.
    for (const Row& r : rows)
        add(Skin::fromColors(QString::fromLatin1(r.name), QString::fromLatin1(r.caption), r.colors));
}

} // namespace mv
