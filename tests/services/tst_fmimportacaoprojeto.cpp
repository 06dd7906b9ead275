// The copy of orders of another service into the open one, through the dialog as the user meets
// it: the title typed, rows picked with the mouse, then the copy into the editor's datasets.

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "ProgramLook.h"
#include "ProjetoFixture.h"
#include "UFMImportacaoProjeto.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Clonagem.h"
#include "Zarvik.Melvane.Grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {

// Service 57 has five orders (task indexes 0-4), 56 none; 60 "D'AVILA" is the source: order 1
// with a drawing and a process with an instruction file, order 2 with an outsourced process whose
// request names its supplier (its time not per batch, which the editor allows no outsourced
// process), order 3 plain.
const char* const kLinhas = R"(
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, COD_STATUS) VALUES
      (1, 56, '56', 'VAZIO', 1, 'CLIENTE', 1, '2030-05-10 00:00:00', 1),
      (1, 57, '57', 'MOLDE', 1, 'CLIENTE', 1, '2030-05-20 00:00:00', 1),
      (1, 60, '60', 'D''AVILA', 1, 'CLIENTE', 1, '2030-06-01 00:00:00', 1),
      (1, 61, '61', 'EIXO A', 1, 'CLIENTE', 1, '2030-06-01 00:00:00', 1),
      (1, 62, '62', 'EIXO B', 1, 'CLIENTE', 1, '2030-06-01 00:00:00', 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_TASKINDEXFIELD, PREDECESSORAS,
                         N_DESENHO) VALUES
      (1, 57, 1, '57/001', 'A', 1, 1, 0, NULL, NULL), (1, 57, 2, '57/002', 'B', 1, 1, 1, NULL, NULL),
      (1, 57, 3, '57/003', 'C', 1, 1, 2, NULL, NULL), (1, 57, 4, '57/004', 'D', 1, 1, 3, NULL, NULL),
      (1, 57, 5, '57/005', 'E', 1, 1, 4, NULL, NULL),
      (1, 60, 1, '60/001', 'CORPO', 2, 2, 0, NULL, 'D-1'), (1, 60, 2, '60/002', 'TAMPA', 1, 1, 1, '0', 'D-2'),
      (1, 60, 3, '60/003', 'PINO', 1, 1, 2, '1', 'D-3');
    INSERT INTO TOS_AUX_DESENHOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 60, 1, 1, 'corpo.pdf', '0123456789ABCDEF0123456789ABCDEF');
    INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO) VALUES
      ('TOS_AUX_DESENHOS', '0123456789ABCDEF0123456789ABCDEF', 'corpo.pdf', X'01'),
      ('TPRO_PRO_ANEXOS', 'AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD', 'torno.nc', X'02');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO, COD_TP_SERVICO,
                          HR_ESTIMADAS_UNI, HR_ESTIMADAS, COD_SERV_TERCEIRO, TP_SERVICO_COMO_SER_TER, TRAVAR_HR_TOTAL, FINALIZADO) VALUES
      (1, 60, 1, '60/001', 9001, 9001, 10, 'TORNEAR', 4, 1, 2, NULL, 0, 0, 0),
      (1, 60, 2, '60/002', 9002, 9002, 10, 'ZINCAR', 1, 1, 1, 1, 1, 0, 0);
    INSERT INTO TPRO_PRO_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_PROCESSO, CODIGO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 60, 1, 9001, 1, 'torno.nc', 'AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD');
    INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, N_SERVICO, COD_OS_COMPLETO, COD_FORNECEDOR, FORNECEDOR,
                          COD_SUB_GRU_SERV_TER, SUB_GRUPO_SERV_TER, ENVIADO) VALUES
      (1, 60, 2, 1, '60', '60/002', 6, 'GALVANO', 1, 'ZINCAGEM', 1);
)";

// Builds one field's values, as strings, from every displayed row in display order, so a whole
// column can be compared at once. The field is looked up once, and each row is read by index
// through valueAt. An empty dataset gives an empty list.
QStringList coluna(mv::data::DataSet& ds, const char* campo)
{
    QStringList out;
    const mv::data::Field& f = ds.fieldByName(QString::fromLatin1(campo));
    for (int r = 0; r < ds.displayRowCount(); ++r)
        out << ds.valueAt(r, f).toString();
    return out;
}

// Reads what the grid's view model shows for the column whose header carries `campo` under
// DataSetModel::FieldNameRole. The check goes by field name, not by column position. If no header
// matches, the list is empty; if several match, their rows are appended one column after another.
QStringList mostradas(TMvGridDBTableView* v, const QString& campo)
{
    QAbstractItemModel* m = v->tableView()->model();
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->data(m->index(r, c)).toString();
    return out;
}

// Clicks the centre of row `linha` in the first column the table does not hide. It passes `mod` so
// that Ctrl can add the row to an existing selection. The click goes to the viewport, where
// QTableView receives mouse presses.
void clicarLinha(TMvGridDBTableView* v, int linha, Qt::KeyboardModifiers mod = {})
{
    QTableView* t = v->tableView();
    int coluna = 0;
    // Precondition: at least one column is shown, since the loop stops only on a column that is
    // not hidden.
    while (t->isColumnHidden(coluna))
        ++coluna;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, mod, t->visualRect(t->model()->index(linha, coluna)).center());
}

// Types a title as a user would: a click to focus, select all and Backspace to clear, the text,
// then Return. The tests below read the dialog's code, title and grid right after this call.
void digitarTitulo(TFMImportacaoProjeto& d, const QString& titulo)
{
    QTest::mouseClick(d.edtTituloProjeto, Qt::LeftButton, {}, d.edtTituloProjeto->rect().center());
    d.edtTituloProjeto->selectAll();
    // Keys go to whatever widget the click focused, not to a fixed pointer, so the focus handling
    // is exercised too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), titulo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Runs `f` and returns the message of the mv::Exception it throws, or "(nada)" if it returns
// normally. Exceptions of any other type propagate to the caller.
QString mensagemDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const mv::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(nada)");
}

} // namespace

// Each slot builds its own ProjetoFixture over kLinhas, so no rows or datasets carry from one test
// to the next. Only the ProgramLook is shared, created before the first slot and destroyed after
// the last.
class TestFMImportacaoProjeto : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramLook> m_look;

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }

    // Opens service 57, whose five orders have task indexes 0-4. It finds service 60 by a title
    // containing a quote and picks two of its orders, bottom first. It then imports and checks
    // that the copies come after the existing five with renumbered keys, predecessors dropped and
    // attachments re-keyed, all without saving.
    void copiaAsEtapasEscolhidas()
    {
        ProjetoFixture f(QString::fromUtf8(kLinhas));
        f.abrir(QStringLiteral("57"));
        TProjetoController& c = f.c();
        // The dialog works on the controller's own header and order datasets, so the import lands
        // directly in what the editor shows.
        TFMImportacaoProjeto d(c.cdsCadastro, c.cdsEtapa, c.dspSistema);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The header fields start on the open service: number 57, title MOLDE.
        QCOMPARE(d.edtNOS->text(), QStringLiteral("57"));
        QCOMPARE(d.edtTitulo->text(), QStringLiteral("MOLDE"));
        // nothing picked yet
        QCOMPARE(mensagemDe([&] { d.ImportarProjeto(); }), QStringLiteral("Nenhuma etapa selecionada!"));

        // a quote typed in the title is searched for; one service: no dialog
        digitarTitulo(d, QStringLiteral("d'avila"));
        // A single match fills code and title at once. The lower-case "d'avila" found D'AVILA, so
        // the match ignores case.
        QCOMPARE(d.edtCodProjeto->text(), QStringLiteral("60"));
        QCOMPARE(d.edtTituloProjeto->text(), QStringLiteral("D'AVILA"));
        // The grid lists service 60's orders in task-index order.
        QCOMPARE(mostradas(d.grdOSView, QStringLiteral("SUBTITULO")), (QStringList{"CORPO", "TAMPA", "PINO"}));

        // picked bottom first: the copies still come in the order the list shows
        clicarLinha(d.grdOSView, 1);
        // Row 1 (TAMPA) is clicked plainly, then row 0 (CORPO) is added with Ctrl, so the picking
        // order is the reverse of the list order.
        clicarLinha(d.grdOSView, 0, Qt::ControlModifier);
        QCOMPARE(d.grdOSView->selectedBookmarks().size(), 2);
        QCOMPARE(d.grdOSView->selectedBookmarks().size(), 2);
        // Any std::exception from the import becomes a test failure carrying its message, instead
        // of ending the run.
        try {
            d.ImportarProjeto();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }

        // The copies follow the list order, CORPO then TAMPA, after A to E.
        QCOMPARE(coluna(*c.cdsEtapa, "SUBTITULO").join(QLatin1Char(',')), QStringLiteral("A,B,C,D,E,CORPO,TAMPA"));
        // Task indexes continue after the target's last one (4), giving 5 and 6 instead of the
        // source's 0 and 1.
        QCOMPARE(coluna(*c.cdsEtapa, "PRJ_TASKINDEXFIELD").mid(5), (QStringList{"5", "6"}));
        // Order codes are renumbered under service 57: the sixth and seventh orders become 57/006
        // and 57/007.
        QCOMPARE(coluna(*c.cdsEtapa, "COD_OS_COMPLETO").mid(5), (QStringList{"57/006", "57/007"}));
        // TAMPA's source predecessor '0' is not carried over, so both copies have an empty
        // PREDECESSORAS.
        QCOMPARE(coluna(*c.cdsEtapa, "PREDECESSORAS").mid(5), (QStringList{"", ""}));
        // Drawing numbers are copied unchanged.
        QCOMPARE(coluna(*c.cdsEtapa, "N_DESENHO").mid(5), (QStringList{"D-1", "D-2"}));

        // Record 6 is the CORPO copy. The drawing, process and instruction datasets read below
        // follow the current order.
        c.cdsEtapa->setRecNo(6);
        const QString desenho = c.cdsDesenhos->fieldByName(u"ANEXO").asString();
        // The copied drawing row's ANEXO is still a 32-character key, but not the source's, so the
        // copy refers to its own stored file.
        QCOMPARE(desenho.size(), 32);
        QVERIFY(desenho.compare(QLatin1String("0123456789ABCDEF0123456789ABCDEF"), Qt::CaseInsensitive) != 0);
        // Only CORPO's process, TORNEAR, sits under the copy, carrying the new order code.
        QCOMPARE(coluna(*c.cdsProcesso, "TAREFA_TITULO"), QStringList{"TORNEAR"});
        QCOMPARE(coluna(*c.cdsProcesso, "COD_OS_COMPLETO"), QStringList{"57/006"});
        // The process's instruction file gets a new key in the same way.
        const QString instrucao = c.cdsInstrucao->fieldByName(u"ANEXO").asString();
        QCOMPARE(instrucao.size(), 32);
        QVERIFY(instrucao.compare(QLatin1String("AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD"), Qt::CaseInsensitive) != 0);

        // the outsourced process has a new request of its own, unsent, with the source's supplier
        c.cdsEtapa->setRecNo(7);
        QCOMPARE(coluna(*c.cdsServ_te, "AUT_"), QStringList{"1"});
        // The request is tied to 57/007 and keeps the supplier GALVANO. ENVIADO becomes 0 even
        // though the source request was sent.
        QCOMPARE(coluna(*c.cdsServ_te, "COD_OS_COMPLETO"), QStringList{"57/007"});
        QCOMPARE(coluna(*c.cdsServ_te, "FORNECEDOR"), QStringList{"GALVANO"});
        QCOMPARE(coluna(*c.cdsServ_te, "ENVIADO"), QStringList{"0"});
        // The copied process refers to the new request by its AUT_ value, 1.
        QCOMPARE(coluna(*c.cdsProcesso, "COD_SERV_TERCEIRO"), QStringList{"1"});
        // and counts its days per batch, as the editor keeps every outsourced process
        QCOMPARE(coluna(*c.cdsProcesso, "TAREFA_TITULO"), QStringList{"ZINCAR"});
        // TRAVAR_HR_TOTAL becomes 1 even though the source row had 0.
        QCOMPARE(coluna(*c.cdsProcesso, "TRAVAR_HR_TOTAL"), QStringList{"1"});
        // nothing saved
        QCOMPARE(f.aplicacoes(), 0);
    }

    // Works on service 56, which has no orders. A blank title must clear the search results, and
    // an import into the empty service must start task indexes at 0.
    void tituloVazioEServicoSemEtapas()
    {
        ProjetoFixture f(QString::fromUtf8(kLinhas));
        f.abrir(QStringLiteral("56"));
        TProjetoController& c = f.c();
        TFMImportacaoProjeto d(c.cdsCadastro, c.cdsEtapa, c.dspSistema);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // "AVILA" matches only service 60, so its three orders fill the grid.
        digitarTitulo(d, QStringLiteral("AVILA"));
        QCOMPARE(d.grdOSView->viewRowCount(), 3);
        // A title of three spaces clears code, title and grid; it is treated as empty, not
        // searched.
        digitarTitulo(d, QStringLiteral("   "));
        QVERIFY(d.edtCodProjeto->text().isEmpty());
        QVERIFY(d.edtTituloProjeto->text().isEmpty());
        QCOMPARE(d.grdOSView->viewRowCount(), 0);

        digitarTitulo(d, QStringLiteral("AVILA"));
        // Only PINO (row 2) is picked. Its source predecessor '1' is dropped, and its index
        // becomes 0, the first in the empty target.
        clicarLinha(d.grdOSView, 2);
        d.ImportarProjeto();
        QCOMPARE(coluna(*c.cdsEtapa, "PRJ_TASKINDEXFIELD"), QStringList{"0"});
        QCOMPARE(coluna(*c.cdsEtapa, "PREDECESSORAS"), QStringList{""});
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot in turn. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestFMImportacaoProjeto)
#include "tst_fmimportacaoprojeto.moc"
