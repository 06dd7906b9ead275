/*
 * Tests the skin code by giving it fake widgets that implement the skinnable interfaces. Each fake
 * records what it receives in its own fields, and the overrides that take a skin also append the
 * widget's name to the shared list g_visited. init clears that list so each test and data row
 * starts with an empty visit order. initTestCase registers the standard skins once; the registry
 * and controller tests need those names and the default for their lookups and fallbacks. The
 * controller tests install a form handler, make the controller the application's, then show forms,
 * child widgets and popups to see which ones the handler reaches.
 */
#include "ApplicationEvents.h"
#include "Exceptions.h"
#include "LookAndFeel.h"
#include "Skin.h"
#include "SkinController.h"
#include "Skinnable.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QtTest>

using namespace mv;

// Lets the data-driven tests put these two enums in QTest columns; addColumn and QFETCH need the
// types registered as metatypes.
Q_DECLARE_METATYPE(mv::RibbonStyle)
Q_DECLARE_METATYPE(mv::SkinnableNavBar::PainterKind)

namespace {

// Visit log shared by the fakes: each override that receives a skin appends the widget's
// objectName, so a test can compare the order of the walk. init clears it before every test
// function and every data row.
QStringList g_visited;

// Fake container widget: it keeps the last skin name and native-style flag it was given and logs
// itself in g_visited when it is named.
class Container : public QWidget, public LookAndFeelContainer {
public:
    using QWidget::QWidget;
    QString skin;
    // Starts true so the walk test can see the skin switch the native style off.
    bool native = true;
    void setLookAndFeelSkinName(const QString& name) override
    {
        skin = name;
        g_visited << objectName();
    }
    void setNativeStyle(bool n) override { native = n; }
};

// A container that is a plain QObject, not a widget, and never logs a visit; the walk test parents
// it to the form to show that non-widget children are passed over.
class Component : public QObject, public LookAndFeelContainer {
public:
    using QObject::QObject;
    QString skin;
    void setLookAndFeelSkinName(const QString& name) override { skin = name; }
    void setNativeStyle(bool) override {}
};

// Fake ribbon: every call is appended to calls so a test can check the order begin, style, scheme,
// end, and failOnScheme makes the scheme step throw.
class Ribbon : public QWidget, public SkinnableRibbon {
public:
    using QWidget::QWidget;
    QStringList calls;
    RibbonStyle style = RibbonStyle::Office2007;
    QString scheme;
    bool failOnScheme = false;
    void beginUpdate() override { calls << QStringLiteral("begin"); }
    void endUpdate() override { calls << QStringLiteral("end"); }
    void setRibbonStyle(RibbonStyle s) override
    {
        calls << QStringLiteral("style");
        style = s;
        g_visited << objectName();
    }
    void setColorSchemeName(const QString& name) override
    {
        calls << QStringLiteral("scheme");
        // The call is logged before the throw and scheme stays unchanged, so the failing test
        // still sees "scheme" followed by "end".
        if (failOnScheme)
            throw EConvertError(QStringLiteral("scheme failed"));
        scheme = name;
    }
};

// Fake nav bar: begins and ends count the update bracket, and kind lets a test pick which painter
// the skin code finds.
class NavBar : public QWidget, public SkinnableNavBar {
public:
    using QWidget::QWidget;
    PainterKind kind = PainterKind::NavPane;
    QString painterSkin;
    int begins = 0;
    int ends = 0;
    void beginUpdate() override { ++begins; }
    void endUpdate() override { ++ends; }
    PainterKind painterKind() const override { return kind; }
    void setPainterSkinName(const QString& name) override
    {
        painterSkin = name;
        g_visited << objectName();
    }
};

// Fake edit panel that records the borderless call and logs its visit.
class EditPanel : public QWidget, public SkinnableEditPanel {
public:
    using QWidget::QWidget;
    bool borderless = false;
    void setEditStylesBorderless() override
    {
        borderless = true;
        g_visited << objectName();
    }
};

// Creates a named child; qobject_cast gives null for a non-widget parent, which would leave the
// new widget top-level, so each caller here passes a widget.
template <typename T>
T* make(QObject* parent, const char* name)
{
    T* t = new T(qobject_cast<QWidget*>(parent));
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

} // namespace

class TestSkin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests; the registry and controller tests look up these names and the
    // default.
    void initTestCase() { SkinRegistry::instance().registerStandardSkins(); }
    void init() { g_visited.clear(); }

    // Each row pairs a skin name with the ribbon style it must give. "Metro2010" matches both a
    // Metro rule and a 2010 rule and must come out Office2013, so the Metro rule is tried first;
    // "metropolis" in lower case falls to Office2007, so the match is case-sensitive; an unmatched
    // name, the empty one included, gets Office2007.
    void ribbonStyleFollowsTheSkinName_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<RibbonStyle>("style");
        QTest::newRow("Office2013White") << "Office2013White" << RibbonStyle::Office2013;
        QTest::newRow("Metropolis") << "Metropolis" << RibbonStyle::Office2013;
        QTest::newRow("Metro2010: first rule wins") << "Metro2010" << RibbonStyle::Office2013;
        QTest::newRow("Office2010Blue") << "Office2010Blue" << RibbonStyle::Office2010;
        QTest::newRow("Office2016Dark") << "Office2016Dark" << RibbonStyle::Office2016;
        QTest::newRow("Office2016Colorful") << "Office2016Colorful" << RibbonStyle::Office2016;
        QTest::newRow("Black") << "Black" << RibbonStyle::Office2007;
        QTest::newRow("FoggyZarvik") << "FoggyZarvik" << RibbonStyle::Office2007;
        QTest::newRow("metro in lower case is not Metro") << "metropolis" << RibbonStyle::Office2007;
        QTest::newRow("empty") << "" << RibbonStyle::Office2007;
    }
    void ribbonStyleFollowsTheSkinName()
    {
        QFETCH(QString, skin);
        QFETCH(RibbonStyle, style);
        // The mapping is checked on its own first, then the same name goes through
        // applyRibbonSkin, which must pass the full skin name, even an empty one, on as the colour
        // scheme.
        QCOMPARE(ribbonStyleForSkin(skin), style);

        Ribbon ribbon;
        applyRibbonSkin(ribbon, skin);
        QCOMPARE(ribbon.style, style);
        QCOMPARE(ribbon.scheme, skin);
        QCOMPARE(ribbon.calls, (QStringList{"begin", "style", "scheme", "end"}));
    }

    // The scheme step throws after begin and style ran; the exception must still reach the caller
    // while endUpdate runs, so the ribbon is not left mid-update.
    void ribbonEndUpdateRunsWhenAStepThrows()
    {
        Ribbon ribbon;
        ribbon.failOnScheme = true;
        QVERIFY_THROWS_EXCEPTION(EConvertError, applyRibbonSkin(ribbon, QStringLiteral("Office2010Blue")));
        QCOMPARE(ribbon.calls, (QStringList{"begin", "style", "scheme", "end"}));
    }

    // The navigation pane and accordion painters take the skin; the Other painter kind is left
    // with an empty painter skin.
    void navBarSkinsOnlyItsSkinnablePainters_data()
    {
        QTest::addColumn<SkinnableNavBar::PainterKind>("kind");
        QTest::addColumn<QString>("painterSkin");
        QTest::newRow("navigation pane") << SkinnableNavBar::PainterKind::NavPane << "Office2016Dark";
        QTest::newRow("accordion") << SkinnableNavBar::PainterKind::Accordion << "Office2016Dark";
        QTest::newRow("other painter") << SkinnableNavBar::PainterKind::Other << "";
    }
    void navBarSkinsOnlyItsSkinnablePainters()
    {
        QFETCH(SkinnableNavBar::PainterKind, kind);
        QFETCH(QString, painterSkin);
        NavBar bar;
        bar.kind = kind;
        applySkinName(&bar, QStringLiteral("Office2016Dark"));
        QCOMPARE(bar.painterSkin, painterSkin);
        // Even when the painter is not skinned, the update bracket opens and closes exactly once.
        QCOMPARE(bar.begins, 1);
        QCOMPARE(bar.ends, 1);
    }

    // Builds a tree under a plain form: a container under a plain widget with a container inside
    // it, a ribbon holding a container, a nav bar, an edit panel holding a container, and a
    // non-widget component.
    void skinNameWalksChildControlsInOrder()
    {
        QWidget form;
        auto* plain = make<QWidget>(&form, "plain");
        auto* c1 = make<Container>(plain, "c1");
        auto* c4 = make<Container>(c1, "c4"); // a container is also a control: its children follow
        auto* ribbon = make<Ribbon>(&form, "ribbon");
        auto* insideRibbon = make<Container>(ribbon, "insideRibbon");
        auto* nav = make<NavBar>(&form, "nav");
        auto* panel = make<EditPanel>(&form, "panel");
        auto* c3 = make<Container>(panel, "c3");
        auto* component = new Component(&form); // not a control: the walk skips it
        component->setObjectName(QStringLiteral("component"));

        applySkinName(&form, QStringLiteral("Office2010Blue"));

        // Depth-first in creation order: the plain widget is not logged but its child c1 and
        // grandchild c4 are, the panel is followed by its child c3, and insideRibbon is missing
        // because the walk does not enter the ribbon.
        QCOMPARE(g_visited, (QStringList{"c1", "c4", "ribbon", "nav", "panel", "c3"}));
        for (Container* c : {c1, c4, c3}) {
            QCOMPARE(c->skin, QStringLiteral("Office2010Blue"));
            QVERIFY(!c->native);
        }
        // The walk stops at the ribbon, so the container inside it keeps no skin.
        QVERIFY(insideRibbon->skin.isEmpty());
        QCOMPARE(ribbon->style, RibbonStyle::Office2010);
        QCOMPARE(ribbon->scheme, QStringLiteral("Office2010Blue"));
        QCOMPARE(nav->painterSkin, QStringLiteral("Office2010Blue"));
        QVERIFY(panel->borderless);
        QVERIFY(component->skin.isEmpty());
    }

    // The skin is applied to a LookAndFeel object directly, which must take it like any container.
    void lookAndFeelIsAContainer()
    {
        QWidget form;
        LookAndFeel laf(&form);
        laf.setTabContentOffset(QPoint(-7, -7));
        QSignalSpy changed(&laf, &LookAndFeel::changed);
        applySkinName(&laf, QStringLiteral("Black"));
        QCOMPARE(laf.skinName(), QStringLiteral("Black"));
        QVERIFY(!laf.nativeStyle());
        // One apply gives two change notifications, and the tab offset set beforehand survives, so
        // applying a skin leaves unrelated settings alone.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(laf.tabContentOffset(), QPoint(-7, -7));
    }

    // The first registered name is the default; an unknown name returns the default skin rather
    // than failing, and the dark flag separates the dark skin from the light one.
    void registryFallsBackToTheDefault()
    {
        auto& reg = SkinRegistry::instance();
        QCOMPARE(reg.names().first(), QStringLiteral("Office2016Colorful"));
        for (const char* name : {"Office2016Dark", "Office2013White", "Metropolis", "Office2010Blue", "Black"})
            QVERIFY2(reg.contains(QString::fromLatin1(name)), name);
        QCOMPARE(reg.skin(QStringLiteral("NoSuchSkin")).name, SkinRegistry::defaultSkinName());
        QVERIFY(reg.skin(QStringLiteral("Office2016Dark")).dark);
        QVERIFY(!reg.skin(QStringLiteral("Office2016Colorful")).dark);
    }

    // A fresh controller starts on the default skin. Setting the same name twice signals only
    // once, and the dark skin gives light content text, lightness above 200.
    void controllerTakesKnownNamesAndFallsBack()
    {
        SkinController controller;
        QCOMPARE(controller.skinName(), QStringLiteral("Office2016Colorful"));
        QSignalSpy changed(&controller, &SkinController::skinChanged);
        controller.setSkinName(QStringLiteral("Office2016Dark"));
        controller.setSkinName(QStringLiteral("Office2016Dark"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Office2016Dark"));
        QVERIFY(controller.contentTextColor().lightness() > 200);

        // An unknown name falls back to the default and, since that differs from the dark skin,
        // counts as a second change; the text turns dark again.
        controller.setSkinName(QStringLiteral("NoSuchSkin"));
        QCOMPARE(controller.skinName(), QStringLiteral("Office2016Colorful"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(controller.contentTextColor().lightness() < 80);
    }

    // The handler records each form it is offered with the skin name and sets useSkin.
    void activeControllerSkinsTheApplicationAndItsForms()
    {
        SkinController controller;
        QList<QPair<QWidget*, QString>> skinned;
        controller.setFormHandler([&](QWidget* form, QString& name, bool& useSkin) {
            skinned.append({form, name});
            useSkin = true;
        });
        // Makes this the application's controller; the skin name set next is not applied until
        // activate.
        SkinController::setApplication(&controller);
        controller.setSkinName(QStringLiteral("Office2016Dark"));
        QVERIFY(skinned.isEmpty()); // not active yet: nothing applied
        controller.activate();

        // Activation switches the application to the Fusion style and to the skin's palette; the
        // style name is compared lower-cased so its case does not matter.
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        const Skin& dark = SkinRegistry::instance().skin(QStringLiteral("Office2016Dark"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), dark.palette.color(QPalette::Window));
        QCOMPARE(Skin::current().name, QStringLiteral("Office2016Dark"));
        // Checked only where the icon theme is installed on the machine running the test.
        if (QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze-dark/index.theme")))
            QCOMPARE(QIcon::themeName(), QStringLiteral("breeze-dark")); // light pictures on dark panels

        QWidget form;
        auto* child = new QWidget(&form);
        form.show();
        // Waits for the exposed window so the show has reached the controller before the count is
        // taken.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(skinned.size(), 1);
        QCOMPARE(skinned.at(0).first, &form);
        QCOMPARE(skinned.at(0).second, QStringLiteral("Office2016Dark"));

        child->hide();
        child->show(); // a child control is not a form
        QMenu menu;
        menu.addAction(QStringLiteral("x"));
        menu.popup(QPoint(0, 0)); // nor is a popup
        // Still one: re-showing a child widget and popping up a menu did not reach the handler.
        QCOMPARE(skinned.size(), 1);
        menu.close();

        // Changing the skin while active runs the handler again on the open form and updates the
        // palette at once.
        controller.setSkinName(QStringLiteral("Metropolis"));
        QCOMPARE(skinned.size(), 2);
        QCOMPARE(skinned.at(1).first, &form);
        QCOMPARE(skinned.at(1).second, QStringLiteral("Metropolis"));
        if (QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze/index.theme")))
            QCOMPARE(QIcon::themeName(), QStringLiteral("breeze"));
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 SkinRegistry::instance().skin(QStringLiteral("Metropolis")).palette.color(QPalette::Window));
        // Detaching the controller returns Skin::current to the default, so later tests start from
        // it.
        SkinController::setApplication(nullptr);
        QCOMPARE(Skin::current().name, SkinRegistry::defaultSkinName());
    }

    // An exception thrown by the form handler while a form is shown must reach the
    // ApplicationEvents subscribers with its message instead of leaving through Qt's event
    // handling.
    void aFailingFormStepIsDispatchedNotThrownIntoQt()
    {
        QStringList seen;
        QObject owner;
        // The subscription is tied to owner and removed by its id at the end of the test.
        const int id = ApplicationEvents::instance().subscribe(
            &owner, [&](const std::exception_ptr& e) { seen << ApplicationEvents::describe(e); });
        SkinController controller;
        controller.setFormHandler([](QWidget*, QString&, bool&) { throw EConvertError(QStringLiteral("form step")); });
        controller.activate();
        QWidget form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(seen, QStringList{QStringLiteral("form step")});
        ApplicationEvents::instance().unsubscribe(id);
    }
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
