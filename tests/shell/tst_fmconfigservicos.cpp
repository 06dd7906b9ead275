// The services dialog as an administrator meets it, against the stand-in: what the editors show
// for stored, missing and unreadable settings, what Ok writes (dates as calendar dates in any
// zone: this test also runs under Asia/Tokyo), the sixteen commands, and a failed save.

#include "ShellStandIn.h"

#include "ScriptedPresenter.h"
#include "UDMApplication.h"
#include "UFMConfigServicos.h"
#include "ZarvikMelvane.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// The 17 keys of the `SERVIDOR_COLETOR` section, in the order of the expected texts: 3 dates, 12
// intervals and 2 quantities. A full save writes one row per key.
const QStringList kChaves = {"DT_BASE_OEE", "DT_BASE_ESTATI", "DT_BASE_ESTATI_HIST", "INTERVALO_DDO", "INTERVALO_EHIS",
                             "INTERVALO_ESTA_DIARIO", "INTERVALO_ESTA_SEMANAL", "INTERVALO_ESTA_MENSAL", "INTERVALO_FATO",
                             "INTERVALO_INDI", "INTERVALO_LEADTIME", "INTERVALO_OEE_DIARIO", "INTERVALO_OEE_SEMANAL",
                             "INTERVALO_OEE_MENSAL", "INTERVALO_CONS", "QTDE_SERV_INDICADORES", "QTDE_DIAS_RECALCULO_SERV"};

} // namespace

class TestFMConfigServicos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegistrarUnidades(); }
    void init();
    void cleanup();

    void emptySectionShowsDefaultsAndOkWritesAll();
    void storedValuesReadAndWrittenBack();
    void cancelWritesNothing();
    void commands_data();
    void commands();
    void failedSaveKeepsTheDialogOpen();

private:
    void abrir();
    QString texto(const QString& chave) const;
    // Reads the stored value for an exact-case key of the section.
    QString valor(const QString& chave) const
    {
        return m_stand->scalar(QStringLiteral("SELECT VALOR FROM TINI WHERE SESSAO = 'SERVIDOR_COLETOR' AND CHAVE = '%1'").arg(chave))
            .toString();
    }
    // Row count of the section: 0 while nothing has been saved, 17 after a full save.
    int linhas() const
    {
        return m_stand->scalar(QStringLiteral("SELECT count(*) FROM TINI WHERE SESSAO = 'SERVIDOR_COLETOR'")).toInt();
    }
    // Clicks at the widget's centre so that the press lands inside buttons of any size.
    void clicar(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    std::unique_ptr<TDMApplication> m_dm;
    std::unique_ptr<shelltest::ShellStandIn> m_stand;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    std::unique_ptr<TFMConfigServicos> m_dlg;
};

// The `TINI` table is emptied so that each test starts with no stored settings.
void TestFMConfigServicos::init()
{
    m_dm = std::make_unique<TDMApplication>();
    m_presenter = std::make_unique<ScriptedPresenter>();
    m_stand = std::make_unique<shelltest::ShellStandIn>();
    m_stand->exec(QStringLiteral("DELETE FROM TINI"));
}

// Tears down the dialog first and the module last, roughly the reverse of how they were set up.
void TestFMConfigServicos::cleanup()
{
    m_dlg.reset();
    DestruirDMClient();
    m_presenter.reset();
    m_stand.reset();
    m_dm.reset();
}

// Logs the client in before creating the form, then waits until the window is exposed so that
// clicks reach it.
void TestFMConfigServicos::abrir()
{
    m_stand->logInClient(QStringLiteral("CHEFE"), QStringLiteral("chefe"));
    m_dlg.reset(mv::createForm<TFMConfigServicos>());
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
}

// Returns the text the key's editor displays, or "<nenhum>" when the key has no date, time or spin
// editor.
QString TestFMConfigServicos::texto(const QString& chave) const
{
    QWidget* w = m_dlg->Controle(chave);
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->text();
    if (auto* t = qobject_cast<QTimeEdit*>(w))
        return t->text();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return s->text();
    return QStringLiteral("<nenhum>");
}

void TestFMConfigServicos::emptySectionShowsDefaultsAndOkWritesAll()
{
    abrir();
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Configurações de serviços"));
    QCOMPARE(m_dlg->grpAbas->tabWidget()->currentIndex(), 0);
    // When `ZM_CAPTURAS` names a folder, a picture of the second tab is saved there. The first tab
    // is then restored for the checks that follow.
    if (const QString pasta = qEnvironmentVariable("ZM_CAPTURAS"); !pasta.isEmpty()) {
        m_dlg->grpAbas->tabWidget()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        m_dlg->grab().save(QDir(pasta).filePath(QStringLiteral("configuracao-servicos.png")));
        m_dlg->grpAbas->tabWidget()->setCurrentIndex(0);
    }
    // With nothing stored, the date editors show today, each interval shows its own default time
    // and the quantities show 5 and 10. Each editor's tooltip is its key.
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QStringList vistos;
    for (const QString& chave : kChaves) {
        QCOMPARE(m_dlg->Controle(chave)->toolTip(), chave);
        vistos << texto(chave);
    }
    QCOMPARE(vistos, (QStringList{hoje, hoje, hoje, "02:00:00", "12:00:00", "01:00:00", "03:00:00", "04:00:00", "00:10:00",
                                  "02:00:00", "02:00:00", "01:00:00", "03:00:00", "04:00:00", "12:00:00", "5", "10"}));
    clicar(m_dlg->btnOk);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(linhas(), 17);
    // Today's calendar date is stored at midnight with a Z suffix, for example
    // 2023-05-01T00:00:00.000Z for 01/05/2023, in any time zone.
    QCOMPARE(valor(QStringLiteral("DT_BASE_OEE")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + "T00:00:00.000Z");
    QCOMPARE(valor(QStringLiteral("INTERVALO_FATO")), QStringLiteral("00:10:00"));
    QCOMPARE(valor(QStringLiteral("QTDE_DIAS_RECALCULO_SERV")), QStringLiteral("10"));
}

void TestFMConfigServicos::storedValuesReadAndWrittenBack()
{
    // The rows cover ISO dates, a date in another format, a lower-case key, an impossible time, a
    // short time, a non-numeric count, and the same key under another section.
    m_stand->exec(QStringLiteral("INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES "
                                 "('SERVIDOR_COLETOR', 'DT_BASE_OEE', '2023-05-01T00:00:00.000Z'), "
                                 "('SERVIDOR_COLETOR', 'DT_BASE_ESTATI', '30/12/1899'), "
                                 "('SERVIDOR_COLETOR', 'DT_BASE_ESTATI_HIST', '2024-02-29T00:00:00.000Z'), "
                                 "('SERVIDOR_COLETOR', 'intervalo_ddo', '03:00:00'), "
                                 "('SERVIDOR_COLETOR', 'INTERVALO_EHIS', '25:99'), "
                                 "('SERVIDOR_COLETOR', 'INTERVALO_CONS', '6:30'), "
                                 "('SERVIDOR_COLETOR', 'QTDE_SERV_INDICADORES', 'abc'), "
                                 "('SERVIDOR_COLETOR', 'QTDE_DIAS_RECALCULO_SERV', '3'), "
                                 "('LG_TFMX_0;0', 'INTERVALO_FATO', '09:00:00')"));
    abrir();
    QCOMPARE(texto(QStringLiteral("DT_BASE_OEE")), QStringLiteral("01/05/2023"));
    // The date in the other format is shown as today, like a missing one.
    QCOMPARE(texto(QStringLiteral("DT_BASE_ESTATI")), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(texto(QStringLiteral("DT_BASE_ESTATI_HIST")), QStringLiteral("29/02/2024"));
    QCOMPARE(texto(QStringLiteral("INTERVALO_DDO")), QStringLiteral("03:00:00"));
    // "25:99" is not a valid time, so the default 12:00:00 is shown; "6:30" is read as 06:30:00.
    QCOMPARE(texto(QStringLiteral("INTERVALO_EHIS")), QStringLiteral("12:00:00"));
    QCOMPARE(texto(QStringLiteral("INTERVALO_CONS")), QStringLiteral("06:30:00"));
    QCOMPARE(texto(QStringLiteral("INTERVALO_FATO")), QStringLiteral("00:10:00")); // another section's row is not ours
    QCOMPARE(texto(QStringLiteral("QTDE_SERV_INDICADORES")), QStringLiteral("5"));
    QCOMPARE(texto(QStringLiteral("QTDE_DIAS_RECALCULO_SERV")), QStringLiteral("3"));

    // typed as the user types: the interval's hours, then Ok
    auto* lead = static_cast<QTimeEdit*>(m_dlg->Controle(QStringLiteral("INTERVALO_LEADTIME")));
    m_dlg->grpAbas->tabWidget()->setCurrentIndex(1);
    lead->setFocus();
    lead->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("07"));
    clicar(m_dlg->btnOk);
    QVERIFY(!m_dlg->isVisible());

    // Untouched dates are written back exactly as they were read.
    QCOMPARE(valor(QStringLiteral("DT_BASE_OEE")), QStringLiteral("2023-05-01T00:00:00.000Z"));
    QCOMPARE(valor(QStringLiteral("DT_BASE_ESTATI_HIST")), QStringLiteral("2024-02-29T00:00:00.000Z"));
    QCOMPARE(valor(QStringLiteral("INTERVALO_LEADTIME")), QStringLiteral("07:00:00"));
    QCOMPARE(valor(QStringLiteral("INTERVALO_CONS")), QStringLiteral("06:30:00"));
    // The unreadable "abc" is replaced by the default 5 on save.
    QCOMPARE(valor(QStringLiteral("QTDE_SERV_INDICADORES")), QStringLiteral("5"));
    // the lower-case key is rewritten, not doubled
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) || '|' || max(CHAVE) || '|' || max(VALOR) FROM TINI "
                                            "WHERE SESSAO = 'SERVIDOR_COLETOR' AND upper(CHAVE) = 'INTERVALO_DDO'"))
                 .toString(),
             QStringLiteral("1|INTERVALO_DDO|03:00:00"));
    // Still 17 rows, and the row stored under another section keeps its own value.
    QCOMPARE(linhas(), 17);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT VALOR FROM TINI WHERE SESSAO = 'LG_TFMX_0;0'")).toString(), QStringLiteral("09:00:00"));
}

void TestFMConfigServicos::cancelWritesNothing()
{
    abrir();
    // The changed value is discarded: Cancel closes the dialog and leaves the section empty.
    static_cast<QSpinBox*>(m_dlg->Controle(QStringLiteral("QTDE_SERV_INDICADORES")))->setValue(8);
    clicar(m_dlg->btnCancel);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(linhas(), 0);
}

void TestFMConfigServicos::commands_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("enviado");
    QTest::addColumn<bool>("pergunta");
    // Each case gives the action's object name, its button caption, the `TIPO|ACAO` pair expected
    // in the log and whether a confirmation is asked; every reset asks.
    const struct {
        const char *nome, *titulo, *par;
        bool pergunta;
    } casos[] = {
        {"acnExecutarFatosRelevantes", "Executar fatos relevantes", "fatos.relevantes|executar", false},
        {"acnExecutarDDO", "Executar DDO", "ddo|executar", false},
        {"acnExecutarEstatisticaDiario", "Executar cálculos de estatísticas diárias", "estatisticas|executar.diario", false},
        {"acnExecutarEstatisticaSemanal", "Executar cálculos de estatísticas semanais", "estatisticas|executar.semanal", false},
        {"acnExecutarEstatisticaMensal", "Executar cálculos de estatísticas mensais", "estatisticas|executar.mensal", false},
        {"acnResetarEstatistica", "Resetar cálculos de estatísticas", "estatisticas|resetar", true},
        {"acnExecutarOEEDiario", "Executar cálculos de OEE diário", "oee|executar.diario", false},
        {"acnExecutarOEESemanal", "Executar cálculos de OEE semanal", "oee|executar.semanal", false},
        {"acnExecutarOEEMensal", "Executar cálculos de OEE mensal", "oee|executar.mensal", false},
        {"acnResetarOEE", "Resetar cálculos de OEE", "oee|resetar", true},
        {"acnExecutarIndicadores", "Executar cálculos de indicadores", "indicadores|executar", false},
        {"acnResetarIndicadores", "Resetar cálculos de indicadores", "indicadores|resetar", true},
        {"acnExecutarEstatisticaHistorica", "Executar cálculos de estatísticas históricas", "estatisticas.historicas|executar", false},
        {"acnResetarEstatisticaHistorica", "Resetar cálculos de estatísticas históricas", "estatisticas.historicas|resetar", true},
        {"acnExecutarConsolidacao", "Executar consolidação de apontamentos", "consolidacao|executar", false},
        {"acnResetarConsolidacao", "Resetar consolidação de apontamentos", "consolidacao|resetar", true},
    };
    for (const auto& c : casos)
        QTest::newRow(c.nome) << QString::fromLatin1(c.nome) << QString::fromUtf8(c.titulo) << QString::fromLatin1(c.par) << c.pergunta;
}

void TestFMConfigServicos::commands()
{
    QFETCH(QString, acao);
    QFETCH(QString, titulo);
    QFETCH(QString, enviado);
    QFETCH(bool, pergunta);
    abrir();
    QCOMPARE(m_dlg->AcoesServico.size(), 16);
    // The command buttons are on the fourth tab.
    m_dlg->grpAbas->tabWidget()->setCurrentIndex(3);
    // The button's name replaces the action's "acn" with "btn", so `acnExecutarDDO` maps to
    // `btnExecutarDDO`.
    auto* botao = m_dlg->findChild<QToolButton*>(QStringLiteral("btn") + acao.mid(3));
    QVERIFY(botao && botao->isVisible());
    QCOMPARE(botao->text(), titulo);
    // Joins every logged command as `TIPO|ACAO`, giving an empty string while nothing has been
    // logged.
    const QString log = QStringLiteral("SELECT coalesce(group_concat(TIPO || '|' || ACAO), '') FROM TZM_SERVICO_EXECUTADO");

    // Answering No logs nothing. Yes is then queued, so the second click asks again and logs,
    // which brings the dialog count to 2.
    if (pergunta) {
        m_presenter->enqueue(mrNo);
        clicar(botao);
        QCOMPARE(m_presenter->count(), 1);
        QCOMPARE(m_presenter->last().text, TFMConfigServicos::PerguntaIrreversivel);
        QCOMPARE(m_stand->scalar(log).toString(), QString());
        m_presenter->enqueue(mrYes);
    }
    clicar(botao);
    QCOMPARE(m_presenter->count(), pergunta ? 2 : 0);
    QCOMPARE(m_stand->scalar(log).toString(), enviado);
    // The dialog stays open after a command.
    QVERIFY(m_dlg->isVisible());
}

void TestFMConfigServicos::failedSaveKeepsTheDialogOpen()
{
    abrir();
    // the database refuses every new row of the section; the dialog keeps what was typed
    m_stand->exec(QStringLiteral("CREATE TRIGGER tini_recusa BEFORE INSERT ON TINI BEGIN SELECT RAISE(ABORT, 'somente leitura'); END"));
    static_cast<QSpinBox*>(m_dlg->Controle(QStringLiteral("QTDE_SERV_INDICADORES")))->setValue(8);
    clicar(m_dlg->btnOk);
    QVERIFY(m_dlg->isVisible());
    QVERIFY(m_presenter->count() > 0);
    QCOMPARE(texto(QStringLiteral("QTDE_SERV_INDICADORES")), QStringLiteral("8"));
    QCOMPARE(linhas(), 0);

    // Once the trigger is dropped, the same Ok saves all 17 keys, including the 8 typed before the
    // failure.
    m_stand->exec(QStringLiteral("DROP TRIGGER tini_recusa"));
    clicar(m_dlg->btnOk);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(linhas(), 17);
    QCOMPARE(valor(QStringLiteral("QTDE_SERV_INDICADORES")), QStringLiteral("8"));
}

QTEST_MAIN(TestFMConfigServicos)
#include "tst_fmconfigservicos.moc"
