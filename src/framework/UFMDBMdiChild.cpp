/*
 * Base window for editing one dataset's records. The constructor wires cdsCadastro to the server
 * through dspPrincipal and DMClient's connection, names the attachment fields, and builds the edit
 * and navigation actions with their toolbar buttons. Each action calls a method that opens the
 * connection when needed and works on cdsCadastro, most of them with the data controls disabled
 * during the work and re-enabled even on exceptions. AtualizarEstadoAcoes recomputes which actions
 * are enabled from the dataset's state; it runs after construction, on show and on state changes
 * while the window is visible. FGravacaoFalhou carries Gravar's outcome to FormCloseQuery.
 */
#include "UFMDBMdiChild.h"

#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "UDMClient.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Clonagem.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TFMDBMdiChild::TFMDBMdiChild(QWidget* AOwner)
    : TFMMdiChild(AOwner), cdsCadastro(new TMvClientDataSet(this)), dscCadastro(new mv::data::DataSource(cdsCadastro, this)),
      dspPrincipal(new mv::net::ProviderConnection(this))
{
    cdsCadastro->setObjectName(QStringLiteral("cdsCadastro"));
    dscCadastro->setObjectName(QStringLiteral("dscCadastro"));
    dspPrincipal->setObjectName(QStringLiteral("dspPrincipal"));
    // When the data module is absent, no connection is set here, and Conexao returns whatever the
    // provider holds.
    if (DMClient)
        dspPrincipal->setConnection(DMClient->DSConnection);
    cdsCadastro->setRemoteServer(dspPrincipal);
    cdsCadastro->InfoAnexo()->setFieldNameNomeArquivo(QStringLiteral("NOME_ARQUIVO"));
    cdsCadastro->InfoAnexo()->setFieldNameDescricao(QStringLiteral("DESCRICAO"));
    cdsCadastro->InfoAnexo()->setFieldNameAnexo(QStringLiteral("ANEXO"));
    connect(dscCadastro, &mv::data::DataSource::stateChanged, this, [this] { mv::runGuarded([this] { dscCadastroStateChange(); }); });
    connect(dscCadastro, &mv::data::DataSource::recordChanged, this, [this] { mv::runGuarded([this] { dscCadastroDataChange(); }); });
    // Both record changes and scrolling go to the same data-change handler.
    connect(dscCadastro, &mv::data::DataSource::scrolled, this, [this] { mv::runGuarded([this] { dscCadastroDataChange(); }); });

    const QString edicao = QStringLiteral("Edição");
    const QString navegacao = QStringLiteral("Navegação");
    acnNovo = CriarAcao(QStringLiteral("acnNovo"), QStringLiteral("Novo-F2"), 1, QKeySequence(Qt::Key_F2), edicao, [this] { Novo(); });
    acnEditar = CriarAcao(QStringLiteral("acnEditar"), QStringLiteral("Editar-F11"), 2, QKeySequence(Qt::Key_F11), edicao, [this] { Editar(); });
    acnExcluir = CriarAcao(QStringLiteral("acnExcluir"), QStringLiteral("Excluir-F4"), 3, QKeySequence(Qt::Key_F4), edicao,
                           [this] { Excluir(Fmensagem); });
    acnDuplicar = CriarAcao(QStringLiteral("acnDuplicar"), QStringLiteral("Duplicar-Ctrl+D"), 30, QKeySequence(Qt::CTRL | Qt::Key_D),
                            edicao, [this] { Duplicar(); });
    acnGravar = CriarAcao(QStringLiteral("acnGravar"), QStringLiteral("Gravar-F3"), 4, QKeySequence(Qt::Key_F3), edicao, [this] { Gravar(); });
    acnCancelar = CriarAcao(QStringLiteral("acnCancelar"), QStringLiteral("Cancelar-F12"), 5, QKeySequence(Qt::Key_F12), edicao,
                            [this] { Cancelar(); });
    acnAnterior = CriarAcao(QStringLiteral("acnAnterior"), QStringLiteral("Anterior-F7"), 6, QKeySequence(Qt::Key_F7), navegacao,
                            [this] { Anterior(); });
    acnPosterior = CriarAcao(QStringLiteral("acnPosterior"), QStringLiteral("Posterior-F8"), 7, QKeySequence(Qt::Key_F8), navegacao,
                             [this] { Posterior(); });
    acnUltimo = CriarAcao(QStringLiteral("acnUltimo"), QStringLiteral("Último-Ctrl+U"), 8, QKeySequence(Qt::CTRL | Qt::Key_U), navegacao,
                          [this] { Ultimo(); });
    acnAtualizar = CriarAcao(QStringLiteral("acnAtualizar"), QStringLiteral("Atualizar"), 9, {}, navegacao, [this] { acnAtualizarExecute(); });
    acnPesquisar = CriarAcao(QStringLiteral("acnPesquisar"), QStringLiteral("Pesquisar-F5"), 10, QKeySequence(Qt::Key_F5), navegacao,
                             [this] { Pesquisar(); });

    barEdicao = tabPrincipal->addBar(QStringLiteral("barEdicao"), edicao, 0);
    barNavegacao = tabPrincipal->addBar(QStringLiteral("barNavegacao"), navegacao, 1);
    const std::pair<QAction*, const char*> edicoes[] = {{acnNovo, "btnNovo"},       {acnEditar, "btnEditar"},
                                                        {acnExcluir, "btnExluir"},  {acnDuplicar, "btnDuplicar"},
                                                        {acnGravar, "btnGravar"},   {acnCancelar, "btnCancelar"}};
    for (const auto& [acao, nome] : edicoes)
        AdicionarBotao(barEdicao, acao, QString::fromLatin1(nome));
    const std::pair<QAction*, const char*> navegacoes[] = {{acnAnterior, "btnAnterior"}, {acnPosterior, "btnPosterior"},
                                                           {acnUltimo, "btnUltimo"},     {acnAtualizar, "btnAtualizar"},
                                                           {acnPesquisar, "btnPesquisar"}};
    for (const auto& [acao, nome] : navegacoes)
        AdicionarBotao(barNavegacao, acao, QString::fromLatin1(nome));
}

void TFMDBMdiChild::afterConstruction()
{
    TFMMdiChild::afterConstruction();
    // The dataset is opened before AtualizarEstadoAcoes runs, so the first action states already
    // reflect it.
    cdsCadastro->OpenEmpty();
    ExibirCampoCodigoPesquisa = true;
    AtualizarEstadoAcoes();
}

void TFMDBMdiChild::showEvent(QShowEvent* event)
{
    TFMMdiChild::showEvent(event);
    AtualizarEstadoAcoes();
}

void TFMDBMdiChild::dscCadastroStateChange()
{
    if (isVisible())
        AtualizarEstadoAcoes();
}

void TFMDBMdiChild::AtualizarEstadoAcoes()
{
    const auto estado = cdsCadastro->state();
    const bool aberto = cdsCadastro->active();
    // For example, while a record is being edited, navigating is false and editing is true, so
    // only Gravar and Cancelar are enabled and the navigation actions, Sair included, are not.
    FCdsAtivoENavegando = aberto && estado == mv::data::DataSetState::Browse;
    FCdsAtivoEEditando = aberto && EmEdicao(estado);
    const bool clonagem = cdsCadastro->HabilitarClonagem();

    for (QAction* a : {acnNovo, acnEditar, acnExcluir, acnAnterior, acnPosterior, acnUltimo, acnPesquisar, acnSair})
        a->setEnabled(FCdsAtivoENavegando);
    acnGravar->setEnabled(FCdsAtivoEEditando);
    acnCancelar->setEnabled(FCdsAtivoEEditando);
    // Duplicar is hidden when the dataset is closed or cloning is off, and it is disabled during
    // edits.
    acnDuplicar->setVisible(aberto && clonagem);
    acnDuplicar->setEnabled(FCdsAtivoENavegando && clonagem);
    // Atualizar stays enabled while the dataset is closed, since acnAtualizarExecute reopens it.
    acnAtualizar->setEnabled(!aberto || FCdsAtivoENavegando);
}

void HabilitarControlesArvore(TMvClientDataSet& pCadastro, bool pHabilitar)
{
    // Toggles the master dataset's controls together with those of its nested datasets.
    if (pHabilitar) {
        pCadastro.enableControls();
        pCadastro.NestedEnableControls();
    } else {
        pCadastro.disableControls();
        pCadastro.NestedDisableControls();
    }
}

void TFMDBMdiChild::HabilitarControles(bool pHabilitar)
{
    HabilitarControlesArvore(*cdsCadastro, pHabilitar);
}

template <class F>
void TFMDBMdiChild::ComControlesDesabilitados(F fn)
{
    // Controls come back on both the normal path and the exception path, and the exception is
    // rethrown unchanged.
    HabilitarControles(false);
    try {
        fn();
    } catch (...) {
        HabilitarControles(true);
        throw;
    }
    HabilitarControles(true);
}

void TFMDBMdiChild::ConfirmarEdicaoAtiva()
{
    // leaving the focused editor makes it write its value into its field
    try {
        QWidget* w = focusWidget();
        // Only a widget inside this window is cycled; any exception is dropped, so Gravar and
        // Cancelar carry on regardless.
        if (w && isAncestorOf(w)) {
            w->clearFocus();
            w->setFocus();
        }
    } catch (...) {
    }
}

mv::net::SqlConnection* TFMDBMdiChild::Conexao() const
{
    return dspPrincipal->connection();
}

void TFMDBMdiChild::Conectar()
{
    // Opens the connection only when one is set and closed; with none, the dataset is used as it
    // is.
    if (mv::net::SqlConnection* c = Conexao(); c && !c->connected())
        c->open();
}

void TFMDBMdiChild::Novo()
{
    Conectar();
    cdsCadastro->insert();
    // the first editor of the layout takes the new record's typing
    for (mv::LayoutItem* item : LayoutControl->items()) {
        QWidget* w = item->control();
        // Items are tried in layout order, and a control that is hidden, disabled or not reachable
        // by Tab is passed over.
        if (w && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus();
            break;
        }
    }
}

void TFMDBMdiChild::Editar()
{
    Conectar();
    cdsCadastro->edit();
}

void TFMDBMdiChild::Excluir(const QString& pMensagem)
{
    // An empty dataset has nothing to delete, and a blank message is replaced by
    // MensagemExcluirPadrao.
    if (cdsCadastro->isEmpty())
        return;
    if (!Confirmar(pMensagem.trimmed().isEmpty() ? MensagemExcluirPadrao : pMensagem))
        return;
    ComControlesDesabilitados([this] {
        cdsCadastro->remove();
        try {
            cdsCadastro->applyUpdates(0);
        } catch (...) {
            // the record comes back rather than stay deleted only on this side
            cdsCadastro->cancelUpdates();
            throw;
        }
        // After a successful delete, closing and reopening reloads the dataset.
        cdsCadastro->close();
        cdsCadastro->open();
    });
}

void TFMDBMdiChild::Gravar()
{
    ConfirmarEdicaoAtiva();
    HabilitarControles(false);
    bool inserindo = false;
    int chave = 0;
    FGravacaoFalhou = false;
    try {
        Conectar();
        if (EmEdicao(cdsCadastro->state())) {
            // inserindo and chave are read before post, because post leaves the edit state; chave
            // is the NomeCampoInc value used afterwards to find the saved row again.
            inserindo = cdsCadastro->state() == mv::data::DataSetState::Insert;
            if (mv::data::Field* k = cdsCadastro->findField(cdsCadastro->NomeCampoInc()))
                chave = k->asInteger();
            cdsCadastro->post();
        }
        // applyUpdates also runs when nothing was in edit, sending changes posted earlier; a
        // nonzero result marks the save as failed.
        if (cdsCadastro->applyUpdates(0) != 0)
            FGravacaoFalhou = true; // the reconcile handler has shown the server's message
    } catch (const std::exception& e) {
        FGravacaoFalhou = true;
        const QString msg = QString::fromUtf8(e.what());
        // a call that never reached the server is an error; the record's checks and the server's refusals inform
        const bool falhaDeChamada = dynamic_cast<const mv::ENetworkError*>(&e) != nullptr;
        if (msg != QLatin1String("Operation aborted"))
            mv::runGuarded([&] { falhaDeChamada ? ExibirErro(msg) : ExibirInformacao(msg); });
    } catch (...) {
        FGravacaoFalhou = true;
    }
    // a failed save keeps the user's values and pending changes in edit state
    if (FGravacaoFalhou && cdsCadastro->active() && !EmEdicao(cdsCadastro->state()) && cdsCadastro->changeCount() > 0 &&
        !cdsCadastro->isEmpty())
        mv::runGuarded([this] { cdsCadastro->edit(); });
    try {
        // Runs only after a successful insert, using the key captured before post.
        if (inserindo && !FGravacaoFalhou)
            cdsCadastro->SelectByInc(chave); // the record saved, whoever else inserted meanwhile
    } catch (...) {
        HabilitarControles(true);
        throw;
    }
    HabilitarControles(true);
}

void TFMDBMdiChild::Cancelar()
{
    ConfirmarEdicaoAtiva();
    ComControlesDesabilitados([this] {
        // cancel drops the record being edited, and cancelUpdates then drops changes that were
        // posted but never applied, such as those kept after a failed save.
        if (EmEdicao(cdsCadastro->state()))
            cdsCadastro->cancel();
        cdsCadastro->cancelUpdates();
    });
    FGravacaoFalhou = false;
}

void TFMDBMdiChild::Anterior()
{
    ComControlesDesabilitados([this] { cdsCadastro->keyPrior(); });
}

void TFMDBMdiChild::Posterior()
{
    ComControlesDesabilitados([this] { cdsCadastro->keyNext(); });
}

void TFMDBMdiChild::Ultimo()
{
    ComControlesDesabilitados([this] { cdsCadastro->keyLast(); });
}

void TFMDBMdiChild::Atualizar()
{
    ComControlesDesabilitados([this] {
        // Reloads the current row by its NomeCampoInc value; a closed or empty dataset is left
        // alone.
        if (cdsCadastro->active() && !cdsCadastro->isEmpty())
            cdsCadastro->SelectByInc(cdsCadastro->fieldByName(cdsCadastro->NomeCampoInc()).asInteger());
    });
}

void TFMDBMdiChild::acnAtualizarExecute()
{
    mv::net::SqlConnection* c = Conexao();
    // When the connection was down, the dataset is closed after opening it, so the step below
    // reopens it from the server.
    if (c && !c->connected()) {
        c->open();
        cdsCadastro->close();
    }
    // If opening did not connect, nothing more runs; with no connection at all, the dataset is
    // opened and refreshed anyway.
    if (!c || c->connected()) {
        if (!cdsCadastro->active())
            cdsCadastro->open();
        Atualizar();
    }
}

void TFMDBMdiChild::Pesquisar()
{
    ComControlesDesabilitados([this] {
        QString campos;
        QString titulo;
        CamposPesquisa(campos);
        TituloPesquisa(titulo);
        // The dialog is owned by dialogo and deleted once exec returns; the search object is
        // shared with it.
        auto pesquisa = std::make_shared<TPesquisa>(cdsCadastro, campos, true, true);
        std::unique_ptr<TFMPesquisaBasica> dialogo(
            mv::createForm<TFMPesquisaBasica>(this, pesquisa, titulo, QString(), ExibirCampoCodigoPesquisa));
        dialogo->exec();
    });
}

void TFMDBMdiChild::Duplicar()
{
    if (!Confirmar(QStringLiteral("Deseja realmente duplicar o registro selecionado?")))
        return;
    LockForm(QStringLiteral("Duplicando registro..."));
    // the copy disables the controls of the whole tree until after the tail below; a failed
    // copy has taken its rows out again and is reported, the window staying on the original
    try {
        // The callback runs when the clone task ends, and both of its branches unlock the form;
        // the catch below unlocks only when this call itself throws.
        ClonarRegistroEmTarefa(*cdsCadastro, this, [this](std::exception_ptr pFalha) {
            if (pFalha)
                mv::runGuarded([&] { std::rethrow_exception(pFalha); });
            else
                mv::runGuarded([this] { cdsCadastro->edit(); });
            UnlockForm();
        });
    } catch (...) {
        UnlockForm();
        throw;
    }
}

bool TFMDBMdiChild::FormCloseQuery()
{
    if (!TFMMdiChild::FormCloseQuery())
        return false;
    // There is nothing to ask when the dataset is closed or is not being edited.
    if (!cdsCadastro->active() || !EmEdicao(cdsCadastro->state()))
        return true;
    // The window is brought forward first, so the question appears over the record it concerns.
    if (auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (janela->mdiArea())
            janela->mdiArea()->setActiveSubWindow(janela);
    } else {
        raise();
        activateWindow();
    }
    bool podeFechar = true;
    // A false result from runGuarded keeps the window open, and so does a failed save, through
    // FGravacaoFalhou.
    if (!mv::runGuarded([&] {
        if (Confirmar(QStringLiteral("Deseja salvar as alterações realizadas?"))) {
            Gravar();
            podeFechar = !FGravacaoFalhou;
        } else {
            Cancelar();
        }
    }))
        podeFechar = false;
    return podeFechar;
}

void TFMDBMdiChild::CamposPesquisa(QString&)
{
    // Subclasses must override this; the base version raises EAbstractError, so Pesquisar fails in
    // any window that does not.
    throw mv::EAbstractError();
}

void TFMDBMdiChild::TituloPesquisa(QString&)
{
    throw mv::EAbstractError();
}

void TFMDBMdiChild::DescricaoPesquisa(QString&)
{
    throw mv::EAbstractError();
}
