/*
 * Hands windows their shared image lists and look-and-feel: what the application installed, held
 * by QPointer so a destroyed object reads as null, with any missing member filled from a built-in
 * set made on first need.
 */
#include "Zarvik.Melvane.Recursos.h"

#include "ImageList.h"
#include "LookAndFeel.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

struct Instalados {
    QPointer<mv::ImageList> i16, i32;
    QPointer<mv::LookAndFeel> lookAndFeel;
};

Instalados& instalados()
{
    static Instalados s;
    return s;
}

// Built once, owned by the application object so they go before it does.
Instalados& proprios()
{
    static Instalados s;
    // The three are built together, and only while i16 is null.
    if (!s.i16) {
        QObject* dono = QCoreApplication::instance();
        s.i16 = new mv::ImageList(QSize(16, 16), mv::ImageList::readTable(QStringLiteral(":/images/imagelist16.txt")), dono);
        s.i32 = new mv::ImageList(QSize(30, 30), mv::ImageList::readTable(QStringLiteral(":/images/imagelist32.txt")), dono);
        s.lookAndFeel = new mv::LookAndFeel(dono);
    }
    return s;
}

} // namespace

void DefinirRecursosJanelas(const TRecursosJanelas& pRecursos)
{
    // Replaces all three at once; a null member makes RecursosJanelas fall back to the built-in
    // one.
    instalados() = Instalados{pRecursos.ImageList16, pRecursos.ImageList32, pRecursos.LayoutSkinLookAndFeel};
}

TRecursosJanelas RecursosJanelas()
{
    const Instalados& i = instalados();
    TRecursosJanelas r{i.i16, i.i32, i.lookAndFeel};
    // The built-in set is created only when some member is missing.
    if (!r.ImageList16 || !r.ImageList32 || !r.LayoutSkinLookAndFeel) {
        const Instalados& p = proprios();
        if (!r.ImageList16)
            r.ImageList16 = p.i16;
        if (!r.ImageList32)
            r.ImageList32 = p.i32;
        if (!r.LayoutSkinLookAndFeel)
            r.LayoutSkinLookAndFeel = p.lookAndFeel;
    }
    return r;
}
