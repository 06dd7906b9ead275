#pragma once
// The product groups: the family with code 1 and its groups, loaded whole and edited in a grid.
// Families are neither created nor deleted here, so the window has no new, delete, navigation or
// search; new groups belong to family 1.

#include "DBEdit.h"
#include "UFMDBMdiChild.h"

class TMvGrid;

class TFMGrupoProduto : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMGrupoProduto(QWidget* AOwner = nullptr);

    /// Loads every family, first by code, whatever statement an open was given.
    inline static const QString ComandoFamilias = QStringLiteral("SELECT * FROM TFAMILIA ORDER BY CODIGO");
    /// The family whose groups the window edits.
    static constexpr int CodigoFamilia = 1;

    TMvClientDataSet* cdsGrupoFamilia;
    mv::data::DataSource* dscGrupoFamilia;
    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    TMvGrid* grdGrupo;

    void Atualizar() override;
    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override { pCampos.clear(); }

protected:
    void afterConstruction() override;
};
