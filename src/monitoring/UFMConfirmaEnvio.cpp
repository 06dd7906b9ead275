/*
 * Backs the send-confirmation dialog. The constructor binds four data-aware editors to the
 * caller's data source, and done() runs ValidarCampos before OK may close the window.
 * ValidarCampos first pushes each editor's pending text into the record, then checks the supplier
 * and the two dates in that order, raising on the first one missing. Only after those checks pass
 * does it run the OnValidar hook. DataVazia is shared with the receipt dialog.
 */
#include "UFMConfirmaEnvio.h"

#include "DBButtonEdit.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"

// Empty means no value at all, an invalid date, or any date on or before 30/12/1899. So a field
// holding that zero date counts as unset, 31/12/1899 counts as filled, and a date-time is judged
// by its date part alone.
bool DataVazia(const QVariant& pValor)
{
    if (!pValor.isValid() || pValor.isNull())
        return true;
    const QDate d = pValor.typeId() == QMetaType::QDate ? pValor.toDate() : pValor.toDateTime().date();
    return !d.isValid() || d <= QDate(1899, 12, 30);
}

TFMConfirmarEnvio::TFMConfirmarEnvio(QWidget* AOwner, mv::data::DataSource* pFonte, QAction* pPesquisa)
    : TFMDialogOkCancel(AOwner), FFonte(pFonte)
{
    setObjectName(QStringLiteral("FMConfirmarEnvio"));
    setWindowTitle(QStringLiteral("Confirmar Envio"));
    // Each editor is bound by field name to the caller's one-row dataset. The asterisk in a
    // caption marks the fields that ValidarCampos requires.
    edtFornecedor = AdicionarEditor<mv::DBButtonEdit>(LayoutControlGroup_Root, pFonte, QStringLiteral("FORNECEDOR"),
                                                      QStringLiteral("PN Sugerido*"), QStringLiteral("edtFornecedor"));
    // The ellipsis button runs the action the caller passed in, so the search and how it fills
    // FORNECEDOR are decided outside this dialog.
    edtFornecedor->setButtonAction(pPesquisa);
    edtFornecedor->setMinimumWidth(360);
    edtDataEnvio = AdicionarEditor<mv::DBDateEdit>(LayoutControlGroup_Root, pFonte, QStringLiteral("DT_ENVIO"),
                                                   QStringLiteral("Data de Envio*"), QStringLiteral("edtDataEnvio"));
    edtPrevisaoEntrega = AdicionarEditor<mv::DBDateEdit>(LayoutControlGroup_Root, pFonte, QStringLiteral("DT_PREVISTA_ENTREGA"),
                                                         QStringLiteral("Previsão de Entrega*"), QStringLiteral("edtPrevisaoEntrega"));
    edtNotaFiscal = AdicionarEditor<mv::DBEdit>(LayoutControlGroup_Root, pFonte, QStringLiteral("NF_ENVIO"),
                                                QStringLiteral("Nº Nota Fiscal"), QStringLiteral("edtNotaFiscal"));
}

void TFMConfirmarEnvio::ValidarCampos()
{
    // Pending edits are written to the record first; without this, a value still being typed in an
    // editor would not be in the dataset, and the checks below would read the old value.
    edtFornecedor->updateRecord();
    edtDataEnvio->updateRecord();
    edtPrevisaoEntrega->updateRecord();
    edtNotaFiscal->updateRecord();
    mv::data::DataSet* ds = FFonte->dataSet();
    // Trimming makes a supplier made only of spaces count as missing.
    if (ds->fieldByName(u"FORNECEDOR").asString().trimmed().isEmpty())
        throw EInformationException(QStringLiteral("Campo \"PN sugerido\" não pode estar vazio!"));
    if (DataVazia(ds->fieldByName(u"DT_ENVIO").value()))
        throw EInformationException(QStringLiteral("Campo \"Data de envio\" não pode estar vazio!"));
    if (DataVazia(ds->fieldByName(u"DT_PREVISTA_ENTREGA").value()))
        throw EInformationException(QStringLiteral("Campo \"Previsão de entrega\" não pode estar vazio!"));
    // The caller's hook runs only after every built-in check has passed; it can raise to keep the
    // dialog open.
    if (OnValidar)
        OnValidar();
}

void TFMConfirmarEnvio::done(int r)
{
    // Only OK is checked, so Cancel always closes. When runGuarded reports false because the
    // checks raised, the dialog stays open with the values as typed.
    if (r == mrOk && !mv::runGuarded([this] { ValidarCampos(); }))
        return;
    TFMDialogOkCancel::done(r);
}
