#pragma once
// The business partners (customers and suppliers) with their address: country, state and city
// are chosen from lists, a Brazilian partner among the states, any other the state "abroad".
// A partner that services name, or the primary partner, is never deleted.

#include "DBCheckBox.h"
#include "DBEdit.h"
#include "DBLookupComboBox.h"
#include "UFMDBMdiChild.h"

class TFMCliente : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMCliente(QWidget* AOwner = nullptr);

    inline static const QString EstadosBrasil = QStringLiteral("select * from TESTADOS where CODIGO <> '99'");
    inline static const QString EstadosExterior = QStringLiteral("select * from TESTADOS where CODIGO = '99'");

    TMvClientDataSet* cdsPaises;
    TMvClientDataSet* cdsEstados2;
    TMvClientDataSet* cdsMunicipios2;

    mv::LayoutGroup* grpAbas;
    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    mv::DBEdit* edtCodIntegracao;
    mv::DBLookupComboBox* lcbPais;
    mv::DBLookupComboBox* lcbUF;
    mv::DBLookupComboBox* lcbCidade;

    void Novo() override;
    void Excluir(const QString& pMensagem) override;
    void CamposPesquisa(QString& pCampos) override
    {
        pCampos = QStringLiteral(" CODIGO, NOME,RAZAO_SOCIAL,RG_CGC,CIDADE,BAIRRO,CEP,UF,PAIS,PARCEIRO_CLIENTE,COD_INTEGRACAO,PARCEIRO_FORNECEDOR");
    }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Parceiros de negócio"); }

    /// The state and city lists of the partner shown, standing on his state.
    void CarregarEstadosMunicipios();
    /// True when services use the partner, or it is the primary one (the refusal shown).
    bool ParceiroVinculado();

protected:
    void FormShow() override;

private:
    void CarregarEstados(const QString& pPais);
    void CarregarMunicipios();
    bool m_carregando = false;
};
