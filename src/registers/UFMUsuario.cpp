/*
 * Edits user accounts (CSENHA). After construction the master opens with only the logged user's
 * row. Non-administrators can only edit that row: new, delete and navigation actions are hidden,
 * and the inactive and administrator boxes are read-only. Passwords are typed in two editors that
 * are not bound to the dataset. They are enabled only while a row is being inserted, and
 * beforePost turns them into the new user's SENHA digest. A department picked in the search dialog
 * is remembered and written to COD_DEPARTAMENTO on save. Saving one's own row reloads the client's
 * logged-user dataset.
 */
#include "UFMUsuario.h"

#include "Exceptions.h"
#include "Field.h"
#include "Ribbon.h"
#include "UDMClient.h"
#include "UFMFuncionario.h"
#include "UFMPesquisaBasica.h"
#include "UpperCaseLineEdit.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "uZarvikID.h"

#include <QFileDialog>
#include <QPushButton>

using mv::data::DataSetState;
using mv::data::FieldType;

namespace {
// Shown on each save of a user whose access box is off and who is not an administrator.
const QString kSemAcesso = QStringLiteral("O usuário não tem mais acesso ao Zarvik Melvane.");
}

TFMUsuario::TFMUsuario(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    // Read once here. Without DMClient the window behaves as for a non-administrator.
    FAdm = DMClient && DMClient->Adm() == 1;
    setObjectName(QStringLiteral("FMUsuario"));
    setWindowTitle(QStringLiteral("Usuários"));
    // The empty query is replaced in afterConstruction.
    DeclararCadastro(*this, QStringLiteral("TSMUsuario"), QStringLiteral("CSENHA"), QString());
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Login*"), 40, true);
    mv::data::Field& departamento = DeclararCampo(*cdsCadastro, QStringLiteral("DEPARTAMENTO"), FieldType::String,
                                                  QStringLiteral("Departamento"), 50);
    setMenssagemExcluir(MensagemExcluirPadrao);
    // New users start with TROCA_SENHA_LOGIN set to 1.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"TROCA_SENHA_LOGIN").setAsInteger(1); };
    // ValidarAcesso runs on every save and may clear the access and administrator flags. The rest
    // runs only while the password editors are enabled, which is while inserting. A new user left
    // without access is saved with no SENHA written here.
    cdsCadastro->events.beforePost = [this](mv::data::DataSet& ds) {
        ValidarAcesso();
        if (!SenhaHabilitada())
            return;
        if (ds.fieldByName(u"NOME").asString().trimmed().isEmpty() || edtSenha->text().trimmed().isEmpty()
            || edtConfirmacao->text().trimmed().isEmpty())
            throw EWarningException(QStringLiteral("É necessário que os campos obrigatórios estejam preenchidos para criar um novo registro."));
        if (edtSenha->text() != edtConfirmacao->text())
            throw EInformationException(QStringLiteral("As senhas estão diferentes. Por favor informe a senha corretamente."));
        ValidarAcessoNovoUsuario();
        if (xVerifica_Novo_Registro) {
            // the server never sends the password; a new user's first one is written here
            mv::data::Field& senha = ds.fieldByName(u"SENHA");
            senha.setReadOnly(false);
            // The text is upper-cased before hashing, so typed "abc" and "ABC" store the same
            // digest.
            senha.setAsString(GerarMD5(edtSenha->text().toUpper()));
        }
    };
    // the key is only generated, never typed
    DeclararCampo(*cdsCadastro, QStringLiteral("CHAVE_API"), FieldType::String, QStringLiteral("Chave API:"), 15).onSetText =
        [](mv::data::Field&, const QString&) {};
    // the typed text only looks the department up; a chosen one's name is stored
    departamento.onSetText = [this](mv::data::Field&, const QString& texto) {
        // Blank text leaves the field unchanged. Other text becomes an upper-cased NOME predicate
        // for the search; only a row chosen there writes the department name.
        if (!texto.trimmed().isEmpty())
            PesquisarDepartamento(PredicadoLike(QStringLiteral("NOME"), texto.toUpper()));
    };

    // This is the lookup behind the department editor's search.
    cdsDepartamento = DeclararPesquisa(*this, QStringLiteral("cdsDepartamento"), QStringLiteral("dspDepartamento"),
                                       QStringLiteral("SELECT * FROM TDEPARTAMENTO"), QStringLiteral("TDEPARTAMENTO"));

    acnAlterarSenha = CriarAcao(QStringLiteral("acnAlterarSenha"), QStringLiteral("Alterar senha"), 13, {}, QString(), [this] { AlterarSenha(); });
    barUtilidades = tabPrincipal->addBar(QStringLiteral("barUtilidades"), QStringLiteral("Utilidades"), 2);
    AdicionarBotao(barUtilidades, acnAlterarSenha, QStringLiteral("btnAlterarSenha"));
    // With an empty predicate the search lists every department with its CODIGO and NOME.
    actPesquisarDepartamento = CriarAcao(QStringLiteral("actPesquisarDepartamento"), QStringLiteral("..."), -1, {}, QString(),
                                         [this] { PesquisarDepartamento(QString()); });
    actGerarChaveApi = CriarAcao(QStringLiteral("actGerarChaveApi"), QStringLiteral("..."), -1, {}, QString(), [this] { GerarChaveApi(); });
    actGerarChaveApi->setToolTip(QStringLiteral("Gerar Chave API"));
    // A cancelled dialog or no selected file changes nothing. Otherwise the record is put into
    // edit before the image loads, so the new picture is saved or cancelled with the row.
    actCarregarImagem = CriarAcao(QStringLiteral("actCarregarImagem"), QStringLiteral("Carregar imagem"), -1, {}, QString(), [this] {
        QFileDialog dialogo(this, QStringLiteral("Abrir"));
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setFileMode(QFileDialog::ExistingFile);
        dialogo.setNameFilters(ConverterFiltro(TFMFuncionario::FiltroImagens));
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return;
        if (!EmEdicao(cdsCadastro->state()))
            Editar();
        imgFoto->loadFromFile(dialogo.selectedFiles().constFirst());
    });
    // Nothing happens without an image or without confirmation.
    actLimparImagem = CriarAcao(QStringLiteral("actLimparImagem"), QStringLiteral("Limpar imagem"), -1, {}, QString(), [this] {
        if (!imgFoto->hasImage() || !Confirmar(QStringLiteral("Deseja realmente excluir a imagem?")))
            return;
        if (!EmEdicao(cdsCadastro->state()))
            Editar();
        imgFoto->clearImage();
    });

    using mv::LayoutGroup;
    LayoutGroup* corpo = LayoutControlGroup_Root->addGroup(LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCorpo"));
    LayoutGroup* dados = corpo->addGroup(LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarCodigo(dados, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Login*"), QStringLiteral("edtNome"));
    edtNomeCompleto = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME_COMPLETO"), QStringLiteral("Nome completo"),
                                                  QStringLiteral("edtNomeCompleto"));
    edtEmail = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("EMAIL"), QStringLiteral("Email"), QStringLiteral("edtEmail"));
    edtDepartamento = AdicionarEditor<mv::DBButtonEdit>(dados, dscCadastro, QStringLiteral("DEPARTAMENTO"), QStringLiteral("Departamento"),
                                                        QStringLiteral("edtDepartamento"));
    edtDepartamento->setButtonAction(actPesquisarDepartamento);
    edtChaveApi = AdicionarEditor<mv::DBButtonEdit>(dados, dscCadastro, QStringLiteral("CHAVE_API"), QStringLiteral("Chave API:"),
                                                    QStringLiteral("edtChaveApi"));
    edtChaveApi->setButtonAction(actGerarChaveApi);
    // The box's caption is its own text; the layout item gets no label.
    auto caixa = [&](const char* campo, const char* texto, const char* nome) {
        auto* c = AdicionarEditor<mv::DBCheckBox>(dados, dscCadastro, QString::fromLatin1(campo), QString(), QString::fromLatin1(nome));
        c->setText(QString::fromUtf8(texto));
        return c;
    };
    chkInativo = caixa("INATIVO", "Inativo", "chkInativo");
    chkAdministrador = caixa("SUPER_USUARIO", "Administrador", "chkAdministrador");
    chkAcesso = caixa("ACESSO_ZARVIK_MELVANE", "Usuário com acesso ao Zarvik Melvane", "chkAcesso");
    // These editors are not bound to any field; beforePost reads their text directly.
    edtSenha = new mv::UpperCaseLineEdit;
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    lyiSenha = dados->addItem(QStringLiteral("Senha: *"), edtSenha, QStringLiteral("lyiSenha"));
    edtConfirmacao = new mv::UpperCaseLineEdit;
    edtConfirmacao->setObjectName(QStringLiteral("edtConfirmacao"));
    edtConfirmacao->setEchoMode(QLineEdit::Password);
    lyiConfirmacao = dados->addItem(QStringLiteral("Confirme a senha*"), edtConfirmacao, QStringLiteral("lyiConfirmacao"));
    dados->addStretch();

    LayoutGroup* foto = corpo->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Imagem"), QStringLiteral("grpFoto"));
    imgFoto = new mv::DBImage;
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setDataSource(dscCadastro);
    imgFoto->setDataField(QStringLiteral("FOTO"));
    imgFoto->setMinimumSize(160, 180);
    foto->addItem(QString(), imgFoto, QStringLiteral("lyiFOTO"));
    LayoutGroup* botoes = foto->addGroup(LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpBotoesFoto"));
    for (QAction* a : {actCarregarImagem, actLimparImagem}) {
        auto* b = new QPushButton(a->text());
        // The prefix "act" is dropped, so actCarregarImagem gives btnCarregarImagem.
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        botoes->addWidget(b);
    }
    foto->addStretch();
    // The password rows start disabled and cleared.
    HabilitarSenha(false);
}

// The master is reopened with a query for one code only. With logged code 5, for example, it
// becomes "select * from CSENHA where (CODIGO = 5)" and fetches one record per packet.
// Non-administrators cannot change the inactive or administrator flags.
void TFMUsuario::afterConstruction()
{
    TFMDBMdiChild::afterConstruction();
    // Without DMClient the code is 0, so the query selects the row with code 0 and no filter is
    // set.
    const int codigo = DMClient ? DMClient->CodUsuario() : 0;
    FNomeLogado = DMClient && DMClient->cdsCSENHA_LOGADO ? DMClient->cdsCSENHA_LOGADO->fieldByName(u"NOME").asString() : QString();
    cdsCadastro->close();
    // the row with code 0 is reachable only by itself
    if (codigo != 0)
        cdsCadastro->setFilterText(QStringLiteral("(CODIGO > 0)"));
    cdsCadastro->setPacketRecords(1);
    cdsCadastro->setCommandText(QStringLiteral("select * from CSENHA where (CODIGO = %1)").arg(codigo));
    cdsCadastro->open();
    cdsDepartamento->open();
    if (!FAdm) {
        chkInativo->setDataReadOnly(true);
        chkAdministrador->setDataReadOnly(true);
    }
    AtualizarEstadoAcoes();
}

// Shows a warning box with a single OK button.
void TFMUsuario::Aviso(const QString& pTexto)
{
    MessageRequest aviso;
    aviso.kind = mtWarning;
    aviso.caption = QStringLiteral("Aviso");
    aviso.text = pTexto;
    aviso.buttons = {{QStringLiteral("OK"), mrOk}};
    messagePresenter()->show(aviso);
}

// Any value other than 1 counts as no access.
bool TFMUsuario::TemAcesso() const
{
    return cdsCadastro->fieldByName(u"ACESSO_ZARVIK_MELVANE").asInteger() == 1;
}

// Both editors are cleared on every call, so any toggle drops typed passwords.
void TFMUsuario::HabilitarSenha(bool pHabilitar)
{
    FSenhaHabilitada = pHabilitar;
    for (mv::UpperCaseLineEdit* e : {edtSenha, edtConfirmacao}) {
        e->clear();
        e->setEnabled(pHabilitar);
    }
    lyiSenha->setEnabled(pHabilitar);
    lyiConfirmacao->setEnabled(pHabilitar);
}

bool TFMUsuario::SenhaHabilitada() const
{
    // the rows' own switch: the window disables every control while it saves
    return FSenhaHabilitada;
}

// Without access, the field is written as 0 even when it was empty. An administrator loses the
// administrator flag and gets its own warning; anyone else gets kSemAcesso.
void TFMUsuario::ValidarAcesso()
{
    if (TemAcesso())
        return;
    cdsCadastro->fieldByName(u"ACESSO_ZARVIK_MELVANE").setAsInteger(0);
    if (cdsCadastro->fieldByName(u"SUPER_USUARIO").asInteger() == 1) {
        cdsCadastro->fieldByName(u"SUPER_USUARIO").setAsInteger(0);
        Aviso(QStringLiteral("Para ser um usuário administrador é necessário ter acesso ao Zarvik Melvane, o usuário não terá mais acesso "
                             "administrador."));
    } else {
        Aviso(kSemAcesso);
    }
}

// The result decides, in beforePost, whether the new password digest is written.
void TFMUsuario::ValidarAcessoNovoUsuario()
{
    xVerifica_Novo_Registro = TemAcesso();
    cdsCadastro->fieldByName(u"ACESSO_ZARVIK_MELVANE").setAsInteger(xVerifica_Novo_Registro ? 1 : 0);
    if (!xVerifica_Novo_Registro)
        Aviso(QStringLiteral("Você criou um usuário sem acesso ao Zarvik Melvane."));
}

// Non-administrators cannot start a new user. A new row forgets any earlier department choice and
// enables the password rows.
void TFMUsuario::Novo()
{
    if (!FAdm)
        return;
    TFMDBMdiChild::Novo();
    FDepartamentoEscolhido = QVariant();
    // A packet size of -1 makes the lookup fetch all its records at once.
    cdsDepartamento->setPacketRecords(-1);
    HabilitarSenha(true);
    edtNome->setFocus();
}

void TFMUsuario::Editar()
{
    TFMDBMdiChild::Editar();
    chkAcesso->setEnabled(true);
}

// Also forgets the chosen department and reloads the lookup with its full query.
void TFMUsuario::Cancelar()
{
    TFMDBMdiChild::Cancelar();
    if (SenhaHabilitada())
        HabilitarSenha(false);
    FDepartamentoEscolhido = QVariant();
    cdsDepartamento->close();
    cdsDepartamento->setCommandText(QStringLiteral("SELECT * FROM TDEPARTAMENTO"));
    cdsDepartamento->open();
}

void TFMUsuario::Gravar()
{
    ConfirmarEdicaoAtiva();
    // The remembered code is written only while the row is still being edited and a department was
    // actually chosen.
    if (EmEdicao(cdsCadastro->state()) && FDepartamentoEscolhido.isValid())
        cdsCadastro->fieldByName(u"COD_DEPARTAMENTO").setValue(FDepartamentoEscolhido);
    // Whether the row is the logged user's own is taken before the inherited save runs.
    const bool proprio = DMClient && cdsCadastro->fieldByName(u"CODIGO").asInteger() == DMClient->CodUsuario();
    TFMDBMdiChild::Gravar();
    // On a failed save the department choice and the password rows stay as they were, so the user
    // can retry.
    if (GravacaoFalhou())
        return;
    FDepartamentoEscolhido = QVariant();
    HabilitarSenha(false);
    // the logged user's name, photo, rights and skin follow his saved row
    if (proprio && DMClient && DMClient->cdsCSENHA_LOGADO) {
        DMClient->cdsCSENHA_LOGADO->close();
        DMClient->cdsCSENHA_LOGADO->open();
    }
}

// Returns false, changing nothing, when the search is cancelled. On a choice, the row is put into
// edit, DEPARTAMENTO gets the name and the CODIGO is kept for Gravar.
bool TFMUsuario::PesquisarDepartamento(const QString& pPredicado)
{
    if (!cdsDepartamento->active())
        cdsDepartamento->OpenEmpty();
    const QString campos = pPredicado.isEmpty() ? QStringLiteral("CODIGO, NOME") : QStringLiteral("NOME");
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsDepartamento, campos, pPredicado, QStringLiteral("Departamento"), QString()))
        return false;
    if (!EmEdicao(cdsCadastro->state()))
        Editar();
    cdsCadastro->fieldByName(u"DEPARTAMENTO").setValue(cdsDepartamento->fieldByName(u"NOME").value());
    FDepartamentoEscolhido = cdsDepartamento->fieldByName(u"CODIGO").value();
    return true;
}

// Nothing happens with no current row. An existing key is replaced only after confirmation.
void TFMUsuario::GerarChaveApi()
{
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return;
    if (!cdsCadastro->fieldByName(u"CHAVE_API").asString().trimmed().isEmpty()
        && !Confirmar(QStringLiteral("Deseja gerar uma nova chave para este usuário? ")))
        return;
    if (!EmEdicao(cdsCadastro->state()))
        Editar();
    cdsCadastro->fieldByName(u"CHAVE_API").setAsString(GerarChaveAPI());
}

// Nothing happens without a current row or without the AbrirAlterarSenha callback. The callback
// receives the row's login, the logged user's name and the digest, which is empty for anyone
// else's row.
void TFMUsuario::AlterarSenha()
{
    if (!cdsCadastro->active() || cdsCadastro->isEmpty() || !AbrirAlterarSenha)
        return;
    const QString nome = cdsCadastro->fieldByName(u"NOME").asString();
    // the digest only of the logged user's own row: no other travels to the client
    const bool proprio = DMClient && cdsCadastro->fieldByName(u"CODIGO").asInteger() == DMClient->CodUsuario();
    const QString digest = proprio && DMClient->cdsCSENHA_LOGADO ? DMClient->cdsCSENHA_LOGADO->fieldByName(u"SENHA").asString() : QString();
    AbrirAlterarSenha(this, nome, FNomeLogado, digest);
}

// All seven actions are both hidden and disabled.
void TFMUsuario::OcultarAcoesRestritas()
{
    for (QAction* a : {acnNovo, acnExcluir, acnAnterior, acnPosterior, acnUltimo, acnPesquisar, acnDuplicar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
}

// Administrators get the inherited rules. Others get a reduced set: save and cancel while editing,
// edit while browsing a non-empty list, exit and refresh only while not editing. Changing the
// password is disabled while editing.
void TFMUsuario::AtualizarEstadoAcoes()
{
    const bool editando = cdsCadastro->active() && EmEdicao(cdsCadastro->state());
    const bool navegando = cdsCadastro->active() && cdsCadastro->state() == DataSetState::Browse;
    if (FAdm) {
        TFMDBMdiChild::AtualizarEstadoAcoes();
    } else {
        acnGravar->setEnabled(editando);
        acnCancelar->setEnabled(editando);
        acnEditar->setEnabled(navegando && !cdsCadastro->isEmpty());
        acnSair->setEnabled(!editando);
        acnAtualizar->setEnabled(navegando && cdsCadastro->HabilitarClonagem());
        OcultarAcoesRestritas();
    }
    if (acnAlterarSenha)
        acnAlterarSenha->setEnabled(!editando);
    // password rows: only a new row takes a password
    if (edtSenha && cdsCadastro->state() != FUltimoEstado) {
        // The rows are switched only when the state changes, because HabilitarSenha clears the
        // editors. A call on every refresh would wipe typed passwords. Browse to Insert enables
        // them, and Insert back to Browse after a save disables them.
        FUltimoEstado = cdsCadastro->state();
        const bool inserindo = FUltimoEstado == DataSetState::Insert;
        if (inserindo != SenhaHabilitada())
            HabilitarSenha(inserindo);
    }
    dscCadastroDataChange();
}

// The administrator box is read-only for non-administrators. It is also read-only for an
// administrator on their own saved row, but editable while inserting. Example: an administrator
// with code 5 browsing row 5 cannot change it.
void TFMUsuario::dscCadastroDataChange()
{
    if (!chkAdministrador || !cdsCadastro->active())
        return;
    const bool novo = cdsCadastro->state() == DataSetState::Insert;
    const bool proprio = DMClient && cdsCadastro->fieldByName(u"CODIGO").asInteger() == DMClient->CodUsuario();
    chkAdministrador->setDataReadOnly(!FAdm || (!novo && proprio));
}
