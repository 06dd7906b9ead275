// The service editor's small dialogs as the user meets them: the split of an order (its quantity
// checks keep the dialog open), the choice of a drawing revision (by double click, Enter or
// "&OK", the quantity column hidden) and the correction of a time log against the stand-in
// (totals stored at once, the process's realized hours, the machine box, refusals and Cancel).

#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DBTimeEdit.h"
#include "ApplicationEvents.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "MemTableCodec.h"
#include "ProviderConnection.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UFMAlterarAndamento.h"
#include "UFMDialogoRevisaoDesenhos.h"
#include "UFMDividirEtapa.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using mv::data::FieldType;

namespace {

/// Runs `step` once the next modal dialog shows (polled every 10 ms); the step closes it.
void whenModal(std::function<void(QWidget&)> step)
{
    // poll holds a shared_ptr to itself, so each reschedule copies a callable that stays alive
    // after whenModal returns; until a visible modal widget exists it tries again every 10 ms,
    // then runs step once. Call it before ShowModal, which only returns once the step has closed
    // the dialog.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || !d->isVisible()) {
            QTimer::singleShot(10, *poll);
            return;
        }
        step(*d);
    };
    QTimer::singleShot(0, *poll);
}

void clickButton(QPushButton* b)
{
    // Clicks at the centre of the button through QTest, so the press and release go through the
    // widget's normal mouse handling.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

mv::data::FieldDef def(const char* name, FieldType type, int size = 0)
{
    mv::data::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
}

/// One order of `pecas` pieces (or none).
void loadOrders(mv::data::DataSet& ds, const QVariant& pecas)
{
    // With an invalid pecas the packet keeps its three fields but has no rows; the split dialog
    // must then refuse with its own message.
    mv::data::DataPacket p;
    p.def.fields = {def("COD_OS_COMPLETO", FieldType::String, 13), def("SUBTITULO", FieldType::String, 100),
                    def("QTDE_PECAS", FieldType::Float)};
    if (pecas.isValid())
        p.rows.push_back({{QStringLiteral("57/001"), QStringLiteral("BASE"), pecas}, {}});
    ds.loadFromPacket(p);
}

/// A revisions text with the given columns (the first `columns` of the seven) and rows.
QString revisions(int columns, const QList<QVariantList>& rows)
{
    mv::data::DataPacket p;
    const QList<mv::data::FieldDef> all = {def("COD_OS_COMPLETO", FieldType::String, 13), def("N_DESENHO", FieldType::String, 50),
                                           def("REVISAO_DESENHO", FieldType::String, 10), def("SUBTITULO", FieldType::String, 100),
                                           def("DT_PREVISTA", FieldType::DateTime), def("CLIENTE", FieldType::String, 60),
                                           def("QTDE_PECAS", FieldType::Float)};
    // Takes the first columns fields of all, so revisions(5, ...) lacks CLIENTE and QTDE_PECAS;
    // each row is cut to the same width with mid.
    for (int c = 0; c < columns; ++c)
        p.def.fields.push_back(all[c]);
    for (const QVariantList& r : rows) {
        const QVariantList cells = r.mid(0, columns);
        p.rows.push_back({std::vector<QVariant>(cells.begin(), cells.end()), {}});
    }
    // The packet is encoded to the text ShowRevisions reads.
    return mv::data::encodeMemTable(p);
}

// Two revisions of drawing D-100: row 0 is revision A on 77/001 with 2 pieces, row 1 revision B on
// 88/002 with 4; DT_PREVISTA is left null.
const QList<QVariantList> kRevisoes = {
    {QStringLiteral("77/001"), QStringLiteral("D-100"), QStringLiteral("A"), QStringLiteral("BASE"), QVariant(),
     QStringLiteral("ACME"), 2.0},
    {QStringLiteral("88/002"), QStringLiteral("D-100"), QStringLiteral("B"), QStringLiteral("BASE NOVA"), QVariant(),
     QStringLiteral("ACME"), 4.0},
};

// Process 8811 has three logs: 2.0 h production (stop 0), 1.5 h stop (1) and 3.0 h with no stop
// reason; process 8813 one stop log only. Machines 3 (active) and 4.
const char* const kFixture = R"(
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, CODIGO, SEQ, HS_REALIZADAS) VALUES
      (1, 57, 1, 8811, 8811, 10, 99), (1, 57, 1, 8813, 8813, 30, 99);
    INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, COD_OS_COMPLETO, FUNCIONARIO, DATA, INICIO,
                          DATA_FIM, FIM, TOTAL_HS, MAQUINA, COD_MAQUINA, TP_MAQUINA, COD_TP_MAQUINA, MOTIVO_PARADA) VALUES
      (1, 1, 57, 1, '8811', '57/001', 'ANA', '2030-01-02 00:00:00', '08:00:00', '2030-01-02 00:00:00', '10:00:00', 2,
       'CENTRO 01', 3, 'FRESAMENTO', 4, 0),
      (2, 1, 57, 1, '8811', '57/001', 'ANA', '2030-01-02 00:00:00', '10:00:00', '2030-01-02 00:00:00', '11:30:00', 1.5,
       'CENTRO 01', 3, 'MANUTENCAO', 9, 1),
      (3, 1, 57, 1, '8811', '57/001', 'RUI', '2030-01-03 00:00:00', '13:00:00', '2030-01-03 00:00:00', '16:00:00', 3,
       'CENTRO 01', 3, 'FRESAMENTO', 4, NULL),
      (4, 1, 57, 1, '8813', '57/001', 'RUI', '2030-01-04 00:00:00', '08:00:00', '2030-01-04 00:00:00', '09:00:00', 1,
       NULL, NULL, NULL, NULL, 1);
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, INATIVO) VALUES
      (1, 3, 'TORNO 03', 5, 'TORNEAMENTO', 0), (1, 4, 'CENTRO 01', 4, 'FRESAMENTO', 0);
)";

/// The editor's time logs of a process, its command dataset and its machines.
struct Logs {
    // andamento is opened in the constructor; recurso is bound there but opened only by
    // machineCodeBox; hsRealizadas reads through the dspPesquisa provider of sistema.
    TMvClientDataSet andamento, recurso;
    mv::data::DataSet hsRealizadas;
    mv::net::ProviderConnection sistema;

    // The four parameters pick order 57/1 and the process's COD_BARR, so log 4 is the only log
    // when the process is 8813; the index on CODIGO orders the logs by their code.
    Logs(StandInServer& stand, const char* processo)
    {
        stand.bind(andamento, QStringLiteral("dspPesquisa"), QStringLiteral("TCTRL_PH"));
        andamento.setCommandText(QStringLiteral("SELECT * FROM TCTRL_PH WHERE COD_EMPRESA = :COD_EMPRESA AND COD_OS = :COD_OS "
                                                "AND COD_OS_AUX = :COD_OS_AUX AND COD_BARR = :COD_BARR"));
        andamento.params() = {{QStringLiteral("COD_EMPRESA"), FieldType::Integer, 1},
                              {QStringLiteral("COD_OS"), FieldType::Integer, 57},
                              {QStringLiteral("COD_OS_AUX"), FieldType::Integer, 1},
                              {QStringLiteral("COD_BARR"), FieldType::String, QString::fromLatin1(processo)}};
        andamento.setIndexFieldNames(QStringLiteral("CODIGO"));
        andamento.open();
        stand.bind(recurso, QStringLiteral("dspRecurso"), QStringLiteral("TMAQUINA"));
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&stand.connection());
        hsRealizadas.setObjectName(QStringLiteral("cdsHsRealizadas"));
        hsRealizadas.setProvider(sistema.provider(QStringLiteral("dspPesquisa")));
    }
};

/// The correction dialog over the log `codigo`, shown (not modal) as the editor would.
struct Correction {
    Logs& logs;
    std::unique_ptr<TFMAlterarAndamento> dialog;

    // locate comes first, so andamento sits on the chosen log when the dialog is created; a
    // missing log stops the whole run through qFatal.
    Correction(Logs& l, int codigo) : logs(l)
    {
        if (!l.andamento.locate(QStringLiteral("CODIGO"), codigo))
            qFatal("no log %d", codigo);
        dialog.reset(mv::createForm<TFMAlterarAndamento>(&l.andamento, &l.hsRealizadas, &l.recurso));
        dialog->show();
        // The dialog is shown modeless and waited for, so the test can type into it and click
        // without a modal loop.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qFatal("dialog not exposed");
    }

    // Focus first so key clicks reach the edit; each section is selected before its digits are
    // typed, so the other sections keep their values.
    void typeSections(QDateTimeEdit* e, const QList<std::pair<QDateTimeEdit::Section, QString>>& parts)
    {
        e->setFocus();
        for (const auto& [section, digits] : parts) {
            e->setSelectedSection(section);
            QTest::keyClicks(e, digits);
        }
    }
    void typeDate(mv::DBDateEdit* e, const QDate& d)
    {
        // Day and month are zero-padded to two digits, so 2 January 2030 is typed as 02, then 01,
        // then 2030.
        typeSections(e, {{QDateTimeEdit::DaySection, QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'))},
                         {QDateTimeEdit::MonthSection, QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))},
                         {QDateTimeEdit::YearSection, QString::number(d.year())}});
    }
    void typeTime(mv::DBTimeEdit* e, const QTime& t)
    {
        // Hours and minutes as two digits each; seconds are never typed.
        typeSections(e, {{QDateTimeEdit::HourSection, t.toString(QStringLiteral("HH"))},
                         {QDateTimeEdit::MinuteSection, t.toString(QStringLiteral("mm"))}});
    }
    // Start date, start time, end date, end time, each typed in that order.
    void type(const QDate& d1, const QTime& t1, const QDate& d2, const QTime& t2)
    {
        typeDate(dialog->edtDataInicio, d1);
        typeTime(dialog->edtHoraInicio, t1);
        typeDate(dialog->edtDataFim, d2);
        typeTime(dialog->edtHoraFim, t2);
    }
    void ok() { clickButton(dialog->btnOk); }
    // Select-all and Backspace empty the box, then the text is typed and Return starts the lookup;
    // an empty text presses Return on an empty box.
    void enterInCode(const QString& text)
    {
        QLineEdit* code = dialog->edtCodMaquina;
        code->setFocus();
        code->selectAll();
        QTest::keyClick(code, Qt::Key_Backspace);
        QTest::keyClicks(code, text);
        QTest::keyClick(code, Qt::Key_Return);
    }
};

} // namespace

class TestDialogosProjeto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Brazilian format settings for the whole run, set before any dialog is built.
        mv::data::FormatSettings::setCurrent(mv::data::FormatSettings::brazilian());
        // the program's global handler, which needs a logged-in connection module: information
        // messages as information, the rest as errors
        mv::ApplicationEvents::instance().subscribe(this, [](const std::exception_ptr& e) {
            try {
                // Rethrowing is how the handler tells the exception's type; describe is given the
                // original pointer for every other kind.
                std::rethrow_exception(e);
            } catch (const EInformationException& i) {
                ExibirInformacao(i.message());
            } catch (...) {
                ExibirErro(mv::ApplicationEvents::describe(e));
            }
        });
    }
    void init()
    {
        // A new server per test function with kFixture loaded, so writes made by one test never
        // reach the next.
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), QString::fromUtf8(kFixture), StandInServer::Setup());
    }
    void cleanup() { m_stand.reset(); }

    void splitChecksTheNewQuantity_data();
    void splitChecksTheNewQuantity();
    void splitCancelNeverChecks();

    void revisionsWithoutRowsOrColumns();
    void revisionChosenByDoubleClick();
    void revisionChosenByEnterOrOk();

    void correctionStoresTheTotalAtOnce_data();
    void correctionStoresTheTotalAtOnce();
    void realizedHoursCountTheLogsNotStopped();
    void refusalsKeepTheDialogOpen_data();
    void refusalsKeepTheDialogOpen();
    void machineCodeBox();
    void cancelDropsTheChanges();

private:
    std::unique_ptr<StandInServer> m_stand;
    // Reads TOTAL_HS from the database, not from andamento, so it shows only what has been
    // applied.
    double total(int log) const { return m_stand->scalar(QStringLiteral("SELECT TOTAL_HS FROM TCTRL_PH WHERE CODIGO = %1").arg(log)).toDouble(); }
    // Returned as a QVariant so a test can tell 0.0 from null.
    QVariant realizadas(int processo) const
    {
        return m_stand->scalar(QStringLiteral("SELECT HS_REALIZADAS FROM TPRO_PRO WHERE CODIGO = %1").arg(processo));
    }
};

// Each row runs every one of its quantities through a fresh dialog; all of them must raise the
// same message, or none when it is empty.
void TestDialogosProjeto::splitChecksTheNewQuantity_data()
{
    QTest::addColumn<QVariant>("pecas"); // invalid: no orders
    QTest::addColumn<QList<int>>("quantities");
    QTest::addColumn<QString>("message"); // empty: closes with Ok
    const QString menor = QStringLiteral("A nova quantidade deve ser menor que a quantidade atual!");
    const QString maior = QStringLiteral("A nova quantidade deve ser maior que 0 (zero)!");
    // With 10 pieces both 10 and 12 are refused with the same message.
    QTest::newRow("10 or 12 of 10") << QVariant(10.0) << QList<int>{10, 12} << menor;
    QTest::newRow("0 or -1") << QVariant(10.0) << QList<int>{0, -1} << maior;
    // Every quantity from 1 to 9 passes and closes the dialog.
    QTest::newRow("1 to 9") << QVariant(10.0) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << QString();
    // the pieces read as a whole number, half away from zero: 10.5 is 11
    QTest::newRow("10 of 10.5") << QVariant(10.5) << QList<int>{10} << QString();
    QTest::newRow("11 of 10.5") << QVariant(10.5) << QList<int>{11} << menor;
    // With no row the dialog refuses even a quantity of 3.
    QTest::newRow("no orders") << QVariant() << QList<int>{3} << QStringLiteral("Necessário selecionar uma etapa válida!");
}

void TestDialogosProjeto::splitChecksTheNewQuantity()
{
    QFETCH(QVariant, pecas);
    QFETCH(QList<int>, quantities);
    QFETCH(QString, message);
    mv::data::DataSet orders;
    loadOrders(orders, pecas);
    // A new presenter and dialog for each quantity, so counts and results start clean.
    for (int n : quantities) {
        ScriptedPresenter presenter;
        std::unique_ptr<TFMDividirEtapa> dialog(mv::createForm<TFMDividirEtapa>(&orders));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Dividir etapa"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        if (pecas.isValid()) {
            QCOMPARE(dialog->edtCodOsCompleto->text(), QStringLiteral("57/001"));
            QCOMPARE(dialog->edtSubtitulo->text(), QStringLiteral("BASE"));
        }
        // The box starts at 1, before anything is typed.
        QCOMPARE(dialog->spnNovaQtde->value(), 1);
        // typed over the box, confirmed by the Ok button alone
        dialog->spnNovaQtde->setFocus();
        dialog->spnNovaQtde->selectAll();
        QTest::keyClicks(dialog->spnNovaQtde, QString::number(n));
        clickButton(dialog->btnOk);
        if (message.isEmpty()) {
            QCOMPARE(presenter.count(), 0);
            QVERIFY(!dialog->isVisible());
            // An accepted quantity closes with mrOk and NovaQtde returns the number typed.
            QCOMPARE(dialog->result(), int(mrOk));
            QCOMPARE(dialog->NovaQtde(), n);
        } else {
            QCOMPARE(presenter.count(), 1);
            QCOMPARE(presenter.last().text, message);
            QCOMPARE(presenter.last().kind, mtInformation);
            QVERIFY2(dialog->isVisible(), qPrintable(QString::number(n)));
            QCOMPARE(dialog->spnNovaQtde->value(), n); // the typed value stays
        }
    }
}

// 12 of 10 would be refused on Ok, yet Cancel closes with no message and no Ok result.
void TestDialogosProjeto::splitCancelNeverChecks()
{
    mv::data::DataSet orders;
    loadOrders(orders, 10.0);
    ScriptedPresenter presenter;
    std::unique_ptr<TFMDividirEtapa> dialog(mv::createForm<TFMDividirEtapa>(&orders));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->spnNovaQtde->setFocus();
    dialog->spnNovaQtde->selectAll();
    QTest::keyClicks(dialog->spnNovaQtde, QStringLiteral("12"));
    clickButton(dialog->btnCancel);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->result() != int(mrOk));
    QCOMPARE(presenter.count(), 0);
}

// ShowRevisions returns false for an empty text and for a full table with no rows, throws
// EInformationException for a table missing columns or for text that is no table, and never shows
// the dialog.
void TestDialogosProjeto::revisionsWithoutRowsOrColumns()
{
    TFMDialogoRevisaoDesenhos* d = mv::createForm<TFMDialogoRevisaoDesenhos>();
    std::unique_ptr<TFMDialogoRevisaoDesenhos> dialog(d);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Importar composição do desenho"));
    QVERIFY(!dialog->ShowRevisions(QString()));
    QVERIFY(!dialog->ShowRevisions(revisions(7, {})));
    const QString invalid = QStringLiteral("A lista de revisões recebida do servidor é inválida.");
    // The five-column table lacks CLIENTE and QTDE_PECAS.
    for (const QString& text : {revisions(5, kRevisoes), QStringLiteral("{não é uma tabela")}) {
        try {
            dialog->ShowRevisions(text);
            QFAIL("a malformed text was taken");
        } catch (const EInformationException& e) {
            QCOMPARE(e.message(), invalid);
        }
    }
    QVERIFY(!dialog->isVisible());
}

void TestDialogosProjeto::revisionChosenByDoubleClick()
{
    std::unique_ptr<TFMDialogoRevisaoDesenhos> dialog(mv::createForm<TFMDialogoRevisaoDesenhos>());
    QVERIFY(dialog->ShowRevisions(revisions(7, kRevisoes)));
    QString label;
    int hidden = -1, shownColumns = 0;
    // Everything the step sees is copied into locals and checked after ShowModal, because a
    // QVERIFY that fails inside the lambda returns only from the lambda.
    whenModal([&](QWidget& w) {
        auto* d = qobject_cast<TFMDialogoRevisaoDesenhos*>(&w);
        QVERIFY(d);
        label = d->lblMensagem->text();
        QTableView* table = d->grdRevisoes->activeTableView()->tableView();
        // Counts the shown columns and remembers the hidden one: seven columns with one hidden
        // give six shown.
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                hidden = c;
            else
                ++shownColumns;
        }
        // Row 1 is revision B; the click selects it and the double click confirms.
        const QRect row = table->visualRect(table->model()->index(1, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    });
    QCOMPARE(dialog->ShowModal(QStringLiteral("D-100")), int(mrOk));
    QCOMPARE(label, QStringLiteral("As seguintes revisões foram encontradas para o desenho D-100. Qual você deseja "
                                   "utilizar para a importação?"));
    // Column 6 is QTDE_PECAS, the last of the seven; it is hidden, yet QTDEPecas still returns its
    // value.
    QCOMPARE(hidden, 6);
    QCOMPARE(shownColumns, 6);
    QCOMPARE(dialog->Revisao(), QStringLiteral("B"));
    QCOMPARE(dialog->CodigoOSCompleto(), QStringLiteral("88/002"));
    QCOMPARE(dialog->QTDEPecas(), 4);
    // The box was never ticked, so the hours stay unset.
    QVERIFY(!dialog->HorasRealizadasAsPrevistas());
    // none of the cells can be edited
    QTableView* table = dialog->grdRevisoes->activeTableView()->tableView();
    // Column 2 is REVISAO_DESENHO.
    QVERIFY(!(table->model()->index(1, 2).flags() & Qt::ItemIsEditable));
}

void TestDialogosProjeto::revisionChosenByEnterOrOk()
{
    std::unique_ptr<TFMDialogoRevisaoDesenhos> dialog(mv::createForm<TFMDialogoRevisaoDesenhos>());
    QVERIFY(dialog->ShowRevisions(revisions(7, kRevisoes)));
    // Enter on the first row
    whenModal([](QWidget& w) {
        auto* d = qobject_cast<TFMDialogoRevisaoDesenhos*>(&w);
        QTableView* table = d->grdRevisoes->activeTableView()->tableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
        QTest::keyClick(table, Qt::Key_Return);
    });
    // D-200 names no row; the message takes the drawing passed to ShowModal and replaces its
    // placeholder.
    QCOMPARE(dialog->ShowModal(QStringLiteral("D-200")), int(mrOk));
    QCOMPARE(dialog->lblMensagem->text().count(QStringLiteral("{{DESENHO}}")), 0);
    QVERIFY(dialog->lblMensagem->text().contains(QStringLiteral("desenho D-200.")));
    QCOMPARE(dialog->Revisao(), QStringLiteral("A"));
    QCOMPARE(dialog->QTDEPecas(), 2);

    // the box ticked and "&OK" on the second row; then Esc cancels
    whenModal([](QWidget& w) {
        auto* d = qobject_cast<TFMDialogoRevisaoDesenhos*>(&w);
        QTableView* table = d->grdRevisoes->activeTableView()->tableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
        QCheckBox* box = d->chkHorasRealizadas;
        // The click lands near the left edge at mid height, where the tick box sits.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        clickButton(d->btnOK);
    });
    QCOMPARE(dialog->ShowModal(QStringLiteral("D-100")), int(mrOk));
    QCOMPARE(dialog->CodigoOSCompleto(), QStringLiteral("88/002"));
    QVERIFY(dialog->HorasRealizadasAsPrevistas());
    // Escape ends the modal loop without mrOk.
    whenModal([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    QVERIFY(dialog->ShowModal(QStringLiteral("D-100")) != int(mrOk));
}

void TestDialogosProjeto::correctionStoresTheTotalAtOnce_data()
{
    QTest::addColumn<QDate>("d1");
    QTest::addColumn<QTime>("t1");
    QTest::addColumn<QDate>("d2");
    QTest::addColumn<QTime>("t2");
    QTest::addColumn<double>("hours");
    // 2 January 2030, the day log 1 already has.
    const QDate day(2030, 1, 2);
    QTest::newRow("08:00 to 17:30") << day << QTime(8, 0) << day << QTime(17, 30) << 9.5;
    // Across midnight 22:00 to 02:00 is 4 h; 08:00 to 10:00 two days later is 2 * 24 + 2 = 50 h.
    QTest::newRow("22:00 to 02:00 next day") << day << QTime(22, 0) << day.addDays(1) << QTime(2, 0) << 4.0;
    QTest::newRow("08:00 to 10:00 two days later") << day << QTime(8, 0) << day.addDays(2) << QTime(10, 0) << 50.0;
    // Equal start and end give 0 h, which is accepted.
    QTest::newRow("08:00 to 08:00") << day << QTime(8, 0) << day << QTime(8, 0) << 0.0;
}

void TestDialogosProjeto::correctionStoresTheTotalAtOnce()
{
    QFETCH(QDate, d1);
    QFETCH(QTime, t1);
    QFETCH(QDate, d2);
    QFETCH(QTime, t2);
    QFETCH(double, hours);
    // TotalHorasApontamento is checked alone first, so a wrong sum can be told apart from a fault
    // in the dialog.
    QCOMPARE(TotalHorasApontamento(d1, t1, d2, t2), hours);
    Logs logs(*m_stand, "8811");
    ScriptedPresenter presenter;
    // Log 1 is the production log of process 8811, on machine 3.
    Correction c(logs, 1);
    QCOMPARE(c.dialog->windowTitle(), QStringLiteral("Alteação de Andamento"));
    QCOMPARE(c.dialog->edtOS->text(), QStringLiteral("57/001"));
    QCOMPARE(c.dialog->edtCodMaquina->text(), QStringLiteral("3"));
    c.type(d1, t1, d2, t2);
    c.ok();
    // A valid correction shows no message at all.
    QCOMPARE(presenter.texts(), QStringList());
    QVERIFY(!c.dialog->isVisible());
    QCOMPARE(c.dialog->result(), int(mrOk));
    // The total is already in the database once Ok closes the dialog, before the test applies
    // anything.
    QCOMPARE(total(1), hours);
    // the log is marked once more for the editor's own apply, which stores nothing new
    QCOMPARE(logs.andamento.fieldByName(u"TOTAL_HS").asFloat(), hours);
    // Posts any pending edit, then applies only if changes remain; the stored total must be the
    // same either way.
    logs.andamento.checkBrowseMode();
    if (logs.andamento.changeCount() > 0)
        logs.andamento.applyUpdates(0);
    QCOMPARE(total(1), hours);
    // Only the first ten characters of DATA_FIM, the ISO date, are compared, so the time stored
    // with it does not matter.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT substr(DATA_FIM, 1, 10) FROM TCTRL_PH WHERE CODIGO = 1")).toString(),
             d2.toString(Qt::ISODate));
}

void TestDialogosProjeto::realizedHoursCountTheLogsNotStopped()
{
    {
        Logs logs(*m_stand, "8811");
        ScriptedPresenter presenter;
        Correction c(logs, 1);
        c.ok(); // the times as they are: 2.0 h
        QCOMPARE(presenter.texts(), QStringList());
        // stop 0 counts, stop 1 and no stop reason do not
        QCOMPARE(realizadas(8811).toDouble(), 2.0);
        QCOMPARE(realizadas(8813).toDouble(), 99.0); // another process is left alone
    }
    {
        // Log 4, the only log of 8813, has no machine; machine 4 is entered first because Ok
        // refuses a log without one.
        Logs logs(*m_stand, "8813");
        ScriptedPresenter presenter;
        Correction c(logs, 4);
        c.enterInCode(QStringLiteral("4")); // the log had no machine
        c.ok();
        QCOMPARE(presenter.texts(), QStringList());
        QCOMPARE(realizadas(8813), QVariant(0.0)); // no log counts: 0, not null
    }
}

void TestDialogosProjeto::refusalsKeepTheDialogOpen_data()
{
    QTest::addColumn<int>("log");
    QTest::addColumn<QDate>("d1");
    QTest::addColumn<QTime>("t1");
    QTest::addColumn<QDate>("d2");
    QTest::addColumn<QTime>("t2");
    QTest::addColumn<bool>("eraseEnd");
    QTest::addColumn<QString>("message");
    const QDate day(2030, 1, 2);
    // 10:00 to 09:00 on the same day.
    QTest::newRow("end before start, same day") << 1 << day << QTime(10, 0) << day << QTime(9, 0) << false
                                                << "A hora de inicio é maior que a hora de termino.";
    // The end date falls the day before the start date, even though the end time is later.
    QTest::newRow("end date before start date") << 1 << day << QTime(8, 0) << day.addDays(-1) << QTime(9, 0) << false
                                                << "A Data de Inicio é maior que a data de termino.";
    // Log 4 has no machine, so even valid times are refused.
    QTest::newRow("no machine") << 4 << day << QTime(8, 0) << day << QTime(9, 0) << false << "Selecione uma Máquina válida";
    // eraseEnd empties the end date after everything has been typed.
    QTest::newRow("end date erased") << 1 << day << QTime(8, 0) << day << QTime(9, 0) << true << "O campo Data Fim esta vazio.";
}

void TestDialogosProjeto::refusalsKeepTheDialogOpen()
{
    QFETCH(int, log);
    QFETCH(QDate, d1);
    QFETCH(QTime, t1);
    QFETCH(QDate, d2);
    QFETCH(QTime, t2);
    QFETCH(bool, eraseEnd);
    QFETCH(QString, message);
    // Log 4 belongs to process 8813, the other logs used here to 8811.
    Logs logs(*m_stand, log == 4 ? "8813" : "8811");
    ScriptedPresenter presenter;
    Correction c(logs, log);
    // The stored total before the attempt; a refusal must leave it as it was.
    const double before = total(log);
    c.type(d1, t1, d2, t2);
    if (eraseEnd) {
        c.dialog->edtDataFim->setFocus();
        c.dialog->edtDataFim->selectAll();
        QTest::keyClick(c.dialog->edtDataFim, Qt::Key_Delete);
    }
    c.ok();
    // Exactly one message, the expected one, shown as information.
    QCOMPARE(presenter.texts(), QStringList{message});
    QCOMPARE(presenter.last().kind, mtInformation);
    QVERIFY(c.dialog->isVisible());
    QCOMPARE(total(log), before);
    // the typed values stay
    QCOMPARE(c.dialog->edtHoraInicio->time(), t1);
    QCOMPARE(c.dialog->edtHoraFim->time(), t2);
    QCOMPARE(c.dialog->edtDataInicio->date(), d1);
    if (eraseEnd)
        QVERIFY(c.dialog->edtDataFim->isNull());
    else
        QCOMPARE(c.dialog->edtDataFim->date(), d2);
}

void TestDialogosProjeto::machineCodeBox()
{
    Logs logs(*m_stand, "8811");
    // recurso is opened here only to count the machines before any lookup.
    logs.recurso.setCommandText(QStringLiteral("SELECT * FROM TMAQUINA"));
    logs.recurso.open();
    // Two rows from the fixture; the count must be the same after a lookup.
    const int machines = logs.recurso.recordCount();
    ScriptedPresenter presenter;
    Correction c(logs, 1);
    QLineEdit* code = c.dialog->edtCodMaquina;

    // digits only, typed or pasted
    code->setFocus();
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Backspace);
    // Letters are dropped as they are typed: a1b leaves 1.
    QTest::keyClicks(code, QStringLiteral("a1b"));
    QCOMPARE(code->text(), QStringLiteral("1"));
    QApplication::clipboard()->setText(QStringLiteral("x2y"));
    // Pasted text with letters is refused whole, so the box keeps 1.
    QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(code->text(), QStringLiteral("1"));

    // Enter on an empty box
    c.enterInCode(QString());
    QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Para efutuar a pesquisa entre com um valor válido.")});
    // The box goes back to 0 and the machine name stays empty.
    QCOMPARE(code->text(), QStringLiteral("0"));
    QVERIFY(c.dialog->edtMaquina->text().isEmpty());
    QVERIFY(c.dialog->isVisible());

    // unknown codes, also one too large for an integer
    for (const QString& unknown : {QStringLiteral("999"), QStringLiteral("99999999999")}) {
        // 99999999999 is too large for a 32-bit integer and must give the same message as 999,
        // with the box reset to 0.
        presenter.clear();
        c.enterInCode(unknown);
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Máquina não encontrada.")});
        QCOMPARE(code->text(), QStringLiteral("0"));
        QVERIFY(c.dialog->edtMaquina->text().isEmpty());
    }

    // code 3 fills the machine, its type and their codes
    presenter.clear();
    // In TMAQUINA code 3 is TORNO 03 of type 5, although log 1 names CENTRO 01 for code 3; the
    // lookup overwrites all four machine fields of the log from TMAQUINA.
    c.enterInCode(QStringLiteral("3"));
    QCOMPARE(presenter.count(), 0);
    QCOMPARE(logs.andamento.fieldByName(u"COD_MAQUINA").asInteger(), 3);
    QCOMPARE(logs.andamento.fieldByName(u"MAQUINA").asString(), QStringLiteral("TORNO 03"));
    QCOMPARE(logs.andamento.fieldByName(u"COD_TP_MAQUINA").asInteger(), 5);
    QCOMPARE(logs.andamento.fieldByName(u"TP_MAQUINA").asString(), QStringLiteral("TORNEAMENTO"));
    QCOMPARE(c.dialog->edtMaquina->text(), QStringLiteral("TORNO 03"));
    QCOMPARE(c.dialog->edtTipoMaquina->text(), QStringLiteral("TORNEAMENTO"));
    // the editor's own machines list keeps its rows
    QCOMPARE(logs.recurso.recordCount(), machines);

    // a code typed and confirmed by Ok alone is looked up too
    code->setFocus();
    code->selectAll();
    // 4 is typed without Return; Ok must still look it up and store machine 4's name, CENTRO 01.
    QTest::keyClicks(code, QStringLiteral("4"));
    c.ok();
    QCOMPARE(presenter.count(), 0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT MAQUINA FROM TCTRL_PH WHERE CODIGO = 1")).toString(), QStringLiteral("CENTRO 01"));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COD_MAQUINA FROM TCTRL_PH WHERE CODIGO = 1")).toInt(), 4);
}

void TestDialogosProjeto::cancelDropsTheChanges()
{
    Logs logs(*m_stand, "8811");
    ScriptedPresenter presenter;
    // Log 3 starts at 13:00 on machine 3; both its times and its machine are changed, then
    // cancelled.
    Correction c(logs, 3);
    c.type(QDate(2030, 1, 3), QTime(9, 0), QDate(2030, 1, 3), QTime(12, 0));
    c.enterInCode(QStringLiteral("4"));
    clickButton(c.dialog->btnCancel);
    QVERIFY(!c.dialog->isVisible());
    // Cancel leaves andamento in Browse with no pending change, the 13:00 start and the original
    // machine.
    QCOMPARE(logs.andamento.state(), mv::data::DataSetState::Browse);
    QCOMPARE(logs.andamento.changeCount(), 0);
    QCOMPARE(logs.andamento.fieldByName(u"INICIO").value().toTime(), QTime(13, 0));
    QCOMPARE(logs.andamento.fieldByName(u"MAQUINA").asString(), QStringLiteral("CENTRO 01"));
    // Nothing reached the database: the total is still 3 h and the start 13:00:00.
    QCOMPARE(total(3), 3.0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT INICIO FROM TCTRL_PH WHERE CODIGO = 3")).toString(), QStringLiteral("13:00:00"));
    QCOMPARE(presenter.count(), 0);
}

QTEST_MAIN(TestDialogosProjeto)
#include "tst_dialogosprojeto.moc"
