#pragma once
// The outsourced-service groups: the whole table loaded, the window standing on group 1, whose
// sub-groups are edited in one grid with the supplier suggested for each. While another group is
// shown nothing can be added to the grid.

#include "UFMDBMdiChild.h"

class TMvGrid;

class TFMGrupoServicoTerceiro : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMGrupoServicoTerceiro(QWidget* AOwner = nullptr);

    inline static const QString ComandoGrupos = QStringLiteral("SELECT * FROM TGRUPO_SERV_TERCEIRO ORDER BY CODIGO");
    static constexpr int CodigoGrupo = 1;

    TMvClientDataSet* cdsSubGrupo;
    mv::data::DataSource* dscSubGrupo;
    /// Active suppliers.
    TMvClientDataSet* cdsPesquisaPN;
    TMvGrid* grdSubGrupo;
    QAction* acnPesquisaPN;

    /// True when a supplier was chosen (the sub-group then holds it).
    bool PesquisarParceiroSugerido();
    void AtualizarAcoesEdicao(bool a);

    void Editar() override;
    void Gravar() override;
    void Cancelar() override;
    void Atualizar() override;
    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override { pCampos.clear(); }

protected:
    void afterConstruction() override;
    void dscCadastroDataChange() override;

private:
    bool FEditando = false;
    bool NoGrupo() const;
};
