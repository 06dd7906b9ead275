#pragma once
// The non-conformity groups with their non-conformities, typed in a grid under the group.

#include "DBEdit.h"
#include "UFMDBMdiChild.h"

class TMvGrid;

class TFMGrupoNaoConformidade : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMGrupoNaoConformidade(QWidget* AOwner = nullptr);

    TMvClientDataSet* cdsNaoConformidade;
    mv::data::DataSource* dscNaoConformidade;
    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    TMvGrid* grdConformidade;

    void Novo() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral(" CODIGO , NOME"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Grupo não conformidade"); }
};
