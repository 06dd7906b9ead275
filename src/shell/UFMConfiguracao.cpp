#include "UFMConfiguracao.h"

#include "ConfiguracaoLinhaTarefa.h"
#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DBMemo.h"
#include "DBSpinEdit.h"
#include "Field.h"
#include "Guard.h"
#include "UDMClient.h"
#include "UFMConfigServicos.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.ServerMethod.h"
#include "grid/GridColumn.h"
#include "grid/GridEditorDelegates.h"
#include "grid/GridLookupDelegate.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using mv::data::FieldType;

namespace {

// One fixed entry of a combo box: the UTF-8 text shown and the integer written to the bound field.
struct TItemCombo {
    const char* Texto;
    int Valor;
};

// Adds the items in the order given, so an item's position and its stored value can differ; for
// example, "DDO" is the third entry of the allocation combo but stores 1.
mv::DBComboBox* combo(std::initializer_list<TItemCombo> itens)
{
    auto* c = new mv::DBComboBox;
    for (const TItemCombo& i : itens)
        c->addFixedItem(QString::fromUtf8(i.Texto), i.Valor);
    return c;
}

// Names the editor and binds it to field `campo` of `fonte`, then returns the same pointer so the
// call can sit inside addItem. The object names matter: cbTipoCampoFocusChanged finds the
// additional-field editors by these names later.
template <class E>
E* ligar(E* editor, mv::data::DataSource* fonte, const QString& campo, const QString& nome)
{
    editor->setObjectName(nome);
    editor->setDataSource(fonte);
    editor->setDataField(campo);
    return editor;
}

// setDefaultAction makes the button take its text, icon and enabled state from the action, so
// enabling or disabling the action in AtualizarEstadoAcoes also updates the button.
QToolButton* botao(QAction* acao, const QString& nome)
{
    auto* b = new QToolButton;
    b->setObjectName(nome);
    b->setDefaultAction(acao);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// The columns of additional field N (1 to 15).
QString colunaNome(int N)
{
    // Fields 1 to 10 use one column family and 11 to 15 use another, numbered from 1 again; for
    // example, N = 3 gives CAMPO_ADICIONAL3 and N = 12 gives CAMPO_ADC_REFERENCIA2.
    return N <= 10 ? QStringLiteral("CAMPO_ADICIONAL%1").arg(N) : QStringLiteral("CAMPO_ADC_REFERENCIA%1").arg(N - 10);
}
QString colunaTipo(int N)
{
    // For example, N = 11 gives TP_CAMPO_ADC_REFERENCIA1; this column holds 0, 1 or 2 from the
    // type combo, or -1 once the field's name is cleared.
    return N <= 10 ? QStringLiteral("TIPO_CAMPO_ADICIONAL%1").arg(N) : QStringLiteral("TP_CAMPO_ADC_REFERENCIA%1").arg(N - 10);
}
QString colunaLista(int N)
{
    // For example, N = 15 gives CAMPO_ADC_REF5_LISTA. The list memo and the reference-group editor
    // of a field are both bound to this one column.
    return N <= 10 ? QStringLiteral("CAMPO_ADICIONAL%1_LISTA").arg(N) : QStringLiteral("CAMPO_ADC_REF%1_LISTA").arg(N - 10);
}

// cbTipoCampoFocusChanged compares these texts with the type combo's shown text, so the texts must
// match the addFixedItem calls, which give them the values 0, 1 and 2.
const QString kTipoCampoTextoLivre = QStringLiteral("Texto Livre");
const QString kTipoCampoLista = QStringLiteral("Lista Fixa");
const QString kTipoCampoReferencia = QStringLiteral("Tabela Referência");

} // namespace

// Datasets, data sources and actions are created before the tabs, because the tab builders bind
// editors to dscCadastro and the detail sources and attach the actions created here.
TFMConfiguracao::TFMConfiguracao(QWidget* AOwner) : TFMDBMdiChildConfig(AOwner)
{
    setObjectName(QStringLiteral("FMConfiguracao"));
    setWindowTitle(QStringLiteral("Configurações"));
    resize(1285, 701);
    DeclararCadastro(*this, QStringLiteral("TSMConfiguracao"), QStringLiteral("TCFG_SER"), QStringLiteral("SELECT * FROM TCFG_SER"));
    cdsCadastro->setNomeCampoInc(QStringLiteral("COD_EMPRESA"));
    // The task line is kept as one text field with TamanhoLinhaTarefa as its size; the grid on the
    // Lumbra tab is the editor for it.
    DeclararCampo(*cdsCadastro, QStringLiteral("LUMBRA_TAREFA_LINHA4"), FieldType::String, QString(), TamanhoLinhaTarefa);
    // The DESC_ fields show the chosen stop-reason group; PesquisarMotivo fills each one together
    // with its COD_ field.
    DeclararCampo(*cdsCadastro, QStringLiteral("DESC_MOT_PAR_SETUP"), FieldType::String, QStringLiteral("Grupo de recurso de setup"), 50);
    DeclararCampo(*cdsCadastro, QStringLiteral("DESC_MOT_PARADA_SEM_JUST"), FieldType::String,
                  QStringLiteral("Grupo de recurso de motivo de parada automático"), 50);

    cdsFilasDDO = DeclararDetalhe(*this, QStringLiteral("cdsFilasDDO"), QStringLiteral("qryTCFG_FILA_DDO"), QStringLiteral("TCFG_FILA_DDO"));
    // the up and down buttons swap SEQUENCIA, the last index field
    cdsFilasDDO->setIndexFieldNames(QStringLiteral("COD_EMPRESA;SEQUENCIA"));
    DeclararCampo(*cdsFilasDDO, QStringLiteral("SEQUENCIA"), FieldType::Integer, QStringLiteral("Sequência"));
    DeclararCampo(*cdsFilasDDO, QStringLiteral("NOME_TP_MAQU"), FieldType::String, QStringLiteral("Tipo Serviço"), 50);
    dsFilasDDO = new mv::data::DataSource(cdsFilasDDO, this);

    cdsFatosRelevantes = DeclararDetalhe(*this, QStringLiteral("cdsFatosRelevantes"), QStringLiteral("qryTCFG_FATOS_RELEVANTES"),
                                         QStringLiteral("TCFG_FATOS_RELEVANTES"));
    PreencherChavePai(*cdsFatosRelevantes, QStringLiteral("COD_EMPRESA"), QStringLiteral("COD_EMPRESA"));
    DeclararCampo(*cdsFatosRelevantes, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição"), 250);
    // Every time field of the relevant events is a DateTime shown as time of day. TEMPO_FATO and
    // TEMPO_REENVIO fall through the chained conditional and get an empty title.
    for (const char* tempo : {"TEMPO_FATO", "TEMPO_REENVIO", "INTERVALO_VERIFICACAO", "INTERVALO_REENVIO", "TEMPO"}) {
        const QString nome = QString::fromLatin1(tempo);
        const QString titulo = nome == u"INTERVALO_VERIFICACAO" ? QStringLiteral("Intervalo Verificação")
                               : nome == u"INTERVALO_REENVIO"   ? QStringLiteral("Intervalo de reenvio")
                               : nome == u"TEMPO"               ? QStringLiteral("Tempo")
                                                                : QString();
        DeclararCampo(*cdsFatosRelevantes, nome, FieldType::DateTime, titulo).setDisplayFormat(QStringLiteral("hh:nn:ss"));
    }
    dsFatosRelevantes = new mv::data::DataSource(cdsFatosRelevantes, this);

    cdsServicoTerceiros = DeclararPesquisa(*this, QStringLiteral("cdsServicoTerceiros"), QStringLiteral("dspServTer"),
                                           QStringLiteral("SELECT * FROM TSUB_GRUPO_SERV_TER"), QStringLiteral("TSUB_GRUPO_SERV_TER"));
    // Only rows whose COD_GRUPO_SERV_TER is 1 pass; the filter takes effect through
    // setFiltered(true) on the next line.
    cdsServicoTerceiros->events.onFilterRecord = [](mv::data::DataSet& ds, bool& aceito) {
        aceito = ds.fieldByName(u"COD_GRUPO_SERV_TER").asInteger() == 1;
    };
    cdsServicoTerceiros->setFiltered(true);
    dsServicoTerceiros = new mv::data::DataSource(cdsServicoTerceiros, this);
    // Reacts only while the window is visible, so state changes during construction and loading do
    // not recompute the actions before they all exist.
    connect(dsServicoTerceiros, &mv::data::DataSource::stateChanged, this, [this] {
        if (isVisible())
            mv::runGuarded([this] { AtualizarEstadoAcoes(); });
    });

    // The extra condition keeps only TTP_MAQU rows whose MOTIVO_PARADA is 1, with null counted as
    // 0, so these rows are the choices for both stop-reason searches.
    cdsGrupoRecurso = DeclararPesquisa(*this, QStringLiteral("cdsGrupoRecurso"), QStringLiteral("dspTTP_MAQU"),
                                       QStringLiteral("select * from TTP_MAQU"), QStringLiteral("TTP_MAQU"),
                                       QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1)"));
    DeclararCampo(*cdsGrupoRecurso, QStringLiteral("CODIGO"), FieldType::Integer, QStringLiteral("Código"));
    DeclararCampo(*cdsGrupoRecurso, QStringLiteral("TIPO"), FieldType::String, QStringLiteral("Grupo de recurso"), 50);
    cdsReferencia = DeclararPesquisa(*this, QStringLiteral("cdsReferencia"), QStringLiteral("dspGrupoReferencia"),
                                     QStringLiteral("SELECT * FROM TGRUPO_REFERENCIA"), QStringLiteral("TGRUPO_REFERENCIA"));
    DeclararCampo(*cdsReferencia, QStringLiteral("CODIGO"), FieldType::Integer, QStringLiteral("Código"));
    DeclararCampo(*cdsReferencia, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome"), 150);

    // The OS fields offered by the lookup in the VALOR column; CarregarCamposOS refills this table
    // each time the form is shown.
    MemTbCamposAdicOS = new mv::data::DataSet(this);
    MemTbCamposAdicOS->setObjectName(QStringLiteral("MemTbCamposAdicOS"));
    MemTbCamposAdicOS->addField(QStringLiteral("campo"), FieldType::String, 50);
    MemTbCamposAdicOS->addField(QStringLiteral("descricao"), FieldType::String, 50);
    // The sizes 30 and 50 here are why CarregarGridLinhaTarefa cuts each stored part with left(30)
    // and left(50).
    MemTbGridCamposAdic = new mv::data::DataSet(this);
    MemTbGridCamposAdic->setObjectName(QStringLiteral("MemTbGridCamposAdic"));
    MemTbGridCamposAdic->addField(QStringLiteral("DESCRICAO"), FieldType::String, 30).setDisplayLabel(QStringLiteral("Descrição (texto livre)"));
    MemTbGridCamposAdic->addField(QStringLiteral("VALOR"), FieldType::String, 50).setDisplayLabel(QStringLiteral("Campo adicional"));
    MemTbGridCamposAdic->createDataSet();
    // every change of the grid rebuilds the line, skipping what is not complete yet
    auto reconstruir = [this](mv::data::DataSet&) {
        // While CarregarGridLinhaTarefa appends rows, each append fires afterPost; the flag keeps
        // those posts from rebuilding the line and putting the loaded record into edit.
        if (!FCarregandoLinha)
            MontarLinhaTarefa(false);
    };
    MemTbGridCamposAdic->events.afterPost = reconstruir;
    MemTbGridCamposAdic->events.afterDelete = reconstruir;
    dsGridCamposAdic = new mv::data::DataSource(MemTbGridCamposAdic, this);

    // The dialog is owned by the unique_ptr and destroyed as soon as exec returns.
    acnConfigServicos = CriarAcao(QStringLiteral("acnConfigServicos"), QStringLiteral("Serviços"), 17, {}, QStringLiteral("Serviços"), [this] {
        std::unique_ptr<TFMConfigServicos> dialogo(mv::createForm<TFMConfigServicos>(this));
        dialogo->exec();
    });
    acnConfigPallix = CriarAcao(QStringLiteral("acnConfigPallix"), QStringLiteral("Configurações Pallix"), 40, {},
                                QStringLiteral("Serviços"), [] { AbrirFormularioPorNome(QStringLiteral("TFMConfiguracoesPallix")); });
    // The import and delete actions both go through ServidorApagarOuImportar: it asks first, calls
    // the server method, then drops local edits and reloads.
    acnFilasDDO_ImportarTiposServico = CriarAcao(QStringLiteral("acnFilasDDO_ImportarTiposServico"), QStringLiteral("Importar tipos de serviço"),
                                                 -1, {}, QString(), [this] {
                                                     ServidorApagarOuImportar(MensagemImportar,
                                                                              QStringLiteral("TSMConfiguracao.FilasDDO_ImportarTiposServico"));
                                                 });
    acnFilasDDO_ApagarConfiguracoesAtuais = CriarAcao(QStringLiteral("acnFilasDDO_ApagarConfiguracoesAtuais"),
                                                      QStringLiteral("Apagar configurações atuais"), -1, {}, QString(), [this] {
                                                          ServidorApagarOuImportar(
                                                              MensagemAtencao, QStringLiteral("TSMConfiguracao.FilasDDO_ApagarConfiguracoesAtuais"));
                                                      });
    // Up and Down do nothing unless the main record is being edited; they move the current queue
    // row by swapping SEQUENCIA with its neighbour.
    acnFilasDDO_Sobe = CriarAcao(QStringLiteral("acnFilasDDO_Sobe"), QStringLiteral("Subir"), 43, {}, QString(), [this] {
        if (EmEdicao(cdsCadastro->state()))
            cdsFilasDDO->MoveRecordToPreviousPosition(QStringLiteral("SEQUENCIA"));
    });
    acnFilasDDO_Desce = CriarAcao(QStringLiteral("acnFilasDDO_Desce"), QStringLiteral("Descer"), 44, {}, QString(), [this] {
        if (EmEdicao(cdsCadastro->state()))
            cdsFilasDDO->MoveRecordToNextPosition(QStringLiteral("SEQUENCIA"));
    });
    // Local edits are cancelled before the reload so the grid shows the rows the server inserted;
    // Editar then puts the record back into edit for the user.
    acnFatosRelevantes_InserirPadroes = CriarAcao(
        QStringLiteral("acnFatosRelevantes_InserirPadroes"), QStringLiteral("Inserir configurações padrões"), -1, {}, QString(), [this] {
            if (!Confirmar(MensagemAtencao))
                return;
            ExecutarMetodoConfiguracao(QStringLiteral("TSMConfiguracao.FatosRelevantes_InserirPadroes"));
            Cancelar();
            acnAtualizarExecute();
            Editar();
        });
    // Both search buttons pass an empty condition, so the search opens without a filter; a typed
    // text goes through the field's onSetText set in CriarAbaLumbra.
    acnRecursoSetupPesquisa = CriarAcao(QStringLiteral("acnRecursoSetupPesquisa"), QStringLiteral("..."), -1, {}, QString(),
                                        [this] { PesquisarMotivoSetup(QString()); });
    acnRecursoMotParSemJust = CriarAcao(QStringLiteral("acnRecursoMotParSemJust"), QStringLiteral("..."), -1, {}, QString(),
                                        [this] { PesquisarMotivoSemJustificativa(QString()); });
    mv::RibbonBar* barServicos = tabPrincipal->addBar(QStringLiteral("barServicos"), QStringLiteral("Serviços"), 2);
    AdicionarBotao(barServicos, acnConfigServicos, QStringLiteral("btnConfigServicos"));
    AdicionarBotao(barServicos, acnConfigPallix, QStringLiteral("btnConfigPallix"));

    // The order of these tabs matters: FormShow selects index 0, which is the Configuração tab.
    grpAbas = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpAbas"));
    CriarAbaConfiguracao(grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Configuração"), QStringLiteral("grpConfiguracao")));
    CriarAbaFilas(grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Filas DDO"), QStringLiteral("grpFilasDDO")));
    CriarAbaFatos(grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Fatos Relevantes"), QStringLiteral("grpFatosRelevantes")));
    CriarAbaLumbra(grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Zarvik Lumbra"), QStringLiteral("grpZarvikLumbra")));
    // Fields 1 to 10 and 11 to 15 get separate tabs; CriarCamposAdicionais adds the extra editors
    // of the second set because N > 10.
    CriarCamposAdicionais(grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Campos Adicionais "),
                                            QStringLiteral("grpCamposAdicionais")),
                          1, 10);
    CriarCamposAdicionais(grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Campos adicionais apontamento"),
                                            QStringLiteral("grpCamposAdicionaisApontamento")),
                          11, 15);
}

// Only direct child datasets are cleared. Emptying `events` stops handlers such as the grid's
// afterPost rebuild, which reads cdsCadastro through `this`, from running while the form is being
// torn down.
TFMConfiguracao::~TFMConfiguracao()
{
    // the grids let go of their datasets before the datasets go
    for (mv::data::DataSet* ds : findChildren<mv::data::DataSet*>(Qt::FindDirectChildrenOnly))
        ds->events = {};
}

void TFMConfiguracao::CriarAbaConfiguracao(mv::LayoutGroup* pAba)
{
    // The stored values 0, 3, 1 and 2 are listed in the order shown, not in numeric order.
    pAba->addItem(QStringLiteral("Alocação de tarefas por"),
                  ligar(combo({{"Outros", 0}, {"Outros Flexível", 3}, {"DDO", 1}, {"DDO Flexível", 2}}), dscCadastro,
                        QStringLiteral("DDO_ATIVO"), QStringLiteral("cbDDOAtivo")),
                  QStringLiteral("lyiDDO_ATIVO"));
    pAba->addItem(QStringLiteral("Método de distribuição de operações"),
                  ligar(combo({{"1 - Prioridade, data de início mínimo, data de entrega", 1},
                               {"2 - Prioridade, data de entrega, data de início mínimo", 2},
                               {"3 - Prioridade, razão crítica", 3}}),
                        dscCadastro, QStringLiteral("DDO_METODO_DISTR_OP"), QStringLiteral("cbMetodoDistribuicao")),
                  QStringLiteral("lyiDDO_METODO_DISTR_OP"));
    mv::LayoutGroup* internas = pAba->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpConfiguracaoAbas"));
    mv::LayoutGroup* agrupamento = internas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Agrupamento"));
    AdicionarEditor<mv::DBCheckBox>(agrupamento, dscCadastro, QStringLiteral("DDO_AGRUPAR_OS"), QStringLiteral("Agrupar OS"),
                                    QStringLiteral("chkAgruparOS"));
    agrupamento->addItem(QStringLiteral("Considerar OS com o mesmo : "),
                         ligar(combo({{"1 - Código da peça", 1}, {"2 - Número do desenho", 2}, {"3 - Código interno do produto", 3},
                                      {"4 - Código do orçamento", 4}}),
                               dscCadastro, QStringLiteral("DDO_AGRUPAR_OS_CAMPO"), QStringLiteral("cbAgruparOSCampo")),
                         QStringLiteral("lyiDDO_AGRUPAR_OS_CAMPO"));
    agrupamento->addStretch();
    mv::LayoutGroup* opcoes = internas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Opções"));
    AdicionarEditor<mv::DBCheckBox>(opcoes, dscCadastro, QStringLiteral("DDO_CALCULA_AUTO_CFG_FILA"),
                                    QStringLiteral("Calcular automaticamente as configurações de fila da DDO"), QStringLiteral("chkCalculaAuto"));
    opcoes->addItem(QStringLiteral("Tipo de tempo de atravessamento"),
                    ligar(combo({{"0 - Tempo médio", 0}, {"1 - Tempo médio ponderado", 1}}), dscCadastro,
                          QStringLiteral("DDO_TP_TEMPO_ATRAVESSA"), QStringLiteral("cbTempoAtravessa")),
                    QStringLiteral("lyiDDO_TP_TEMPO_ATRAVESSA"));
    AdicionarEditor<mv::DBCheckBox>(opcoes, dscCadastro, QStringLiteral("DDO_DEFINIR_NIV_CONF_AUTO"),
                                    QStringLiteral("Escolher automaticamente o nível de confiança"), QStringLiteral("chkNivelAuto"));
    // The field stores the entry's index from 0 to 7; the percentages and numbers in brackets are
    // only part of the shown text.
    opcoes->addItem(QStringLiteral("Nível de confiança"),
                    ligar(combo({{"0 - 50,00% (0,000)", 0}, {"1 - 60,26% (0,260)", 1}, {"2 - 70,19% (0,530)", 2}, {"3 - 80,23% (0,850)", 3},
                                 {"4 - 90,15% (1,290)", 4}, {"5 - 95,05% (1,650)", 5}, {"6 - 99,01% (2,330)", 6}, {"7 - 99,90% (3,090)", 7}}),
                          dscCadastro, QStringLiteral("DDO_NIVEL_CONFIANCA"), QStringLiteral("cbNivelConfianca")),
                    QStringLiteral("lyiDDO_NIVEL_CONFIANCA"));
    AdicionarEditor<mv::DBCheckBox>(opcoes, dscCadastro, QStringLiteral("DDO_TRAVAR_TAREFAS_INI"), QStringLiteral("Travar tarefas iniciais"),
                                    QStringLiteral("chkTravarTarefas"));
    AdicionarEditor<mv::DBSpinEdit>(opcoes, dscCadastro, QStringLiteral("DDO_LIMITE_OP_APONTAMENTO"),
                                    QStringLiteral("Limite de operações para apontamento"), QStringLiteral("edtLimiteOpApontamento"));
    AdicionarEditor<mv::DBCheckBox>(opcoes, dscCadastro, QStringLiteral("DDO_UTILIZAR_TRANSF_LOTE"),
                                    QStringLiteral("Utilizar transferência de lote"), QStringLiteral("chkTransfLote"));
    AdicionarEditor<mv::DBCheckBox>(opcoes, dscCadastro, QStringLiteral("EDITAR_SEQ_PROCESSO"),
                                    QStringLiteral("Editar sequencia do processo produtivo"), QStringLiteral("chkEditarSeq"));
    opcoes->addStretch();
    pAba->addStretch();
}

void TFMConfiguracao::CriarAbaFilas(mv::LayoutGroup* pAba)
{
    mv::LayoutGroup* internas = pAba->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpFilasAbas"));
    mv::LayoutGroup* grupos = internas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Grupo de Recurso"));
    mv::LayoutGroup* botoes = grupos->addGroup(mv::LayoutGroup::Direction::Horizontal);
    botoes->addWidget(botao(acnFilasDDO_ImportarTiposServico, QStringLiteral("btnImportarTiposServico")));
    botoes->addWidget(botao(acnFilasDDO_ApagarConfiguracoesAtuais, QStringLiteral("btnApagarConfiguracoesAtuais")));
    // The spin edit sits in the same horizontal row as the queue buttons.
    AdicionarEditor<mv::DBSpinEdit>(botoes, dscCadastro, QStringLiteral("DDO_QTDE_DIAS_OBJ_FILA"),
                                    QStringLiteral("Qtde. de dias para alcançar a fila objetivo"), QStringLiteral("edtQtdeDiasObjFila"));
    botoes->addWidget(botao(acnFilasDDO_Sobe, QStringLiteral("btnFilasDDOSobe")));
    botoes->addWidget(botao(acnFilasDDO_Desce, QStringLiteral("btnFilasDDODesce")));
    botoes->addStretch();
    grdFilasDDO = CriarGradeDetalhe(dsFilasDDO, QStringLiteral("grdFilasDDO"),
                                    {{QStringLiteral("SEQUENCIA"), QStringLiteral("Sequência"), 70, false},
                                     {QStringLiteral("NOME_TP_MAQU"), QStringLiteral("Tipo Serviço"), 180, false},
                                     {QStringLiteral("QTDE_MINIMA_OP_FILA"), QStringLiteral("Qtde. operações mínimas na fila"), 110},
                                     {QStringLiteral("QTDE_MAXIMA_OP_FILA"), QStringLiteral("Qtde. operações máximas na fila"), 110},
                                     {QStringLiteral("QTDE_MINIMA_HRS_FILA"), QStringLiteral("Qtde. horas mínimas na fila"), 110},
                                     {QStringLiteral("QTDE_MAXIMA_HRS_FILA"), QStringLiteral("Qtde. horas máximas na fila"), 110},
                                     {QStringLiteral("QTDE_MAXIMA_OP_FILA_OBJ"), QStringLiteral("Qtde. operações máximas na fila objetivo"), 130},
                                     {QStringLiteral("QTDE_MAXIMA_HRS_FILA_OBJ"), QStringLiteral("Qtde. horas máximas na fila objetivo"), 130},
                                     {QStringLiteral("TEMPO_TAKT"), QStringLiteral("Tempo médio de atravessamento"), 120},
                                     {QStringLiteral("DESVIO_PADRAO"), QStringLiteral("Desvio padrão de atravessamento"), 120},
                                     {QStringLiteral("TEMPO_DESPERDICIO"), QStringLiteral("Tempo de espera"), 100},
                                     {QStringLiteral("DESVIO_PADRAO_DESPERDICIO"), QStringLiteral("Desvio padrão de espera"), 120}});
    // Rows cannot be appended, inserted or deleted here: the queue rows come from the import
    // action, and their order is changed only with Up and Down.
    TMvGridDBTableView* filas = grdFilasDDO->activeTableView();
    auto opcoes = filas->optionsData();
    opcoes.appending = opcoes.inserting = opcoes.deleting = false;
    filas->setOptionsData(opcoes);
    auto vista = filas->optionsView();
    vista.groupByBox = true;
    filas->setOptionsView(vista);
    // The add and delete buttons may not exist, so each one is checked before it is hidden.
    if (filas->BotaoAdicionar())
        filas->BotaoAdicionar()->setVisible(false);
    if (filas->BotaoExcluir())
        filas->BotaoExcluir()->setVisible(false);
    AdicionarGrade(grupos, QString(), grdFilasDDO, QStringLiteral("lyiFilasDDO"));

    mv::LayoutGroup* terceiros = internas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Serviço de Terceiros"));
    // The outsourced-service rows are also fixed: only their times can be edited, and those edits
    // are saved by Gravar after the main record.
    grdServicoTerceiros = CriarGradeDetalhe(dsServicoTerceiros, QStringLiteral("grdServicoTerceiros"),
                                            {{QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300, false},
                                             {QStringLiteral("TEMPO_TAKT"), QStringLiteral("Tempo médio de atravessamento"), 180},
                                             {QStringLiteral("DESVIO_PADRAO"), QStringLiteral("Desvio padrão de atravessamento"), 180}});
    TMvGridDBTableView* vt = grdServicoTerceiros->activeTableView();
    auto ot = vt->optionsData();
    ot.appending = ot.inserting = ot.deleting = false;
    vt->setOptionsData(ot);
    if (vt->BotaoAdicionar())
        vt->BotaoAdicionar()->setVisible(false);
    if (vt->BotaoExcluir())
        vt->BotaoExcluir()->setVisible(false);
    AdicionarGrade(terceiros, QString(), grdServicoTerceiros, QStringLiteral("lyiServicoTerceiros"));
}

void TFMConfiguracao::CriarAbaFatos(mv::LayoutGroup* pAba)
{
    mv::LayoutGroup* botoes = pAba->addGroup(mv::LayoutGroup::Direction::Horizontal);
    botoes->addWidget(botao(acnFatosRelevantes_InserirPadroes, QStringLiteral("btnInserirPadroes")));
    botoes->addStretch();
    grdFatosRelevantes = CriarGradeDetalhe(dsFatosRelevantes, QStringLiteral("grdFatosRelevantes"),
                                           {{QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 260},
                                            {QStringLiteral("ATIVO"), QStringLiteral("Ativo?"), 60},
                                            {QStringLiteral("INTERVALO_VERIFICACAO"), QStringLiteral("Intervalo Verificação"), 130},
                                            {QStringLiteral("INTERVALO_REENVIO"), QStringLiteral("Intervalo de reenvio"), 130},
                                            {QStringLiteral("TEMPO"), QStringLiteral("Tempo"), 90},
                                            {QStringLiteral("OBS"), QStringLiteral("Observação"), 360}});
    TMvGridDBTableView* vista = grdFatosRelevantes->activeTableView();
    auto opcoes = vista->optionsData();
    // Only inserting and deleting are turned off; appending is left as the view had it, and the
    // default rows come from the insert-defaults action.
    opcoes.inserting = opcoes.deleting = false;
    vista->setOptionsData(opcoes);
    if (vista->BotaoExcluir())
        vista->BotaoExcluir()->setVisible(false);
    // ATIVO is shown as a check box with default properties, if the column exists.
    if (mv::GridColumn* ativo = vista->findColumnByFieldName(QStringLiteral("ATIVO")))
        ativo->setCheckBoxProperties({});
    AdicionarNoFim(grdFatosRelevantes);
    AdicionarGrade(pAba, QString(), grdFatosRelevantes, QStringLiteral("lyiFatosRelevantes"));
}

void TFMConfiguracao::CriarAbaLumbra(mv::LayoutGroup* pAba)
{
    // Builds an upper-case button edit for a description field and replaces that field's
    // onSetText, so a typed text runs a search instead of being stored as it is. `setup` chooses
    // which code and description fields the handler uses.
    auto motivo = [this, pAba](const char* campo, const char* titulo, const char* nome, QAction* acao, bool setup) {
        auto* e = AdicionarEditor<mv::DBButtonEdit>(pAba, dscCadastro, QString::fromLatin1(campo), QString::fromUtf8(titulo),
                                                    QString::fromLatin1(nome));
        e->setUpperCase(true);
        e->setButtonAction(acao);
        // a typed text is a search, never the stored description
        cdsCadastro->fieldByName(QString::fromLatin1(campo)).onSetText = [this, e, setup](mv::data::Field&, const QString& texto) {
            const QString t = texto.trimmed();
            // An empty or blank text clears both the code and the description, so erasing the
            // editor removes the chosen stop reason.
            if (t.isEmpty()) {
                const char16_t* cod = setup ? u"COD_MOT_PAR_SETUP" : u"COD_MOT_PARADA_SEM_JUST";
                const char16_t* desc = setup ? u"DESC_MOT_PAR_SETUP" : u"DESC_MOT_PARADA_SEM_JUST";
                cdsCadastro->fieldByName(cod).clear();
                cdsCadastro->fieldByName(desc).clear();
                return;
            }
            // The trimmed text becomes a LIKE condition on TIPO. Afterwards the editor is reset to
            // the stored description: if the search is cancelled, PesquisarMotivo copies nothing
            // and the previous description comes back.
            const QString condicao = PredicadoLike(QStringLiteral("TIPO"), t);
            setup ? PesquisarMotivoSetup(condicao) : PesquisarMotivoSemJustificativa(condicao);
            e->setText(cdsCadastro->fieldByName(setup ? u"DESC_MOT_PAR_SETUP" : u"DESC_MOT_PARADA_SEM_JUST").asString());
        };
        return e;
    };
    edtMotParSetup = motivo("DESC_MOT_PAR_SETUP", "Grupo de recurso de setup", "edtMotParSetup", acnRecursoSetupPesquisa, true);
    edtMotParSemJust = motivo("DESC_MOT_PARADA_SEM_JUST", "Grupo de recurso de motivo de parada automático", "edtMotParSemJust",
                              acnRecursoMotParSemJust, false);
    AdicionarEditor<mv::DBEdit>(pAba, dscCadastro, QStringLiteral("COD_LUMBRA_CARD"), QStringLiteral("Código Cartão"),
                                QStringLiteral("edtCodLumbraCard"));
    AdicionarEditor<mv::DBEdit>(pAba, dscCadastro, QStringLiteral("COD_FUN_MAQ_DESASSISTIDA"),
                                QStringLiteral("Código funcionário operação desassistida"), QStringLiteral("edtCodFunDesassistida"));
    AdicionarEditor<mv::DBCheckBox>(pAba, dscCadastro, QStringLiteral("LUMBRA_EXIBIR_CRONOMETRO"), QStringLiteral("Exibir cronômetro"),
                                    QStringLiteral("chkExibirCronometro"));
    AdicionarEditor<mv::DBCheckBox>(pAba, dscCadastro, QStringLiteral("LUMBRA_PERG_MOT_PARADA"), QStringLiteral("Solicitar motivo de parada "),
                                    QStringLiteral("chkPergMotParada"));
    AdicionarEditor<mv::DBCheckBox>(pAba, dscCadastro, QStringLiteral("LUMBRA_PERG_PARADA_LONGA"),
                                    QStringLiteral("Solicitar motivo de parada longa"), QStringLiteral("chkPergParadaLonga"));
    mv::LayoutGroup* pecas = pAba->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Apontamento de peças"),
                                            QStringLiteral("grpApontamentoPecas"));
    pecas->addItem(QStringLiteral("Tipo de contagem de peça exibida"),
                   ligar(combo({{"0 - Ritmo", 0}, {"1 - Real apontada", 1}}), dscCadastro, QStringLiteral("TP_CONTAGEM_PECA_EXIBIDA"),
                         QStringLiteral("cbContagemPeca")),
                   QStringLiteral("lyiTP_CONTAGEM_PECA_EXIBIDA"));
    pecas->addItem(QStringLiteral("Tipo de apontamento de peças"),
                   ligar(combo({{"0 - Acumulativo", 0}, {"1 - Por apontamento", 1}}), dscCadastro, QStringLiteral("TP_APONT_PECA"),
                         QStringLiteral("cbApontPeca")),
                   QStringLiteral("lyiTP_APONT_PECA"));
    mv::LayoutGroup* linha = pAba->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Campos adicionais de serviços e OS  (Linha 4)"),
                                            QStringLiteral("grpLinha4"));
    // The grid edits MemTbGridCamposAdic, not a database table; its rows become
    // LUMBRA_TAREFA_LINHA4 through MontarLinhaTarefa.
    grdLinhaTarefa = CriarGradeDetalhe(dsGridCamposAdic, QStringLiteral("grdLinhaTarefa"),
                                       {{QStringLiteral("DESCRICAO"), QStringLiteral("Descrição (texto livre)"), 220},
                                        {QStringLiteral("VALOR"), QStringLiteral("Campo adicional"), 260}});
    TMvGridDBTableView* vista = grdLinhaTarefa->activeTableView();
    auto opcoes = vista->optionsData();
    // Only inserting is turned off, so new rows are appended at the end.
    opcoes.inserting = false;
    vista->setOptionsData(opcoes);
    AdicionarNoFim(grdLinhaTarefa);
    // The VALOR lookup both shows and stores `descricao`, so a grid row holds the field's
    // description text and not its `campo` name.
    mv::setColumnDelegate(*vista->tableView(), QStringLiteral("VALOR"),
                          new mv::GridLookupDelegate(*MemTbCamposAdicOS, QStringLiteral("descricao"), QStringLiteral("descricao"), QString(),
                                                     vista->tableView()));
    AdicionarGrade(linha, QString(), grdLinhaTarefa, QStringLiteral("lyiLinhaTarefa"));
}

void TFMConfiguracao::CriarCamposAdicionais(mv::LayoutGroup* pAba, int pPrimeiro, int pUltimo)
{
    // Every object name carries N; cbTipoCampoFocusChanged and AtualizarVisibilidadeCampos find
    // the items by these names, so they must stay in step with the names there.
    for (int N = pPrimeiro; N <= pUltimo; ++N) {
        // Fields above 10 also get a "requisitado" combo and a required check box, whose columns
        // are numbered N - 10.
        const bool apontamento = N > 10;
        mv::LayoutGroup* linha = pAba->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCampo%1").arg(N));
        auto* nome = ligar(new mv::DBEdit, dscCadastro, colunaNome(N), QStringLiteral("edtCampoAdd%1").arg(N));
        linha->addItem(apontamento ? QStringLiteral("Campo adicional %1").arg(N - 10) : QStringLiteral("Campo Adicional %1").arg(N), nome,
                       QStringLiteral("dxCampoAdd%1").arg(N));
        if (apontamento)
            linha->addItem(QStringLiteral("Requisitado no Lumbra"),
                           ligar(combo({{"Nenhum", 0}, {"Abertura de setup", 1}, {"Fechamento de setup", 2}, {"Inicio do apontamento", 3},
                                        {"Fechamento do apontamento", 4}, {"Finalização", 5}, {"Fechamento e finalização apontamento", 6}}),
                                 dscCadastro, QStringLiteral("TP_CAMPO_ADC_REQUISITADO%1").arg(N - 10), QStringLiteral("cbRequisitado%1").arg(N)),
                           QStringLiteral("dxRequisitado%1").arg(N));
        // The type combo stores 0 for free text, 1 for a fixed list and 2 for a reference table.
        auto* tipo = ligar(new mv::DBComboBox, dscCadastro, colunaTipo(N), QStringLiteral("cbTipoCampo%1").arg(N));
        tipo->addFixedItem(kTipoCampoTextoLivre, 0);
        tipo->addFixedItem(kTipoCampoLista, 1);
        tipo->addFixedItem(kTipoCampoReferencia, 2);
        linha->addItem(apontamento ? QStringLiteral("Tipo de campo") : QStringLiteral("Tipo de Campo"), tipo, QStringLiteral("dxTipoCampo%1").arg(N));
        if (apontamento)
            linha->addItem(QStringLiteral("Campo Obrigatório"),
                           ligar(new mv::DBCheckBox, dscCadastro, QStringLiteral("CAMPO_ADC_OBRIGATORIO%1").arg(N - 10),
                                 QStringLiteral("chkObrigatorio%1").arg(N)),
                           QStringLiteral("dxObrigatorio%1").arg(N));
        // The group editor and the list memo both edit colunaLista(N); only one of them is shown,
        // depending on the type.
        auto* grupo = ligar(new mv::DBButtonEdit, dscCadastro, colunaLista(N), QStringLiteral("edtGrupo%1").arg(N));
        // Each field has its own search action; N is captured by value, so every button searches
        // for its own field.
        QAction* pesquisa = CriarAcao(QStringLiteral("acnGrupo%1").arg(N), QStringLiteral("..."), -1, {}, QString(),
                                      [this, N] { PesquisarGrupoReferencia(N); });
        grupo->setButtonAction(pesquisa);
        linha->addItem(apontamento ? QStringLiteral("Grupo de Referência") : QStringLiteral("Grupo de referência"), grupo,
                       QStringLiteral("dxEdtGrupo%1").arg(N));
        auto* lista = ligar(new mv::DBMemo, dscCadastro, colunaLista(N), QStringLiteral("mmLista%1").arg(N));
        lista->setMaximumHeight(60);
        linha->addItem(QStringLiteral("Itens da lista"), lista, QStringLiteral("dxLista%1").arg(N));

        // Finishing the name and changing the type both run the same check, which hides or shows
        // the list and group editors and clears values that no longer apply.
        connect(nome, &QLineEdit::editingFinished, this, [this, N] { mv::runGuarded([this, N] { cbTipoCampoFocusChanged(N); }); });
        connect(tipo, &QComboBox::currentIndexChanged, this, [this, N] { mv::runGuarded([this, N] { cbTipoCampoFocusChanged(N); }); });
    }
    pAba->addStretch();
}

void TFMConfiguracao::afterConstruction()
{
    // The base class runs first; the outsourced rows can open only once the main record has been
    // loaded.
    TFMDBMdiChildConfig::afterConstruction();
    AbrirServicoTerceiros();
    AtualizarEstadoAcoes();
}

void TFMConfiguracao::AbrirServicoTerceiros()
{
    // Opens at most once and waits for a loaded, non-empty main record; dscCadastroDataChange
    // tries again, so data that arrives later still opens it. setPacketRecords(-1) fetches all
    // rows at once.
    if (FServicoTerceirosAberto || !cdsCadastro->active() || cdsCadastro->isEmpty())
        return;
    cdsServicoTerceiros->setPacketRecords(-1);
    cdsServicoTerceiros->open();
    FServicoTerceirosAberto = true;
}

void TFMConfiguracao::dscCadastroDataChange()
{
    AbrirServicoTerceiros();
}

// The time and text delegates of the events grid are installed here, on show, after the base
// class.
void TFMConfiguracao::FormShow()
{
    TFMDBMdiChildConfig::FormShow();
    // the event settings' times of day and their note, edited as text
    QTableView* fatos = grdFatosRelevantes->activeTableView()->tableView();
    for (const char* tempo : {"INTERVALO_VERIFICACAO", "INTERVALO_REENVIO", "TEMPO"})
        mv::setColumnDelegate(*fatos, QString::fromLatin1(tempo), new mv::GridTimeDelegate(fatos));
    mv::setColumnDelegate(*fatos, QStringLiteral("OBS"), new mv::GridRtfTextDelegate(fatos));
    if (QTabWidget* t = grpAbas->tabWidget())
        t->setCurrentIndex(0);
    // The OS field list is loaded before the grid so the VALOR lookup has its choices; visibility
    // is set last, from the loaded record.
    CarregarCamposOS();
    CarregarGridLinhaTarefa();
    AtualizarVisibilidadeCampos();
}

void TFMConfiguracao::CarregarCamposOS()
{
    // The table is closed and recreated, so each call starts from an empty list, then the first
    // row is made current.
    if (MemTbCamposAdicOS->active())
        MemTbCamposAdicOS->close();
    MemTbCamposAdicOS->createDataSet();
    for (const TCampoTarefa& c : CamposTarefaOS()) {
        MemTbCamposAdicOS->append();
        MemTbCamposAdicOS->fieldByName(u"campo").setAsString(c.campo);
        MemTbCamposAdicOS->fieldByName(u"descricao").setAsString(c.descricao);
        MemTbCamposAdicOS->post();
    }
    MemTbCamposAdicOS->first();
}

void TFMConfiguracao::CarregarGridLinhaTarefa()
{
    // The scope guard clears the flag on every exit, including the early return when there is no
    // record.
    FCarregandoLinha = true;
    auto fim = qScopeGuard([this] { FCarregandoLinha = false; });
    if (MemTbGridCamposAdic->active())
        MemTbGridCamposAdic->close();
    // The grid is emptied before the check, so a closed or empty main dataset leaves an empty
    // grid.
    MemTbGridCamposAdic->createDataSet();
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return;
    for (const TItemLinhaTarefa& item : ::CarregarGridLinhaTarefa(cdsCadastro->fieldByName(u"LUMBRA_TAREFA_LINHA4").asString())) {
        MemTbGridCamposAdic->append();
        // A part longer than its grid column is cut; for example, a 40-character description keeps
        // its first 30 characters.
        MemTbGridCamposAdic->fieldByName(u"DESCRICAO").setAsString(item.DESCRICAO.left(30));
        MemTbGridCamposAdic->fieldByName(u"VALOR").setAsString(item.VALOR.left(50));
        MemTbGridCamposAdic->post();
    }
    MemTbGridCamposAdic->first();
}

bool TFMConfiguracao::MontarLinhaTarefa(bool pValidar)
{
    // With no record there is nothing to write, and this counts as success.
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return true;
    QList<TItemLinhaTarefa> itens;
    mv::data::DataSet linhas;
    // A cloned cursor reads the rows, so walking them does not move the grid's current row.
    linhas.cloneCursor(*MemTbGridCamposAdic);
    for (linhas.first(); !linhas.eof(); linhas.next())
        itens.append({linhas.fieldByName(u"DESCRICAO").asString(), linhas.fieldByName(u"VALOR").asString()});
    const TLinhaMontada montada = ::MontarLinhaTarefa(itens, pValidar);
    // No line means the builder rejected the rows. A message with the builder's error is shown
    // only when validating, so a rebuild after each post stays silent.
    if (!montada.Linha) {
        if (pValidar) {
            MessageRequest r;
            r.kind = mtInformation;
            r.caption = QApplication::applicationDisplayName();
            r.text = MensagemLinhaTarefa + QLatin1Char('\n') + montada.Erro;
            r.buttons = {{QStringLiteral("OK"), mrOk}};
            messagePresenter()->show(r);
        }
        return false;
    }
    mv::data::Field& campo = cdsCadastro->fieldByName(u"LUMBRA_TAREFA_LINHA4");
    // The record is written, and put into edit if needed, only when the built text differs from
    // the stored one after trimming; for example, a stored "A " and a built "A" count as equal and
    // leave the record alone.
    if (*montada.Linha != campo.asString().trimmed()) {
        if (!EmEdicao(cdsCadastro->state()))
            cdsCadastro->edit();
        campo.setAsString(*montada.Linha);
    }
    return true;
}

void TFMConfiguracao::cbTipoCampoFocusChanged(int N)
{
    // Outside edit nothing is changed, so browsing never writes to the record.
    if (!EmEdicao(cdsCadastro->state()))
        return;
    auto* lista = findChild<mv::LayoutItem*>(QStringLiteral("dxLista%1").arg(N));
    auto* grupo = findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo%1").arg(N));
    auto* tipo = findChild<mv::DBComboBox*>(QStringLiteral("cbTipoCampo%1").arg(N));
    auto* nome = findChild<mv::DBEdit*>(QStringLiteral("edtCampoAdd%1").arg(N));
    // updateRecord moves the editor's text into the field first, so the check below sees the name
    // as it is being typed.
    if (nome)
        nome->updateRecord();
    // A blank name sets the type to -1 and clears the list; for fields above 10 it also sets the
    // requisitado value to -1. Both editors are hidden.
    if (cdsCadastro->fieldByName(colunaNome(N)).asString().trimmed().isEmpty()) {
        cdsCadastro->fieldByName(colunaTipo(N)).setAsInteger(-1);
        cdsCadastro->fieldByName(colunaLista(N)).setAsString(QString());
        if (N > 10)
            cdsCadastro->fieldByName(QStringLiteral("TP_CAMPO_ADC_REQUISITADO%1").arg(N - 10)).setAsInteger(-1);
        lista->setVisible(false);
        grupo->setVisible(false);
        return;
    }
    const QString mostrado = tipo ? tipo->currentText() : QString();
    // The choice uses the combo's shown text compared with the constants above, not the stored
    // number.
    if (mostrado == kTipoCampoLista) {
        lista->setVisible(true);
        grupo->setVisible(false);
    } else if (mostrado == kTipoCampoReferencia) {
        lista->setVisible(false);
        grupo->setVisible(true);
    } else {
        // Any other text, such as "Texto Livre" or no selection, sets the type to 0 and clears the
        // list, so a list or group chosen earlier is not kept.
        cdsCadastro->fieldByName(colunaTipo(N)).setAsInteger(0);
        cdsCadastro->fieldByName(colunaLista(N)).setAsString(QString());
        lista->setVisible(false);
        grupo->setVisible(false);
    }
}

void TFMConfiguracao::AtualizarVisibilidadeCampos()
{
    // Unlike cbTipoCampoFocusChanged, this writes nothing: it shows the editors from the stored
    // type only.
    const bool comLinha = cdsCadastro->active() && !cdsCadastro->isEmpty();
    for (int N = 1; N <= 15; ++N) {
        // A null type, or no record, counts as -1 and hides both editors; 1 shows the list memo, 2
        // the group editor.
        const int tipo = comLinha && !cdsCadastro->fieldByName(colunaTipo(N)).isNull() ? cdsCadastro->fieldByName(colunaTipo(N)).asInteger() : -1;
        findChild<mv::LayoutItem*>(QStringLiteral("dxLista%1").arg(N))->setVisible(tipo == 1);
        findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo%1").arg(N))->setVisible(tipo == 2);
    }
}

bool TFMConfiguracao::PesquisarMotivo(const QString& pCondicao, const QString& pTitulo, const char16_t* pCodigo, const char16_t* pDescricao)
{
    // If the lookup is not open yet, it is opened empty; the search dialog then loads the rows it
    // needs.
    if (!cdsGrupoRecurso->active())
        cdsGrupoRecurso->OpenEmpty();
    // A cancelled search returns false and leaves the code and description fields as they were.
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsGrupoRecurso, QStringLiteral("TIPO"), pCondicao, pTitulo, QString()))
        return false;
    // CODIGO goes to the code field and TIPO to the description field.
    CopiarEscolha(*this, *cdsGrupoRecurso, {{pCodigo, u"CODIGO"}, {pDescricao, u"TIPO"}});
    return true;
}

bool TFMConfiguracao::PesquisarMotivoSetup(const QString& pCondicao)
{
    // Fills COD_MOT_PAR_SETUP and DESC_MOT_PAR_SETUP.
    return PesquisarMotivo(pCondicao, QStringLiteral("Motivos de parada: setup"), u"COD_MOT_PAR_SETUP", u"DESC_MOT_PAR_SETUP");
}

bool TFMConfiguracao::PesquisarMotivoSemJustificativa(const QString& pCondicao)
{
    // Fills COD_MOT_PARADA_SEM_JUST and DESC_MOT_PARADA_SEM_JUST.
    return PesquisarMotivo(pCondicao, QStringLiteral("Motivo de parada: automático"), u"COD_MOT_PARADA_SEM_JUST", u"DESC_MOT_PARADA_SEM_JUST");
}

bool TFMConfiguracao::PesquisarGrupoReferencia(int N)
{
    // The record enters edit before the search, so the chosen name can be written even if the
    // button was pressed while browsing.
    if (!EmEdicao(cdsCadastro->state()))
        Editar();
    if (!cdsReferencia->active())
        cdsReferencia->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsReferencia, QStringLiteral("CODIGO, NOME"), QString(),
                                            QStringLiteral("Grupo de Referência"), QString()))
        return false;
    // The group's NOME, not its code, is stored in the list column, the same column the list memo
    // uses.
    cdsCadastro->fieldByName(colunaLista(N)).setAsString(cdsReferencia->fieldByName(u"NOME").asString());
    return true;
}

void TFMConfiguracao::ExecutarMetodoConfiguracao(const QString& pMetodo)
{
    // A fresh method object on the main provider's connection, used only for this call.
    TMvServerMethod metodo;
    metodo.setConnection(dspPrincipal->connection());
    metodo.setMethodName(pMetodo);
    metodo.execute();
}

void TFMConfiguracao::ServidorApagarOuImportar(const QString& pPergunta, const QString& pMetodo)
{
    // Declining also cancels the current edit, just as completing the call does.
    if (!Confirmar(pPergunta)) {
        Cancelar();
        return;
    }
    ExecutarMetodoConfiguracao(pMetodo);
    Cancelar();
    acnAtualizarExecute();
}

void TFMConfiguracao::Atualizar()
{
    // The reload changes the stored task line, so the grid and the field visibility are rebuilt
    // after it.
    TFMDBMdiChildConfig::Atualizar();
    CarregarGridLinhaTarefa();
    AtualizarVisibilidadeCampos();
}

bool TFMConfiguracao::ServicoTerceirosPendente() const
{
    // Rows count as pending while one is being edited or the dataset holds cached changes; a null
    // or closed dataset is never pending.
    return cdsServicoTerceiros && cdsServicoTerceiros->active() && (EmEdicao(cdsServicoTerceiros->state()) || cdsServicoTerceiros->changeCount() > 0);
}

void TFMConfiguracao::Gravar()
{
    // Open editors are posted first. Posting the grid row fires its afterPost rebuild, and the
    // validating rebuild then runs on the final rows.
    ConfirmarEdicaoAtiva();
    if (EmEdicao(MemTbGridCamposAdic->state()))
        MemTbGridCamposAdic->post();
    // a bad task line shows why and stays as stored; the rest of the row is saved
    MontarLinhaTarefa(true);
    // The main record is saved before the outsourced rows, so a failed main save leaves those rows
    // unsent.
    TFMDBMdiChildConfig::Gravar();
    if (GravacaoFalhou()) {
        AtualizarEstadoAcoes();
        return; // the outsourced rows keep their changes for the next try
    }
    if (EmEdicao(cdsServicoTerceiros->state()))
        cdsServicoTerceiros->post();
    // A nonzero result from applyUpdates is treated as a failed save, which GravacaoFalhou reports
    // to the caller.
    if (cdsServicoTerceiros->active() && cdsServicoTerceiros->changeCount() > 0 && cdsServicoTerceiros->applyUpdates(0) > 0)
        FGravacaoFalhou = true;
    AtualizarEstadoAcoes();
}

void TFMConfiguracao::Cancelar()
{
    // After the base cancel, outsourced edits and cached changes are dropped as well, and the grid
    // is rebuilt from the stored line.
    TFMDBMdiChildConfig::Cancelar();
    if (cdsServicoTerceiros->active()) {
        if (EmEdicao(cdsServicoTerceiros->state()))
            cdsServicoTerceiros->cancel();
        cdsServicoTerceiros->cancelUpdates();
    }
    CarregarGridLinhaTarefa();
    AtualizarVisibilidadeCampos();
    AtualizarEstadoAcoes();
}

bool TFMConfiguracao::FormCloseQuery()
{
    // changed outsourced rows alone are unsaved edits too: the base asks about an edited record
    if (ServicoTerceirosPendente() && !EmEdicao(cdsCadastro->state()) && cdsCadastro->active() && !cdsCadastro->isEmpty())
        cdsCadastro->edit();
    return TFMDBMdiChildConfig::FormCloseQuery();
}

void TFMConfiguracao::AtualizarEstadoAcoes()
{
    // The base class sets the general actions first; the lines below then override some of them.
    TFMDBMdiChildConfig::AtualizarEstadoAcoes();
    if (!acnFilasDDO_Desce)
        return; // still being built
    // Pending outsourced changes with no edit of the main record: Save and Cancel stay enabled,
    // while Edit and Refresh are turned off.
    if (ServicoTerceirosPendente() && !EmEdicao(cdsCadastro->state())) {
        acnGravar->setEnabled(true);
        acnCancelar->setEnabled(true);
        acnEditar->setEnabled(false);
        acnAtualizar->setEnabled(false);
    }
    // The import, insert-defaults, delete and Up/Down actions are enabled only while the main
    // record is loaded and being edited.
    const bool editando = cdsCadastro->active() && EmEdicao(cdsCadastro->state());
    for (QAction* a : {acnFilasDDO_ImportarTiposServico, acnFatosRelevantes_InserirPadroes, acnFilasDDO_ApagarConfiguracoesAtuais,
                       acnFilasDDO_Sobe, acnFilasDDO_Desce})
        if (a)
            a->setEnabled(editando);
}
