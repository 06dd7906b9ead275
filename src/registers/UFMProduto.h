#pragma once
// The products with their product group (of family 1) and an optional template service, the
// "Estrutura": a service of quantity 1 in status 1 or 4. After each save that saved, the server
// is told which service the product now takes as its structure.

#include "DBButtonEdit.h"
#include "DBEdit.h"
#include "DBMemo.h"
#include "UFMDBMdiChild.h"

struct TCfgPesquisa;

class TFMProduto : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMProduto(QWidget* AOwner = nullptr);

    /// Product groups (TSMSistema.dspPesquisa, family 1).
    TMvClientDataSet* cdsGrupoProduto;
    /// The "Descrição" picker's services (TSMSistema.dspPesquisa).
    TMvClientDataSet* cdsEstrutura;
    mv::net::ProviderConnection* dspSistema;
    /// The three lists of the "Estrutura" search (TSMProduto): services that may become a
    /// structure, their orders and the orders' processes.
    TMvClientDataSet* cdsPesquisaServico;
    TMvClientDataSet* cdsPesquisaEtapas;
    TMvClientDataSet* cdsPesquisaProcesso;
    /// Extra fields of the services tab, comma separated; none by default.
    QString xCamposAdd;

    mv::DBEdit* edtNome;
    mv::DBEdit* edtCodigoInterno;
    mv::DBEdit* edtReferencia;
    mv::DBButtonEdit* edtGrupo;
    mv::DBButtonEdit* edtEstrutura;
    mv::DBButtonEdit* edtOsEstrutura;
    mv::DBMemo* mmoObs;

    QAction* actPesquisarGrupo;
    QAction* actPesquisarEstrutura;
    QAction* actPesquisarServico;

    bool PesquisarGrupo();
    /// The "Descrição" picker; `pPredicado`, when given, goes before the fixed one.
    bool PesquisarEstrutura(const QString& pPredicado = QString());
    /// The services tab's field list, with `xCamposAdd` after it.
    QString CamposPesquisaServico() const;
    /// The three-tab search of "Estrutura" with `pCfg`; a chosen service's N_OS and TITULO land
    /// in the row.
    bool PesquisarServicoCfg(const TCfgPesquisa& pCfg);
    bool PesquisarServico();

    void Gravar() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral("CODIGO_INTERNO,NOME,GRUPO,N_OS_ESTRUTURA,OS_ESTRUTURA,REFERENCIA"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Produtos"); }

protected:
    void FormCreate() override { ExibirCampoCodigoPesquisa = false; }
};
