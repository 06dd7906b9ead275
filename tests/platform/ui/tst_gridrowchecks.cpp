// Row check boxes: clicks on the rows' boxes and the corner box, the order of marking, and marks
// leaving with rows hidden by a filter or a closed dataset.

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "GridSamples.h"
#include "grid/GridRowChecks.h"
#include "grid/GridTableView.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

using namespace mv;
using mv::data::DataSet;
using mv::data::DataSource;

namespace {
// Six rows from gridPacket, with CODIGO and NOME columns and row check boxes on the vertical
// header.
struct Fixture {
    DataSet ds;
    DataSource source{&ds};
    GridTableView view;
    GridRowChecks* checks = nullptr;

    Fixture()
    {
        ds.loadFromPacket(testing::gridPacket(6));
        view.setDataSource(&source);
        for (const char* f : {"CODIGO", "NOME"})
            view.createColumn(QString::fromLatin1(f));
        checks = new GridRowChecks(&view);
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    void clickRowBox(int viewRow)
    {
        QHeaderView* h = view.tableView()->verticalHeader();
        // The point is 8 pixels from the header's left edge, at the vertical middle of the row's
        // section, where that row's box is.
        const QPoint at(8, h->sectionViewportPosition(viewRow) + h->sectionSize(viewRow) / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    void clickHeaderBox()
    {
        QCheckBox* box = checks->headerBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    }
    // Returns the codes in the order the bookmarks are reported, and then goes back to the saved
    // bookmark so the current row stays unchanged.
    QList<int> checkedCodes()
    {
        QList<int> codes;
        const QByteArray current = ds.bookmark();
        for (const QByteArray& b : checks->checkedBookmarks()) {
            ds.gotoBookmark(b);
            codes << ds.fieldByName(u"CODIGO").asInteger();
        }
        ds.gotoBookmark(current);
        return codes;
    }
};
} // namespace

class TestGridRowChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { data::FormatSettings::setCurrent(data::FormatSettings::brazilian()); }

    void rowBoxesKeepTheOrderOfMarking()
    {
        Fixture f;
        QVERIFY(f.view.tableView()->verticalHeader()->isVisible());
        QCOMPARE(f.checks->headerBox()->checkState(), Qt::Unchecked);
        QHeaderView* h = f.view.tableView()->verticalHeader();
        // Row 3's header section, grabbed before and after the click so a change of pixels shows
        // the mark was painted.
        const QRect caixa(0, h->sectionViewportPosition(3), h->width(), h->sectionSize(3));
        const QImage antes = h->viewport()->grab(caixa).toImage();
        f.clickRowBox(3);
        QVERIFY(h->viewport()->grab(caixa).toImage() != antes); // the row's box shows the mark
        f.clickRowBox(0);
        f.clickRowBox(4);
        // The codes follow the order of the clicks, not the row order: view rows 3, 0 and 4 give
        // codes 4, 1 and 5.
        QCOMPARE(f.checkedCodes(), (QList<int>{4, 1, 5}));
        QVERIFY(f.checks->isViewRowChecked(0));
        QVERIFY(!f.checks->isViewRowChecked(1));
        QCOMPARE(f.checks->headerBox()->checkState(), Qt::PartiallyChecked);
        // Unmarking and marking row 0 again moves code 1 to the end.
        f.clickRowBox(0); // unmarking takes the row out of the order
        f.clickRowBox(0);
        QCOMPARE(f.checkedCodes(), (QList<int>{4, 5, 1}));
        QCOMPARE(f.ds.recNo(), 1); // the boxes leave the current row alone
    }

    void headerBoxMarksEveryRowShownThenNone()
    {
        Fixture f;
        f.clickRowBox(5);
        f.clickHeaderBox();
        // The row marked first keeps its place; the header box adds the rest in view order.
        QCOMPARE(f.checkedCodes(), (QList<int>{6, 1, 2, 3, 4, 5}));
        QCOMPARE(f.checks->headerBox()->checkState(), Qt::Checked);
        f.clickHeaderBox();
        QCOMPARE(f.checks->checkedCount(), 0);
        QCOMPARE(f.checks->headerBox()->checkState(), Qt::Unchecked);
        // with a filter on, only the rows shown are marked
        f.ds.setFilter(QStringLiteral("CODIGO > 4"));
        f.ds.setFiltered(true);
        f.clickHeaderBox();
        // Only the rows the filter shows are marked.
        QCOMPARE(f.checkedCodes(), (QList<int>{5, 6}));
    }

    void hiddenRowsAndClosingDropTheMarks()
    {
        Fixture f;
        f.clickRowBox(1);
        f.clickRowBox(4);
        f.ds.setFilter(QStringLiteral("CODIGO <> 2"));
        f.ds.setFiltered(true);
        // Rows 1 and 4 hold codes 2 and 5; the filter hides code 2, and its mark goes with it.
        QCOMPARE(f.checkedCodes(), (QList<int>{5}));
        f.ds.setFiltered(false); // a row that left does not come back marked
        QCOMPARE(f.checkedCodes(), (QList<int>{5}));
        // The spy is set up before close so it catches the change signalled when the marks are
        // dropped.
        QSignalSpy spy(f.checks, &GridRowChecks::checksChanged);
        f.ds.close();
        QCOMPARE(f.checks->checkedCount(), 0);
        QVERIFY(spy.count() >= 1);
    }
};

QTEST_MAIN(TestGridRowChecks)
#include "tst_gridrowchecks.moc"
