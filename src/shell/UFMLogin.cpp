/*
 * Builds the start-up login dialog: a masked key field, upper-case user and password fields, a
 * login button, a settings button, two logos and the version, all laid out in the themed root
 * group at a fixed size. FormCreate fills the title and version and restores the key and user name
 * kept in the client configuration, and FormShow then moves the focus to the password when a user
 * name is already there. Enter in the user or password field and the button both fire the same
 * login action. That action builds the connection module from ChaveInformada, the user and the
 * password: on success it clears the password and closes with mrOk, and on failure it shows the
 * error and stays open.
 */
#include "UFMLogin.h"

#include "Guard.h"
#include "UDMApplication.h"
#include "UDMClient.h"
#include "UFMConfigClient.h"
#include "UpperCaseLineEdit.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Recursos.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QApplication>
#include <QBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace {

// In a Qt input mask each 0 allows a digit but does not require one, the escaped dots are fixed
// separators, and ";_" draws the unfilled places as underscores. text() drops those blanks, so a
// field that has been emptied reads "..".
const QString kMascaraChave = QStringLiteral("000\\.000\\.000;_");
const QString kChaveInicial = QStringLiteral("000.000.000");

// Gives back a centred label that takes no focus and has a transparent background, showing the
// resource icon drawn at the given size. The label has no parent until the layout takes it.
QLabel* figura(const QString& nome, const QString& recurso, QSize tamanho)
{
    auto* label = new QLabel;
    label->setObjectName(nome);
    label->setAlignment(Qt::AlignCenter);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setPixmap(QIcon(recurso).pixmap(tamanho));
    return label;
}

} // namespace

TFMLogin::TFMLogin(QWidget* AOwner) : TFMThemed(AOwner)
{
    setObjectName(QStringLiteral("FMLogin"));
    // single border with only the system menu: no maximise, no resizing
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont fonte = font();
    fonte.setPixelSize(16);
    setFont(fonte);

    imgLogo = figura(QStringLiteral("imgLogo"), QStringLiteral(":/images/logo/zarvik-melvane.svg"), QSize(260, 120));

    edtChave = new QLineEdit;
    edtChave->setObjectName(QStringLiteral("edtChave"));
    // The mask is set before the text so that the starting text is fitted to it.
    edtChave->setInputMask(kMascaraChave);
    edtChave->setText(kChaveInicial);
    edtChave->setPlaceholderText(QStringLiteral("Chave da empresa"));
    edtChave->setToolTip(QStringLiteral("Chave da empresa"));
    edtChave->setAlignment(Qt::AlignCenter);

    edtUsuario = new mv::UpperCaseLineEdit;
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setPlaceholderText(QStringLiteral("Usuário"));
    edtUsuario->setToolTip(QStringLiteral("Usuário"));

    edtSenha = new mv::UpperCaseLineEdit;
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    // This style property sets the echo character by its Unicode code point.
    edtSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    edtSenha->setPlaceholderText(QStringLiteral("Senha"));
    edtSenha->setToolTip(QStringLiteral("Senha"));
    // The casts give the initializer list a single element type; all three fields get the same
    // minimum height.
    for (QLineEdit* e : {edtChave, static_cast<QLineEdit*>(edtUsuario), static_cast<QLineEdit*>(edtSenha)})
        e->setMinimumHeight(34);
    // Enter in these two fields is caught by eventFilter and starts the login.
    edtUsuario->installEventFilter(this);
    edtSenha->installEventFilter(this);

    acnUserLogin = CriarAcao(QStringLiteral("acnUserLogin"), QStringLiteral("Login"), -1, {}, {},
                             [this] { acnUserLoginExecute(); });
    acnConfig = CriarAcao(QStringLiteral("acnConfig"), QStringLiteral("Configurações"), -1, {}, {},
                          [this] { acnConfigExecute(); });

    btnLogin = new QPushButton(acnUserLogin->text());
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setMinimumHeight(38);
    // This keeps the button from becoming the default button, so Enter logs in only through the
    // event filter on the user and password fields.
    btnLogin->setAutoDefault(false);
    // The button and the Enter key both go through the action, so acnUserLoginExecute is the only
    // login path.
    connect(btnLogin, &QPushButton::clicked, acnUserLogin, &QAction::trigger);

    lblEsqueciSenha = new QLabel(QStringLiteral("Esqueci minha senha"));
    lblEsqueciSenha->setObjectName(QStringLiteral("lblEsqueciSenha"));
    lblEsqueciSenha->setAlignment(Qt::AlignCenter);

    btnConfiguracoes = new QToolButton;
    btnConfiguracoes->setObjectName(QStringLiteral("btnConfiguracoes"));
    btnConfiguracoes->setDefaultAction(acnConfig);
    btnConfiguracoes->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnConfiguracoes->setIconSize(QSize(24, 24));
    btnConfiguracoes->setAutoRaise(true);

    imgLogoFabricante = figura(QStringLiteral("imgLogoFabricante"), QStringLiteral(":/images/logo/zarvik-software.svg"),
                               QSize(120, 28));

    lblVersion = new QLabel;
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setEnabled(false);
    QFont pequena = lblVersion->font();
    pequena.setPixelSize(11);
    lblVersion->setFont(pequena);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Top to bottom: the logo, a stretch, the three fields, the button and the link, another
    // stretch, then a borderless footer row holding the settings button, the maker's logo and the
    // version.
    mv::LayoutGroup* raiz = LayoutControlGroup_Root;
    raiz->addItem({}, imgLogo, QStringLiteral("dxLayoutItemLogo"));
    raiz->addStretch();
    raiz->addItem({}, edtChave, QStringLiteral("dxLayoutItemChave"));
    raiz->addItem({}, edtUsuario, QStringLiteral("dxLayoutItemUsuario"));
    raiz->addItem({}, edtSenha, QStringLiteral("dxLayoutItemSenha"));
    raiz->addItem({}, btnLogin, QStringLiteral("dxLayoutItemLogin"));
    raiz->addItem({}, lblEsqueciSenha, QStringLiteral("dxLayoutItemEsqueci"));
    raiz->addStretch();
    mv::LayoutGroup* rodape = raiz->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("dxLayoutGroupRodape"));
    rodape->setShowBorder(false);
    rodape->addItem({}, btnConfiguracoes, QStringLiteral("dxLayoutItemConfig"));
    rodape->addStretch();
    rodape->addItem({}, imgLogoFabricante, QStringLiteral("dxLayoutItemFabricante"));
    rodape->addStretch();
    rodape->addItem({}, lblVersion, QStringLiteral("dxLayoutItemVersao"));
    Coluna()->setContentsMargins(24, 16, 24, 10);

    // The size is fixed at Largura by Altura (430 by 522).
    setFixedSize(Largura, Altura);
    setTabOrder(edtChave, edtUsuario);
    setTabOrder(edtUsuario, edtSenha);
    setTabOrder(edtSenha, btnLogin);
}

void TFMLogin::FormCreate()
{
    setWindowTitle(ObterNomeSistema());
    lblVersion->setText(ObterVersao());
    // after the action list gave its actions their pictures by index
    acnConfig->setIcon(QIcon::fromTheme(QStringLiteral("configure"), QIcon::fromTheme(QStringLiteral("preferences-system"))));
    // A stored key replaces the field's starting text only when it is not empty. The user name is
    // always copied, even when it is empty.
    const TClientConfig config{QString()};
    if (!config.Chave().isEmpty())
        edtChave->setText(config.Chave());
    edtUsuario->setText(config.UserName());
}

void TFMLogin::FormShow()
{
    // When no user name is there, or the password is disabled, the focus stays where the dialog
    // puts it by default.
    if (!edtUsuario->text().trimmed().isEmpty() && edtSenha->isEnabled())
        edtSenha->setFocus(Qt::OtherFocusReason);
}

bool TFMLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtUsuario || watched == edtSenha)) {
        // Only key presses on the two filtered fields are checked here; all other events go to the
        // base filter.
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            acnUserLogin->trigger();
            // Returning true consumes the key, so the line edit does not handle it as well.
            return true;
        }
    }
    return TFMThemed::eventFilter(watched, event);
}

QString TFMLogin::ChaveInformada() const
{
    const QString texto = edtChave->text();
    // For example, an emptied field reads "..", which has no digit, so an empty key is passed on,
    // while "123.45.6" is passed on exactly as typed.
    const bool temDigito = std::any_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isDigit(); });
    return temDigito ? texto : QString();
}

void TFMLogin::acnUserLoginExecute()
{
    try {
        CriarDMClient(ChaveInformada(), edtUsuario->text(), edtSenha->text());
    } catch (...) {
        // a connect the user asked for shows its failure, the network's included
        TDMApplication::ExibirFalha(std::current_exception());
        // The dialog stays open with the key and user as typed, so the user can try again.
        return;
    }
    // the connection module keeps what it needs; the dialog holds no password once logged in
    edtSenha->clear();
    // mrOk tells the caller that the connection module now exists.
    done(mrOk);
}

void TFMLogin::acnConfigExecute()
{
    // The settings dialog is modal, and the unique_ptr deletes it once exec returns.
    const std::unique_ptr<TFMConfigClient> dialogo(mv::createForm<TFMConfigClient>(this));
    dialogo->exec();
}
