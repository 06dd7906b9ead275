#pragma once
// "Confirmar Envio": the supplier, dates and invoice of a send, typed into the window's one-row
// dataset; OK only closes it once the required values are there.

#include "UFMDialogOkCancel.h"

#include <functional>

class QAction;
namespace mv {
class DBButtonEdit;
class DBDateEdit;
class DBEdit;
} // namespace mv
namespace mv::data {
class DataSource;
}

class TFMConfirmarEnvio : public TFMDialogOkCancel {
    Q_OBJECT
public:
    /// Editors over `pFonte` (cdsTServe_TeEnviar); the supplier's ellipsis runs `pPesquisa`.
    TFMConfirmarEnvio(QWidget* AOwner, mv::data::DataSource* pFonte, QAction* pPesquisa);

    mv::DBButtonEdit* edtFornecedor;
    mv::DBDateEdit* edtDataEnvio;
    mv::DBDateEdit* edtPrevisaoEntrega;
    mv::DBEdit* edtNotaFiscal;

    /// Raises EInformationException for the first required value missing, then runs OnValidar.
    void ValidarCampos();
    /// The window's own check at OK (the supplier's code); raises to keep the dialog open.
    std::function<void()> OnValidar;

protected:
    void done(int r) override;

private:
    mv::data::DataSource* FFonte;
};

/// Whether a date value counts as empty: null, or not after the zero date (30/12/1899).
bool DataVazia(const QVariant& pValor);
