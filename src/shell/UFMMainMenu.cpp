/*
 * Builds the main window. A ribbon carries a "Sistema" tab with the welcome button and a skin
 * gallery, and a user box in the ribbon's corner opens a callout card. A collapsible side pane
 * holds a searchable tree menu fed from the fixed kMenu table through an in-memory dataset, beside
 * the MDI area, with a status bar for the version and the key below. After building its widgets,
 * the constructor runs its setup steps in a fixed order and registers the window as the main form
 * and as the MDI host; the destructor puts the previous host back. FormShow opens the welcome
 * screen, and FormCreate starts a one-shot timer that later asks the server about resource groups
 * that have no resources. Closing asks each MDI child to close, topmost first, and stops if any
 * child refuses; the destructor then deletes the remaining children before the connection module
 * goes.
 */
#include "UFMMainMenu.h"

#include "CalloutPopup.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FindTreeView.h"
#include "Guard.h"
#include "ImageList.h"
#include "MdiArea.h"
#include "NavPane.h"
#include "Ribbon.h"
#include "Skin.h"
#include "SkinController.h"
#include "SkinGallery.h"
#include "UDMApplication.h"
#include "UDMClient.h"
#include "UFMBemVindo.h"
#include "UFMDBMdiChild.h"
#include "UFMDialogOkCancelCheck.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Recursos.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One row of the side menu: Id, which is also its sort key; an index into the menu image list; the
// caption shown; and the class name that AbrirItemMenu opens by name.
struct LinhaMenu {
    int id;
    int imagem;
    const char* caption;
    const char* classe;
};

// The Ids run from 0 to 17 without gaps or repeats. CarregarMenuPrincipal makes every row a
// top-level node, ordered by Id.
const LinhaMenu kMenu[] = {
    {0, 4, "Serviços", "TFMProjeto"},
    {1, 9, "Parceiros de Negócio", "TFMCliente"},
    {2, 2, "Funcionários", "TFMFuncionario"},
    {3, 6, "Grupos de Recurso", "TFMGrupoRecurso"},
    {4, 5, "Recursos", "TFMRecurso"},
    {5, 12, "Grupos de Produto", "TFMGrupoProduto"},
    {6, 11, "Produtos", "TFMProduto"},
    {7, 8, "Motivos de Parada", "TFMMotivoParada"},
    {8, 10, "Turnos", "TFMTurnoMaquina"},
    {9, 0, "Empresa", "TFMEmpresa"},
    {10, 1, "Usuários", "TFMUsuario"},
    {11, 13, "Dashboard", "TFMDashboardProducao"},
    {12, 7, "Configurações", "TFMConfiguracao"},
    {13, 9, "Departamentos", "TFMDepartamento"},
    {14, 17, "Grupo Serviço de Terceiro", "TFMGrupoServicoTerceiro"},
    {15, 16, "Referencias", "TFMReferencia"},
    {16, 15, "Não Conformidade", "TFMGrupoNaoConformidade"},
    {17, 19, "Gerador de Relatorios", "TFMGeradorRelatorioDB"},
};

// The server's list of groups follows this text after two line breaks.
const QString kMensagemGrupos = QStringLiteral(
    "Atenção: O(s) grupo(s) de recurso(s) listado(s) abaixo não possuem vinculo com nenhum recurso: ");

QLabel* rotulo(const QString& nome, QWidget* pai)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    return l;
}

// The photo is scaled to fit inside the box while keeping its proportions; for example, 200 by 100
// in a 54 by 60 box becomes 54 by 27. When the bytes are empty or cannot be decoded, the themed
// user icon is used instead.
QPixmap foto(const QByteArray& bytes, QSize tamanho)
{
    QPixmap p;
    if (!bytes.isEmpty() && p.loadFromData(bytes))
        return p.scaled(tamanho, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon::fromTheme(QStringLiteral("user-identity")).pixmap(tamanho);
}

} // namespace

// --- TWidgetStatusBar -----------------------------------------------------------------------------

TWidgetStatusBar::TWidgetStatusBar(QStatusBar* StatusBar) : FStatusBar(StatusBar) {}

// Looks the panel up by the object name the main window gives it. When no panel has that name the
// result is null, and the setters below then do nothing.
QLabel* TWidgetStatusBar::Painel(int pIndice) const
{
    return FStatusBar->findChild<QLabel*>(QStringLiteral("StatusBarPainel%1").arg(pIndice));
}

void TWidgetStatusBar::SetVersion(const QString& AVersion)
{
    if (QLabel* p = Painel(0))
        p->setText(AVersion);
}

// The image labels are made on the first call and reused by name afterwards. Inserting at index 0
// and then at index 2 places each image in front of its panel: [image 0, panel 0, panel 1] becomes
// [image 0, panel 0, image 1, panel 1].
void TWidgetStatusBar::SetImages(mv::ImageList* AImages)
{
    // the version beside the "about" picture, the key beside the password one
    const int figuras[] = {16, 13};
    for (int i = 0; i < 2; ++i) {
        const QString nome = QStringLiteral("StatusBarImagem%1").arg(i);
        auto* imagem = FStatusBar->findChild<QLabel*>(nome);
        if (!imagem) {
            imagem = new QLabel(FStatusBar);
            imagem->setObjectName(nome);
            FStatusBar->insertWidget(2 * i, imagem);
        }
        const QPixmap figura = AImages ? AImages->pixmap(figuras[i]) : QPixmap();
        imagem->setPixmap(figura);
        // An image is hidden when the list is null or has no picture at that index.
        imagem->setVisible(!figura.isNull());
    }
}

void TWidgetStatusBar::SetChave(const QString& AChave)
{
    if (QLabel* p = Painel(1))
        p->setText(AChave.trimmed().isEmpty() ? QString() : QStringLiteral("Chave: ") + AChave);
}

// --- TFMMainMenu ------------------------------------------------------------------------------------

TFMMainMenu::TFMMainMenu(QWidget* AOwner)
    : TFMForm(AOwner), MDIManager(new mv::MdiArea), Ribbon(new mv::Ribbon(this)), RibbonWidget(new mv::RibbonWidget),
      grpUsuario(new QWidget), CalloutPopup(new mv::CalloutPopup(this)), NavBarSplitter(new QSplitter(Qt::Horizontal)),
      NavBar(new mv::NavPane(QStringLiteral("Menu principal"))), treMainMenu(new mv::FindTreeView),
      ImageListMenu(TDMApplication::CriarImageListMenu(this)), cdsMainMenu(new mv::data::DataSet(this)),
      StatusBar(new QStatusBar), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("FMMainMenu"));
    setWindowFlags(Qt::Window);
    MDIManager->setObjectName(QStringLiteral("MDIManager"));
    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    RibbonWidget->setObjectName(QStringLiteral("RibbonWidget"));

    RibbonTabSistema = Ribbon->addTab(QStringLiteral("RibbonTabSistema"), QStringLiteral("Sistema"), 99);
    barAparencia = RibbonTabSistema->addBar(QStringLiteral("barAparencia"), QStringLiteral("Aparência"));
    acnBemVindo = CriarAcao(QStringLiteral("acnBemVindo"), QStringLiteral("Bem vindo"), 14, {}, QStringLiteral("Sistema"),
                            [this] { acnBemVindoExecute(); });
    // the button's caption; the action keeps its own for menus and hints
    acnBemVindo->setIconText(QStringLiteral("Menu"));
    barAparencia->addButton(acnBemVindo, true, QStringLiteral("btnBemVindo"));
    dxSkinChooserGalleryItem = new mv::SkinGallery(QStringLiteral("Aparência"), this);
    dxSkinChooserGalleryItem->setObjectName(QStringLiteral("dxSkinChooserGalleryItem"));
    dxSkinChooserGalleryItem->action()->setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-theme")));
    barAparencia->addButton(dxSkinChooserGalleryItem->action(), true, QStringLiteral("dxSkinChooserGalleryItem"));
    // Picking a skin in the gallery saves it for the user and applies it, through
    // dxSkinChooserGalleryItemSkinChanged.
    mv::connectGuarded(dxSkinChooserGalleryItem, &mv::SkinGallery::skinChanged, this,
                       [this](const QString& nome) { dxSkinChooserGalleryItemSkinChanged(nome); });
    RibbonWidget->setRibbon(Ribbon);
    RibbonWidget->setColorSchemeName(QStringLiteral("Office2016Dark"));
    MDIManager->setRibbon(Ribbon);

    // the user box in the ribbon's tab row, and its card
    grpUsuario->setObjectName(QStringLiteral("grpUsuario"));
    imgUsuario = rotulo(QStringLiteral("imgUsuario"), grpUsuario);
    imgUsuario->setFixedSize(18, 20);
    lblUsuario = rotulo(QStringLiteral("lblUsuario"), grpUsuario);
    lblUsuario->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* caixa = new QHBoxLayout(grpUsuario);
    caixa->setContentsMargins(4, 0, 4, 0);
    caixa->addWidget(lblUsuario);
    caixa->addWidget(imgUsuario);
    // The filter catches the mouse entering the box and pops up the user card.
    grpUsuario->installEventFilter(this);
    RibbonWidget->setCornerWidget(grpUsuario);

    CalloutPopup->setObjectName(QStringLiteral("CalloutPopup"));
    CalloutPopup->setFixedSize(257, 75);
    imgUsuarioCallout = rotulo(QStringLiteral("imgUsuarioCallout"), CalloutPopup);
    imgUsuarioCallout->setFixedSize(54, 60);
    lblUsuarioCallout = rotulo(QStringLiteral("lblUsuarioCallout"), CalloutPopup);
    QFont negrito = lblUsuarioCallout->font();
    negrito.setBold(true);
    lblUsuarioCallout->setFont(negrito);
    lblUsuarioEmailCallout = rotulo(QStringLiteral("lblUsuarioEmailCallout"), CalloutPopup);
    lblUsuarioDepartamentoCallout = rotulo(QStringLiteral("lblUsuarioDepartamentoCallout"), CalloutPopup);
    auto* cartao = new QGridLayout(CalloutPopup);
    cartao->setContentsMargins(6, 6, 6, 6);
    // The photo spans three rows, next to the name, the email and the department.
    cartao->addWidget(imgUsuarioCallout, 0, 0, 3, 1);
    cartao->addWidget(lblUsuarioCallout, 0, 1);
    cartao->addWidget(lblUsuarioEmailCallout, 1, 1);
    cartao->addWidget(lblUsuarioDepartamentoCallout, 2, 1);
    // Clicking the card opens this user's own record.
    mv::connectGuarded(CalloutPopup, &mv::CalloutPopup::clicked, this, [this] { grpUsuarioCalloutClick(); });

    // the side menu
    NavBar->setObjectName(QStringLiteral("NavBar"));
    treMainMenu->setObjectName(QStringLiteral("treMainMenu"));
    treMainMenu->findEdit()->setPlaceholderText(QStringLiteral("Digite o texto para pesquisar..."));
    treMainMenu->setRowHeight(35);
    NavBar->setContent(treMainMenu);
    NavBar->setExpandedWidth(245);
    // the group shows the picture of the "Menu" button
    NavBar->setImageIndex(14);
    NavBarSplitter->setObjectName(QStringLiteral("NavBarSplitter"));
    NavBarSplitter->addWidget(NavBar);
    NavBarSplitter->addWidget(MDIManager);
    // Stretch goes only to the MDI side, so resizing the window leaves the pane's width as it is.
    NavBarSplitter->setStretchFactor(1, 1);
    // The pane cannot be dragged shut; it changes size only through expanding and collapsing.
    NavBarSplitter->setCollapsible(0, false);
    // When the pane is expanded or collapsed, the splitter sizes are set again: the pane gets its
    // expanded or collapsed width and the MDI area the rest, never below zero. For example, a
    // total of 1000 with the pane expanded gives {245, 755}.
    connect(NavBar, &mv::NavPane::expandedChanged, this, [this](bool aberto) {
        const int total = NavBarSplitter->width();
        const int lado = aberto ? NavBar->expandedWidth() : mv::NavPane::CollapsedWidth;
        NavBarSplitter->setSizes({lado, std::max(0, total - lado)});
    });
    mv::connectGuarded(treMainMenu, &mv::FindTreeView::rowActivated, this, [this](int linha) { AbrirItemMenu(linha); });

    // The fields match LinhaMenu, plus a ParentId that the tree uses for nesting.
    cdsMainMenu->setObjectName(QStringLiteral("cdsMainMenu"));
    cdsMainMenu->addField(QStringLiteral("Id"), mv::data::FieldType::Integer);
    cdsMainMenu->addField(QStringLiteral("ImageIndex"), mv::data::FieldType::Integer);
    cdsMainMenu->addField(QStringLiteral("Caption"), mv::data::FieldType::String, 100);
    cdsMainMenu->addField(QStringLiteral("FormClass"), mv::data::FieldType::String, 100);
    cdsMainMenu->addField(QStringLiteral("ParentId"), mv::data::FieldType::Integer);
    dscMainMenu = new mv::data::DataSource(cdsMainMenu, this);
    dscMainMenu->setObjectName(QStringLiteral("dscMainMenu"));

    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The panel names are the ones TWidgetStatusBar::Painel looks up; CriarBarraStatus replaces
    // the placeholder captions.
    for (int i = 0; i < 2; ++i) {
        auto* painel = new QLabel(i == 0 ? QStringLiteral("Versão") : QStringLiteral("Chave"), StatusBar);
        painel->setObjectName(QStringLiteral("StatusBarPainel%1").arg(i));
        painel->setMinimumWidth(150);
        StatusBar->addWidget(painel);
    }

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A one-shot timer of 500 ms, started by FormCreate.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    mv::connectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(RibbonWidget);
    coluna->addWidget(NavBarSplitter, 1);
    coluna->addWidget(StatusBar);

    // These steps need the widgets built above: VincularUsuario fills the user labels,
    // CarregarMenuPrincipal uses the dataset's fields and data source, and CriarBarraStatus finds
    // the panels by name.
    CarregarSkinUsuario();
    VincularUsuario();
    ConfigurarJanela();
    CarregarMenuPrincipal();
    CriarBarraStatus();

    NavBar->setExpanded(false);
    DefinirFormPrincipal(this);
    // The host that was registered before is kept, so the destructor can put it back.
    m_hostAnterior = mv::setMdiHost(this);
}

TFMMainMenu::~TFMMainMenu()
{
    // the children may still reach the connection while they go: they go first
    CalloutPopup->hide();
    // Each child's widget is deleted before its sub-window, while the connection module is still
    // alive.
    for (QMdiSubWindow* janela : MDIManager->subWindowList()) {
        delete janela->widget();
        delete janela;
    }
    // The earlier host is put back only if this window is still the registered host.
    if (mv::mdiHost() == this)
        mv::setMdiHost(m_hostAnterior);
    if (FormPrincipal() == this)
        DefinirFormPrincipal(nullptr);
    FWidgetStatusBar.reset();
    // The connection module is destroyed last, after every child and the status bar helper are
    // gone.
    DestruirDMClient();
}

void TFMMainMenu::showForm(QWidget* form)
{
    MDIManager->addForm(form);
}

QString TFMMainMenu::SkinDoUsuario(const QString& pMac)
{
    // For example, a blank value or a name that is not a registered skin gives SkinPadrao.
    const QString nome = pMac.trimmed();
    // the column may hold what other programs wrote there, such as a machine address
    return !nome.isEmpty() && mv::SkinRegistry::instance().contains(nome) ? nome : SkinPadrao;
}

void TFMMainMenu::CarregarSkinUsuario()
{
    QString mac;
    // The column is read only when the logged-in user's row exists; without it the text stays
    // empty and the default skin is used.
    if (DMClient && DMClient->cdsCSENHA_LOGADO->active() && !DMClient->cdsCSENHA_LOGADO->isEmpty())
        mac = DMClient->cdsCSENHA_LOGADO->fieldByName(u"MAC").asString();
    const QString skin = SkinDoUsuario(mac);
    if (mv::SkinController* controlador = mv::SkinController::application())
        controlador->setSkinName(skin);
    dxSkinChooserGalleryItem->setCurrentSkin(skin);
}

void TFMMainMenu::VincularUsuario()
{
    if (!DMClient)
        return;
    mv::data::DataSource* fonte = DMClient->dscCSENHA_LOGADO;
    // the box and the card follow the user's row, also when it is reopened
    connect(fonte, &mv::data::DataSource::activeChanged, this, [this] { AtualizarUsuario(); });
    connect(fonte, &mv::data::DataSource::dataSetChanged, this, [this] { AtualizarUsuario(); });
    connect(fonte, &mv::data::DataSource::recordChanged, this, [this] { AtualizarUsuario(); });
    connect(fonte, &mv::data::DataSource::scrolled, this, [this] { AtualizarUsuario(); });
    // Fills the box and the card once at start, before any of the signals fire.
    AtualizarUsuario();
}

void TFMMainMenu::AtualizarUsuario()
{
    TMvClientDataSet* cds = DMClient ? DMClient->cdsCSENHA_LOGADO : nullptr;
    const bool temLinha = cds && cds->active() && !cds->isEmpty();
    // Without a row each field is read as empty, so the labels are cleared and the photos fall
    // back to the themed icon.
    const auto campo = [&](const char16_t* nome) { return temLinha ? cds->fieldByName(nome).asString() : QString(); };
    lblUsuario->setText(campo(u"NOME_COMPLETO"));
    lblUsuarioCallout->setText(campo(u"NOME_COMPLETO"));
    lblUsuarioEmailCallout->setText(campo(u"EMAIL"));
    lblUsuarioDepartamentoCallout->setText(campo(u"DEPARTAMENTO"));
    const QByteArray bytes = temLinha ? cds->fieldByName(u"FOTO").asBytes() : QByteArray();
    imgUsuario->setPixmap(foto(bytes, imgUsuario->size()));
    imgUsuarioCallout->setPixmap(foto(bytes, imgUsuarioCallout->size()));
}

void TFMMainMenu::ConfigurarJanela()
{
    setWindowTitle(ObterNomeSistema());
    const TRecursosJanelas recursos = RecursosJanelas();
    // The small image size comes from the width of the 16-pixel list, or is 16 when there is no
    // list.
    RibbonWidget->setImageSize(recursos.ImageList16 ? recursos.ImageList16->size().width() : 16);
    RibbonWidget->setLargeImages(recursos.ImageList32);
    NavBar->setImages(recursos.ImageList16, recursos.ImageList32);
    // Maximises the window while keeping the other state flags.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFMMainMenu::CarregarMenuPrincipal()
{
    cdsMainMenu->createDataSet();
    for (const LinhaMenu& l : kMenu) {
        cdsMainMenu->append();
        cdsMainMenu->fieldByName(u"Id").setValue(l.id);
        cdsMainMenu->fieldByName(u"ImageIndex").setValue(l.imagem);
        cdsMainMenu->fieldByName(u"Caption").setValue(QString::fromUtf8(l.caption));
        cdsMainMenu->fieldByName(u"FormClass").setValue(QString::fromLatin1(l.classe));
        // A ParentId of -1 equals the tree's rootValue, so every row becomes a top-level node.
        cdsMainMenu->fieldByName(u"ParentId").setValue(-1);
        cdsMainMenu->post();
    }
    // The index sorts the rows by Id, whatever their order in kMenu.
    cdsMainMenu->setIndexFieldNames(QStringLiteral("Id"));
    cdsMainMenu->first();
    m_modeloMenu = new mv::data::DataSetModel(dscMainMenu, this);
    mv::FindTreeView::Columns colunas;
    // The tree is told which model columns hold the caption, the picture and the parent, using the
    // dataset's field indexes.
    colunas.caption = cdsMainMenu->fieldByName(u"Caption").index();
    colunas.image = cdsMainMenu->fieldByName(u"ImageIndex").index();
    colunas.parent = cdsMainMenu->fieldByName(u"ParentId").index();
    colunas.rootValue = -1;
    treMainMenu->setModel(m_modeloMenu, colunas, ImageListMenu);
}

void TFMMainMenu::CriarBarraStatus()
{
    FWidgetStatusBar = std::make_unique<TWidgetStatusBar>(StatusBar);
    FWidgetStatusBar->SetImages(RecursosJanelas().ImageList16);
    FWidgetStatusBar->SetVersion(ObterTituloVersao());
    // Without a connection module the key is empty, which leaves the key panel blank.
    FWidgetStatusBar->SetChave(DMClient ? DMClient->Chave() : QString());
}

void TFMMainMenu::FormCreate()
{
    // The resource-group check runs 500 ms later, from Timer1Timer.
    Timer1->start();
}

void TFMMainMenu::FormShow()
{
    acnBemVindoExecute();
}

void TFMMainMenu::acnBemVindoExecute()
{
    // When no welcome screen exists, one is created and added to the MDI area. When one exists,
    // the sub-window holding it is activated; if it is not inside the MDI area, it is only raised.
    TFMBemVindo* bemVindo = TFMBemVindo::Instancia();
    if (!bemVindo) {
        bemVindo = mv::createForm<TFMBemVindo>();
        showForm(bemVindo);
        return;
    }
    for (QMdiSubWindow* janela : MDIManager->subWindowList())
        if (janela->widget() == bemVindo) {
            MDIManager->setActiveSubWindow(janela);
            return;
        }
    bemVindo->raise();
}

void TFMMainMenu::Timer1Timer()
{
    Timer1->stop();
    // the main window and the welcome screen are painted before the question
    QCoreApplication::processEvents();
    VerificarGruposSemRecurso();
}

void TFMMainMenu::VerificarGruposSemRecurso()
{
    if (!DMClient)
        return;
    TMvServerMethod metodo;
    metodo.setConnection(DMClient->DSConnection);
    // The server gives back the group names separated by '|', and each one is put on its own line.
    // For example, "A|B" becomes "A\r\nB". An empty or blank result means that no dialog is shown.
    metodo.setMethodName(QStringLiteral("TSMGrupoRecurso.VerificarMaquinaVinculada"));
    metodo.execute();
    QString lista = metodo.GetReturnParamAsString();
    lista.replace(QLatin1Char('|'), QLatin1String("\r\n"));
    if (lista.trimmed().isEmpty())
        return;
    // The unique_ptr deletes the dialog once exec returns.
    const std::unique_ptr<TFMDialogOkCancelCheck> dialogo(mv::createForm<TFMDialogOkCancelCheck>(
        nullptr, kMensagemGrupos + QStringLiteral("\r\n\r\n") + lista, QStringLiteral("Mensagem"),
        QStringLiteral("Estou ciente"), QString(), QString(), true, true, false));
    dialogo->exec();
}

void TFMMainMenu::treMainMenuDblClick()
{
    // A row below zero means no row has the focus, and then nothing is opened.
    const int linha = treMainMenu->focusedRow();
    if (linha >= 0)
        AbrirItemMenu(linha);
}

void TFMMainMenu::AbrirItemMenu(int pLinha)
{
    // Rows outside the model are ignored.
    if (pLinha < 0 || pLinha >= m_modeloMenu->rowCount())
        return;
    const int coluna = cdsMainMenu->fieldByName(u"FormClass").index();
    // The class name is read from the model row itself, not from the dataset's current record.
    const QString classe = m_modeloMenu->index(pLinha, coluna).data(mv::data::DataSetModel::ValueRole).toString();
    // For classes only an administrator may open, the user's Adm value is checked first, with 0
    // when there is no connection. If the check fails, nothing is opened.
    if (SomenteAdministrador(classe) && !VerificarAdministrador(DMClient ? DMClient->Adm() : 0))
        return;
    AbrirFormularioPorNome(classe);
}

void TFMMainMenu::grpUsuarioMouseEnter()
{
    // The card is shown only when it is hidden, so moving the mouse into the box again does not
    // pop it up again.
    if (!CalloutPopup->isVisible())
        CalloutPopup->popup(grpUsuario);
}

void TFMMainMenu::grpUsuarioCalloutClick()
{
    CalloutPopup->hide();
    if (!DMClient)
        return;
    // The user's code is read before the form opens. If the form is a TFMDBMdiChild, its record
    // list is then moved to that code.
    const int codigo = DMClient->cdsCSENHA_LOGADO->fieldByName(u"CODIGO").asInteger();
    QWidget* janela = AbrirFormularioPorNome(QStringLiteral("TFMUsuario"));
    if (auto* cadastro = qobject_cast<TFMDBMdiChild*>(janela))
        cadastro->cdsCadastro->SelectByInc(codigo);
}

void TFMMainMenu::dxSkinChooserGalleryItemSkinChanged(const QString& ASkinName)
{
    // When connected, the skin is saved on the server under the user's NOME. It is then applied
    // here in either case.
    if (DMClient) {
        TMvServerMethod metodo;
        metodo.setConnection(DMClient->DSConnection);
        metodo.setMethodName(QStringLiteral("TSMSistema.ChangeSkin"));
        metodo.paramByName(QStringLiteral("pNomeUsuario")).setValue(DMClient->cdsCSENHA_LOGADO->fieldByName(u"NOME").asString());
        metodo.paramByName(QStringLiteral("pSkinName")).setValue(ASkinName);
        metodo.execute();
    }
    if (mv::SkinController* controlador = mv::SkinController::application())
        controlador->setSkinName(ASkinName);
}

bool TFMMainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grpUsuario && event->type() == QEvent::Enter)
        mv::runGuarded([this] { grpUsuarioMouseEnter(); });
    return TFMForm::eventFilter(watched, event);
}

bool TFMMainMenu::FormCloseQuery()
{
    // Hides the card so that it does not outlast the window.
    if (CalloutPopup->isVisible())
        CalloutPopup->hide();
    return true;
}

bool TFMMainMenu::FecharFilhos()
{
    // In stacking order the topmost window comes last, so counting down closes the topmost child
    // first.
    const QList<QMdiSubWindow*> janelas = MDIManager->subWindowList(QMdiArea::StackingOrder);
    for (int i = janelas.size() - 1; i >= 0; --i) {
        // The QPointer becomes null if closing the window deletes it, so the check below does not
        // touch a freed window.
        QPointer<QMdiSubWindow> janela = janelas[i];
        janela->close();
        // a child that refuses (unsaved changes kept, a long operation running) stops the close
        if (janela && janela->isVisible())
            return false;
    }
    return true;
}

void TFMMainMenu::closeEvent(QCloseEvent* event)
{
    // If the close query or any child refuses, the event is ignored and the window stays open.
    if (!FormCloseQuery() || !FecharFilhos()) {
        event->ignore();
        return;
    }
    TFMForm::closeEvent(event);
}
