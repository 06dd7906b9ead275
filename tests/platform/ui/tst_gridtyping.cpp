// Typing into a grid as a user does: two new rows, appended or inserted with the navigator's
// buttons, get several cells typed one after another, each confirmed with Enter or left open
// when the next button is clicked; every typed value reaches the dataset.

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "GridSamples.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"
#include "grid/GridTableView.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace mv;
using mv::data::DataSet;
using mv::data::DataSource;

namespace {

// Three rows, with the view shown at once, because the typing goes through real mouse clicks and
// focus on visible widgets.
struct Fixture {
    DataSet ds;
    DataSource source{&ds};
    GridTableView view;

    Fixture()
    {
        ds.loadFromPacket(testing::gridPacket(3));
        view.setDataSource(&source);
        for (const char* f : {"CODIGO", "NOME", "VALOR"})
            view.createColumn(QString::fromLatin1(f));
        view.setNavigatorVisible(true);
        view.resize(600, 300);
        view.show();
    }

    QTableView* table() const { return view.tableView(); }

    // Finds a field's column by the field name the model reports in its header, not by position.
    // It returns -1 when no column has that name, which gives an invalid index in type.
    int columnOf(const QString& field) const
    {
        const QAbstractItemModel* m = table()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString() == field)
                return c;
        return -1;
    }

    // A click at the cell, a double click to open its editor, the keys; Enter when `confirm`.
    void type(int row, const QString& field, const QString& text, bool confirm)
    {
        const QModelIndex i = table()->model()->index(row, columnOf(field));
        QVERIFY(i.isValid());
        const QPoint at = table()->visualRect(i).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
        // The double click must have opened an editor inside the table, so the focused widget has
        // to be a descendant of the table and not the table itself.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != table() && table()->isAncestorOf(editor));
        // Ctrl+A selects any old text, so the keys typed next replace it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        if (confirm) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // Enter's commit is queued
        }
    }

    // The button must be visible and enabled before it is clicked, as a disabled button would
    // silently ignore the mouse.
    void click(int button)
    {
        QToolButton* b = view.navigator()->standardButton(button);
        QVERIFY(b && b->isVisible() && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    QString shown(int row, const QString& field) const
    {
        return table()->model()->index(row, columnOf(field)).data().toString();
    }
};

} // namespace

class TestGridTyping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { data::FormatSettings::setCurrent(data::FormatSettings::brazilian()); }

    void everyTypedCellOfTwoNewRowsIsKept_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("append, Enter") << int(GridNavigator::Append) << true;
        QTest::newRow("append, editor left open") << int(GridNavigator::Append) << false;
        QTest::newRow("insert, Enter") << int(GridNavigator::Insert) << true;
        QTest::newRow("insert, editor left open") << int(GridNavigator::Insert) << false;
    }
    void everyTypedCellOfTwoNewRowsIsKept()
    {
        QFETCH(int, button);
        QFETCH(bool, confirm);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QList<int> rows;
        for (int n : {1, 2}) {
            f.click(button);
            QCOMPARE(f.ds.state(), data::DataSetState::Insert);
            // Append and Insert place the new row in different positions, so its view row is read
            // from the dataset rather than assumed.
            const int row = f.ds.currentDisplayRow();
            rows << row;
            f.type(row, QStringLiteral("CODIGO"), QString::number(100 + n), confirm);
            f.type(row, QStringLiteral("NOME"), QStringLiteral("Novo %1").arg(n), confirm);
            // With the decimal comma, "1,5" and "2,5" are stored as 1.5 and 2.5, that is, n + 0.5.
            f.type(row, QStringLiteral("VALOR"), QStringLiteral("%1,5").arg(n), confirm);
        }
        // the row is posted with the navigator's button, as the user does
        f.click(GridNavigator::Post);
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
        // Three loaded rows plus the two typed ones give 5 records, so neither new row was lost by
        // the second button click.
        QCOMPARE(f.ds.recordCount(), 5);
        for (int n : {1, 2}) {
            // Each new row is found by its typed CODIGO. Both the stored values and the text the
            // grid shows for them are checked.
            QVERIFY2(f.ds.locate(QStringLiteral("CODIGO"), 100 + n), qPrintable(QString::number(n)));
            QCOMPARE(f.ds.fieldByName(u"NOME").asString(), QStringLiteral("Novo %1").arg(n));
            QCOMPARE(f.ds.fieldByName(u"VALOR").asFloat(), n + 0.5);
            const int row = f.ds.currentDisplayRow();
            QCOMPARE(f.shown(row, QStringLiteral("NOME")), QStringLiteral("Novo %1").arg(n));
            QCOMPARE(f.shown(row, QStringLiteral("VALOR")), QStringLiteral("%1,5").arg(n));
        }
        // a late commit of an editor closed meanwhile changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(f.ds.recordCount(), 5);
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    }
};

QTEST_MAIN(TestGridTyping)
#include "tst_gridtyping.moc"
