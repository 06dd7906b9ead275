#pragma once
// The company: the one row of TEMPRESA, edited in place (no new, delete, navigation or search).

#include "DBEdit.h"
#include "UFMDBMdiChildConfig.h"

class TFMEmpresa : public TFMDBMdiChildConfig {
    Q_OBJECT
public:
    explicit TFMEmpresa(QWidget* AOwner = nullptr);

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    mv::DBEdit* edtRazaoSocial;
    mv::DBEdit* edtEndereco;
    mv::DBEdit* edtNumero;
    mv::DBEdit* edtComplemento;
    mv::DBEdit* edtBairro;
    mv::DBEdit* edtCidade;
    mv::DBEdit* edtEstado;
    mv::DBEdit* edtCgc;
    mv::DBEdit* edtIe;
};
