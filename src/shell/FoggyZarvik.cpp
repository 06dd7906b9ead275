#include "FoggyZarvik.h"

#include "Skin.h"

namespace {
const QString kNome = QStringLiteral("FoggyZarvik");
}

void RegistrarSkinFoggyZarvik()
{
    // Soft blue-grey surfaces with a muted steel-blue accent; the style sheet is :/skins/FoggyZarvik.qss.
    mv::SkinRegistry::instance().add(mv::Skin::fromColors(
        kNome, QStringLiteral("Foggy Zarvik"),
        {QColor(0xe6, 0xea, 0xee), QColor(0x2b, 0x35, 0x3f), QColor(0xfb, 0xfc, 0xfd), QColor(0xef, 0xf2, 0xf5),
         QColor(0xf2, 0xf4, 0xf7), QColor(0x4f, 0x7c, 0x9e), Qt::white}));
}

void RemoverSkinFoggyZarvik()
{
    mv::SkinRegistry::instance().remove(kNome);
}
