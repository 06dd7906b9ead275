#pragma once
// The split-order dialog: the focused order of the editor's orders dataset, its quantity and the
// quantity of the new order. Ok checks the quantity (DividirEtapa) and stays open when refused;
// the editor splits the order itself after Ok, with NovaQtde().

#include "UFMDialogOkCancel.h"

class QSpinBox;
namespace mv {
class DBEdit;
namespace data {
class DataSet;
class DataSource;
} // namespace data
} // namespace mv

class TFMDividirEtapa : public TFMDialogOkCancel {
    Q_OBJECT
public:
    explicit TFMDividirEtapa(mv::data::DataSet* pCdsOsAux, QWidget* AOwner = nullptr);

    mv::data::DataSet* CdsOsAux() const { return FCdsOsAux; }
    mv::data::DataSource* dscTOSAuxAtual;
    mv::DBEdit* edtCodOsCompleto;
    mv::DBEdit* edtSubtitulo;
    mv::DBEdit* edtQtdePecas;
    QSpinBox* spnNovaQtde;

    /// The quantity typed for the new order.
    int NovaQtde() const;

    /// Returns when pNovaQtde may be split off the focused order; raises EInformationException
    /// "Necessário selecionar uma etapa válida!" (no orders), "A nova quantidade deve ser maior
    /// que 0 (zero)!" or "A nova quantidade deve ser menor que a quantidade atual!" otherwise.
    static void DividirEtapa(mv::data::DataSet* pCdsOsAux, int pNovaQtde);

    /// Ok: the check runs first; a refusal shows its message and keeps the dialog open.
    void accept() override;

private:
    mv::data::DataSet* FCdsOsAux;
};
