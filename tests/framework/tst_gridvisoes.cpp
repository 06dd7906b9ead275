// The grid's saved views against the stand-in: view keys, save and replace, the default mark,
// names with "&", the views menu built twice, cleaning of nameless columns, unreadable layouts,
// INI export and import, conditional formatting painted through the model, the table-keyed
// operations, and the server keeping every other TINI section out of reach.

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "ModalAnswer.h"
#include "ProviderConnection.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMFormatacaoCondicional.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridLayout.h"
#include "grid/GridProxyModel.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using mv::data::FieldType;

namespace {

// Drives the grid's view operations end to end. init gives each test a new StandInServer with a
// logged-in client. Each test then builds one or two TFMReferencia windows over the three rows
// that linhas returns: table TREFERENCIA, CODIGO and NOME, and rows 1 to 3 named "Item 1" to "Item
// 3". Tests call the grid's Visao methods or trigger its popup actions, then check both the
// widgets and the TINI rows read back by SQL. ScriptedPresenter catches the messages the grid
// shows, and testing::answerModal and testing::answerFileDialog answer input, formatting and file
// dialogs before the action that opens them.
mv::data::DataPacket linhas()
{
    mv::data::DataPacket p;
    p.def.table = QStringLiteral("TREFERENCIA");
    mv::data::FieldDef codigo;
    codigo.name = QStringLiteral("CODIGO");
    codigo.type = FieldType::Integer;
    mv::data::FieldDef nome;
    nome.name = QStringLiteral("NOME");
    nome.type = FieldType::String;
    nome.size = 30;
    p.def.fields = {codigo, nome};
    for (int i = 1; i <= 3; ++i) {
        mv::data::PacketRow r;
        r.values = {i, QStringLiteral("Item %1").arg(i)};
        p.rows.push_back(r);
    }
    return p;
}

} // namespace

// A window as the program builds one: its class name and the view's name make the view key.
class TFMReferencia : public QWidget {
    Q_OBJECT
public:
    // Loads the packet into ds, then builds the grid and one table view bound to source. The
    // view's object name and nomeFormIni feed the view key that chaveDaVisao checks. NOME is set
    // to 150 before grid->loaded(), and 150 is the width the tests treat as designed: "Padrão do
    // Sistema" restores it, and a failed load leaves it.
    explicit TFMReferencia(const QString& nomeFormIni = QString(), const QString& nomeView = QStringLiteral("grdReferenciaTableView"))
    {
        resize(520, 260);
        ds.loadFromPacket(linhas());
        grid = new TMvGrid(this);
        grid->_NomeFormINI = nomeFormIni;
        view = grid->addTableView();
        view->setObjectName(nomeView);
        view->setDataSource(&source);
        view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(150);
        grid->loaded();
        auto* l = new QVBoxLayout(this);
        l->addWidget(grid);
    }

    // ds is declared before source, so it is constructed first and source can take its address in
    // its initializer.
    mv::data::DataSet ds;
    mv::data::DataSource source{&ds};
    // grid is parented to this window; neither pointer is deleted here.
    TMvGrid* grid;
    TMvGridDBTableView* view;
};

// Each private slot is one QtTest case, run between init and cleanup, so m_stand is rebuilt for
// every case. The helpers below read the database through it.
class TestGridVisoes : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInServer> m_stand;

    // Runs sql on the server and returns its single result, so tests can check TINI directly and
    // not only through the grid.
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }
    // the saved views' rows (the demo database has the services' settings in TINI too)
    int visoes() const
    {
        // Counts only sections starting with LG_, with the underscore escaped so LIKE takes it
        // literally, or with GRID;. Rows of other TINI sections never change the count.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TINI WHERE SESSAO LIKE 'LG\\_%' ESCAPE '\\' OR SESSAO LIKE 'GRID;%'")).toInt();
    }
    // NOME's width is the marker for which layout is in force: 150 as designed, or the value a
    // test set before saving.
    int largura(TFMReferencia& f) const { return f.view->findColumnByFieldName(QStringLiteral("NOME"))->width(); }
    // Flattens a menu to its action texts, writing '-' for each separator, so order and separators
    // can be compared in one QCOMPARE.
    static QStringList textos(const QMenu* m)
    {
        QStringList t;
        for (const QAction* a : m->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    }
    // Returns the first action whose text matches exactly, or nullptr.
    static QAction* item(const QMenu* m, const QString& texto)
    {
        for (QAction* a : m->actions())
            if (a->text() == texto)
                return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // A new server for TSMSistema and a logged-in client for every test; the grid's calls and
        // DMClient->dspSistema go through this client.
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), QString(), StandInServer::Setup());
        m_stand->logInClient();
    }
    void cleanup()
    {
        // logOutClient is static and runs while the server still exists; only then is the server
        // destroyed.
        StandInServer::logOutClient();
        m_stand.reset();
    }

    void chaveDaVisao_data()
    {
        QTest::addColumn<QString>("nomeFormIni");
        QTest::addColumn<QString>("nomeView");
        QTest::addColumn<QString>("sessao");
        // With no INI name, the section is LG_ plus the class name, the view name and _0;0. A
        // nonempty nomeFormIni replaces both names after trimming, so "  CFG " with another view
        // still gives LG_CFG_0;0.
        QTest::newRow("classe e visão") << QString() << "grdReferenciaTableView"
                                        << "LG_TFMReferenciagrdReferenciaTableView_0;0";
        QTest::newRow("nome do INI") << "CFG" << "grdReferenciaTableView" << "LG_CFG_0;0";
        QTest::newRow("nome do INI aparado") << "  CFG " << "outraView" << "LG_CFG_0;0";
        // An empty expected section makes the test accept LG_ followed by 32 uppercase hex digits,
        // the MD5 form the row name refers to.
        const QString longo(212, QLatin1Char('x'));
        QTest::newRow("longa: MD5") << longo << "v" << QString();
    }
    void chaveDaVisao()
    {
        QFETCH(QString, nomeFormIni);
        QFETCH(QString, nomeView);
        QFETCH(QString, sessao);
        TFMReferencia f(nomeFormIni, nomeView);
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("A"));
        // Only view A is saved in each row, so the query finds exactly the section written for it.
        const QString gravada = scalar(QStringLiteral("SELECT SESSAO FROM TINI WHERE CHAVE = 'A'")).toString();
        if (sessao.isEmpty())
            QVERIFY2(QRegularExpression(QStringLiteral("^LG_[0-9A-F]{32}$")).match(gravada).hasMatch(), qPrintable(gravada));
        else
            QCOMPARE(gravada, sessao);
    }

    // The inner block destroys the first window before any check. The reopened window therefore
    // starts at 150, and only loading A can bring back 222.
    void salvarDuasVezesSubstitui()
    {
        {
            TFMReferencia f;
            f.grid->VisaoViewSalvar(f.view, QStringLiteral("A"));
            f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(222);
            // Saving under the same name replaces the row: one view row remains, and it holds 222
            // rather than 150.
            f.grid->VisaoViewSalvar(f.view, QStringLiteral("A"));
        }
        QCOMPARE(visoes(), 1);
        TFMReferencia reaberta;
        QCOMPARE(largura(reaberta), 150);
        reaberta.grid->VisaoViewCarregar(reaberta.view, QStringLiteral("A"));
        QCOMPARE(largura(reaberta), 222);
    }

    void padraoUnico()
    {
        TFMReferencia f;
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("A"));
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(301);
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("B"));
        // A stray LG_ULTIMA_VISAO row in the same section does not count as a default mark:
        // VisaoViewExitePadrao still answers false.
        m_stand->exec(QStringLiteral("INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES "
                                     "('LG_TFMReferenciagrdReferenciaTableView_0;0', 'LG_ULTIMA_VISAO', '')"));
        QVERIFY(!f.grid->VisaoViewExitePadrao(f.view));
        f.grid->VisaoViewDefinirPadrao(f.view, QStringLiteral("A"));
        // Marking B after A moves the mark: a single PESQPADRAO row remains, with key B.
        f.grid->VisaoViewDefinirPadrao(f.view, QStringLiteral("B"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TINI WHERE SESSAO LIKE '%PESQPADRAO'")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT CHAVE FROM TINI WHERE SESSAO LIKE '%PESQPADRAO'")).toString(), QStringLiteral("B"));
        QVERIFY(f.grid->VisaoViewExitePadrao(f.view));

        TFMReferencia outra;
        QStringList carregadas;
        outra.grid->OnDepoisCarregarVisao = [&](QObject*, const QString& n) { carregadas << n; };
        QStringList nomes;
        // With the last argument true, listing also loads the default. OnDepoisCarregarVisao fires
        // once, with B, and B's width of 301 appears.
        outra.grid->VisaoViewListar(outra.view, &nomes, true);
        QCOMPARE(nomes, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(carregadas, QStringList{QStringLiteral("B")});
        QCOMPARE(largura(outra), 301);
    }

    // A key holding "_" is no pattern: another view whose key differs there keeps its rows.
    void chaveComCuringasNaoAlcancaOutraVisao()
    {
        // This section differs from this view's LG_CFG_0;0 only where the underscore sits. Read as
        // a LIKE pattern, that underscore would match the X.
        m_stand->exec(QStringLiteral("INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES ('LG_CFGX0;0', 'A', 'x')"));
        TFMReferencia f(QStringLiteral("CFG"));
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("A"));
        f.grid->VisaoViewDefinirPadrao(f.view, QStringLiteral("A"));
        // Two rows: this view's A and the foreign row, which still holds x.
        QCOMPARE(visoes(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT VALOR FROM TINI WHERE SESSAO = 'LG_CFGX0;0'")).toString(), QStringLiteral("x"));
        // Deleting A succeeds once. The second call returns false because A is gone, and the
        // foreign row survives both calls.
        QVERIFY(f.grid->VisaoViewExcluir(f.view, QStringLiteral("A")));
        QVERIFY(!f.grid->VisaoViewExcluir(f.view, QStringLiteral("A")));
        QCOMPARE(visoes(), 1);
    }

    void nomeComEComercial()
    {
        TFMReferencia f;
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(177);
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("Minha visão"));
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(90);
        QStringList antes, depois;
        f.grid->OnAntesCarregarVisao = [&](QObject*, const QString& n) { antes << n; };
        f.grid->OnDepoisCarregarVisao = [&](QObject*, const QString& n) { depois << n; };
        // The name carries the menu accelerator '&'. The before-event gets it as passed, while the
        // load finds "Minha visão" and reports that name afterwards.
        f.grid->VisaoViewCarregar(f.view, QStringLiteral("&Minha visão"));
        QCOMPARE(largura(f), 177);
        QCOMPARE(antes, QStringList{QStringLiteral("&Minha visão")});
        QCOMPARE(depois, QStringList{QStringLiteral("Minha visão")});
        // A name with no saved row fires no after-event, so depois keeps its single entry.
        f.grid->VisaoViewCarregar(f.view, QStringLiteral("Outra"));
        QCOMPARE(depois.size(), 1);
    }

    void menuConstruidoDuasVezes()
    {
        TFMReferencia f;
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("B"));
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("A"));
        // proprios counts the popup's actions before any views menu is built.
        QMenu* menu = f.view->InternalPopup();
        const int proprios = int(menu->actions().size());
        // Built twice on purpose: the second build must leave a single VISOES_ submenu with no
        // repeated entries.
        f.grid->VisaoCriaMenuPopup(f.view, false);
        f.grid->VisaoCriaMenuPopup(f.view, false);
        QCOMPARE(menu->findChildren<QMenu*>(QStringLiteral("VISOES_")).size(), 1);
        QMenu* visoes = menu->findChild<QMenu*>(QStringLiteral("VISOES_"));
        // Saved names follow "Padrão do Sistema" as A then B, though B was saved first. After them
        // come the save, export and import items, split by separators.
        QCOMPARE(textos(visoes), (QStringList{QStringLiteral("Padrão do Sistema"), QStringLiteral("A"), QStringLiteral("B"),
                                               QStringLiteral("-"), QStringLiteral("Salvar visão"), QStringLiteral("-"),
                                               QStringLiteral("Exportar visão"), QStringLiteral("Importar visão")}));
        const QStringList t = textos(menu);
        QCOMPARE(t.count(QStringLiteral("Formatação Condicional")), 1);
        QCOMPARE(t.count(QStringLiteral("Visões")), 1);
        // navigator items first, then their separator, the grid's own items, the views, the formatting
        const int sep = int(t.indexOf(QStringLiteral("-")));
        QVERIFY(sep > 0);
        QCOMPARE(menu->actions().at(sep)->objectName(), QStringLiteral("grdReferenciaTableViewSeparadorVisoes"));
        // The navigator items, their separator, the popup's own items and two more (Visões and the
        // formatting item). For example, 5 navigator items and 3 own items give sep 5 and a size
        // of 5+1+3+2 = 11.
        QCOMPARE(int(t.size()), sep + 1 + proprios + 2);
        QCOMPARE(t.last(), QStringLiteral("Formatação Condicional"));
        QVERIFY(t.contains(QStringLiteral("Localizar")));

        // a disabled navigator item tells so; the menu's opening refreshes the states
        QAction* gravar = nullptr;
        // Only the navigator part, up to the first separator, is searched.
        for (QAction* a : menu->actions().mid(0, sep))
            if (a->text() == QStringLiteral("Gravar"))
                gravar = a;
        QVERIFY(gravar);
        ScriptedPresenter presenter;
        // Forced on so that trigger reaches the handler. The presenter then records the handler's
        // single message, and aboutToShow sets the action back to disabled.
        gravar->setEnabled(true);
        gravar->trigger();
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Essa Função está desabilitada")});
        Q_EMIT menu->aboutToShow();
        QVERIFY(!gravar->isEnabled());

        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Runs only when ZM_CAPTURAS names a folder. The menu and the submenu are opened, then
        // drawn over a grab of the window into grid-visoes-menu.png; no check depends on this.
        if (!qEnvironmentVariableIsEmpty("ZM_CAPTURAS")) {
            menu->popup(f.mapToGlobal(QPoint(120, 60)));
            QTest::qWait(50);
            menu->setActiveAction(visoes->menuAction());
            visoes->popup(menu->mapToGlobal(menu->actionGeometry(visoes->menuAction()).topRight()));
            QTest::qWait(50);
            // The canvas fits the window and both menus side by side, and is 40 pixels taller than
            // the larger of the window and the two menus stacked.
            QImage tela(f.width() + menu->width() + visoes->width(), qMax(f.height(), menu->height() + visoes->height()) + 40,
                        QImage::Format_RGB32);
            tela.fill(Qt::white);
            QPainter p(&tela);
            p.drawPixmap(0, 0, f.grab());
            // Menu positions are global. Mapping them into the window's coordinates places each
            // grab where the menu appeared.
            const QPoint m = f.mapFromGlobal(menu->pos());
            p.drawPixmap(m, menu->grab());
            p.drawPixmap(f.mapFromGlobal(visoes->pos()), visoes->grab());
            p.end();
            tela.save(QDir(qEnvironmentVariable("ZM_CAPTURAS")).filePath(QStringLiteral("grid-visoes-menu.png")));
            visoes->hide();
            menu->hide();
        }
    }

    void salvarPeloMenuPerguntaONome()
    {
        TFMReferencia f;
        f.grid->VisaoCriaMenuPopup(f.view, false);
        QMenu* visoes = f.view->InternalPopup()->findChild<QMenu*>(QStringLiteral("VISOES_"));
        int perguntas = 0;
        QStringList rotulos;
        std::function<bool(QInputDialog&)> responder;
        // The first answer is blank, so the grid asks again. Before returning, the responder
        // queues itself for that second dialog, which it answers with Nova.
        responder = [&](QInputDialog& d) -> bool {
            ++perguntas;
            rotulos << d.labelText();
            if (perguntas == 1) {
                d.setTextValue(QStringLiteral("   "));
                testing::answerModal<QInputDialog>(responder);
            } else {
                d.setTextValue(QStringLiteral("Nova"));
            }
            return true;
        };
        testing::answerModal<QInputDialog>(responder);
        item(visoes, QStringLiteral("Salvar visão"))->trigger();
        // Two prompts show that a name of spaces is refused, not saved.
        QCOMPARE(perguntas, 2);
        QCOMPARE(rotulos.first(), QStringLiteral("Digite o nome da visão (visão salva por usuário):"));
        QCOMPARE(scalar(QStringLiteral("SELECT CHAVE FROM TINI WHERE SESSAO LIKE 'LG%'")).toString(), QStringLiteral("Nova"));
        // Looked up again after saving, the submenu lists Nova.
        visoes = f.view->InternalPopup()->findChild<QMenu*>(QStringLiteral("VISOES_"));
        QVERIFY(item(visoes, QStringLiteral("Nova")));
    }

    void padraoDoSistemaEColunaSemNome()
    {
        TFMReferencia f;
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(400);
        f.view->findColumnByFieldName(QStringLiteral("CODIGO"))->setVisible(false);
        f.grid->VisaoCriaMenuPopup(f.view, false);
        QMenu* visoes = f.view->InternalPopup()->findChild<QMenu*>(QStringLiteral("VISOES_"));
        // "Padrão do Sistema" undoes both changes: NOME goes back to 150 and CODIGO becomes
        // visible again.
        item(visoes, QStringLiteral("Padrão do Sistema"))->trigger();
        QCOMPARE(largura(f), 150);
        QVERIFY(f.view->findColumnByFieldName(QStringLiteral("CODIGO"))->visible());

        // a stored layout naming a column of no field and no caption loses it; absurd widths are capped
        m_stand->exec(QStringLiteral(
            "INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES ('LG_TFMReferenciagrdReferenciaTableView_0;0', 'X', "
            "'{\"format\":\"zm-grid-layout\",\"version\":1,\"columns\":[{\"field\":\"\",\"caption\":\"\"},"
            "{\"field\":\"NOME\",\"caption\":\"Nome\",\"width\":99999999},{\"field\":\"CODIGO\",\"visible\":false}]}')"));
        const int antes = int(f.view->columns().size());
        f.grid->VisaoViewCarregar(f.view, QStringLiteral("X"));
        // The column count is unchanged, so the nameless entry adds nothing. NOME moves first as
        // the layout orders, its width is capped at kMaxWidth, and CODIGO is hidden.
        QCOMPARE(int(f.view->columns().size()), antes);
        for (const mv::GridColumn* c : f.view->columns())
            QVERIFY(!c->fieldName().isEmpty());
        QCOMPARE(f.view->columns().first()->fieldName(), QStringLiteral("NOME"));
        QCOMPARE(largura(f), mv::GridLayout::kMaxWidth);
        QVERIFY(!f.view->findColumnByFieldName(QStringLiteral("CODIGO"))->visible());
    }

    void layoutIlegivelNaoMudaNada_data()
    {
        QTest::addColumn<QString>("valor");
        // Each value is stored as-is under key RUIM. Reading fails at a different stage in each
        // row: parsing, format name, version, filter syntax or colour.
        QTest::newRow("não é JSON") << "{coluna";
        QTest::newRow("outro formato") << "{\"format\":\"x\",\"version\":1}";
        QTest::newRow("versão futura") << "{\"format\":\"zm-grid-layout\",\"version\":9}";
        // This row also sets NOME's width to 5, so a layout applied in part would show in largura.
        QTest::newRow("filtro inválido") << "{\"format\":\"zm-grid-layout\",\"version\":1,\"filter\":\"NOME = = (\","
                                            "\"columns\":[{\"field\":\"NOME\",\"width\":5}]}";
        QTest::newRow("cor inválida") << "{\"format\":\"zm-grid-layout\",\"version\":1,\"rules\":[{\"field\":\"NOME\","
                                         "\"comparison\":\"=\",\"background\":\"nada\"}]}";
    }
    void layoutIlegivelNaoMudaNada()
    {
        QFETCH(QString, valor);
        TFMReferencia f;
        // valor is pasted between single quotes in the SQL, and none of the rows contains a quote.
        m_stand->exec(QStringLiteral("INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES "
                                     "('LG_TFMReferenciagrdReferenciaTableView_0;0', 'RUIM', '%1')").arg(valor));
        ScriptedPresenter presenter;
        bool depois = false;
        f.grid->OnDepoisCarregarVisao = [&](QObject*, const QString&) { depois = true; };
        f.grid->VisaoViewCarregar(f.view, QStringLiteral("RUIM"));
        // One message only, starting with "Erro:", and no after-event. The view is untouched:
        // width 150, no filter and all three rows.
        QCOMPARE(presenter.count(), 1);
        QVERIFY2(presenter.last().text.startsWith(QStringLiteral("Erro:")), qPrintable(presenter.last().text));
        QVERIFY(!depois);
        QCOMPARE(largura(f), 150);
        QVERIFY(f.view->filterCondition().isEmpty());
        QCOMPARE(f.view->viewRowCount(), 3);
    }

    void exportarEImportarIni()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("visao.ini"));
        TFMReferencia f;
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(260);
        // The filter keeps CODIGO 2 and 3, so the importing view must show 2 rows. The rule gives
        // NOME a red colour where it contains "2".
        f.view->setFilterCondition(QStringLiteral("CODIGO > 1"));
        f.view->setFormatRules({mv::GridFormatRule{QStringLiteral("NOME"), mv::GridFormatRule::Comparison::Contains,
                                                   QStringLiteral("2"), QColor(Qt::red), QColor()}});
        f.grid->VisaoCriaMenuPopup(f.view, false);
        QMenu* visoes = f.view->InternalPopup()->findChild<QMenu*>(QStringLiteral("VISOES_"));
        // The file dialog is answered in advance with the path, so export writes there without any
        // window opening.
        testing::answerFileDialog(arquivo);
        item(visoes, QStringLiteral("Exportar visão"))->trigger();
        QVERIFY(QFileInfo::exists(arquivo));

        TFMReferencia outra;
        ScriptedPresenter presenter;
        QStringList nomes;
        outra.grid->OnDepoisCarregarVisao = [&](QObject*, const QString& n) { nomes << n; };
        outra.grid->VisaoCriaMenuPopup(outra.view, false);
        visoes = outra.view->InternalPopup()->findChild<QMenu*>(QStringLiteral("VISOES_"));
        testing::answerFileDialog(arquivo);
        item(visoes, QStringLiteral("Importar visão"))->trigger();
        // Import fires the after-event once with an empty name. The presenter's last message says
        // the view was not saved.
        QCOMPARE(nomes, QStringList{QString()});
        QCOMPARE(largura(outra), 260);
        QCOMPARE(outra.view->viewRowCount(), 2);
        QCOMPARE(outra.view->formatRules(), f.view->formatRules());
        QCOMPARE(presenter.last().text, QStringLiteral("A visão foi importada porém não foi salva. Caso queria manter a "
                                                       "visão no sistema salve utilizando \"Salvar visão\""));

        // A file with a Layout section but a different Format is refused with an "Erro:" message,
        // and the imported width of 260 stays.
        QFile ruim(dir.filePath(QStringLiteral("ruim.ini")));
        QVERIFY(ruim.open(QIODevice::WriteOnly));
        ruim.write("[Layout]\nFormat=outro\n");
        ruim.close();
        outra.grid->ImportarVisaoIni(outra.view, ruim.fileName());
        QVERIFY(presenter.last().text.startsWith(QStringLiteral("Erro:")));
        QCOMPARE(largura(outra), 260);
    }

    void formatacaoCondicionalPintaPeloModelo()
    {
        TFMReferencia f;
        f.grid->VisaoCriaMenuPopup(f.view, false);
        // Scripts the dialog: add one rule row, pick NOME and "=", and type "item 2" in lowercase.
        // Returning true accepts the dialog.
        testing::answerModal<TFMFormatacaoCondicional>([](TFMFormatacaoCondicional& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnAdicionar")), Qt::LeftButton);
            QTableWidget* t = d.Tabela();
            auto* coluna = qobject_cast<QComboBox*>(t->cellWidget(0, 0));
            coluna->setCurrentIndex(coluna->findData(QStringLiteral("NOME")));
            auto* comparacao = qobject_cast<QComboBox*>(t->cellWidget(0, 1));
            comparacao->setCurrentIndex(comparacao->findText(QStringLiteral("=")));
            QTest::keyClicks(qobject_cast<QLineEdit*>(t->cellWidget(0, 2)), QStringLiteral("item 2"));
            return true;
        });
        item(f.view->InternalPopup(), QStringLiteral("Formatação Condicional"))->trigger();
        QCOMPARE(f.view->formatRules().size(), 1);
        const QAbstractItemModel* m = f.view->proxyModel();
        // NOME is the model's second column; CODIGO is column 0.
        const int colunaNome = 1;
        // Row 1 holds "Item 2", so the "=" rule matches despite the lowercase text. It paints
        // yellow there and leaves the display text as it was, while row 0 and column 0 get no
        // background.
        QCOMPARE(m->data(m->index(1, colunaNome), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        QVERIFY(!m->data(m->index(0, colunaNome), Qt::BackgroundRole).isValid());
        QVERIFY(!m->data(m->index(1, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(m->data(m->index(1, colunaNome), Qt::DisplayRole).toString(), QStringLiteral("Item 2"));

        // the layout keeps the rules
        f.grid->VisaoViewSalvar(f.view, QStringLiteral("F"));
        TFMReferencia outra;
        outra.grid->VisaoViewCarregar(outra.view, QStringLiteral("F"));
        QCOMPARE(outra.view->formatRules(), f.view->formatRules());
    }

    void porTabelaPrincipal()
    {
        TFMReferencia f;
        TMvClientDataSet tabela;
        tabela.setTableName(QStringLiteral("tref.db"));
        // With a main table set, the table-keyed calls use section GRID;0 and key TREF;name. The
        // table "tref.db" becomes TREF.
        f.grid->SetTabelaPrincipal(&tabela);
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(188);
        f.grid->SalvaVisao(QStringLiteral("V1"));
        // Saving V1 twice leaves one row.
        f.grid->SalvaVisao(QStringLiteral("V1"));
        QCOMPARE(visoes(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT SESSAO || '|' || CHAVE FROM TINI WHERE SESSAO LIKE 'GRID%'")).toString(), QStringLiteral("GRID;0|TREF;V1"));
        f.view->findColumnByFieldName(QStringLiteral("NOME"))->setWidth(20);
        // A blank name and an unsaved name both return false and keep width 20. V1 returns true
        // and restores 188.
        QVERIFY(!f.grid->CarregaVisao(QStringLiteral("  ")));
        QVERIFY(!f.grid->CarregaVisao(QStringLiteral("V2")));
        QVERIFY(f.grid->CarregaVisao(QStringLiteral("V1")));
        QCOMPARE(largura(f), 188);
        // The current row of ListaVisoes holds the stored key with its table prefix.
        QCOMPARE(f.grid->ListaVisoes()->fieldByName(u"CHAVE").asString(), QStringLiteral("TREF;V1"));
        // Deleting V1 leaves no GRID; or LG_ row.
        f.grid->ExcluirVisao(QStringLiteral("V1"));
        QCOMPARE(visoes(), 0);
    }

    // Whatever the client sends, the views provider reaches no other section of TINI.
    void outraSecaoFicaIntacta()
    {
        // A foreign LG_ row, which is the one row the provider's read below should return.
        m_stand->exec(QStringLiteral("INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES ('LG_X_0;0', 'A', 'v')"));
        // Joins every TINI row in a fixed order, so a change to any row changes the string.
        const QString todas = QStringLiteral("SELECT group_concat(SESSAO || CHAVE || COALESCE(VALOR, ''), '|') FROM "
                                             "(SELECT * FROM TINI ORDER BY SESSAO, CHAVE)");
        const QString antes = scalar(todas).toString();
        // Ensures a row of another section exists; without one, an unchanged snapshot would show
        // nothing.
        QVERIFY(antes.contains(QStringLiteral("SERVIDOR_COLETORINTERVALO_DDO02:00:00")));
        mv::net::ProviderConnection* sistema = DMClient->dspSistema;
        const auto param = [](const char* n, const char* v) {
            return mv::data::Param{QString::fromLatin1(n), FieldType::String, QString::fromLatin1(v)};
        };
        // Each command moves a row into or out of the LG_ sections, touches another section's
        // value, or reaches every row through a wildcard.
        const std::pair<QString, mv::data::Params> comandos[] = {
            {QStringLiteral("UPDATE TINI SET SESSAO = :a WHERE SESSAO = :b"), {param("a", "LG_ROUBADA"), param("b", "SERVIDOR_COLETOR")}},
            {QStringLiteral("UPDATE TINI SET SESSAO = :a WHERE SESSAO LIKE :b"), {param("a", "LG_ROUBADA"), param("b", "%")}},
            {QStringLiteral("UPDATE TINI SET SESSAO = :a WHERE CHAVE = :b"), {param("a", "SERVIDOR_X"), param("b", "A")}},
            {QStringLiteral("DELETE FROM TINI WHERE CHAVE LIKE :c"), {param("c", "%")}},
            {QStringLiteral("UPDATE TINI SET VALOR = :a WHERE SESSAO = :b"), {param("a", "x"), param("b", "SERVIDOR_COLETOR")}},
        };
        // Every command must throw; the snapshot below then shows that none of them changed any
        // row.
        for (const auto& [sql, params] : comandos)
            QVERIFY_THROWS_EXCEPTION(mv::Exception, sistema->execute(QStringLiteral("dspVisoes"), sql, params));
        QCOMPARE(scalar(todas).toString(), antes);

        // reads see only the views; an apply naming another section is refused whole
        TMvClientDataSet cds;
        cds.setRemoteServer(DMClient->dspSistema);
        cds.setProviderName(QStringLiteral("dspVisoes"));
        cds.setNomeTabela(QStringLiteral("TINI"));
        cds.setCommandText(QStringLiteral("SELECT * FROM TINI"));
        cds.open();
        // The provider's read returns only the LG_X_0;0 row, though TINI holds other sections.
        QCOMPARE(cds.recordCount(), 1);
        cds.append();
        cds.fieldByName(u"SESSAO").setValue(QStringLiteral("SERVIDOR_COLETOR"));
        cds.fieldByName(u"CHAVE").setValue(QStringLiteral("QTDE_SERV_INDICADORES"));
        cds.post();
        // The appended row names SERVIDOR_COLETOR, so the whole apply is refused and the snapshot
        // stays equal.
        QVERIFY_THROWS_EXCEPTION(mv::Exception, cds.applyUpdates(0));
        QCOMPARE(scalar(todas).toString(), antes);
    }
};

// QTEST_MAIN supplies main, with a QApplication since these tests build widgets.
QTEST_MAIN(TestGridVisoes)
#include "tst_gridvisoes.moc"
