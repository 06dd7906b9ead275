/*
 * Maintains products: name, internal code, reference, group, linked structure and notes. The
 * group, structure and service are chosen through lookups, and each lookup copies its choice into
 * the product's fields through CopiarEscolha. The group and structure lookups read through a
 * second provider connection that targets the TSMSistema server class on the same connection as
 * the main one. The service lookup is a three-list project search, and its lists are first opened
 * empty to get their columns and captions. After a save that leaves no pending changes, the chosen
 * structure number is sent to the server's salvarControleEstrutura.
 */
#include "UFMProduto.h"

#include "Exceptions.h"
#include "Field.h"
#include "UFMPesquisaBasica.h"
#include "UFMPesquisaProjeto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Consts.h"

#include <QScopeGuard>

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

    // dspSistema shares dspPrincipal's connection but targets TSMSistema. The lookup datasets
    // built below and the three TPesquisa objects all go through it.
    dspSistema = new mv::net::ProviderConnection(this);
    dspSistema->setObjectName(QStringLiteral("dspSistema"));
    dspSistema->setConnection(dspPrincipal->connection());
    dspSistema->setServerClassName(QStringLiteral("TSMSistema"));
    // Every lookup made by this helper reads through dspPesquisa on dspSistema with
    // setNomeCampoInc set to CODIGO; only the command, table and filter differ.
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
    // Only groups of family 1 are offered, the same family the product-group window edits.
    cdsGrupoProduto = pesquisa("cdsGrupoProduto", QStringLiteral("select * from TFAMGRP"), QStringLiteral("TFAMGRP"),
                               QStringLiteral("(COD_FAMILIA = 1)"));
    cdsEstrutura = pesquisa("cdsEstrutura", QStringLiteral("select * from TOS"), QStringLiteral("TOS"), QString());

    cdsPesquisaServico = DeclararPesquisa(*this, QStringLiteral("cdsPesquisaServico"), QStringLiteral("dspPesquisaServico"),
                                          QStringLiteral("SELECT * FROM TOS"), QStringLiteral("TOS"),
                                          QStringLiteral("QTDE = 1 and COD_STATUS in (1, 4) and (coalesce (COD_CONTROLE_ESTRUTURA, 0) = 0)"));
    cdsPesquisaEtapas = DeclararPesquisa(*this, QStringLiteral("cdsPesquisaEtapas"), QStringLiteral("dspPesquisaEtapa"),
                                         QStringLiteral("select * from tos_aux"), QStringLiteral("TOS_AUX"));
    cdsPesquisaProcesso = DeclararPesquisa(*this, QStringLiteral("cdsPesquisaProcesso"), QStringLiteral("dspPesquisaProcesso"),
                                           QStringLiteral("select * from tpro_pro"), QStringLiteral("TPRO_PRO"));
    // Unlike the other lookups, the process list uses AUT_ for setNomeCampoInc.
    cdsPesquisaProcesso->setNomeCampoInc(QStringLiteral("AUT_"));

    actPesquisarGrupo = CriarAcao(QStringLiteral("actPesquisarGrupo"), QStringLiteral("..."), -1, {}, QString(), [this] { PesquisarGrupo(); });
    actPesquisarEstrutura = CriarAcao(QStringLiteral("actPesquisarEstrutura"), QStringLiteral("..."), -1, {}, QString(),
                                      [this] { PesquisarEstrutura(); });
    actPesquisarServico = CriarAcao(QStringLiteral("actPesquisarServico"), QStringLiteral("..."), -1, {}, QString(),
                                    [this] { PesquisarServico(); });

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Produto*"), QStringLiteral("edtNome"));
    mv::LayoutGroup* linha = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpLinha"));
    edtCodigoInterno = AdicionarEditor<mv::DBEdit>(linha, dscCadastro, QStringLiteral("CODIGO_INTERNO"), QStringLiteral("Código*"),
                                                   QStringLiteral("edtCodigoInterno"));
    edtReferencia = AdicionarEditor<mv::DBEdit>(linha, dscCadastro, QStringLiteral("REFERENCIA"), QStringLiteral("Referência"),
                                                QStringLiteral("edtReferencia"));
    edtGrupo = AdicionarEditor<mv::DBButtonEdit>(linha, dscCadastro, QStringLiteral("GRUPO"), QStringLiteral("Grupo*"), QStringLiteral("edtGrupo"));
    // Each button edit runs its action from its button. GRUPO runs the group search, the structure
    // number runs the project search, and the structure description runs the structure search.
    edtGrupo->setButtonAction(actPesquisarGrupo);
    mv::LayoutGroup* estrutura = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpEstrutura"));
    edtEstrutura = AdicionarEditor<mv::DBButtonEdit>(estrutura, dscCadastro, QStringLiteral("N_OS_ESTRUTURA"), QStringLiteral("Estrutura"),
                                                     QStringLiteral("edtEstrutura"));
    edtEstrutura->setButtonAction(actPesquisarServico);
    edtOsEstrutura = AdicionarEditor<mv::DBButtonEdit>(estrutura, dscCadastro, QStringLiteral("OS_ESTRUTURA"), QStringLiteral("Descrição"),
                                                       QStringLiteral("edtOsEstrutura"));
    edtOsEstrutura->setButtonAction(actPesquisarEstrutura);
    mmoObs = AdicionarEditor<mv::DBMemo>(dados, dscCadastro, QStringLiteral("OBS"), QStringLiteral("Observação"), QStringLiteral("mmoObs"));
}

bool TFMProduto::PesquisarGrupo()
{
    if (!cdsGrupoProduto->active())
        cdsGrupoProduto->OpenEmpty();
    // On cancel nothing is copied and false is returned. On Ok, the chosen CODIGO and NOME are
    // written to COD_GRUPO and GRUPO.
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsGrupoProduto, QStringLiteral("NOME"), QString(),
                                                          QStringLiteral("Grupo de produto"), QString(), false))
        return false;
    CopiarEscolha(*this, *cdsGrupoProduto, {{u"COD_GRUPO", u"CODIGO"}, {u"GRUPO", u"NOME"}});
    return true;
}

bool TFMProduto::PesquisarEstrutura(const QString& pPredicado)
{
    // A caller's predicate is placed in front of the base one. For example, "COD_CLIENTE = 5"
    // gives "COD_CLIENTE = 5 AND QTDE = 1 AND COD_STATUS IN (1,4)", while a blank or all-space
    // predicate leaves just the base.
    QString predicado = QStringLiteral("QTDE = 1 AND COD_STATUS IN (1,4)");
    if (!pPredicado.trimmed().isEmpty())
        predicado = pPredicado + QStringLiteral(" AND ") + predicado;
    if (!cdsEstrutura->active())
        cdsEstrutura->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsEstrutura, QStringLiteral("TITULO"), predicado,
                                                          QStringLiteral("Estrutura"), QString(), false))
        return false;
    // The quantity of the chosen row is checked again, and any value other than 1 stops with an
    // information exception before anything is copied.
    if (cdsEstrutura->fieldByName(u"QTDE").asFloat() != 1)
        throw EInformationException(QStringLiteral("A quantidade do serviço a ser vinculado deve ser igual a 1!"));
    // the server reads the text as a service's number, else as its code
    CopiarEscolha(*this, *cdsEstrutura, {{u"N_OS_ESTRUTURA", u"CODIGO"}, {u"OS_ESTRUTURA", u"TITULO"}});
    return true;
}

QString TFMProduto::CamposPesquisaServico() const
{
    QString campos = QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE");
    // The extra columns come from xCamposAdd with surrounding spaces and trailing commas removed.
    // For example, " DT_FIM,, " adds ",DT_FIM", and an empty value adds nothing.
    QString extra = xCamposAdd.trimmed();
    while (extra.endsWith(QLatin1Char(',')))
        extra.chop(1);
    if (!extra.isEmpty())
        campos += QLatin1Char(',') + extra;
    return campos;
}

namespace {

// The lists open empty to learn their columns, which then take the captions the search shows.
void AbrirComRotulos(TMvClientDataSet* pDados, std::initializer_list<std::pair<const char16_t*, const char*>> pRotulos)
{
    // A list that is already open keeps its data, and fields missing from it are skipped without
    // error.
    if (!pDados->active())
        pDados->OpenEmpty();
    for (const auto& [campo, rotulo] : pRotulos)
        if (mv::data::Field* f = pDados->findField(QStringView(campo)))
            f->setDisplayLabel(QString::fromUtf8(rotulo));
}

} // namespace

bool TFMProduto::PesquisarServicoCfg(const TCfgPesquisa& pCfg)
{
    // The controls stay disabled for the whole dialog, and the guard re-enables them on every
    // exit, including cancel and exceptions.
    HabilitarControles(false);
    auto reabilitar = qScopeGuard([this] { HabilitarControles(true); });
    AbrirComRotulos(cdsPesquisaServico, {{u"N_OS", "Serviço Nº"}, {u"TITULO", "Título"}, {u"DT_ENTRADA", "Dt. Entrada"},
                                         {u"DT_PREVISTA", "Dt. Entrega"}, {u"PRIORIDADE", "Prioridade"},
                                         {u"COD_CLIENTE", "Cliente (Código)"}, {u"CLIENTE", "Cliente"},
                                         {u"STATUS_SERVICO", "Status"}, {u"QTDE", "Quantidade"}, {u"CODIGO", "Código"}});
    AbrirComRotulos(cdsPesquisaEtapas, {{u"COD_OS", "Cód. do Serviço"}, {u"SUBTITULO", "Descrição"}, {u"N_DESENHO", "Nº do desenho"},
                                        {u"POSICAO_DESENHO", "Pos. do desenho"}, {u"REVISAO_DESENHO", "Rev. do desenho"},
                                        {u"QTDE_PECAS", "Quantidade"}, {u"CODIGO", "Código"}});
    AbrirComRotulos(cdsPesquisaProcesso, {{u"COD_OS", "Cód. do projeto"}, {u"COD_TP_SERVICO", "Grupo de recurso"},
                                          {u"COD_MAQUINA", "Recurso"}, {u"CODIGO", "Código"}});
    // Each TPesquisa gets its list, the columns it shows and dspSistema. The service columns
    // include xCamposAdd through CamposPesquisaServico.
    auto servicos = std::make_shared<TPesquisa>(cdsPesquisaServico, CamposPesquisaServico(), true, true, dspSistema);
    auto etapas = std::make_shared<TPesquisa>(cdsPesquisaEtapas, QStringLiteral("COD_OS,SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS"),
                                              true, true, dspSistema);
    auto processos = std::make_shared<TPesquisa>(cdsPesquisaProcesso, QStringLiteral("COD_OS,COD_TP_SERVICO,COD_MAQUINA"), true, true, dspSistema);
    QString titulo;
    // The dialog's title comes from the overridable TituloPesquisa, which fills an empty string.
    TituloPesquisa(titulo);
    // The unique_ptr deletes the dialog when the method returns, whether or not the user
    // confirmed.
    std::unique_ptr<TFMPesquisaProjeto> dialogo(mv::createForm<TFMPesquisaProjeto>(this, servicos, etapas, processos, titulo));
    dialogo->ConfiguraPesquisa(pCfg);
    if (dialogo->exec() != mrOk)
        return false;
    // This search copies the service's N_OS into N_OS_ESTRUTURA, while PesquisarEstrutura copies
    // CODIGO into the same field.
    CopiarEscolha(*this, *cdsPesquisaServico, {{u"N_OS_ESTRUTURA", u"N_OS"}, {u"OS_ESTRUTURA", u"TITULO"}});
    return true;
}

bool TFMProduto::PesquisarServico()
{
    // The structure-number button runs the project search with a default-constructed
    // configuration.
    return PesquisarServicoCfg(TCfgPesquisa());
}

void TFMProduto::Gravar()
{
    TFMDBMdiChild::Gravar();
    // only a save that saved names the structure to the server, an empty one included
    if (GravacaoFalhou() || !cdsCadastro->active() || EmEdicao(cdsCadastro->state()) || cdsCadastro->changeCount() > 0)
        return;
    // The structure number is sent as text, read with asString from N_OS_ESTRUTURA.
    ChamarMetodo(*this, QStringLiteral("TSMProduto.salvarControleEstrutura"),
                 {{"N_OS_ESTRUTURA", cdsCadastro->fieldByName(u"N_OS_ESTRUTURA").asString()}});
}
