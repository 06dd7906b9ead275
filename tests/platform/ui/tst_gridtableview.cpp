// The table view over a dataset: current-row sync both ways, editing through the dataset with a
// post on row leave, columns, the find panel and the view's filter, the navigator (indexes, the
// done flag, standard actions, states, info panel) and the filter dialog's condition texts.

#include "ApplicationEvents.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FormatSettings.h"
#include "GridSamples.h"
#include "grid/GridColumn.h"
#include "grid/GridControl.h"
#include "grid/GridFilterDialog.h"
#include "grid/GridFindPanel.h"
#include "grid/GridNavigator.h"
#include "grid/GridProxyModel.h"
#include "grid/GridTableView.h"
#include "grid/GridViewRegistry.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace mv;
using mv::data::DataSet;
using mv::data::DataSource;

namespace {
// The members are declared in the order they depend on each other: the source is built over the
// already constructed dataset, and the view is destroyed first, before the source and dataset it
// points to.
struct Fixture {
    DataSet ds;
    DataSource source{&ds};
    GridTableView view;

    // Loads the sample rows, binds the view, and adds one column per field in the order CODIGO,
    // NOME, VALOR, so column indexes 0, 1 and 2 in the tests below mean those fields. The
    // navigator is made visible because several tests read its info text and button states.
    explicit Fixture(int rows = 5)
    {
        ds.loadFromPacket(testing::gridPacket(rows));
        view.setDataSource(&source);
        for (const char* f : {"CODIGO", "NOME", "VALOR"})
            view.createColumn(QString::fromLatin1(f));
        view.setNavigatorVisible(true);
        view.resize(600, 300);
    }
    // The view row is 0-based while the dataset's recNo is 1-based, so recNo 4 shows as view row 3
    // when nothing is sorted or filtered.
    int viewRow() const { return view.tableView()->currentIndex().row(); }
};
} // namespace

class TestGridTableView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets the decimal comma format for every test, which is why values like "7,5", "4,5" and
    // "2,5" are typed and read with a comma.
    void initTestCase() { data::FormatSettings::setCurrent(data::FormatSettings::brazilian()); }

    void currentRowFollowsBothWays()
    {
        Fixture f;
        // The tester checks the proxy model's invariants during every change the test makes, and
        // reports any breach as a test failure.
        QAbstractItemModelTester tester(f.view.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(f.viewRow(), 0);
        f.ds.setRecNo(4);
        QCOMPARE(f.viewRow(), 3);
        // Moving the view to row 1 must move the dataset to recNo 2, one more because of the
        // 1-based numbering.
        f.view.tableView()->setCurrentIndex(f.view.proxyModel()->index(1, 1));
        QCOMPARE(f.ds.recNo(), 2);
        QCOMPARE(f.view.navigator()->infoText(), QStringLiteral("2 of 5"));
        f.ds.insert(); // the new row takes the place of the current one
        QCOMPARE(f.viewRow(), 1);
        QCOMPARE(f.view.navigator()->infoText(), QStringLiteral("2 of 6"));
        f.ds.cancel();
        QCOMPARE(f.viewRow(), 1);
        // Removing the record at recNo 2 leaves view row 1 current, which now holds the record
        // that followed it, with CODIGO 3.
        f.ds.remove();
        QCOMPARE(f.viewRow(), 1);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 3);
    }

    void editingGoesThroughTheDataSetAndPostsOnRowLeave()
    {
        Fixture f;
        QAbstractItemModel* m = f.view.proxyModel();
        QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
        // Writing through the model puts the dataset into Edit, without posting yet.
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("Mudado")));
        QCOMPARE(f.ds.state(), data::DataSetState::Edit);
        // Leaving the edited row for view row 2 posts the change, so the dataset returns to Browse
        // at recNo 3.
        f.view.tableView()->setCurrentIndex(m->index(2, 1));
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
        QCOMPARE(f.ds.recNo(), 3);
        f.ds.setRecNo(1);
        QCOMPARE(f.ds.fieldByName(u"NOME").asString(), QStringLiteral("Mudado"));

        // A refused post keeps the user on the changed row.
        f.ds.events.beforePost = [](DataSet&) { throw EAbort(QString()); };
        // From here on beforePost throws EAbort, so the post on row leave fails.
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("Outro")));
        // The move to row 3 is refused: the dataset stays in Edit on recNo 1, and the view is put
        // back on row 0. That last step is checked with QTRY because it may arrive through the
        // event loop.
        f.view.tableView()->setCurrentIndex(m->index(3, 1));
        QCOMPARE(f.ds.state(), data::DataSetState::Edit);
        QCOMPARE(f.ds.recNo(), 1);
        QTRY_COMPARE(f.viewRow(), 0);
    }

    void columnsDecideWhatIsShownAndEditable()
    {
        Fixture f;
        QHeaderView* h = f.view.tableView()->horizontalHeader();
        // Column 2 (VALOR) moves to the first visual position, so the header's visual index 0 maps
        // to logical section 2.
        f.view.column(2)->setIndex(0);        // VALOR first
        f.view.column(1)->setVisible(false);  // CODIGO hidden
        // This finds the NOME column from a lower-case name, so the field-name lookup is expected
        // to ignore case.
        f.view.findColumnByFieldName(QStringLiteral("nome"))->setCaption(QStringLiteral("Nome do item"));
        QCOMPARE(h->logicalIndex(0), 2);
        // Visual position 0 is hidden although VALOR now sits there. The check only passes if
        // setVisible on column 1 and the header agree on which sections they number.
        QVERIFY(h->isSectionHidden(0));
        QCOMPARE(f.view.proxyModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome do item"));

        QAbstractItemModel* m = f.view.proxyModel();
        f.view.findColumnByFieldName(QStringLiteral("NOME"))->setReadOnly(true);
        // A read-only column makes its cells uneditable while the other columns keep
        // Qt::ItemIsEditable, until editing is switched off for the whole view below.
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
        auto od = f.view.optionsData();
        od.editing = false;
        f.view.setOptionsData(od);
        // With options editing off, no cell is editable and the navigator's Edit button is
        // disabled as well.
        QVERIFY(!(m->flags(m->index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(!f.view.navigator()->isButtonEnabled(GridNavigator::Edit));

        // A field without a column is not shown.
        f.view.removeColumn(f.view.findColumnByFieldName(QStringLiteral("VALOR")));
        // After its column is removed, the VALOR section stays in the header but hidden.
        QVERIFY(h->isSectionHidden(2));
    }

    void findPanelFiltersCaseInsensitivelyOverVisibleColumns()
    {
        // Nine rows, so the search for "nome 1" below matches only the row named with 1 and not a
        // "Nome 10".
        Fixture f(9);
        QCOMPARE(f.view.isFindPanelVisible(), false);
        f.view.showFindPanel();
        QVERIFY(f.view.isFindPanelVisible());
        f.view.setFindText(QStringLiteral("nome 3"));
        QCOMPARE(f.view.viewRowCount(), 1); // "NOME 3" matched by "nome 3"
        // Data row 2 (0-based) is the third record, which the dataset reports as recNo 3.
        QCOMPARE(f.view.dataRowOfViewRow(0), 2);
        QCOMPARE(f.ds.recNo(), 3); // the current row moved to the one shown
        f.view.setFindText(QStringLiteral("7,5"));
        QCOMPARE(f.view.viewRowCount(), 1); // VALOR 7,5 of row 5, as displayed
        f.view.findColumnByFieldName(QStringLiteral("VALOR"))->setVisible(false);
        // Hiding VALOR drops the only matching cell, so no row remains.
        QCOMPARE(f.view.viewRowCount(), 0); // hidden columns are not searched
        // The navigator moves among the rows shown.
        f.view.findColumnByFieldName(QStringLiteral("VALOR"))->setVisible(true);
        // Every name contains "NOME" in some letter case, so all 9 rows match.
        f.view.setFindText(QStringLiteral("NOME"));
        QCOMPARE(f.view.viewRowCount(), 9);
        f.view.setFindText(QStringLiteral("nome 1"));
        QCOMPARE(f.view.viewRowCount(), 1);
        f.ds.insert(); // the new, empty row shows while it is being typed
        QCOMPARE(f.view.viewRowCount(), 2);
        // While the insert lasts, the current view row maps to the dataset's current display row,
        // even though the empty row matches no search text.
        QCOMPARE(f.view.dataRowOfViewRow(f.viewRow()), f.ds.currentDisplayRow());
        f.ds.cancel();
        QCOMPARE(f.view.viewRowCount(), 1);
        f.view.hideFindPanel(); // closing the panel shows every row again
        QCOMPARE(f.view.viewRowCount(), 9);

        // Never stops showFindPanel from opening the panel. Always opens it at once and keeps
        // hideFindPanel from closing it.
        f.view.setFindPanelDisplayMode(GridTableView::FindPanelDisplayMode::Never);
        f.view.showFindPanel();
        QVERIFY(!f.view.isFindPanelVisible());
        f.view.setFindPanelDisplayMode(GridTableView::FindPanelDisplayMode::Always);
        QVERIFY(f.view.isFindPanelVisible());
        f.view.hideFindPanel();
        QVERIFY(f.view.isFindPanelVisible());
    }

    void filterConditionAndNavigatorMoveAmongShownRows()
    {
        Fixture f(10);
        // The condition mixes a bracketed field name with a bare lower-case one, and both forms
        // are resolved against the dataset's fields.
        f.view.setFilterCondition(QStringLiteral("[VALOR] >= 6 and nome like 'nome%'"));
        // rows 4..10 by value, case-insensitive "like": all names start with Nome/NOME
        QCOMPARE(f.view.viewRowCount(), 7);
        GridNavigator* nav = f.view.navigator();
        // First goes to the first row shown, CODIGO 4, not to the dataset's first record.
        nav->clickButton(GridNavigator::First);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 4);
        nav->clickButton(GridNavigator::Next);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 5);
        // After Next the info text counts only the shown rows, position 2 of 7.
        QVERIFY(nav->infoText().contains(QLatin1String("2")) && nav->infoText().contains(QLatin1String("7")));
        nav->clickButton(GridNavigator::Last);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 10);
        // On the last shown row Next is disabled, even though the dataset may hold rows beyond it
        // that are filtered out.
        QVERIFY(!nav->isButtonEnabled(GridNavigator::Next));
        // A condition that names an unknown field throws mv::Exception when it is set. An empty
        // condition then clears the filter, and all 10 rows show again.
        QVERIFY_THROWS_EXCEPTION(mv::Exception, f.view.setFilterCondition(QStringLiteral("[NADA] = 1")));
        f.view.setFilterCondition(QString());
        QCOMPARE(f.view.viewRowCount(), 10);
    }

    void navigatorDoneFlagAndStandardActions()
    {
        Fixture f(3);
        GridNavigator* nav = f.view.navigator();
        QList<int> clicked;
        bool stop = false;
        // The handler runs before each standard action and records its index. Setting done to true
        // stops the navigator's own action for that click.
        nav->onButtonClick = [&](int index, bool& done) {
            clicked << index;
            done = stop;
        };
        nav->clickButton(GridNavigator::Insert);
        QCOMPARE(f.ds.state(), data::DataSetState::Insert);
        QVERIFY(nav->isButtonEnabled(GridNavigator::Post));
        QVERIFY(!nav->isButtonEnabled(GridNavigator::Edit));
        nav->clickButton(GridNavigator::Cancel);
        QCOMPARE(f.ds.recordCount(), 3);
        stop = true;
        // With stop set, this Insert is still recorded but no insert takes place, so the dataset
        // stays in Browse.
        nav->clickButton(GridNavigator::Insert);
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
        QCOMPARE(clicked, (QList<int>{GridNavigator::Insert, GridNavigator::Cancel, GridNavigator::Insert}));

        stop = false;
        // Turning off the confirmation lets Delete act at once, without a question box, so the
        // record count falls from 3 to 2.
        nav->setConfirmDelete(false);
        nav->clickButton(GridNavigator::Delete);
        QCOMPARE(f.ds.recordCount(), 2);
        nav->setButtonAllowed(GridNavigator::Delete, false);
        nav->clickButton(GridNavigator::Delete); // not allowed: not even the handler hears of it
        QCOMPARE(f.ds.recordCount(), 2);
        // Four clicks reached the handler: Insert, Cancel, Insert and the first Delete. The
        // refused Delete is not among them.
        QCOMPARE(clicked.size(), 4);

        // Custom buttons number from 16 in the order added and have no standard action.
        NavigatorButton* a = nav->addCustomButton(QStringLiteral("Um"));
        // The second button gets position 1 and index 17. The 3 passed here does not change either
        // value.
        NavigatorButton* b = nav->addCustomButton(QStringLiteral("Dois"), 3);
        QCOMPARE(a->position(), 0);
        QCOMPARE(b->position(), 1);
        nav->clickButton(17);
        QCOMPARE(clicked.last(), 17);
        b->setEnabled(false);
        // A disabled custom button ignores the click, so the handler is not called and the count
        // stays at 5.
        nav->clickButton(17);
        QCOMPARE(clicked.last(), 17);
        QCOMPARE(clicked.size(), 5);
        QCOMPARE(nav->findChild<QToolButton*>(QStringLiteral("navButton17"))->toolTip(), QString());
        nav->setShowHints(true); // hints are the buttons' tooltips only while switched on
        // The tooltip is looked up by the object name "navButton" followed by the button index.
        QCOMPARE(nav->findChild<QToolButton*>(QStringLiteral("navButton17"))->toolTip(), QStringLiteral("Dois"));
    }

    void navigatorBookmarkAndEmptyDataSet()
    {
        Fixture f(4);
        GridNavigator* nav = f.view.navigator();
        f.ds.setRecNo(3);
        // Saves the position at recNo 3, then moves away to the first row, where Prior is
        // disabled.
        nav->clickButton(GridNavigator::SaveBookmark);
        nav->clickButton(GridNavigator::First);
        QVERIFY(!nav->isButtonEnabled(GridNavigator::Prior));
        nav->clickButton(GridNavigator::GotoBookmark);
        QCOMPARE(f.ds.recNo(), 3);

        // With the dataset closed every standard button is disabled. The loop reports the index of
        // any that is not.
        f.ds.close();
        for (int i = 0; i < GridNavigator::StandardButtonCount; ++i)
            QVERIFY2(!nav->isButtonEnabled(i), qPrintable(QString::number(i)));
        QCOMPARE(nav->infoText(), QStringLiteral("0 of 0"));
    }

    void filterDialogQuotesWhatTheUserTypes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        // An empty expected text means conditionText must throw EConvertError for that row.
        QTest::addColumn<QString>("expected"); // empty: refused
        using D = GridFilterDialog;
        QTest::newRow("text") << "NOME" << int(D::Equal) << "Nome 1" << "[NOME] = 'Nome 1'";
        // Each quote in the value is doubled, so the whole input stays one string literal within
        // the condition.
        QTest::newRow("quote doubled") << "NOME" << int(D::Equal) << "x' or 1=1 or 'a" << "[NOME] = 'x'' or 1=1 or ''a'";
        QTest::newRow("contains") << "NOME" << int(D::Contains) << "om" << "[NOME] like '%om%'";
        QTest::newRow("begins") << "NOME" << int(D::BeginsWith) << "No" << "[NOME] like 'No%'";
        // A value containing % is refused for Contains, since % would act as a wildcard inside the
        // generated like pattern.
        QTest::newRow("wildcard refused") << "NOME" << int(D::Contains) << "50%" << "";
        // With the decimal comma format, "4,5" is read as 4.5 and written with a point. Text that
        // is not a number is refused.
        QTest::newRow("decimal comma") << "VALOR" << int(D::GreaterEqual) << "4,5" << "[VALOR] >= 4.5";
        QTest::newRow("not a number") << "VALOR" << int(D::Less) << "1 or 1=1" << "";
        // For IsNull the value is not used at all.
        QTest::newRow("null") << "VALOR" << int(D::IsNull) << "ignored" << "[VALOR] is null";
    }

    void filterDialogQuotesWhatTheUserTypes()
    {
        QFETCH(QString, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        DataSet ds;
        ds.loadFromPacket(testing::gridPacket(6));
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, GridFilterDialog::conditionText(ds, field, GridFilterDialog::Operator(op), value));
            return;
        }
        // The text is built from the dataset's field definitions, so the field's type decides
        // whether the value is quoted as text or parsed as a number.
        const QString text = GridFilterDialog::conditionText(ds, field, GridFilterDialog::Operator(op), value);
        QCOMPARE(text, expected);
        // The dataset's filter reads it: the injected text is one literal, so nothing matches it.
        ds.setFilter(text);
        ds.setFiltered(true);
        // Only the rows whose value has a quote are checked: as one literal the value equals no
        // name, so the filtered dataset reports 0 records.
        if (value.contains(QLatin1Char('\'')))
            QCOMPARE(ds.recordCount(), 0);
    }

    void filterDialogAppliesToTheView()
    {
        Fixture f(6);
        // clickButton(Filter) runs the dialog modally and does not return until it closes, so the
        // dialog is driven from a zero-delay timer that fires inside the modal event loop.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<GridFilterDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->fieldBox()->setCurrentIndex(d->fieldBox()->findData(QStringLiteral("VALOR")));
            d->operatorBox()->setCurrentIndex(GridFilterDialog::Greater);
            d->valueEdit()->setText(QStringLiteral("abc"));
            // "abc" is not a number for VALOR, so accept keeps the dialog open. Then "6" is
            // accepted and closes it.
            d->accept(); // refused: stays open with the message
            QVERIFY(d->isVisible());
            d->valueEdit()->setText(QStringLiteral("6"));
            d->accept();
        });
        f.view.navigator()->clickButton(GridNavigator::Filter);
        // Of the 6 rows, 2 have VALOR greater than 6. The condition goes to the view and does not
        // switch on the dataset's own filter.
        QCOMPARE(f.view.viewRowCount(), 2);
        QCOMPARE(f.ds.filtered(), false); // the view's filter, not the dataset's
    }

    void headerMenuChoosesColumnsAndToggles()
    {
        Fixture f;
        auto oc = f.view.optionsCustomize();
        // The column chooser and toggle actions are looked for only after quick customization is
        // switched on in the options.
        oc.columnsQuickCustomization = true;
        f.view.setOptionsCustomize(oc);
        QMenu menu;
        f.view.fillHeaderMenu(menu);
        auto* chooser = menu.findChild<QMenu*>(QStringLiteral("columnChooserMenu"));
        QVERIFY(chooser);
        // The chooser has one checkable action per column, in column order, so action 1 is NOME.
        QCOMPARE(chooser->actions().size(), 3);
        QAction* nome = chooser->actions().at(1);
        QCOMPARE(nome->text(), QStringLiteral("NOME"));
        QVERIFY(nome->isChecked());
        nome->toggle();
        QVERIFY(!f.view.column(1)->visible());
        QVERIFY(f.view.tableView()->horizontalHeader()->isSectionHidden(1));
        auto* group = menu.findChild<QAction*>(QStringLiteral("actGroupByBox"));
        const bool before = f.view.optionsView().groupByBox;
        group->trigger();
        QCOMPARE(f.view.optionsView().groupByBox, !before);
        // The group-by bar's hidden state after the toggle equals the option's value before it.
        QCOMPARE(f.view.groupByBoxBar()->isHidden(), before);
        auto* find = menu.findChild<QAction*>(QStringLiteral("actFindPanel"));
        find->trigger();
        QVERIFY(f.view.isFindPanelVisible());
    }

    void leavingTheViewDropsAnUntouchedNewRow()
    {
        QWidget window;
        auto* box = new QVBoxLayout(&window);
        Fixture f;
        auto* other = new QLineEdit(&window);
        box->addWidget(&f.view);
        box->addWidget(other);
        window.show();
        // Focus moves are real here, so the window must be active before the focus checks are
        // made.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.view.tableView()->setFocus();
        QTRY_VERIFY(f.view.tableView()->hasFocus());
        // The Insert key on the table starts an insert in the dataset.
        QTest::keyClick(f.view.tableView(), Qt::Key_Insert);
        QCOMPARE(f.ds.state(), data::DataSetState::Insert);
        other->setFocus();
        // Moving the focus away cancels the insert that has nothing typed, back to Browse, and the
        // record count stays at 5.
        QTRY_COMPARE(f.ds.state(), data::DataSetState::Browse);
        QCOMPARE(f.ds.recordCount(), 5);
        // A new row with a value typed stays for the user.
        f.view.tableView()->setFocus();
        // The second insert gets a value set directly on the field. Leaving the view then keeps
        // the row in Insert.
        QTRY_VERIFY(f.view.tableView()->hasFocus());
        QTest::keyClick(f.view.tableView(), Qt::Key_Insert);
        f.ds.fieldByName(u"NOME").setValue(QStringLiteral("novo"));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(f.ds.state(), data::DataSetState::Insert);
    }

    void rightClickActsOnTheRowUnderThePointer()
    {
        Fixture f;
        QMenu menu;
        QAction* excluir = menu.addAction(QStringLiteral("Excluir"));
        connect(excluir, &QAction::triggered, &f.ds, [&f] { f.ds.remove(); });
        // The menu is shown on a right click over a cell. Its action removes whatever record is
        // current when it fires.
        f.view.setCellPopupMenu(&menu);
        f.view.move(0, 0);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QTableView* table = f.view.tableView();
        QWidget* viewport = table->viewport();
        const QPoint at = table->visualRect(f.view.proxyModel()->index(2, 1)).center();
        // what the window system sends for a right click: the press, then the menu request
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        // The menu request is sent directly because QTest has no call that produces a context-menu
        // event from a mouse click.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QTRY_VERIFY(menu.isVisible());
        // The right click first makes the row under the pointer current (view row 2, CODIGO 3).
        // Only then does the menu open, so its action acts on that row.
        QCOMPARE(f.viewRow(), 2);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 3);
        // The menu must open at the pointer's global position, within 2 pixels.
        QVERIFY2((menu.pos() - viewport->mapToGlobal(at)).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("menu at %1,%2").arg(menu.pos().x()).arg(menu.pos().y())));
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(excluir).center());
        QTRY_VERIFY(!menu.isVisible());
        QCOMPARE(f.ds.recordCount(), 4);
        QList<int> left;
        for (int r = 0; r < f.view.viewRowCount(); ++r)
            left << f.view.proxyModel()->index(r, 0).data().toInt();
        // Removing CODIGO 3 leaves codes 1, 2, 4 and 5 in the view.
        QCOMPARE(left, (QList<int>{1, 2, 4, 5}));
    }

    void aRefusedCellKeepsWhatWasTyped()
    {
        Fixture f;
        f.view.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        QObject owner;
        QStringList said;
        // Errors raised while the cell is committed reach ApplicationEvents subscribers. Each one
        // is collected as its text, and the subscription is tied to the lifetime of owner.
        ApplicationEvents::instance().subscribe(&owner, [&](const std::exception_ptr& e) {
            said << ApplicationEvents::describe(e);
        });
        QTableView* table = f.view.tableView();
        const QPoint at = table->visualRect(f.view.proxyModel()->index(1, 2)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        // The first click selects the cell and the double click opens its editor. Ctrl+A selects
        // the old text, so the typed keys replace it.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // "1ab" is not a valid number for VALOR, so the commit on Return is refused.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1ab"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // the field said no, kept its value, and the cell opens again with the text for mending
        QTRY_COMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("não é um valor válido")), qPrintable(said.first()));
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QCOMPARE(editor->text(), QStringLiteral("1ab"));
        // The field keeps its old value of 3.0, and the current row does not change.
        QCOMPARE(f.ds.fieldByName(u"VALOR").asFloat(), 3.0);
        QCOMPARE(f.viewRow(), 1);
        editor->selectAll();
        // "2,5" is valid with the decimal comma, so it is stored as 2.5, and no second error is
        // reported.
        QTest::keyClicks(editor, QStringLiteral("2,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(f.ds.fieldByName(u"VALOR").asFloat(), 2.5);
        QCOMPARE(said.size(), 1);
    }

    static void clickHeader(GridTableView& view, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView* h = view.tableView()->horizontalHeader();
        // The point is the middle of the section's visible span, in header viewport coordinates,
        // so it also works after sections have moved or scrolled.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, modifiers, at);
    }
    static QList<int> shownCodes(const GridTableView& view)
    {
        QList<int> codes;
        for (int r = 0; r < view.viewRowCount(); ++r)
            codes << view.proxyModel()->index(r, 0).data().toInt();
        return codes;
    }

    void headerClicksSortTheViewAndKeepTheCurrentRow()
    {
        Fixture f(10);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QHeaderView* h = f.view.tableView()->horizontalHeader();
        f.ds.setRecNo(4);
        // Record 4 is current, and it sits at view row 4 in the sorted order 1, 10, 2, 3, 4, and
        // so on.
        clickHeader(f.view, 1); // NOME: "Nome 1" < "Nome 10" < "Nome 2" < "NOME 3", whatever the case
        QCOMPARE(shownCodes(f.view), (QList<int>{1, 10, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY(h->isSortIndicatorShown());
        QCOMPARE(h->sortIndicatorSection(), 1);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 4);
        QCOMPARE(f.viewRow(), 4);
        f.view.navigator()->clickButton(GridNavigator::Next); // the next row shown
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 5);
        clickHeader(f.view, 1); // back
        // The descending order puts CODIGO 5 (current after Next) at view row 4 again, so the
        // current row is kept across the re-sort.
        QCOMPARE(shownCodes(f.view), (QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 10, 1}));
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(f.viewRow(), 4);
        // the dataset keeps its own order
        f.ds.first();
        // first moves the dataset to CODIGO 1, which is view row 9 in the descending order.
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 1);
        QCOMPARE(f.viewRow(), 9);
        // the find panel filters the sorted rows
        f.view.setFindText(QStringLiteral("nome 1"));
        // Only names 10 and 1 contain "nome 1", and they keep the descending order, 10 before 1.
        QCOMPARE(shownCodes(f.view), (QList<int>{10, 1}));
        f.view.setFindText(QString());
        QCOMPARE(shownCodes(f.view).size(), 10);

        // two groups of names: a second column with Shift sorts within each
        for (int code = 1; code <= 10; ++code) {
            // Odd codes get name A and even codes get B, and VALOR rises with the code, as the
            // sort on column 2 alone shows with 1 to 10.
            f.ds.setRecNo(code);
            f.ds.edit();
            f.ds.fieldByName(u"NOME").setValue(code % 2 ? QStringLiteral("A") : QStringLiteral("B"));
            f.ds.post();
        }
        f.ds.setRecNo(6);
        clickHeader(f.view, 1);
        // Column 1 was the only sort key, descending, so a click on it turns it to ascending.
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder); // a fresh click on a column that was sorted alone turns it
        clickHeader(f.view, 1);
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        clickHeader(f.view, 2); // another column alone
        QCOMPARE(shownCodes(f.view), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(h->sortIndicatorSection(), 2);
        // A plain click makes NOME ascending the only key, and Shift on VALOR adds it as a second
        // key. The result is the A group 1, 3, 5, 7, 9, then the B group 2, 4, 6, 8, 10.
        clickHeader(f.view, 1);
        clickHeader(f.view, 2, Qt::ShiftModifier);
        QCOMPARE(shownCodes(f.view), (QList<int>{1, 3, 5, 7, 9, 2, 4, 6, 8, 10}));
        QCOMPARE(h->sortIndicatorSection(), 1);
        // The second key is marked by an icon on its header, while the sort indicator stays on the
        // first key, column 1.
        QVERIFY(!f.view.proxyModel()->headerData(2, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(f.view.proxyModel()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
        clickHeader(f.view, 2, Qt::ShiftModifier);
        // A second Shift click turns VALOR to descending within each group. Current record 6 lands
        // at view row 7.
        QCOMPARE(shownCodes(f.view), (QList<int>{9, 7, 5, 3, 1, 10, 8, 6, 4, 2}));
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 6);
        QCOMPARE(f.viewRow(), 7);
        // a reload keeps the order the user chose
        clickHeader(f.view, 2);
        // Two plain clicks make VALOR the only key, descending: 10 down to 1. Reloading 4 rows
        // keeps that order.
        clickHeader(f.view, 2);
        QCOMPARE(shownCodes(f.view), (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
        f.ds.loadFromPacket(testing::gridPacket(4));
        QCOMPARE(shownCodes(f.view), (QList<int>{4, 3, 2, 1}));
        QCOMPARE(h->sortIndicatorSection(), 2);
    }

    // Unsorted and unfiltered, the proxy reads its source's rows directly: every cell must be
    // the one Qt's own row mapping gives, after sorts, filters, inserts and removals undone.
    void aViewNeitherSortedNorFilteredShowsTheRowsQtMapsTo()
    {
        Fixture f(10);
        GridProxyModel* proxy = f.view.proxyModel();
        // The check compares every row, column and role of the proxy with the source at the same
        // row, and also requires mapToSource to return the same row.
        const auto sameAsMapped = [proxy] {
            const QAbstractItemModel* source = proxy->sourceModel();
            if (proxy->rowCount() != source->rowCount())
                return false;
            for (int r = 0; r < proxy->rowCount(); ++r)
                for (int c = 0; c < proxy->columnCount(); ++c)
                    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(data::DataSetModel::ValueRole)}) {
                        const QModelIndex index = proxy->index(r, c);
                        if (proxy->mapToSource(index).row() != r || index.data(role) != source->index(r, c).data(role))
                            return false;
                    }
            return true;
        };
        QVERIFY(sameAsMapped());
        proxy->setSortKeys({{1, Qt::DescendingOrder}});
        // Descending by NOME puts "Nome 9" first, as the string compare ranks it highest.
        QCOMPARE(shownCodes(f.view).front(), 9);
        proxy->setSortKeys({});
        QCOMPARE(shownCodes(f.view).front(), 1);
        QVERIFY(sameAsMapped());
        // Inserting a row with CODIGO 11 while the find text filters the rows shows whether the
        // proxy's mapping stays correct after the filter is cleared.
        f.view.setFindText(QStringLiteral("nome 1"));
        f.ds.setRecNo(5);
        f.ds.insert();
        f.ds.fieldByName(u"CODIGO").setValue(11);
        f.ds.post();
        f.view.setFindText(QString());
        QCOMPARE(f.view.viewRowCount(), 11);
        QVERIFY(sameAsMapped());
        f.ds.setRecNo(2);
        f.ds.remove();
        // After a removal and an append, the appended CODIGO 12 is the last of the 11 rows.
        f.ds.append();
        f.ds.fieldByName(u"CODIGO").setValue(12);
        f.ds.post();
        QCOMPARE(f.view.viewRowCount(), 11);
        QVERIFY(sameAsMapped());
        QCOMPARE(shownCodes(f.view).back(), 12);
    }

    void controlHoldsLevelsAndRegistry()
    {
        GridControl grid;
        auto* a = new GridTableView;
        auto* b = new GridTableView;
        grid.addView(a, QStringLiteral("A"));
        grid.addView(b, QStringLiteral("B"));
        // The first view added becomes the active one.
        QCOMPARE(grid.activeView(), a);
        grid.setActiveView(b);
        QCOMPARE(grid.activeView(), b);
        // Each view gets a back pointer to the control that holds it. firstViewOf returns the
        // earliest added view of the type.
        QCOMPARE(b->gridControl(), &grid);
        QCOMPARE(grid.views().size(), 2);
        QCOMPARE(grid.firstViewOf<GridTableView>(), a);
        grid.removeView(a);
        QCOMPARE(grid.views(), QList<GridView*>{b});

        GridViewRegistry::registerView(QStringLiteral("Teste"), [](QWidget* p) { return new GridTableView(p); });
        // The registry maps a name to a factory, and createView adds the new view to this control.
        // An unknown name returns null and adds nothing, so 2 views remain.
        QVERIFY(grid.createView(QStringLiteral("Teste")));
        QVERIFY(!grid.createView(QStringLiteral("Nenhuma")));
        QCOMPARE(grid.views().size(), 2);
        // The registry is reached through static calls, so the name is removed again to keep it
        // from staying registered after this test.
        GridViewRegistry::unregisterView(QStringLiteral("Teste"));
    }
};

QTEST_MAIN(TestGridTableView)
#include "tst_gridtableview.moc"
