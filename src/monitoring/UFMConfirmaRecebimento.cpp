/*
 * Backs the receipt-confirmation dialog: two data-aware editors over the caller's data source, and
 * a done() that runs ValidarCampos before OK may close the window. The receipt date must be
 * filled, with DataVazia from the send dialog deciding what counts as empty. The invoice number
 * may be left blank, but if given it must be digits only. Unlike the send dialog, there is no hook
 * for the caller.
 */
#include "UFMConfirmaRecebimento.h"

#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "UFMConfirmaEnvio.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QRegularExpression>

TFMConfirmaRecebimento::TFMConfirmaRecebimento(QWidget* AOwner, mv::data::DataSource* pFonte)
    : TFMDialogOkCancel(AOwner), FFonte(pFonte)
{
    setObjectName(QStringLiteral("FMConfirmaRecebimento"));
    setWindowTitle(QStringLiteral("Confirmar Recebimento"));
    edtDataRecebimento = AdicionarEditor<mv::DBDateEdit>(LayoutControlGroup_Root, pFonte, QStringLiteral("DT_RECEBIMENTO"),
                                                         QStringLiteral("Data de Recebimento*"), QStringLiteral("edtDataRecebimento"));
    edtNotaFiscal = AdicionarEditor<mv::DBEdit>(LayoutControlGroup_Root, pFonte, QStringLiteral("NF_RECEBIMENTO"),
                                                QStringLiteral("N° NF Recebimento"), QStringLiteral("edtNotaFiscal"));
}

void TFMConfirmaRecebimento::ValidarCampos()
{
    // Editors push pending text into the record before the fields are read, or the checks would
    // see the old values.
    edtDataRecebimento->updateRecord();
    edtNotaFiscal->updateRecord();
    mv::data::DataSet* ds = FFonte->dataSet();
    if (DataVazia(ds->fieldByName(u"DT_RECEBIMENTO").value()))
        throw EInformationException(QStringLiteral("Campo \"Data de recebimento\" nao pode estar vazio!"));
    // stored as an integer: nine digits at most always fit
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
    const QString nf = ds->fieldByName(u"NF_RECEBIMENTO").asString().trimmed();
    // A blank invoice is allowed. Otherwise the trimmed text must be one to nine digits: "12345"
    // passes, while "12 34", "12a" or ten digits are refused.
    if (!nf.isEmpty() && !digitos.match(nf).hasMatch())
        throw EInformationException(QStringLiteral("Campo \"N° NF recebimento\" deve conter apenas números!"));
}

void TFMConfirmaRecebimento::done(int r)
{
    // OK closes only when the checks did not raise; Cancel closes without checks.
    if (r == mrOk && !mv::runGuarded([this] { ValidarCampos(); }))
        return;
    TFMDialogOkCancel::done(r);
}
