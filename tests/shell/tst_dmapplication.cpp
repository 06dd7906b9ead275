/*
 * Exercises the application module: its name and version texts, the global pointer that tracks its
 * lifetime, the Portuguese texts loaded from a resource, its image lists, skin selection and how a
 * skin reaches forms, and the handling of failures. `init` builds a fresh `TDMApplication` before
 * each test and `cleanup` destroys it, so no skin or translation state carries from one test to
 * the next. The failure tests create a `ScriptedPresenter` and then count and inspect the dialogs
 * shown while it lives. They drive failures through `runGuarded`, `connectGuarded` and
 * `ExibirFalha`.
 */
#include "ApplicationEvents.h"
#include "Exceptions.h"
#include "Guard.h"
#include "ImageList.h"
#include "Localizer.h"
#include "LookAndFeel.h"
#include "ScriptedPresenter.h"
#include "Skin.h"
#include "SkinController.h"
#include "Skinnable.h"
#include "UDMApplication.h"
#include "Zarvik.Melvane.Consts.h"
#include "ZarvikMelvane.h"

#include <QAction>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Thrower = std::function<void()>;
// Lets data rows carry a closure that throws, so `globalHandler` can run one row per kind of
// failure.
Q_DECLARE_METATYPE(Thrower)

namespace {

// Records the ribbon style and colour scheme name that a skin pushes into a `SkinnableRibbon`
// child; the update brackets do nothing.
class RibbonDouble : public QWidget, public mv::SkinnableRibbon {
public:
    using QWidget::QWidget;
    mv::RibbonStyle style = mv::RibbonStyle::Office2007;
    QString scheme;
    void beginUpdate() override {}
    void endUpdate() override {}
    void setRibbonStyle(mv::RibbonStyle s) override { style = s; }
    void setColorSchemeName(const QString& name) override { scheme = name; }
};

// Builds a `Thrower` that throws `E` with the given text. The closure keeps only the pointer, so
// the text must outlive it, as a string literal does.
template <typename E>
Thrower raise(const char* text)
{
    return [text] { throw E(QString::fromUtf8(text)); };
}

} // namespace

class TestDMApplication : public QObject {
    Q_OBJECT
    std::unique_ptr<TDMApplication> dm;

private Q_SLOTS:
    // Runs once before all tests.
    void initTestCase() { RegistrarUnidades(); }
    void init() { dm = std::make_unique<TDMApplication>(); }
    void cleanup() { dm.reset(); }

    void versionTexts()
    {
        QCOMPARE(ObterNomeSistema(), QStringLiteral("Zarvik Melvane"));
        QCOMPARE(ObterVersao(), QStringLiteral("v.0.0.50"));
        QCOMPARE(ObterTituloVersao(), QStringLiteral("Zarvik Melvane v.0.0.50"));
    }

    // Constructing the module sets `DMApplication`, and destroying it resets the pointer to null.
    void moduleIsTheGlobalWhileItLives()
    {
        QCOMPARE(DMApplication, dm.get());
        dm.reset();
        QCOMPARE(DMApplication, nullptr);
    }

    void translationRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Each row names a resource entry and its expected Portuguese text. The module's
        // `Localizer` and `mv::tr_builtin` must both return it.
        QTest::newRow("first") << "cxNavigatorHint_First" << "Primeiro";
        QTest::newRow("post") << "cxNavigatorHint_Post" << "Gravar (Ctrl+S)";
        QTest::newRow("info panel") << "cxNavigatorInfoPanelDefaultDisplayMask" << "[RecordIndex] de [RecordCount]";
        QTest::newRow("blob cancel") << "cxSBlobButtonCancel" << "&Cancelar";
        QTest::newRow("delete question") << "cxNavigator_DeleteRecordQuestion" << "Excluir registro?";
        QTest::newRow("accented") << "cxSFilterBoxNonBlanksCaption" << "(Não vazios)";
        // The expected text ends in a single ellipsis character, not three dots.
        QTest::newRow("ellipsis byte") << "cxSWaitPleaseWait" << "Aguarde…";
    }
    void translationRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(dm->Localizer->text(name, u"?"), text);
        QCOMPARE(mv::tr_builtin(name, u"?"), text);
    }

    // The resource must be one `[1046]` section of CRLF lines. Every interior line is either a
    // `name="text"` row or a `;` comment, and the file ends with a line break. The localizer must
    // then hold that single language, named "1046", and be active.
    void translationIsOneSectionOfCrLfLines()
    {
        QFile f(QStringLiteral(":/ZarvikLocalizerPTBR"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("[1046]\r\n"));
        // Equal counts mean no line break appears without its carriage return.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const QList<QByteArray> lines = bytes.split('\n');
        // rows, and comment lines naming the control a block of rows belongs to
        static const QRegularExpression row(QStringLiteral("^(\\w+=\".*\"|;.*)\r$"));
        // Index 0 is the section header and the last piece is the empty tail after the final line
        // break, so both are left out of the row check.
        for (qsizetype i = 1; i < lines.size() - 1; ++i)
            QVERIFY2(row.match(QString::fromLatin1(lines[i])).hasMatch(), lines[i].constData());
        QVERIFY(lines.last().isEmpty());
        QCOMPARE(dm->Localizer->languageCount(), 1);
        QCOMPARE(dm->Localizer->languageName(dm->Localizer->languageIndex()), QStringLiteral("1046"));
        QVERIFY(dm->Localizer->isActive());
    }

    void qtTextsArePortuguese()
    {
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pt_BR.qm");
        // Without the Portuguese Qt catalogue, Qt's own texts stay untranslated, so the check is
        // skipped rather than failed.
        if (!QFileInfo::exists(qm))
            QSKIP("qt6-translations-l10n is not installed");
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Desfazer"));
    }

    void imageLists()
    {
        // The menu list is made with no parent and owned by the `unique_ptr`.
        std::unique_ptr<mv::ImageList> menu(TDMApplication::CriarImageListMenu(nullptr));
        const struct {
            const mv::ImageList* list;
            int count;
            QSize size;
        } lists[] = {{dm->ImageList16, 59, {16, 16}}, {dm->ImageList32, 52, {30, 30}}, {menu.get(), 20, {30, 30}}};
        const bool themed = QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze/index.theme"));
        for (const auto& l : lists) {
            QCOMPARE(l.list->count(), l.count);
            QCOMPARE(l.list->size(), l.size);
            // Indexes -1 and `count` are outside the list and must give null icons and pixmaps
            // instead of failing.
            QVERIFY(l.list->icon(-1).isNull());
            QVERIFY(l.list->icon(l.count).isNull());
            QVERIFY(l.list->pixmap(l.count).isNull());
            // Compared in device-independent pixels so that a high-DPI screen still matches the
            // nominal size.
            QCOMPARE(l.list->pixmap(0).deviceIndependentSize().toSize(), l.size);
            // Only when the Breeze icon theme is installed: then no index may fall back to a
            // generic picture, and the failing icon name is reported.
            for (int i = 0; themed && i < l.count; ++i)
                QVERIFY2(!l.list->isGeneric(i), qPrintable(l.list->iconName(i)));
        }
        // The large list shows the small list's picture for the same index.
        for (int i = 0; i < dm->ImageList32->count(); ++i)
            QCOMPARE(dm->ImageList32->iconName(i), dm->ImageList16->iconName(i));
    }

    void startSkinAndGallery()
    {
        QCOMPARE(dm->SkinController->skinName(), QStringLiteral("Office2016Colorful"));
        QCOMPARE(dm->LayoutSkinLookAndFeel->skinName(), QStringLiteral("Office2016Colorful"));
        QVERIFY(!dm->LayoutSkinLookAndFeel->nativeStyle());
        QCOMPARE(dm->LayoutSkinLookAndFeel->tabContentOffset(), QPoint(-7, -7));
        const QStringList gallery = mv::SkinRegistry::instance().names();
        for (const char* name : {"Office2016Colorful", "Office2016Dark", "FoggyZarvik"})
            QVERIFY2(gallery.contains(QString::fromLatin1(name)), name);
        // Choosing FoggyZarvik makes it the current `Skin` and installs an application style sheet
        // that styles `QPushButton`.
        dm->SkinController->setSkinName(QStringLiteral("FoggyZarvik"));
        QCOMPARE(mv::Skin::current().name, QStringLiteral("FoggyZarvik"));
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QPushButton")));
        // An unknown name does not keep FoggyZarvik; the controller falls back to
        // Office2016Colorful.
        dm->SkinController->setSkinName(QStringLiteral("NaoExiste"));
        QCOMPARE(dm->SkinController->skinName(), QStringLiteral("Office2016Colorful"));
    }

    void formsTakeTheSkinWhenShownAndWhenItChanges()
    {
        // A ribbon inside a form takes the skin when the form is first shown. When the skin later
        // changes, the already-shown ribbon and `LayoutSkinLookAndFeel` follow it.
        QWidget form;
        auto* ribbon = new RibbonDouble(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(ribbon->scheme, QStringLiteral("Office2016Colorful"));
        QCOMPARE(ribbon->style, mv::RibbonStyle::Office2016);

        dm->SkinController->setSkinName(QStringLiteral("Office2010Blue"));
        QCOMPARE(ribbon->scheme, QStringLiteral("Office2010Blue"));
        QCOMPARE(ribbon->style, mv::RibbonStyle::Office2010);
        QCOMPARE(dm->LayoutSkinLookAndFeel->skinName(), QStringLiteral("Office2010Blue"));
    }

    void globalHandler_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("caption"); // empty: no dialog
        QTest::addColumn<QString>("text");
        // Warnings are captioned "Atenção", information is captioned "Informação", and remote,
        // database, missing class and standard exceptions are captioned "Erro".
        QTest::newRow("warning") << raise<EWarningException>("x") << "Atenção" << "x";
        QTest::newRow("information") << raise<EInformationException>("Campo Nome é obrigatório.") << "Informação"
                                     << "Campo Nome é obrigatório.";
        QTest::newRow("remote error") << Thrower([] { throw mv::ERemoteError(QStringLiteral("Falha X")); }) << "Erro"
                                      << "Falha X";
        // The "Remote error:" prefix and the spaces after it are stripped, leaving "Falha Y".
        QTest::newRow("plain error with the prefix") << raise<mv::EDatabaseError>("Remote error:   Falha Y") << "Erro"
                                                     << "Falha Y";
        QTest::newRow("class not found") << raise<mv::EClassNotFound>("Classe TFMX não encontrada") << "Erro"
                                         << "Classe TFMX não encontrada";
        QTest::newRow("std exception") << Thrower([] { throw std::runtime_error("boom"); }) << "Erro" << "boom";
        // Socket, closed-connection, HTTP peer, OLE and abort failures are swallowed without a
        // dialog.
        QTest::newRow("socket error") << raise<mv::ESocketError>("Connection refused") << "" << "";
        QTest::newRow("closed gracefully") << raise<mv::EConnClosedGracefully>("closed") << "" << "";
        QTest::newRow("http peer") << raise<mv::EHTTPProtocolPeer>("HTTP/1.1 500") << "" << "";
        QTest::newRow("ole") << raise<mv::EOleError>("ole") << "" << "";
        QTest::newRow("abort") << Thrower([] { throw mv::EAbort(); }) << "" << "";
    }
    void globalHandler()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        ScriptedPresenter presenter;
        // The connection module's handler runs beside ours and sees every failure but the abort.
        QStringList closeHook;
        QObject connection;
        // The subscriber lambda captures `closeHook` by reference, so it is unsubscribed right
        // after the run, before the locals it writes to go away.
        const int id = mv::ApplicationEvents::instance().subscribe(
            &connection, [&](const std::exception_ptr& e) { closeHook << mv::ApplicationEvents::describe(e); });

        // `runGuarded` reports failure by returning false instead of letting the exception escape.
        QVERIFY(!mv::runGuarded(thrower));
        mv::ApplicationEvents::instance().unsubscribe(id);

        if (caption.isEmpty()) {
            QCOMPARE(presenter.count(), 0);
        } else {
            QCOMPARE(presenter.count(), 1);
            QCOMPARE(presenter.last().caption, caption);
            QCOMPARE(presenter.last().text, text);
            QCOMPARE(ScriptedPresenter::buttonTexts(presenter.last()), QStringList{QStringLiteral("&Ok")});
        }
        // Every row but the abort reaches the subscriber exactly once.
        QCOMPARE(closeHook.size(), QTest::currentDataTag() == QLatin1String("abort") ? 0 : 1);
    }

    // Called directly, `ExibirFalha` shows even a socket error that the global handler hides. An
    // abort still shows nothing, so the count stays at 1.
    void aFailureTheUserAskedForIsShownEvenFromTheNetwork()
    {
        ScriptedPresenter presenter;
        try {
            throw mv::ESocketError(QStringLiteral("Connection refused"));
        } catch (...) {
            TDMApplication::ExibirFalha(std::current_exception());
        }
        QCOMPARE(presenter.captions(), QStringList{QStringLiteral("Erro")});
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Connection refused")});
        try {
            throw mv::EAbort();
        } catch (...) {
            TDMApplication::ExibirFalha(std::current_exception());
        }
        QCOMPARE(presenter.count(), 1);
    }

    // A `connectGuarded` slot that throws becomes a dialog, in the order the action, the button
    // and the timer fire.
    void handlersOfActionsTimersAndButtonsAreShownAndTheProgramGoesOn()
    {
        ScriptedPresenter presenter;
        QWidget window;
        QAction action(&window);
        mv::connectGuarded(&action, &QAction::triggered, &window, [] { throw EWarningException(QStringLiteral("ação")); });
        QPushButton button(&window);
        mv::connectGuarded(&button, &QPushButton::clicked, &window,
                           [] { throw mv::EDatabaseError(QStringLiteral("Remote error: botão")); });
        QTimer timer;
        timer.setSingleShot(true);
        mv::connectGuarded(&timer, &QTimer::timeout, &window,
                           [] { throw EInformationException(QStringLiteral("temporizador")); });
        window.show();

        action.trigger();
        QTest::mouseClick(&button, Qt::LeftButton);
        // A zero timeout fires only once control returns to the event loop, so `QTRY_COMPARE`
        // waits for the third dialog.
        timer.start(0);
        QTRY_COMPARE(presenter.count(), 3);
        QCOMPARE(presenter.captions(), (QStringList{"Atenção", "Erro", "Informação"}));
        QCOMPARE(presenter.texts(), (QStringList{"ação", "botão", "temporizador"}));

        // Still running: the next event is handled as usual.
        bool later = false;
        // Checks that the event loop still delivers events after three failures; the action then
        // fails again synchronously and adds a fourth dialog.
        QTimer::singleShot(0, &window, [&] { later = true; });
        QTRY_VERIFY(later);
        action.trigger();
        QCOMPARE(presenter.count(), 4);
    }
};

QTEST_MAIN(TestDMApplication)
#include "tst_dmapplication.moc"
