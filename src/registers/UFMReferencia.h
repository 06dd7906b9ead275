#pragma once
// The reference groups with their references, typed in a grid under the group and saved with it.

#include "DBEdit.h"
#include "UFMDBMdiChild.h"

class TMvGrid;

class TFMReferencia : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMReferencia(QWidget* AOwner = nullptr);

    TMvClientDataSet* cdsReferencia;
    mv::data::DataSource* dscReferencia;
    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    TMvGrid* grdReferencia;

    void Novo() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral(" CODIGO , NOME"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Referência"); }
};
