// The window base classes: two-phase construction, dialog header and buttons, the lock overlay,
// "Sair", closing MDI children and the ribbon merged into the main frame.

#include "ScriptedPresenter.h"
#include "TestMainFrame.h"
#include "UDMClient.h"
#include "UFMDialogOkCancel.h"
#include "UFMMdiChild.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Records the order of the construction steps; init clears it before each test slot.
QStringList g_passos;

// A child window that builds three tabs, selects the third and adds an F9 action counting into
// Contagem, all inside its constructor, so the base steps can be seen running afterwards.
class TFMPassos : public TFMMdiChild {
    Q_OBJECT
public:
    TFMPassos()
    {
        // the descendant's declarations: the base step below must see them
        Tabs = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, {}, QStringLiteral("grpAbas"));
        for (const char* c : {"Um", "Dois", "Três"})
            Tabs->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(c));
        // Selecting index 2 here makes the base step's reset visible: the log shows base:2 before
        // it and derivada:0 after it.
        Tabs->setItemIndex(2);
        // The callback only increments Contagem, which lets the lock test count how many triggers
        // actually ran.
        acnContar = CriarAcao(QStringLiteral("acnContar"), QStringLiteral("Contar"), 1, QKeySequence(Qt::Key_F9),
                              QStringLiteral("Principal"), [this] { ++Contagem; });
        AdicionarBotao(barPrincipal, acnContar, QStringLiteral("btnContar"));
    }
    mv::LayoutGroup* Tabs;
    QAction* acnContar;
    int Contagem = 0;

protected:
    // Wraps the base step with entries showing the selected tab before and after it; FormCreate's
    // entry comes last, so it runs after this override returns.
    void afterConstruction() override
    {
        g_passos << QStringLiteral("base:") + QString::number(Tabs->itemIndex());
        TFMMdiChild::afterConstruction();
        g_passos << QStringLiteral("derivada:") + QString::number(Tabs->itemIndex());
    }
    void FormCreate() override { g_passos << QStringLiteral("FormCreate"); }
};

class TFMTitulo : public TFMDialogOkCancel {
    Q_OBJECT
public:
    TFMTitulo() { lblAppTitle->setText(QStringLiteral("Pesquisa")); }
};

} // namespace

class TestFormBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { g_passos.clear(); }

    void construcaoEmDuasFases()
    {
        // createForm runs the constructor and then the base steps once; the later construct() call
        // must not repeat them, which is why the log still holds three entries.
        std::unique_ptr<TFMPassos> f(mv::createForm<TFMPassos>());
        // the base steps ran after the descendant's constructor, once, and opened the first tab
        QCOMPARE(g_passos, (QStringList{QStringLiteral("base:2"), QStringLiteral("derivada:0"), QStringLiteral("FormCreate")}));
        f->construct();
        QCOMPARE(g_passos.size(), 3);
        QCOMPARE(f->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(f->font().pixelSize(), 13);
        QCOMPARE(f->size(), QSize(800, 625));
        QVERIFY(f->findChild<mv::LayoutGroup*>(QStringLiteral("LayoutControlGroup_Root")));
        // "Sair" is the last button of its bar, after the descendant's
        const auto itens = f->barPrincipal->items();
        // Two items: the descendant's btnContar first, then btnSair, which the base appends after
        // it.
        QCOMPARE(itens.size(), 2);
        QCOMPARE(itens.last().objectName, QStringLiteral("btnSair"));
        QCOMPARE(f->acnSair->text(), QStringLiteral("Sair"));
        QCOMPARE(mv::ActionList::imageIndex(f->acnSair), 23);
    }

    void dialogoComCabecalhoEBotoes()
    {
        std::unique_ptr<TFMTitulo> d(mv::createForm<TFMTitulo>());
        QCOMPARE(d->windowTitle(), QStringLiteral("Pesquisa"));
        QCOMPARE(d->HeaderPanel->height(), 51);
        QCOMPARE(d->btnOk->text(), QStringLiteral("&Ok"));
        QCOMPARE(d->btnCancel->text(), QStringLiteral("&Cancelar"));
        // Ok is not auto-default, and the layout item holds Ok as its control.
        QVERIFY(!d->btnOk->autoDefault());
        QCOMPARE(d->dxLayoutItem1->control(), d->btnOk);
        d->show();
        d->btnOk->click();
        QCOMPARE(d->result(), int(mrOk));
        d->show();
        d->btnCancel->click();
        QCOMPARE(d->result(), int(mrCancel));
        // Esc closes a dialog, never a child window
        d->show();
        // Escape hides a dialog but leaves a visible child window open; WA_DeleteOnClose is
        // switched off so the unique_ptr remains the only owner of the child.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        std::unique_ptr<TFMPassos> f(mv::createForm<TFMPassos>());
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        QTest::keyClick(f.get(), Qt::Key_Escape);
        QVERIFY(f->isVisible());
    }

    void bloqueio()
    {
        std::unique_ptr<TFMPassos> f(mv::createForm<TFMPassos>());
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->resize(800, 600);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));

        // With the window exposed at 800 by 600, locking shows a translucent veil and a centred
        // panel. It also disables the layout and keeps the progress row hidden.
        f->LockForm(QStringLiteral("Gravando"), 3, 10);
        QVERIFY(f->Locked());
        QVERIFY(f->LockImage->isVisible());
        QCOMPARE(f->LockImage->color(), QColor(0, 0, 0, 70));
        // The veil starts 5 pixels above and left of the window and is 5 larger in each direction.
        // At 800 by 600 that gives 805 by 605, so its right and bottom edges meet the window's.
        QCOMPARE(f->LockImage->geometry(), QRect(-5, -5, 805, 605));
        QVERIFY(f->LockPainel->isVisible());
        QCOMPARE(f->LockPainel->size(), QSize(305, 97));
        // The 305 by 97 panel is centred with integer halves, 305/2 = 152 and 97/2 = 48. At 800 by
        // 600 it therefore sits at 248, 252.
        QCOMPARE(f->LockPainel->pos(), QPoint(400 - 152, 300 - 48));
        QCOMPARE(f->LockDetails->text(), QStringLiteral("Gravando"));
        QVERIFY(f->LockIndicator->isActive());
        QVERIFY(!f->LayoutLockProgress->isVisible());
        QVERIFY(!f->LayoutControl->isEnabled());
        // the actions stay drawn enabled but run nothing, by trigger or by shortcut
        QVERIFY(f->acnContar->isEnabled());
        f->acnContar->trigger();
        QTest::keyClick(f.get(), Qt::Key_F9);
        QCOMPARE(f->Contagem, 0);
        // the panel follows the window's size; the veil too
        f->resize(641, 480);
        // At 641 by 480 the centre is 641/2 = 320 and 240, giving 168, 192; the veil grows to 646
        // by 485.
        QCOMPARE(f->LockPainel->pos(), QPoint(320 - 152, 240 - 48));
        QCOMPARE(f->LockImage->geometry(), QRect(-5, -5, 646, 485));
        // a locked window refuses to close
        QVERIFY(!f->Fechar());
        QVERIFY(f->isVisible());

        // Locking an already locked window only resets the text to the default message, so a
        // single UnlockForm afterwards clears everything.
        f->LockForm(); // again: only the message changes, no nesting
        QCOMPARE(f->LockDetails->text(), QStringLiteral("Por favor aguarde..."));
        f->UnlockForm();
        QVERIFY(!f->Locked());
        QVERIFY(!f->LockImage->isVisible());
        QVERIFY(!f->LockPainel->isVisible());
        QVERIFY(!f->LockIndicator->isActive());
        QVERIFY(f->LayoutControl->isEnabled());
        f->acnContar->trigger();
        QTest::keyClick(f.get(), Qt::Key_F9);
        // Two runs after unlocking, one by trigger and one by F9, where none ran while locked.
        QCOMPARE(f->Contagem, 2);
    }

    // Exit asks once, then closes children in turn; the frame is hidden only when every child has
    // closed.
    void sairPerguntaEFechaTudo()
    {
        ScriptedPresenter presenter;
        TestMainFrame frame;
        frame.show();
        QPointer<QWidget> a = AbrirFormulario<TFMPassos>();
        QPointer<QWidget> b = AbrirFormulario<TFMPassos>();
        QCOMPARE(frame.Area->forms().size(), 2);
        auto* pb = static_cast<TFMPassos*>(b.data());

        // Answering No leaves both children and the frame as they were.
        presenter.enqueue(mrNo);
        pb->acnSair->trigger();
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().text, QStringLiteral("Deseja realmente sair?"));
        QCOMPARE(frame.Area->forms().size(), 2);
        QVERIFY(frame.isVisible());

        // a locked window refuses: the exit stops at it
        static_cast<TFMPassos*>(a.data())->LockForm();
        presenter.enqueue(mrYes);
        pb->acnSair->trigger();
        // Closed children are deleted later; flushing deferred deletes lets the QPointers show
        // which ones are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!b);
        QVERIFY(a);
        QVERIFY(frame.isVisible());

        static_cast<TFMPassos*>(a.data())->UnlockForm();
        presenter.enqueue(mrYes);
        static_cast<TFMPassos*>(a.data())->acnSair->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a);
        QVERIFY(!frame.isVisible());
    }

    void filhoMescladoNaFaixaPrincipal()
    {
        TestMainFrame frame;
        QStringList eventos;
        // Each handler receives the window being activated or closed, so the log records every
        // switch in order.
        frame.FOnActivateMdiChild = [&](QObject* s) { eventos << QStringLiteral("ativa:") + s->objectName(); };
        frame.FOnCloseMdiChild = [&](QObject* s) { eventos << QStringLiteral("desativa:") + s->objectName(); };
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* a = AbrirFormulario<TFMPassos>();
        a->setObjectName(QStringLiteral("A"));
        // Two tabs, Principal then Sistema, once the child has opened.
        QCOMPARE(frame.RibbonWidget->tabBar()->count(), 2);
        QCOMPARE(frame.RibbonWidget->tabBar()->tabText(0), QStringLiteral("Principal"));
        QCOMPARE(frame.RibbonWidget->tabBar()->tabText(1), QStringLiteral("Sistema"));
        // the child's own ribbon gives way to the main one; the buttons show the same actions
        QVERIFY(!static_cast<TFMPassos*>(a)->RibbonWidget->isVisible());
        auto* btn = frame.RibbonWidget->findChild<QToolButton*>(QStringLiteral("btnContar"));
        QVERIFY(btn);
        QCOMPARE(btn->defaultAction(), static_cast<TFMPassos*>(a)->acnContar);
        // Hiding the child's action hides the merged button, since that button shows the child's
        // own action.
        static_cast<TFMPassos*>(a)->acnContar->setVisible(false);
        QVERIFY(btn->isHidden());

        // a child tab of a main tab's caption joins it
        auto* b = mv::createForm<TFMPassos>();
        b->setObjectName(QStringLiteral("B"));
        // B adds its own tab captioned Sistema with bar barExtra. It joins the frame's Sistema tab
        // beside barSistema instead of adding a third tab.
        b->Ribbon->addTab(QStringLiteral("tabSis"), QStringLiteral("Sistema"))->addBar(QStringLiteral("barExtra"), QStringLiteral("Extra"));
        frame.showForm(b);
        QCOMPARE(frame.RibbonWidget->tabBar()->count(), 2);
        QVERIFY(frame.RibbonWidget->findChild<QWidget*>(QStringLiteral("barExtra")));
        QVERIFY(frame.RibbonWidget->findChild<QWidget*>(QStringLiteral("barSistema")));

        // Reactivating A's subwindow removes B's barExtra from the ribbon.
        frame.Area->setActiveSubWindow(frame.Area->subWindowList().first());
        QVERIFY(!frame.RibbonWidget->findChild<QWidget*>(QStringLiteral("barExtra")));
        // The first name is empty because A is activated inside AbrirFormulario, before its object
        // name is set. Each later switch reports the old child leaving before the new one
        // activates.
        QCOMPARE(eventos, (QStringList{QStringLiteral("ativa:"), QStringLiteral("desativa:A"), QStringLiteral("ativa:B"),
                                        QStringLiteral("desativa:B"), QStringLiteral("ativa:A")}));

        // closing a child destroys it and takes its tabs away
        QPointer<QWidget> vigia(a);
        // An unlocked child's Fechar returns true, and the deferred delete then destroys it.
        QVERIFY(static_cast<TFMForm*>(a)->Fechar());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!vigia);
        // the remaining child becomes the active one and the main ribbon shows its bars alone
        QCOMPARE(frame.Area->activeForm(), static_cast<QWidget*>(b));
        const auto botoes = frame.RibbonWidget->findChildren<QToolButton*>(QStringLiteral("btnContar"));
        // Only B's btnContar remains, bound to B's action, and B's barExtra is back.
        QCOMPARE(botoes.size(), 1);
        QCOMPARE(botoes.first()->defaultAction(), static_cast<TFMPassos*>(b)->acnContar);
        QVERIFY(frame.RibbonWidget->findChild<QWidget*>(QStringLiteral("barExtra")));
    }
};

QTEST_MAIN(TestFormBase)
#include "tst_formbase.moc"
