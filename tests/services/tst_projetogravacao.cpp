// The service editor's save against the stand-in: after a save the editor refreshes only what the
// save changed, and everything it then shows (the tree, the mirror, the Gantt's bars, links and
// tree texts) is what a full reload of the service shows, on the demo service and on a large
// one; the save and the opening cost one request for each thing they read or do.

#include "DataSet.h"
#include "Field.h"
#include "GanttStorage.h"
#include "GanttTreeModel.h"
#include "GanttView.h"
#include "ProjetoFixture.h"
#include "ProjetoGantt.h"
#include "Zarvik.Melvane.Gantt.h"

#include <QtTest>

using mv::data::DataSet;
using mv::data::Field;
using mv::data::FieldType;
using mv::gantt::GanttEvent;

namespace {

// Code and number of the large service; its orders' full codes are built from it, so they run from
// 900/001 to 900/200.
constexpr int kGrande = 900;
// Checked against the opened service in abrirComUmPedidoPorLeitura; with kProcessos processes
// each, the large service holds 2000 processes.
constexpr int kOrdens = 200;
constexpr int kProcessos = 10;

/// The demo rows and a service of 200 orders with ten processes each, chained on the Gantt.
QString fixture()
{
    // Starts from the demo rows, so service 109 and the large one live in the same database;
    // initTestCase skips everything when those rows are empty.
    QString sql = StandInServer::demoRows();
    sql += QStringLiteral("\nINSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, "
                          "DT_ENTRADA, COD_STATUS, PRIORIDADE) VALUES (1, %1, '%1', 'MOLDE GRANDE', 1, 'EMPRESA', 2, "
                          "'2031-06-30 00:00:00', '2031-03-01 08:00:00', 1, 5);\n")
               .arg(kGrande);
    QStringList ordens, processos;
    // One counter gives each process both AUT_ and CODIGO, so the 2000 processes get distinct
    // numbers from 90000 to 91999.
    int aut = 90000;
    for (int o = 1; o <= kOrdens; ++o) {
        // The order number is zero-padded to three digits: o = 7 gives "900/007".
        const QString codigo = QStringLiteral("%1/%2").arg(kGrande).arg(o, 3, 10, QLatin1Char('0'));
        // The day cycles through 1 to 28, so every April and May date is valid: o = 1 gives "02",
        // o = 27 gives "28", o = 28 gives "01".
        const QString dia = QStringLiteral("%1").arg(1 + o % 28, 2, 10, QLatin1Char('0'));
        // Task indexes run from 0 to 199, and each order after the first names the previous
        // order's task index (o - 2) as its predecessor, chaining all 200 bars; the first has
        // NULL.
        ordens << QStringLiteral("(1, %1, %2, '%3', 'ETAPA %2', 1, 2, 'ID%2', %4, 65280, '2031-04-%5 08:00:00', "
                                 "'2031-05-%5 17:00:00', '2031-06-30 00:00:00', %6)")
                      .arg(kGrande)
                      .arg(o)
                      .arg(codigo)
                      .arg(o - 1)
                      .arg(dia)
                      .arg(o > 1 ? QStringLiteral("'%1'").arg(o - 2) : QStringLiteral("NULL"));
        // SEQ steps by ten (10 to 100) and the counter advances with p, so no two processes share
        // a number.
        for (int p = 1; p <= kProcessos; ++p, ++aut)
            processos << QStringLiteral("(1, %1, %2, '%3', %4, %4, %5, 'OPERACAO %6', 4, 1, 2, 2, '02:00:00', 0)")
                             .arg(kGrande)
                             .arg(o)
                             .arg(codigo)
                             .arg(aut)
                             .arg(p * 10)
                             .arg(p);
    }
    // All 200 orders go in one multi-row INSERT, and all processes in another below.
    sql += QStringLiteral("INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, "
                          "PRJ_ID, PRJ_TASKINDEXFIELD, PRJ_LABELCOLOR, DT_INICIO_PRESVISTO, DT_PREV_CON_OS, DT_PREVISTA, "
                          "PREDECESSORAS) VALUES ")
           + ordens.join(QStringLiteral(",\n")) + QStringLiteral(";\n");
    sql += QStringLiteral("INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, "
                          "TAREFA_TITULO, COD_TP_SERVICO, HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS, TOTAL_HRS_TIME, "
                          "FINALIZADO) VALUES ")
           + processos.join(QStringLiteral(",\n")) + QStringLiteral(";\n");
    // Only orders 3 and 7 carry completion figures (25 and 80), so the snapshot covers orders with
    // and without them.
    sql += QStringLiteral("INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL) VALUES "
                          "(1, %1, 3, 25), (1, %1, 7, 80);\n")
               .arg(kGrande);
    return sql;
}

// Byte arrays become hex so binary values compare as text; null becomes "<null>" so it differs
// from an empty string.
QString texto(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

/// Every field of a row: its value and the text shown for it.
QString linha(const DataSet& ds, int r)
{
    QStringList out;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        // Each field adds its stored value and its display text, so a save that changes only the
        // formatting still shows up in the comparison.
        const Field& f = *ds.field(i);
        // Nested dataset fields are skipped; their rows are read through their own datasets in
        // retrato.
        if (f.dataType() == FieldType::DataSet)
            continue;
        out << f.fieldName() + QLatin1Char('=') + texto(ds.valueAt(r, f)) + QLatin1Char('|') + ds.displayTextAt(r, f);
    }
    return out.join(QLatin1Char(';'));
}

void linhas(const QString& nome, const DataSet& ds, QStringList& out)
{
    // A closed dataset gives one "closed" line, while an open empty one gives none, so the two
    // states differ in the snapshot.
    if (!ds.active()) {
        out << nome + QStringLiteral(": closed");
        return;
    }
    for (int r = 0; r < ds.displayRowCount(); ++r)
        out << nome + QLatin1Char(' ') + linha(ds, r);
}

struct Editor {
    // The service is not opened here; each test opens one with fx.abrir.
    Editor() : fx(fixture())
    {
        gantt.resize(1200, 500);
        page = std::make_unique<ProjetoGantt>(fx.c(), gantt);
        // Counts rows added to the mirror; a save that refills it shows up as a count above zero.
        AdicionarEvento(fx.c().MemTbEtapas->events.afterInsert, [this](DataSet&) { ++espelhoInserts; });
    }
    ~Editor() { page.reset(); }

    TProjetoController& c() { return fx.c(); }

    /// What the editor shows of the service: the tree (every order with its details), the mirror,
    /// the completion figures, the Gantt's events and the texts of its tree.
    QStringList retrato()
    {
        QStringList out;
        TProjetoController& e = c();
        linhas(QStringLiteral("servico"), *e.cdsCadastro, out);
        // Pending changes on the service count too, so a save that leaves changes behind differs
        // from a fresh reload.
        out << QStringLiteral("mudancas %1").arg(e.cdsCadastro->changeCount());
        for (int r = 0; r < e.cdsEtapa->displayRowCount(); ++r) {
            // The loop moves the cursor order by order, and process by process below, before
            // reading the datasets nested under them, so both snapshots visit the rows in the same
            // way.
            e.cdsEtapa->setRecNo(r + 1);
            out << QStringLiteral("etapa ") + linha(*e.cdsEtapa, r);
            for (int p = 0; p < e.cdsProcesso->displayRowCount(); ++p) {
                e.cdsProcesso->setRecNo(p + 1);
                out << QStringLiteral("processo ") + linha(*e.cdsProcesso, p);
                linhas(QStringLiteral("instrucao"), *e.cdsInstrucao, out);
            }
            linhas(QStringLiteral("desenho"), *e.cdsDesenhos, out);
            linhas(QStringLiteral("anexo"), *e.cdsAnexos, out);
            linhas(QStringLiteral("terceiro"), *e.cdsServ_te, out);
            linhas(QStringLiteral("percentual"), *e.cdsPercProjeto, out);
        }
        linhas(QStringLiteral("espelho"), *e.MemTbEtapas, out);
        linhas(QStringLiteral("conclusao"), *e.cdsPercConclusao, out);
        mv::gantt::GanttStorage& s = page->dbsEtapas();
        // Bars are taken in the storage's row order, each with its id, task index, ISO dates,
        // caption, colour, completion, message and every custom field.
        for (int r = 0; r < s.eventCount(); ++r) {
            const GanttEvent& ev = *s.ordered(r);
            QStringList v{texto(ev.id()), QString::number(ev.taskIndex()), ev.start().toString(Qt::ISODate),
                          ev.finish().toString(Qt::ISODate), ev.caption(), QString::number(ev.labelColor()),
                          QString::number(ev.complete()), ev.message()};
            for (const QString& campo : s.customFields())
                v << campo + QLatin1Char('=') + texto(ev.customValue(campo));
            // Links are written as successor ids, not as pointers, so the two snapshots can be
            // compared across a reload.
            for (const GanttEvent* sucessor : ev.links())
                v << QStringLiteral("->") + texto(sucessor->id());
            out << QStringLiteral("barra ") + v.join(QLatin1Char(';'));
        }
        // The texts of every column of the Gantt's tree, as shown.
        QAbstractItemModel& arvore = *gantt.ganttView()->model();
        for (int r = 0; r < arvore.rowCount(); ++r) {
            QStringList v;
            for (int col = 0; col < arvore.columnCount(); ++col)
                v << arvore.index(r, col).data(Qt::DisplayRole).toString();
            out << QStringLiteral("arvore ") + v.join(QLatin1Char('|'));
        }
        return out;
    }

    /// The requests the stand-in handled since `desde` entries; a method's signature is asked once
    /// a connection (describe), so those are left out.
    QStringList pedidos(int desde)
    {
        QStringList out;
        const QVector<srv::RequestLogEntry> log = fx.stand().server().log().entries();
        for (int i = desde; i < log.size(); ++i)
            if (log[i].op != QLatin1String("describe"))
                out << log[i].op + QLatin1Char(' ') + log[i].target;
        return out;
    }
    // The log size serves as a mark: pedidos(mark) then returns only the requests made after it.
    int registros() { return int(fx.stand().server().log().entries().size()); }

    ProjetoFixture fx;
    TMvGantt gantt;
    std::unique_ptr<ProjetoGantt> page;
    int espelhoInserts = 0;
};

void editarProcesso(TProjetoController& c)
{
    // Only posted locally, on the first order's first process; the save in the test sends it.
    c.cdsEtapa->first();
    c.cdsProcesso->first();
    c.cdsProcesso->edit();
    c.cdsProcesso->fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("OPERACAO REVISTA"));
    c.cdsProcesso->post();
}

void editarEtapa(TProjetoController& c)
{
    // The second order gets a new description and unit quantity; needs at least two orders, which
    // the test checks.
    c.cdsEtapa->setRecNo(2);
    c.cdsEtapa->edit();
    c.cdsEtapa->fieldByName(u"SUBTITULO").setValue(QStringLiteral("ETAPA REVISTA"));
    c.cdsEtapa->fieldByName(u"QTDE_UN").setValue(3.0);
    c.cdsEtapa->post();
}

void editarServico(TProjetoController& c)
{
    // Left in edit state without a post, so the save itself must post the service.
    c.cdsCadastro->edit();
    c.cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("TÍTULO REVISTO"));
}

void novaEtapa(TProjetoController& c)
{
    // Only the description is set; the other fields of the new order come from the editor.
    c.cdsEtapa->append();
    c.cdsEtapa->fieldByName(u"SUBTITULO").setValue(QStringLiteral("ETAPA NOVA"));
    c.cdsEtapa->post();
}

void excluirEtapa(TProjetoController& c)
{
    // Removes the last order in display order, so the mirror should end one row shorter.
    c.cdsEtapa->setRecNo(c.cdsEtapa->displayRowCount());
    c.cdsEtapa->remove();
}

/// An order another user added to the service meanwhile, and a process edited here.
void etapaDeOutroUsuario(ProjetoFixture& fx, int servico)
{
    fx.stand().exec(QStringLiteral("INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, "
                                   "QTDE_PECAS, PRJ_ID, PRJ_TASKINDEXFIELD) VALUES (1, %1, 999, '%1/999', 'DE OUTRA ESTACAO', "
                                   "1, 1, 'OUTRA', 0)")
                        .arg(servico));
    // The process edit gives the save something of its own to apply.
    editarProcesso(fx.c());
}

} // namespace

class TestProjetoGravacao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (StandInServer::demoRows().isEmpty())
            QSKIP("the demo rows are not in the program's resources");
    }
    void gravarMostraOQueUmaRecargaMostra_data();
    void gravarMostraOQueUmaRecargaMostra();
    void abrirComUmPedidoPorLeitura();
};

void TestProjetoGravacao::gravarMostraOQueUmaRecargaMostra_data()
{
    QTest::addColumn<int>("servico");
    // edicao indexes the edit functions (0 to 4), 5 meaning another user's order; pedidos is an
    // upper bound on the save's requests.
    QTest::addColumn<int>("edicao");
    QTest::addColumn<bool>("espelhoInteiro");
    QTest::addColumn<int>("pedidos");
    // The requests of a save: the apply, the service's recomputation mark, the tree read again;
    // a deleted order adds the removal of its processes and outsourced requests.
    QTest::newRow("demo: a process") << 109 << 0 << false << 3;
    QTest::newRow("demo: an order") << 109 << 1 << false << 3;
    QTest::newRow("demo: the service") << 109 << 2 << false << 3;
    QTest::newRow("demo: a new order") << 109 << 3 << false << 3;
    QTest::newRow("demo: an order deleted") << 109 << 4 << false << 5;
    // The orders read back are not the mirror's: it is refilled whole.
    QTest::newRow("demo: another user's order") << 109 << 5 << true << 3;
    QTest::newRow("large: a process") << kGrande << 0 << false << 3;
    QTest::newRow("large: an order") << kGrande << 1 << false << 3;
    QTest::newRow("large: an order deleted") << kGrande << 4 << false << 5;
    QTest::newRow("large: another user's order") << kGrande << 5 << true << 3;
}

void TestProjetoGravacao::gravarMostraOQueUmaRecargaMostra()
{
    QFETCH(int, servico);
    QFETCH(int, edicao);
    QFETCH(bool, espelhoInteiro);
    QFETCH(int, pedidos);
    Editor e;
    e.fx.abrir(QString::number(servico));
    // More than two orders are needed for editarEtapa's second row and so that a deletion still
    // leaves orders.
    QVERIFY(e.c().cdsEtapa->recordCount() > 2);
    const int ordens = e.c().cdsEtapa->recordCount();
    const std::function<void(TProjetoController&)> edicoes[] = {editarProcesso, editarEtapa, editarServico, novaEtapa,
                                                                 excluirEtapa};
    if (edicao < 5)
        edicoes[edicao](e.c());
    else
        etapaDeOutroUsuario(e.fx, servico);

    // The mark is taken after the edit, so only the save's own requests are counted.
    const int antes = e.registros();
    e.espelhoInserts = 0;
    QVERIFY(e.c().acnGravarExecute());
    QCOMPARE(e.fx.ui().mensagens, QStringList());
    const QStringList feitos = e.pedidos(antes);
    QVERIFY2(feitos.size() <= pedidos, qPrintable(feitos.join(QStringLiteral(", "))));
    // The mirror is refilled only when the orders themselves changed.
    QCOMPARE(e.espelhoInserts > 0, espelhoInteiro);
    // A new order or another user's adds one row and a deletion removes one: service 109 with 6
    // orders expects 7 after novaEtapa and 5 after excluirEtapa.
    const int esperadas = ordens + (edicao == 3 || edicao == 5 ? 1 : edicao == 4 ? -1 : 0);
    QCOMPARE(e.c().MemTbEtapas->recordCount(), esperadas);
    const QStringList depoisDeGravar = e.retrato();

    // A full reload; its snapshot must match the one taken right after the save.
    e.c().Atualizar();
    const QStringList recarregado = e.retrato();
    QCOMPARE(depoisDeGravar.size(), recarregado.size());
    // Compared line by line so a failure names the first line that differs.
    for (int i = 0; i < recarregado.size(); ++i)
        QCOMPARE(depoisDeGravar[i], recarregado[i]);
}

void TestProjetoGravacao::abrirComUmPedidoPorLeitura()
{
    Editor e;
    int antes = e.registros();
    e.fx.abrir(QString::number(kGrande));
    QCOMPARE(e.c().cdsEtapa->recordCount(), kOrdens);
    // The window reads its side datasets once; the service is read once with its completion figures.
    const QStringList primeira = e.pedidos(antes);
    // The first opening also reads the window's side datasets, each at most once, within eight
    // requests.
    QCOMPARE(primeira.count(QStringLiteral("getRecords TSMProjeto.dspCadastro")), 1);
    QCOMPARE(primeira.count(QStringLiteral("getRecords TSMConfiguracao.dspCadastro")), 1);
    QVERIFY(primeira.count(QStringLiteral("getRecords TSMProjeto.dspGrupoRecurso")) <= 1);
    QVERIFY2(primeira.size() <= 8, qPrintable(primeira.join(QStringLiteral(", "))));

    antes = e.registros();
    e.fx.abrir(QStringLiteral("109"));
    // Opening a second service reads only the service and the search; the side datasets are not
    // read again.
    QCOMPARE(e.pedidos(antes),
             QStringList({QStringLiteral("getRecords TSMProjeto.dspCadastro"), QStringLiteral("getRecords TSMSistema.dspPesquisa")}));
    // The demo service 109 has six orders, and the Gantt shows one bar for each.
    QCOMPARE(e.c().cdsEtapa->recordCount(), 6);
    QCOMPARE(e.page->dbsEtapas().eventCount(), 6);
}

QTEST_MAIN(TestProjetoGravacao)
#include "tst_projetogravacao.moc"
