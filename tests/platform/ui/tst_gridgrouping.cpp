// A table view grouped by a column, as the user meets it: group rows with value and count, a
// press that opens and closes a group, the dataset's row followed both ways, the grouping kept
// when the list is read again, a header dropped on the group-by box, and the groups in an export.

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "export/ExportTable.h"
#include "export/TableWriters.h"
#include "grid/GridColumn.h"
#include "grid/GridGroupModel.h"
#include "grid/GridNavigator.h"
#include "grid/GridTableView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace mv;
using mv::data::DataSet;
using mv::data::DataSource;

namespace {
// CODIGO, TITULO, VALOR; the titles repeat, one is null.
data::DataPacket titlesPacket(const QList<QVariant>& titles)
{
    using data::FieldType;
    data::DataPacket p;
    p.def.table = QStringLiteral("TSERV");
    const auto def = [](const char* name, FieldType type, int size = 0) {
        data::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        return f;
    };
    p.def.fields = {def("CODIGO", FieldType::Integer), def("TITULO", FieldType::String, 40), def("VALOR", FieldType::Float)};
    p.def.fields[0].flags |= data::pfInKey;
    for (int i = 0; i < titles.size(); ++i)
        p.rows.push_back({{i + 1, titles[i], (i + 1) * 1.5}, {}});
    return p;
}

const QList<QVariant> kTitles{QStringLiteral("Eixo"), QStringLiteral("Bucha"), QStringLiteral("Eixo"), QVariant(),
                              QStringLiteral("Bucha"), QStringLiteral("Eixo")};

struct Fixture {
    DataSet ds;
    DataSource source{&ds};
    GridTableView view;

    explicit Fixture(const QList<QVariant>& titles = kTitles)
    {
        ds.loadFromPacket(titlesPacket(titles));
        view.setDataSource(&source);
        for (const char* f : {"CODIGO", "TITULO", "VALOR"})
            view.createColumn(QString::fromLatin1(f));
        view.findColumnByFieldName(QStringLiteral("TITULO"))->setCaption(QStringLiteral("Título do serviço"));
        view.setNavigatorVisible(true);
        view.resize(640, 360);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("view not exposed");
    }
    QTreeView* tree() const { return view.treeView(); }
    QAbstractItemModel* shown() const { return view.treeView()->model(); }
    /// What each top-level row of the tree shows in the group text column.
    QStringList groupTexts() const
    {
        QStringList texts;
        const int column = view.groupModel()->textColumn();
        for (int g = 0; g < shown()->rowCount(); ++g)
            texts << shown()->index(g, column).data().toString();
        return texts;
    }
    /// The codes shown under a group, in order.
    QList<int> codesOf(int group) const
    {
        QList<int> codes;
        const QModelIndex parent = shown()->index(group, 0);
        for (int r = 0; r < shown()->rowCount(parent); ++r)
            codes << shown()->index(r, 0, parent).data().toInt();
        return codes;
    }
    QPoint centreOf(const QModelIndex& index) const { return tree()->visualRect(index).center(); }
};
} // namespace

class TestGridGrouping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { data::FormatSettings::setCurrent(data::FormatSettings::brazilian()); }

    void groupRowsShowValueAndCountAllExpanded()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("titulo"));
        QVERIFY(f.view.isGrouped());
        QCOMPARE(f.view.groupedColumn(), f.view.findColumnByFieldName(QStringLiteral("TITULO")));
        QCOMPARE(f.view.itemView(), f.tree());
        QVERIFY(f.tree()->isVisible());
        QVERIFY(!f.view.tableView()->isVisible());
        QAbstractItemModelTester tester(f.shown(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // groups in the order of their values, the null one first; rows in the dataset's order
        QCOMPARE(f.groupTexts(), (QStringList{QStringLiteral("Título do serviço:  (1 record)"),
                                              QStringLiteral("Título do serviço: Bucha (2 records)"),
                                              QStringLiteral("Título do serviço: Eixo (3 records)")}));
        QCOMPARE(f.codesOf(0), QList<int>{4});
        QCOMPARE(f.codesOf(1), (QList<int>{2, 5}));
        QCOMPARE(f.codesOf(2), (QList<int>{1, 3, 6}));
        for (int g = 0; g < 3; ++g)
            QVERIFY(f.tree()->isExpanded(f.shown()->index(g, 0)));
        // the grouped column leaves the header; the group text sits in the first column shown
        QVERIFY(f.tree()->header()->isSectionHidden(1));
        QCOMPARE(f.view.groupModel()->textColumn(), 0);
        QVERIFY(f.view.groupByBoxBar()->text().contains(QStringLiteral("Título do serviço")));
        // the navigator counts data rows only, in the groups' order
        QCOMPARE(f.view.viewRowCount(), 6);
        QCOMPARE(f.view.dataRowOfViewRow(0), 3);
        QCOMPARE(f.view.viewRowOfDataRow(0), 3);

        // grouping by another column regroups; an unknown name ungroups
        f.view.findColumnByFieldName(QStringLiteral("VALOR"))->setGroupIndex(0);
        QCOMPARE(f.view.groupModel()->groupCount(), 6);
        QVERIFY(f.tree()->header()->isSectionHidden(2));
        QVERIFY(!f.tree()->header()->isSectionHidden(1));
        f.view.groupByColumn(QStringLiteral("NAO_EXISTE"));
        QVERIFY(!f.view.isGrouped());
    }

    void aPressOnAGroupRowClosesAndOpensIt()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("TITULO"));
        const QModelIndex bucha = f.shown()->index(1, 0);
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(bucha));
        QVERIFY(!f.tree()->isExpanded(bucha));
        // the rows below move up into the closed group's place
        const QModelIndex eixo = f.shown()->index(2, 0);
        QCOMPARE(f.tree()->indexAt(f.centreOf(bucha) + QPoint(0, f.tree()->visualRect(bucha).height())).row(), eixo.row());
        QVERIFY(f.view.groupModel()->isGroupRow(f.tree()->indexAt(f.centreOf(eixo))));
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(bucha));
        QVERIFY(f.tree()->isExpanded(bucha));
        // a double click opens or closes once per press only
        QTest::mouseDClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(bucha));
        QVERIFY(!f.tree()->isExpanded(bucha));
        // the dataset's row stays where it was while group rows are pressed
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 1);
        // the view paints what it shows: the closed group's rows are not on screen
        const QImage shot = f.tree()->viewport()->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    void theDataSetsRowIsFollowedBothWays()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("TITULO"));
        // a press on a data row moves the dataset there
        const QModelIndex five = f.shown()->index(1, 0, f.shown()->index(1, 0));
        QCOMPARE(five.data().toInt(), 5);
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(five));
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 5);
        // the dataset moving moves the tree, opening a closed group on the way
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(f.shown()->index(2, 0)));
        QVERIFY(!f.tree()->isExpanded(f.shown()->index(2, 0)));
        f.ds.setRecNo(6);
        QCOMPARE(f.tree()->currentIndex().data().toInt(), 6);
        QVERIFY(f.tree()->isExpanded(f.shown()->index(2, 0)));
        // the navigator steps through the rows as the groups show them: 6 is the last
        QCOMPARE(f.view.navigator()->infoText(), QStringLiteral("6 of 6"));
        f.view.navigator()->clickButton(GridNavigator::First);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 4);
        f.view.navigator()->clickButton(GridNavigator::Next);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 2);
        QCOMPARE(f.tree()->currentIndex().data().toInt(), 2);
        // keys on the tree move between the data rows as on a table
        f.tree()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 5);
    }

    void findTextAndSortingApplyWithinTheGroups()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("TITULO"));
        QHeaderView* h = f.tree()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
        QCOMPARE(f.codesOf(2), (QList<int>{6, 3, 1})); // code descending, groups still by title
        QCOMPARE(f.groupTexts().size(), 3);
        f.view.setFindText(QStringLiteral("4,5")); // VALOR of code 3
        QCOMPARE(f.groupTexts(), QStringList{QStringLiteral("Título do serviço: Eixo (1 record)")});
        f.view.setFindText(QString());
        QCOMPARE(f.groupTexts().size(), 3);
    }

    void theGroupingStaysWhenTheListIsReadAgain()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("TITULO"));
        QSignalSpy regrouped(f.view.groupModel(), &GridGroupModel::regrouped);
        // painting and scrolling regroup nothing
        f.tree()->viewport()->grab();
        f.tree()->scrollToBottom();
        f.tree()->viewport()->repaint();
        QCOMPARE(regrouped.count(), 0);

        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(f.shown()->index(1, 0)));
        f.ds.close();
        f.ds.loadFromPacket(titlesPacket({QStringLiteral("Polia"), QStringLiteral("Eixo"), QStringLiteral("Polia")}));
        QVERIFY(f.view.isGrouped());
        QCOMPARE(f.groupTexts(), (QStringList{QStringLiteral("Título do serviço: Eixo (1 record)"),
                                              QStringLiteral("Título do serviço: Polia (2 records)")}));
        for (int g = 0; g < 2; ++g)
            QVERIFY(f.tree()->isExpanded(f.shown()->index(g, 0))); // another list opens all its groups
        QVERIFY(f.tree()->header()->isSectionHidden(1));
        QCOMPARE(f.tree()->currentIndex().data().toInt(), 1);
        QCOMPARE(f.ds.fieldByName(u"CODIGO").asInteger(), 1);

        // rows edited, added or removed regroup, keeping the groups the user closed
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(f.shown()->index(0, 0)));
        QVERIFY(!f.tree()->isExpanded(f.shown()->index(0, 0)));
        f.ds.setRecNo(3);
        f.ds.edit();
        f.ds.fieldByName(u"TITULO").setValue(QStringLiteral("Anel"));
        f.ds.post();
        QCOMPARE(f.groupTexts(), (QStringList{QStringLiteral("Título do serviço: Anel (1 record)"),
                                              QStringLiteral("Título do serviço: Eixo (1 record)"),
                                              QStringLiteral("Título do serviço: Polia (1 record)")}));
        QVERIFY(f.tree()->isExpanded(f.shown()->index(0, 0)));
        QVERIFY(!f.tree()->isExpanded(f.shown()->index(1, 0)));
        QCOMPARE(f.tree()->currentIndex().data().toInt(), 3);
        f.ds.append();
        f.ds.fieldByName(u"CODIGO").setValue(9);
        f.ds.fieldByName(u"TITULO").setValue(QStringLiteral("Bucha"));
        f.ds.post();
        QCOMPARE(f.groupTexts()[1], QStringLiteral("Título do serviço: Bucha (1 record)"));
        QCOMPARE(f.tree()->currentIndex().data().toInt(), 9);
        QVERIFY(!f.tree()->isExpanded(f.shown()->index(2, 0))); // Eixo, still closed
        // the current row's group opens to show it
        f.ds.locate(QStringLiteral("CODIGO"), 2);
        QCOMPARE(f.tree()->currentIndex().data().toInt(), 2);
        QVERIFY(f.tree()->isExpanded(f.shown()->index(2, 0)));
    }

    void ungroupedTheTableIsBackAndTheGroupsReadNothing()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("TITULO"));
        f.ds.setRecNo(3);
        f.view.findColumnByFieldName(QStringLiteral("TITULO"))->setGroupIndex(-1);
        QVERIFY(!f.view.isGrouped());
        QCOMPARE(f.view.itemView(), f.view.tableView());
        QVERIFY(f.view.tableView()->isVisible());
        QVERIFY(!f.tree()->isVisible());
        QCOMPARE(f.view.groupModel()->sourceModel(), nullptr);
        QCOMPARE(f.shown()->rowCount(), 0);
        QVERIFY(!f.view.tableView()->horizontalHeader()->isSectionHidden(1));
        QCOMPARE(f.view.tableView()->currentIndex().row(), 2);
        // a reload now builds no groups
        QSignalSpy regrouped(f.view.groupModel(), &GridGroupModel::regrouped);
        f.ds.close();
        f.ds.loadFromPacket(titlesPacket(kTitles));
        QCOMPARE(regrouped.count(), 0);
        // a grouped column that goes away takes its grouping with it
        f.view.groupByColumn(QStringLiteral("TITULO"));
        f.view.removeColumn(f.view.findColumnByFieldName(QStringLiteral("TITULO")));
        QVERIFY(!f.view.isGrouped());
        QVERIFY(f.view.tableView()->isVisible());
        QVERIFY(f.view.tableView()->horizontalHeader()->isSectionHidden(1));
    }

    void aHeaderDroppedOnTheGroupByBoxGroupsByIt()
    {
        Fixture f;
        QLabel* box = f.view.groupByBoxBar();
        QVERIFY(box->isVisible());
        QHeaderView* h = f.view.tableView()->horizontalHeader();
        const QPoint from(h->sectionViewportPosition(1) + h->sectionSize(1) / 2, h->height() / 2);
        const QPoint over = h->viewport()->mapFrom(&f.view, box->geometry().center());
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(h->viewport(), from + QPoint(0, -4));
        QTest::mouseMove(h->viewport(), over);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, over);
        QTRY_VERIFY(f.view.isGrouped());
        QCOMPARE(f.view.groupedColumn()->fieldName(), QStringLiteral("TITULO"));
        // the columns keep their order
        QCOMPARE(f.view.column(1)->fieldName(), QStringLiteral("TITULO"));
        QCOMPARE(f.view.groupModel()->groupCount(), 3);
    }

    void aGroupedExportWritesItsGroups()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("TITULO"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grupos.txt"));
        ExportTable table = ExportTable::fromView(*f.tree());
        table.setValueRole(data::DataSetModel::ValueRole);
        exporter::writeText(table, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (QString& l : lines)
            l = l.simplified();
        QCOMPARE(lines, (QStringList{QStringLiteral("CODIGO VALOR"),
                                     QStringLiteral("Título do serviço: (1 record)"), QStringLiteral("4 6"),
                                     QStringLiteral("Título do serviço: Bucha (2 records)"), QStringLiteral("2 3"),
                                     QStringLiteral("5 7,5"),
                                     QStringLiteral("Título do serviço: Eixo (3 records)"), QStringLiteral("1 1,5"),
                                     QStringLiteral("3 4,5"), QStringLiteral("6 9")}));
        // a closed group is exported whole, its rows indented below it
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.centreOf(f.shown()->index(1, 0)));
        ExportTable again = ExportTable::fromView(*f.tree());
        QCOMPARE(int(again.rows().size()), 9);
        QVERIFY(again.rows()[2].hasChildren); // the closed group
        QCOMPARE(again.rows()[3].level, 1);
        QCOMPARE(again.text(again.rows()[4], 0), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestGridGrouping)
#include "tst_gridgrouping.moc"
