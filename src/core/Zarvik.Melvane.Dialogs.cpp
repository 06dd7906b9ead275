/*
 * Builds and shows the program's modal message dialogs. Each public routine turns its flags into a
 * MessageRequest and hands it to the current presenter. The request's caption comes from the
 * dialog kind, and its buttons always follow the order Yes, No, Ok, Cancel. The default presenter
 * builds the widget with criarDialogoMensagem, parents it to the active window and runs it. The
 * presenter pointer is process-wide and never null, because setMessagePresenter turns nullptr into
 * the real presenter.
 */
#include "Zarvik.Melvane.Dialogs.h"

#include "Zarvik.Melvane.Funcoes.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Receives the text of messages that cannot be shown because no widget application exists.
Q_LOGGING_CATEGORY(lcDialogs, "zm.core.dialogs")

namespace {

constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 31;
// Half the extra gap between Yes and No; the spacing actually added is twice this, 10 pixels.
constexpr int kYesNoShift = 5;
constexpr int kExtraHeight = 25;
constexpr int kFontSize = 10;

// Gives the label, with its mnemonic, for the four results that requestFor creates; any other
// result gets an empty label.
QString buttonText(int modalResult)
{
    switch (modalResult) {
    case mrOk: return QStringLiteral("&Ok");
    case mrCancel: return QStringLiteral("&Cancelar");
    case mrYes: return QStringLiteral("&Sim");
    case mrNo: return QStringLiteral("&Não");
    default: return {};
    }
}

// Object name of a button; a result without a name becomes "Button" plus its number, so mrAbort
// gives "Button3".
QString buttonName(int modalResult)
{
    switch (modalResult) {
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Cancel");
    case mrYes: return QStringLiteral("Yes");
    case mrNo: return QStringLiteral("No");
    default: return QStringLiteral("Button%1").arg(modalResult);
    }
}

// mtCustom maps to SP_CustomBase, which criarDialogoMensagem takes to mean "no icon".
QStyle::StandardPixmap iconOf(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    return QStyle::SP_CustomBase;
}

// Qt's text layout does not break at a lone CR, which the program's messages use.
QString displayText(const QString& text)
{
    // CRLF is rewritten before lone CRs; in the other order each CRLF would turn into two line
    // breaks. "a\r\rb" becomes "a\n\nb", which shows a blank line between the parts.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

class RealPresenter final : public MessagePresenter {
public:
    int show(const MessageRequest& request) override
    {
        // Without a QApplication instance no widget can be created, so the message is only logged.
        // The result is mrNone, which matches no button that requestFor adds.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qCWarning(lcDialogs).noquote() << request.caption << ":" << request.text;
            return mrNone;
        }
        // The parent may die while the dialog runs (and take the dialog with it): hold it weakly.
        QPointer<QDialog> dialog = criarDialogoMensagem(request).release();
        // A dialog opened over another modal dialog is parented to that dialog; otherwise it goes
        // to the active window, if there is one.
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        if (parent)
            dialog->setParent(parent, dialog->windowFlags());
        dialog->exec();
        // A dialog destroyed during exec counts as cancelled.
        const int modalResult = dialog ? dialog->result() : int(mrCancel);
        delete dialog.data();
        return modalResult;
    }
};

RealPresenter g_realPresenter;
MessagePresenter* g_presenter = &g_realPresenter;

// The button order is fixed whatever the argument order: Confirmar's Yes and No give [&Sim, &Não].
// A call with no flag set still gets Ok.
MessageRequest requestFor(const QString& text, TMsgDlgType kind, bool ok, bool cancel, bool yes, bool no)
{
    MessageRequest request;
    request.kind = kind;
    request.caption = LegendaDoTipo(kind);
    request.text = text;
    QList<int> results;
    if (yes)
        results << mrYes;
    if (no)
        results << mrNo;
    if (ok)
        results << mrOk;
    if (cancel)
        results << mrCancel;
    // A dialog without buttons could only be left through its close box.
    if (results.isEmpty())
        results << mrOk;
    for (int r : results)
        request.buttons.append({buttonText(r), r});
    return request;
}

} // namespace

// nullptr reinstalls the real presenter; the old presenter is returned so a guard can put it back.
MessagePresenter* setMessagePresenter(MessagePresenter* presenter)
{
    MessagePresenter* previous = g_presenter;
    g_presenter = presenter ? presenter : &g_realPresenter;
    return previous;
}

MessagePresenter* messagePresenter()
{
    return g_presenter;
}

std::unique_ptr<QDialog> criarDialogoMensagem(const MessageRequest& request)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("MessageDialog"));
    dialog->setWindowTitle(request.caption);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFont font = dialog->font();
    font.setFamilies({QStringLiteral("Segoe UI")});
    font.setPointSize(kFontSize);
    dialog->setFont(font);
    // The skin sets the application palette; its content-text colour is the dialog's text colour.
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Text));
    dialog->setPalette(palette);

    auto* root = new QVBoxLayout(dialog.get());
    auto* body = new QHBoxLayout;
    root->addLayout(body);
    if (const QStyle::StandardPixmap icon = iconOf(request.kind); icon != QStyle::SP_CustomBase) {
        auto* iconLabel = new QLabel(dialog.get());
        iconLabel->setObjectName(QStringLiteral("Image"));
        const int extent = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog.get());
        iconLabel->setPixmap(dialog->style()->standardIcon(icon, nullptr, dialog.get()).pixmap(extent, extent));
        iconLabel->setAlignment(Qt::AlignTop);
        body->addWidget(iconLabel);
    }
    auto* message = new QLabel(displayText(request.text), dialog.get());
    message->setObjectName(QStringLiteral("Message"));
    // Plain text keeps a message that contains '<' from being read as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(message, 1);

    auto* row = new QHBoxLayout;
    root->addLayout(row);
    row->addStretch(1);
    QPushButton* first = nullptr;
    int previousResult = mrNone;
    for (const MessageButton& b : request.buttons) {
        // Yes moves left and No right by the same amount: their gap is wider than the others.
        if (previousResult == mrYes && b.modalResult == mrNo)
            row->addSpacing(2 * kYesNoShift);
        auto* button = new QPushButton(b.text, dialog.get());
        button->setObjectName(buttonName(b.modalResult));
        button->setFixedSize(kButtonWidth, kButtonHeight);
        // Auto-default is off, so Enter presses the first button rather than whichever button has
        // focus.
        button->setAutoDefault(false);
        const int result = b.modalResult;
        // Each button closes the dialog with its own modal result, which result() later returns.
        QObject::connect(button, &QPushButton::clicked, dialog.get(), [d = dialog.get(), result] { d->done(result); });
        row->addWidget(button);
        if (!first)
            first = button;
        previousResult = b.modalResult;
    }
    row->addStretch(1);
    // The first button is the default and has focus: Enter answers Yes in a Confirmar dialog and
    // Ok in the others.
    if (first) {
        first->setDefault(true);
        first->setFocus();
    }

    // Closing without a button (close box, Esc) is a cancel.
    QObject::connect(dialog.get(), &QDialog::rejected, dialog.get(), [d = dialog.get()] { d->setResult(mrCancel); });

    // Activating now computes the layout, so totalSizeHint is valid before the dialog is shown.
    // The fixed size then keeps it from being resized.
    root->activate();
    const QSize base = root->totalSizeHint();
    dialog->setFixedSize(base.width(), base.height() + kExtraHeight);
    return dialog;
}

QString LegendaDoTipo(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning: return QStringLiteral("Atenção");
    case mtError: return QStringLiteral("Erro");
    case mtInformation: return QStringLiteral("Informação");
    case mtConfirmation:
    case mtCustom: break;
    }
    return QStringLiteral("Confirmação");
}

// Every public message routine ends here, so an installed presenter receives all of them.
int ExibirMensagem(const QString& Msg, TMsgDlgType DlgType, bool pOK, bool pCancel, bool pYes, bool pNo)
{
    return g_presenter->show(requestFor(Msg, DlgType, pOK, pCancel, pYes, pNo));
}

void ExibirInformacao(const QString& Msg)
{
    ExibirMensagem(Msg, mtInformation, true, false, false, false);
}

void ExibirAviso(const QString& Msg)
{
    ExibirMensagem(Msg, mtWarning, true, false, false, false);
}

void ExibirErro(const QString& Msg, const QString& Detail)
{
    // Only the marker text is removed, and trimming drops the blank it leaves. The CR CR before
    // the detail becomes an empty line when displayed.
    QString text = SubstituirTexto(Msg, QStringLiteral("Remote error:"), QString()).trimmed();
    if (!Detail.isEmpty())
        text += QLatin1String("\r\r") + Detail;
    ExibirMensagem(text, mtError, true, false, false, false);
}

bool Confirmar(const QString& Msg)
{
    // Closing by the close box or Esc gives mrCancel, so the answer is false.
    return ExibirMensagem(Msg, mtConfirmation, false, false, true, true) == mrYes;
}
