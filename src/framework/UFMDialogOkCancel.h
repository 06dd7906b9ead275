#pragma once
// The parent of every Ok/Cancel dialog: the two buttons right-aligned under a line at the bottom.
// A button closes the dialog with its "ModalResult" property when that is not mrNone.

#include "UFMDialog.h"

class QPushButton;

class TFMDialogOkCancel : public TFMDialog {
    Q_OBJECT
public:
    explicit TFMDialogOkCancel(QWidget* AOwner = nullptr);

    QPushButton* btnOk;
    QPushButton* btnCancel;
    mv::LayoutGroup* dxLayoutGroup2;
    mv::LayoutItem* dxLayoutItem1;
    mv::LayoutItem* dxLayoutItem2;

    /// The modal result a button closes with (mrNone: the button only runs its handler).
    static void DefinirModalResult(QPushButton* pBotao, int pModalResult);
};
