/*
 * Edits the data-processing service settings, which are kept as key-value rows of the TINI table,
 * and sends on-demand commands to the server. The constructor builds three tabs of date, time and
 * integer editors from kConfiguracoes, each named "edt" plus its key and found again by Controle.
 * It also builds a "Controle" tab with one button per kAcoes entry. FormCreate reads the
 * SERVIDOR_COLETOR rows into the editors, with each entry's default as fallback. On Ok, done
 * writes every editor back as text and applies the updates. Each command splits its keyword and
 * calls TSMConfiguracao.ExecutarServico.
 */
#include "UFMConfigServicos.h"

#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "ProviderConnection.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// The editor kind decides which widget the constructor creates and which cast the load and save
// steps use on it.
enum class TipoEditor { Data, Hora, Inteiro };

// Aba indexes both kAbas and the constructor's abas array, so it must be 0, 1 or 2.
struct TConfiguracaoServico {
    int Aba;
    const char* Titulo;
    const char* Chave;
    TipoEditor Tipo;
    const char* Padrao; // empty for dates: today
};

const char* const kAbas[] = {"Data base para cálculos", "Intervalos de execução", "Indicadores"};

// Building, loading and saving all walk this one table, so an entry added here gets its editor,
// its load and its save from the same loops.
constexpr TConfiguracaoServico kConfiguracoes[] = {
    {0, "OEE", "DT_BASE_OEE", TipoEditor::Data, ""},
    {0, "Estatísticas", "DT_BASE_ESTATI", TipoEditor::Data, ""},
    {0, "Estatísticas históricas", "DT_BASE_ESTATI_HIST", TipoEditor::Data, ""},
    {1, "DDO (Elaboração da lista de tarefas)", "INTERVALO_DDO", TipoEditor::Hora, "02:00:00"},
    {1, "Estatísticas históricas", "INTERVALO_EHIS", TipoEditor::Hora, "12:00:00"},
    {1, "Estatísticas (Fechamento do dia)", "INTERVALO_ESTA_DIARIO", TipoEditor::Hora, "01:00:00"},
    {1, "Estatísticas (Fechamento da semana)", "INTERVALO_ESTA_SEMANAL", TipoEditor::Hora, "03:00:00"},
    {1, "Estatísticas (Fechamento do mês)", "INTERVALO_ESTA_MENSAL", TipoEditor::Hora, "04:00:00"},
    {1, "Fatos relevantes", "INTERVALO_FATO", TipoEditor::Hora, "00:10:00"},
    {1, "Indicadores", "INTERVALO_INDI", TipoEditor::Hora, "02:00:00"},
    {1, "Lead time", "INTERVALO_LEADTIME", TipoEditor::Hora, "02:00:00"},
    {1, "OEE (Fechamento do dia)", "INTERVALO_OEE_DIARIO", TipoEditor::Hora, "01:00:00"},
    {1, "OEE (Fechamento da semana)", "INTERVALO_OEE_SEMANAL", TipoEditor::Hora, "03:00:00"},
    {1, "OEE (Fechamento do mês)", "INTERVALO_OEE_MENSAL", TipoEditor::Hora, "04:00:00"},
    {1, "Consolidação de apontamentos", "INTERVALO_CONS", TipoEditor::Hora, "12:00:00"},
    {2, "Quantidade de projetos calculados por execução", "QTDE_SERV_INDICADORES", TipoEditor::Inteiro, "5"},
    {2, "Quantidade de dias para recalculo de projetos (0 desligado)", "QTDE_DIAS_RECALCULO_SERV", TipoEditor::Inteiro, "10"},
};

// One explanation per tab, in the same order as kAbas.
const char* const kExplicacoes[] = {
    "As datas base servem para determinar quais projetos serão levados em consideração nos processamentos de dados, ou seja, "
    "projetos com datas inferiores a datas indicadas não serão levados em consideração. Por exemplo, se configurada a data "
    "\"01/01/2018\" no campo \"OEE\", somente os projetos criados a partir dessa data serão levados em consideração nos cálculos "
    "e processamentos referente a \"OEE\".",
    "Os intervalos de execução têm o intuito de determinar a periodicidade que os processamentos de dados serão realizados no "
    "servidor. Por exemplo:  se configurado o valor de \"00:10:00\" no campo \"Lead time\", significa que os cálculos e "
    "processamentos referente ao Lead time serão executados a cada 10 minutos.",
    "O processamento referente à indicadores é responsável por contabilizar informações de cada projeto dentro da empresa, como "
    "por exemplo, determinar sua respectiva data de entrega. Esse cálculo é executado toda vez que o projeto sofre alguma "
    "alteração.",
};
// Placed right after the QTDE_SERV_INDICADORES editor, matched by key.
const char* const kExplicacaoProjetos =
    "Essa configuração determina quantos projetos serão calculados por iteração do serviço. Por exemplo: se for escolhido o valor "
    "\"5\" para esta configuração, a cada processamento serão recalculados informações de somente 5 projetos.";
// Placed right after the QTDE_DIAS_RECALCULO_SERV editor, matched by key.
const char* const kExplicacaoDias =
    "Essa configuração determina a quantidade de dias que um determinado projeto é recalculado independentemente se sofreu "
    "alteração ou não. Por exemplo: se as informações de um determinado projeto foi calculada, e for escolhido o valor \"10\" "
    "para essa configuração, todas as informações do projeto serão obrigatorimente recalculadas quando a data do ultimo cálculo "
    "atingir 10 dias. Se o valor \"0\" for escolhido para essa configuração, o projeto não será recalcuado até que sofra alguma "
    "alteração.";

// Grupo picks the button row, Palavra holds "type|action" for the server, and Confirmar marks the
// reset actions that ask first.
struct TAcaoServico {
    const char* Grupo;
    const char* Nome;
    const char* Titulo;
    const char* Palavra;
    bool Confirmar;
};

// Entries of one group must be adjacent, because the constructor starts a new row whenever Grupo
// differs from the entry before.
constexpr TAcaoServico kAcoes[] = {
    {"Serviços", "acnExecutarFatosRelevantes", "Executar fatos relevantes", "fatos.relevantes|executar", false},
    {"Serviços", "acnExecutarDDO", "Executar DDO", "ddo|executar", false},
    {"Estatísticas", "acnExecutarEstatisticaDiario", "Executar cálculos de estatísticas diárias", "estatisticas|executar.diario", false},
    {"Estatísticas", "acnExecutarEstatisticaSemanal", "Executar cálculos de estatísticas semanais", "estatisticas|executar.semanal", false},
    {"Estatísticas", "acnExecutarEstatisticaMensal", "Executar cálculos de estatísticas mensais", "estatisticas|executar.mensal", false},
    {"Estatísticas", "acnResetarEstatistica", "Resetar cálculos de estatísticas", "estatisticas|resetar", true},
    {"OEE", "acnExecutarOEEDiario", "Executar cálculos de OEE diário", "oee|executar.diario", false},
    {"OEE", "acnExecutarOEESemanal", "Executar cálculos de OEE semanal", "oee|executar.semanal", false},
    {"OEE", "acnExecutarOEEMensal", "Executar cálculos de OEE mensal", "oee|executar.mensal", false},
    {"OEE", "acnResetarOEE", "Resetar cálculos de OEE", "oee|resetar", true},
    {"Indicadores", "acnExecutarIndicadores", "Executar cálculos de indicadores", "indicadores|executar", false},
    {"Indicadores", "acnResetarIndicadores", "Resetar cálculos de indicadores", "indicadores|resetar", true},
    {"Estatísticas históricas", "acnExecutarEstatisticaHistorica", "Executar cálculos de estatísticas históricas",
     "estatisticas.historicas|executar", false},
    {"Estatísticas históricas", "acnResetarEstatisticaHistorica", "Resetar cálculos de estatísticas históricas",
     "estatisticas.historicas|resetar", true},
    {"Consolidação de apontamentos", "acnExecutarConsolidacao", "Executar consolidação de apontamentos", "consolidacao|executar", false},
    {"Consolidação de apontamentos", "acnResetarConsolidacao", "Resetar consolidação de apontamentos", "consolidacao|resetar", true},
};

// Used for display, for the defaults and for the saved text, so a saved time reads back through
// LerHora's first format.
const QString kFormatoHora = QStringLiteral("HH:mm:ss");
// A stored date equal to this one is read as no date and replaced by the default.
const QDate kDataVazia(1899, 12, 30);

QLabel* explicacao(const char* texto)
{
    auto* l = new QLabel(QString::fromUtf8(texto));
    l->setWordWrap(true);
    return l;
}

} // namespace

TFMConfigServicos::TFMConfigServicos(QWidget* AOwner)
    : TFMDialogOkCancel(AOwner), dspPrincipal(new mv::net::ProviderConnection(this)), cdsTIni(new TMvClientDataSet(this)),
      smtServico(new TMvServerMethod(this))
{
    setObjectName(QStringLiteral("FMConfigServicos"));
    lblAppTitle->setText(QStringLiteral("Configurações de serviços"));
    lblAppDescription->setText(QStringLiteral("Determine a parametrização dos serviços de processamento de dados ZarvikMelvane"));
    dspPrincipal->setObjectName(QStringLiteral("dspPrincipal"));
    // The data set fetches through the provider named "dspTIni" on this server class.
    dspPrincipal->setServerClassName(QStringLiteral("TSMConfiguracao"));
    if (DMClient)
        dspPrincipal->setConnection(DMClient->DSConnection);
    cdsTIni->setObjectName(QStringLiteral("cdsTIni"));
    cdsTIni->setRemoteServer(dspPrincipal);
    cdsTIni->setProviderName(QStringLiteral("dspTIni"));
    cdsTIni->setNomeTabela(QStringLiteral("TINI"));

    // A tabbed group: each sub-group added to it becomes one tab.
    grpAbas = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpAbas"));
    mv::LayoutGroup* abas[3];
    // Each tab gets its explanation first, so the editors appear below the text.
    for (int i = 0; i < 3; ++i) {
        abas[i] = grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(kAbas[i]),
                                    QStringLiteral("grpAba%1").arg(i + 1));
        abas[i]->addWidget(explicacao(kExplicacoes[i]));
    }
    for (const TConfiguracaoServico& c : kConfiguracoes) {
        const QString chave = QString::fromLatin1(c.Chave);
        QWidget* editor = nullptr;
        switch (c.Tipo) {
        case TipoEditor::Data: {
            auto* e = new QDateEdit;
            e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            e->setCalendarPopup(true);
            editor = e;
            break;
        }
        case TipoEditor::Hora: {
            auto* e = new QTimeEdit;
            e->setDisplayFormat(kFormatoHora);
            editor = e;
            break;
        }
        case TipoEditor::Inteiro: {
            auto* e = new QSpinBox;
            e->setRange(0, 999999);
            editor = e;
            break;
        }
        }
        // The name carries the key that Controle later searches for; the tooltip and the "chave"
        // property carry it too.
        editor->setObjectName(QStringLiteral("edt") + chave);
        editor->setToolTip(chave);
        editor->setProperty("chave", chave);
        abas[c.Aba]->addItem(QString::fromUtf8(c.Titulo), editor, QStringLiteral("lyi") + chave);
        if (chave == u"QTDE_SERV_INDICADORES")
            abas[c.Aba]->addWidget(explicacao(kExplicacaoProjetos));
        else if (chave == u"QTDE_DIAS_RECALCULO_SERV")
            abas[c.Aba]->addWidget(explicacao(kExplicacaoDias));
    }
    // The stretch keeps the rows at the top of each tab.
    for (mv::LayoutGroup* g : abas)
        g->addStretch();

    mv::LayoutGroup* controle = grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Controle"),
                                                  QStringLiteral("grpControle"));
    mv::LayoutGroup* grupo = nullptr;
    QString grupoAtual;
    // Example: the two "Serviços" entries share one row, and "Estatísticas" then starts a new one.
    for (const TAcaoServico& a : kAcoes) {
        if (grupoAtual != QString::fromUtf8(a.Grupo)) {
            grupoAtual = QString::fromUtf8(a.Grupo);
            grupo = controle->addGroup(mv::LayoutGroup::Direction::Horizontal, grupoAtual);
        }
        // Reset actions get image index 19 and the others 18; no callback is passed, because the
        // trigger is connected below.
        QAction* acao = CriarAcao(QString::fromLatin1(a.Nome), QString::fromUtf8(a.Titulo), a.Confirmar ? 19 : 18, {},
                                  QStringLiteral("ServerBrenta"), {});
        // The keyword and the tag are stored as properties, which the command handler reads back
        // from the triggering action.
        acao->setProperty("helpKeyword", QString::fromLatin1(a.Palavra));
        acao->setProperty("tag", a.Confirmar ? 1 : 0);
        // Every button shares the one handler; the send runs inside runGuarded.
        connect(acao, &QAction::triggered, this, [this, acao] { mv::runGuarded([this, acao] { acnEnviarMensagemServerBrentaExecute(acao); }); });
        auto* botao = new QToolButton;
        // Example: "acnExecutarDDO" gives the button name "btnExecutarDDO".
        botao->setObjectName(QStringLiteral("btn") + QString::fromLatin1(a.Nome).mid(3));
        botao->setDefaultAction(acao);
        botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        grupo->addWidget(botao);
        AcoesServico.append(acao);
    }
    controle->addStretch();
    resize(620, 560);
}

TFMConfigServicos::~TFMConfigServicos() = default;

QWidget* TFMConfigServicos::Controle(const QString& pChave) const
{
    // The key is upper-cased, so "dt_base_oee" finds the same editor as "DT_BASE_OEE"; an unknown
    // key gives null.
    return findChild<QWidget*>(QStringLiteral("edt") + pChave.toUpper());
}

void TFMConfigServicos::FormCreate()
{
    // The first tab is always the one shown when the dialog opens.
    if (QTabWidget* t = grpAbas->tabWidget())
        t->setCurrentIndex(0);
    CarregarConfiguracoes();
}

// Example: "2018-01-01T00:00:00.000Z" gives 1 January 2018, and "2018-01-01" gets through by one
// of the later attempts; an empty or unreadable text, "30/12/1899" and the empty date all give the
// default.
QDate TFMConfigServicos::LerData(const QString& pValor, const QDate& pPadrao)
{
    const QString v = pValor.trimmed();
    if (v == u"30/12/1899")
        return pPadrao;
    // the stored "Z" is not a zone: the text's own calendar date is the one meant
    QDate data = QDateTime::fromString(v, Qt::ISODateWithMs).date();
    if (!data.isValid())
        data = QDateTime::fromString(v, Qt::ISODate).date();
    // Last attempt: the first ten characters read as a date alone.
    if (!data.isValid())
        data = QDate::fromString(v.left(10), Qt::ISODate);
    if (!data.isValid() || data == kDataVazia)
        return pPadrao;
    return data;
}

QString TFMConfigServicos::EscreverData(const QDate& pData)
{
    // Always midnight, with milliseconds and "Z", the first form LerData tries, so a saved date
    // reads back as the same date.
    return pData.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
}

QTime TFMConfigServicos::LerHora(const QString& pValor, const QTime& pPadrao)
{
    const QString v = pValor.trimmed();
    // Accepts texts with or without a leading zero and seconds: "2:00" gives 02:00:00; anything
    // else keeps the entry's default.
    for (const char* formato : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(v, QString::fromLatin1(formato));
        if (t.isValid())
            return t;
    }
    return pPadrao;
}

bool TFMConfigServicos::LocalizarChave(const QString& pChave)
{
    // The fieldByName calls that follow read the row this search lands on.
    return cdsTIni->locate(QStringLiteral("CHAVE"), pChave, mv::data::LocateOptions{true, false});
}

void TFMConfigServicos::CarregarConfiguracoes()
{
    // Closed first, so a repeated load runs the query again.
    if (cdsTIni->active())
        cdsTIni->close();
    cdsTIni->setCommandText(QStringLiteral("select * from TINI where (TINI.SESSAO = 'SERVIDOR_COLETOR')"));
    cdsTIni->open();
    for (const TConfiguracaoServico& c : kConfiguracoes) {
        const QString chave = QString::fromLatin1(c.Chave);
        // A missing key gives an empty text, which every editor kind turns into its default.
        const QString valor = LocalizarChave(chave) ? cdsTIni->fieldByName(u"VALOR").asString() : QString();
        QWidget* editor = Controle(chave);
        switch (c.Tipo) {
        case TipoEditor::Data:
            static_cast<QDateEdit*>(editor)->setDate(LerData(valor, QDate::currentDate()));
            break;
        case TipoEditor::Hora:
            static_cast<QTimeEdit*>(editor)->setTime(LerHora(valor, QTime::fromString(QString::fromLatin1(c.Padrao), kFormatoHora)));
            break;
        case TipoEditor::Inteiro: {
            bool ok = false;
            // Example: "7" gives 7, while "abc", "-3" or a value over 999999 gives the table's
            // default, such as 5 for QTDE_SERV_INDICADORES.
            const int n = valor.trimmed().toInt(&ok);
            auto* spin = static_cast<QSpinBox*>(editor);
            spin->setValue(ok && n >= spin->minimum() && n <= spin->maximum() ? n : QString::fromLatin1(c.Padrao).toInt());
            break;
        }
        }
    }
}

void TFMConfigServicos::GravarConfiguracoes()
{
    for (const TConfiguracaoServico& c : kConfiguracoes) {
        const QString chave = QString::fromLatin1(c.Chave);
        QWidget* editor = Controle(chave);
        QString valor;
        switch (c.Tipo) {
        case TipoEditor::Data:
            valor = EscreverData(static_cast<QDateEdit*>(editor)->date());
            break;
        case TipoEditor::Hora:
            valor = static_cast<QTimeEdit*>(editor)->time().toString(kFormatoHora);
            break;
        case TipoEditor::Inteiro:
            valor = QString::number(static_cast<QSpinBox*>(editor)->value());
            break;
        }
        // An existing row is edited and a missing one appended; all three fields are set either
        // way, so a new row gets its section, key and value.
        if (LocalizarChave(chave))
            cdsTIni->edit();
        else
            cdsTIni->append();
        cdsTIni->fieldByName(u"SESSAO").setAsString(SecaoServicos);
        cdsTIni->fieldByName(u"CHAVE").setAsString(chave);
        cdsTIni->fieldByName(u"VALOR").setAsString(valor);
        cdsTIni->post();
    }
    // A count above zero raises EAbort, so runGuarded in done returns false and the dialog stays
    // open.
    if (cdsTIni->applyUpdates(0) > 0)
        throw mv::EAbort();
}

void TFMConfigServicos::done(int r)
{
    // Only Ok saves; any other result closes at once.
    if (r == mrOk && !mv::runGuarded([this] { GravarConfiguracoes(); }))
        return;
    TFMDialogOkCancel::done(r);
}

void TFMConfigServicos::acnEnviarMensagemServerBrentaExecute(QAction* pAcao)
{
    // Tag 1 marks the reset actions, whose command is sent only after the user confirms.
    if (pAcao->property("tag").toInt() == 1 && !Confirmar(PerguntaIrreversivel))
        return;
    // Example: "oee|executar.diario" gives pTipo "oee" and pAcao "executar.diario"; a missing part
    // is sent as an empty text.
    const QStringList partes = QuebrarTexto(QLatin1Char('|'), pAcao->property("helpKeyword").toString());
    // The command uses the same connection the settings provider was given.
    smtServico->setConnection(dspPrincipal->connection());
    smtServico->setMethodName(QStringLiteral("TSMConfiguracao.ExecutarServico"));
    smtServico->paramByName(QStringLiteral("pTipo")).setValue(partes.value(0));
    smtServico->paramByName(QStringLiteral("pAcao")).setValue(partes.value(1));
    smtServico->execute();
}
