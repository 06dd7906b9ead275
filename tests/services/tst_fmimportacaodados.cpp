// The import window as a planner meets it, over the stand-in: a file opened through the window
// (the file name answered by script), "Validar", a pick from a yellow cell's list, "Validar"
// again and "Executar"; the validation flag, "Executar" once, the modal result, and the sheet
// the file's data is taken from. ZM_SCREENSHOT_DIR names a folder for a picture of the
// validated service sheet.

#include "DataSet.h"
#include "Field.h"
#include "ProgramLook.h"
#include "ProjetoFixture.h"
#include "Ribbon.h"
#include "ScriptedPresenter.h"
#include "SheetFiles.h"
#include "SheetView.h"
#include "SpreadsheetWidget.h"
#include "UFMImportacaoDados.h"
#include "UImportacaoOS.h"
#include "UImportacaoServico.h"
#include "ULayoutImportacaoOS.h"
#include "URegraImportacaoOS.h"
#include "URegraImportacaoServico.h"
#include "Workbook.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using mv::sheet::Workbook;

namespace {

// Seeds the fixture's database. The four clients give the match cases the tests use. "ACM" finds
// only 'ACME LTDA' (code 2). "SILVA" finds two names (codes 3 and 4). "ZZZ" finds none. Order 57
// is the highest CODIGO seeded, so later queries take CODIGO > 57 as the orders the import
// created.
const char* const kLinhas = R"(
    DELETE FROM TCLIENTE;
    INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_CLIENTE) VALUES
      (1, 1, 'ALFA', 1), (1, 2, 'ACME LTDA', 1), (1, 3, 'SILVA E FILHOS', 1), (1, 4, 'SILVA METAL', 1);
    INSERT INTO TPRODUTO (CODIGO, CODIGO_INTERNO, NOME, N_OS_ESTRUTURA) VALUES (1, 'P-001', 'EIXO', '10');
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, COD_STATUS) VALUES
      (1, 10, '10', 'ESTRUTURA EIXO', 1, 'ALFA', 1, '2025-01-01 00:00:00', 1),
      (1, 57, '57', 'MOLDE', 1, 'ALFA', 3, '2025-03-20 00:00:00', 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_TASKINDEXFIELD) VALUES
      (1, 10, 1, '10/001', 'CORPO', 2, 2, 0), (1, 57, 1, '57/001', 'BASE', 1, 3, 0);
)";

// Answers the spreadsheet's file questions with names the test sets beforehand instead of showing
// a dialog. Every filter offered on open is kept, so the test can check what the window asked for.
class Arquivos : public mv::sheet::FileNameAsker {
public:
    QString openFileName(QWidget*, const QString&, const QString& filter) override
    {
        // Appended on every call, so filtros.last() is the filter of the most recent open.
        filtros << filter;
        return abrir;
    }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return salvar; }
    // Both start empty; each test sets abrir or salvar before clicking the button that asks.
    QString abrir, salvar;
    QStringList filtros;
};

// A file with these sheets, each of rows of texts.
QString escrever(const QTemporaryDir& dir, const QString& nome, const QList<QPair<QString, QList<QStringList>>>& folhas)
{
    // Built in memory, then written once at the end, so the file holds only the sheets and texts
    // given.
    Workbook livro;
    for (int i = 0; i < folhas.size(); ++i) {
        // The first pair reuses the workbook's own sheet: clear renames it, and the comma operator
        // yields activeSheet(). Later pairs are appended with addSheet, in the order given.
        mv::sheet::Sheet& s = i == 0 ? (livro.clear(folhas[i].first), livro.activeSheet()) : livro.addSheet(folhas[i].first);
        // Empty strings are skipped, so those cells stay unset. For example, {"", "FLANGE", "1",
        // "", "11/06/2025"} leaves columns 0 and 3 of that row blank.
        for (int r = 0; r < folhas[i].second.size(); ++r)
            for (int c = 0; c < folhas[i].second[r].size(); ++c)
                if (!folhas[i].second[r][c].isEmpty())
                    s.setText(r, c, folhas[i].second[r][c]);
    }
    // The path lies in the caller's QTemporaryDir; the file name's extension is passed on
    // unchanged to writeWorkbook.
    const QString caminho = dir.filePath(nome);
    mv::sheet::writeWorkbook(livro, caminho);
    return caminho;
}

// Clicks like a user: first the ribbon tab whose visible text matches, then the tool button found
// by object name. The button must be visible, which it is only on its own tab.
void clicarBotao(TFMImportacaoDados& w, const QString& aba, const char* botao)
{
    QTabBar* abas = w.RibbonWidget->tabBar();
    // Clicks every tab whose text matches. If none matches, the current tab stays.
    for (int i = 0; i < abas->count(); ++i)
        if (abas->tabText(i) == aba)
            QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(i).center());
    auto* b = w.RibbonWidget->findChild<QToolButton*>(QString::fromLatin1(botao));
    // On failure QVERIFY2 marks the test failed and leaves only this helper, without clicking; the
    // message is the button's name.
    QVERIFY2(b && b->isVisible(), botao);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Every cell helper reads through the view the window currently shows, so checks see displayed
// values, not the workbook directly.
QTableView* vista(TFMImportacaoDados& w)
{
    return w.Planilha->currentView();
}

// Edits a cell through the GUI. The click selects it and the double-click opens its editor. Ctrl+A
// selects any old text so the typing replaces it, and Tab commits the edit.
void digitar(TFMImportacaoDados& w, int linha, int coluna, const QString& texto)
{
    QTableView* v = vista(w);
    const QModelIndex i = v->model()->index(linha, coluna);
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    // Waits until an editor has taken focus from the view; without it, the keys would go to the
    // view itself.
    QTRY_VERIFY(QApplication::focusWidget() != v);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), texto);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

QString mostrado(TFMImportacaoDados& w, int linha, int coluna)
{
    // DisplayRole text as the model presents it, which is what the user sees.
    return vista(w)->model()->index(linha, coluna).data().toString();
}

QColor fundo(TFMImportacaoDados& w, int linha, int coluna)
{
    // The colour of the BackgroundRole brush, which the validation uses to mark yellow and red
    // cells.
    return vista(w)->model()->index(linha, coluna).data(Qt::BackgroundRole).value<QBrush>().color();
}

/// Counts the rule's validations.
class RegraContada : public TRegraImportacaoOS {
public:
    using TRegraImportacaoOS::TRegraImportacaoOS;
    // Counts each call, then runs the real validation, so a test can tell whether "Validar"
    // actually revalidated.
    std::shared_ptr<mv::data::DataSet> Validate(mv::data::DataSet& l, mv::sheet::Sheet& s) override
    {
        ++vezes;
        return TRegraImportacaoOS::Validate(l, s);
    }
    // Per instance, starting at zero.
    int vezes = 0;
};

} // namespace

class TestFMImportacaoDados : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramLook> m_look;
    // Shared by all test functions; files written in one test stay there until the test object is
    // destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // One ProgramLook exists for the whole run and is released after the last test.
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }

    // Checks the empty window's header, then three opens: a file that is no spreadsheet, a book
    // whose sheet has another name, and a book that has a sheet named like the layout.
    void cabecalhoEAbrir()
    {
        ScriptedPresenter presenter;
        mv::data::DataSet destino;
        // The window writes into destino through a TImportacaoOS and builds its sheet from that
        // import's layout.
        TFMImportacaoDados w(nullptr, std::make_unique<TImportacaoOS>(&destino));
        Arquivos arquivos;
        // Without this, btnAbrir would show a real file dialog.
        w.Planilha->setFileNameAsker(&arquivos);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Importação de Dados"));
        const Workbook& livro = w.Planilha->workbook();
        QCOMPARE(livro.activeSheet().name(), QStringLiteral("OS"));
        QCOMPARE(livro.activeSheet().text(0, 1), QStringLiteral("Descrição"));
        // Column 8 is the last of the nine header columns listed in cab below.
        QVERIFY(livro.activeSheet().cell(0, 8)->bold);
        QVERIFY(livro.activeSheet().firstRowFrozen());

        // a file that is no spreadsheet: the sheet stays as it was
        QFile lixo(m_dir.filePath(QStringLiteral("lixo.xlsx")));
        // Text under a .xlsx name, so reading it as a workbook fails.
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        lixo.write("nada disso");
        lixo.close();
        arquivos.abrir = lixo.fileName();
        clicarBotao(w, QStringLiteral("Geral"), "btnAbrir");
        // Only the prefix is fixed; the rest of the message varies.
        QVERIFY(presenter.texts().last().startsWith(QStringLiteral("Não foi possível abrir a planilha: ")));
        QCOMPARE(mostrado(w, 0, 1), QStringLiteral("Descrição"));
        QCOMPARE(arquivos.filtros.last(), QStringLiteral("XLSX? files (*.xls*)"));

        // a sheet named otherwise takes the layout's name; coloured headers come back to normal
        const QStringList cab{"Sequência", "Descrição", "Quantidade Unitária", "Predecessora", "Nº do desenho", "Revisão",
                              "Posição", "Data início mais cedo", "Data entrega"};
        // The sheet is named "Folha", not "OS". Row 0 holds the headers; row 1 fills columns 0 to
        // 2.
        arquivos.abrir = escrever(m_dir, QStringLiteral("plan.xlsx"), {{QStringLiteral("Folha"), {cab, {"1", "PECA", "2"}}}});
        clicarBotao(w, QStringLiteral("Geral"), "btnAbrir");
        // Joining with '|' gives the first text only when the list holds one entry, so the valid
        // open showed no message beyond the earlier error.
        QCOMPARE(presenter.texts().join(QLatin1Char('|')), presenter.texts().first());
        QCOMPARE(livro.sheetCount(), 1);
        QCOMPARE(livro.activeSheet().name(), QStringLiteral("OS"));
        QCOMPARE(mostrado(w, 1, 1), QStringLiteral("PECA"));
        QVERIFY(livro.activeSheet().cell(0, 0)->bold);
        // Row 1 holds data, so it is not bold even though the file carried no styles.
        QVERIFY(!livro.activeSheet().cell(1, 0)->bold);

        // a book that has a sheet of the layout's name: that one, nothing renamed
        arquivos.abrir = escrever(m_dir, QStringLiteral("duas.xlsx"),
                                  {{QStringLiteral("Resumo"), {{"nada"}}}, {QStringLiteral("OS"), {cab, {"1", "OUTRA", "3"}}}});
        // "OS" is the second of two sheets; "Resumo" stays first and keeps its name.
        clicarBotao(w, QStringLiteral("Geral"), "btnAbrir");
        QCOMPARE(livro.sheetCount(), 2);
        QCOMPARE(livro.sheet(0).name(), QStringLiteral("Resumo"));
        QCOMPARE(livro.activeSheet().name(), QStringLiteral("OS"));
        QCOMPARE(mostrado(w, 1, 1), QStringLiteral("OUTRA"));
    }

    // Runs exportarEReler once per extension, with the file name in column "nome".
    void exportarEReler_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("xlsx") << "exportada.xlsx";
        QTest::newRow("xls") << "exportada.xls";
    }
    void exportarEReler()
    {
        // what the window shows, typed and opened, comes back from the file it exports
        ScriptedPresenter presenter;
        mv::data::DataSet destino;
        TFMImportacaoDados w(nullptr, std::make_unique<TImportacaoOS>(&destino));
        Arquivos arquivos;
        w.Planilha->setFileNameAsker(&arquivos);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Row 1 gets a sequence and a description holding an apostrophe; row 2 gets a date in
        // column 7.
        digitar(w, 1, 0, QStringLiteral("7"));
        digitar(w, 1, 1, QStringLiteral("PECA D'OURO"));
        digitar(w, 2, 7, QStringLiteral("10/06/2025"));
        QFETCH(QString, nome);
        arquivos.salvar = m_dir.filePath(nome);
        // Removes any file an earlier run left, so the read below sees only this export.
        QFile::remove(arquivos.salvar);
        clicarBotao(w, QStringLiteral("Geral"), "btnExportar");
        // A clean export shows no message.
        QCOMPARE(presenter.count(), 0);
        Workbook lido;
        mv::sheet::readWorkbook(arquivos.salvar, lido);
        QCOMPARE(lido.activeSheet().name(), QStringLiteral("OS"));
        // Rows 0 to 2 across all nine columns must read back exactly as the window displays them.
        for (int r = 0; r <= 2; ++r)
            for (int c = 0; c < 9; ++c)
                QCOMPARE(lido.activeSheet().text(r, c), mostrado(w, r, c));
        if (nome.endsWith(QLatin1String(".xlsx"))) // the .xls reader gives no styles
            QVERIFY(lido.activeSheet().cell(0, 1)->bold);
        // The date comes back as the text typed, not in another format.
        QCOMPARE(lido.activeSheet().text(2, 7), QStringLiteral("10/06/2025"));
    }

    void validarUmaVezPorAlteracao()
    {
        ScriptedPresenter presenter;
        mv::data::DataSet destino;
        // The destination gets its fields and createDataSet before the import runs; recordCount is
        // checked after "Executar".
        destino.addField(QStringLiteral("SUBTITULO"), mv::data::FieldType::String, 100);
        for (const char* c : {"POSICAO_DESENHO", "REVISAO_DESENHO", "PREDECESSORAS", "N_DESENHO"})
            destino.addField(QString::fromLatin1(c), mv::data::FieldType::String, 250);
        destino.addField(QStringLiteral("QTDE_UN"), mv::data::FieldType::Integer);
        destino.addField(QStringLiteral("DT_PREVISTA"), mv::data::FieldType::DateTime);
        destino.addField(QStringLiteral("DT_INICIO_MAIS_CEDO"), mv::data::FieldType::DateTime);
        destino.createDataSet();
        auto regra = std::make_unique<RegraContada>();
        // Kept before the move: the window owns the rule through TImportacaoOS, and the pointer
        // stays valid while w lives.
        RegraContada* contada = regra.get();
        TFMImportacaoDados w(nullptr, std::make_unique<TImportacaoOS>(std::move(regra), std::make_unique<TLayoutImportacaoOS>(), &destino));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        digitar(w, 1, 0, QStringLiteral("1"));
        digitar(w, 1, 1, QStringLiteral("PECA A"));
        // "2a" is no number, so the first "Validar" fails with the message checked below.
        digitar(w, 1, 2, QStringLiteral("2a"));
        clicarBotao(w, QStringLiteral("Importação"), "btnValidar");
        QCOMPARE(presenter.texts().last(), QStringLiteral("O Campo Quantidade Unitária não pode ter caractere especial<< 2a >>"));
        QVERIFY(!w.Validado());
        digitar(w, 1, 2, QStringLiteral("2"));
        clicarBotao(w, QStringLiteral("Importação"), "btnValidar");
        clicarBotao(w, QStringLiteral("Importação"), "btnValidar");
        QVERIFY(w.Validado());
        // Trace: one count from the failed "Validar", one after the fix. The second click with
        // nothing changed does not validate again, so the count is 2.
        QCOMPARE(contada->vezes, 2);
        // an undo is a change too
        w.Planilha->undo();
        QVERIFY(!w.Validado());
        // Redo is a change too, so the next "Validar" runs the rule again and the count goes from
        // 2 to 3.
        w.Planilha->redo();
        clicarBotao(w, QStringLiteral("Importação"), "btnValidar");
        QCOMPARE(contada->vezes, 3);

        // "Executar" once; "No" keeps the window open, then the same rows are never imported again
        presenter.enqueue(mrNo);
        clicarBotao(w, QStringLiteral("Importação"), "btnExecutar");
        QCOMPARE(presenter.texts().last(), QStringLiteral("Importação concluída!\rDeseja sair?"));
        QCOMPARE(destino.recordCount(), 1);
        QVERIFY(!w.acnExecutar->isEnabled());
        // QAction::trigger does nothing on a disabled action, so the record count stays at 1.
        w.acnExecutar->trigger();
        QCOMPARE(destino.recordCount(), 1);
        QVERIFY(w.isVisible());
        // closed otherwise, it still says the rows were imported
        w.reject();
        // Once rows were imported, a close by reject still reports mrOk.
        QCOMPARE(w.result(), int(mrOk));
    }

    void sairSemImportarECancelar()
    {
        mv::data::DataSet destino;
        TFMImportacaoDados w(nullptr, std::make_unique<TImportacaoOS>(&destino));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // No import ran, so leaving through "Sair" reports mrCancel.
        clicarBotao(w, QStringLiteral("Geral"), "btnSair");
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(mrCancel));
    }

    void doisClientesParecidosTerminaEmOk()
    {
        // "ACM" matches "ACME" and "ACME LTDA": the pick of the shorter one stands at the next
        // "Validar", and the import ends with Ok
        ScriptedPresenter presenter;
        // Adds client 5, 'ACME', so "ACM" now matches two names and the cell turns yellow.
        ProjetoFixture f(QString::fromUtf8(kLinhas) + QStringLiteral("INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_CLIENTE) "
                                                                     "VALUES (1, 5, 'ACME', 1);"));
        f.abrir(QStringLiteral("57"));
        // The service import reaches server class TSMSistema over the fixture's own connection, so
        // orders it creates land in the rows f.scalar queries.
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&f.stand().connection());
        TFMImportacaoDados w(nullptr, std::make_unique<TImportacaoServico>(f.c().cdsCadastro, &sistema));
        w.resize(1100, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        digitar(w, 1, 1, QStringLiteral("ROLAMENTO"));
        digitar(w, 1, 2, QStringLiteral("4"));
        digitar(w, 1, 3, QStringLiteral("ACM"));
        digitar(w, 1, 4, QStringLiteral("10/06/2025"));
        clicarBotao(w, QStringLiteral("Importação"), "btnValidar");
        // Only the yellow-cell sentence appears, ending in \r, because no cell is red.
        QCOMPARE(presenter.texts().last(), QStringLiteral("Selecione um cliente na lista de clientes (células amarelas).\r"));
        QCOMPARE(fundo(w, 1, 3), TRegraImportacaoServico::CorVariosClientes());

        QTableView* v = vista(w);
        const QModelIndex amarela = v->model()->index(1, 3);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(amarela).center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(amarela).center());
        // Double-clicking a yellow cell opens a combo box named cellComboBox, which lists the
        // matching names.
        auto* lista = v->findChild<QComboBox*>(QStringLiteral("cellComboBox"));
        QVERIFY(lista);
        const int acme = lista->findText(QStringLiteral("ACME"));
        QVERIFY(acme >= 0);
        QVERIFY(lista->findText(QStringLiteral("ACME LTDA")) >= 0);
        lista->setCurrentIndex(acme);
        // Tab commits the pick into the cell, as in digitar.
        QTest::keyClick(lista, Qt::Key_Tab);
        QCOMPARE(mostrado(w, 1, 3), QStringLiteral("ACME"));

        // mrYes answers "Deseja sair?", so the window closes with mrOk.
        presenter.enqueue(mrYes);
        clicarBotao(w, QStringLiteral("Importação"), "btnExecutar");
        QCOMPARE(presenter.texts().last(), QStringLiteral("Importação concluída!\rDeseja sair?"));
        // After the import the cell no longer carries the yellow colour.
        QVERIFY(!fundo(w, 1, 3).isValid() || fundo(w, 1, 3) != TRegraImportacaoServico::CorVariosClientes());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(mrOk));
        // Only orders created after the seeded 57, as TITULO:COD_CLIENTE. "ROLAMENTO:5" shows that
        // the pick of ACME (code 5) was kept.
        QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(TITULO || ':' || COD_CLIENTE, ' ') FROM "
                                         "(SELECT * FROM TOS WHERE CODIGO > 57 ORDER BY CODIGO)")).toString(),
                 QStringLiteral("ROLAMENTO:5"));
    }

    void servicosDoArquivoAoServidor()
    {
        ScriptedPresenter presenter;
        ProjetoFixture f(QString::fromUtf8(kLinhas));
        f.abrir(QStringLiteral("57"));
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&f.stand().connection());
        TFMImportacaoDados w(nullptr, std::make_unique<TImportacaoServico>(f.c().cdsCadastro, &sistema));
        Arquivos arquivos;
        // Four rows cover the client cases: "ACM" with one match, a blank client, "SILVA" with two
        // matches, and "ZZZ" with none.
        arquivos.abrir = escrever(m_dir, QStringLiteral("servicos.xlsx"),
                                  {{QStringLiteral("Planilha"),
                                    {{"Cód. produto", "Descrição do produto", "Quantidade", "Cliente", "Data entrega"},
                                     {"P-001", "EIXO", "2", "ACM", "10/06/2025"},
                                     {"", "FLANGE", "1", "", "11/06/2025"},
                                     {"X-9", "BUCHA", "3", "SILVA", "12/06/2025"},
                                     {"", "PINO", "1", "ZZZ", "13/06/2025"}}}});
        w.Planilha->setFileNameAsker(&arquivos);
        w.resize(1100, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clicarBotao(w, QStringLiteral("Geral"), "btnAbrir");
        // The file's sheet "Planilha" takes the service layout's name.
        QCOMPARE(w.Planilha->workbook().activeSheet().name(), QStringLiteral("Serviços"));

        clicarBotao(w, QStringLiteral("Importação"), "btnValidar");
        // Both sentences appear, joined by \r, because rows 3 and 4 need attention.
        QCOMPARE(presenter.texts().last(),
                 QStringLiteral("Selecione um cliente na lista de clientes (células amarelas).\rClientes não cadastrados (células vermelhas)."));
        // A single match fills the cell at once: "ACM" becomes ACME LTDA.
        QCOMPARE(mostrado(w, 1, 3), QStringLiteral("ACME LTDA"));
        QCOMPARE(fundo(w, 3, 3), TRegraImportacaoServico::CorVariosClientes());
        QCOMPARE(fundo(w, 4, 3), TRegraImportacaoServico::CorNaoCadastrado());
        // The picture is saved only when ZM_SCREENSHOT_DIR is set and not empty.
        if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(w.grab().save(dir + QStringLiteral("/importacao-servicos.png")));

        // the yellow cell offers its names; the pick goes into that row
        QTableView* v = vista(w);
        const QModelIndex amarela = v->model()->index(3, 3);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(amarela).center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(amarela).center());
        auto* lista = v->findChild<QComboBox*>(QStringLiteral("cellComboBox"));
        QVERIFY(lista);
        QStringList itens;
        for (int i = 0; i < lista->count(); ++i)
            itens << lista->itemText(i);
        // The two matches in order, then an empty entry last.
        QCOMPARE(itens, (QStringList{"SILVA E FILHOS", "SILVA METAL", ""}));
        // Index 1 is SILVA METAL, client code 4.
        lista->setCurrentIndex(1);
        QTest::keyClick(lista, Qt::Key_Tab);
        QCOMPARE(mostrado(w, 3, 3), QStringLiteral("SILVA METAL"));
        // The pick is a change, so the earlier validation no longer holds.
        QVERIFY(!w.Validado());
        // the other cells edit as text
        digitar(w, 4, 3, QStringLiteral("ALFA"));
        // The red cell, now ALFA, must show no visible combo box.
        QVERIFY(!v->findChild<QComboBox*>(QStringLiteral("cellComboBox")) || !v->findChild<QComboBox*>(QStringLiteral("cellComboBox"))->isVisible());

        presenter.enqueue(mrYes);
        clicarBotao(w, QStringLiteral("Importação"), "btnExecutar");
        QCOMPARE(presenter.texts().last(), QStringLiteral("Importação concluída!\rDeseja sair?"));
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(mrOk));
        // Trace of each row's client: EIXO → ACME LTDA (code 2), FLANGE → 1 with a blank client,
        // BUCHA → SILVA METAL (code 4), PINO → ALFA (code 1).
        QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(TITULO || ':' || COD_CLIENTE, ' ') FROM "
                                         "(SELECT * FROM TOS WHERE CODIGO > 57 ORDER BY CODIGO)")).toString(),
                 QStringLiteral("EIXO:2 FLANGE:1 BUCHA:4 PINO:1"));
        // Only one of the four new orders got a TOS_AUX row.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS > 57")).toInt(), 1);
    }
};

// Creates the application, then runs each private slot as a test in the order declared, with
// exportarEReler once per row of its _data slot.
QTEST_MAIN(TestFMImportacaoDados)
#include "tst_fmimportacaodados.moc"
