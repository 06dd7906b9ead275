#pragma once
// "Confirmar Recebimento": the date and invoice of a receipt, typed into the window's one-row
// dataset; OK only closes it with a date and an invoice of digits only (or none).

#include "UFMDialogOkCancel.h"

namespace mv {
class DBDateEdit;
class DBEdit;
} // namespace mv
namespace mv::data {
class DataSource;
}

class TFMConfirmaRecebimento : public TFMDialogOkCancel {
    Q_OBJECT
public:
    TFMConfirmaRecebimento(QWidget* AOwner, mv::data::DataSource* pFonte);

    mv::DBDateEdit* edtDataRecebimento;
    mv::DBEdit* edtNotaFiscal;

    void ValidarCampos();

protected:
    void done(int r) override;

private:
    mv::data::DataSource* FFonte;
};
