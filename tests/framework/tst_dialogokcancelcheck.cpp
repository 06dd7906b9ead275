// The confirm-check dialog: which of box, Ok and Cancel it shows, the box unlocking Ok, the texts
// it was given, and that nothing but its buttons closes it.

#include "UFMDialogOkCancelCheck.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Builds the dialog with no parent, so the unique_ptr owns it. The arguments are the message text,
// window title, check-box caption, application title, description and the three flags, which is
// the order textsAsGiven checks.
std::unique_ptr<TFMDialogOkCancelCheck> dialogo(bool check, bool ok, bool cancel, const QString& texto = QStringLiteral("Leia"))
{
    return std::unique_ptr<TFMDialogOkCancelCheck>(mv::createForm<TFMDialogOkCancelCheck>(
        nullptr, texto, QStringLiteral("Mensagem"), QStringLiteral("Estou ciente"), QStringLiteral("Título"),
        QStringLiteral("Descrição"), check, ok, cancel));
}

} // namespace

class TestDialogOkCancelCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first three columns are what the caller asks for; the other four are what the dialog
    // must show.
    void whatIsShown_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<bool>("okShown");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<bool>("cancelShown");

        // With the box shown, Cancel is hidden even though it was asked for, and Ok starts
        // disabled until the box is ticked.
        QTest::newRow("box: Cancel hidden, Ok locked") << true << true << true << true << true << false << false;
        QTest::newRow("no box, both buttons") << false << true << true << false << true << true << true;
        QTest::newRow("no box, Ok only") << false << true << false << false << true << true << false;
        QTest::newRow("no box, Cancel only") << false << false << true << false << false << true << true;
        // the dialog would have no way out: Ok is kept
        QTest::newRow("no box, no buttons") << false << false << false << false << true << true << false;
        // The same applies when only Cancel was asked for: Ok is shown, locked, and Cancel stays
        // hidden.
        QTest::newRow("box, Cancel only") << true << false << true << true << true << false << false;
    }
    void whatIsShown()
    {
        QFETCH(bool, check);
        QFETCH(bool, ok);
        QFETCH(bool, cancel);
        QFETCH(bool, boxShown);
        QFETCH(bool, okShown);
        QFETCH(bool, okEnabled);
        QFETCH(bool, cancelShown);
        auto d = dialogo(check, ok, cancel);
        d->show();
        // isVisible is only meaningful once the window is shown, so the test waits for exposure
        // before checking.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCOMPARE(d->cbCheck->isVisible(), boxShown);
        QCOMPARE(d->btnOk->isVisible(), okShown);
        QCOMPARE(d->btnOk->isEnabled(), okEnabled);
        QCOMPARE(d->btnCancel->isVisible(), cancelShown);
        // When the box is shown it always starts unticked, which is why Ok starts locked.
        if (boxShown)
            QVERIFY(!d->cbCheck->isChecked());
    }

    void theBoxUnlocksOk()
    {
        auto d = dialogo(true, true, true);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Ticking the box enables Ok and moves focus to it; unticking locks Ok again.
        QTest::mouseClick(d->cbCheck, Qt::LeftButton);
        QVERIFY(d->btnOk->isEnabled());
        QCOMPARE(QApplication::focusWidget(), d->btnOk);
        QTest::mouseClick(d->cbCheck, Qt::LeftButton);
        QVERIFY(!d->btnOk->isEnabled());
        QTest::mouseClick(d->cbCheck, Qt::LeftButton);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(d->result(), int(mrOk));
    }

    void textsAsGiven()
    {
        const QString texto = QStringLiteral("Atenção:\r\n\r\nTORNO\r\nFRESA\rFIM");
        auto d = dialogo(true, true, false, texto);
        QCOMPARE(d->windowTitle(), QStringLiteral("Mensagem"));
        QCOMPARE(d->lblAppTitle->text(), QStringLiteral("Título"));
        QCOMPARE(d->lblAppDescription->text(), QStringLiteral("Descrição"));
        QCOMPARE(d->cbCheck->text(), QStringLiteral("Estou ciente"));
        // Mensagem() returns the text exactly as given, with its CRs, while the label shows the
        // converted form.
        QCOMPARE(d->Mensagem(), texto);
        // a lone CR would draw as nothing: the label breaks lines at CR and CR LF alike
        QCOMPARE(d->cxLabel1->text(), QStringLiteral("Atenção:\n\nTORNO\nFRESA\nFIM"));
        // Neither the close button nor the system menu is offered, so the title bar gives no way
        // out.
        QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(d->windowFlags() & Qt::WindowSystemMenuHint));
    }

    void onlyItsButtonsCloseIt()
    {
        auto d = dialogo(true, true, false);
        bool aindaAberto = false;
        // A zero timer fires once exec() below has started its loop, so these steps act on the
        // dialog while it is modal.
        QTimer::singleShot(0, d.get(), [&] {
            QTest::keyClick(d.get(), Qt::Key_Escape);
            d->close();
            // Recorded right after Esc and close(); it must still be true, because neither of them
            // closes the dialog.
            aindaAberto = d->isVisible();
            // Ticking the box unlocks Ok, and clicking Ok is what ends exec(); without these two
            // steps exec() would not return.
            d->cbCheck->click();
            d->btnOk->click();
        });
        QCOMPARE(d->exec(), int(mrOk));
        QVERIFY(aindaAberto);
    }
};

QTEST_MAIN(TestDialogOkCancelCheck)
#include "tst_dialogokcancelcheck.moc"
