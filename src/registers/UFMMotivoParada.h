#pragma once
// The stop reasons: the rows of TTP_MAQU marked MOTIVO_PARADA = 1 (the others are resource
// groups, which this window never reaches).

#include "DBCheckBox.h"
#include "DBEdit.h"
#include "UFMDBMdiChild.h"

class TFMMotivoParada : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMMotivoParada(QWidget* AOwner = nullptr);

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtTipo;
    mv::DBEdit* edtCodLumbraCard;
    mv::DBCheckBox* chkInativo;

    void Novo() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral(" CODIGO, TIPO"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Motivo de Paradas"); }
};
