/*
 * Builds a window around one layout control that fills a zero-margin, zero-spacing column. After
 * the form's construction ends, it applies the window resources' images and skin to that control
 * and opens each tabbed group on its first tab. It then passes the same images to grid views that
 * have none, and the layout's skin name to every skinnable edit panel found among the window's
 * descendants.
 */
#include "UFMThemed.h"

#include "Skinnable.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.Recursos.h"

#include <QVBoxLayout>

TFMThemed::TFMThemed(QWidget* AOwner)
    : TFMForm(AOwner), LayoutControl(new mv::LayoutControl(this)), LayoutControlGroup_Root(LayoutControl->root()),
      m_coluna(new QVBoxLayout(this))
{
    LayoutControl->setObjectName(QStringLiteral("LayoutControl"));
    m_coluna->setContentsMargins(0, 0, 0, 0);
    m_coluna->setSpacing(0);
    m_coluna->addWidget(LayoutControl, 1);
}

void TFMThemed::afterConstruction()
{
    TFMForm::afterConstruction();
    const TRecursosJanelas recursos = RecursosJanelas();
    LayoutControl->setImages(recursos.ImageList16);
    LayoutControl->setLookAndFeel(recursos.LayoutSkinLookAndFeel);
    // The tab changes sit between beginUpdate and endUpdate, so the layout control receives them
    // as one update.
    LayoutControl->beginUpdate();
    SelecionarPrimeiraAba();
    LayoutControl->endUpdate();
    // the grids' navigators take the window's pictures when they have none of their own
    for (TMvGrid* grade : findChildren<TMvGrid*>()) {
        // Only a grid's first view is looked at, and only when it is a TMvGridDBTableView; a grid
        // with no views is skipped.
        const auto visoes = grade->views();
        if (auto* v = visoes.isEmpty() ? nullptr : qobject_cast<TMvGridDBTableView*>(visoes.first()); v && !v->Images())
            v->SetImages(recursos.ImageList16);
    }
    // panels of editors that drop their borders under a skin follow the layout's skin
    const QString skin = recursos.LayoutSkinLookAndFeel ? recursos.LayoutSkinLookAndFeel->skinName() : QString();
    // Every descendant QObject is tested, not just widgets. Only a panel's direct children get the
    // skin name, and they get an empty name when the resources have no look-and-feel.
    for (QObject* o : findChildren<QObject*>()) {
        if (auto* painel = dynamic_cast<mv::SkinnableEditPanel*>(o)) {
            painel->setEditStylesBorderless();
            for (QObject* filho : o->children())
                mv::applySkinName(filho, skin);
        }
    }
}

void TFMThemed::SelecionarPrimeiraAba()
{
    for (mv::LayoutGroup* grupo : LayoutControl->groups())
        if (grupo->direction() == mv::LayoutGroup::Direction::Tabbed)
            grupo->setItemIndex(0);
}
