/*
 * Builds the welcome board from the kTiles table and routes each click. The exit tile triggers
 * acnSair, and the site tile opens a checked web address through a replaceable opener. Every other
 * tile opens its window by class name, after the administrator check for the two restricted
 * classes. FormCreate records the session's administrator flag and registers the window as the
 * instance that Instancia returns; the destructor clears that registration. Each resize works out
 * whether the outer frame is below the compact threshold and, only when that state changes,
 * resizes the tiles and shortens two captions.
 */
#include "UFMBemVindo.h"

#include "Exceptions.h"
#include "Guard.h"
#include "ImageList.h"
#include "TileBoard.h"
#include "UDMApplication.h"
#include "UDMClient.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMap>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBemVindo, "zm.shell.bemvindo")

namespace {

// A guarded pointer: it becomes null once the registered widget is destroyed.
QPointer<TFMBemVindo> g_bemVindo;

// Default opener; DefinirAbridorSite replaces it and restores this behaviour when given an empty
// function.
TFMBemVindo::TAbridorSite g_abridor = [](const QUrl& url) { QDesktopServices::openUrl(url); };

const QString kSomenteAdministradores = QStringLiteral("Somente usuários administradores podem acessar esta área.");
const QString kSiteFabricante = QStringLiteral("https://www.zarvik.example/");

// One tile's group caption, object name, caption, window class and image index.
struct DefTile {
    const char* grupo;
    const char* nome;
    const char* texto;
    const char* classe; ///< empty: "Sair" or the site
    int imagem;         ///< of the menu's image list; -1: a theme icon
};

// By group and position; the pictures are the menu tree's of the same window.
const DefTile kTiles[] = {
    {"Gerenciar", "tilMovimentacaoProjeto", "Serviços", "TFMProjeto", 4},
    {"Gerenciar", "tilMovimentacaoDashboard", "Dashboard", "TFMDashboardProducao", 13},
    {"Gerenciar", "tilGerenciamentoST", "Gerenciamento de ST", "TFMGerenciamentoST", 17},
    {"Cadastros", "tilClientes", "Parceiros de Negócio", "TFMCliente", 9},
    {"Cadastros", "tilCadastroFuncionario", "Funcionários", "TFMFuncionario", 2},
    {"Cadastros", "tilCadastroRecurso", "Recursos", "TFMRecurso", 5},
    {"Cadastros", "tilCadastroGrupoRecurso", "Grupos de Recurso", "TFMGrupoRecurso", 6},
    {"Cadastros", "tilCadastroProduto", "Produtos", "TFMProduto", 11},
    {"Cadastros", "tilCadastroGrupoProduto", "Grupos de Produto", "TFMGrupoProduto", 12},
    {"Configurações", "tilCadastroEmpresa", "Empresa", "TFMEmpresa", 0},
    {"Configurações", "tilCadastroUsuario", "Usuários", "TFMUsuario", 1},
    {"Configurações", "tilConfiguracaoDDO", "Configurações", "TFMConfiguracao", 7},
    {"Configurações", "tilSair", "Sair", "", -1},
    {"Configurações", "tilMotivoParada", "Motivos de Parada", "TFMMotivoParada", 8},
    {"Configurações", "tilSite", "", "", -1},
};

// Linear search by object name; it returns null for a name not in the table, and dxTileClick then
// ignores the click.
const DefTile* definicao(const QString& tile)
{
    for (const DefTile& d : kTiles)
        if (tile == QLatin1String(d.nome))
            return &d;
    return nullptr;
}

// A distinct colour per group, on the board's own dark skin.
QColor corDoGrupo(const char* grupo)
{
    const QString g = QString::fromUtf8(grupo);
    if (g == u"Gerenciar")
        return QColor(0x2b, 0x57, 0x9a);
    if (g == u"Cadastros")
        return QColor(0x21, 0x73, 0x46);
    // Any group other than the first two, here "Configurações", gets this third colour.
    return QColor(0x6d, 0x4c, 0x9f);
}

} // namespace

// Case-insensitive, so "tfmempresa" counts too; only these two classes are restricted.
bool SomenteAdministrador(const QString& pNomeClasse)
{
    return pNomeClasse.compare(QLatin1String("TFMEmpresa"), Qt::CaseInsensitive) == 0 ||
           pNomeClasse.compare(QLatin1String("TFMConfiguracao"), Qt::CaseInsensitive) == 0;
}

// Example: 0 throws the administrators-only message, 1 returns true, and 2 or -1 return false, so
// dxTileClick opens nothing and shows nothing.
bool VerificarAdministrador(int pAdm)
{
    if (pAdm == 0)
        throw mv::Exception(kSomenteAdministradores);
    return pAdm == 1;
}

TFMBemVindo* TFMBemVindo::Instancia()
{
    return g_bemVindo;
}

QString TFMBemVindo::EnderecoSite()
{
    // Read on each call, so a change of ZM_SITE_URL applies to the next click, while the tile's
    // text was fixed at construction.
    return qEnvironmentVariableIsSet("ZM_SITE_URL") ? qEnvironmentVariable("ZM_SITE_URL") : kSiteFabricante;
}

TFMBemVindo::TAbridorSite TFMBemVindo::DefinirAbridorSite(TAbridorSite pAbridor)
{
    // Moves the current opener out first so the caller gets it back to restore later; an empty
    // argument reinstalls the desktop-services default.
    TAbridorSite anterior = std::move(g_abridor);
    g_abridor = pAbridor ? std::move(pAbridor) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return anterior;
}

TFMBemVindo::TFMBemVindo(QWidget* AOwner) : TFMMdiChild(AOwner), dxTile(new mv::TileBoard)
{
    setObjectName(QStringLiteral("FMBemVindo"));
    setWindowTitle(QStringLiteral("Menu"));
    // its "Sair" joins the main window's "Sistema" tab
    tabPrincipal->setCaption(QStringLiteral("Sistema"));
    dxTile->setObjectName(QStringLiteral("dxTile"));
    dxTile->setSkinName(QStringLiteral("Office2016Dark"));
    dxTile->setItemSize(170);
    dxTile->setMaxRows(5);

    // No owner is passed, so the scoped pointer frees the list when the constructor ends.
    QScopedPointer<mv::ImageList> imagens(TDMApplication::CriarImageListMenu(nullptr));
    QMap<QString, mv::TileGroup*> grupos;
    for (const DefTile& d : kTiles) {
        const QString grupo = QString::fromUtf8(d.grupo);
        // Groups are created in order of first appearance, and the map size numbers them:
        // Gerenciar becomes dxTileGroup1, Cadastros dxTileGroup2 and Configurações dxTileGroup3.
        if (!grupos.contains(grupo))
            grupos.insert(grupo, dxTile->addGroup(QStringLiteral("dxTileGroup") + QString::number(grupos.size() + 1), grupo));
        const QString nome = QString::fromLatin1(d.nome);
        // An index of -1 gets an empty icon, which is replaced just below by a theme icon for Sair
        // and for the site.
        QIcon icone = d.imagem >= 0 ? imagens->icon(d.imagem) : QIcon();
        QString texto = QString::fromUtf8(d.texto);
        if (nome == u"tilSair")
            icone = QIcon::fromTheme(QStringLiteral("application-exit"));
        if (nome == u"tilSite") {
            icone = QIcon::fromTheme(QStringLiteral("internet-web-browser"));
            // The site tile shows the address itself as its text.
            texto = EnderecoSite();
        }
        auto* tile = new mv::Tile(nome, texto, icone);
        tile->setColor(corDoGrupo(d.grupo));
        grupos.value(grupo)->addTile(tile);
    }
    // The services tile starts extra large; the first FormResize then sets every tile's size.
    dxTile->tile(QStringLiteral("tilMovimentacaoProjeto"))->setTileSize(mv::Tile::Size::ExtraLarge);
    dxTile->arrange();
    // Clicks go through connectGuarded, which is the path the exception from
    // VerificarAdministrador takes when it leaves dxTileClick.
    mv::connectGuarded(dxTile, &mv::TileBoard::tileClicked, this, [this](const QString& t) { dxTileClick(t); });

    // the board's own dark surface, whatever the program's skin
    QPalette escura = dxTile->palette();
    // Set on both the board and its inner widget, each filling its own background, so the dark
    // colour covers the whole area.
    escura.setColor(QPalette::Window, QColor(0x25, 0x25, 0x26));
    escura.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    dxTile->setPalette(escura);
    dxTile->setAutoFillBackground(true);
    dxTile->widget()->setPalette(escura);
    dxTile->widget()->setAutoFillBackground(true);
    LayoutControlGroup_Root->addWidget(dxTile, 1);
}

TFMBemVindo::~TFMBemVindo()
{
    // Clears the registration only if it points to this window, so destroying another instance
    // never unsets the current one.
    if (g_bemVindo == this)
        g_bemVindo = nullptr;
}

void TFMBemVindo::FormCreate()
{
    // Without a client module the flag is 0, so the restricted windows raise the
    // administrators-only message.
    FAdm = DMClient ? DMClient->Adm() : 0;
    g_bemVindo = this;
}

void TFMBemVindo::dxTileClick(const QString& pTile)
{
    const DefTile* d = definicao(pTile);
    if (!d)
        return;
    if (pTile == u"tilSair") {
        acnSair->trigger();
        return;
    }
    if (pTile == u"tilSite") {
        const QUrl url(EnderecoSite(), QUrl::StrictMode);
        const QString esquema = url.scheme().toLower();
        // only web addresses: a setting must not make the shell open a local file or program
        if (!url.isValid() || url.host().isEmpty() || (esquema != u"http" && esquema != u"https")) {
            qCWarning(lcBemVindo) << "endereço do site recusado:" << url.scheme();
            return;
        }
        g_abridor(url);
        return;
    }
    const QString classe = QString::fromLatin1(d->classe);
    // Only the two restricted classes consult the flag; every other window opens for everyone.
    if (SomenteAdministrador(classe) && !VerificarAdministrador(FAdm))
        return;
    AbrirFormularioPorNome(classe);
}

void TFMBemVindo::resizeEvent(QResizeEvent* event)
{
    TFMMdiChild::resizeEvent(event);
    FormResize();
}

void TFMBemVindo::FormResize()
{
    // the outer size: the sub-window's frame inside the main window, else the window's own
    auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget());
    const QSize externo = janela ? janela->size() : frameGeometry().size();
    // Example: 1200 x 800 is compact because the width is under 1201; 1201 x 621 is the smallest
    // size that gets the large layout.
    const bool compacto = externo.height() < 621 || externo.width() < 1201;
    // m_ajustado makes the first call always apply a layout; after that, tiles change only when
    // the compact state flips, so ordinary resizes do no work.
    if (m_ajustado && compacto == m_compacto)
        return;
    m_ajustado = true;
    m_compacto = compacto;
    for (mv::TileGroup* g : dxTile->groups())
        for (mv::Tile* t : g->tiles()) {
            const bool servicos = t->objectName() == u"tilMovimentacaoProjeto";
            if (compacto)
                t->setTileSize(servicos ? mv::Tile::Size::Regular : mv::Tile::Size::Small);
            else
                t->setTileSize(servicos ? mv::Tile::Size::ExtraLarge : mv::Tile::Size::Regular);
            t->setIconSourceDpi(compacto ? 288 : 96);
        }
    // Looked up by object name, so these two names must stay in kTiles.
    dxTile->tile(QStringLiteral("tilCadastroGrupoRecurso"))->setText(compacto ? QStringLiteral("Gr. Recurso") : QStringLiteral("Grupo Recurso"));
    dxTile->tile(QStringLiteral("tilCadastroGrupoProduto"))->setText(compacto ? QStringLiteral("Gr. de Produto") : QStringLiteral("Grupo de Produto"));
    // One column block per group in the compact layout and two in the large one.
    dxTile->setGroupColumnBlock(compacto ? 1 : 2);
}
