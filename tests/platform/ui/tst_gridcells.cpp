// Cells as the user sees them: picture columns (a value's picture, a default picture or none),
// check boxes for 0/1 and 'Sim'/'Não' (read-only, or turned by a click that posts at once), and rows dragged within a view and from one view to
// another, dropped at real positions.

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "ImageList.h"
#include "grid/GridCellDelegate.h"
#include "grid/GridColumn.h"
#include "grid/GridGroupModel.h"
#include "grid/GridTableView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace mv;
using mv::data::DataSet;
using mv::data::DataSource;

namespace {
// One record of the test table. Its QVariant fields can be left invalid to produce null cells.
struct Row {
    int codigo;
    QVariant status;
    QVariant fixa;
    QVariant atrasado;
    int seq;
};

// CODIGO, STATUS (0–8 and outside), FIXA (0/1), ATRASADO ('Sim'/'Não'/other), SEQ.
data::DataPacket cellsPacket(const QList<Row>& rows)
{
    using data::FieldType;
    data::DataPacket p;
    p.def.table = QStringLiteral("TFILA");
    // Builds a field definition. size matters only for the string field.
    const auto def = [](const char* name, FieldType type, int size = 0) {
        data::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        return f;
    };
    p.def.fields = {def("CODIGO", FieldType::Integer), def("STATUS", FieldType::Integer), def("FIXA", FieldType::Integer),
                    def("ATRASADO", FieldType::String, 3), def("SEQ", FieldType::Integer)};
    // CODIGO is the key field.
    p.def.fields[0].flags |= data::pfInKey;
    for (const Row& r : rows)
        p.rows.push_back({{r.codigo, r.status, r.fixa, r.atrasado, r.seq}, {}});
    return p;
}

// Tests address these rows by index 0 to 4. Row 1 has status 9, outside the picture items. Row 2
// is all null except code and SEQ. Row 3 has status 8, FIXA 2 and ATRASADO 'talvez'. Row 4 has
// 'SIM' in capitals.
const QList<Row> kRows{
    {31, 3, 1, QStringLiteral("Sim"), 1},     {32, 9, 0, QStringLiteral("Não"), 2},  {33, QVariant(), QVariant(), QVariant(), 3},
    {34, 8, 2, QStringLiteral("talvez"), 4}, {35, 0, 1, QStringLiteral("SIM"), 5},
};

// Nine status pictures and a pin: icons of the theme, each different.
QStringList pictureNames()
{
    // Indexes 0 to 8 serve the status values, and index 9 is the pin.
    return {QStringLiteral("document-new"), QStringLiteral("edit-delete"), QStringLiteral("go-up"),
            QStringLiteral("go-down"),      QStringLiteral("go-next"),     QStringLiteral("go-previous"),
            QStringLiteral("edit-copy"),    QStringLiteral("edit-cut"),    QStringLiteral("edit-paste"),
            QStringLiteral("window-pin")};
}

// Members are built in declaration order, so ds exists before source takes its address. They are
// destroyed in reverse, so the view goes before the source and data set it shows.
struct Fixture {
    ImageList pictures{QSize(29, 29), pictureNames()};
    DataSet ds;
    DataSource source{&ds};
    GridTableView view;

    Fixture()
    {
        ds.loadFromPacket(cellsPacket(kRows));
        view.setDataSource(&source);
        // Creating columns in field order makes view column i match field i, which
        // picturesFollowTheValue relies on when it calls f.ds.field(column).
        for (const char* f : {"CODIGO", "STATUS", "FIXA", "ATRASADO", "SEQ"})
            view.createColumn(QString::fromLatin1(f));
        GridColumn::PictureProperties status;
        status.images = &pictures;
        // Each PictureItem maps a value to an image index: status i shows picture i.
        for (int i = 0; i <= 8; ++i)
            status.items << GridColumn::PictureItem{i, i};
        // Values without an item, and nulls, fall back to picture 0. The pin column sets no
        // default, so any value but 1 shows no picture there.
        status.defaultImageIndex = 0;
        view.findColumnByFieldName(QStringLiteral("STATUS"))->setPictureProperties(status);
        GridColumn::PictureProperties pin;
        pin.images = &pictures;
        pin.items << GridColumn::PictureItem{1, 9};
        view.findColumnByFieldName(QStringLiteral("FIXA"))->setPictureProperties(pin);
        view.findColumnByFieldName(QStringLiteral("ATRASADO"))->setDisplayKind(GridColumn::DisplayKind::CheckBox);
        view.resize(640, 360);
        view.show();
        // qFatal stops the whole run, because a failed check inside a constructor could not end
        // the calling test slot.
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("view not exposed");
    }
    QAbstractItemModel* shown() const { return view.itemView()->model(); }
    // Rectangle in the table view's viewport coordinates, in logical pixels.
    QRect cell(int row, int column) const { return view.tableView()->visualRect(shown()->index(row, column)); }
};

QImage pictureOf(const QVariant& decoration)
{
    // Normalising to ARGB32 keeps comparisons independent of the pixmap's stored format.
    return qvariant_cast<QPixmap>(decoration).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool sameImage(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// The colours a painted cell holds, its frame left out.
int coloursIn(const QImage& shot, const QRect& cell)
{
    QSet<QRgb> colours;
    // Starting two pixels in from the top and left and stopping before bottom() - 1 and right() -
    // 1 skips the frame and grid lines. An unpainted cell then yields exactly one colour.
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
            colours.insert(shot.pixel(x, y));
    return int(colours.size());
}

// Sends enter, move and drop in that order with the same mime data, each synchronously, so the
// accept flags can be read on return. The caller keeps ownership of mime and may reuse it.
void sendDrop(QWidget* viewport, QMimeData* mime, const QPoint& pos, bool& enterAccepted, bool& moveAccepted, bool& dropAccepted)
{
    QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    enterAccepted = enter.isAccepted();
    QDragMoveEvent move(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // A move counts only if it was accepted and kept the move action.
    moveAccepted = move.isAccepted() && move.dropAction() == Qt::MoveAction;
    QDropEvent drop(QPointF(pos), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    dropAccepted = drop.isAccepted();
}
} // namespace

class TestGridCells : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ensureIconTheme();
        // Set once, before any Fixture is built.
        data::FormatSettings::setCurrent(data::FormatSettings::brazilian());
    }

    void picturesFollowTheValue_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("picture"); // -1: none
        // Columns follow the fixture: 1 is STATUS and 2 is FIXA. "status 0" shows picture 0
        // through its own item, not through the default.
        QTest::newRow("status 3") << 0 << 1 << 3;
        QTest::newRow("status outside 0-8 takes the default") << 1 << 1 << 0;
        QTest::newRow("null status takes the default") << 2 << 1 << 0;
        QTest::newRow("status 8") << 3 << 1 << 8;
        QTest::newRow("status 0") << 4 << 1 << 0;
        QTest::newRow("pinned") << 0 << 2 << 9;
        QTest::newRow("not pinned shows none") << 1 << 2 << -1;
        QTest::newRow("null pin shows none") << 2 << 2 << -1;
        QTest::newRow("pin 2 shows none") << 3 << 2 << -1;
    }
    void picturesFollowTheValue()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, picture);
        Fixture f;
        const QModelIndex index = f.shown()->index(row, column);
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (picture < 0) {
            QVERIFY(!decoration.isValid());
        } else {
            QVERIFY(sameImage(pictureOf(decoration), f.pictures.pixmap(picture).toImage()));
        }
        // the text stays the value, for exports; the cell cannot be edited
        QCOMPARE(index.data().toString(), f.ds.displayTextAt(row, *f.ds.field(column)));
        QVERIFY(!(index.flags() & Qt::ItemIsEditable));
    }

    void aPictureCellShowsThePictureAndNoText()
    {
        Fixture f;
        // A generic fallback would make different pictures look alike, and the comparisons below
        // could then pass or fail wrongly.
        for (int i = 0; i < 10; ++i)
            if (f.pictures.isGeneric(i))
                QSKIP("the icon theme lacks a picture the test tells apart");
        // rows are tall enough for 29-pixel pictures
        QVERIFY(f.view.tableView()->rowHeight(0) >= 33);
        const QImage shot = f.view.tableView()->viewport()->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        // Grabbed images are in device pixels, so cell rectangles are scaled by the device pixel
        // ratio before indexing the shot.
        const auto inShot = [&](const QRect& r) { return QRect((r.topLeft() * dpr), r.size() * dpr); };
        // a pinned row's pin cell is painted, an unpinned one is plain
        QVERIFY(coloursIn(shot, inShot(f.cell(0, 2))) > 3);
        QCOMPARE(coloursIn(shot, inShot(f.cell(1, 2))), 1);
        // two statuses, two pictures
        QVERIFY(shot.copy(inShot(f.cell(0, 1))) != shot.copy(inShot(f.cell(3, 1))));
    }

    void checkBoxesShowOneZeroAndSimNao_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("state");
        QTest::newRow("Sim") << 0 << int(Qt::Checked);
        QTest::newRow("Não") << 1 << int(Qt::Unchecked);
        QTest::newRow("null") << 2 << int(Qt::Unchecked);
        // 'talvez' maps to unchecked rather than to a partial state, and row 4 shows that 'SIM'
        // matches regardless of case.
        QTest::newRow("other text: no grey state") << 3 << int(Qt::Unchecked);
        QTest::newRow("SIM in capitals") << 4 << int(Qt::Checked);
    }
    void checkBoxesShowOneZeroAndSimNao()
    {
        QFETCH(int, row);
        QFETCH(int, state);
        Fixture f;
        const QModelIndex index = f.shown()->index(row, 3);
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), state);
        QVERIFY(!(index.flags() & Qt::ItemIsEditable)); // no text editor, whatever the value
        // the text (exports, prints) is the state's
        QCOMPARE(index.data().toString(), state == int(Qt::Checked) ? QStringLiteral("Sim") : QStringLiteral("Não"));
        // the same for a numeric flag shown as a box; 2 is no grey state either
        f.view.findColumnByFieldName(QStringLiteral("FIXA"))->setDisplayKind(GridColumn::DisplayKind::CheckBox);
        // FIXA per row is 1, 0, null, 2, 1, so only the value 1 ticks.
        const int fixa[] = {int(Qt::Checked), int(Qt::Unchecked), int(Qt::Unchecked), int(Qt::Unchecked), int(Qt::Checked)};
        QCOMPARE(f.shown()->index(row, 2).data(Qt::CheckStateRole).toInt(), fixa[row]);
        // Showing the column as a check box takes the place of its picture properties.
        QVERIFY(!f.shown()->index(row, 2).data(Qt::DecorationRole).isValid());
    }

    void aReadOnlyCheckBoxCellIsPaintedAndAClickChangesNothing()
    {
        Fixture f;
        f.view.findColumnByFieldName(QStringLiteral("ATRASADO"))->setReadOnly(true);
        // A read-only column drops ItemIsUserCheckable, so the view has nothing to toggle.
        QVERIFY(!(f.shown()->index(1, 3).flags() & Qt::ItemIsUserCheckable));
        const QImage shot = f.view.tableView()->viewport()->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const auto inShot = [&](const QRect& r) { return QRect((r.topLeft() * dpr), r.size() * dpr); };
        QVERIFY(shot.copy(inShot(f.cell(0, 3))) != shot.copy(inShot(f.cell(1, 3)))); // checked and unchecked differ
        QTest::mouseClick(f.view.tableView()->viewport(), Qt::LeftButton, {}, f.cell(1, 3).center());
        QTest::mouseDClick(f.view.tableView()->viewport(), Qt::LeftButton, {}, f.cell(1, 3).center());
        // The clicks move the current record to row 1, since recNo counts from 1, but leave the
        // value alone and never enter an edit state.
        QCOMPARE(f.ds.recNo(), 2);
        QCOMPARE(f.ds.fieldByName(u"ATRASADO").asString(), QStringLiteral("Não"));
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
        // a view that does not edit leaves its boxes alone too
        f.view.findColumnByFieldName(QStringLiteral("ATRASADO"))->setReadOnly(false);
        // The column is editable again here, so only the view-level editing option can keep the
        // box from turning.
        f.view.setOptionsData({.editing = false});
        QTest::mouseClick(f.view.tableView()->viewport(), Qt::LeftButton, {}, f.cell(1, 3).center());
        QCOMPARE(f.ds.fieldByName(u"ATRASADO").asString(), QStringLiteral("Não"));
    }

    // An integer flag drawn as an editable box, as the attachments' "shown on the shop floor".
    void anEditableCheckBoxTurnsOnAClickAtItsBoxAndPostsAtOnce()
    {
        Fixture f;
        GridColumn* fixa = f.view.findColumnByFieldName(QStringLiteral("FIXA"));
        GridColumn::CheckBoxProperties p;
        p.alignment = Qt::AlignRight;
        p.immediatePost = true;
        fixa->setCheckBoxProperties(p);
        // A 120-pixel width leaves the right-aligned box clear of the cell's left half, which the
        // miss click below relies on.
        fixa->setWidth(120);
        // Column property changes take effect on the view only after applyColumns.
        f.view.applyColumns();
        QVERIFY(f.shown()->index(1, 2).flags() & Qt::ItemIsUserCheckable);
        QWidget* viewport = f.view.tableView()->viewport();
        const auto box = [&](int row) {
            QStyleOptionViewItem option;
            option.initFrom(f.view.tableView());
            option.rect = f.cell(row, 2);
            option.widget = f.view.tableView();
            // checkBoxRect computes where the delegate draws the box for a given cell rectangle,
            // so the clicks hit it exactly.
            return GridCellDelegate::checkBoxRect(option, f.shown()->index(row, 2));
        };
        // the box sits at the right of its cell; the left half of the cell is not the box
        QVERIFY(box(1).left() > f.cell(1, 2).center().x());
        // A click in the cell but off the box selects the record (row 1, recNo 2) without toggling
        // it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(f.cell(1, 2).left() + 5, f.cell(1, 2).center().y()));
        QCOMPARE(f.ds.fieldByName(u"FIXA").asInteger(), 0);
        QCOMPARE(f.ds.recNo(), 2);

        struct Case {
            int row;
            QVariant before;
            int after;
        };
        // 0 ticks, a null ticks (it showed unticked), 1 unticks; each row posted at once
        for (const Case& c : {Case{1, 0, 1}, Case{2, QVariant(), 1}, Case{0, 1, 0}}) {
            QCOMPARE(f.ds.valueAt(c.row, f.ds.fieldByName(u"FIXA")), c.before);
            QTest::mouseClick(viewport, Qt::LeftButton, {}, box(c.row).center());
            // The click also makes the clicked row current, and recNo is one above the row index.
            QCOMPARE(f.ds.recNo(), c.row + 1);
            QCOMPARE(f.ds.fieldByName(u"FIXA").value(), QVariant(c.after));
            // Browse right after the click shows the change was posted at once rather than left in
            // edit.
            QCOMPARE(f.ds.state(), data::DataSetState::Browse);
            QCOMPARE(f.shown()->index(c.row, 2).data(Qt::CheckStateRole).toInt(), c.after ? int(Qt::Checked) : int(Qt::Unchecked));
            QCOMPARE(f.shown()->index(c.row, 2).data().toString(), c.after ? QStringLiteral("Sim") : QStringLiteral("Não"));
        }
        // a double click opens no text editor over the box
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, box(4).center());
        // No visible child of the viewport means no editor was opened.
        for (const QWidget* editor : viewport->findChildren<QWidget*>())
            QVERIFY(!editor->isVisible());
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
        // Space on the focused box turns it
        f.view.tableView()->setFocus();
        // Row 3 holds FIXA 2, which shows unticked, so turning it writes 1.
        f.view.tableView()->setCurrentIndex(f.shown()->index(3, 2));
        QTest::keyClick(f.view.tableView(), Qt::Key_Space);
        QCOMPARE(f.ds.valueAt(3, f.ds.fieldByName(u"FIXA")), QVariant(1)); // 2 showed unticked
        QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    }

    void pictureAndCheckCellsShowInTheGroupedViewToo()
    {
        Fixture f;
        f.view.groupByColumn(QStringLiteral("ATRASADO"));
        QAbstractItemModel* tree = f.view.treeView()->model();
        // groups: null, 'Não', 'Sim', 'SIM', 'talvez' in their order; 'Sim' holds code 31
        int sim = -1;
        for (int g = 0; g < tree->rowCount(); ++g)
            if (f.view.groupModel()->groupValue(g) == QVariant(QStringLiteral("Sim")))
                sim = g;
        QVERIFY(sim >= 0);
        // The first child of the 'Sim' group is code 31 with FIXA 1, which must show picture 9.
        const QModelIndex pinned = tree->index(0, 2, tree->index(sim, 0));
        QCOMPARE(tree->index(0, 0, tree->index(sim, 0)).data().toInt(), 31);
        QVERIFY(sameImage(pictureOf(pinned.data(Qt::DecorationRole)), f.pictures.pixmap(9).toImage()));
        QVERIFY(!tree->index(sim, 2).data(Qt::DecorationRole).isValid()); // a group row shows no picture
    }

    void aRowDragStartsFromAPressAndMove()
    {
        Fixture f;
        QSignalSpy started(&f.view, &GridTableView::rowDragStarted);
        QWidget* viewport = f.view.tableView()->viewport();
        const QPoint from = f.cell(2, 4).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // Moving twice the start drag distance would start a drag if row dragging were on.
        QTest::mouseMove(viewport, from + QPoint(0, 2 * QApplication::startDragDistance()));
        QCOMPARE(started.count(), 0); // off by default: the press only selected the row
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        f.view.setRowDragEnabled(true);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // A one-pixel move stays within the start distance.
        QTest::mouseMove(viewport, from + QPoint(0, 1));
        QCOMPARE(started.count(), 0); // not far enough yet
        QTest::mouseMove(viewport, from + QPoint(0, 2 * QApplication::startDragDistance()));
        QCOMPARE(started.count(), 1);
        // The signal's first argument is the data row of the press, here row 2.
        QCOMPARE(started.first().first().toInt(), 2);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        QCOMPARE(f.ds.recNo(), 3); // the dragged row is the focused one
    }

    void aDropReportsTheRowUnderThePointer()
    {
        Fixture f;
        f.view.setRowDragEnabled(true);
        QList<GridTableView::RowDrop> asked, dropped;
        f.view.onDragOver = [&](const GridTableView::RowDrop& d, bool& accept) {
            asked << d;
            // Refuses drops on the dragged row itself and places with no data row, which report
            // -1.
            accept = d.dataRow >= 0 && d.dataRow != d.sourceDataRow; // over another data row only
        };
        f.view.onDragDrop = [&](const GridTableView::RowDrop& d) { dropped << d; };
        QWidget* viewport = f.view.tableView()->viewport();
        bool enter = false, move = false, drop = false;

        // task 34 (row 3) dropped on SEQ 2 (row 1)
        std::unique_ptr<QMimeData> mime(f.view.createRowDragData(3));
        sendDrop(viewport, mime.get(), f.cell(1, 0).center(), enter, move, drop);
        QVERIFY(enter && move && drop);
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0].source, &f.view);
        QCOMPARE(dropped[0].sourceDataRow, 3);
        QCOMPARE(dropped[0].dataRow, 1);
        QCOMPARE(f.view.valueAt(dropped[0].sourceDataRow, QStringLiteral("CODIGO")).toInt(), 34);
        QCOMPARE(f.view.valueAt(dropped[0].dataRow, QStringLiteral("SEQ")).toInt(), 2);
        QCOMPARE(f.ds.recNo(), 1); // reading the rows moved nothing

        // on itself or below the last row: refused, nothing dropped
        for (const QPoint& at : {f.cell(3, 2).center(), QPoint(10, viewport->height() - 3)}) {
            sendDrop(viewport, mime.get(), at, enter, move, drop);
            QVERIFY(!move);
            QVERIFY(!drop);
        }
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(asked.last().dataRow, -1);

        // data other than a grid row's is not even let in
        QMimeData text;
        text.setText(QStringLiteral("31"));
        sendDrop(viewport, &text, f.cell(1, 0).center(), enter, move, drop);
        QVERIFY(!enter && !drop);
        QCOMPARE(dropped.size(), 1);
    }

    void aRowDroppedOnAnotherGridNamesBothViews()
    {
        Fixture queue;
        DataSet boardSet;
        DataSource boardSource(&boardSet);
        // The board's row 1 has SEQ 20, which identifies the target of the drop.
        boardSet.loadFromPacket(cellsPacket({{1, 2, 0, QStringLiteral("Não"), 10}, {2, 8, 0, QStringLiteral("Sim"), 20}}));
        GridTableView board;
        board.setDataSource(&boardSource);
        board.createColumn(QStringLiteral("CODIGO"));
        board.createColumn(QStringLiteral("SEQ"));
        board.createColumn(QStringLiteral("ATRASADO"));
        board.resize(300, 200);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        // without a handler a grid takes no drops
        bool enter = false, move = false, drop = false;
        // Row 0 of the queue, code 31, dragged into the other grid.
        std::unique_ptr<QMimeData> mime(queue.view.createRowDragData(0));
        const QRect second = board.tableView()->visualRect(board.tableView()->model()->index(1, 0));
        sendDrop(board.tableView()->viewport(), mime.get(), second.center(), enter, move, drop);
        QVERIFY(!move && !drop);

        GridTableView::RowDrop got;
        // This rule refuses only places without a data row, so dropping on a group row fails
        // below.
        board.onDragOver = [](const GridTableView::RowDrop& d, bool& accept) { accept = d.dataRow >= 0; };
        board.onDragDrop = [&](const GridTableView::RowDrop& d) { got = d; };
        sendDrop(board.tableView()->viewport(), mime.get(), second.center(), enter, move, drop);
        QVERIFY(drop);
        QCOMPARE(got.source, &queue.view);
        QCOMPARE(got.sourceDataRow, 0);
        QCOMPARE(board.valueAt(got.dataRow, QStringLiteral("SEQ")).toInt(), 20);

        // grouped, a drop on a data row names it, on a group row names none
        board.groupByColumn(QStringLiteral("ATRASADO"));
        QVERIFY(board.isGrouped());
        QTreeView* tree = board.treeView();
        // First top-level group row, and below it its first data row.
        const QModelIndex group = tree->model()->index(0, 0);
        const QModelIndex child = tree->model()->index(0, 0, group);
        // got is reset so the final check reads only the drop on the child.
        got = {};
        sendDrop(tree->viewport(), mime.get(), tree->visualRect(group).center(), enter, move, drop);
        QVERIFY(!drop);
        sendDrop(tree->viewport(), mime.get(), tree->visualRect(child).center(), enter, move, drop);
        QVERIFY(drop);
        // dataRow is a data row of the board, not a tree row, so valueAt finds the child's code.
        QCOMPARE(board.valueAt(got.dataRow, QStringLiteral("CODIGO")).toInt(), child.data().toInt());
    }
};

QTEST_MAIN(TestGridCells)
#include "tst_gridcells.moc"
