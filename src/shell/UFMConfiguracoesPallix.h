#pragma once
// "Configuração Pallix": the settings of the shop-floor Pallix screens, one record per
// configuration, with the devices that apply it and the machines it shows, each list built by
// moving the marked rows over from the available ones. Opened by class from "Configurações".

#include "DBEdit.h"
#include "UFMDBMdiChild.h"

class QAction;
class TMvGrid;
class TOrdemMarcas;

namespace mv {
class DBLookupComboBox;
class DBSpinEdit;
namespace data {
class DataSet;
}
} // namespace mv

class TFMConfiguracoesPallix : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMConfiguracoesPallix(QWidget* AOwner = nullptr);

    TMvClientDataSet* cdsPallixMaquinas;
    TMvClientDataSet* cdsPallixPallixs;
    TMvClientDataSet* cdsPallixDisp;
    TMvClientDataSet* cdsMaquinaDisp;
    /// The fields a task line can show (KEY stored, NAME shown).
    mv::data::DataSet* mtbCampoAdc;
    TMvGrid* grdPallixDisp;
    TMvGrid* grdPallixSelecionados;
    TMvGrid* grdMaquinaDisp;
    TMvGrid* grdMaquinaSelecionadas;
    QAction* acnPallixRight;
    QAction* acnPallixLeft;
    QAction* acnMaquinaRight;
    QAction* acnMaquinaLeft;
    mv::DBEdit* edtNome;
    mv::DBLookupComboBox* cbCampo[3];
    mv::DBSpinEdit* edtPaginacaoSec;

    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override;
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Configuração Pallix"); }
    void Novo() override;

    /// The marked available machines (or devices) appended to the configuration's list.
    void AdicionarMaquinas();
    void AdicionarDispositivos();
    /// The current row of the list removed, while the record is being edited.
    void RemoverDaLista(TMvClientDataSet& pLista);

protected:
    void afterConstruction() override;

private:
    TOrdemMarcas* FMarcasPallixs = nullptr;
    TOrdemMarcas* FMarcasMaquinas = nullptr;
};
