// The shifts' window end to end against the stand-in: the overlap rule as a table, intervals
// typed into a day's grid, Monday copied to the working days and saved in one apply, a refused
// save that keeps everything in edit, and the delete guard of a shift in use.

#include "ProgramLook.h"
#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "DataSetModel.h"
#include "Field.h"
#include "FormClassRegistry.h"
#include "ScriptedPresenter.h"
#include "UFMTurnoMaquina.h"
#include "URegistroCadastros.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using mv::data::DataSetState;
using Intervalos = QList<QPair<QTime, QTime>>;

namespace {

// Shift 1 is used by machine TORNO 01 and shift 2 by employee ANA; shift 3 is used by nothing.
// Shift 3 has intervals only on DIA_SEMANA 7 (Saturday) and 1 (Sunday), so its Monday is empty.
const char* const kLinhas = R"(
    INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES
      (1, 1, 'TURNO A', 1), (1, 2, 'TURNO B', 2), (1, 3, 'TURNO LIVRE', 1);
    INSERT INTO TTURNOMQDET (COD_EMPRESA, COD_TURNOMQ, CODIGO, DIA_SEMANA, INICIO, FIM, DESCRICAO) VALUES
      (1, 3, 31, 7, '08:00:00', '12:00:00', 'SÁBADO'), (1, 3, 32, 1, '09:00:00', '10:00:00', 'DOMINGO');
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TURNO_MAQ) VALUES (1, 1, 'TORNO 01', 1);
    INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, NOME, INDENTIFICACAO, COD_TURNO) VALUES (1, 1, 'ANA', '1', 2);
)";

// Parses "HH:mm"; text in any other form gives an invalid QTime.
QTime h(const char* texto)
{
    return QTime::fromString(QString::fromLatin1(texto), QStringLiteral("HH:mm"));
}

// Finds a field's column by the FieldNameRole header, returning the first match, or -1 when there
// is none.
int colunaDe(QTableView* tabela, const QString& campo)
{
    const QAbstractItemModel* m = tabela->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

// A cell typed as the user does: a double click at the cell opens its editor, then the keys.
void digitar(QTableView* tabela, int linha, const QString& campo, const QString& texto)
{
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    // A failed QVERIFY here returns only from this helper; the test function that called it
    // carries on.
    QVERIFY(i.isValid());
    // The cell is scrolled into view so that its visual rectangle can receive the clicks.
    tabela->scrollTo(i);
    const QPoint ponto = tabela->visualRect(i).center();
    // The first click selects the cell and the double click opens its editor, which must then hold
    // focus inside the table.
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != tabela && tabela->isAncestorOf(editor));
    // Ctrl+A selects the editor's current text so the typed keys replace it, and Return commits
    // the value.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // Enter's commit is queued
}

// Each row is shown as its INICIO and FIM display texts joined by '-', e.g. "08:00:00-12:00:00".
QStringList mostrado(QTableView* tabela)
{
    QStringList linhas;
    const QAbstractItemModel* m = tabela->model();
    for (int r = 0; r < m->rowCount(); ++r)
        linhas << m->index(r, colunaDe(tabela, QStringLiteral("INICIO"))).data().toString() + QLatin1Char('-')
                      + m->index(r, colunaDe(tabela, QStringLiteral("FIM"))).data().toString();
    return linhas;
}

} // namespace

// Each test gets a new database from kLinhas and a new shifts window opened on it in init.
class TestFMTurnoMaquina : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<RegistersStandIn> m_stand;
    std::unique_ptr<TFMTurnoMaquina> f;

    // dia is a DIA_SEMANA value from 1 to 7, and grdDias holds those grids in the same order,
    // starting at index 0.
    QTableView* tabela(int dia) const { return f->grdDias[dia - 1]->activeTableView()->tableView(); }

    // A new interval in the day's grid: its tab chosen, the grid's "+" clicked, the cells typed.
    void novoIntervalo(int dia, const QString& inicio, const QString& fim)
    {
        QTabWidget* abas = f->grpDias->tabWidget();
        // The tabs begin on Monday: DIA_SEMANA 2 goes to tab 0 and 7 (Saturday) to tab 5, while 1
        // (Sunday) is the last tab, 6.
        const int aba = dia == 1 ? 6 : dia - 2;
        abas->setCurrentIndex(aba);
        QToolButton* mais = f->grdDias[dia - 1]->activeTableView()->BotaoAdicionar()->toolButton();
        QVERIFY(mais->isVisible() && mais->isEnabled());
        QTest::mouseClick(mais, Qt::LeftButton, {}, mais->rect().center());
        // The "+" click must put that day's dataset in Insert. The row it shows as current is
        // where the two cells are typed.
        QCOMPARE(f->Dia(dia)->state(), DataSetState::Insert);
        const int linha = f->Dia(dia)->currentDisplayRow();
        digitar(tabela(dia), linha, QStringLiteral("INICIO"), inicio);
        digitar(tabela(dia), linha, QStringLiteral("FIM"), fim);
    }

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    void init()
    {
        m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas));
        f = abrirJanela<TFMTurnoMaquina>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
    }
    void cleanup()
    {
        // The window is closed before the database it was opened on is dropped.
        f.reset();
        m_stand.reset();
    }

    void sobreposicao_data()
    {
        QTest::addColumn<Intervalos>("intervalos");
        QTest::addColumn<bool>("recusa");
        // Intervals that only share an end point, 12:00 here, are not an overlap.
        QTest::newRow("só se tocam") << Intervalos{{h("08:00"), h("12:00")}, {h("12:00"), h("17:00")}} << false;
        QTest::newRow("cruzam") << Intervalos{{h("08:00"), h("12:00")}, {h("11:00"), h("13:00")}} << true;
        // An interval whose end is earlier than its start, one crossing midnight, is refused on
        // its own.
        QTest::newRow("meia-noite") << Intervalos{{h("22:00"), h("06:00")}} << true;
        QTest::newRow("dentro") << Intervalos{{h("08:00"), h("17:00")}, {h("10:00"), h("11:00")}} << true;
        // Containment is refused whichever interval comes first, so the rule does not depend on
        // input order.
        QTest::newRow("dentro, ordem inversa") << Intervalos{{h("10:00"), h("11:00")}, {h("08:00"), h("17:00")}} << true;
        QTest::newRow("idênticos") << Intervalos{{h("08:00"), h("12:00")}, {h("08:00"), h("12:00")}} << true;
        QTest::newRow("mesmo início") << Intervalos{{h("08:00"), h("12:00")}, {h("08:00"), h("10:00")}} << true;
        QTest::newRow("separados") << Intervalos{{h("13:00"), h("17:00")}, {h("07:00"), h("11:00")}} << false;
        // An empty list has nothing to overlap and is accepted.
        QTest::newRow("vazio") << Intervalos{} << false;
    }
    void sobreposicao()
    {
        QFETCH(Intervalos, intervalos);
        QFETCH(bool, recusa);
        // VerificarSobreposicao returns true when the intervals must be refused.
        QCOMPARE(VerificarSobreposicao(intervalos), recusa);
    }

    void registradaComSeusPadroes()
    {
        // RegistrarCadastros makes the window class findable by name with a create function.
        RegistrarCadastros();
        QVERIFY(mv::findFormClass(QStringLiteral("TFMTurnoMaquina")).create != nullptr);
        QTabWidget* abas = f->grpDias->tabWidget();
        QStringList titulos;
        for (int i = 0; i < abas->count(); ++i)
            titulos << abas->tabText(i);
        QCOMPARE(titulos, (QStringList{u"Segunda-feira"_qs, u"Terça-feira"_qs, u"Quarta-feira"_qs, u"Quinta-feira"_qs,
                                       u"Sexta-feira"_qs, u"Sábado"_qs, u"Domingo"_qs}));
        f->acnNovo->trigger();
        // A new shift starts on the first control kind, CONTROLETURNO 1.
        QVERIFY(f->rgpControleTurno->button(0)->isChecked());
        QCOMPARE(f->cdsCadastro->fieldByName(u"CONTROLETURNO").asInteger(), 1);
        // the kind is chosen with a click on its button
        QRadioButton* funcionarios = f->rgpControleTurno->button(1);
        // The click at x = 8 lands on the radio indicator of the second kind, which writes 2 to
        // the record.
        QTest::mouseClick(funcionarios, Qt::LeftButton, {}, QPoint(8, funcionarios->height() / 2));
        QCOMPARE(f->cdsCadastro->fieldByName(u"CONTROLETURNO").asInteger(), 2);
        QVERIFY(funcionarios->isChecked() && !f->rgpControleTurno->button(0)->isChecked());
        QVERIFY(f->lblObservacao->text().startsWith(u"Somente deverão ser cadastrados intervalos produtivos"_qs));
        f->Cancelar();
    }

    void segundaCopiadaParaDiasUteisNumaGravacao()
    {
        ScriptedPresenter presenter;
        f->acnNovo->trigger();
        QTest::mouseClick(f->edtDescricao, Qt::LeftButton, {}, QPoint(5, f->edtDescricao->height() / 2));
        QTest::keyClicks(f->edtDescricao, u"turno c"_qs);
        // two new rows typed one after the other, each cell through its editor
        novoIntervalo(2, u"08:00"_qs, u"12:00"_qs);
        novoIntervalo(2, u"12:00"_qs, u"17:00"_qs);
        QCOMPARE(mostrado(tabela(2)), (QStringList{u"08:00:00-12:00:00"_qs, u"12:00:00-17:00:00"_qs}));
        QVERIFY(f->acnCopiarTurnoDiasUteis->isEnabled());
        presenter.enqueue(mrYes);
        f->acnCopiarTurnoDiasUteis->trigger();
        QVERIFY(presenter.last().text.endsWith(u"para todos os outros dias úteis?"_qs));
        for (int dia : {3, 4, 5, 6})
            QCOMPARE(mostrado(tabela(dia)), (QStringList{u"08:00:00-12:00:00"_qs, u"12:00:00-17:00:00"_qs}));
        // DIA_SEMANA 7 is Saturday, which is not a working day, so it gets no copy.
        QCOMPARE(mostrado(tabela(7)), QStringList());
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TTURNOMQDET"_qs).toInt(), 2); // nothing sent yet
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        const int codigo = f->cdsCadastro->fieldByName(u"CODIGO").asInteger();
        // All ten intervals, two for each of days 2 to 6, reach TTURNOMQDET in the single save,
        // listed by day and then by start time.
        QCOMPARE(m_stand->scalar(u"SELECT group_concat(DIA_SEMANA || ' ' || time(INICIO) || '-' || time(FIM), ',') FROM "
                                 "(SELECT * FROM TTURNOMQDET WHERE COD_TURNOMQ = %1 ORDER BY DIA_SEMANA, INICIO)"_qs.arg(codigo))
                     .toString(),
                 u"2 08:00:00-12:00:00,2 12:00:00-17:00:00,3 08:00:00-12:00:00,3 12:00:00-17:00:00,4 08:00:00-12:00:00,"
                 "4 12:00:00-17:00:00,5 08:00:00-12:00:00,5 12:00:00-17:00:00,6 08:00:00-12:00:00,6 12:00:00-17:00:00"_qs);
    }

    void todosOsDiasSubstituiEEsvaziaComSegundaVazia()
    {
        ScriptedPresenter presenter;
        // Shift 3 has an empty Monday. Copying that to every day replaces its Saturday and Sunday
        // intervals with nothing.
        QVERIFY(f->cdsCadastro->SelectByInc(3));
        f->acnEditar->trigger();
        presenter.enqueue(mrYes);
        f->acnCopiarTurnoTodosDias->trigger();
        QVERIFY(presenter.last().text.endsWith(u"para todos os outros dias da semana?"_qs));
        for (int dia = 1; dia <= 7; ++dia)
            QCOMPARE(mostrado(tabela(dia)), QStringList());
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TTURNOMQDET WHERE COD_TURNOMQ = 3"_qs).toInt(), 0);
    }

    void sobrepostosRecusamAGravacao()
    {
        ScriptedPresenter presenter;
        f->acnNovo->trigger();
        QTest::keyClicks(f->edtDescricao, u"turno d"_qs);
        novoIntervalo(3, u"08:00"_qs, u"12:00"_qs);
        novoIntervalo(3, u"11:00"_qs, u"13:00"_qs);
        // Sunday gets an interval crossing midnight, while Tuesday (3) gets two crossing
        // intervals.
        novoIntervalo(1, u"22:00"_qs, u"06:00"_qs);
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        // Sunday is checked first
        QCOMPARE(presenter.last().text, u"O turno de Domingo se encontra cadastrado com horas sobrepostas."_qs);
        // The refused save leaves the new record in Insert, with its typed intervals still in
        // place.
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
        QCOMPARE(mostrado(tabela(3)), (QStringList{u"08:00:00-12:00:00"_qs, u"11:00:00-13:00:00"_qs}));
        // Nothing from this shift was saved: the description is stored in upper case and no such
        // row exists.
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TTURNOMQ WHERE DESCRICAO = 'TURNO D'"_qs).toInt(), 0);
    }

    void turnoEmUsoNaoEExcluido_data()
    {
        QTest::addColumn<int>("turno");
        QTest::addColumn<QString>("nome");
        // Shift 1 is COD_TURNO_MAQ of TORNO 01, and shift 2 is COD_TURNO of employee ANA.
        QTest::newRow("de uma máquina") << 1 << u"TURNO A"_qs;
        QTest::newRow("de um funcionário") << 2 << u"TURNO B"_qs;
    }
    void turnoEmUsoNaoEExcluido()
    {
        QFETCH(int, turno);
        QFETCH(QString, nome);
        ScriptedPresenter presenter;
        QVERIFY(f->cdsCadastro->SelectByInc(turno));
        f->acnExcluir->trigger();
        QCOMPARE(presenter.count(), 1); // no question follows
        QCOMPARE(presenter.last().text, u"O turno \"%1\" não pode ser excluído, pois esta vinculado ao cadastro de maquina e/ou "
                                        "cadastro de dias de exceção."_qs.arg(nome));
        // The refused shift is still in TTURNOMQ.
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TTURNOMQ WHERE CODIGO = %1"_qs.arg(turno)).toInt(), 1);
    }

    void turnoLivreExcluidoComSeusIntervalos()
    {
        ScriptedPresenter presenter;
        QVERIFY(f->cdsCadastro->SelectByInc(3));
        presenter.enqueue(mrYes);
        f->acnExcluir->trigger();
        // The free shift gets only the usual question, and after the yes both the shift and its
        // two intervals are gone.
        QCOMPARE(presenter.last().text, TFMDBMdiChild::MensagemExcluirPadrao);
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TTURNOMQ WHERE CODIGO = 3"_qs).toInt(), 0);
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TTURNOMQDET WHERE COD_TURNOMQ = 3"_qs).toInt(), 0);
    }
};

QTEST_MAIN(TestFMTurnoMaquina)
#include "tst_fmturnomaquina.moc"
