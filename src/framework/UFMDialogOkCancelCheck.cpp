#include "UFMDialogOkCancelCheck.h"

#include "Guard.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Qt's text layout does not break at a lone CR, which the program's messages use.
QString textoExibido(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

} // namespace

TFMDialogOkCancelCheck::TFMDialogOkCancelCheck(QWidget* AOwner, const QString& pMessage, const QString& pCaptionForm,
                                               const QString& pCheckCaption, const QString& pCaptionTitle,
                                               const QString& pCaptionDescription, bool pCheckBox, bool pButtonOK,
                                               bool pButtonCancel)
    : TFMDialogOkCancel(AOwner), cxLabel1(new QLabel), cbCheck(new QCheckBox(QStringLiteral("Confirmar"))),
      FMensagem(pMessage), FCheckBox(pCheckBox), FButtonOK(pButtonOK || !pButtonCancel || pCheckBox), FButtonCancel(pButtonCancel)
{
    setObjectName(QStringLiteral("FMDialogOkCancelCheck"));
    // no system menu and no close box
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setWordWrap(true);
    cxLabel1->setTextFormat(Qt::PlainText);
    cxLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cxLabel1->setMinimumSize(515, 203);
    dxLayoutGroup1->addItem({}, cxLabel1, QStringLiteral("dxLayoutItem3"));

    cbCheck->setObjectName(QStringLiteral("cbCheck"));
    // the box sits in the button row, on the left, before the stretch that pushes Ok and Cancel right
    dxLayoutItemCheck = dxLayoutGroup2->addItem({}, cbCheck, QStringLiteral("dxLayoutItemCheck"));
    if (auto* fila = qobject_cast<QBoxLayout*>(dxLayoutGroup2->layout()->itemAt(0)->layout())) {
        fila->removeWidget(dxLayoutItemCheck);
        fila->insertWidget(0, dxLayoutItemCheck);
    }
    mv::connectGuarded(cbCheck, &QCheckBox::clicked, this, [this] { cbCheckClick(); });

    lblAppTitle->setText(pCaptionTitle);
    lblAppDescription->setText(pCaptionDescription);
    cxLabel1->setText(textoExibido(pMessage));
    cbCheck->setText(pCheckCaption);
    dxLayoutItemCheck->setVisible(FCheckBox);
    dxLayoutItem1->setVisible(FButtonOK);
    dxLayoutItem2->setVisible(FButtonCancel);
    FCaptionForm = pCaptionForm;
}

void TFMDialogOkCancelCheck::afterConstruction()
{
    TFMDialogOkCancel::afterConstruction();
    // the base takes the caption from the header title, which this dialog may leave empty
    setWindowTitle(FCaptionForm);
}

void TFMDialogOkCancelCheck::FormShow()
{
    if (FCheckBox) {
        btnOk->setEnabled(cbCheck->isChecked());
        dxLayoutItem2->setVisible(false);
    } else {
        dxLayoutItemCheck->setVisible(false);
    }
}

void TFMDialogOkCancelCheck::cbCheckClick()
{
    if (cbCheck->isChecked()) {
        btnOk->setEnabled(true);
        btnOk->setFocus();
    } else {
        btnOk->setEnabled(false);
    }
}
