// The main window and the welcome screen against the stand-in: the menu rows and their find
// field, windows opened by name (registered or not), the administrators' guard, the one-shot
// resource-group warning, the user's skin, the status bar, the single welcome screen and its
// responsive tiles, and the order of the shutdown.

#include "CallContext.h"
#include "CalloutPopup.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "FindTreeView.h"
#include "FormClassRegistry.h"
#include "Guard.h"
#include "ImageList.h"
#include "MdiArea.h"
#include "NavPane.h"
#include "Ribbon.h"
#include "ScriptedPresenter.h"
#include "ShellStandIn.h"
#include "SkinController.h"
#include "SkinGallery.h"
#include "TileBoard.h"
#include "UDMApplication.h"
#include "UFMBemVindo.h"
#include "UFMDialogOkCancelCheck.h"
#include "UFMMainMenu.h"
#include "UFMMdiChild.h"
#include "ZarvikMelvane.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using shelltest::ShellStandIn;

// A window standing for the ones other layers register.
class TFMJanelaTeste : public TFMMdiChild {
    Q_OBJECT
public:
    // Gives the window the title "Teste" so it can be told apart from the shell's own windows.
    TFMJanelaTeste() { setWindowTitle(QStringLiteral("Teste")); }
    // Optional hook asked on every close request; when left empty the window never objects to
    // closing.
    std::function<bool()> aoFechar;

protected:
    // The base class is asked first, and the && short-circuits, so the hook runs only when the
    // base class would let the window close. The shutdown test counts on this when it counts the
    // hook's calls.
    bool FormCloseQuery() override { return TFMMdiChild::FormCloseQuery() && (!aoFechar || aoFechar()); }
};

namespace {

// Holds the last window any registered factory built; as a QPointer it turns null when that window
// is destroyed, which the shutdown test uses to see the child deleted.
QPointer<TFMJanelaTeste> g_ultima;

// Registers a factory under the given class name that builds a TFMJanelaTeste and records it in
// g_ultima. cleanup unregisters TFMProjeto, TFMEmpresa and TFMConfiguracao, which are the names
// passed here.
void registrar(const QString& nome)
{
    mv::registerFormClass(nome, [] {
        auto* j = mv::createForm<TFMJanelaTeste>();
        g_ultima = j;
        return static_cast<QWidget*>(j);
    });
}

// Despite its name it collects each MDI form's objectName, in the manager's order; tests compare
// these lists before and after an action to see whether a window was added.
QStringList titulos(const TFMMainMenu& m)
{
    QStringList out;
    for (QWidget* f : m.MDIManager->forms())
        out << f->objectName();
    return out;
}

} // namespace

// Every test gets a fresh application module and presenter from init and opens the main window
// through abrir. cleanup then tears everything down in a fixed order, so no login, window or class
// registration carries over to the next test.
class TestMainMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any test.
    void initTestCase() { RegistrarUnidades(); }
    void init()
    {
        m_dm = std::make_unique<TDMApplication>();
        m_presenter = std::make_unique<ScriptedPresenter>();
    }
    // The main window goes first, then the client session; only then are the test registrations
    // removed, so each test starts with these classes unregistered. The application module is
    // released last.
    void cleanup()
    {
        m_main.reset();
        DestruirDMClient();
        for (const char* n : {"TFMProjeto", "TFMEmpresa", "TFMConfiguracao"})
            mv::unregisterFormClass(QString::fromLatin1(n));
        m_presenter.reset();
        m_stand.reset();
        m_dm.reset();
    }

    // Checks the menu's data set and its find field. It expects 18 rows, all top-level (ParentId
    // -1), each flattened to "Id|ImageIndex|Caption|FormClass". ImageIndex 9 is shared by
    // "Parceiros de Negócio" and "Departamentos". Typing "rec" leaves record indexes 3 and 4
    // ("Grupos de Recurso", "Recursos"), so the filter does not depend on case.
    void menuRowsAndTheirFindField()
    {
        abrir();
        mv::data::DataSet& cds = *m_main->cdsMainMenu;
        QCOMPARE(cds.recordCount(), 18);
        const QStringList esperadas = {
            "0|4|Serviços|TFMProjeto", "1|9|Parceiros de Negócio|TFMCliente", "2|2|Funcionários|TFMFuncionario",
            "3|6|Grupos de Recurso|TFMGrupoRecurso", "4|5|Recursos|TFMRecurso", "5|12|Grupos de Produto|TFMGrupoProduto",
            "6|11|Produtos|TFMProduto", "7|8|Motivos de Parada|TFMMotivoParada", "8|10|Turnos|TFMTurnoMaquina",
            "9|0|Empresa|TFMEmpresa", "10|1|Usuários|TFMUsuario", "11|13|Dashboard|TFMDashboardProducao",
            "12|7|Configurações|TFMConfiguracao", "13|9|Departamentos|TFMDepartamento",
            "14|17|Grupo Serviço de Terceiro|TFMGrupoServicoTerceiro", "15|16|Referencias|TFMReferencia",
            "16|15|Não Conformidade|TFMGrupoNaoConformidade", "17|19|Gerador de Relatorios|TFMGeradorRelatorioDB"};
        QStringList linhas;
        // Walks the data set from first to eof, checking each row's parent before flattening it.
        for (cds.first(); !cds.eof(); cds.next()) {
            QCOMPARE(cds.fieldByName(u"ParentId").asInteger(), -1);
            linhas << QStringList{cds.fieldByName(u"Id").asString(), cds.fieldByName(u"ImageIndex").asString(),
                                  cds.fieldByName(u"Caption").asString(), cds.fieldByName(u"FormClass").asString()}
                          .join(u'|');
        }
        QCOMPARE(linhas, esperadas);
        // The side menu starts folded.
        QVERIFY(!m_main->NavBar->isExpanded());
        QCOMPARE(m_main->treMainMenu->findEdit()->placeholderText(), QStringLiteral("Digite o texto para pesquisar..."));
        QCOMPARE(m_main->treMainMenu->shownRows().size(), 18);
        m_main->treMainMenu->findEdit()->setText(QStringLiteral("rec"));
        QCOMPARE(m_main->treMainMenu->shownRows(), (QList<int>{3, 4}));
    }

    // For every row the model must give an icon equal to the menu image list's picture at that
    // row's ImageIndex. The picture must not be the list's generic one, and the row, if it is on
    // screen, must really be painted with it.
    void theMenuTreeShowsItsPictures()
    {
        abrir();
        m_main->NavBar->setExpanded(true);
        QTreeView* arvore = m_main->treMainMenu->view();
        QTRY_VERIFY(arvore->isVisible());
        const QAbstractItemModel* visto = arvore->model();
        // These are the ImageIndex values of the 18 rows, in row order.
        const int imagens[] = {4, 9, 2, 6, 5, 12, 11, 8, 10, 0, 1, 13, 7, 9, 17, 16, 15, 19};
        QCOMPARE(visto->rowCount(), 18);
        for (int r = 0; r < visto->rowCount(); ++r) {
            const QModelIndex linha = visto->index(r, 0);
            const QIcon icone = linha.data(Qt::DecorationRole).value<QIcon>();
            QVERIFY2(!icone.isNull(), qPrintable(linha.data().toString()));
            QVERIFY(!m_main->ImageListMenu->isGeneric(imagens[r]));
            QCOMPARE(icone.pixmap(arvore->iconSize()).toImage(), m_main->ImageListMenu->pixmap(imagens[r]).toImage());
            // and the row is painted with it: the picture's place is not one flat colour
            const QRect lugar = arvore->visualRect(linha);
            QCOMPARE(lugar.height(), 35);
            // Rows scrolled past the viewport cannot be grabbed, so only their model data is
            // checked.
            if (!arvore->viewport()->rect().contains(lugar))
                continue; // below the shown rows
            // Grabs a square as tall as the row (35 by 35 pixels) at the row's left, where the
            // icon is drawn. The background is sampled one pixel, two in from the row's right
            // edge, at mid-height.
            const QImage pintado = arvore->viewport()->grab(QRect(lugar.topLeft(), QSize(lugar.height(), lugar.height()))).toImage();
            const QRgb fundo = arvore->viewport()->grab(QRect(lugar.right() - 2, lugar.center().y(), 1, 1)).toImage().pixel(0, 0);
            int desenhados = 0;
            for (int y = 0; y < pintado.height(); ++y)
                for (int x = 0; x < pintado.width(); ++x)
                    desenhados += pintado.pixel(x, y) != fundo;
            // More than 40 of the 1225 grabbed pixels must differ from the background for the icon
            // to count as drawn.
            QVERIFY2(desenhados > 40, qPrintable(linha.data().toString()));
        }
    }

    void theMenuTreeTakesTheSkinsColours()
    {
        abrir(); // JOAO keeps no skin: the dark one
        m_main->NavBar->setExpanded(true);
        QTreeView* arvore = m_main->treMainMenu->view();
        QTRY_VERIFY(arvore->isVisible());
        // Samples the viewport three pixels in from its bottom-right corner, below the rows, where
        // only the tree's background shows.
        const auto fundo = [arvore] {
            const QImage visto = arvore->viewport()->grab().toImage();
            return visto.pixelColor(visto.width() - 3, visto.height() - 3);
        };
        // Brightness under 100 means the dark default skin; after Office2013White it must rise
        // above 200. QTRY waits because the repaint can lag behind the choice.
        QVERIFY2(fundo().value() < 100, qPrintable(fundo().name()));
        m_main->dxSkinChooserGalleryItem->choose(QStringLiteral("Office2013White"));
        QTRY_VERIFY2(fundo().value() > 200, qPrintable(fundo().name()));
    }

    void windowsOpenByNameOrTellTheClassIsMissing()
    {
        abrir();
        const QStringList antes = titulos(*m_main);
        // With TFMProjeto unregistered, runGuarded reports failure and exactly one message names
        // the class. The override cursor must be gone, so no busy cursor is left behind, and no
        // window is added.
        QVERIFY(!mv::runGuarded([&] { m_main->AbrirItemMenu(0); }));
        QCOMPARE(m_presenter->texts(), QStringList{QStringLiteral("Class TFMProjeto not found")});
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(titulos(*m_main), antes);

        registrar(QStringLiteral("TFMProjeto"));
        // a double-click on the row in the opened side menu
        m_main->NavBar->setExpanded(true);
        QTreeView* arvore = m_main->treMainMenu->view();
        QTRY_VERIFY(arvore->isVisible());
        const QModelIndex servicos = arvore->model()->index(0, 0);
        QCOMPARE(servicos.data().toString(), QStringLiteral("Serviços"));
        const QPoint ponto = arvore->visualRect(servicos).center();
        QSignalSpy duplo(arvore, &QAbstractItemView::doubleClicked);
        // A single click comes first so the double click lands on a selected row; the spy must see
        // exactly one doubleClicked.
        QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
        QCOMPARE(duplo.count(), 1);
        QVERIFY(g_ultima);
        // The new window becomes the active one and adds exactly one form.
        QCOMPARE(m_main->MDIManager->activeForm(), g_ultima.data());
        QCOMPARE(m_main->MDIManager->forms().size(), antes.size() + 1);
        // the tile of the same window, and one of a window nobody registered
        TFMBemVindo* bemVindo = TFMBemVindo::Instancia();
        QVERIFY(bemVindo);
        const int abertas = m_main->MDIManager->forms().size();
        // The project tile opens the same class again and adds a second window, so a tile does not
        // reuse an already open one.
        bemVindo->dxTile->tile(QStringLiteral("tilMovimentacaoProjeto"))->click();
        QCOMPARE(m_main->MDIManager->forms().size(), abertas + 1);
        // A tile whose class nobody registered reports through the presenter and opens nothing.
        bemVindo->dxTile->tile(QStringLiteral("tilGerenciamentoST"))->click();
        QCOMPARE(m_presenter->last().text, QStringLiteral("Class TFMGerenciamentoST not found"));
        QCOMPARE(m_main->MDIManager->forms().size(), abertas + 1);
    }

    // Two logins: JOAO, an ordinary user, and CHEFE, an administrator.
    void administratorsOnly_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("abre");
        QTest::newRow("a user") << "JOAO" << "segredo" << false;
        QTest::newRow("an administrator") << "CHEFE" << "chefe" << true;
    }
    void administratorsOnly()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(bool, abre);
        // Both classes are registered so that in the administrator row the four attempts can
        // really open windows.
        registrar(QStringLiteral("TFMEmpresa"));
        registrar(QStringLiteral("TFMConfiguracao"));
        abrir(usuario, senha);
        const int antes = m_main->MDIManager->forms().size();
        TFMBemVindo* bemVindo = TFMBemVindo::Instancia();
        // Menu rows 9 (Empresa) and 12 (Configurações) plus two tiles make four attempts. The
        // administrator gets four windows; the user gets none and four refusal messages.
        // runGuarded's result is not checked, because the outcome is judged by the form count and
        // the messages.
        mv::runGuarded([&] { m_main->AbrirItemMenu(9); });
        mv::runGuarded([&] { m_main->AbrirItemMenu(12); });
        bemVindo->dxTile->tile(QStringLiteral("tilCadastroEmpresa"))->click();
        bemVindo->dxTile->tile(QStringLiteral("tilConfiguracaoDDO"))->click();
        const QString recusa = QStringLiteral("Somente usuários administradores podem acessar esta área.");
        QCOMPARE(m_main->MDIManager->forms().size(), antes + (abre ? 4 : 0));
        const QStringList esperadas = abre ? QStringList() : QStringList{recusa, recusa, recusa, recusa};
        QCOMPARE(m_presenter->texts(), esperadas);
        // values other than 0 and 1 open nothing and say nothing
        QVERIFY(!VerificarAdministrador(2));
    }

    void groupsWithoutResourceAreToldOnce()
    {
        // Seeds two machine groups, TORNO and FRESA, with no resources linked to them.
        m_stand = std::make_unique<ShellStandIn>(QStringLiteral(
            "INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES "
            "(1, 4, 'TORNO', 0, 0), (1, 5, 'FRESA', 0, 0);"));
        // The defaults are the opposite of what the test expects, so a dialog that never appeared
        // cannot pass by accident.
        struct Visto {
            QString caption, texto, check;
            bool okAntes = true, cancelVisivel = true, okDepois = false;
        } visto;
        // The modal handler records what the dialog shows, ticks the check box, checks whether OK
        // became enabled, and then confirms.
        shelltest::whenModal([&](QWidget* w) {
            auto* d = qobject_cast<TFMDialogOkCancelCheck*>(w);
            QVERIFY(d);
            visto = {d->windowTitle(), d->Mensagem(), d->cbCheck->text(), d->btnOk->isEnabled(), d->btnCancel->isVisible()};
            d->cbCheck->click();
            visto.okDepois = d->btnOk->isEnabled();
            d->btnOk->click();
        });
        abrir();
        // Waits up to 5 seconds because the warning comes up after the main window opens, not
        // during abrir.
        QTRY_VERIFY_WITH_TIMEOUT(!visto.caption.isEmpty(), 5000);
        QCOMPARE(visto.caption, QStringLiteral("Mensagem"));
        // The message puts a blank line after its header, then one group per CRLF-separated line,
        // in insertion order.
        QCOMPARE(visto.texto, QStringLiteral("Atenção: O(s) grupo(s) de recurso(s) listado(s) abaixo não possuem vinculo com "
                                             "nenhum recurso: \r\n\r\nTORNO\r\nFRESA"));
        QCOMPARE(visto.check, QStringLiteral("Estou ciente"));
        // OK stays disabled until "Estou ciente" is ticked, and there is no Cancel to get past the
        // warning.
        QVERIFY(!visto.okAntes);
        QVERIFY(!visto.cancelVisivel);
        QVERIFY(visto.okDepois);
        // The warning uses its own dialog, so nothing goes through the presenter.
        QCOMPARE(m_presenter->count(), 0);
    }

    void aFailingGroupCheckIsShownAndTheWindowGoesOn()
    {
        // Replaces the group check's server method with one that always throws.
        m_stand = std::make_unique<ShellStandIn>(QString(), [](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
            methods.add(QStringLiteral("TSMGrupoRecurso.VerificarMaquinaVinculada"), {},
                        [](srv::CallContext&) { throw mv::Exception(QStringLiteral("Tabela indisponível.")); });
        });
        abrir();
        // The failure surfaces as exactly one "Erro" message carrying the thrown text. The main
        // window stays up and the welcome screen can still be opened.
        QTRY_COMPARE_WITH_TIMEOUT(m_presenter->count(), 1, 5000);
        QCOMPARE(m_presenter->captions(), QStringList{QStringLiteral("Erro")});
        QVERIFY(m_presenter->last().text.contains(QStringLiteral("Tabela indisponível.")));
        QVERIFY(m_main->isVisible());
        m_main->acnBemVindo->trigger();
        QVERIFY(TFMBemVindo::Instancia());
    }

    // The user's skin is read from the MAC column of CSENHA. An empty value, or one that is not a
    // known skin name, falls back to Office2016Dark.
    void theUsersSkin_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("skin");
        QTest::newRow("none stored") << "" << "Office2016Dark";
        QTest::newRow("the program's own") << "FoggyZarvik" << "FoggyZarvik";
        // the column may hold a machine address written by another program
        QTest::newRow("not a skin") << "00-1A-2B" << "Office2016Dark";
    }
    void theUsersSkin()
    {
        QFETCH(QString, mac);
        QFETCH(QString, skin);
        m_stand = std::make_unique<ShellStandIn>();
        // Writes the row's value straight into the SQL; the values come only from the data rows
        // above.
        m_stand->exec(QStringLiteral("UPDATE CSENHA SET MAC = '%1' WHERE NOME = 'JOAO'").arg(mac));
        abrir();
        QCOMPARE(m_dm->SkinController->skinName(), skin);
        QCOMPARE(m_main->dxSkinChooserGalleryItem->currentSkin(), skin);
    }

    // Picking a skin in the gallery applies it to the controller and the ribbon, stores it in the
    // user's MAC column and shows no message.
    void aSkinPickedIsStoredAndApplied()
    {
        abrir();
        // The program's own skin must appear in the gallery menu next to the stock ones.
        QVERIFY(m_main->dxSkinChooserGalleryItem->menu()->findChild<QAction*>(QStringLiteral("FoggyZarvik")));
        m_main->dxSkinChooserGalleryItem->choose(QStringLiteral("Office2010Blue"));
        QCOMPARE(m_dm->SkinController->skinName(), QStringLiteral("Office2010Blue"));
        // the ribbon takes the skin's style and colour scheme with the rest of the window
        QCOMPARE(m_main->RibbonWidget->colorSchemeName(), QStringLiteral("Office2010Blue"));
        QCOMPARE(m_main->RibbonWidget->ribbonStyle(), mv::RibbonStyle::Office2010);
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT MAC FROM CSENHA WHERE NOME = 'JOAO'")).toString(),
                 QStringLiteral("Office2010Blue"));
        QCOMPARE(m_presenter->count(), 0);
    }

    void statusBar()
    {
        abrir();
        // Panel 0 shows the program name and version; panel 1 shows the key.
        QCOMPARE(m_main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusBarPainel0"))->text(),
                 QStringLiteral("Zarvik Melvane v.0.0.50"));
        QLabel* chave = m_main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusBarPainel1"));
        QCOMPARE(chave->text(), QStringLiteral("Chave: 000.000.001"));
        // A key made only of blanks leaves the panel empty rather than showing the blanks.
        TWidgetStatusBar(m_main->StatusBar).SetChave(QStringLiteral("  "));
        QCOMPARE(chave->text(), QString());
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Zarvik Melvane"));
        QCOMPARE(m_main->lblUsuario->text(), QStringLiteral("JOAO DA SILVA"));
    }

    void theBarsShowTheSharedPictures()
    {
        abrir();
        // the status bar's panels with pictures of the 16-pixel list
        const int figuras[] = {16, 13};
        for (int i = 0; i < 2; ++i) {
            auto* imagem = m_main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusBarImagem%1").arg(i));
            QVERIFY(imagem && imagem->isVisible());
            QCOMPARE(imagem->pixmap().toImage(), m_dm->ImageList16->pixmap(figuras[i]).toImage());
        }
        // the side menu: folded, the 30-pixel picture; open, the 16-pixel one
        QLabel* grupo = m_main->NavBar->imageLabel();
        QVERIFY(!m_main->NavBar->isExpanded());
        QVERIFY(grupo->isVisible());
        // Folded, the side menu's group shows index 14 from the 32-pixel list; after a click on
        // its collapse button it opens and shows index 14 from the 16-pixel list.
        QCOMPARE(grupo->pixmap().toImage(), m_dm->ImageList32->pixmap(14).toImage());
        QTest::mouseClick(m_main->NavBar->collapseButton(), Qt::LeftButton);
        QVERIFY(m_main->NavBar->isExpanded());
        QCOMPARE(grupo->pixmap().toImage(), m_dm->ImageList16->pixmap(14).toImage());
        // the large "Menu" button shows the 30-pixel picture at its size
        QVERIFY(m_main->RibbonWidget->selectTab(QStringLiteral("Sistema")));
        auto* menu = m_main->RibbonWidget->findChild<QToolButton*>(QStringLiteral("btnBemVindo"));
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->iconSize(), QSize(30, 30));
        // Comparing cache keys checks that the button uses the very icon of the list, not just one
        // with equal pixels.
        QCOMPARE(menu->icon().cacheKey(), m_dm->ImageList32->icon(14).cacheKey());
    }

    void theUsersCardOpensTheUsersWindow()
    {
        // Registers the users window under TFMUsuario so that clicking the card has a class to
        // open.
        mv::registerFormClass(QStringLiteral("TFMUsuario"),
                              [] { return static_cast<QWidget*>(mv::createForm<shelltest::TFMUsuarioCadastro>()); });
        abrir(QStringLiteral("CHEFE"), QStringLiteral("chefe"));
        QCOMPARE(m_main->lblUsuario->text(), QStringLiteral("CHEFE DA OFICINA"));
        QVERIFY(!m_main->imgUsuario->pixmap().isNull());
        QEvent entrada(QEvent::Enter);
        // Sending Enter directly to the card group stands for hovering it; the callout must open
        // at 257 by 75 with the user's name, e-mail and department.
        QCoreApplication::sendEvent(m_main->grpUsuario, &entrada);
        QVERIFY(m_main->CalloutPopup->isVisible());
        QCOMPARE(m_main->CalloutPopup->size(), QSize(257, 75));
        QCOMPARE(m_main->lblUsuarioCallout->text(), QStringLiteral("CHEFE DA OFICINA"));
        QCOMPARE(m_main->lblUsuarioEmailCallout->text(), QStringLiteral("chefe@demo.example"));
        QCOMPARE(m_main->lblUsuarioDepartamentoCallout->text(), QStringLiteral("PRODUÇÃO"));
        // Clicking the e-mail label closes the callout and opens the users window.
        QTest::mouseClick(m_main->lblUsuarioEmailCallout, Qt::LeftButton);
        QVERIFY(!m_main->CalloutPopup->isVisible());
        // the users window, on the logged user's own record
        auto* usuarios = dynamic_cast<shelltest::TFMUsuarioCadastro*>(m_main->MDIManager->activeForm());
        // Unregistered before any check can fail, because cleanup does not remove TFMUsuario.
        mv::unregisterFormClass(QStringLiteral("TFMUsuario"));
        QVERIFY(usuarios);
        // The window's data set holds only the logged user's record: CODIGO 12, NOME "CHEFE".
        QCOMPARE(usuarios->cdsCadastro->recordCount(), 1);
        QCOMPARE(usuarios->cdsCadastro->fieldByName(u"CODIGO").asInteger(), 12);
        QCOMPARE(usuarios->cdsCadastro->fieldByName(u"NOME").asString(), QStringLiteral("CHEFE"));
        QCOMPARE(m_presenter->count(), 0);
    }

    void oneWelcomeScreenAtATime()
    {
        abrir();
        TFMBemVindo* primeira = TFMBemVindo::Instancia();
        QVERIFY(primeira);
        // Right after opening, the welcome screen is the only MDI form, and triggering its action
        // again does not add a second one.
        QCOMPARE(titulos(*m_main), QStringList{QStringLiteral("FMBemVindo")});
        m_main->acnBemVindo->trigger();
        QCOMPARE(titulos(*m_main), QStringList{QStringLiteral("FMBemVindo")});
        QVERIFY(primeira->Fechar());
        // QTRY waits until Instancia and the MDI manager both forget the closed screen; after
        // that, triggering the action builds exactly one new screen.
        QTRY_VERIFY(!TFMBemVindo::Instancia());
        QTRY_VERIFY(m_main->MDIManager->forms().isEmpty());
        m_main->acnBemVindo->trigger();
        QVERIFY(TFMBemVindo::Instancia());
        QCOMPARE(m_main->MDIManager->forms().size(), 1);
        // its "Sair" joins the main "Sistema" tab
        QCOMPARE(m_main->RibbonWidget->currentTab(), QStringLiteral("Sistema"));
    }

    // The rows mark the limits: 1300 by 700 is normal, width 1200 or height 620 is compact, and
    // 1201 by 621 is normal again.
    void responsiveTiles_data()
    {
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<bool>("compacto");
        QTest::newRow("1300 x 700") << QSize(1300, 700) << false;
        QTest::newRow("1200 x 700") << QSize(1200, 700) << true;
        QTest::newRow("1300 x 620") << QSize(1300, 620) << true;
        QTest::newRow("1201 x 621") << QSize(1201, 621) << false;
    }
    void responsiveTiles()
    {
        QFETCH(QSize, tamanho);
        QFETCH(bool, compacto);
        // Builds a welcome screen outside any main window. Before it is shown, a tile carries its
        // full caption.
        std::unique_ptr<TFMBemVindo> b(mv::createForm<TFMBemVindo>());
        QCOMPARE(b->dxTile->tile(QStringLiteral("tilCadastroGrupoRecurso"))->text(), QStringLiteral("Grupos de Recurso"));
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        // Subtracts the frame, so the outer frame, not the client area, ends up at the row's size;
        // QTRY waits for the window system to apply it.
        const QSize borda = b->frameGeometry().size() - b->size();
        b->resize(tamanho - borda);
        QTRY_COMPARE(b->frameGeometry().size(), tamanho);
        QCOMPARE(b->Compacto(), compacto);
        const auto tile = [&](const char* n) { return b->dxTile->tile(QString::fromLatin1(n)); };
        // In compact mode captions shorten, large tiles shrink one step and small ones take
        // pictures drawn for 288 DPI instead of 96. Each group also uses one column block instead
        // of two.
        QCOMPARE(tile("tilCadastroGrupoRecurso")->text(), compacto ? QStringLiteral("Gr. Recurso") : QStringLiteral("Grupo Recurso"));
        QCOMPARE(tile("tilCadastroGrupoProduto")->text(), compacto ? QStringLiteral("Gr. de Produto") : QStringLiteral("Grupo de Produto"));
        QCOMPARE(tile("tilMovimentacaoProjeto")->tileSize(), compacto ? mv::Tile::Size::Regular : mv::Tile::Size::ExtraLarge);
        QCOMPARE(tile("tilClientes")->tileSize(), compacto ? mv::Tile::Size::Small : mv::Tile::Size::Regular);
        QCOMPARE(tile("tilClientes")->iconSourceDpi(), compacto ? 288 : 96);
        QCOMPARE(b->dxTile->groupColumnBlock(), compacto ? 1 : 2);
        // no small tile's text is cut: it fits the tile's width, in the lower half
        for (mv::TileGroup* g : b->dxTile->groups())
            for (mv::Tile* t : g->tiles()) {
                if (t->tileSize() != mv::Tile::Size::Small)
                    continue;
                // Each small tile's text, laid out with the tile's own font and flags, must fit
                // the text area's width and its lower half.
                const QRect area = t->textArea();
                const QRect ocupado = QFontMetrics(t->textFont()).boundingRect(area, t->textFlags(), t->text());
                QVERIFY2(ocupado.width() <= area.width() && ocupado.height() <= area.height() / 2, qPrintable(t->objectName()));
            }
        // Both layouts keep at most five rows.
        QCOMPARE(b->dxTile->maxRows(), 5);
        // no tile of a group covers another
        for (mv::TileGroup* g : b->dxTile->groups())
            for (mv::Tile* a : g->tiles())
                for (mv::Tile* c : g->tiles())
                    QVERIFY2(a == c || !a->geometry().intersects(c->geometry()), qPrintable(a->objectName() + " / " + c->objectName()));
    }

    void aGreyPictureStaysAPictureOnItsTile()
    {
        // Shown at 1300 by 700, which the responsive test places in the normal layout.
        std::unique_ptr<TFMBemVindo> b(mv::createForm<TFMBemVindo>());
        b->resize(1300, 700);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        // the resources' machine is drawn in greys: as a white silhouette it was a plain square
        const QImage visto = b->dxTile->tile(QStringLiteral("tilCadastroRecurso"))->grab().toImage();
        int cinzas = 0;
        for (int y = 0; y < visto.height(); ++y)
            for (int x = 0; x < visto.width(); ++x) {
                const QColor c = visto.pixelColor(x, y);
                // Counts dark grey pixels (saturation under 40, value under 110). More than 20 of
                // them means the picture's greys survived on the tile.
                if (c.hsvSaturation() < 40 && c.value() < 110)
                    ++cinzas;
            }
        QVERIFY2(cinzas > 20, qPrintable(QString::number(cinzas)));
    }

    // Only http and https addresses reach the opener; a file URL, a bare path and another scheme
    // do not.
    void theSiteTileOpensWebAddressesOnly_data()
    {
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<bool>("abre");
        QTest::newRow("https") << "https://www.zarvik.example/" << true;
        QTest::newRow("http") << "http://zarvik.example/suporte" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("a program") << "/usr/bin/xterm" << false;
        QTest::newRow("another scheme") << "smb://servidor/share" << false;
    }
    void theSiteTileOpensWebAddressesOnly()
    {
        QFETCH(QString, endereco);
        QFETCH(bool, abre);
        // The site comes from the ZM_SITE_URL environment variable, and the tile shows it verbatim
        // as its text.
        qputenv("ZM_SITE_URL", endereco.toUtf8());
        QList<QUrl> abertos;
        // DefinirAbridorSite installs a recording opener and returns the previous one, which is
        // put back after the click, along with the environment.
        const auto anterior = TFMBemVindo::DefinirAbridorSite([&](const QUrl& u) { abertos << u; });
        std::unique_ptr<TFMBemVindo> b(mv::createForm<TFMBemVindo>());
        QCOMPARE(b->dxTile->tile(QStringLiteral("tilSite"))->text(), endereco);
        b->dxTile->tile(QStringLiteral("tilSite"))->click();
        TFMBemVindo::DefinirAbridorSite(anterior);
        qunsetenv("ZM_SITE_URL");
        QCOMPARE(abertos, abre ? QList<QUrl>{QUrl(endereco)} : QList<QUrl>{});
    }

    // Opens one child window, whose hook counts how many times it is asked to close and records
    // whether the client's connection was still up when it was asked.
    void closingAsksTheChildrenFirstThenEndsTheSession()
    {
        registrar(QStringLiteral("TFMProjeto"));
        abrir();
        QVERIFY(mv::runGuarded([&] { m_main->AbrirItemMenu(0); }));
        QPointer<TFMJanelaTeste> filho = g_ultima;
        bool conectadoAoPerguntar = false;
        int perguntas = 0;
        bool recusar = true;
        filho->aoFechar = [&] {
            ++perguntas;
            conectadoAoPerguntar = DMClient && DMClient->DSConnection->connected();
            return !recusar;
        };
        // a child that keeps its unsaved changes keeps the program open
        QVERIFY(!m_main->close());
        QVERIFY(m_main->isVisible());
        QVERIFY(DMClient);
        recusar = false;
        // Once the child agrees, closing succeeds after two questions in all, and the connection
        // was live while the child was asked. The session ends only when the main window is
        // destroyed, and the child is deleted after that.
        QVERIFY(m_main->close());
        QCOMPARE(perguntas, 2);
        QVERIFY(conectadoAoPerguntar);
        m_main.reset();
        QVERIFY(!DMClient);
        QTRY_VERIFY(!filho);
    }

private:
    // Reuses a ShellStandIn that a test has already seeded, and otherwise creates a default one.
    // It then logs in, builds and shows the main window, and expects it to open maximized.
    void abrir(const QString& usuario = QStringLiteral("JOAO"), const QString& senha = QStringLiteral("segredo"))
    {
        if (!m_stand)
            m_stand = std::make_unique<ShellStandIn>();
        m_stand->logInClient(usuario, senha);
        QVERIFY(DMClient);
        m_main.reset(mv::createForm<TFMMainMenu>());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        QVERIFY(m_main->windowState() & Qt::WindowMaximized);
    }

    // Destruction order is set by cleanup, not by the declaration order of these members.
    std::unique_ptr<TDMApplication> m_dm;
    std::unique_ptr<ShellStandIn> m_stand;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    std::unique_ptr<TFMMainMenu> m_main;
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
