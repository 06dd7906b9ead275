// The resources and resource groups end to end against the stand-in: a new resource from its
// group, the sensor rules, a copy that needs a new name, the delete guards, and a group's list
// with its own and alternative members.

#include "ProgramLook.h"
#include "RecordWindows.h"
#include "ApplicationEvents.h"
#include "RegistersStandIn.h"

#include "DataSetModel.h"
#include "Field.h"
#include "ModalAnswer.h"
#include "ScriptedPresenter.h"
#include "UFMGrupoRecurso.h"
#include "UFMPesquisaBasica.h"
#include "UFMRecurso.h"
#include "UFMRecursoNovo.h"
#include <QPushButton>
#include "UPesquisa.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using mv::data::DataSetState;

namespace {

// Groups 5 TORNOS and 9 FRESAS, 6 inactive, stop reason 7. TORNO 01 runs a process; FRESA 01 is
// also in TORNOS as an alternative; TORNO 03 holds sensor 78.
const char* const kLinhas = R"(
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES
      (1, 5, 'TORNOS', 0, 0), (1, 6, 'TORNOS VELHOS', 1, 0), (1, 7, 'TORNO QUEBRADO', 0, 1), (1, 9, 'FRESAS', 0, NULL),
      (1, 12, 'VAZIO', 0, 0);
    INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES (1, 1, 'TURNO A', 1), (1, 2, 'TURNO FUNC', 2);
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, SENSORIZADA, IDZARVIK_SENSOR, COD_SENSOR,
                          COD_TURNO_MAQ, DESC_TURNO_MAQ, LUMBRA_LIMITE_OP_DISPONI) VALUES
      (1, 1, 'TORNO 01', 5, 'TORNOS', 0, NULL, NULL, NULL, NULL, 10),
      (1, 2, 'FRESA 01', 9, 'FRESAS', 0, NULL, NULL, NULL, NULL, 10),
      (1, 3, 'TORNO 03', 5, 'TORNOS', 1, 'XYZ', 78, 1, 'TURNO A', 10),
      (1, 4, 'SERRA 01', 9, 'FRESAS', 0, NULL, NULL, NULL, NULL, 10),
      (1, 5, 'PRENSA 01', 9, 'FRESAS', 0, NULL, NULL, NULL, NULL, 10);
    INSERT INTO TMAQUINA_TS_ALTERNATIVO (COD_EMPRESA, COD_MAQUINA, COD_TP_SERVICO) VALUES (1, 2, 5), (1, 2, 12);
    INSERT INTO TSENSOR (CODIGO, COD_EMPRESA, IDZARVIK) VALUES (77, 1, 'ABC123'), (78, 1, 'XYZ');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, COD_TP_SERVICO, COD_MAQUINA) VALUES (1, 1, 1, 1, 9, 1);
)";

QString comando(TFMPesquisaBasica& d)
{
    return static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
}

QStringList mostrado(QTableView* tabela, const QString& campo)
{
    QStringList linhas;
    const QAbstractItemModel* m = tabela->model();
    int coluna = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            coluna = c;
    for (int r = 0; r < m->rowCount(); ++r)
        linhas << m->index(r, coluna).data().toString();
    return linhas;
}

// Types into a line editor as the user does, then leaves it.
void digitar(QWidget* editor, const QString& texto)
{
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() / 2));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
}

// Runs `step` on the next modal dialog of type T once it shows, and leaves closing it to the step.
template <class T>
void quandoModal(std::function<void(T&)> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
            step(*d);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

QPoint centroDaLinha(QTableView* tabela, int linha)
{
    return tabela->visualRect(tabela->model()->index(linha, 0)).center();
}

} // namespace

class TestFMRecurso : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<RegistersStandIn> m_stand;

    QVariant db(const QString& sql) const { return m_stand->scalar(sql); }

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    void init() { m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas)); }
    void cleanup() { m_stand.reset(); }

    // Two passes through acnNovo: the first declines the group dialog and the second picks group
    // 5. Each answer is registered before the trigger so that it is ready when the modal dialog
    // opens.
    void novoComecaPeloGrupo()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // The answer returns false, as a cancel would, so no new record may be started:
        // cdsCadastro must be either closed or still browsing.
        testing::answerModal<TFMPesquisaBasica>([](TFMPesquisaBasica&) { return false; });
        f->acnNovo->trigger();
        QVERIFY(!f->cdsCadastro->active() || f->cdsCadastro->state() == DataSetState::Browse);

        QString titulo, sql;
        int linhas = -1;
        // The second answer searches with "%" to list every group. It keeps the dialog's title,
        // SQL and row count for the checks below, places the search on group 5 (TORNOS) and
        // confirms.
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            titulo = d.windowTitle();
            d.edtPesquisa->setText(QStringLiteral("%"));
            d.acnPesquisar->trigger();
            sql = comando(d);
            linhas = d.Pesquisa().GetTotalRegistros();
            static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().locate(QStringLiteral("CODIGO"), 5);
            d.acnOk->trigger();
            return true;
        });
        f->acnNovo->trigger();
        QCOMPARE(titulo, u"Selecione o Grupo de Recursos ao qual pertencerá o novo Recurso"_qs);
        QVERIFY2(sql.contains(u"(codigo != 1)"_qs), qPrintable(sql));
        QCOMPARE(linhas, 3); // TORNOS, FRESAS, VAZIO: not group 1, the inactive group or the stop reason
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
        // The chosen group's code and name are carried into the new record, and the other defaults
        // are already filled before the user types anything.
        QCOMPARE(f->cdsCadastro->fieldByName(u"COD_TP_MAQUINA").asInteger(), 5);
        QCOMPARE(f->edtGrupoRecurso->text(), u"TORNOS"_qs);
        QCOMPARE(f->speLimiteOperacoes->value(), 10);
        for (const char16_t* ddo : {u"DDO_AGUARDAR_OP_ANTERIOR", u"DDO_CONSID_DEPEND_ORDENS", u"DDO_CONSID_INI_MAIS_CEDO", u"DDO_GERAR_FATO_RELEVANTE"})
            QCOMPARE(f->cdsCadastro->fieldByName(ddo).asInteger(), 1);
        // QTRY_COMPARE retries because focus reaches the name box only after the dialog has closed
        // and the events have been processed.
        QTRY_COMPARE(f->focusWidget(), f->edtNome);
        f->Cancelar();
    }

    // Each row gives the serial typed, whether a shift is set, the expected message parts joined
    // by '|' (empty when the save must pass), and the COD_SENSOR expected in the database
    // afterwards.
    void sensor_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("comTurno");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("sensor");
        // With neither serial nor shift, a single message must name both missing items, so both
        // parts are checked separately.
        QTest::newRow("sem serial nem turno") << QString() << false << u"Turno|Serial sensor"_qs << 0;
        // The lowercase "abc123" is accepted and resolves to sensor 77, stored as 'ABC123', so the
        // lookup does not depend on case.
        QTest::newRow("livre") << u"abc123"_qs << true << QString() << 77;
        QTest::newRow("de outro recurso") << u"xyz"_qs << true << u"Sensor já vinculado ao recurso TORNO 03"_qs << 0;
        // The message repeats the serial in upper case, as "NAO EXISTE", not as typed.
        QTest::newRow("desconhecido") << u"nao existe"_qs << true << u"Sensor não cadastrado: NAO EXISTE"_qs << 0;
    }
    void sensor()
    {
        QFETCH(QString, serial);
        QFETCH(bool, comTurno);
        QFETCH(QString, mensagem);
        QFETCH(int, sensor);
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Resource 1 is TORNO 01, which starts without a sensor, so every row begins from the same
        // unsensored record.
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnEditar->trigger();
        f->grpGrupo->tabWidget()->setCurrentIndex(1);
        // The unattended box stays read-only until Sensorizada is checked; the click at x = 6
        // lands on the check indicator.
        QVERIFY(f->chkDesassistida->dataReadOnly());
        QTest::mouseClick(f->chkSensorizada, Qt::LeftButton, {}, QPoint(6, f->chkSensorizada->height() / 2));
        QVERIFY(!f->chkDesassistida->dataReadOnly());
        if (!serial.isEmpty())
            digitar(f->edtSerialSensor, serial);
        if (comTurno) {
            // The shift is set straight on the record fields, without going through a picker.
            f->cdsCadastro->fieldByName(u"COD_TURNO_MAQ").setAsInteger(1);
            f->cdsCadastro->fieldByName(u"DESC_TURNO_MAQ").setValue(u"TURNO A"_qs);
        }
        f->acnGravar->trigger();
        if (mensagem.isEmpty()) {
            QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        } else {
            // A refused save must show the expected message and leave the record still in edit, so
            // the user can correct it.
            QVERIFY(f->GravacaoFalhou());
            for (const QString& parte : mensagem.split(u'|'))
                QVERIFY2(presenter.last().text.contains(parte), qPrintable(presenter.last().text));
            QVERIFY(EmEdicao(f->cdsCadastro->state()));
        }
        // coalesce turns a NULL sensor into 0 so that it matches the sensor column; a refused save
        // leaves TORNO 01 with none.
        QCOMPARE(db(u"SELECT coalesce(COD_SENSOR, 0) FROM TMAQUINA WHERE CODIGO = 1"_qs).toInt(), sensor);
        if (!mensagem.isEmpty()) {
            // clearing "Sensorizada" clears the unattended operation too
            f->cdsCadastro->fieldByName(u"MAQ_DESASSISTIDA").setAsInteger(1);
            // This click clears Sensorizada again after unattended was forced to 1 on the record.
            QTest::mouseClick(f->chkSensorizada, Qt::LeftButton, {}, QPoint(6, f->chkSensorizada->height() / 2));
            QCOMPARE(f->cdsCadastro->fieldByName(u"MAQ_DESASSISTIDA").asInteger(), 0);
            QVERIFY(f->chkDesassistida->dataReadOnly());
        }
    }

    // The copy of a resource takes neither its sensor's serial nor its code, and is saved only
    // under a name of its own.
    void duplicadoSemSensorENomeRepetido()
    {
        // TORNO 03 is copied; its serial is cleared and its name is kept, so the first save hits
        // the duplicate-name rule.
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(3)); // TORNO 03, sensor XYZ (78)
        QStringList erros;
        // dono is the context object handed to subscribe. Any exception reported through
        // ApplicationEvents while the copy runs is collected in erros and printed if the check
        // fails.
        QObject dono;
        mv::ApplicationEvents::instance().subscribe(&dono, [&](const std::exception_ptr& e) { erros << mv::ApplicationEvents::describe(e); });
        // mrYes answers the question the copy asks before it starts.
        presenter.enqueue(mrYes);
        f->acnDuplicar->trigger();
        // The copy runs with the window locked; the wait lasts until it unlocks, for at most 10
        // seconds.
        QVERIFY(QTest::qWaitFor([&] { return !f->Locked(); }, 10000));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'|') + presenter.texts().join(u'|')));
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        const int copia = f->cdsCadastro->fieldByName(u"CODIGO").asInteger();
        // The highest code in TMAQUINA is 5, so a value above it shows that the copy got a new
        // code and not the original's 3.
        QVERIFY(copia > 5);
        QCOMPARE(f->edtNome->text(), u"TORNO 03"_qs);
        QVERIFY(f->cdsCadastro->fieldByName(u"IDZARVIK_SENSOR").isNull());
        QVERIFY(f->cdsCadastro->fieldByName(u"COD_SENSOR").isNull());
        f->grpGrupo->tabWidget()->setCurrentIndex(1);
        QTRY_VERIFY(f->edtSerialSensor->isVisible());
        QCOMPARE(f->edtSerialSensor->text(), QString());

        // The presenter is cleared so that last() refers to this save's message alone.
        presenter.clear();
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        QCOMPARE(presenter.last().text, u"Já existe um recurso com o nome \"TORNO 03\""_qs);
        // The refused save inserted nothing: there are still the five machines from kLinhas.
        QCOMPARE(db(u"SELECT count(*) FROM TMAQUINA"_qs).toInt(), 5);

        digitar(f->edtNome, u"torno 04"_qs);
        digitar(f->edtSerialSensor, u"abc123"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        // Both texts were typed in lowercase; the saved name comes back as "TORNO 04" and the
        // serial "abc123" resolves to sensor 77.
        QCOMPARE(db(u"SELECT NOME || '/' || upper(IDZARVIK_SENSOR) || '/' || COD_SENSOR FROM TMAQUINA WHERE CODIGO = %1"_qs.arg(copia)).toString(),
                 u"TORNO 04/ABC123/77"_qs);
        // The original TORNO 03 keeps its own serial and sensor 78.
        QCOMPARE(db(u"SELECT IDZARVIK_SENSOR || '/' || COD_SENSOR FROM TMAQUINA WHERE CODIGO = 3"_qs).toString(), u"XYZ/78"_qs);
        // saved: a later change of the copy no longer checks its name against the others
        f->acnEditar->trigger();
        // "torno 01" repeats an existing name, yet this save passes because the record is no
        // longer a fresh copy.
        digitar(f->edtNome, u"torno 01"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
    }

    // A limit of 0 typed in the spin box is replaced by 10, while any other value is kept.
    void limiteDeOperacoesZeradoVoltaA10()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnEditar->trigger();
        f->grpGrupo->tabWidget()->setCurrentIndex(2);
        QTRY_VERIFY(f->speLimiteOperacoes->isVisible());
        digitar(f->speLimiteOperacoes, u"0"_qs);
        // Tab moves focus out of the spin box, which commits the typed value to the record.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(f->speLimiteOperacoes->value(), 10);
        QCOMPARE(f->cdsCadastro->fieldByName(u"LUMBRA_LIMITE_OP_DISPONI").asInteger(), 10);
        // another value stays
        digitar(f->speLimiteOperacoes, u"7"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(f->cdsCadastro->fieldByName(u"LUMBRA_LIMITE_OP_DISPONI").asInteger(), 7);
        f->Cancelar();
    }

    void grupoDigitadoEProcurado()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnEditar->trigger();
        // one match is taken without a dialog
        digitar(f->edtGrupoRecurso, u"fres"_qs);
        // Leaving the box runs the group lookup. Among the groups only FRESAS starts with "fres",
        // so it is taken directly.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(f->cdsCadastro->fieldByName(u"COD_TP_MAQUINA").asInteger(), 9);
        QCOMPARE(f->cdsCadastro->fieldByName(u"TIPO_MAQUINA").asString(), u"FRESAS"_qs);
        // the box shows the group taken, not what was typed
        QCOMPARE(f->edtGrupoRecurso->text(), u"FRESAS"_qs);
        f->Cancelar();
    }

    // TORNO 01 is COD_MAQUINA in a TPRO_PRO row, so deleting it is refused.
    void recursoEmUsoNaoEExcluido()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnExcluir->trigger();
        // Exactly one message is shown: the refusal comes before any confirmation question.
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().text, u"O recurso TORNO 01 não pode ser excluído porque esta vinculado a processos produtivos."_qs);
        QCOMPARE(db(u"SELECT count(*) FROM TMAQUINA WHERE CODIGO = 1"_qs).toInt(), 1);
    }

    // Group 5 lists its own members TORNO 01 and TORNO 03, plus FRESA 01 through its
    // TMAQUINA_TS_ALTERNATIVO row, all in name order.
    void grupoListaSeusRecursos()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGrupoRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(5));
        QTableView* tabela = f->grdRecurso->activeTableView()->tableView();
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"FRESA 01"_qs, u"TORNO 01"_qs, u"TORNO 03"_qs}));
        mv::GridNavigator* nav = f->grdRecurso->activeTableView()->navigator();
        // The grid's delete button is found by its hint "Excluir" among the navigator's custom
        // buttons.
        mv::NavigatorButton* excluir = nullptr;
        for (int i = 0; i < nav->customButtonCount(); ++i)
            if (nav->customButton(i)->hint() == QLatin1String("Excluir"))
                excluir = nav->customButton(i);
        QVERIFY(excluir);
        // Removing members is enabled only while the group is being edited.
        QVERIFY(!excluir->toolButton()->isEnabled());
        f->acnEditar->trigger();
        QVERIFY(excluir->toolButton()->isEnabled());
        // the alternative member leaves; its own group's member cannot
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(tabela->model()->index(0, 0)).center());
        // mrYes answers the confirmation asked before the member is removed.
        presenter.enqueue(mrYes);
        QTest::mouseClick(excluir->toolButton(), Qt::LeftButton);
        QCOMPARE(presenter.last().text, u"Deseja realmente excluir o recurso selecionado? Este processo é irreversível."_qs);
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"TORNO 01"_qs, u"TORNO 03"_qs}));
        // Only FRESA 01's link to group 5 is deleted; its link to group 12 and its own group 9
        // stay.
        QCOMPARE(db(u"SELECT count(*) FROM TMAQUINA_TS_ALTERNATIVO WHERE COD_TP_SERVICO = 5"_qs).toInt(), 0);
        // Row 0 is now TORNO 01, whose main group is 5, so its removal must be refused and the
        // list must stay unchanged.
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(tabela->model()->index(0, 0)).center());
        presenter.enqueue(mrYes);
        QTest::mouseClick(excluir->toolButton(), Qt::LeftButton);
        QVERIFY2(presenter.last().text.contains(u"Não é possível retirar o recurso do seu grupo principal."_qs),
                 qPrintable(presenter.last().text));
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"TORNO 01"_qs, u"TORNO 03"_qs}));
        f->Cancelar();
    }

    // Offered to group 12: PRENSA 01, SERRA 01, TORNO 01, TORNO 03 (FRESA 01 is in it already).
    void recursosEscolhidosEntramNoGrupo_data()
    {
        // duploClique selects how the dialog is closed: the Ok button, or a double click on a row.
        QTest::addColumn<bool>("duploClique");
        QTest::addColumn<QStringList>("entram");
        // Ctrl-clicks on rows 0, 2 and 3 mark PRENSA 01, TORNO 01 and TORNO 03, and Ok adds all
        // three.
        QTest::newRow("três marcados e Ok") << false << QStringList{u"PRENSA 01"_qs, u"TORNO 01"_qs, u"TORNO 03"_qs};
        // A plain click on row 1 replaces the marked rows, so the double click adds SERRA 01
        // alone.
        QTest::newRow("duplo clique leva só o seu") << true << QStringList{u"SERRA 01"_qs};
    }
    void recursosEscolhidosEntramNoGrupo()
    {
        QFETCH(bool, duploClique);
        QFETCH(QStringList, entram);
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGrupoRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Group 12 (VAZIO) holds only FRESA 01 as an alternative member, so the dialog offers the
        // other four machines.
        QVERIFY(f->cdsCadastro->SelectByInc(12));
        f->acnEditar->trigger();
        QStringList oferecidos;
        // The handler is set up before Novo is clicked, because that click opens the dialog
        // modally and does not return until the dialog closes.
        quandoModal<TFMRecursoNovo>([&](TFMRecursoNovo& d) {
            QTableView* lista = d.grdRecurso->activeTableView()->tableView();
            oferecidos = mostrado(lista, u"NOME"_qs);
            // A plain click on row 0 starts the selection, and the Ctrl-clicks below add rows 2
            // and 3 to it.
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centroDaLinha(lista, 0));
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::ControlModifier, centroDaLinha(lista, 2));
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::ControlModifier, centroDaLinha(lista, 3));
            if (duploClique) {
                QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centroDaLinha(lista, 1));
                QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, centroDaLinha(lista, 1));
            } else {
                QTest::mouseClick(d.btnOk, Qt::LeftButton);
            }
            if (d.isVisible())
                d.reject(); // the test fails on what joined the group, it does not hang
        });
        mv::GridNavigator* nav = f->grdRecurso->activeTableView()->navigator();
        mv::NavigatorButton* novo = nullptr;
        for (int i = 0; i < nav->customButtonCount(); ++i)
            if (nav->customButton(i)->hint() == QLatin1String("Novo"))
                novo = nav->customButton(i);
        // The grid's add button is found by its hint "Novo" and must be usable while the group is
        // in edit.
        QVERIFY(novo && novo->toolButton()->isEnabled());
        QTest::mouseClick(novo->toolButton(), Qt::LeftButton);
        QCOMPARE(oferecidos, (QStringList{u"PRENSA 01"_qs, u"SERRA 01"_qs, u"TORNO 01"_qs, u"TORNO 03"_qs}));
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        // Lists, in name order, the machines linked to group 12 other than code 2 (FRESA 01,
        // already a member), joined with ','. This must equal the expected row's names.
        QCOMPARE(db(u"SELECT group_concat(NOME, ',') FROM (SELECT M.NOME FROM TMAQUINA_TS_ALTERNATIVO A JOIN TMAQUINA M "
                    "ON M.CODIGO = A.COD_MAQUINA WHERE A.COD_TP_SERVICO = 12 AND M.CODIGO <> 2 ORDER BY M.NOME)"_qs)
                     .toString(),
                 entram.join(u','));
        // The grid shows the machines just added plus FRESA 01, which was already there.
        QCOMPARE(mostrado(f->grdRecurso->activeTableView()->tableView(), u"NOME"_qs).size(), entram.size() + 1);
    }

    // Group 1 is treated as SERVIÇO DE TERCEIROS: the messages expected below forbid both changing
    // its members and deleting it.
    void grupoTerceirosNaoMuda()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGrupoRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnEditar->trigger();
        for (const QString& hint : {u"Novo"_qs, u"Excluir"_qs}) {
            presenter.clear();
            // The grid-button handler is called directly with each hint; each call must give the
            // same refusal and no other message.
            f->ExecutarBotaoRecursos(hint);
            QCOMPARE(presenter.texts(), QStringList{u"Não é possivel alterar SERVIÇO DE TERCEIROS"_qs});
        }
        f->Cancelar();
        // nor is it deleted, whatever the client sends
        presenter.clear();
        // Every question asked during the delete is answered yes, so only the refusal can keep the
        // row.
        presenter.setDefaultAnswer(mrYes);
        // The record is removed and applied straight on the dataset, not through the window's
        // delete action. applyUpdates(0) returns 1 here, and the group is still in TTP_MAQU
        // afterwards.
        f->cdsCadastro->remove();
        QCOMPARE(f->cdsCadastro->applyUpdates(0), 1);
        QVERIFY(presenter.texts().contains(u"Não é possivel excluir o SERVIÇO DE TERCEIROS"_qs));
        QCOMPARE(db(u"SELECT count(*) FROM TTP_MAQU WHERE CODIGO = 1"_qs).toInt(), 1);
    }

    void grupoExcluidoSoSemUso_data()
    {
        QTest::addColumn<int>("grupo");
        QTest::addColumn<QString>("mensagem");
        // FRESAS (9) is the COD_TP_SERVICO of the TPRO_PRO row, so it is refused for being used by
        // processes.
        QTest::newRow("usado por processos") << 9 << u"O Grupo de Recursos \"FRESAS\" não pode ser excluído, pois está vinculado a processos produtivos."_qs;
        // TORNOS (5) is the COD_TP_MAQUINA of TORNO 01 and TORNO 03.
        QTest::newRow("com recursos") << 5 << u"O Grupo de Recursos \"TORNOS\" não pode ser excluído pois possui recursos vinculado a ele."_qs;
        // Group 12 passes both guards, so the usual delete question is the last message shown.
        QTest::newRow("livre") << 12 << TFMDBMdiChild::MensagemExcluirPadrao;
    }
    void grupoExcluidoSoSemUso()
    {
        QFETCH(int, grupo);
        QFETCH(QString, mensagem);
        // group 12 has only an alternative member, which must go too: without it the group is free
        if (grupo == 12)
            m_stand->exec(u"DELETE FROM TMAQUINA_TS_ALTERNATIVO WHERE COD_TP_SERVICO = 12; "
                          "INSERT INTO TMAQUINA_TS_ALTERNATIVO (COD_EMPRESA, COD_MAQUINA, COD_TP_SERVICO) VALUES (1, 99, 12)"_qs);
        ScriptedPresenter presenter;
        // Answering yes by default lets the usual question confirm the delete of the free group.
        presenter.setDefaultAnswer(mrYes);
        auto f = abrirJanela<TFMGrupoRecurso>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(grupo));
        f->acnExcluir->trigger();
        QCOMPARE(presenter.last().text, mensagem);
        const bool livre = grupo == 12;
        QCOMPARE(db(u"SELECT count(*) FROM TTP_MAQU WHERE CODIGO = %1"_qs.arg(grupo)).toInt(), livre ? 0 : 1);
        // The group's link rows in TMAQUINA_TS_ALTERNATIVO are deleted together with it.
        if (livre)
            QCOMPARE(db(u"SELECT count(*) FROM TMAQUINA_TS_ALTERNATIVO WHERE COD_TP_SERVICO = 12"_qs).toInt(), 0);
    }
};

QTEST_MAIN(TestFMRecurso)
#include "tst_fmrecurso.moc"
