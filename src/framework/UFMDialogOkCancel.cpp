/*
 * Adds a separator line and a right-aligned Ok/Cancel row under the dialog's root group. Each
 * button carries its modal result as a dynamic property, which its click handler reads.
 */
#include "UFMDialogOkCancel.h"

#include "Zarvik.Melvane.Dialogs.h"

#include <QFrame>
#include <QPushButton>

namespace {
const char* const kModalResult = "ModalResult";
}

TFMDialogOkCancel::TFMDialogOkCancel(QWidget* AOwner)
    : TFMDialog(AOwner), btnOk(new QPushButton(QStringLiteral("&Ok"))), btnCancel(new QPushButton(QStringLiteral("&Cancelar")))
{
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    LayoutControlGroup_Root->addWidget(linha);
    dxLayoutGroup2 = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("dxLayoutGroup2"));
    dxLayoutGroup2->setShowBorder(false);
    dxLayoutGroup2->addStretch();
    dxLayoutItem1 = dxLayoutGroup2->addItem({}, btnOk, QStringLiteral("dxLayoutItem1"));
    dxLayoutItem2 = dxLayoutGroup2->addItem({}, btnCancel, QStringLiteral("dxLayoutItem2"));
    for (QPushButton* b : {btnOk, btnCancel}) {
        // Return must never press a button on its own
        b->setAutoDefault(false);
        b->setDefault(false);
        // The property is read at click time, so a later DefinirModalResult takes effect. A zero
        // result leaves the dialog open, so only the button's other handlers run.
        connect(b, &QPushButton::clicked, this, [this, b] {
            if (const int mr = b->property(kModalResult).toInt())
                done(mr);
        });
    }
    DefinirModalResult(btnOk, mrOk);
    DefinirModalResult(btnCancel, mrCancel);
}

// Overwrites any earlier value; only btnOk and btnCancel have the click handler that reads it.
void TFMDialogOkCancel::DefinirModalResult(QPushButton* pBotao, int pModalResult)
{
    pBotao->setProperty(kModalResult, pModalResult);
}
