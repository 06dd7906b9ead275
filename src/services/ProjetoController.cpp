/*
 * Runs a project window where a service (TOS) heads a tree of nested client datasets holding its
 * orders (TOS_AUX), their processes (TPRO_PRO), files, third-party services and completion rows,
 * while MemTbEtapas mirrors the orders for the Gantt. The constructor builds the datasets,
 * declares their fields, then chains dataset events to handlers that fill defaults, number rows,
 * compute display columns and refuse bad posts or deletes. Record operations nest a screen-update
 * counter, switch controls off and find saved positions again by key after reloads. Saving applies
 * the tree, then calls server methods for deleted orders and changed process completions, keeping
 * refused ones for later.
 */
#include "ProjetoController.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "FormatSettings.h"
#include "Guard.h"
#include "ProjetoEtapas.h"
#include "ProjetoOperacoes.h"
#include "ProjetoComposicaoDesenho.h"
#include "Provider.h"
#include "ProviderConnection.h"
#include "SqlConnection.h"
#include "UFMDBMdiChild.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <cmath>

using mv::data::DataSet;
using mv::data::DataSetState;
using mv::data::Field;
using mv::data::FieldKind;
using mv::data::FieldType;
using mv::net::ProviderConnection;

namespace {

// Category for the one warning this file logs: re-entering edit after a refused save has itself
// failed.
Q_LOGGING_CATEGORY(lcProjeto, "zm.services.projeto")

// The tree's and the mirror's controls, off until Religar() or the end of the scope, turned on once.
class ControlesDesligados {
public:
    explicit ControlesDesligados(TProjetoController& pControlador) : m_c(pControlador)
    {
        // The whole dataset tree goes off first, then the mirror; Religar turns them back on in
        // the same order.
        m_c.HabilitarControles(false);
        m_c.MemTbEtapas->disableControls();
    }
    ~ControlesDesligados() { Religar(); }
    // Copying is off so two objects can never each re-enable the same controls.
    ControlesDesligados(const ControlesDesligados&) = delete;
    ControlesDesligados& operator=(const ControlesDesligados&) = delete;
    void Religar()
    {
        // Religar may run early (FormShow before focusing the Gantt row, acnExcluirExecute before
        // moving to the neighbour); the flag makes the destructor's later call do nothing, so each
        // enableControls matches the single disableControls.
        if (m_religados)
            return;
        m_religados = true;
        m_c.HabilitarControles(true);
        m_c.MemTbEtapas->enableControls();
    }

private:
    // Every use in this file is a local inside one of the controller's methods, so the controller
    // outlives this object.
    TProjetoController& m_c;
    bool m_religados = false;
};

// Key column shared by the service, the orders and the file datasets, and the key by which
// positions are saved and found again.
const QString kCampoCodigo = QStringLiteral("CODIGO");

int inteiro(const Field* f)
{
    // A missing field and a null value both read as 0; callers in this file treat 0 as "no
    // service" or "no order", e.g. Recarregar skips the reload when the key is 0.
    return f && !f->isNull() ? f->asInteger() : 0;
}

// findField gives null when the dataset has no such column, which the overload above turns into 0.
int inteiro(const DataSet& ds, QStringView campo)
{
    return inteiro(ds.findField(campo));
}

/// Every visible row of `ds` in view order, the cursor left where it was.
template <class F>
void paraCadaLinha(const DataSet& ds, const QString& campo, F fn)
{
    const Field* f = ds.findField(campo);
    // A closed dataset or an absent column calls fn zero times, so the caller's running value
    // keeps its start (cdsProcessoNewRecord then gives SEQ 10).
    if (!f || !ds.active())
        return;
    // Each row is read by index rather than by moving the cursor with first/next.
    for (int r = 0; r < ds.displayRowCount(); ++r)
        fn(ds.valueAt(r, *f));
}

QVariant chaveAtual(const DataSet& ds, const QString& campo)
{
    // An invalid QVariant means "no position"; voltarPara then leaves the cursor alone.
    if (!ds.active() || ds.isEmpty())
        return {};
    const Field* f = ds.findField(campo);
    return f ? f->value() : QVariant();
}

void voltarPara(DataSet& ds, const QString& campo, const QVariant& chave)
{
    // The result of locate is ignored: when the saved key is gone after a reload, the cursor stays
    // where the reload put it.
    if (chave.isValid() && ds.active() && !ds.isEmpty())
        ds.locate(campo, chave);
}

} // namespace

void AdicionarEvento(mv::data::DataSetEvents::Handler& pEvento, mv::data::DataSetEvents::Handler pHandler)
{
    // An empty handler leaves the event as it was rather than clearing it.
    if (!pHandler)
        return;
    // The first handler is stored as it is, with no wrapper around it.
    if (!pEvento) {
        pEvento = std::move(pHandler);
        return;
    }
    // Chains rather than replaces, so handlers installed earlier keep running first. Example:
    // existing A, adding B gives A then B; adding C later gives (A then B) then C.
    pEvento = [antes = std::move(pEvento), depois = std::move(pHandler)](DataSet& ds) {
        antes(ds);
        depois(ds);
    };
}

// Declares the mirror's columns by hand; the two calculated ones, OS_PERCENTUAL and TASK_CAPTION,
// hold no stored value and are filled row by row by MemTbEtapasCalcFields.
void DeclararColunasEspelhoEtapas(TFDMemTable& pTabela)
{
    // QTDE_PECAS is text here; DURACAO is the integer of TOS_AUX.
    TFDMemTable& m = pTabela;
    m.addField(QStringLiteral("COD_EMPRESA"), FieldType::Integer);
    m.addField(QStringLiteral("COD_OS"), FieldType::Integer);
    m.addField(QStringLiteral("CODIGO"), FieldType::Integer);
    // Holds the text built by CodigoOSCompleto, e.g. "123/007".
    m.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
    m.addField(QStringLiteral("N_DESENHO"), FieldType::String, 50);
    m.addField(QStringLiteral("POSICAO_DESENHO"), FieldType::String, 50);
    m.addField(QStringLiteral("REVISAO_DESENHO"), FieldType::String, 50);
    m.addField(QStringLiteral("QTDE_PECAS"), FieldType::String, 20);
    m.addField(QStringLiteral("PREDECESSORAS"), FieldType::String, 250);
    m.addField(QStringLiteral("DURACAO"), FieldType::Integer);
    m.addField(QStringLiteral("DT_INICIO_MAIS_CEDO"), FieldType::DateTime);
    m.addField(QStringLiteral("DT_INICIO_PRESVISTO"), FieldType::DateTime);
    m.addField(QStringLiteral("DT_PREV_CON_OS"), FieldType::DateTime);
    m.addField(QStringLiteral("DT_PREVISTA"), FieldType::DateTime);
    m.addField(QStringLiteral("OS_PERCENTUAL"), FieldType::Float, FieldKind::Calculated);
    m.addField(QStringLiteral("TASK_CAPTION"), FieldType::String, FieldKind::Calculated, 250);
    m.addField(QStringLiteral("QTDE_UN"), FieldType::Float);
    m.addField(QStringLiteral("TAREFA_ID"), FieldType::String, 50);
    m.addField(QStringLiteral("PRJ_ID"), FieldType::String, 250);
    m.addField(QStringLiteral("PRJ_LABELCOLOR"), FieldType::Integer);
    m.addField(QStringLiteral("PRJ_MESSAGE"), FieldType::String, 255);
    m.addField(QStringLiteral("PRJ_TASKINDEXFIELD"), FieldType::Integer);
    m.addField(QStringLiteral("PRJ_TASKLINKSFIELD"), FieldType::Blob);
    m.addField(QStringLiteral("PRJ_EVENTTYPE"), FieldType::Integer);
    m.addField(QStringLiteral("PRJ_OPTIONS"), FieldType::Integer);
    m.addField(QStringLiteral("PRJ_GROUPID"), FieldType::String, 255);
    m.addField(QStringLiteral("PRJ_PARENTID"), FieldType::String, 255);
    m.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
}

// ------------------------------------------------------------------ construction

TProjetoController::TProjetoController(TMvClientDataSet& pCadastro, ProviderConnection& pPrincipal, TProjetoUI& pUI,
                                       QObject* parent)
    : QObject(parent), cdsCadastro(&pCadastro), dspPrincipal(&pPrincipal), m_ui(pUI)
{
    // The main connection talks to server class TSMProjeto; the two extra connections below share
    // its SQL connection, so configuration and system reads use the same link.
    dspPrincipal->setServerClassName(QStringLiteral("TSMProjeto"));
    // Each connection made here is a child of this object, so the QObject base deletes it after
    // the destructor body has deleted the datasets.
    auto conexaoDe = [this](const char* nome, const char* classe) {
        auto* dsp = new ProviderConnection(this);
        dsp->setObjectName(QString::fromLatin1(nome));
        dsp->setServerClassName(QString::fromLatin1(classe));
        dsp->setConnection(dspPrincipal->connection());
        return dsp;
    };
    dspConfiguracao = conexaoDe("dspConfiguracao", "TSMConfiguracao");
    dspSistema = conexaoDe("dspSistema", "TSMSistema");
    // The rule objects are built last, once every dataset pointer they may read has been set.
    CriarDataSets();
    DeclararCampos();
    LigarEventos();
    // Etapas is a raw pointer that the destructor deletes by hand; the other two rule objects are
    // held by unique_ptr.
    Etapas = CriarRegrasEtapas(*this);
    Operacoes = std::make_unique<TProjetoOperacoes>(*this);
    ComposicaoDesenho = std::make_unique<TProjetoComposicaoDesenho>(*this);
}

// Handlers chained by LigarEventos capture this, so the window's dataset loses them all here; the
// datasets created here are then deleted, and the provider connections go afterwards, when the
// QObject base deletes the remaining children.
TProjetoController::~TProjetoController()
{
    // The rules of the orders and processes watch the datasets: they go first.
    delete Etapas;
    Etapas = nullptr;
    // The service dataset belongs to the window and outlives this object.
    cdsCadastro->events = {};
    // The datasets go before the provider connections they stand on.
    for (DataSet* ds : findChildren<DataSet*>(Qt::FindDirectChildrenOnly))
        delete ds;
}

// Can be null: ChamarMetodo then throws and Conectar does nothing.
mv::net::SqlConnection* TProjetoController::Conexao() const
{
    return dspPrincipal->connection();
}

void TProjetoController::CriarDataSets()
{
    // Three builders: cliente makes a remote client dataset with its own provider, table and
    // increment column; simples a plain DataSet fed by a named provider of a connection; aninhado
    // a client dataset with no server of its own, whose rows come through a dataset field of its
    // master.
    auto cliente = [this](const char* nome, ProviderConnection* dsp, const char* provider, const char* tabela,
                          const char* chave) {
        auto* ds = new TMvClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setRemoteServer(dsp);
        ds->setProviderName(QString::fromLatin1(provider));
        ds->setNomeTabela(QString::fromLatin1(tabela));
        ds->setNomeCampoInc(QString::fromLatin1(chave));
        return ds;
    };
    auto simples = [this](const char* nome, ProviderConnection* dsp, const char* provider) {
        auto* ds = new DataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setProvider(std::shared_ptr<mv::data::Provider>(dsp->provider(QString::fromLatin1(provider))));
        return ds;
    };
    auto aninhado = [this](const char* nome, TMvClientDataSet* mestre, const char* campo, const char* tabela,
                           const char* chave) {
        auto* ds = new TMvClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setNomeTabela(QString::fromLatin1(tabela));
        ds->setNomeCampoInc(QString::fromLatin1(chave));
        ds->setDataSetField(mestre, QString::fromLatin1(campo));
        return ds;
    };

    // The service dataset comes from the window; only its settings are made here.
    cdsCadastro->setObjectName(QStringLiteral("cdsCadastro"));
    cdsCadastro->setRemoteServer(dspPrincipal);
    cdsCadastro->setProviderName(QStringLiteral("dspCadastro"));
    cdsCadastro->setNomeTabela(QStringLiteral("TOS"));
    cdsCadastro->setNomeCampoInc(kCampoCodigo);
    cdsCadastro->setCommandText(QStringLiteral("SELECT * FROM TOS"));
    cdsCadastro->setPacketRecords(0);
    // These columns are not carried into a copy of a service, so a copy keeps none of the
    // original's number, entry date, approval or status state.
    cdsCadastro->setCamposNaoClonaveis({QStringLiteral("N_OS"), QStringLiteral("DT_ENTRADA"), QStringLiteral("APROVADO"),
                                        QStringLiteral("CONCLUIDO"), QStringLiteral("DT_APROVACAO"),
                                        QStringLiteral("CANCELADO"), QStringLiteral("COD_STATUS"), QStringLiteral("STATUS")});

    // Orders are numbered by CODIGO per service through cdsEtapaGetIncrement; the listed keys,
    // completion flag, schedule dates and Gantt id and index are not copied when an order is
    // cloned.
    cdsEtapa = aninhado("cdsEtapa", cdsCadastro, "qryTOS_AUX", "TOS_AUX", "CODIGO");
    cdsEtapa->setCamposNaoClonaveis({QStringLiteral("COD_OS"), QStringLiteral("CODIGO"), QStringLiteral("COD_OS_COMPLETO"),
                                     QStringLiteral("CONCLUIDO"), QStringLiteral("DT_INICIO_MAIS_CEDO"),
                                     QStringLiteral("DT_INICIO_PRESVISTO"), QStringLiteral("DT_PREV_CON_OS"),
                                     QStringLiteral("PRJ_ID"), QStringLiteral("PRJ_TASKINDEXFIELD")});
    // Processes use AUT_ as increment column and show in SEQ order; cdsProcessoNewRecord copies
    // AUT_ into CODIGO and picks the next SEQ.
    cdsProcesso = aninhado("cdsProcesso", cdsEtapa, "qryTPRO_PRO", "TPRO_PRO", "AUT_");
    cdsProcesso->setIndexFieldNames(QStringLiteral("SEQ"));
    cdsProcesso->setCamposNaoClonaveis({QStringLiteral("COD_EMPRESA"), QStringLiteral("COD_OS"), QStringLiteral("COD_OS_AUX"),
                                        QStringLiteral("CODIGO"), QStringLiteral("FINALIZADO")});
    cdsInstrucao = aninhado("cdsInstrucao", cdsProcesso, "qryTPRO_PRO_ANEXOS", "TPRO_PRO_ANEXOS", "CODIGO");
    cdsDesenhos = aninhado("cdsDesenhos", cdsEtapa, "qryTOS_AUX_DESENHOS", "TOS_AUX_DESENHOS", "CODIGO");
    cdsAnexos = aninhado("cdsAnexos", cdsEtapa, "qryTOS_AUX_ANEXOS", "TOS_AUX_ANEXOS", "CODIGO");
    // No increment column: cdsServ_teNewRecord sets AUT_ itself, and the completion rows are made
    // read-only once opened.
    cdsServ_te = aninhado("cdsServ_te", cdsEtapa, "qryServ_te", "TSERV_TE", "");
    cdsPercProjeto = aninhado("cdsPercProjeto", cdsEtapa, "qryProj_Percentual", "TKPI_OS", "");
    cdsPercProjeto->setHabilitarClonagem(false);
    // The three file datasets share the same column names for file name, description and content.
    for (TMvClientDataSet* arquivos : {cdsInstrucao, cdsDesenhos, cdsAnexos}) {
        arquivos->InfoAnexo()->setAtivo(true);
        arquivos->InfoAnexo()->setFieldNameNomeArquivo(QStringLiteral("NOME_ARQUIVO"));
        arquivos->InfoAnexo()->setFieldNameDescricao(QStringLiteral("DESCRICAO"));
        arquivos->InfoAnexo()->setFieldNameAnexo(QStringLiteral("ANEXO"));
    }

    // The query already drops groups with a stop reason; the local filter also hides inactive
    // ones. SincronizarProcessoEtapa reads TIPO from here.
    cdsGrupoRecurso = simples("cdsGrupoRecurso", dspPrincipal, "dspGrupoRecurso");
    cdsGrupoRecurso->setCommandText(QStringLiteral("SELECT COD_EMPRESA, CODIGO, TIPO, inativo FROM TTP_MAQU "
                                                   "WHERE coalesce(MOTIVO_PARADA,0) = 0"));
    cdsGrupoRecurso->setFilter(QStringLiteral("inativo = 0"));
    cdsGrupoRecurso->setFiltered(true);
    cdsRecurso = cliente("cdsRecurso", dspPrincipal, "dspRecurso", "TMAQUINA", "CODIGO");
    cdsRecurso->setFilter(QStringLiteral("INATIVO = 0"));
    cdsRecurso->setFiltered(true);
    // One row per order with its completion figure; PercentualEtapa looks rows up by company,
    // service and order, and AbrirPercentuaisConclusao sets the two parameters.
    cdsPercConclusao = simples("cdsPercConclusao", dspSistema, "dspPesquisa");
    cdsPercConclusao->setCommandText(QStringLiteral("SELECT COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL FROM TKPI_OS_AUX "
                                                    "WHERE COD_EMPRESA = :COD_EMPRESA AND COD_OS = :COD_OS"));
    for (const char* p : {"COD_EMPRESA", "COD_OS"})
        cdsPercConclusao->paramByName(QString::fromLatin1(p)).type = FieldType::Integer;
    cdsCliente = cliente("cdsCliente", dspPrincipal, "dspClientes", "TCLIENTE", "CODIGO");
    cdsCliente->setCommandText(QStringLiteral("select * from TCLIENTE"));
    cdsCliente->setPacketRecords(0);
    // Same table as cdsCliente, filtered locally to business partners.
    cdsParceiroNegocio = cliente("cdsParceiroNegocio", dspPrincipal, "dspParceiroNegocio", "TCLIENTE", "CODIGO");
    cdsParceiroNegocio->setCommandText(QStringLiteral("SELECT * FROM TCLIENTE "));
    cdsParceiroNegocio->setFilter(QStringLiteral("PARCEIRO_FORNECEDOR=1"));
    cdsParceiroNegocio->setFiltered(true);
    cdsGrupoTerceiros = simples("cdsGrupoTerceiros", dspPrincipal, "dspGrupoTerceiro");
    cdsGrupoTerceiros->setFilter(QStringLiteral("COD_GRUPO_SERV_TER = 1"));
    cdsGrupoTerceiros->setFiltered(true);
    cdsReferencia = simples("cdsReferencia", dspPrincipal, "dspReferencia");
    cdsCamposAdicionais = simples("cdsCamposAdicionais", dspConfiguracao, "dspCadastro");
    // Time logs in DATA then INICIO order; acnGravarExecute applies them apart from the tree and
    // Cancelar drops their changes.
    cdsAndamento = cliente("cdsAndamento", dspPrincipal, "dspPesquisa", "TCTRL_PH", "CODIGO");
    cdsAndamento->setIndexFieldNames(QStringLiteral("DATA;INICIO"));
    for (const char* p : {"COD_EMPRESA", "COD_OS", "COD_OS_AUX"})
        cdsAndamento->paramByName(QString::fromLatin1(p)).type = FieldType::Integer;
    cdsAndamento->paramByName(QStringLiteral("COD_BARR")).type = FieldType::String;
    cdsHsRealizadas = simples("cdsHsRealizadas", dspSistema, "dspPesquisa");
    cdsTKPIPRO_PRO = cliente("cdsTKPIPRO_PRO", dspPrincipal, "dscTKPI_PRO_PRO", "TKPI_PRO_PRO", "");
    cdsProduto = cliente("cdsProduto", dspPrincipal, "dscTProduto", "TPRODUTO", "CODIGO");
    cdsProduto->paramByName(QStringLiteral("CODIGO")).type = FieldType::String;
    cdsSetupRealizado = cliente("cdsSetupRealizado", dspPrincipal, "dspSetupRealizado", "TCTRL_PH", "");

    // Both are built locally with no provider; their columns are declared in DeclararCampos.
    mtbBurndownSerieIdeal = new DataSet(this);
    mtbBurndownSerieIdeal->setObjectName(QStringLiteral("mtbBurndownSerieIdeal"));
    MemTbEtapas = new TFDMemTable(this);
    MemTbEtapas->setObjectName(QStringLiteral("MemTbEtapas"));
}

void TProjetoController::DeclararCampos()
{
    // Adds a column with its display label and returns it so the call can go on to set a format or
    // flags; these labels are what searches and grids show.
    auto rotulo = [](DataSet* ds, const char* nome, FieldType tipo, const QString& texto) -> Field& {
        Field& f = ds->addField(QString::fromLatin1(nome), tipo);
        f.setDisplayLabel(texto);
        return f;
    };
    rotulo(cdsCadastro, "N_OS", FieldType::String, QStringLiteral("Serviço Nº"));
    rotulo(cdsCadastro, "TITULO", FieldType::String, QStringLiteral("Título"));
    rotulo(cdsCadastro, "COD_CLIENTE", FieldType::Integer, QStringLiteral("Cliente (Código)"));
    rotulo(cdsCadastro, "CLIENTE", FieldType::String, QStringLiteral("Cliente"));
    rotulo(cdsCadastro, "QTDE", FieldType::Float, QStringLiteral("Quantidade")).setDisplayFormat(QStringLiteral("0.####"));
    rotulo(cdsCadastro, "DT_PREVISTA", FieldType::DateTime, QStringLiteral("Dt. Entrega"));
    rotulo(cdsCadastro, "DT_ENTRADA", FieldType::DateTime, QStringLiteral("Dt. Entrada"));
    rotulo(cdsCadastro, "STATUS_SERVICO", FieldType::String, QStringLiteral("Status"));
    rotulo(cdsCadastro, "PRIORIDADE", FieldType::Integer, QStringLiteral("Prioridade"));

    rotulo(cdsEtapa, "COD_OS_COMPLETO", FieldType::String, QStringLiteral("OS"));
    rotulo(cdsEtapa, "SUBTITULO", FieldType::String, QStringLiteral("Descrição"));
    rotulo(cdsEtapa, "QTDE_UN", FieldType::Float, QStringLiteral("Quantidade")).setDisplayFormat(QStringLiteral("0.####"));
    rotulo(cdsEtapa, "QTDE_PECAS", FieldType::Float, QStringLiteral("Quantidade")).setDisplayFormat(QStringLiteral("0.####"));
    rotulo(cdsEtapa, "TOTAL_HRS_PREVISTAS", FieldType::Float, QStringLiteral("Horas previstas"));
    // The service search lists these by label; the drawing search picks "Nº do desenho".
    rotulo(cdsEtapa, "COD_OS", FieldType::Integer, QStringLiteral("Cód. do Serviço"));
    rotulo(cdsEtapa, "N_DESENHO", FieldType::String, QStringLiteral("Nº do desenho"));
    rotulo(cdsEtapa, "POSICAO_DESENHO", FieldType::String, QStringLiteral("Pos. do desenho"));
    rotulo(cdsEtapa, "REVISAO_DESENHO", FieldType::String, QStringLiteral("Rev. do desenho"));
    // Calculated columns, filled by cdsEtapaCalcFields each time a row is computed.
    cdsEtapa->addField(QStringLiteral("TASK_CAPTION"), FieldType::String, FieldKind::Calculated, 250);
    cdsEtapa->addField(QStringLiteral("OS_PERCENTUAL"), FieldType::Float, FieldKind::Calculated);

    rotulo(cdsProcesso, "CODIGO", FieldType::Integer, QStringLiteral("Código"));
    rotulo(cdsProcesso, "COD_OS", FieldType::Integer, QStringLiteral("Cód. do projeto"));
    rotulo(cdsProcesso, "SEQ", FieldType::Float, QStringLiteral("Seq."));
    rotulo(cdsProcesso, "TAREFA_TITULO", FieldType::String, QStringLiteral("Descrição"));
    rotulo(cdsProcesso, "COD_TP_SERVICO", FieldType::Integer, QStringLiteral("Grupo de recurso"));
    rotulo(cdsProcesso, "COD_MAQUINA", FieldType::Integer, QStringLiteral("Recurso"));
    rotulo(cdsProcesso, "TEMPO_SETUP", FieldType::DateTime, QStringLiteral("Tempo de setup"));
    rotulo(cdsProcesso, "HR_ESTIMADAS_UNI", FieldType::Float, QStringLiteral("Tempo de operação"));
    rotulo(cdsProcesso, "HR_ESTIMADAS", FieldType::Float, QStringLiteral("Tempo total"));
    rotulo(cdsProcesso, "TRAVAR_HR_TOTAL", FieldType::Integer, QStringLiteral("Tempo por lote"));
    rotulo(cdsProcesso, "FINALIZADO", FieldType::Integer, QStringLiteral("Finalizado"));
    // Hours worked come from the time logs; the server never takes them from here.
    Field& realizadas = rotulo(cdsProcesso, "HS_REALIZADAS", FieldType::Float, QStringLiteral("Hs. realizadas"));
    realizadas.setReadOnly(true);
    realizadas.setProviderFlags(0);
    // Filled only for processes of group type 1 by the calc handler in LigarEventos; it stays
    // empty for the rest.
    cdsProcesso->addField(QStringLiteral("HRS_TOTAL"), FieldType::String, FieldKind::Calculated, 20);

    rotulo(cdsAnexos, "VISIVEL_LUMBRA", FieldType::Integer, QStringLiteral("Mostrar Lumbra"));
    for (DataSet* arquivos : {static_cast<DataSet*>(cdsInstrucao), static_cast<DataSet*>(cdsDesenhos),
                              static_cast<DataSet*>(cdsAnexos)})
        rotulo(arquivos, "DESCRICAO", FieldType::String, QStringLiteral("Descrição"));

    mtbBurndownSerieIdeal->addField(QStringLiteral("Data"), FieldType::String, 10);
    mtbBurndownSerieIdeal->addField(QStringLiteral("PorcentagemIdeal"), FieldType::Float);
    mtbBurndownSerieIdeal->addField(QStringLiteral("PorcentagemReal"), FieldType::Float);

    DeclararColunasEspelhoEtapas(*MemTbEtapas);
}

void TProjetoController::LigarEventos()
{
    // Chained with AdicionarEvento, so any handler already set on the window's dataset still runs
    // first.
    auto& ev = cdsCadastro->events;
    AdicionarEvento(ev.onNewRecord, [this](DataSet&) { cdsCadastroNewRecord(); });
    AdicionarEvento(ev.afterInsert, [this](DataSet&) { cdsCadastroAfterInsert(); });
    AdicionarEvento(ev.beforePost, [this](DataSet&) { cdsCadastroBeforePost(); });
    AdicionarEvento(ev.beforeDelete, [this](DataSet&) { cdsCadastroBeforeDelete(); });
    AdicionarEvento(ev.afterOpen, [this](DataSet&) { cdsCadastroAfterOpen(); });
    AdicionarEvento(ev.afterScroll, [this](DataSet&) { cdsCadastroAfterScroll(); });
    // The server's refusal of any row of the tree is shown through the window.
    for (TMvClientDataSet* ds : {cdsCadastro, cdsEtapa, cdsProcesso, cdsInstrucao, cdsDesenhos, cdsAnexos, cdsServ_te,
                                 cdsAndamento})
        ds->events.onReconcileError = [this](DataSet&, const mv::data::ApplyError& e, mv::data::ReconcileAction&) {
            // Only the server's message is shown; the reconcile action is left as the dataset set
            // it, and GravarBase learns of the failure from applyUpdates' error count.
            m_ui.Avisar(e.message);
        };

    // Assigned directly, replacing any earlier handler, so only this controller decides order
    // numbers.
    cdsEtapa->OnGetIncrement = [this](bool& handled, int& value) { cdsEtapaGetIncrement(handled, value); };
    AdicionarEvento(cdsEtapa->events.onNewRecord, [this](DataSet&) { cdsEtapaNewRecord(); });
    AdicionarEvento(cdsEtapa->events.onCalcFields, [this](DataSet&) { cdsEtapaCalcFields(); });
    AdicionarEvento(cdsEtapa->events.beforeDelete, [this](DataSet&) { cdsEtapaBeforeDelete(); });
    AdicionarEvento(cdsEtapa->events.afterDelete, [this](DataSet&) { cdsEtapaAfterDelete(); });
    AdicionarEvento(cdsProcesso->events.onNewRecord, [this](DataSet&) { cdsProcessoNewRecord(); });
    // For group type 1 the total is rounded to two decimals and shown as text: TOTAL_HRS 3.456
    // gives round(345.6) = 346, then 3.46, shown as "3.46"; other processes leave HRS_TOTAL unset.
    AdicionarEvento(cdsProcesso->events.onCalcFields, [this](DataSet& ds) {
        // Outsourced processes show their days as a number.
        if (inteiro(ds, u"COD_TP_SERVICO") == 1)
            ds.fieldByName(u"HRS_TOTAL")
                .setValue(QString::number(std::round(ds.fieldByName(u"TOTAL_HRS").asFloat() * 100.0) / 100.0, 'f', 2));
    });
    AdicionarEvento(cdsServ_te->events.onNewRecord, [this](DataSet&) { cdsServ_teNewRecord(); });
    // Every column becomes read-only after each open, including the reopen in cdsEtapaAfterDelete.
    AdicionarEvento(cdsPercProjeto->events.afterOpen, [](DataSet& ds) {
        for (Field* f : ds.fields())
            f->setReadOnly(true);
    });
    // Mirror rows get the same caption and percentage as the tree's rows.
    AdicionarEvento(MemTbEtapas->events.onCalcFields, [this](DataSet&) { MemTbEtapasCalcFields(); });
}

// ------------------------------------------------------------------ data rules

QString TProjetoController::DescricaoStatusServico(int pCodStatus)
{
    // Codes 1 to 5 map to their status text; any other code gives an empty string, which
    // cdsCadastroBeforePost then stores in STATUS_SERVICO.
    switch (pCodStatus) {
    case 1: return QStringLiteral("EM ABERTO");
    case 2: return QStringLiteral("APROVADO");
    case 3: return QStringLiteral("EM PRODUCAO");
    case 4: return QStringLiteral("CONCLUÍDO");
    case 5: return QStringLiteral("CANCELADO");
    default: return QString();
    }
}

QString TProjetoController::CodigoOSCompleto(const QString& pNOS, int pCodigo)
{
    // The code is zero-padded to at least three digits: N_OS "123" with code 7 gives "123/007",
    // code 1234 gives "123/1234". FormShow's lookup has to match this text.
    return pNOS + QLatin1Char('/') + QStringLiteral("%1").arg(pCodigo, 3, 10, QLatin1Char('0'));
}

qint64 TProjetoController::ChamarMetodo(const QString& pMetodo,
                                        std::initializer_list<std::pair<const char*, QVariant>> pParametros)
{
    // Without a connection object the call is refused before anything is sent.
    mv::net::SqlConnection* conexao = Conexao();
    if (!conexao)
        throw mv::EDatabaseError(QStringLiteral("Sem conexão com o servidor."));
    // A fresh server method per call; nothing is kept between calls.
    TMvServerMethod metodo;
    metodo.setConnection(conexao);
    metodo.setMethodName(pMetodo);
    // Parameters are set by name, so each name must match the server method's parameter.
    for (const auto& [nome, valor] : pParametros)
        metodo.paramByName(QString::fromLatin1(nome)).setValue(valor);
    metodo.execute();
    // The integer return value is the result; callers that only want the server's side effect
    // ignore it, and errors from execute reach the caller.
    return metodo.GetReturnParamAsInteger();
}

// Both delete paths pass 0 for the order and the process and refuse the delete when the count is
// above 0.
int TProjetoController::QuantidadeApontamentos(int pCodOS, int pCodOSAux, int pCodProPro)
{
    return int(ChamarMetodo(QStringLiteral("TSMProjeto.RetornarQuantidadeApontamentos"),
                            {{"pCodos", pCodOS}, {"pCodOSAux", pCodOSAux}, {"pCodProPro", pCodProPro}}));
}

void TProjetoController::cdsCadastroNewRecord()
{
    Field& codigo = cdsCadastro->fieldByName(kCampoCodigo);
    // N_OS takes CODIGO's text when the code is already set at this point, else an empty string.
    cdsCadastro->fieldByName(u"N_OS").setValue(codigo.isNull() ? QString() : QString::number(codigo.asInteger()));
    // The entry date is now, as a naive date-time.
    cdsCadastro->fieldByName(u"DT_ENTRADA").setValue(mv::data::asNaive(QDateTime::currentDateTime()));
    // A new service starts not approved, not finished and not cancelled, with priority 5 and
    // status 1, which DescricaoStatusServico turns into "EM ABERTO".
    for (const char* flag : {"APROVADO", "CONCLUIDO", "CANCELADO", "NAO_ENVIAR_PARA_PREACTOR"})
        cdsCadastro->fieldByName(QString::fromLatin1(flag)).setValue(0);
    cdsCadastro->fieldByName(u"PRIORIDADE").setValue(5);
    cdsCadastro->fieldByName(u"COD_STATUS").setValue(1);
}

void TProjetoController::cdsCadastroAfterInsert()
{
    // Runs after the insert, once the new-record defaults are in place.
    cdsCadastro->fieldByName(u"INCLUIR_SERV_ESTATIST_DDO").setValue(1);
}

void TProjetoController::cdsCadastroBeforePost()
{
    // Order of steps: the status text follows the code, the delivery date may spread to the
    // orders, then the quantity typed in the window replaces QTDE before QTDE is checked.
    cdsCadastro->fieldByName(u"STATUS_SERVICO").setValue(DescricaoStatusServico(inteiro(*cdsCadastro, u"COD_STATUS")));
    PropagarDataEntrega();
    const QString texto = m_ui.TextoQuantidade().trimmed();
    if (!texto.isEmpty()) {
        // A whole number, rounded half away from zero; a text that is no number loses nothing.
        const std::optional<double> valor = mv::data::FormatSettings::current().tryTextToFloat(texto);
        // A text that fails to parse, or parses to infinity or NaN, raises the same message as a
        // missing quantity, before QTDE changes.
        if (!valor || !std::isfinite(*valor))
            throw EInformationException(QStringLiteral("A quantidade de serviço tem que ser no mínimo 1!"));
        // std::round takes halves away from zero: "2.5" gives 3, "2.4" gives 2, and "0.4" gives 0,
        // which the check below refuses.
        cdsCadastro->fieldByName(u"QTDE").setValue(std::round(*valor));
    }
    // With an empty text the stored QTDE is checked as it stands; null, zero and negative values
    // all refuse the post.
    const Field& qtde = cdsCadastro->fieldByName(u"QTDE");
    if (qtde.isNull() || qtde.asFloat() <= 0)
        throw EInformationException(QStringLiteral("A quantidade de serviço tem que ser no mínimo 1!"));
}

void TProjetoController::PropagarDataEntrega()
{
    // Skipped while the service is being cloned and when there are no orders to update.
    if (cdsCadastro->IsClonando() || !cdsEtapa->active() || cdsEtapa->isEmpty())
        return;
    const Field& data = cdsCadastro->fieldByName(u"DT_PREVISTA");
    const QDateTime nova = data.asDateTime();
    // An unchanged date asks nothing and writes nothing.
    if (mv::data::fieldvalue::equal(data.oldValue(), data.value()))
        return;
    if (!m_ui.Confirmar(QStringLiteral("Houve alteração na data de entrega do projeto. Deseja atualizar a data de entrega "
                                       "das etapas com a nova data de entrega do projeto?")))
        return;
    // The order the user was on is found again by key when the loop ends.
    const QVariant posicao = chaveAtual(*cdsEtapa, kCampoCodigo);
    MemTbEtapas->MirrorTableSetEnableControls(false);
    // Runs on every exit, including an exception from one order's post, so the cursor and the
    // mirror's link come back either way.
    auto volta = qScopeGuard([&] {
        voltarPara(*cdsEtapa, kCampoCodigo, posicao);
        MemTbEtapas->MirrorTableSetEnableControls(true);
    });
    // Every order gets the service's new delivery date, with one edit and post per row.
    cdsEtapa->first();
    while (!cdsEtapa->eof()) {
        cdsEtapa->edit();
        cdsEtapa->fieldByName(u"DT_PREVISTA").setValue(nova);
        cdsEtapa->post();
        cdsEtapa->next();
    }
}

void TProjetoController::cdsCadastroBeforeDelete()
{
    // The delete stops when the server reports any time entry for the service; acnExcluirExecute
    // runs the same check before asking the user.
    if (QuantidadeApontamentos(inteiro(*cdsCadastro, kCampoCodigo), 0, 0) > 0)
        throw EInformationException(QStringLiteral("Não é possivel excluir serviços que possuem apontamentos"));
}

void TProjetoController::cdsCadastroAfterOpen()
{
    // Runs after each open of the service, so the completion figures follow the service on screen.
    AbrirPercentuaisConclusao();
}

void TProjetoController::cdsCadastroAfterScroll()
{
    // Inside a screen-update bracket the Gantt is not moved on each scroll; the bracketed
    // operations call PosicionarGanttInicio once themselves.
    if (!xbeginUpdateTela)
        PosicionarGanttInicio();
}

void TProjetoController::AbrirPercentuaisConclusao()
{
    // The resource groups are the window's: read once for its life.
    if (!cdsGrupoRecurso->active())
        cdsGrupoRecurso->open();
    // Without an open, non-empty service both keys are 0.
    const bool temServico = cdsCadastro->active() && !cdsCadastro->isEmpty();
    const int empresa = temServico ? inteiro(*cdsCadastro, u"COD_EMPRESA") : 0;
    const int servico = temServico ? inteiro(*cdsCadastro, kCampoCodigo) : 0;
    // A save changes no completion figure: the service saved keeps the ones it has.
    if (m_manterPercentuais && cdsPercConclusao->active()
        && cdsPercConclusao->paramByName(QStringLiteral("COD_EMPRESA")).value == QVariant(empresa)
        && cdsPercConclusao->paramByName(QStringLiteral("COD_OS")).value == QVariant(servico))
        return;
    // Example: after saving service 42 of company 1, Recarregar sets m_manterPercentuais and the
    // open parameters already hold 1 and 42, so the rows stay; showing service 43 closes, sets 1
    // and 43 and reopens.
    cdsPercConclusao->close();
    cdsPercConclusao->paramByName(QStringLiteral("COD_EMPRESA")).value = empresa;
    cdsPercConclusao->paramByName(QStringLiteral("COD_OS")).value = servico;
    // Without a service there are no orders to look up (a percentage then reads 0).
    if (servico > 0)
        cdsPercConclusao->open();
}

void TProjetoController::cdsEtapaGetIncrement(bool& Handled, int& Value)
{
    // An order copied from the Gantt brings its own code.
    const TTypeModoAtual modo = MemTbEtapas->ModoAtual();
    // In the mirror's insert and edit modes, or without a SQL connection, Handled stays as given
    // and Value is not set here.
    if (!cdsEtapa->GetSQLConnection() || modo == tpInsertModeDataSet || modo == tpEditModeDataset)
        return;
    // A failure refuses the new row: the numbering never falls back to a table-wide code.
    Value = int(ChamarMetodo(QStringLiteral("TSMSistema.GetIncremento"),
                             {{"pNomeTabela", QStringLiteral("TOS_AUX;%1").arg(inteiro(*cdsCadastro, kCampoCodigo))},
                              {"pNomeCampoInc", kCampoCodigo}}));
    // A zero or negative reply aborts the new row rather than use it as a code.
    if (Value <= 0)
        throw mv::EDatabaseError(QStringLiteral("O servidor não forneceu o código da nova OS."));
    Handled = true;
}

void TProjetoController::cdsEtapaNewRecord()
{
    // In the mirror's insert and edit modes the row arrives with its own values, so none of the
    // defaults below are set.
    const TTypeModoAtual modo = MemTbEtapas->ModoAtual();
    if (modo == tpInsertModeDataSet || modo == tpEditModeDataset)
        return;
    // Each order gets a fresh unformatted GUID as its Gantt id.
    cdsEtapa->fieldByName(u"PRJ_ID").setValue(GerarGUIDSemFormatacao());
    // The task index is the order count at the moment the row is created.
    cdsEtapa->fieldByName(u"PRJ_TASKINDEXFIELD").setValue(cdsEtapa->recordCount());
    cdsEtapa->fieldByName(u"PRJ_LABELCOLOR").setValue(65280);
    cdsEtapa->fieldByName(u"QTDE_PECAS").setValue(1.0);
    // With a valid service delivery date, say the 10th, the order starts on the 9th and is due,
    // like the service, on the 10th; without one its dates stay empty.
    const QDateTime entrega = cdsCadastro->fieldByName(u"DT_PREVISTA").asDateTime();
    if (entrega.isValid()) {
        cdsEtapa->fieldByName(u"DT_INICIO_PRESVISTO").setValue(entrega.addDays(-1));
        cdsEtapa->fieldByName(u"DT_PREVISTA").setValue(entrega);
        cdsEtapa->fieldByName(u"DT_PREV_CON_OS").setValue(entrega);
    }
    // Uses CODIGO as it stands when this handler runs; a null code reads as 0 and gives e.g.
    // "123/000".
    cdsEtapa->fieldByName(u"COD_OS_COMPLETO")
        .setValue(CodigoOSCompleto(cdsCadastro->fieldByName(u"N_OS").asString(), inteiro(*cdsEtapa, kCampoCodigo)));
}

double TProjetoController::PercentualEtapa(const DataSet& pEtapa) const
{
    // A closed lookup, as when no service has been opened, gives 0 for every order.
    if (!cdsPercConclusao->active())
        return 0;
    const QVariant v = cdsPercConclusao->lookup(
        QStringLiteral("COD_EMPRESA;COD_OS;COD_OS_AUX"),
        {inteiro(pEtapa, u"COD_EMPRESA"), inteiro(pEtapa, u"COD_OS"), inteiro(pEtapa, kCampoCodigo)},
        QStringLiteral("PCP_OS_PERCENTUAL"));
    // No matching row and a null figure also read as 0.
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

void TProjetoController::cdsEtapaCalcFields()
{
    cdsEtapa->fieldByName(u"TASK_CAPTION")
        .setValue(QString(cdsEtapa->fieldByName(u"COD_OS_COMPLETO").asString() + QStringLiteral(" - ")
                          + cdsEtapa->fieldByName(u"SUBTITULO").asString()));
    // Both calc handlers use PercentualEtapa, so the tree's rows and the mirror show the same
    // figure.
    cdsEtapa->fieldByName(u"OS_PERCENTUAL").setValue(PercentualEtapa(*cdsEtapa));
}

void TProjetoController::MemTbEtapasCalcFields()
{
    MemTbEtapas->fieldByName(u"TASK_CAPTION")
        .setValue(QString(MemTbEtapas->fieldByName(u"COD_OS_COMPLETO").asString() + QStringLiteral(" - ")
                          + MemTbEtapas->fieldByName(u"SUBTITULO").asString()));
    MemTbEtapas->fieldByName(u"OS_PERCENTUAL").setValue(PercentualEtapa(*MemTbEtapas));
}

// Notes the deleted order for ProcessarCaches, which after a successful save asks the server to
// remove its processes and third-party services.
void TProjetoController::cdsEtapaBeforeDelete()
{
    // An order never saved has nothing on the server to remove.
    if (cdsEtapa->state() != DataSetState::Insert && cdsEtapa->updateStatus() != mv::data::UpdateStatus::Inserted)
        AdicionarEtapaExcluida(inteiro(*cdsEtapa, u"COD_OS"), inteiro(*cdsEtapa, kCampoCodigo));
    // The completion row is the server's: closing it keeps it out of the delete cascade.
    cdsPercProjeto->close();
}

void TProjetoController::cdsEtapaAfterDelete()
{
    // Makes the next save rewrite every order's predecessor text from the Gantt.
    FDeleted = true;
    // The completion rows closed before the delete are reopened once the order is gone.
    if (cdsEtapa->active() && !cdsPercProjeto->active())
        cdsPercProjeto->open();
}

void TProjetoController::cdsProcessoNewRecord()
{
    // Next SEQ: no rows gives 10; a highest 25.5 truncates to 25, 25 / 10 * 10 = 20, plus 10 gives
    // 30; a highest 30 gives 40. Null and negative values never raise the start of 0.
    int maior = 0;
    paraCadaLinha(*cdsProcesso, QStringLiteral("SEQ"), [&](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            maior = std::max(maior, int(std::trunc(v.toDouble())));
    });
    cdsProcesso->fieldByName(u"SEQ").setValue(double(maior / 10 * 10 + 10));
    // CODIGO takes whatever AUT_ holds at this point.
    cdsProcesso->fieldByName(kCampoCodigo).setValue(cdsProcesso->fieldByName(u"AUT_").value());
    // The sequence was given: the grid's focus moves on from its column (a copy has no grid).
    if (PermiteEditarSeqProcesso && !cdsCadastro->IsClonando())
        m_ui.AvancarColunaSequencia();
}

void TProjetoController::AdicionarEtapaExcluida(int pCodOS, int pCodOSAux)
{
    // The list is made on first use; LiberarCaches drops it whole.
    if (!CacheEtapasExcluidas)
        CacheEtapasExcluidas.emplace();
    // A pair already noted is not added again, so each order is sent to the server once per save.
    for (const TEtapaExcluida& r : *CacheEtapasExcluidas)
        if (r.COD_OS == pCodOS && r.COD_OS_AUX == pCodOSAux)
            return;
    CacheEtapasExcluidas->push_back({pCodOS, pCodOSAux});
}

void TProjetoController::cdsServ_teNewRecord()
{
    // One past the highest AUT_ the order rules report, e.g. 4 when the highest is 3.
    cdsServ_te->fieldByName(u"AUT_").setValue(Etapas->MaiorAutServTerceiro() + 1);
}

// ------------------------------------------------------------------ screen bracket, positions

void TProjetoController::HabilitarControles(bool pHabilitar)
{
    // Acts on the tree rooted at the service dataset.
    HabilitarControlesArvore(*cdsCadastro, pHabilitar);
}

void TProjetoController::IniciarAtualizacaoTela()
{
    // Nested calls only count: the first opens the window's update and raises xbeginUpdateTela,
    // which stops scroll-driven Gantt moves.
    if (m_atualizacoes++ == 0) {
        xbeginUpdateTela = true;
        m_ui.IniciarAtualizacao();
    }
}

void TProjetoController::FinalizarAtualizacaoTela()
{
    // An unmatched finish is ignored, so the counter never goes below 0.
    if (m_atualizacoes == 0)
        return;
    // Example: begin, begin, finish, finish moves the counter 0, 1, 2, 1, 0; only the last step
    // ends the window's update and clears the flag.
    if (--m_atualizacoes == 0) {
        m_ui.FinalizarAtualizacao();
        xbeginUpdateTela = false;
    }
}

void TProjetoController::SalvarPosicoes()
{
    // Rows are found again by their keys: a reload gives them new bookmarks.
    m_posicoes.etapa = chaveAtual(*cdsEtapa, kCampoCodigo);
    // Processes are keyed by AUT_, the other datasets by CODIGO.
    m_posicoes.processo = chaveAtual(*cdsProcesso, QStringLiteral("AUT_"));
    m_posicoes.instrucao = chaveAtual(*cdsInstrucao, kCampoCodigo);
    m_posicoes.desenho = chaveAtual(*cdsDesenhos, kCampoCodigo);
    m_posicoes.anexo = chaveAtual(*cdsAnexos, kCampoCodigo);
}

void TProjetoController::RestaurarPosicoes()
{
    // Master before detail, so each detail is searched under its restored master row.
    try {
        voltarPara(*cdsEtapa, kCampoCodigo, m_posicoes.etapa);
        voltarPara(*cdsProcesso, QStringLiteral("AUT_"), m_posicoes.processo);
        voltarPara(*cdsInstrucao, kCampoCodigo, m_posicoes.instrucao);
        voltarPara(*cdsDesenhos, kCampoCodigo, m_posicoes.desenho);
        voltarPara(*cdsAnexos, kCampoCodigo, m_posicoes.anexo);
        // The mirror follows the order's record number only when that number is within the
        // mirror's rows: an order at row 4 with 3 mirror rows leaves the mirror where it is.
        if (MemTbEtapas->active() && cdsEtapa->active() && cdsEtapa->recNo() >= 1
            && cdsEtapa->recNo() <= MemTbEtapas->recordCount())
            MemTbEtapas->setRecNo(cdsEtapa->recNo());
    } catch (const mv::Exception& e) {
        // Any failure comes back as a database error whose message names this step.
        throw mv::EDatabaseError(QStringLiteral("Erro atribuindo posições: ") + e.message());
    }
}

QStringList TProjetoController::EtapasSemDescricao()
{
    QStringList semDescricao;
    if (!cdsEtapa->active())
        return semDescricao;
    const Field& sub = cdsEtapa->fieldByName(u"SUBTITULO");
    const Field& codigo = cdsEtapa->fieldByName(u"COD_OS_COMPLETO");
    // The row being edited is read from its fields, which hold the unposted text; the loop below
    // skips that row so it is not listed twice.
    if (mv::data::isEditing(cdsEtapa->state()) && sub.asString().trimmed().isEmpty())
        semDescricao << codigo.asString();
    // Every visible order is read by index, leaving the cursor in place.
    for (int r = 0; r < cdsEtapa->displayRowCount(); ++r) {
        if (r == cdsEtapa->currentDisplayRow() && mv::data::isEditing(cdsEtapa->state()))
            continue;
        if (cdsEtapa->valueAt(r, sub).toString().trimmed().isEmpty())
            semDescricao << cdsEtapa->valueAt(r, codigo).toString();
    }
    return semDescricao;
}

void TProjetoController::SincronizarProcessoEtapa()
{
    // Needs a current order and a current process; otherwise nothing is written.
    if (!cdsProcesso->active() || cdsProcesso->isEmpty() || !cdsEtapa->active() || cdsEtapa->isEmpty())
        return;
    // The current process takes its order's keys and full code, so the process saved carries the
    // same keys as its order.
    cdsProcesso->edit();
    cdsProcesso->fieldByName(u"COD_OS").setValue(cdsEtapa->fieldByName(u"COD_OS").value());
    cdsProcesso->fieldByName(u"COD_OS_AUX").setValue(cdsEtapa->fieldByName(kCampoCodigo).value());
    cdsProcesso->fieldByName(u"COD_OS_COMPLETO").setValue(cdsEtapa->fieldByName(u"COD_OS_COMPLETO").value());
    cdsProcesso->fieldByName(u"COD_EMPRESA").setValue(cdsEtapa->fieldByName(u"COD_EMPRESA").value());
    // TIPOSERVICO is copied from the group's TIPO only when the group is found with a value;
    // otherwise the old value stays.
    if (cdsGrupoRecurso->active()) {
        const QVariant tipo = cdsGrupoRecurso->lookup(kCampoCodigo, inteiro(*cdsProcesso, u"COD_TP_SERVICO"),
                                                      QStringLiteral("TIPO"));
        if (tipo.isValid() && !tipo.isNull())
            cdsProcesso->fieldByName(u"TIPOSERVICO").setValue(tipo);
    }
    cdsProcesso->post();
}

void TProjetoController::CarregarPermissaoSeqProcesso()
{
    // The same configuration row as the additional-field settings: one read serves both.
    DataSet& cfg = *cdsCamposAdicionais;
    if (!cfg.active())
        cfg.open();
    const Field* f = cfg.findField(u"EDITAR_SEQ_PROCESSO");
    // Editing the sequence is allowed only when a configuration row exists and its
    // EDITAR_SEQ_PROCESSO is 1; a missing column reads 0 and forbids it.
    PermiteEditarSeqProcesso = !cfg.isEmpty() && inteiro(f) == 1;
    m_ui.PermitirEditarSequencia(PermiteEditarSeqProcesso);
}

void TProjetoController::PosicionarGanttInicio()
{
    // Nothing happens when no listener is set.
    if (OnPosicionarGanttInicio)
        OnPosicionarGanttInicio();
}

bool TProjetoController::AtualizarEspelhoAlterado()
{
    if (!cdsEtapa->active() || !MemTbEtapas->active())
        return false;
    // The mode is set before and, through the guard, after, so the mirror is back in normal mode
    // even when copying throws.
    MemTbEtapas->setModoAtual(tpNormalMode);
    auto normal = qScopeGuard([this] { MemTbEtapas->setModoAtual(tpNormalMode); });
    // A false result leaves Recarregar to rebuild the mirror whole.
    if (!MemTbEtapas->AtualizarAlteradas(cdsEtapa))
        return false;
    // The listener hears only of a successful update.
    if (OnEspelhoRecarregado)
        OnEspelhoRecarregado();
    return true;
}

void TProjetoController::RecarregarEspelho()
{
    MemTbEtapas->setModoAtual(tpNormalMode);
    auto normal = qScopeGuard([this] { MemTbEtapas->setModoAtual(tpNormalMode); });
    // With the orders open every row is copied in; otherwise the mirror is emptied.
    if (cdsEtapa->active())
        MemTbEtapas->AtualizarDadosMemTable(cdsEtapa, tpInsertAll);
    else
        MemTbEtapas->LimparRegistros();
    // Normal mode is set before the listener runs, so it sees the mirror in that mode.
    MemTbEtapas->setModoAtual(tpNormalMode);
    if (OnEspelhoRecarregado)
        OnEspelhoRecarregado();
}

// ------------------------------------------------------------------ life cycle

void TProjetoController::FormCreate()
{
    // Order: the flag is reset, the reference lists opened, the mirror bound to cdsEtapa before
    // its table is created, then the sequence permission read, which opens cdsCamposAdicionais.
    FDeleted = false;
    Etapas->setTravaEditarTServ_Te(false);
    cdsReferencia->open();
    cdsGrupoTerceiros->open();
    MemTbEtapas->SetMirrorTable(cdsEtapa);
    MemTbEtapas->createDataSet();
    CarregarPermissaoSeqProcesso();
}

void TProjetoController::FormShow(const std::optional<QString>& pParametro)
{
    m_ui.SelecionarPagina(TPaginaProjeto::Oss);
    // The parameter has the form "service|order|process", e.g. "42|007|15"; the parts after the
    // first are optional.
    if (pParametro) {
        ControlesDesligados controles(*this);
        // Runs on every exit from this block: it re-enables the controls if the steps below have
        // not already, and unlocks the window.
        auto fim = qScopeGuard([&] {
            controles.Religar();
            m_ui.Desbloquear();
        });
        const QStringList campos = pParametro->split(QLatin1Char('|'));
        IniciarAtualizacaoTela();
        {
            // Ends the screen update and resets the mirror's mode even when selecting the service
            // throws.
            auto bracket = qScopeGuard([this] {
                MemTbEtapas->setModoAtual(tpNormalMode);
                FinalizarAtualizacaoTela();
            });
            // Only a whole number selects a service; anything else opens nothing, silently.
            bool ok = false;
            const int codigo = campos.value(0).trimmed().toInt(&ok);
            if (ok && codigo > 0)
                SelecionarServico(codigo);
            // Runs even when no service was selected, so the mirror matches whatever the service
            // dataset holds.
            RecarregarEspelho();
        }
        // Called after the bracket has closed, so the Gantt moves once.
        PosicionarGanttInicio();
        if (campos.size() >= 2 && !campos[1].trimmed().isEmpty() && cdsCadastro->active() && !cdsCadastro->isEmpty()) {
            // The order is found by the text "service/order", e.g. "42/007"; the order part must
            // carry the same zero padding that CodigoOSCompleto writes.
            const QString os = campos[0].trimmed() + QLatin1Char('/') + campos[1].trimmed();
            const QString campo = QStringLiteral("COD_OS_COMPLETO");
            const bool achou = cdsEtapa->active() && cdsEtapa->locate(campo, os);
            const bool noEspelho = MemTbEtapas->active() && MemTbEtapas->locate(campo, os);
            // Controls come back on before the Gantt row is focused.
            controles.Religar();
            // The Gantt row is the mirror's record number minus 1, e.g. record 3 focuses row 2.
            if (achou && noEspelho)
                m_ui.FocarLinhaGantt(MemTbEtapas->recNo() - 1);
            // The third part is a process CODIGO; when it is found under the located order, the
            // composition page is shown.
            if (achou && campos.size() >= 3 && !campos[2].trimmed().isEmpty()) {
                bool okProc = false;
                const int processo = campos[2].trimmed().toInt(&okProc);
                if (okProc && cdsProcesso->active() && cdsProcesso->locate(kCampoCodigo, processo))
                    m_ui.SelecionarPagina(TPaginaProjeto::Composicao);
            }
        }
    }
    // Runs with or without a parameter.
    CarregarRecursos();
    // Read with the window (FormCreate); reused for its life.
    if (!cdsCamposAdicionais->active())
        cdsCamposAdicionais->open();
}

void TProjetoController::CarregarRecursos()
{
    // The resource list is read once for the window; later it only drops the filter of the
    // last process, as a reload would.
    if (cdsRecurso->active()) {
        cdsRecurso->setFilter(QStringLiteral("INATIVO = 0"));
        cdsRecurso->setFiltered(true);
        return;
    }
    // A listener, when set, takes over the first load; otherwise the dataset is simply opened.
    if (OnCarregarRecursos)
        OnCarregarRecursos();
    else
        cdsRecurso->setActive(true);
}

void TProjetoController::FormClose()
{
    // Only the burndown table is closed; the other datasets stay as they are.
    mtbBurndownSerieIdeal->close();
}

bool TProjetoController::SelecionarServico(int pCodigo)
{
    Conectar();
    // RecarregarPorInc's result is returned as it is; acnExcluirExecute stops when it is false.
    return cdsCadastro->RecarregarPorInc(pCodigo);
}

void TProjetoController::Conectar()
{
    // Opens only when a connection exists and is closed.
    if (mv::net::SqlConnection* c = Conexao(); c && !c->connected())
        c->open();
}

// ------------------------------------------------------------------ record operations

void TProjetoController::Novo()
{
    Conectar();
    // The insert runs cdsCadastroNewRecord and then cdsCadastroAfterInsert.
    cdsCadastro->insert();
    // A new service has no orders, so the mirror is emptied.
    MemTbEtapas->LimparRegistros();
    m_ui.FocarTitulo();
    // The quantity text starts at "1", which cdsCadastroBeforePost turns into QTDE 1.
    m_ui.DefinirTextoQuantidade(QStringLiteral("1"));
}

void TProjetoController::Editar()
{
    Conectar();
    cdsCadastro->edit();
    m_ui.HabilitarImportar(true);
}

void TProjetoController::Anterior()
{
    m_ui.RecolherGrupos();
    // The mirror is cut off from the tree and the screen update opened before the move; the guard
    // closes both on any exit.
    MemTbEtapas->MirrorTableSetEnableControls(false);
    IniciarAtualizacaoTela();
    auto fim = qScopeGuard([this] {
        FinalizarAtualizacaoTela();
        MemTbEtapas->MirrorTableSetEnableControls(true);
    });
    // The scroll reaches cdsCadastroAfterScroll, which does nothing inside the bracket; the Gantt
    // is placed once below.
    cdsCadastro->keyPrior();
    // The mirror is rebuilt for the service now current.
    RecarregarEspelho();
    PosicionarGanttInicio();
}

void TProjetoController::Posterior()
{
    m_ui.RecolherGrupos();
    MemTbEtapas->MirrorTableSetEnableControls(false);
    IniciarAtualizacaoTela();
    auto fim = qScopeGuard([this] {
        FinalizarAtualizacaoTela();
        MemTbEtapas->MirrorTableSetEnableControls(true);
    });
    cdsCadastro->keyNext();
    RecarregarEspelho();
    PosicionarGanttInicio();
}

void TProjetoController::Ultimo()
{
    // Same steps as Anterior and Posterior, without folding the window's groups.
    MemTbEtapas->MirrorTableSetEnableControls(false);
    IniciarAtualizacaoTela();
    auto fim = qScopeGuard([this] {
        FinalizarAtualizacaoTela();
        MemTbEtapas->MirrorTableSetEnableControls(true);
    });
    cdsCadastro->keyLast();
    RecarregarEspelho();
    PosicionarGanttInicio();
}

void TProjetoController::Atualizar()
{
    // A plain refresh, so the mirror is always rebuilt whole.
    Recarregar(false);
}

void TProjetoController::Recarregar(bool pDepoisDeGravar)
{
    Conectar();
    mv::net::SqlConnection* c = Conexao();
    // The reload stops when the connection is still closed after Conectar.
    if (c && !c->connected())
        return;
    MemTbEtapas->MirrorTableSetEnableControls(false);
    IniciarAtualizacaoTela();
    {
        auto fim = qScopeGuard([this] {
            FinalizarAtualizacaoTela();
            MemTbEtapas->MirrorTableSetEnableControls(true);
        });
        // One reload of the tree by the service's key; the positions are found again by key.
        SalvarPosicoes();
        // The key is read before the service dataset may be opened empty; 0 means there is nothing
        // to reload.
        const int chave = cdsCadastro->active() && !cdsCadastro->isEmpty() ? inteiro(*cdsCadastro, kCampoCodigo) : 0;
        if (!cdsCadastro->active())
            cdsCadastro->OpenEmpty();
        if (chave > 0) {
            // m_manterPercentuais is true only around this reload after a save, so
            // AbrirPercentuaisConclusao keeps the completion rows; the guard clears it even when
            // the reload throws.
            m_manterPercentuais = pDepoisDeGravar;
            auto percentuais = qScopeGuard([this] { m_manterPercentuais = false; });
            cdsCadastro->RecarregarPorInc(chave);
        }
        // After a save the mirror takes only the orders that changed; any other change of the
        // orders (added, removed, moved) reloads it whole.
        if (!pDepoisDeGravar || !AtualizarEspelhoAlterado())
            RecarregarEspelho();
        // Positions saved before the reload are found again by key.
        RestaurarPosicoes();
    }
    // Called after the bracket has closed, so the Gantt moves once.
    PosicionarGanttInicio();
}

void TProjetoController::PesquisarServico(const std::function<void()>& pPesquisa)
{
    m_ui.RecolherGrupos();
    m_ui.ProcessarEventos();
    MemTbEtapas->MirrorTableSetEnableControls(false);
    IniciarAtualizacaoTela();
    auto fim = qScopeGuard([this] {
        FinalizarAtualizacaoTela();
        MemTbEtapas->MirrorTableSetEnableControls(true);
    });
    // The search runs inside the bracket, so its scrolls do not each move the Gantt.
    pPesquisa();
    RecarregarEspelho();
    PosicionarGanttInicio();
}

bool TProjetoController::GravarBase()
{
    bool falhou = false;
    // Holds the service key for the server call acnGravarExecute makes after a save; 0 when no
    // service is current.
    m_chaveGravada = 0;
    try {
        Conectar();
        if (cdsCadastro->active() && !cdsCadastro->isEmpty())
            m_chaveGravada = inteiro(*cdsCadastro, kCampoCodigo);
        // A service still in edit or insert is posted first, which runs cdsCadastroBeforePost and
        // its checks.
        if (mv::data::isEditing(cdsCadastro->state())) {
            m_chaveGravada = inteiro(*cdsCadastro, kCampoCodigo);
            cdsCadastro->post();
        }
        // applyUpdates with 0 allowed errors returns the error count; any nonzero count is a
        // failure.
        if (cdsCadastro->applyUpdates(0) != 0)
            falhou = true; // the reconcile handler has shown the server's message
    } catch (const mv::EAbort&) {
        // EAbort fails the save without a message.
        falhou = true;
    } catch (const mv::Exception& e) {
        falhou = true;
        m_ui.Informar(e.message());
    }
    // What was not saved stays in edit state with the user's values and its pending changes.
    if (falhou && cdsCadastro->active() && !mv::data::isEditing(cdsCadastro->state()) && !cdsCadastro->isEmpty()) {
        // Putting the service back into edit keeps the user's values for another try; an edit that
        // itself fails is only logged.
        try {
            cdsCadastro->edit();
        } catch (const mv::Exception& e) {
            qCWarning(lcProjeto) << "edit after a refused save:" << e.message();
        }
    }
    return !falhou;
}

void TProjetoController::ProcessarCaches()
{
    // Entries with any key of 0 or below are skipped. An exception stops the loop and reaches
    // acnGravarExecute before LiberarCaches, so the whole list is sent again on the next save
    // unless Cancelar drops it.
    if (CacheServTerExcluidos)
        for (const TServTerExcluido& r : *CacheServTerExcluidos) {
            if (r.COD_OS <= 0 || r.COD_OS_AUX <= 0 || r.COD_SERV_TERCEIRO <= 0)
                continue;
            ChamarMetodo(QStringLiteral("TSMProjeto.ApagarRegistroExcluidoTServ_Te"),
                         {{"ACod_OS", r.COD_OS}, {"ACod_OS_Aux", r.COD_OS_AUX}, {"AAUT_", r.COD_SERV_TERCEIRO}});
        }
    if (CacheEtapasExcluidas)
        for (const TEtapaExcluida& r : *CacheEtapasExcluidas) {
            // Order 0 would mean the whole service.
            if (r.COD_OS <= 0 || r.COD_OS_AUX <= 0)
                continue;
            // For each deleted order its processes go first, then its third-party services.
            ChamarMetodo(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO"),
                         {{"ACod_OS", r.COD_OS}, {"ACod_OS_AUX", r.COD_OS_AUX}});
            ChamarMetodo(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te"),
                         {{"ACod_OS", r.COD_OS}, {"ACod_OS_AUX", r.COD_OS_AUX}});
        }
}

void TProjetoController::LiberarCaches()
{
    // Both lists are dropped; the next deletion creates them anew.
    CacheEtapasExcluidas.reset();
    CacheServTerExcluidos.reset();
}

bool TProjetoController::acnGravarExecute()
{
    // A second "Gravar" reaching us through the event pump while a save runs does nothing.
    if (m_gravando)
        return false;
    // The flag and the window lock are undone by their guards on every exit, in reverse order of
    // creation.
    m_gravando = true;
    auto livre = qScopeGuard([this] { m_gravando = false; });
    m_ui.Bloquear(QStringLiteral("Gravando..."));
    auto desbloquear = qScopeGuard([this] { m_ui.Desbloquear(); });

    m_ui.RecolherGrupos();
    m_ui.ConfirmarEdicaoAtiva();
    // Time logs are not part of the service tree, so they are applied here on their own, before
    // anything else.
    if (cdsAndamento->active() && cdsAndamento->changeCount() > 0)
        cdsAndamento->applyUpdates(0);
    // Only with the composition panel expanded does the current process take its order's keys.
    if (m_ui.ComposicaoExpandida())
        SincronizarProcessoEtapa();
    m_ui.LembrarLinhasFocadas();
    // An empty quantity box that has focus is filled with "1" before the post reads it.
    if (m_ui.QuantidadeComFoco() && m_ui.TextoQuantidade().isEmpty())
        m_ui.DefinirTextoQuantidade(QStringLiteral("1"));

    bool gravou = false;
    QString falhaPosterior;
    // Controls stay off from the checks to the end of the apply; the guard turns them on and
    // resets the mirror's mode on every exit.
    HabilitarControles(false);
    MemTbEtapas->MirrorTableSetEnableControls(false);
    {
        auto final = qScopeGuard([this] {
            HabilitarControles(true);
            MemTbEtapas->MirrorTableSetEnableControls(true);
            MemTbEtapas->setModoAtual(tpNormalMode);
        });
        // Orders without a description stop the save before anything is written, listed by their
        // full codes.
        const QStringList semDescricao = EtapasSemDescricao();
        if (!semDescricao.isEmpty()) {
            m_ui.Informar(QStringLiteral("A(s) seguinte(s) etapa(s) não contém descrição:\r\n\r\n")
                          + semDescricao.join(QStringLiteral("\r\n")));
            return false;
        }
        IniciarAtualizacaoTela();
        auto bracket = qScopeGuard([this] { FinalizarAtualizacaoTela(); });
        SalvarPosicoes();
        // Positions come back on every exit from this block, the early returns included.
        auto posicoes = qScopeGuard([this] { mv::runGuarded([this] { RestaurarPosicoes(); }); });
        const bool temEtapas = cdsEtapa->active() && !cdsEtapa->isEmpty();
        m_finalizados.clear();
        // With no orders only the service is saved.
        if (!temEtapas) {
            gravou = GravarBase();
            m_ui.ProcessarEventos();
        } else {
            // Loading mode for the walk over the orders; the guard above puts the mirror back in
            // normal mode.
            MemTbEtapas->setModoAtual(tpLoadingMode);
            try {
                // A validation error stops the save with nothing applied; EAbort stops it
                // silently.
                PrepararEtapasParaGravar();
            } catch (const mv::EAbort&) {
                return false;
            } catch (const mv::Exception& e) {
                m_ui.Informar(e.message());
                return false;
            }
            // FDeleted is cleared before the apply and put back when it fails, so the next attempt
            // rewrites the predecessor texts again.
            const bool deletado = FDeleted;
            FDeleted = false;
            gravou = GravarBase();
            if (!gravou)
                FDeleted = deletado;
        }
        // The server's steps after the apply run only when the whole tree was saved.
        if (gravou) {
            try {
                // The statistics reset runs only when there are orders; its failure keeps the
                // message for later and skips ProcessarCaches and LiberarCaches, so the caches
                // wait for the next save.
                if (temEtapas)
                    ChamarMetodo(QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO"), {{"pCodOS", m_chaveGravada}});
                ProcessarCaches();
                LiberarCaches();
            } catch (const mv::Exception& e) {
                falhaPosterior = e.message();
            }
            // The finished processes are the server's to close whatever failed before; what
            // is not sent now waits for the next save.
            for (const auto& [processo, finalizado] : m_finalizados)
                AdicionarFinalizacaoPendente(processo, finalizado);
            // Each changed completion joins the pending list, the latest value per process.
            m_finalizados.clear();
            try {
                // Only the first message is kept; the save still counts as done.
                EnviarFinalizacoesPendentes();
            } catch (const mv::Exception& e) {
                if (falhaPosterior.isEmpty())
                    falhaPosterior = e.message();
            }
        }
    }
    // A refused apply ends here, with GravarBase having put the service back in edit.
    if (!gravou)
        return false;
    // The reload after a save keeps the completion rows and, when it can, updates only the changed
    // mirror rows.
    Recarregar(true);
    CarregarRecursos();
    m_ui.RestaurarLinhasFocadas();
    // Errors from the steps after the apply are shown once, after the reload.
    if (!falhaPosterior.isEmpty())
        m_ui.Erro(falhaPosterior);
    return true;
}

void TProjetoController::AdicionarFinalizacaoPendente(int pProcesso, int pFinalizado)
{
    // One entry per process: a newer value replaces the older, so (15, 1) then (15, 0) leaves (15,
    // 0).
    for (auto& [processo, finalizado] : m_finalizacoesPendentes)
        if (processo == pProcesso) {
            finalizado = pFinalizado;
            return;
        }
    m_finalizacoesPendentes.emplace_back(pProcesso, pFinalizado);
}

void TProjetoController::EnviarFinalizacoesPendentes()
{
    // One refusal keeps that process for the next save and does not hold back the others.
    std::vector<std::pair<int, int>> naoEnviadas;
    std::optional<QString> falha;
    // Every pending process is tried; refused ones stay for the next save, and the first error is
    // raised only after all were tried.
    for (const auto& [processo, finalizado] : m_finalizacoesPendentes) {
        try {
            ChamarMetodo(QStringLiteral("TSMProjeto.FinalizarProcesso"), {{"pProcesso", processo}, {"pFinalizado", finalizado}});
        } catch (const mv::Exception& e) {
            naoEnviadas.emplace_back(processo, finalizado);
            if (!falha)
                falha = e.message();
        }
    }
    // The pending list becomes exactly the refused entries; an empty list means all were sent.
    m_finalizacoesPendentes = std::move(naoEnviadas);
    if (falha)
        throw mv::EDatabaseError(*falha);
}

void TProjetoController::PrepararEtapasParaGravar()
{
    m_finalizados.clear();
    // One field object, read for every process row as the cursor moves.
    const Field& finalizado = cdsProcesso->fieldByName(u"FINALIZADO");
    // The walk leaves cdsEtapa at its end; acnGravarExecute's position guard places it back.
    cdsEtapa->first();
    while (!cdsEtapa->eof()) {
        const Field& pecas = cdsEtapa->fieldByName(u"QTDE_PECAS");
        // Every order must have a quantity above 0; null counts as missing.
        if (pecas.isNull() || pecas.asFloat() <= 0)
            throw EInformationException(QStringLiteral("Quantidade unitária das etapas tem que ser no mínimo 1!"));
        // After a deletion the Gantt's renumbered predecessor texts are the ones to keep.
        if (FDeleted && OnTextoPredecessorasGantt) {
            // The Gantt's text is asked for by the order's task index, and only a different text
            // is written.
            const QString texto = OnTextoPredecessorasGantt(inteiro(*cdsEtapa, u"PRJ_TASKINDEXFIELD"));
            Field& pred = cdsEtapa->fieldByName(u"PREDECESSORAS");
            if (texto != pred.asString()) {
                cdsEtapa->edit();
                pred.setValue(texto);
                cdsEtapa->post();
            }
        }
        // Processes whose FINALIZADO changed are finished on the server once the tree is saved.
        for (int r = 0; r < cdsProcesso->displayRowCount(); ++r) {
            // Only rows with a status other than Unmodified are looked at.
            if (cdsProcesso->updateStatusAt(r) == mv::data::UpdateStatus::Unmodified)
                continue;
            // The current order's processes are visited by record number, which counts from 1.
            cdsProcesso->setRecNo(r + 1);
            const QVariant antes = finalizado.oldValue();
            const int agora = inteiro(&finalizado);
            // A null old value counts as 0: old null and now 1 records (CODIGO, 1); old 1 and now
            // 1 records nothing.
            if (agora != (antes.isValid() && !antes.isNull() ? antes.toInt() : 0))
                m_finalizados.emplace_back(inteiro(*cdsProcesso, kCampoCodigo), agora);
        }
        cdsEtapa->next();
    }
}

void TProjetoController::Cancelar()
{
    // Edits pending in the window are committed first, so the cancel below drops them too.
    m_ui.ConfirmarEdicaoAtiva();
    MemTbEtapas->disableControls();
    MemTbEtapas->MirrorTableSetEnableControls(false);
    auto habilitar = qScopeGuard([this] {
        MemTbEtapas->enableControls();
        MemTbEtapas->MirrorTableSetEnableControls(true);
    });
    {
        IniciarAtualizacaoTela();
        auto bracket = qScopeGuard([this] { FinalizarAtualizacaoTela(); });
        // Deleted-order notes and the delete flag belong to the cancelled edit and are dropped.
        LiberarCaches();
        FDeleted = false;
        if (cdsAndamento->active() && cdsAndamento->changeCount() > 0)
            cdsAndamento->cancelUpdates();
        HabilitarControles(false);
        auto controles = qScopeGuard([this] { HabilitarControles(true); });
        if (mv::data::isEditing(cdsCadastro->state()))
            cdsCadastro->cancel();
        // Every pending change of the tree is dropped once the open edit is cancelled.
        cdsCadastro->cancelUpdates();
    }
    // After cancelling a new service the dataset may be empty and the key 0: nothing is reloaded
    // and the mirror is just rebuilt.
    const int codigo = cdsCadastro->active() && !cdsCadastro->isEmpty() ? inteiro(*cdsCadastro, kCampoCodigo) : 0;
    if (codigo > 0)
        SelecionarServico(codigo);
    RecarregarEspelho();
}

void TProjetoController::acnExcluirExecute()
{
    m_ui.RecolherGrupos(true);
    // Nothing happens without a current service.
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return;
    const int atual = inteiro(*cdsCadastro, kCampoCodigo);
    // Checked before asking the user; cdsCadastroBeforeDelete checks again on remove.
    if (QuantidadeApontamentos(atual, 0, 0) > 0)
        throw EInformationException(QStringLiteral("Não é possivel excluir serviços que possuem apontamentos"));
    ControlesDesligados controles(*this);

    // The neighbour to show afterwards: the previous service, else the next one.
    cdsCadastro->keyPrior();
    // Example: with services 10, 20 and 30, deleting 20 moves back to 10 and shows it afterwards;
    // deleting 10 leaves the cursor on 10, so anterior is 0 and the next service is shown instead.
    const int anterior = cdsCadastro->isEmpty() || inteiro(*cdsCadastro, kCampoCodigo) == atual
                             ? 0
                             : inteiro(*cdsCadastro, kCampoCodigo);
    // The service to delete is reloaded and made current again; if that fails nothing is deleted.
    if (!SelecionarServico(atual))
        return;

    const QString pergunta = QStringLiteral("Deseja realmente excluir o serviço \"") + cdsCadastro->fieldByName(u"N_OS").asString()
                             + QLatin1Char('-') + cdsCadastro->fieldByName(u"TITULO").asString()
                             + QStringLiteral("\"? Todas as OS's serão excluídas.");
    // A refusal rebuilds the mirror for the reloaded service and stops.
    if (!m_ui.Confirmar(pergunta)) {
        RecarregarEspelho();
        return;
    }
    // What the cascade notes belongs to this delete; a refused delete leaves the caches as they were.
    const auto etapasAntes = CacheEtapasExcluidas;
    const auto servTerAntes = CacheServTerExcluidos;
    const bool deletadoAntes = FDeleted;
    auto desfazer = [&] {
        // the service comes back rather than stay deleted only on this side
        cdsCadastro->cancelUpdates();
        CacheEtapasExcluidas = etapasAntes;
        CacheServTerExcluidos = servTerAntes;
        FDeleted = deletadoAntes;
        RecarregarEspelho();
    };
    try {
        cdsCadastro->remove();
        // A refused apply (an error count above 0) or any exception undoes the remove; the
        // exception then goes on to the caller.
        if (cdsCadastro->applyUpdates(0) > 0) {
            desfazer();
            return;
        }
    } catch (...) {
        desfazer();
        throw;
    }
    // Nothing of the deleted service stays loaded.
    cdsCadastro->close();
    cdsCadastro->OpenEmpty();
    // What the cascade noted belongs to the deleted service, removed below as a whole.
    LiberarCaches();
    FDeleted = false;

    m_ui.Bloquear(QStringLiteral("Excluindo serviço e processos vinculados"));
    auto desbloquear = qScopeGuard([this] { m_ui.Desbloquear(); });
    // The server then removes the service's orders, third-party services and processes, passing
    // order code 0 for the last two.
    ChamarMetodo(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTOS_AUX"), {{"ACod_OS", atual}});
    ChamarMetodo(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te"), {{"ACod_OS", atual}, {"ACod_OS_AUX", 0}});
    ChamarMetodo(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO"), {{"ACod_OS", atual}, {"ACod_OS_AUX", 0}});
    // Controls come back on before moving to the neighbouring service.
    controles.Religar();
    if (anterior == 0) {
        cdsCadastro->keyNext();
    } else {
        SelecionarServico(anterior);
    }
    // Lets the window process its events before and after the mirror is rebuilt.
    m_ui.ProcessarEventos();
    RecarregarEspelho();
    m_ui.ProcessarEventos();
}
