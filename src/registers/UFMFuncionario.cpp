/*
 * Builds and runs the employee register window. The constructor declares TFUNCION's fields with
 * the display labels the required-field message lists, and hooks the data set's new-record, clone
 * and post events. It then declares the attachment detail and the shift look-up data set, and
 * creates the actions before the four tabs that use them. Each action slot (shift search, loading
 * or clearing the picture, clearing the password) first calls EditarSeNecessario, so the user
 * never has to press edit before changing the row. INDENTIFICACAO stops being required only for
 * the post a clone makes, and becomes required again after every post.
 */
#include "UFMFuncionario.h"

#include "Field.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.Anexo.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"

#include <QEvent>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

using mv::data::FieldType;

namespace {

/// A button that runs `acao`, with its caption.
QPushButton* BotaoDaAcao(QAction* acao, const QString& nome)
{
    // The caption is copied from the action once, so a later change to the action's text does not
    // reach the button.
    auto* botao = new QPushButton(acao->text());
    botao->setObjectName(nome);
    // Only the click is tied to the action; nothing here makes the button follow the action's
    // enabled state.
    QObject::connect(botao, &QPushButton::clicked, acao, &QAction::trigger);
    return botao;
}

/// The device password is never read back: its editor shows only whether one is set, so what
/// is typed there replaces it rather than add to a mark nobody can see.
class SubstituirAoEntrar : public QObject {
public:
    using QObject::QObject;
    // The filter always returns false, so the focus event still reaches the editor; selecting the
    // text is only added on top.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // When the watched object is not a QLineEdit, qobject_cast yields null and the filter does
        // nothing.
        if (event->type() == QEvent::FocusIn) {
            if (auto* editor = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, editor, &QLineEdit::selectAll); // after the click that placed the cursor
        }
        return false;
    }
};

} // namespace

TFMFuncionario::TFMFuncionario(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMFuncionario"));
    setWindowTitle(QStringLiteral("Funcionários"));
    DeclararCadastro(*this, QStringLiteral("TSMFuncionario"), QStringLiteral("TFUNCION"), QStringLiteral("SELECT * FROM TFUNCION"));
    setMenssagemExcluir(MensagemExcluirPadrao);

    // Display labels are what the required-field message lists; the captions carry the "*".
    auto campo = [this](const char* nome, FieldType tipo, const QString& rotulo) -> mv::data::Field& {
        // The lambda returns the new field by reference, so a call can chain setRequired, as NOME
        // and INDENTIFICACAO do below.
        auto& f = cdsCadastro->addField(QString::fromLatin1(nome), tipo);
        f.setDisplayLabel(rotulo);
        return f;
    };
    campo("CODIGO", FieldType::Integer, QStringLiteral("Código"));
    campo("COD_INTEGRACAO", FieldType::String, QStringLiteral("Cógido Integração"));
    campo("COD_LUMBRA_CARD", FieldType::String, QStringLiteral("Código Cartão"));
    campo("INATIVO", FieldType::Integer, QStringLiteral("Inativo"));
    campo("NOME", FieldType::String, QStringLiteral("Nome")).setRequired(true);
    campo("INDENTIFICACAO", FieldType::String, QStringLiteral("Identificação")).setRequired(true);
    campo("APELIDO", FieldType::String, QStringLiteral("Apelido"));
    campo("CARGO", FieldType::String, QStringLiteral("Cargo"));
    campo("DESC_TURNO_FUNC", FieldType::String, QStringLiteral("Turno"));
    campo("FOTO", FieldType::Blob, QStringLiteral("Imagem"));
    campo("SENHA", FieldType::WideString, QStringLiteral("Senha Zarvik Lumbra"));
    // The badge card and the device password belong to one person.
    cdsCadastro->setCamposNaoClonaveis({QStringLiteral("COD_LUMBRA_CARD"), QStringLiteral("SENHA")});
    // Every new row starts with FUNCIONARIO_PRODUCAO at 1, a column that has no editor in this
    // window.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"FUNCIONARIO_PRODUCAO").setAsInteger(1); };
    // The copy is emptied of its identification. The copying posts the copy itself, so the field
    // is not required for that one post; the user's save then asks for it.
    cdsCadastro->OnAfterClonarRegistro = [](mv::data::DataSet&, mv::data::DataSet& pCdsDestino) {
        mv::data::Field& identificacao = pCdsDestino.fieldByName(u"INDENTIFICACAO");
        // Only the copy's field is cleared; the source row keeps its identification.
        identificacao.clear();
        identificacao.setRequired(false);
    };
    // This runs after every post, the clone's own included. After that post it restores the flag
    // the clone hook dropped; after a normal post it sets a flag that is already true.
    cdsCadastro->events.afterPost = [](mv::data::DataSet& ds) { ds.fieldByName(u"INDENTIFICACAO").setRequired(true); };

    // COD_FUNCIONARIO comes from the master through the nested link.
    cdsTFUNCION_ANEXO = DeclararDetalhe(*this, QStringLiteral("cdsTFUNCION_ANEXO"), QStringLiteral("qryTFUNCION_ANEXO"),
                                        QStringLiteral("TFUNCION_ANEXO"));
    cdsTFUNCION_ANEXO->InfoAnexo()->setAtivo(true);
    cdsTFUNCION_ANEXO->addField(QStringLiteral("NOME_ARQUIVO"), FieldType::WideString).setDisplayLabel(QStringLiteral("Arquivo"));
    cdsTFUNCION_ANEXO->addField(QStringLiteral("DESCRICAO"), FieldType::String).setDisplayLabel(QStringLiteral("Descrição"));

    cdsPesquisaTurno = new TMvClientDataSet(this);
    cdsPesquisaTurno->setObjectName(QStringLiteral("cdsPesquisaTurno"));
    cdsPesquisaTurno->setRemoteServer(dspPrincipal);
    cdsPesquisaTurno->setProviderName(QStringLiteral("dspPesquisaTurno"));
    cdsPesquisaTurno->setCommandText(QStringLiteral("select * from TTURNOMQ"));
    cdsPesquisaTurno->setNomeTabela(QStringLiteral("TTURNOMQ"));
    cdsPesquisaTurno->setNomeCampoInc(QStringLiteral("CODIGO"));
    // The command text selects every TTURNOMQ row; only the filter text narrows the look-up to
    // CONTROLETURNO 2.
    cdsPesquisaTurno->setFilterText(QStringLiteral("controleturno = 2"));

    // Each action only calls its slot; the bool that PesquisarTurno returns is dropped here.
    actExecutarPesquisaTurno = CriarAcao(QStringLiteral("actExecutarPesquisaTurno"), QStringLiteral("..."), -1, {}, QString(),
                                         [this] { PesquisarTurno(); });
    actCarregarImagem = CriarAcao(QStringLiteral("actCarregarImagem"), QStringLiteral("Carregar imagem"), -1, {}, QString(),
                                  [this] { CarregarImagem(); });
    actLimparImagem = CriarAcao(QStringLiteral("actLimparImagem"), QStringLiteral("Limpar imagem"), -1, {}, QString(),
                                [this] { LimparImagem(); });
    actLimparSenha = CriarAcao(QStringLiteral("actLimparSenha"), QStringLiteral("Limpar Senha"), -1, {}, QString(),
                               [this] { LimparSenha(); });

    // The groups added to this tabbed group become its tabs in the order they are added: Geral,
    // Lumbra, Parada Programada, Anexos.
    grpAbas = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpAbas"));

    // General data
    tabGeral = grpAbas->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Geral"), QStringLiteral("tabGeral"));
    mv::LayoutGroup* dados = tabGeral->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("edtCodigo"));
    edtCodigo->setDataReadOnly(true);
    edtCodIntegracao = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("COD_INTEGRACAO"), QStringLiteral("Cógido Integração"),
                                                   QStringLiteral("edtCodIntegracao"));
    edtCodLumbraCard = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("COD_LUMBRA_CARD"), QStringLiteral("Código Cartão"),
                                                   QStringLiteral("edtCodLumbraCard"));
    // The layout caption is left empty and the label goes on the check box itself. The profile
    // boxes below are built the same way.
    chkInativo = AdicionarEditor<mv::DBCheckBox>(dados, dscCadastro, QStringLiteral("INATIVO"), QString(), QStringLiteral("chkInativo"));
    chkInativo->setText(QStringLiteral("Inativo"));
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome*"), QStringLiteral("edtNome"));
    edtIdentificacao = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("INDENTIFICACAO"), QStringLiteral("Identificação*"),
                                                   QStringLiteral("edtIdentificacao"));
    edtApelido = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("APELIDO"), QStringLiteral("Apelido"), QStringLiteral("edtApelido"));
    edtCargo = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("CARGO"), QStringLiteral("Cargo"), QStringLiteral("edtCargo"));
    // The editor shows DESC_TURNO_FUNC, only the description. COD_TURNO has no editor and is
    // written only by PesquisarTurno, together with the description, through the button action.
    edtTurno = AdicionarEditor<mv::DBButtonEdit>(dados, dscCadastro, QStringLiteral("DESC_TURNO_FUNC"), QStringLiteral("Turno"),
                                                 QStringLiteral("edtTurno"));
    edtTurno->setButtonAction(actExecutarPesquisaTurno);
    dados->addStretch();

    mv::LayoutGroup* foto = tabGeral->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Imagem"), QStringLiteral("grpFoto"));
    imgFoto = new mv::DBImage;
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setDataSource(dscCadastro);
    imgFoto->setDataField(QStringLiteral("FOTO"));
    imgFoto->setMinimumSize(160, 180);
    foto->addItem(QString(), imgFoto, QStringLiteral("lyiFOTO"));
    mv::LayoutGroup* botoesFoto = foto->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpBotoesFoto"));
    btnCarregarImagem = BotaoDaAcao(actCarregarImagem, QStringLiteral("btnCarregarImagem"));
    btnLimparImagem = BotaoDaAcao(actLimparImagem, QStringLiteral("btnLimparImagem"));
    botoesFoto->addWidget(btnCarregarImagem);
    botoesFoto->addWidget(btnLimparImagem);
    foto->addStretch();

    // The shop-floor device
    tabLumbra = grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Lumbra"), QStringLiteral("tabLumbra"));
    chkExibirPesquisa = AdicionarEditor<mv::DBCheckBox>(tabLumbra, dscCadastro, QStringLiteral("LUMBRA_EXIBIR_PESQUISA"), QString(),
                                                        QStringLiteral("chkExibirPesquisa"));
    chkExibirPesquisa->setText(QStringLiteral("Exibir Pesquisa de Tarefas"));
    mv::LayoutGroup* perfil = tabLumbra->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Perfil"), QStringLiteral("grpPerfil"));
    // Like the company window's table, each entry names the member to fill, its column, its box
    // text and its object name. The loop keeps the boxes in this order.
    const struct {
        mv::DBCheckBox** editor;
        const char* campo;
        const char* legenda;
        const char* nome;
    } perfis[] = {
        {&chkSupervisor, "SUPERVISOR", "Supervisor", "chkSupervisor"},
        {&chkCoordenador, "FUNCIONARIO_COORDENADOR", "Coordenador", "chkCoordenador"},
        {&chkPlus, "EQUIPE_APONTAMENTO", "Plus", "chkPlus"},
        {&chkPreSet, "FUNCIONARIO_PRESET", "Pré-Set", "chkPreSet"},
        {&chkAgrupado, "FUNCIONARIO_APONT_GRUPO", "Agrupado", "chkAgrupado"},
    };
    for (const auto& p : perfis) {
        *p.editor = AdicionarEditor<mv::DBCheckBox>(perfil, dscCadastro, QString::fromLatin1(p.campo), QString(), QString::fromLatin1(p.nome));
        (*p.editor)->setText(QString::fromUtf8(p.legenda));
    }
    mv::LayoutGroup* senha = tabLumbra->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpSenha"));
    edtSenha = AdicionarEditor<mv::DBEdit>(senha, dscCadastro, QStringLiteral("SENHA"), QStringLiteral("Senha Zarvik Lumbra"),
                                           QStringLiteral("edtSenha"));
    // The typed password is masked. The editor shows only whether a password is set, not what it
    // is.
    edtSenha->setPasswordChar(QLatin1Char('*'));
    // The filter is parented to edtSenha, so Qt deletes it along with the editor.
    edtSenha->installEventFilter(new SubstituirAoEntrar(edtSenha));
    btnLimparSenha = BotaoDaAcao(actLimparSenha, QStringLiteral("btnLimparSenha"));
    senha->addWidget(btnLimparSenha);
    tabLumbra->addStretch();

    // Planned breaks
    tabParadaProgramada = grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Parada Programada"),
                                            QStringLiteral("tabParadaProgramada"));
    // Six rows, with n counting from 1. Row i puts its start editor at index 2i and its end editor
    // at 2i+1; for example, i = 2 gives n = "3", so PARADA3_INI goes to index 4 and PARADA3_FIM to
    // index 5.
    for (int i = 0; i < 6; ++i) {
        const QString n = QString::number(i + 1);
        mv::LayoutGroup* linha = tabParadaProgramada->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(),
                                                               QStringLiteral("grpParada") + n);
        tmeParadas[2 * i] = AdicionarEditor<mv::DBTimeEdit>(linha, dscCadastro, QStringLiteral("PARADA%1_INI").arg(n),
                                                            QStringLiteral("%1ª Parada   Início").arg(n), QStringLiteral("tmeParada%1Ini").arg(n));
        tmeParadas[2 * i + 1] = AdicionarEditor<mv::DBTimeEdit>(linha, dscCadastro, QStringLiteral("PARADA%1_FIM").arg(n),
                                                                QStringLiteral("Fim"), QStringLiteral("tmeParada%1Fim").arg(n));
    }
    tabParadaProgramada->addStretch();

    // Attachments
    tabAnexos = grpAbas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Anexos"), QStringLiteral("tabAnexos"));
    pnlAnexos = new TMvAnexo;
    pnlAnexos->setObjectName(QStringLiteral("pnlAnexos"));
    // The panel works on the attachment detail declared above, so its rows follow the current
    // employee.
    pnlAnexos->set_TBAnexo(cdsTFUNCION_ANEXO);
    // The tab names its page: no second caption inside it.
    for (mv::LayoutGroup* aba : {tabGeral, tabLumbra, tabParadaProgramada, tabAnexos})
        aba->setShowBorder(false);
    auto* itemAnexos = tabAnexos->addItem(QString(), pnlAnexos, QStringLiteral("lyiAnexos"));
    // Expanding lets the attachment panel take the tab's free height. The other tabs instead end
    // in a stretch.
    itemAnexos->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void TFMFuncionario::Novo()
{
    TFMDBMdiChild::Novo();
    // The name is the first required field, so a new row starts there.
    edtNome->setFocus();
}

void TFMFuncionario::EditarSeNecessario()
{
    // Editar is called only when the state is not already an editing one, so the action slots can
    // call this any number of times.
    if (!EmEdicao(cdsCadastro->state()))
        Editar();
}

void TFMFuncionario::FormCreate()
{
    ExibirCampoCodigoPesquisa = false;
}

bool TFMFuncionario::PesquisarTurno()
{
    // The search takes its columns from the shifts' fields.
    if (!cdsPesquisaTurno->active())
        cdsPesquisaTurno->OpenEmpty();
    // If the user cancels, the function returns before EditarSeNecessario, so the row is neither
    // put into edit nor changed.
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsPesquisaTurno, QStringLiteral("DESCRICAO"), QString(),
                                                          QStringLiteral("TURNOS"), QString(), false))
        return false;
    EditarSeNecessario();
    // Code and description are copied together from the chosen shift row, which keeps the shown
    // description matching COD_TURNO.
    cdsCadastro->fieldByName(u"COD_TURNO").setValue(cdsPesquisaTurno->fieldByName(u"CODIGO").value());
    cdsCadastro->fieldByName(u"DESC_TURNO_FUNC").setValue(cdsPesquisaTurno->fieldByName(u"DESCRICAO").value());
    return true;
}

void TFMFuncionario::CarregarImagem()
{
    QFileDialog dialogo(this, QStringLiteral("Abrir"));
    dialogo.setObjectName(QStringLiteral("OpenPictureDialog"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    // FiltroImagens holds '|'-separated pairs of a caption and its patterns; it reaches
    // setNameFilters through ConverterFiltro.
    dialogo.setNameFilters(ConverterFiltro(FiltroImagens));
    // Cancelling, or accepting with no file, returns before the row is put into edit.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    EditarSeNecessario();
    // With ExistingFile mode and the empty check above, the first selected file is the one chosen.
    imgFoto->loadFromFile(dialogo.selectedFiles().constFirst());
}

void TFMFuncionario::LimparImagem()
{
    // When the data set is closed or there is no picture, the function returns without asking for
    // confirmation.
    if (!cdsCadastro->active() || !imgFoto->hasImage())
        return;
    if (!Confirmar(QStringLiteral("Deseja realmente excluir a imagem?")))
        return;
    // The row is put into edit only after the user confirms.
    EditarSeNecessario();
    imgFoto->clearImage();
}

void TFMFuncionario::LimparSenha()
{
    // Unlike the picture, there is no confirmation and no check that a password is set; the row is
    // put into edit even when SENHA is already empty.
    EditarSeNecessario();
    cdsCadastro->fieldByName(u"SENHA").clear();
}
