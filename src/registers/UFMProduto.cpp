#include "UFMProduto.h"

#include "Exceptions.h"
#include "Field.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Consts.h"

using mv::data::FieldType;

TFMProduto::TFMProduto(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMProduto"));
    setWindowTitle(QStringLiteral("Produtos"));
    DeclararCadastro(*this, QStringLiteral("TSMProduto"), QStringLiteral("TPRODUTO"), QStringLiteral("SELECT * FROM TPRODUTO"));
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Produto*"), 500);
    DeclararCampo(*cdsCadastro, QStringLiteral("CODIGO_INTERNO"), FieldType::String, QStringLiteral("Código*"), 25);
    DeclararCampo(*cdsCadastro, QStringLiteral("GRUPO"), FieldType::String, QStringLiteral("Grupo*"), 100);
    setMenssagemExcluir(MensagemExcluirPadrao);

    dspSistema = new mv::net::ProviderConnection(this);
    dspSistema->setObjectName(QStringLiteral("dspSistema"));
    dspSistema->setConnection(dspPrincipal->connection());
    dspSistema->setServerClassName(QStringLiteral("TSMSistema"));
    auto pesquisa = [this](const char* nome, const QString& comando, const QString& tabela, const QString& filtro) {
        auto* cds = new TMvClientDataSet(this);
        cds->setObjectName(QString::fromLatin1(nome));
        cds->setRemoteServer(dspSistema);
        cds->setProviderName(QStringLiteral("dspPesquisa"));
        cds->setCommandText(comando);
        cds->setNomeTabela(tabela);
        cds->setNomeCampoInc(QStringLiteral("CODIGO"));
        cds->setFilterText(filtro);
        return cds;
    };
    cdsGrupoProduto = pesquisa("cdsGrupoProduto", QStringLiteral("select * from TFAMGRP"), QStringLiteral("TFAMGRP"),
                               QStringLiteral("(COD_FAMILIA = 1)"));
    cdsEstrutura = pesquisa("cdsEstrutura", QStringLiteral("select * from TOS"), QStringLiteral("TOS"), QString());

    actPesquisarGrupo = CriarAcao(QStringLiteral("actPesquisarGrupo"), QStringLiteral("..."), -1, {}, QString(), [this] { PesquisarGrupo(); });
    actPesquisarEstrutura = CriarAcao(QStringLiteral("actPesquisarEstrutura"), QStringLiteral("..."), -1, {}, QString(),
                                      [this] { PesquisarEstrutura(); });

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Produto*"), QStringLiteral("edtNome"));
    mv::LayoutGroup* linha = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpLinha"));
    edtCodigoInterno = AdicionarEditor<mv::DBEdit>(linha, dscCadastro, QStringLiteral("CODIGO_INTERNO"), QStringLiteral("Código*"),
                                                   QStringLiteral("edtCodigoInterno"));
    edtReferencia = AdicionarEditor<mv::DBEdit>(linha, dscCadastro, QStringLiteral("REFERENCIA"), QStringLiteral("Referência"),
                                                QStringLiteral("edtReferencia"));
    edtGrupo = AdicionarEditor<mv::DBButtonEdit>(linha, dscCadastro, QStringLiteral("GRUPO"), QStringLiteral("Grupo*"), QStringLiteral("edtGrupo"));
    edtGrupo->setButtonAction(actPesquisarGrupo);
    mv::LayoutGroup* estrutura = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpEstrutura"));
    edtEstrutura = AdicionarEditor<mv::DBButtonEdit>(estrutura, dscCadastro, QStringLiteral("N_OS_ESTRUTURA"), QStringLiteral("Estrutura"),
                                                     QStringLiteral("edtEstrutura"));
    edtOsEstrutura = AdicionarEditor<mv::DBButtonEdit>(estrutura, dscCadastro, QStringLiteral("OS_ESTRUTURA"), QStringLiteral("Descrição"),
                                                       QStringLiteral("edtOsEstrutura"));
    edtOsEstrutura->setButtonAction(actPesquisarEstrutura);
    mmoObs = AdicionarEditor<mv::DBMemo>(dados, dscCadastro, QStringLiteral("OBS"), QStringLiteral("Observação"), QStringLiteral("mmoObs"));
}

bool TFMProduto::PesquisarGrupo()
{
    if (!cdsGrupoProduto->active())
        cdsGrupoProduto->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsGrupoProduto, QStringLiteral("NOME"), QString(),
                                                          QStringLiteral("Grupo de produto"), QString(), false))
        return false;
    CopiarEscolha(*this, *cdsGrupoProduto, {{u"COD_GRUPO", u"CODIGO"}, {u"GRUPO", u"NOME"}});
    return true;
}

bool TFMProduto::PesquisarEstrutura(const QString& pPredicado)
{
    QString predicado = QStringLiteral("QTDE = 1 AND COD_STATUS IN (1,4)");
    if (!pPredicado.trimmed().isEmpty())
        predicado = pPredicado + QStringLiteral(" AND ") + predicado;
    if (!cdsEstrutura->active())
        cdsEstrutura->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsEstrutura, QStringLiteral("TITULO"), predicado,
                                                          QStringLiteral("Estrutura"), QString(), false))
        return false;
    if (cdsEstrutura->fieldByName(u"QTDE").asFloat() != 1)
        throw EInformationException(QStringLiteral("A quantidade do serviço a ser vinculado deve ser igual a 1!"));
    // the server reads the text as a service's number, else as its code
    CopiarEscolha(*this, *cdsEstrutura, {{u"N_OS_ESTRUTURA", u"CODIGO"}, {u"OS_ESTRUTURA", u"TITULO"}});
    return true;
}

void TFMProduto::Gravar()
{
    TFMDBMdiChild::Gravar();
    // only a save that saved names the structure to the server, an empty one included
    if (GravacaoFalhou() || !cdsCadastro->active() || EmEdicao(cdsCadastro->state()) || cdsCadastro->changeCount() > 0)
        return;
    ChamarMetodo(*this, QStringLiteral("TSMProduto.salvarControleEstrutura"),
                 {{"N_OS_ESTRUTURA", cdsCadastro->fieldByName(u"N_OS_ESTRUTURA").asString()}});
}
