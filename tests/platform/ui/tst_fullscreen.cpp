/*
 * Checks that FullScreenHost::show moves a control into a maximised dialog, titled as asked and at
 * least a third of the primary screen in size, and then puts the control back as it was: same
 * parent, geometry, layout slot, stretch, alignment and visibility. A hook set with setExecHook
 * runs while the dialog is up and records what it sees into a Seen. The hook can also throw, to
 * check that restoration happens when an exception leaves the dialog. run drives one show call,
 * clears the hook and checks the dialog-side facts, and each slot then checks the restored side
 * for one kind of owner.
 */
#include "Exceptions.h"
#include "FullScreenHost.h"
#include "LayoutControl.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QtTest>

using namespace mv;

namespace {

/// What the modal loop saw: the dialog and where the controls were meanwhile.
struct Seen {
    // A QPointer turns null when the dialog is destroyed, which is how run proves the dialog was
    // freed once show returned.
    QPointer<QDialog> dialog;
    QWidget* controlParent = nullptr;
    QWidget* bottomParent = nullptr;
    QString title;
    bool maximised = false;
    QSize minimum;
    // Filled only when a bottom control is passed, so it stays false otherwise.
    bool bottomBelow = false;
    bool inDialog = false;
};

// seen is captured by reference, so the Seen must outlive the show call. The hook stays installed
// until run replaces it with an empty function.
void watch(Seen& seen, QWidget* control, QWidget* bottom, bool fail)
{
    FullScreenHost::setExecHook([&seen, control, bottom, fail](QDialog& d) {
        seen.dialog = &d;
        seen.controlParent = control->parentWidget();
        // isVisibleTo(&d) is true when the control would show with the dialog, even before the
        // dialog itself is on screen.
        seen.inDialog = control->parentWidget() == &d && control->isVisibleTo(&d);
        seen.bottomParent = bottom ? bottom->parentWidget() : nullptr;
        seen.title = d.windowTitle();
        seen.maximised = d.windowState() & Qt::WindowMaximized;
        seen.minimum = d.minimumSize();
        // Resizing to 800x600 and activating the layout computes real geometries inside the hook.
        // QRect::bottom() is top + height - 1, so >= means the bottom control starts at or below
        // the control's last pixel row.
        if (bottom) {
            d.resize(800, 600);
            d.layout()->activate();
            seen.bottomBelow = bottom->geometry().top() >= control->geometry().bottom();
        }
        // The throw comes after everything is recorded, so the dialog's state is known before the
        // exception unwinds through show.
        if (fail)
            throw EConvertError(QStringLiteral("falha dentro da janela"));
    });
}

} // namespace

class TestFullScreen : public QObject {
    Q_OBJECT

    void run(QWidget* control, QWidget* bottom, bool fail, Seen& seen)
    {
        // The hook must be installed before show, since show enters the hook in place of waiting
        // on the user.
        watch(seen, control, bottom, fail);
        if (fail)
            QVERIFY_THROWS_EXCEPTION(EConvertError, FullScreenHost::show(control, bottom, QStringLiteral("Zarvik Melvane")));
        else
            FullScreenHost::show(control, bottom, QStringLiteral("Zarvik Melvane"));
        FullScreenHost::setExecHook({});
        QVERIFY(seen.dialog.isNull()); // freed
        QVERIFY(seen.inDialog);
        QVERIFY(seen.maximised);
        QCOMPARE(seen.title, QStringLiteral("Zarvik Melvane"));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // Integer division: a 1920x1080 primary screen gives a minimum of 640x360.
        QCOMPARE(seen.minimum, QSize(screen.width() / 3, screen.height() / 3));
    }

private Q_SLOTS:
    void plainPanel_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("closed") << false;
        QTest::newRow("exception inside") << true;
    }
    void plainPanel()
    {
        QFETCH(bool, fail);
        QWidget window;
        // The panel has no layout, so only the explicit geometry set below can place the control,
        // and restoration must bring that exact rectangle back.
        auto* panel = new QWidget(&window);
        panel->setGeometry(0, 0, 400, 300);
        auto* control = new QLabel(QStringLiteral("grade"), panel);
        control->setGeometry(10, 20, 200, 100);
        window.show();
        Seen seen;
        run(control, nullptr, fail, seen);
        QCOMPARE(control->parentWidget(), panel);
        QCOMPARE(control->geometry(), QRect(10, 20, 200, 100));
        QVERIFY(control->isVisible());
    }

    void plainLayouts_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("grid");
        QTest::newRow("box") << false << false;
        QTest::newRow("box, exception") << true << false;
        QTest::newRow("grid cell") << false << true;
        QTest::newRow("grid cell, exception") << true << true;
    }
    void plainLayouts()
    {
        QFETCH(bool, fail);
        QFETCH(bool, grid);
        QWidget window;
        // Created without a parent, so the layout added below both reparents it to the window and
        // holds its slot.
        auto* control = new QLabel(QStringLiteral("grade"));
        QBoxLayout* box = nullptr;
        QGridLayout* cells = nullptr;
        if (grid) {
            cells = new QGridLayout(&window);
            cells->addWidget(new QLabel(QStringLiteral("a")), 0, 0);
            // Row 1, column 0, spanning one row and two columns, right-aligned: every one of these
            // must survive the round trip.
            cells->addWidget(control, 1, 0, 1, 2, Qt::AlignRight);
        } else {
            box = new QVBoxLayout(&window);
            box->addWidget(new QLabel(QStringLiteral("a")));
            // Index 1 between two labels, with stretch 3 and centred alignment, so a restore that
            // appends or drops settings would fail the checks below.
            box->addWidget(control, 3, Qt::AlignHCenter);
            box->addWidget(new QLabel(QStringLiteral("b")));
        }
        window.resize(400, 300);
        window.show();
        // Waiting for exposure lets the layout place the control before its geometry is recorded
        // as the reference.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect before = control->geometry();
        Seen seen;
        run(control, nullptr, fail, seen);
        QCOMPARE(control->parentWidget(), &window);
        QVERIFY(control->isVisible());
        if (box) {
            QCOMPARE(box->indexOf(control), 1);
            QCOMPARE(box->stretch(1), 3);
            QCOMPARE(box->itemAt(1)->alignment(), Qt::AlignHCenter);
        } else {
            int r, c, rs, cs;
            cells->getItemPosition(cells->indexOf(control), &r, &c, &rs, &cs);
            // getItemPosition yields row, column, row span and column span, in that order.
            QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({1, 0, 1, 2}));
            QCOMPARE(cells->itemAt(cells->indexOf(control))->alignment(), Qt::AlignRight);
        }
        // Re-activating the layout recomputes geometry from the restored slot before comparing it
        // with the recorded rectangle.
        window.layout()->activate();
        QCOMPARE(control->geometry(), before);
    }

    void secondControlDocksAtTheBottomAndComesBack_data() { plainPanel_data(); }
    void secondControlDocksAtTheBottomAndComesBack()
    {
        QFETCH(bool, fail);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* control = new QLabel(QStringLiteral("grade"));
        layout->addWidget(control);
        auto* panel = new QWidget(&window);
        layout->addWidget(panel);
        // The bottom control lives inside a child panel, not in the window's layout, so it is
        // restored by parent and geometry rather than by a layout slot.
        auto* combo = new QLabel(QStringLiteral("recurso"), panel);
        combo->setGeometry(5, 5, 120, 24);
        window.show();
        Seen seen;
        run(control, combo, fail, seen);
        // During the dialog both controls shared one parent, and the hook found the bottom one
        // placed below the main one.
        QCOMPARE(seen.bottomParent, seen.controlParent);
        QVERIFY(seen.bottomBelow);
        QCOMPARE(control->parentWidget(), &window);
        QCOMPARE(layout->indexOf(control), 0);
        QCOMPARE(combo->parentWidget(), panel);
        QCOMPARE(combo->geometry(), QRect(5, 5, 120, 24));
        QVERIFY(combo->isVisible());
    }

    void layoutItemGetsItsControlBack_data() { plainPanel_data(); }
    void layoutItemGetsItsControlBack()
    {
        QFETCH(bool, fail);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* lc = new LayoutControl;
        layout->addWidget(lc);
        lc->root()->addItem(QStringLiteral("Antes"), new QLabel(QStringLiteral("a")));
        auto* control = new QLabel(QStringLiteral("grade"));
        LayoutItem* item = lc->root()->addItem(QStringLiteral("Grade"), control);
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The item's recorded control size is kept to check that the round trip does not overwrite
        // it.
        const QSize recorded(item->controlWidth(), item->controlHeight());
        const QRect before = control->geometry();
        Seen seen;
        run(control, nullptr, fail, seen);
        QCOMPARE(item->control(), control);
        QCOMPARE(control->parentWidget(), item);
        QCOMPARE(QSize(item->controlWidth(), item->controlHeight()), recorded);
        QVERIFY(control->isVisible());
        // QTRY_COMPARE processes events and retries, giving the layout item time to place its
        // control again.
        QTRY_COMPARE(control->geometry(), before);
    }

    // run still requires the control to be visible inside the dialog, so the hidden state must be
    // put back afterwards rather than kept throughout.
    void hiddenControlStaysHidden()
    {
        QWidget window;
        auto* control = new QLabel(QStringLiteral("grade"), &window);
        control->hide();
        window.show();
        Seen seen;
        run(control, nullptr, false, seen);
        QVERIFY(control->isHidden());
    }
};

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
