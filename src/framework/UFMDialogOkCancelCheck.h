#pragma once
// A message dialog whose Ok can be made usable only once the user ticks a confirmation box, so
// that a warning cannot be dismissed unread. It has no title-bar buttons, and neither Esc nor
// the window system's close bypasses the box.

#include "UFMDialogOkCancel.h"

class QCheckBox;

class TFMDialogOkCancelCheck : public TFMDialogOkCancel {
    Q_OBJECT
public:
    /// The dialog always keeps one way out: Ok is shown when no button would be (with the box,
    /// Cancel is always hidden).
    TFMDialogOkCancelCheck(QWidget* AOwner, const QString& pMessage, const QString& pCaptionForm,
                           const QString& pCheckCaption, const QString& pCaptionTitle,
                           const QString& pCaptionDescription, bool pCheckBox, bool pButtonOK, bool pButtonCancel);

    QLabel* cxLabel1;   ///< the message, with CR and CR LF shown as line breaks
    QCheckBox* cbCheck;
    mv::LayoutItem* dxLayoutItemCheck;

    /// The message as given (line ends untouched).
    QString Mensagem() const { return FMensagem; }

    void cbCheckClick();

protected:
    void afterConstruction() override;
    void FormShow() override;
    bool EscFecha() const override { return false; }
    bool FormCloseQuery() override { return false; }

private:
    QString FMensagem;
    QString FCaptionForm;
    bool FCheckBox;
    bool FButtonOK;
    bool FButtonCancel;
};
