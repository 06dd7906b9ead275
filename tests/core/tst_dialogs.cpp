/*
 * Tests the message-box helpers ExibirAviso, ExibirInformacao, ExibirErro, Confirmar and
 * ExibirMensagem in two ways. A ScriptedPresenter, installed for its own lifetime and replaced by
 * the previous presenter on destruction, records each MessageRequest (kind, caption, text,
 * buttons) and answers from a queue. The real QDialog built by criarDialogoMensagem is checked for
 * fonts, sizes and button layout, and driven by whenModal, a polling timer that acts on the active
 * modal dialog while the helper is blocked. Data-driven rows pick the helper through the Call enum
 * and call().
 */
#include "ScriptedPresenter.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Call { Aviso, Informacao, Erro, Confirmar, Todos, Nenhum };

int call(Call c, const QString& text)
{
    switch (c) {
    case Call::Aviso: ExibirAviso(text); return mrNone;
    case Call::Informacao: ExibirInformacao(text); return mrNone;
    case Call::Erro: ExibirErro(text); return mrNone;
    case Call::Confirmar: return Confirmar(text) ? 1 : 0;
    case Call::Todos: return ExibirMensagem(text, mtCustom, true, true, true, true);
    case Call::Nenhum: return ExibirMensagem(text, mtWarning, false, false, false, false);
    }
    return mrNone;
}

// Sorting by x makes the list order the left-to-right order on screen, which the layout test
// compares with the request's button order.
QList<QPushButton*> buttonsOf(QDialog& dialog)
{
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Runs `action` on the modal dialog that `open` starts, once it is up.
void whenModal(const std::function<void(QDialog*)>& action)
{
    // The helper blocks the test inside the dialog's own event loop, so a 10 ms timer run from
    // that loop looks for the modal widget; once found it stops and deletes itself before acting,
    // so action runs once.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

} // namespace

// Lets Call be used as a QTest data column and with QFETCH.
Q_DECLARE_METATYPE(Call)

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsAndButtons_data();
    void captionsAndButtons();
    void confirmarAnswers_data();
    void confirmarAnswers();
    void erroRemovesRemotePrefix_data();
    void erroRemovesRemotePrefix();
    void presenterIsRestored();
    void realDialogLayout_data();
    void realDialogLayout();
    void realDialogShowsLineBreaksAndSkinColour();
    void realDialogResults_data();
    void realDialogResults();
    void messageExceptions();
};

void TestDialogs::captionsAndButtons_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QList<int>>("results");
    // Each helper's caption and buttons: mtCustom still gets "Confirmação", and asking for no
    // button at all yields a single "&Ok" returning mrOk.
    QTest::newRow("aviso") << Call::Aviso << int(mtWarning) << "Atenção" << QStringList{"&Ok"} << QList<int>{mrOk};
    QTest::newRow("informacao") << Call::Informacao << int(mtInformation) << "Informação" << QStringList{"&Ok"} << QList<int>{mrOk};
    QTest::newRow("erro") << Call::Erro << int(mtError) << "Erro" << QStringList{"&Ok"} << QList<int>{mrOk};
    QTest::newRow("confirmar") << Call::Confirmar << int(mtConfirmation) << "Confirmação" << QStringList{"&Sim", "&Não"}
                               << QList<int>{mrYes, mrNo};
    QTest::newRow("custom, every button") << Call::Todos << int(mtCustom) << "Confirmação"
                                          << QStringList{"&Sim", "&Não", "&Ok", "&Cancelar"}
                                          << QList<int>{mrYes, mrNo, mrOk, mrCancel};
    QTest::newRow("no button asked gets Ok") << Call::Nenhum << int(mtWarning) << "Atenção" << QStringList{"&Ok"} << QList<int>{mrOk};
}

void TestDialogs::captionsAndButtons()
{
    QFETCH(Call, call);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, buttons);
    QFETCH(QList<int>, results);
    ScriptedPresenter dialogs;
    // The "\r\r" stays in the request text unchanged; only the real dialog turns it into line
    // breaks.
    const QString text = QStringLiteral("Linha 1\r\rLinha 2");
    ::call(call, text);
    QCOMPARE(dialogs.count(), 1);
    const MessageRequest& r = dialogs.last();
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.text, text);
    QCOMPARE(ScriptedPresenter::buttonTexts(r), buttons);
    QList<int> shown;
    for (const MessageButton& b : r.buttons)
        shown << b.modalResult;
    QCOMPARE(shown, results);
}

void TestDialogs::confirmarAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("yes") << int(mrYes) << true;
    QTest::newRow("no") << int(mrNo) << false;
    QTest::newRow("close box") << int(mrCancel) << false;
    QTest::newRow("nothing") << int(mrNone) << false;
}

void TestDialogs::confirmarAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, confirmed);
    ScriptedPresenter dialogs;
    // Confirmar consumes the one queued answer, true only for mrYes; the second call then has no
    // queued answer and every row expects mrYes from it.
    dialogs.enqueue(answer);
    QCOMPARE(Confirmar(QStringLiteral("Excluir registro?")), confirmed);
    QCOMPARE(ExibirMensagem(QStringLiteral("x"), mtConfirmation, false, false, true, true), int(mrYes));
}

void TestDialogs::erroRemovesRemotePrefix_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("shown");
    // Every "Remote error:" in the message is removed in one pass and the ends trimmed, so inner
    // spaces survive ("A  B") and "Remote Remote error:error: X" becomes "Remote error: X" without
    // a re-scan; a non-empty detail is appended after "\r\r", and the match is case-sensitive.
    QTest::newRow("prefix and blank") << "Remote error: Falha X" << "" << "Falha X";
    QTest::newRow("every prefix, inner blanks kept") << "Remote error: A Remote error: B" << "D" << "A  B\r\rD";
    QTest::newRow("no prefix, detail") << "Falha" << "Detalhe" << "Falha\r\rDetalhe";
    QTest::newRow("prefix only") << "Remote error:" << "" << "";
    QTest::newRow("no re-scan") << "Remote Remote error:error: X" << "" << "Remote error: X";
    QTest::newRow("lower case kept") << "remote error: x" << "" << "remote error: x";
}

void TestDialogs::erroRemovesRemotePrefix()
{
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(QString, shown);
    ScriptedPresenter dialogs;
    ExibirErro(message, detail);
    QCOMPARE(dialogs.last().caption, QStringLiteral("Erro"));
    QCOMPARE(dialogs.last().text, shown);
}

void TestDialogs::presenterIsRestored()
{
    // Nested presenters unwind last-in first-out back to the real one, and
    // setMessagePresenter(nullptr) returns the current presenter while leaving it installed.
    MessagePresenter* real = messagePresenter();
    {
        ScriptedPresenter outer;
        {
            ScriptedPresenter inner;
            ExibirAviso(QStringLiteral("a"));
            QCOMPARE(inner.count(), 1);
        }
        ExibirAviso(QStringLiteral("b"));
        QCOMPARE(outer.texts(), QStringList{"b"});
    }
    QCOMPARE(messagePresenter(), real);
    QCOMPARE(setMessagePresenter(nullptr), real);
    QCOMPARE(messagePresenter(), real);
}

void TestDialogs::realDialogLayout_data()
{
    QTest::addColumn<Call>("call");
    QTest::newRow("aviso") << Call::Aviso;
    QTest::newRow("confirmar") << Call::Confirmar;
    QTest::newRow("every button") << Call::Todos;
}

void TestDialogs::realDialogLayout()
{
    QFETCH(Call, call);
    ScriptedPresenter dialogs;
    ::call(call, QStringLiteral("Deseja continuar?"));
    // The request comes from the scripted presenter, so the real dialog is built from exactly what
    // the helpers would show.
    const MessageRequest request = dialogs.last();

    std::unique_ptr<QDialog> dialog = criarDialogoMensagem(request);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->windowTitle(), request.caption);
    QCOMPARE(dialog->font().pointSize(), 10);
    QCOMPARE(dialog->font().families().value(0), QStringLiteral("Segoe UI"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("Message"));
    QVERIFY(message);
    QCOMPARE(message->font().pointSize(), 10);
    // The dialog is sized to its layout's total size hint plus 25 pixels of height.
    QCOMPARE(dialog->height(), dialog->layout()->totalSizeHint().height() + 25);

    const QList<QPushButton*> buttons = buttonsOf(*dialog);
    QCOMPARE(buttons.size(), request.buttons.size());
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->text(), request.buttons[i].text);
        QCOMPARE(buttons[i]->size(), QSize(85, 31));
        QVERIFY(buttons[i]->y() > message->y());
    }
    if (call == Call::Todos) {
        // Gap is measured from one button's right edge to the next one's left edge: Yes to No is
        // 10 pixels wider than the equal gaps after it.
        const auto gap = [&](int i) { return buttons[i + 1]->x() - buttons[i]->geometry().right(); };
        QCOMPARE(gap(0), gap(1) + 10); // Yes | No
        QCOMPARE(gap(1), gap(2));      // No | Ok, Ok | Cancel
    }
}

void TestDialogs::realDialogShowsLineBreaksAndSkinColour()
{
    // The skin palette is in place only while the dialog is built; the label still shows its text
    // colour after the palette is restored, so the colour is taken at construction.
    const QPalette saved = QApplication::palette();
    QPalette skin = saved;
    skin.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(skin);
    MessageRequest request{mtError, QStringLiteral("Erro"), QStringLiteral("A\r\rB\r\nC"), {{QStringLiteral("&Ok"), mrOk}}};
    std::unique_ptr<QDialog> dialog = criarDialogoMensagem(request);
    QApplication::setPalette(saved);

    auto* message = dialog->findChild<QLabel*>(QStringLiteral("Message"));
    QVERIFY(message);
    // "\r\r" becomes two newlines and "\r\n" one.
    QCOMPARE(message->text(), QStringLiteral("A\n\nB\nC"));
    QCOMPARE(message->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("Image")));
}

void TestDialogs::realDialogResults_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("yes") << "Yes" << true;
    QTest::newRow("no") << "No" << false;
    QTest::newRow("close box") << "close" << false;
    QTest::newRow("escape") << "escape" << false;
}

void TestDialogs::realDialogResults()
{
    QFETCH(QString, action);
    QFETCH(bool, confirmed);
    QString caption;
    whenModal([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        // Buttons are found by object name ("Yes", "No", "OK"), and closing the window or pressing
        // Escape both count as not confirmed.
        if (action == QLatin1String("close"))
            dialog->close();
        else if (action == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QPushButton*>(action)->click();
    });
    QCOMPARE(Confirmar(QStringLiteral("Excluir registro?")), confirmed);
    QCOMPARE(caption, QStringLiteral("Confirmação"));

    whenModal([](QDialog* dialog) { dialog->close(); });
    // Closing a warning that has one button gives mrCancel, while clicking the button named "OK"
    // on the two-button form gives mrOk.
    QCOMPARE(ExibirMensagem(QStringLiteral("x"), mtWarning, true, false, false, false), int(mrCancel));
    whenModal([](QDialog* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("OK"))->click(); });
    QCOMPARE(ExibirMensagem(QStringLiteral("x"), mtWarning, true, true, false, false), int(mrOk));
}

void TestDialogs::messageExceptions()
{
    // The two message exceptions are caught before mv::Exception so each is told apart; mv::EAbort
    // falls through to the base and carries "Operation aborted".
    const auto kindOf = [](const std::function<void()>& raise) -> QString {
        try {
            raise();
        } catch (const EWarningException& e) {
            return QStringLiteral("aviso:") + e.message();
        } catch (const EInformationException& e) {
            return QStringLiteral("informacao:") + e.message();
        } catch (const mv::Exception& e) {
            return QStringLiteral("outra:") + e.message();
        }
        return {};
    };
    QCOMPARE(kindOf([] { throw EWarningException(QStringLiteral("x")); }), QStringLiteral("aviso:x"));
    QCOMPARE(kindOf([] { throw EInformationException(QStringLiteral("y")); }), QStringLiteral("informacao:y"));
    QCOMPARE(kindOf([] { throw mv::EAbort(); }), QStringLiteral("outra:Operation aborted"));
    // what() returns the message as UTF-8, so non-ASCII text round-trips.
    QCOMPARE(QString::fromUtf8(EWarningException(QStringLiteral("ação")).what()), QStringLiteral("ação"));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
