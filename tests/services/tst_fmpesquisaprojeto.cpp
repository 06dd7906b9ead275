// The service search against the stand-in: the conditions it composes, the one-row shortcut, the
// configured show, hidden tabs, the date captions, and Ok from every tab ending on a service.
// ZM_SCREENSHOT_DIR names a folder for a picture of the configured dialog.

#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "LayoutControl.h"
#include "ProgramLook.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UFMPesquisaProjeto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using mv::data::FieldType;

namespace {

const char* const kLinhas = R"(
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, DT_ENTRADA) VALUES
      (1, 57, '0057', 'D''AVILA', 1, '2025-05-01 00:00:00', '2025-04-01 00:00:00'),
      (1, 58, '0058', 'EIXO', 1, '2025-05-20 00:00:00', '2025-04-02 00:00:00'),
      (1, 59, '0059', 'EIXO LONGO', 1, '2025-06-01 00:00:00', '2025-04-03 00:00:00');
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO) VALUES
      (1, 57, 1, '0057/001', 'FLANGE CEGO'), (1, 59, 2, '0059/001', 'BUCHA');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, TAREFA_TITULO) VALUES
      (1, 59, 2, 10, 'TORNEAR');
)";

// Builds the three search sources the dialog takes. Services are bound through the server to TOS
// under the provider dspCadastro; orders and processes are declared over TOS_AUX and TPRO_PRO.
// Each is wrapped in a TPesquisa over the one connection `sistema`. Since members are destroyed in
// reverse order of declaration, the TPesquisa pointers go before the datasets and connection they
// were given.
struct Pesquisas {
    explicit Pesquisas(StandInServer& stand)
    {
        // The connection names the server class TSMSistema and uses the server object's
        // connection.
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&stand.connection());
        stand.bind(servicos, QStringLiteral("dspCadastro"), QStringLiteral("TOS"));
        servicos.addField(QStringLiteral("COD_EMPRESA"), FieldType::Integer);
        servicos.addField(QStringLiteral("CODIGO"), FieldType::Integer);
        // Display labels such as "Título" and "Dt. Entrega" are the texts the tests click in
        // lbxServicos.
        servicos.addField(QStringLiteral("N_OS"), FieldType::String, 11).setDisplayLabel(QStringLiteral("Nº do projeto"));
        servicos.addField(QStringLiteral("TITULO"), FieldType::String, 100).setDisplayLabel(QStringLiteral("Título"));
        servicos.addField(QStringLiteral("DT_ENTRADA"), FieldType::DateTime).setDisplayLabel(QStringLiteral("Dt. Entrada"));
        servicos.addField(QStringLiteral("DT_PREVISTA"), FieldType::DateTime).setDisplayLabel(QStringLiteral("Dt. Entrega"));
        // The services dataset opens with no rows. configuracaoVaziaNaoPesquisa relies on it
        // staying empty until a search runs.
        servicos.OpenEmpty();
        declarar(oss, QStringLiteral("TOS_AUX"), QStringLiteral("SUBTITULO"), QStringLiteral("Descrição"));
        declarar(processos, QStringLiteral("TPRO_PRO"), QStringLiteral("TAREFA_TITULO"), QStringLiteral("Processo"));
        // The field list sets the searchable columns in order. N_OS comes first, and
        // configuracaoVaziaNaoPesquisa expects it when a configured field is not found.
        servico = std::make_shared<TPesquisa>(&servicos, QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA"), true, true, &sistema);
        os = std::make_shared<TPesquisa>(&oss, QStringLiteral("SUBTITULO,COD_OS"), true, true, &sistema);
        processo = std::make_shared<TPesquisa>(&processos, QStringLiteral("TAREFA_TITULO,COD_OS"), true, true, &sistema);
    }

    // Gives a dataset its table, CODIGO as the increment field, a COD_OS column labelled "Serviço"
    // and one labelled text column, then creates it. Orders and processes differ only in table,
    // field and label.
    static void declarar(TMvClientDataSet& cds, const QString& tabela, const QString& campo, const QString& rotulo)
    {
        cds.setNomeTabela(tabela);
        cds.setNomeCampoInc(QStringLiteral("CODIGO"));
        cds.addField(QStringLiteral("CODIGO"), FieldType::Integer);
        cds.addField(QStringLiteral("COD_OS"), FieldType::Integer).setDisplayLabel(QStringLiteral("Serviço"));
        cds.addField(campo, FieldType::String, 100).setDisplayLabel(rotulo);
        cds.createDataSet();
    }

    // Creates a new dialog over the same three sources, titled "Pesquisa projeto". The unique_ptr
    // owns it, so one test can make several.
    std::unique_ptr<TFMPesquisaProjeto> dialogo()
    {
        return std::unique_ptr<TFMPesquisaProjeto>(mv::createForm<TFMPesquisaProjeto>(nullptr, servico, os, processo, QStringLiteral("Pesquisa projeto")));
    }

    mv::net::ProviderConnection sistema;
    TMvClientDataSet servicos;
    TMvClientDataSet oss;
    TMvClientDataSet processos;
    // Shared pointers let the dialog and ExecutarPesquisa hold the same search objects the test
    // later inspects, such as servico's record count.
    IPesquisaPtr servico, os, processo;
};

void clicar(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Clicks the list entry whose text equals `texto` exactly. QVERIFY2 returns only from this helper,
// so a missing entry records a failure while the caller carries on.
void clicarItem(QListWidget* lista, const QString& texto)
{
    const auto itens = lista->findItems(texto, Qt::MatchExactly);
    QVERIFY2(!itens.isEmpty(), qPrintable(texto));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(itens.first()).center());
}

// The tab's shown grid column of `campo`, as the view shows it.
QStringList mostrados(TMvGridDBTableView* visao, const QString& campo)
{
    QAbstractItemModel* m = visao->tableView()->model();
    QStringList out;
    // Columns are matched by field name through FieldNameRole, so a hidden or reordered column
    // gives the same result. No match gives an empty list.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->data(m->index(r, c)).toString();
    return out;
}

// Clicks tab `aba` on the tab bar as a user would, then checks that grpTab reports that index. A
// tab that refuses the change fails right here.
void clicarAba(TFMPesquisaProjeto& d, int aba)
{
    QTabWidget* abas = d.grpTab->tabWidget();
    QTabBar* barra = abas->tabBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(aba).center());
    QCOMPARE(d.grpTab->itemIndex(), aba);
}

// The row's first shown cell (the key column is hidden).
QPoint celula(TMvGridDBTableView* visao, int linha)
{
    QTableView* t = visao->tableView();
    int coluna = 0;
    // The scan stops at columnCount, so it cannot run past the model's columns.
    while (coluna < t->model()->columnCount() && t->isColumnHidden(coluna))
        ++coluna;
    return t->visualRect(t->model()->index(linha, coluna)).center();
}

void clicarLinha(TMvGridDBTableView* visao, int linha)
{
    // The click goes to the viewport, where the table takes mouse events, and makes that row
    // current in the tab's grid.
    QTest::mouseClick(visao->tableView()->viewport(), Qt::LeftButton, {}, celula(visao, linha));
}

// A radio button is clicked on its round mark.
void clicarOpcao(QAbstractButton* b)
{
    // x is a fixed 6 px from the left edge; y is the middle of the button's height.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Replaces the search text by typing (focus, select all, Backspace, keys), then clicks Pesquisar.
// An empty `texto` leaves the box cleared, which condicao's empty-text rows use.
void pesquisar(TFMPesquisaProjeto& d, const QString& texto)
{
    d.edtPesquisa->setFocus();
    d.edtPesquisa->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), texto);
    clicar(d.btnPesquisar);
}

} // namespace

// init builds a new server with kLinhas for every test and cleanup drops it, so a test's deletes
// and inserts never reach the next one. ProgramLook lasts the whole run.
class TestFMPesquisaProjeto : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<StandInServer> m_stand;

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    void init() { m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), QString::fromUtf8(kLinhas), StandInServer::Setup()); }
    void cleanup() { m_stand.reset(); }

    // Each row gives a list label, a method button id, the typed text, the condition
    // MontarCondicao must return, and the titles the grid must show. Ids 0-2 read as
    // contains/starts/exact for text fields, and as less/greater/exact for dates. For example,
    // "D'AVILA" with "contains" must give TITULO like '%D''AVILA%', with the quote doubled.
    void condicao_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("metodo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QStringList>("titulos");
        QTest::newRow("contendo com aspas") << "Título" << 0 << "D'AVILA" << "TITULO like '%D''AVILA%'" << QStringList{"D'AVILA"};
        QTest::newRow("iniciando") << "Título" << 1 << "EIXO" << "TITULO like 'EIXO%'" << QStringList{"EIXO", "EIXO LONGO"};
        QTest::newRow("exato") << "Título" << 2 << "EIXO" << "TITULO = 'EIXO'" << QStringList{"EIXO"};
        // Empty text with "contains" gives no condition and all three services; empty text with
        // "exact" gives TITULO = '' and no rows.
        QTest::newRow("vazio contendo: tudo") << "Título" << 0 << "" << "" << QStringList{"D'AVILA", "EIXO", "EIXO LONGO"};
        QTest::newRow("vazio exato: o texto vazio") << "Título" << 2 << "" << "TITULO = ''" << QStringList{};
        // Dates are compared by casting the column to date against the text as typed, dd/mm/yyyy,
        // with a leading space. Before 10/05/2025 only D'AVILA, due 01/05, remains.
        QTest::newRow("entrega menor") << "Dt. Entrega" << 0 << "10/05/2025"
                                       << " CAST( DT_PREVISTA as date) < '10/05/2025'" << QStringList{"D'AVILA"};
        QTest::newRow("entrega maior") << "Dt. Entrega" << 1 << "20/05/2025"
                                       << " CAST( DT_PREVISTA as date) > '20/05/2025'" << QStringList{"EIXO LONGO"};
        // DT_ENTRADA of 02/04/2025 belongs only to EIXO.
        QTest::newRow("entrada igual") << "Dt. Entrada" << 2 << "02/04/2025"
                                       << " CAST( DT_ENTRADA as date) = '02/04/2025'" << QStringList{"EIXO"};
    }

    // Picks the field in the list, clicks the method's radio button, searches, then checks the
    // composed service-tab condition and the titles shown.
    void condicao()
    {
        QFETCH(QString, campo);
        QFETCH(int, metodo);
        QFETCH(QString, texto);
        QFETCH(QString, condicao);
        QFETCH(QStringList, titulos);
        Pesquisas p(*m_stand);
        auto d = p.dialogo();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        clicarItem(d->lbxServicos, campo);
        // button(metodo) looks a button up by its id, so the group's ids must be 0, 1 and 2.
        clicarOpcao(d->MetodosServico->button(metodo));
        QCOMPARE(d->MetodosServico->checkedId(), metodo);
        pesquisar(*d, texto);
        QCOMPARE(d->MontarCondicao(TFMPesquisaProjeto::abaServico), condicao);
        QCOMPARE(mostrados(d->grdPesquisaServicoView, QStringLiteral("TITULO")), titulos);
    }

    // When a date field is picked, the three service-tab method captions become Menor/Maior/Exato,
    // and they switch back for a text field. Picking a field moves the focus to the search box.
    void legendasDeData()
    {
        Pesquisas p(*m_stand);
        auto d = p.dialogo();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        auto textos = [&] {
            QStringList t;
            for (QAbstractButton* b : d->MetodosServico->buttons())
                t << b->text();
            return t;
        };
        QCOMPARE(textos(), (QStringList{"Contendo", "Iniciando", "Exato"}));
        clicarItem(d->lbxServicos, QStringLiteral("Dt. Entrega"));
        QCOMPARE(textos(), (QStringList{"Menor", "Maior", "Exato"}));
        QCOMPARE(QApplication::focusWidget(), d->edtPesquisa);
        clicarItem(d->lbxServicos, QStringLiteral("Título"));
        QCOMPARE(textos(), (QStringList{"Contendo", "Iniciando", "Exato"}));
        // the other tabs keep their captions
        clicarAba(*d, TFMPesquisaProjeto::abaOS);
        QCOMPARE(d->MetodosOS->button(0)->text(), QStringLiteral("Contendo"));
    }

    // ExecutarPesquisa with a predicate matching only EIXO LONGO (59) returns true without showing
    // the dialog, and leaves the services dataset on 59.
    void umServicoDispensaODialogo()
    {
        Pesquisas p(*m_stand);
        TCfgPesquisa cfg;
        cfg.Predicado = QStringLiteral("(TITULO like '%LONGO%')");
        bool mostrou = false;
        // A zero-delay timer fires once the event loop runs. If a modal dialog were open, it would
        // record that and reject it, so an unexpected dialog cannot block the test.
        QTimer::singleShot(0, [&] {
            if (auto* d = QApplication::activeModalWidget()) {
                mostrou = true;
                static_cast<QDialog*>(d)->reject();
            }
        });
        QVERIFY(TFMPesquisaProjeto::ExecutarPesquisa(nullptr, p.servico, p.os, p.processo, QStringLiteral("Pesquisa projeto"), cfg));
        QVERIFY(!mostrou);
        QCOMPARE(p.servicos.fieldByName(u"CODIGO").asInteger(), 59);
    }

    // A predicate matching two services makes the dialog necessary. ConfiguraPesquisa, called
    // before show, sets the text, field, method and hidden tabs, and the search has already run by
    // the time the window is exposed.
    void variosAbremODialogoConfigurado()
    {
        Pesquisas p(*m_stand);
        TCfgPesquisa cfg;
        cfg.Predicado = QStringLiteral("(TITULO like '%EIXO%')");
        cfg.TermoPesquisa = QStringLiteral("EIXO");
        cfg.CampoPesquisa = QStringLiteral("título"); // the list's case-insensitive match
        cfg.MetodoPesquisa = TMetodoPesquisa::Inicia;
        // Tabs 2 and 3 are to be hidden; the checks confirm that tab 2 is hidden and tab 1 is not.
        cfg.DesabilitarAbas = {2, 3};
        // two services: the dialog opens configured and has searched
        auto d = p.dialogo();
        d->ConfiguraPesquisa(cfg);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCOMPARE(mostrados(d->grdPesquisaServicoView, QStringLiteral("TITULO")), (QStringList{"EIXO", "EIXO LONGO"}));
        QCOMPARE(d->edtPesquisa->text(), QStringLiteral("EIXO"));
        QCOMPARE(d->lbxServicos->currentItem()->text(), QStringLiteral("Título"));
        QCOMPARE(d->MetodosServico->checkedId(), int(TMetodoPesquisa::Inicia));
        QVERIFY(!d->grpTab->tabWidget()->isTabVisible(2));
        QVERIFY(d->grpTab->tabWidget()->isTabVisible(1));
        // The picture is saved only when the variable names a folder, and a failed save fails the
        // test.
        if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(d->grab().save(dir + QStringLiteral("/pesquisa-projeto.png")));
    }

    // A configuration whose only setting is the active tab still counts as empty.
    // ConfiguraPesquisa then stays on tab 0, runs no search (zero records) and keeps the services
    // view active.
    void configuracaoVaziaNaoPesquisa()
    {
        Pesquisas p(*m_stand);
        auto d = p.dialogo();
        TCfgPesquisa cfg;
        cfg.AbaAtiva = 1;
        QVERIFY(cfg.IsEmpty());
        d->ConfiguraPesquisa(cfg);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCOMPARE(d->grpTab->itemIndex(), 0);
        QCOMPARE(p.servico->GetTotalRegistros(), 0);
        QCOMPARE(d->grdPesquisa->activeView(), d->grdPesquisaServicoView);
        // a field the list lacks leaves the first one, which the search then uses
        TCfgPesquisa outro;
        outro.CampoPesquisa = QStringLiteral("Não existe");
        outro.TermoPesquisa = QStringLiteral("0058");
        auto d2 = p.dialogo();
        d2->ConfiguraPesquisa(outro);
        d2->show();
        QVERIFY(QTest::qWaitForWindowExposed(d2.get()));
        QCOMPARE(d2->lbxServicos->currentItem()->text(), QStringLiteral("Nº do projeto"));
        // "0058" is searched on N_OS, the fallback field, and finds only EIXO.
        QCOMPARE(mostrados(d2->grdPesquisaServicoView, QStringLiteral("TITULO")), QStringList{"EIXO"});
    }

    // Ok must end on a service. With no rows it shows "Nenhum registro selecionado" and stays
    // open. On the orders tab it looks up the picked order's service, and shows "Serviço não
    // encontrado" while that row is deleted. Once the row is back, Ok closes with mrOk and the
    // services dataset on 57.
    void okTerminaNumServico()
    {
        // presenter.texts() lists the messages raised while the presenter exists, in order.
        ScriptedPresenter presenter;
        Pesquisas p(*m_stand);
        auto d = p.dialogo();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // no rows on the services tab
        clicar(d->btnOk);
        QCOMPARE(presenter.texts(), QStringList{"Nenhum registro selecionado"});
        QVERIFY(d->isVisible());

        clicarAba(*d, TFMPesquisaProjeto::abaOS);
        QCOMPARE(d->grdPesquisa->activeView(), d->grdPesquisaOSView);
        pesquisar(*d, QStringLiteral("FLANGE"));
        QCOMPARE(mostrados(d->grdPesquisaOSView, QStringLiteral("SUBTITULO")), QStringList{"FLANGE CEGO"});
        clicarLinha(d->grdPesquisaOSView, 0);
        // the service went meanwhile
        m_stand->exec(QStringLiteral("DELETE FROM TOS WHERE CODIGO = 57"));
        clicar(d->btnOk);
        QCOMPARE(presenter.texts().last(), QStringLiteral("Serviço não encontrado"));
        QVERIFY(d->isVisible());
        // The service is re-inserted with the same key, so the next Ok finds it.
        m_stand->exec(QStringLiteral("INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA) "
                                     "VALUES (1, 57, '0057', 'D''AVILA', 1, '2025-05-01 00:00:00')"));
        clicar(d->btnOk);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(mrOk));
        QCOMPARE(p.servicos.fieldByName(u"CODIGO").asInteger(), 57);
    }

    // On the processes tab, a double click on the found TORNEAR row ends the dialog with mrOk and
    // moves the services dataset to that process's service, 59.
    void okNoProcesso()
    {
        Pesquisas p(*m_stand);
        auto d = p.dialogo();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        clicarAba(*d, TFMPesquisaProjeto::abaProcesso);
        pesquisar(*d, QStringLiteral("TORN"));
        // The single click makes the row current before the double click.
        clicarLinha(d->grdPesquisaProcessoView, 0);
        QTest::mouseDClick(d->grdPesquisaProcessoView->tableView()->viewport(), Qt::LeftButton, {},
                           celula(d->grdPesquisaProcessoView, 0));
        QCOMPARE(d->result(), int(mrOk));
        QCOMPARE(p.servicos.fieldByName(u"CODIGO").asInteger(), 59);
    }
};

QTEST_MAIN(TestFMPesquisaProjeto)
#include "tst_fmpesquisaprojeto.moc"
