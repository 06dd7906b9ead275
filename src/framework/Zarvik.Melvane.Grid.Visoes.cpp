// TMvGrid's saved views: the layouts kept in TINI, the "Visões" menu and the INI files.

#include "Zarvik.Melvane.Grid.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "ProviderConnection.h"
#include "ImageList.h"
#include "UDMClient.h"
#include "UFMFormatacaoCondicional.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "grid/GridColumn.h"
#include "grid/GridDataController.h"
#include "grid/GridLayout.h"
#include "grid/GridNavigator.h"

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QScopeGuard>
#include <QSettings>
#include <QToolButton>

namespace {

// The key excluded from the list of names that VisaoViewListar returns.
const QString kUltimaVisao = QStringLiteral("LG_ULTIMA_VISAO");
// Appended to a session key to mark that row as the view's default layout.
const QString kPadrao = QStringLiteral("PESQPADRAO");
// Used as the menu item text, the save dialog's title and the hint in the import message.
const QString kSalvarVisao = QStringLiteral("Salvar visão");
// Property name that links a menu or action to the table view it belongs to.
const char* const kVisaoDoItem = "zmVisao";

// A key compared with LIKE: its own "_" and "%" (and the escape) match only themselves.
QString padraoDaChave(const QString& chave)
{
    // Escapes "\", "_" and "%" so that LIKE matches them literally. "LG_A_0;0" becomes
    // "LG\_A\_0;0", and with the caller's "%" and ESCAPE '\' it matches both "LG_A_0;0" and
    // "LG_A_0;0PESQPADRAO".
    QString p;
    for (const QChar c : chave) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('%'))
            p += QLatin1Char('\\');
        p += c;
    }
    return p;
}

void ligarVisao(QObject* o, mv::GridTableView* view)
{
    o->setProperty(kVisaoDoItem, QVariant::fromValue(static_cast<QObject*>(view)));
}

mv::GridTableView* visaoDe(const QObject* o)
{
    // Gives null when the object is null, has no such property, or holds something other than a
    // GridTableView.
    return o ? qobject_cast<mv::GridTableView*>(o->property(kVisaoDoItem).value<QObject*>()) : nullptr;
}

// Layout changes are made with the view's updates held, released on every way out.
template <class F>
void emAtualizacao(mv::GridTableView* view, F&& f)
{
    // The guard ends the update and reapplies the columns even when f throws, so a failed layout
    // never leaves the view frozen.
    view->dataController()->beginUpdate();
    auto fim = qScopeGuard([view] {
        view->dataController()->endUpdate();
        view->applyColumns();
    });
    f();
}

// Name filter shared by the INI export and import dialogs.
const QString kFiltroIni = QStringLiteral("Configuraçao (*.ini)");

} // namespace

mv::GridTableView* TMvGrid::ViewDoMenu(const QMenu* menu)
{
    return visaoDe(menu);
}

void TMvGrid::RegistrarVisao(mv::GridTableView* View, QMenu* pMenu)
{
    // Views that are not in this grid are ignored. The system default is stored at the view's
    // position in views().
    const int posicao = int(views().indexOf(View));
    if (posicao < 0)
        return;
    // Pads the list with empty entries, so CarregarVisaoPadraoSistema ignores positions that were
    // never registered.
    while (xVisoesPadroesDoSitema.size() <= posicao)
        xVisoesPadroesDoSitema << QByteArray();
    xVisoesPadroesDoSitema[posicao] = mv::GridLayout::capture(*View).toJson();
    if (pMenu) {
        ligarVisao(pMenu, View);
        // Prunes menus that have been destroyed, and adds a menu only once.
        xPopupMenuViews.removeAll(nullptr);
        if (!xPopupMenuViews.contains(pMenu))
            xPopupMenuViews << pMenu;
    }
}

QString TMvGrid::NomeSessao(const mv::GridTableView* View)
{
    // The cached session name is reused only when there is no _NomeFormINI. Otherwise it is
    // rebuilt on every call.
    if (!xNomeSessao.trimmed().isEmpty() && _NomeFormINI.trimmed().isEmpty())
        return xNomeSessao;
    QString base = _NomeFormINI.trimmed();
    if (base.isEmpty()) {
        const QWidget* form = parentForm();
        // Form class "TFrmX" and view "gvA" give "TFrmXgvA". With no parent form, only the view
        // name is used.
        base = (form ? QString::fromLatin1(form->metaObject()->className()) : QString()) + View->objectName();
    }
    QString resultado = base + QStringLiteral("_0;0");
    // A name over 215 characters is replaced by its MD5 hash, and left(215) caps the stored part,
    // giving for example "LG_TFrmXgvA_0;0".
    if (resultado.length() > 215)
        resultado = GerarMD5(resultado);
    xNomeSessao = QStringLiteral("LG_") + resultado.left(215);
    return xNomeSessao;
}

void TMvGrid::PrepararVisoes()
{
    // The dataset is closed first, so every later query starts from a closed dataset.
    if (FcdsVisoes->active())
        FcdsVisoes->close();
    if (!FcdsVisoes->remoteServer()) {
        // The server link is taken from DMClient only once. Without one, the call throws before
        // any query runs.
        if (!DMClient || !DMClient->dspSistema)
            throw mv::EDatabaseError(QStringLiteral("Não há conexão com o servidor para as visões."));
        FcdsVisoes->setRemoteServer(DMClient->dspSistema);
    }
    FcdsVisoes->setProviderName(QStringLiteral("dspVisoes"));
    FcdsVisoes->setNomeTabela(QStringLiteral("TINI"));
}

void TMvGrid::AbrirVisoes(const QString& pComando, const QList<std::pair<QString, QString>>& pParametros)
{
    PrepararVisoes();
    FcdsVisoes->setCommandTextAndParams(pComando);
    // Every parameter is sent as a string.
    for (const auto& [nome, valor] : pParametros) {
        mv::data::Param& p = FcdsVisoes->paramByName(nome);
        p.type = mv::data::FieldType::String;
        p.value = valor;
    }
    FcdsVisoes->open();
}

qint64 TMvGrid::ExecutarVisoes(const QString& pComando, const QList<std::pair<QString, QString>>& pParametros)
{
    PrepararVisoes();
    mv::data::Params params;
    for (const auto& [nome, valor] : pParametros)
        params << mv::data::Param{nome, mv::data::FieldType::String, valor};
    // Runs the statement on the server without going through the dataset's rows. VisaoViewExcluir
    // treats a result above 0 as a deletion.
    return FcdsVisoes->remoteServer()->execute(QStringLiteral("dspVisoes"), pComando, params);
}

void TMvGrid::GravarVisoes()
{
    QString motivo;
    // Swaps in a handler that keeps the first reconcile message. The scope guard puts the previous
    // handler back even when this function throws.
    auto anterior = FcdsVisoes->events.onReconcileError;
    FcdsVisoes->events.onReconcileError = [&motivo](mv::data::DataSet&, const mv::data::ApplyError& e,
                                                    mv::data::ReconcileAction&) {
        if (motivo.isEmpty())
            motivo = e.message;
    };
    auto restaurar = qScopeGuard([this, anterior] { FcdsVisoes->events.onReconcileError = anterior; });
    // A positive result counts as failure. The pending changes are then cancelled, and the error
    // carries the first server message or a generic text.
    if (FcdsVisoes->applyUpdates(0) > 0) {
        FcdsVisoes->cancelUpdates();
        throw mv::EDatabaseError(motivo.isEmpty() ? QStringLiteral("A visão não foi gravada.") : motivo);
    }
}

void TMvGrid::LimparCamposInexistentes(mv::GridTableView* View)
{
    try {
        const QList<mv::GridColumn*> colunas = View->columns();
        // Walks a copy of the column list, removing only columns with neither a field name nor a
        // caption.
        for (qsizetype i = colunas.size() - 1; i >= 0; --i)
            if (colunas[i]->fieldName().trimmed().isEmpty() && colunas[i]->caption().trimmed().isEmpty())
                View->removeColumn(colunas[i]);
    } catch (const mv::Exception& e) {
        // Errors are shown to the user and not rethrown, so loading a layout continues past them.
        ExibirInformacao(QStringLiteral("Erro na função LimparCamposInexistentes ") + objectName() + e.message());
    }
}

bool TMvGrid::AplicarLayout(mv::GridTableView* View, const QByteArray& pLayout)
{
    // Read whole before the view changes: an unreadable text leaves it as it was.
    mv::GridLayout layout;
    try {
        // A conversion error thrown while parsing or applying is caught here, and the false result
        // keeps callers from firing OnDepoisCarregarVisao.
        layout = mv::GridLayout::fromJson(pLayout);
        emAtualizacao(View, [&] { layout.applyTo(*View); });
    } catch (const mv::EConvertError& e) {
        ExibirInformacao(QStringLiteral("Erro:") + e.message());
        return false;
    }
    LimparCamposInexistentes(View);
    return true;
}

void TMvGrid::VisaoViewSalvar(mv::GridTableView* View, const QString& pNomeVisao)
{
    // The layout is captured before the query, which reopens the dataset.
    const QByteArray layout = mv::GridLayout::capture(*View).toJson();
    const QString chave = NomeSessao(View);
    AbrirVisoes(QStringLiteral("SELECT * FROM TINI WHERE SESSAO LIKE :pSessao ESCAPE '\\' AND CHAVE = :pchave"),
                {{QStringLiteral("pSessao"), padraoDaChave(chave) + QLatin1Char('%')}, {QStringLiteral("pchave"), pNomeVisao}});
    // Upsert: a new row when the name is absent, otherwise the first match is edited. SESSAO is
    // set to the plain key, so a row that carried the PESQPADRAO mark is no longer the default
    // after being saved over.
    if (FcdsVisoes->isEmpty()) {
        FcdsVisoes->append();
    } else {
        FcdsVisoes->first();
        FcdsVisoes->edit();
    }
    FcdsVisoes->fieldByName(u"SESSAO").setValue(chave);
    FcdsVisoes->fieldByName(u"CHAVE").setValue(pNomeVisao);
    FcdsVisoes->fieldByName(u"VALOR").setValue(QString::fromUtf8(layout));
    FcdsVisoes->post();
    GravarVisoes();
}

void TMvGrid::VisaoViewCarregar(mv::GridTableView* View, const QString& pNomeVisao)
{
    // OnAntesCarregarVisao gets the name as given and fires even if no saved layout is found.
    if (OnAntesCarregarVisao)
        OnAntesCarregarVisao(this, pNomeVisao);
    QString nome = pNomeVisao;
    // Removes "&", which menu action texts can carry as accelerator marks. OnDepoisCarregarVisao
    // therefore receives the name without it.
    nome.remove(QLatin1Char('&'));
    AbrirVisoes(QStringLiteral("SELECT VALOR, SESSAO FROM TINI WHERE SESSAO LIKE :pSessao ESCAPE '\\' AND CHAVE = :pChave"),
                {{QStringLiteral("pSessao"), padraoDaChave(NomeSessao(View)) + QLatin1Char('%')}, {QStringLiteral("pChave"), nome}});
    if (FcdsVisoes->isEmpty())
        return;
    FcdsVisoes->first();
    if (AplicarLayout(View, FcdsVisoes->fieldByName(u"VALOR").asString().toUtf8()) && OnDepoisCarregarVisao)
        OnDepoisCarregarVisao(this, nome);
}

void TMvGrid::VisaoViewListar(mv::GridTableView* View, QStringList* pVisoes, bool pCarregarLayoutPadrao)
{
    AbrirVisoes(QStringLiteral("SELECT CHAVE, SESSAO FROM TINI WHERE SESSAO LIKE :pSessao ESCAPE '\\' ORDER BY CHAVE"),
                {{QStringLiteral("pSessao"), padraoDaChave(NomeSessao(View)) + QLatin1Char('%')}});
    // Read first: loading the default reopens the dataset.
    QStringList nomes;
    QString padrao;
    // With rows (A, "LG_F_0;0") and (B, "LG_F_0;0PESQPADRAO"), nomes is [A, B] and padrao is B.
    // Only the first marked row in CHAVE order counts.
    for (FcdsVisoes->first(); !FcdsVisoes->eof(); FcdsVisoes->next()) {
        const QString chave = FcdsVisoes->fieldByName(u"CHAVE").asString();
        if (chave.compare(kUltimaVisao, Qt::CaseInsensitive) != 0)
            nomes << chave;
        if (FcdsVisoes->fieldByName(u"SESSAO").asString().contains(kPadrao, Qt::CaseInsensitive) && padrao.isNull())
            padrao = chave;
    }
    if (pVisoes)
        *pVisoes = nomes;
    if (pCarregarLayoutPadrao && !padrao.isNull())
        VisaoViewCarregar(View, padrao);
}

void TMvGrid::VisaoViewDefinirPadrao(mv::GridTableView* View, const QString& pNomeVisao)
{
    const QString chave = NomeSessao(View);
    // First resets every session that starts with the key back to the plain key, which removes any
    // old default mark. "LG_F_0;0PESQPADRAO" becomes "LG_F_0;0".
    ExecutarVisoes(QStringLiteral("UPDATE TINI SET SESSAO = :pSessao WHERE SESSAO LIKE :pPadrao ESCAPE '\\'"),
                   {{QStringLiteral("pSessao"), chave}, {QStringLiteral("pPadrao"), padraoDaChave(chave) + QLatin1Char('%')}});
    // Then marks only the named row. If no row has that name, the view is left with no default.
    ExecutarVisoes(QStringLiteral("UPDATE TINI SET SESSAO = :pSessaoPadrao WHERE SESSAO = :pSessao AND CHAVE = :pChave"),
                   {{QStringLiteral("pSessaoPadrao"), chave + kPadrao}, {QStringLiteral("pSessao"), chave},
                    {QStringLiteral("pChave"), pNomeVisao}});
}

bool TMvGrid::VisaoViewExcluir(mv::GridTableView* View, const QString& pNomeVisao)
{
    // Prefix matching deletes the named row whether or not it carries the default mark.
    return ExecutarVisoes(QStringLiteral("DELETE FROM TINI WHERE SESSAO LIKE :pPadrao ESCAPE '\\' AND CHAVE = :pChave"),
                          {{QStringLiteral("pPadrao"), padraoDaChave(NomeSessao(View)) + QLatin1Char('%')},
                           {QStringLiteral("pChave"), pNomeVisao}})
        > 0;
}

bool TMvGrid::VisaoViewExitePadrao(mv::GridTableView* View)
{
    // Grouped by SESSAO so the server's row rule can see it: no row is a count of 0.
    AbrirVisoes(QStringLiteral("SELECT SESSAO, COUNT(*) AS TOTAL FROM TINI WHERE SESSAO = :pSessao GROUP BY SESSAO"),
                {{QStringLiteral("pSessao"), NomeSessao(View) + kPadrao}});
    // TOTAL is read as text and converted. The dataset is closed afterwards, so the next query
    // starts fresh.
    const int total = FcdsVisoes->isEmpty() ? 0 : FcdsVisoes->fieldByName(u"TOTAL").asString().toInt();
    FcdsVisoes->close();
    return total != 0;
}

// ---- per main table

TMvClientDataSet* TMvGrid::TabelaPrincipal() const
{
    // Valid only because SetTabelaPrincipal stores a TMvClientDataSet.
    return static_cast<TMvClientDataSet*>(FTabelaPrincipal.data());
}

void TMvGrid::SetTabelaPrincipal(TMvClientDataSet* Value)
{
    FTabelaPrincipal = Value;
    // Resets the grid session to "0". The LIKE "%;0" then matches every session ending in ";0",
    // which includes "GRID;0" and the "LG_..._0;0" keys alike.
    FSessaoGrid = QStringLiteral("0");
    AbrirVisoes(QStringLiteral("SELECT * FROM TINI WHERE SESSAO LIKE :pSessao ESCAPE '\\'"),
                {{QStringLiteral("pSessao"), QStringLiteral("%;") + padraoDaChave(FSessaoGrid)}});
}

namespace {
QString tabelaDe(const TMvClientDataSet* t)
{
    // Throws when the grid has no main table. TabelaSemDB is preferred, and NomeTabela is used
    // when it is empty.
    if (!t)
        throw mv::EDatabaseError(QStringLiteral("A grade não tem tabela principal."));
    const QString nome = t->TabelaSemDB();
    return nome.isEmpty() ? t->NomeTabela() : nome;
}
} // namespace

TMvClientDataSet* TMvGrid::ListaVisoes()
{
    // The table name is read before the reopen, so a missing main table throws before any query
    // runs.
    const QString tabela = tabelaDe(TabelaPrincipal());
    SetTabelaPrincipal(TabelaPrincipal());
    FcdsVisoes->locate(QStringLiteral("CHAVE"), QVariant(tabela), {true, true});
    return FcdsVisoes;
}

void TMvGrid::SalvaVisao(const QString& pNomeVisao)
{
    mv::GridTableView* view = firstViewOf<mv::GridTableView>();
    if (!view)
        return;
    // The key is "TABLE;name" under session "GRID;0". The layout is captured before
    // SetTabelaPrincipal reopens the dataset.
    const QString chave = tabelaDe(TabelaPrincipal()) + QStringLiteral(";") + pNomeVisao;
    const QByteArray layout = mv::GridLayout::capture(*view).toJson();
    SetTabelaPrincipal(TabelaPrincipal());
    if (FcdsVisoes->locate(QStringLiteral("CHAVE"), QVariant(chave), {true, false}))
        FcdsVisoes->edit();
    else
        FcdsVisoes->append();
    FcdsVisoes->fieldByName(u"SESSAO").setValue(QString(QStringLiteral("GRID;") + FSessaoGrid));
    FcdsVisoes->fieldByName(u"CHAVE").setValue(chave);
    FcdsVisoes->fieldByName(u"VALOR").setValue(QString::fromUtf8(layout));
    FcdsVisoes->post();
    GravarVisoes();
}

bool TMvGrid::CarregaVisao(const QString& pNomeVisao)
{
    mv::GridTableView* view = firstViewOf<mv::GridTableView>();
    // Returns false for a blank name, a grid without a table view, a key not found, or an
    // unreadable layout.
    if (pNomeVisao.trimmed().isEmpty() || !view)
        return false;
    const QString chave = tabelaDe(TabelaPrincipal()) + QStringLiteral(";") + pNomeVisao;
    // Reopens the per-table rows only when the dataset is inactive. Otherwise it searches whatever
    // rows the last query left open.
    if (!FcdsVisoes->active())
        SetTabelaPrincipal(TabelaPrincipal());
    if (!FcdsVisoes->locate(QStringLiteral("CHAVE"), QVariant(chave), {true, false}))
        return false;
    // OnAntesCarregarVisao fires only once the key has been found.
    if (OnAntesCarregarVisao)
        OnAntesCarregarVisao(this, pNomeVisao);
    if (!AplicarLayout(view, FcdsVisoes->fieldByName(u"VALOR").asString().toUtf8()))
        return false;
    if (OnDepoisCarregarVisao)
        OnDepoisCarregarVisao(this, pNomeVisao);
    return true;
}

void TMvGrid::ExcluirVisao(const QString& pNomeVisao)
{
    // An empty FSessaoGrid counts as "0". The dataset is not refreshed, so rows that are already
    // open still show the deleted view.
    ExecutarVisoes(QStringLiteral("DELETE FROM TINI WHERE SESSAO LIKE :pPadrao ESCAPE '\\' AND CHAVE = :pChave"),
                   {{QStringLiteral("pPadrao"), QStringLiteral("%;") + padraoDaChave(FSessaoGrid.isEmpty() ? QStringLiteral("0") : FSessaoGrid)},
                    {QStringLiteral("pChave"), tabelaDe(TabelaPrincipal()) + QLatin1Char(';') + pNomeVisao}});
}

// ---- the window's own layout and INI files

void TMvGrid::CarregarVisaoPadraoSistema(mv::GridTableView* View)
{
    const int posicao = int(views().indexOf(View));
    // Nothing happens for a view that RegistrarVisao never stored. The hooks receive the name
    // "PADRAO".
    if (posicao < 0 || posicao >= xVisoesPadroesDoSitema.size() || xVisoesPadroesDoSitema[posicao].isEmpty())
        return;
    const QString padrao = QStringLiteral("PADRAO");
    if (OnAntesCarregarVisao)
        OnAntesCarregarVisao(this, padrao);
    if (AplicarLayout(View, xVisoesPadroesDoSitema[posicao]) && OnDepoisCarregarVisao)
        OnDepoisCarregarVisao(this, padrao);
}

void TMvGrid::ExportarVisaoIni(mv::GridTableView* View, const QString& pArquivo)
{
    // The old file is removed first; otherwise QSettings would keep keys from its previous
    // contents next to the new ones.
    QFile::remove(pArquivo);
    QSettings ini(pArquivo, QSettings::IniFormat);
    mv::GridLayout::capture(*View).writeIni(ini);
    // A QSettings status other than NoError throws EFCreateError with the file name.
    if (ini.status() != QSettings::NoError)
        throw mv::EFCreateError(QStringLiteral("Não foi possível gravar o arquivo ") + pArquivo);
}

void TMvGrid::ImportarVisaoIni(mv::GridTableView* View, const QString& pArquivo)
{
    try {
        // A missing file raises EFOpenError, which the handler below turns into a message.
        if (!QFileInfo(pArquivo).isFile())
            throw mv::EFOpenError(QStringLiteral("Arquivo não encontrado: ") + pArquivo);
        QSettings ini(pArquivo, QSettings::IniFormat);
        const mv::GridLayout layout = mv::GridLayout::readIni(ini);
        // The load hooks receive an empty name because an imported layout has none.
        if (OnAntesCarregarVisao)
            OnAntesCarregarVisao(this, QString());
        emAtualizacao(View, [&] { layout.applyTo(*View); });
        LimparCamposInexistentes(View);
        if (OnDepoisCarregarVisao)
            OnDepoisCarregarVisao(this, QString());
    } catch (const mv::EAbort&) {
        // EAbort passes through unchanged. Every other mv::Exception is shown, and the success
        // message is skipped.
        throw;
    } catch (const mv::Exception& e) {
        ExibirInformacao(QStringLiteral("Erro:") + e.message());
        return;
    }
    ExibirInformacao(QStringLiteral("A visão foi importada porém não foi salva. Caso queria manter a visão no sistema "
                                    "salve utilizando \"")
                     + kSalvarVisao + QLatin1Char('"'));
}

// ---- the menu

void TMvGrid::VisaoCriaMenuPopup(mv::GridTableView* pView, bool pCarregarLayoutPadrao)
{
    QStringList nomes;
    // Lists the saved names first; with pCarregarLayoutPadrao this also loads the default, even
    // when no menu is registered.
    VisaoViewListar(pView, &nomes, pCarregarLayoutPadrao);
    xPopupMenuViews.removeAll(nullptr);
    QMenu* menu = nullptr;
    // Takes the last registered menu linked to this view.
    for (const QPointer<QMenu>& m : xPopupMenuViews)
        if (visaoDe(m) == pView)
            menu = m;
    if (!menu)
        return;

    const QString nomeView = pView->objectName();
    const QString prefixoBotao = nomeView + QStringLiteral("Button");
    // Removes the items a previous call added, found by object name, so rebuilding does not
    // duplicate them. Only actions owned by the menu are deleted.
    for (QAction* a : menu->actions()) {
        const QString n = a->objectName();
        if (n == QLatin1String("VISOES_") || n == QLatin1String("FORMATACAO_CONDICIONAL")
            || n == nomeView + QStringLiteral("SeparadorVisoes") || n.startsWith(prefixoBotao, Qt::CaseInsensitive)) {
            menu->removeAction(a);
            if (a->parent() == menu)
                delete a;
        }
    }
    // The submenu's own action belongs to the submenu, so the delete above skips it; deleting the
    // submenu frees both.
    if (QMenu* antigo = menu->findChild<QMenu*>(QStringLiteral("VISOES_"), Qt::FindDirectChildrenOnly))
        delete antigo;

    // A click that arrives after the view is destroyed does nothing.
    QPointer<mv::GridTableView> view(pView);
    // Each item is tagged with its view. Its trigger passes through connectGuarded with this grid
    // as the context.
    const auto item = [&](QMenu* dono, const QString& texto, auto&& acao) {
        QAction* a = new QAction(texto, dono);
        ligarVisao(a, pView);
        mv::connectGuarded(a, &QAction::triggered, this, [this, a, view, acao] {
            if (view)
                acao(a, view.data());
        });
        dono->addAction(a);
        return a;
    };

    auto* visoes = new QMenu(QStringLiteral("Visões"), menu);
    visoes->setObjectName(QStringLiteral("VISOES_"));
    visoes->menuAction()->setObjectName(QStringLiteral("VISOES_"));
    ligarVisao(visoes, pView);
    ligarVisao(visoes->menuAction(), pView);
    QAction* padrao = item(visoes, QStringLiteral("Padrão do Sistema"), [this](QAction*, mv::GridTableView* v) {
        CarregarVisaoPadraoSistema(v);
    });
    // The item is checkable but is set unchecked on every rebuild.
    padrao->setCheckable(true);
    padrao->setChecked(false);
    for (const QString& nome : nomes)
        item(visoes, nome, [this](QAction* a, mv::GridTableView*) { CarregarVisaoDoMenu(a); });
    visoes->addSeparator();
    item(visoes, kSalvarVisao, [this](QAction*, mv::GridTableView* v) { SalvarVisaoDoMenu(v); });
    visoes->addSeparator();
    item(visoes, QStringLiteral("Exportar visão"), [this](QAction*, mv::GridTableView* v) { ExportarVisaoIniDoMenu(v); });
    item(visoes, QStringLiteral("Importar visão"), [this](QAction*, mv::GridTableView* v) { ImportarVisaoIniDoMenu(v); });
    menu->addMenu(visoes);

    // Added at the end of the menu and named so the next rebuild removes it.
    QAction* formatacao = item(menu, QStringLiteral("Formatação Condicional"),
                               [this](QAction*, mv::GridTableView* v) { AbrirFormatacaoCondicional(v); });
    formatacao->setObjectName(QStringLiteral("FORMATACAO_CONDICIONAL"));

    // The navigator's buttons that show (with a hint) repeat at the top, in their order.
    mv::GridNavigator* nav = pView->navigator();
    QList<std::pair<int, QString>> botoes;
    // Collects the standard buttons first, then the custom ones, whose indices are offset by
    // FirstCustomIndex.
    for (int i = 0; i < mv::GridNavigator::StandardButtonCount; ++i)
        if (nav->isButtonVisible(i) && !nav->standardButton(i)->toolTip().trimmed().isEmpty())
            botoes.append({i, nav->standardButton(i)->toolTip()});
    for (int i = 0; i < nav->customButtonCount(); ++i)
        if (const mv::NavigatorButton* b = nav->customButton(i); b->visible() && !b->hint().trimmed().isEmpty())
            botoes.append({mv::GridNavigator::FirstCustomIndex + i, b->hint()});
    // Each button item is inserted before the menu's original first action, so buttons 2 and 5
    // appear at the top as 2, then 5.
    QAction* antes = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    for (const auto& [indice, dica] : botoes) {
        QAction* a = new QAction(dica, menu);
        // Names the item "<view>Button<index>", for example "gvAButton5", which BotaoDoMenu and
        // AtualizarItensMenu parse back.
        a->setObjectName(prefixoBotao + QString::number(indice));
        ligarVisao(a, pView);
        if (indice < mv::GridNavigator::StandardButtonCount)
            a->setIcon(nav->standardButton(indice)->icon());
        else if (mv::ImageList* imagens = nav->images())
            a->setIcon(imagens->icon(nav->customButton(indice - mv::GridNavigator::FirstCustomIndex)->imageIndex()));
        mv::connectGuarded(a, &QAction::triggered, this, [this, a] { BotaoDoMenu(a); });
        menu->insertAction(antes, a);
    }
    // The separator is added only when at least one button item was.
    if (!botoes.isEmpty()) {
        QAction* sep = new QAction(menu);
        sep->setSeparator(true);
        sep->setObjectName(nomeView + QStringLiteral("SeparadorVisoes"));
        menu->insertAction(antes, sep);
    }
    // Drops this grid's earlier aboutToShow handlers so that rebuilds do not stack them.
    disconnect(menu, &QMenu::aboutToShow, this, nullptr);
    QPointer<QMenu> alvo(menu);
    // Each time the menu opens, the button items take the navigator's current enabled state.
    mv::connectGuarded(menu, &QMenu::aboutToShow, this, [this, alvo] {
        if (alvo)
            AtualizarItensMenu(alvo);
    });
}

void TMvGrid::CarregarVisaoDoMenu(QAction* item)
{
    if (mv::GridTableView* v = visaoDe(item))
        VisaoViewCarregar(v, item->text());
}

void TMvGrid::SalvarVisaoDoMenu(mv::GridTableView* View)
{
    QString nome;
    // Asks again after a blank name and stops on cancel. The name is saved exactly as typed,
    // without trimming.
    for (;;) {
        QInputDialog d(this);
        d.setObjectName(QStringLiteral("InputNomeVisao"));
        d.setWindowTitle(kSalvarVisao);
        d.setLabelText(QStringLiteral("Digite o nome da visão (visão salva por usuário):"));
        if (d.exec() != QDialog::Accepted)
            return;
        nome = d.textValue();
        if (!nome.trimmed().isEmpty())
            break;
    }
    VisaoViewSalvar(View, nome);
    // Rebuilds the menu so the new name appears, without loading the default layout.
    VisaoCriaMenuPopup(View, false);
}

void TMvGrid::ExportarVisaoIniDoMenu(mv::GridTableView* View)
{
    QFileDialog d(this, QStringLiteral("Exportar visão"));
    d.setObjectName(QStringLiteral("SaveDialog"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter(kFiltroIni);
    // A name typed without an extension gets ".ini".
    d.setDefaultSuffix(QStringLiteral("ini"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    ExportarVisaoIni(View, d.selectedFiles().constFirst());
}

void TMvGrid::ImportarVisaoIniDoMenu(mv::GridTableView* View)
{
    QFileDialog d(this, QStringLiteral("Importar visão"));
    d.setObjectName(QStringLiteral("OpenDialog"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(kFiltroIni);
    d.setDefaultSuffix(QStringLiteral("ini"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    ImportarVisaoIni(View, d.selectedFiles().constFirst());
}

void TMvGrid::AbrirFormatacaoCondicional(mv::GridTableView* View)
{
    TFMFormatacaoCondicional d(*View, this);
    // The rules are applied only when the dialog is accepted.
    if (d.exec() == QDialog::Accepted)
        View->setFormatRules(d.Regras());
}

void TMvGrid::BotaoDoMenu(QAction* item)
{
    mv::GridTableView* v = visaoDe(item);
    if (!v)
        return;
    QString texto = item->objectName();
    // Strips the view's "Button" prefix, so "gvAButton12" leaves "12". A remainder that is not a
    // number is ignored.
    texto.remove(0, QString(v->objectName() + QStringLiteral("Button")).length());
    bool ok = false;
    const int indice = texto.toInt(&ok);
    if (!ok)
        return;
    mv::GridNavigator* nav = v->navigator();
    // A custom index with no button counts as disabled. A disabled button shows a message and is
    // not clicked.
    const bool ligado = indice < mv::GridNavigator::StandardButtonCount
                            ? nav->isButtonEnabled(indice)
                            : (nav->customButton(indice - mv::GridNavigator::FirstCustomIndex)
                               && nav->customButton(indice - mv::GridNavigator::FirstCustomIndex)->enabled());
    if (!ligado) {
        ExibirInformacao(QStringLiteral("Essa Função está desabilitada"));
        return;
    }
    nav->clickButton(indice);
}

void TMvGrid::AtualizarItensMenu(QMenu* menu)
{
    // Items not tagged with a view, and items without that view's button prefix, are skipped.
    for (QAction* a : menu->actions()) {
        mv::GridTableView* v = visaoDe(a);
        if (!v)
            continue;
        const QString prefixo = v->objectName() + QStringLiteral("Button");
        if (!a->objectName().startsWith(prefixo, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int indice = a->objectName().mid(prefixo.length()).toInt(&ok);
        if (!ok)
            continue;
        mv::GridNavigator* nav = v->navigator();
        if (indice < mv::GridNavigator::StandardButtonCount)
            a->setEnabled(nav->isButtonEnabled(indice));
        else if (const mv::NavigatorButton* b = nav->customButton(indice - mv::GridNavigator::FirstCustomIndex))
            a->setEnabled(b->enabled());
    }
}
