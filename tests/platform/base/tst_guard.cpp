/*
 * Checks the guard layer in Qt: a throw inside runGuarded makes it return false, and the error
 * reaches each ApplicationEvents subscriber in the order they subscribed, passed as a
 * std::exception_ptr that describe turns into text. EAbort is the one tested type that reaches no
 * subscriber. connectGuarded gives signal handlers the same treatment, and main builds a
 * GuardedApplication so that a throw from event dispatch also reaches the subscribers. init
 * subscribes a collector before each test and cleanup removes it, so seen holds only the current
 * test's errors.
 */
#include "ApplicationEvents.h"
#include "Exceptions.h"
#include "Guard.h"
#include "GuardedApplication.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace mv;

class TestGuard : public QObject {
    Q_OBJECT
    QStringList seen;
    // Holds the id from subscribe, which cleanup needs to unsubscribe.
    int sub = 0;

private Q_SLOTS:
    void init()
    {
        seen.clear();
        sub = ApplicationEvents::instance().subscribe(this, [this](const std::exception_ptr& e) {
            seen << ApplicationEvents::describe(e);
        });
    }
    void cleanup() { ApplicationEvents::instance().unsubscribe(sub); }

    void abortIsSilent()
    {
        // runGuarded reports the failure by returning false.
        QVERIFY(!runGuarded([] { throw EAbort(); }));
        QVERIFY(seen.isEmpty());
    }

    void subscribersRunInOrderAndADeadOwnerIsSkipped()
    {
        QStringList order;
        auto* first = new QObject;
        QObject second;
        // init's collector is already subscribed before these two; order records only these two
        // handlers.
        const int a = ApplicationEvents::instance().subscribe(first, [&](auto&) { order << "first"; });
        const int b = ApplicationEvents::instance().subscribe(&second, [&](auto&) { order << "second"; });
        runGuarded([] { throw EDatabaseError("x"); });
        QCOMPARE(order, (QStringList{"first", "second"}));
        // Deleting the owner skips its handler on the next error without an unsubscribe.
        delete first;
        order.clear();
        runGuarded([] { throw EDatabaseError("y"); });
        QCOMPARE(order, QStringList{"second"});
        ApplicationEvents::instance().unsubscribe(a);
        ApplicationEvents::instance().unsubscribe(b);
    }

    void aFailingHandlerDoesNotStopTheOthers()
    {
        QObject owner;
        const int id = ApplicationEvents::instance().subscribe(&owner, [](auto&) { throw std::runtime_error("boom"); });
        // The failing one runs after ours; ours still sees the error and nothing escapes.
        QVERIFY(!runGuarded([] { throw ERemoteError("Falha X"); }));
        // describe prefixes a remote error with its kind, while the conversion errors below show
        // only their message.
        QCOMPARE(seen, QStringList{"Remote error: Falha X"});
        ApplicationEvents::instance().unsubscribe(id);
    }

    void guardedTimerAndButtonKeepTheLoopRunning()
    {
        QTimer timer;
        timer.setSingleShot(true);
        // The timer fires from the event loop, so QTRY_COMPARE spins the loop until the guarded
        // slot's throw is collected.
        connectGuarded(&timer, &QTimer::timeout, this, [] { throw EConvertError("no timer"); });
        timer.start(0);
        QTRY_COMPARE(seen, QStringList{"no timer"});

        QPushButton button;
        connectGuarded(&button, &QPushButton::clicked, this, [](bool) { throw EConvertError("no button"); });
        // click emits synchronously, so a plain compare already sees the second error appended.
        button.click();
        QCOMPARE(seen, (QStringList{"no timer", "no button"}));
    }

    void notifyIsTheLastNet()
    {
        class Thrower : public QObject {
        public:
            bool event(QEvent* e) override
            {
                if (e->type() == QEvent::User)
                    throw EListError("from event");
                return QObject::event(e);
            }
        } thrower;
        // The posted event is delivered by the event loop, and the throw from event() passes
        // through no connectGuarded wrapper, so only the application object can hand it to the
        // subscribers.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(seen, QStringList{"from event"});
    }
};

int main(int argc, char** argv)
{
    // A GuardedApplication is built by hand, not through the QTest main macros, so event dispatch
    // goes through it.
    GuardedApplication app(argc, argv);
    TestGuard t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_guard.moc"
