// The spreadsheet as a user meets it: clicks at the cells' positions, keys into whatever has the
// focus, and what the views show; every content change signalled, styles and structure not.
#include "FindReplaceDialog.h"
#include "SheetFiles.h"
#include "SheetModel.h"
#include "SheetView.h"
#include "SpreadsheetWidget.h"
#include "Workbook.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace mv::sheet;

namespace {

// Stands in for the file dialogs. Both calls record the filter they were given and return answer,
// and an empty answer plays the part of a cancelled dialog.
class ScriptedAsker : public FileNameAsker {
public:
    QString answer;
    QString lastFilter;
    QString openFileName(QWidget*, const QString&, const QString& filter) override
    {
        lastFilter = filter;
        return answer;
    }
    QString saveFileName(QWidget*, const QString&, const QString& filter) override
    {
        lastFilter = filter;
        return answer;
    }
};

// Records which cells the view asked it to paint and the fills it was handed. It paints a small
// black square into every cell that has a fill, so a test can find that square on the screen.
class RecordingPaintHook : public CellPaintHook {
public:
    QSet<std::pair<int, int>> painted;
    QList<QColor> backgrounds;
    void paintCell(QPainter& painter, const QRect& rect, const CellContext& cell) override
    {
        painted.insert({cell.row, cell.col});
        if (cell.background.isValid()) {
            backgrounds << cell.background;
            // With QRect's inclusive right edge, the adjusted rect runs from 2 to 9 px past the
            // cell's top-left corner. For a cell at x=100 that is 80 px wide, right becomes
            // 100+79-80+10 = 109, giving an 8 px square.
            painter.fillRect(rect.adjusted(2, 2, -rect.width() + 10, -rect.height() + 10), Qt::black);
        }
    }
};

class CustomerCombo : public CellComboHook {
public:
    // Offers a fixed, non-editable two-item list for column 3 below the header row. Returning
    // false anywhere else leaves the view's default line edit.
    bool comboForCell(const CellContext& cell, QStringList& items, bool& editable) override
    {
        if (cell.col != 3 || cell.row == 0)
            return false;
        items = {QStringLiteral("ACME"), QStringLiteral("ACME LTDA")};
        editable = false;
        return true;
    }
};

// Reads the text the model hands the view for DisplayRole, so assertions see what the user would
// see rather than the sheet's stored text.
QString shown(SheetView* view, int row, int col)
{
    return view->model()->data(view->model()->index(row, col), Qt::DisplayRole).toString();
}

} // namespace

class TestSpreadsheetWidget : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Shows the widget and waits for it to be the active window. The key clicks below go to
    // QApplication::focusWidget(), which has nothing to return while the window is inactive.
    std::unique_ptr<SpreadsheetWidget> make()
    {
        auto w = std::make_unique<SpreadsheetWidget>();
        w->resize(900, 600);
        w->show();
        w->activateWindow();
        // QVERIFY returns from the function it is used in, which cannot compile in a function that
        // returns a pointer. The lambda gives it a void function to leave, so a failure is
        // recorded and the widget is still returned.
        [&] { QVERIFY(QTest::qWaitForWindowActive(w.get())); }();
        return w;
    }

    void clickCell(SheetView* view, int row, int col, Qt::KeyboardModifiers mods = {})
    {
        // visualRect is in viewport coordinates, which is why the click goes to the viewport and
        // not to the view itself.
        const QRect r = view->visualRect(view->model()->index(row, col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
    }

    void typeInto(SheetView* view, int row, int col, const QString& text)
    {
        clickCell(view, row, col);
        // Focus is looked up again before each send because the first key opens an editor, which
        // takes the focus. When nothing has focus, as while the widget is locked, keys go to the
        // window.
        const auto target = [view] { return QApplication::focusWidget() ? QApplication::focusWidget() : view->window(); };
        // The first key is sent on its own so that it starts the edit; toLatin1 assumes that first
        // character is Latin-1.
        QTest::keyClick(target(), text.at(0).toLatin1());
        QTest::keyClicks(target(), text.mid(1));
        QTest::keyClick(target(), Qt::Key_Return);
        // the delegate commits a finished edit from the event loop
        QApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // contentChanged must fire once per typed entry, once per undo and once per redo. The count
    // goes 1 and 2 for the two entries, 3 and 4 for the two undos, and 5 after the redo.
    void typingSetsTheCellAndUndoAndRedoSignalToo()
    {
        auto w = make();
        QSignalSpy changed(w.get(), &SpreadsheetWidget::contentChanged);
        SheetView* view = w->currentView();
        typeInto(view, 2, 1, QStringLiteral("12a"));
        QCOMPARE(shown(view, 2, 1), QStringLiteral("12a"));
        QCOMPARE(w->workbook().activeSheet().text(2, 1), QStringLiteral("12a"));
        QCOMPARE(changed.size(), 1);

        // typing over a filled cell replaces its text
        typeInto(view, 2, 1, QStringLiteral("7"));
        QCOMPARE(shown(view, 2, 1), QStringLiteral("7"));
        QCOMPARE(changed.size(), 2);

        w->undo();
        QCOMPARE(shown(view, 2, 1), QStringLiteral("12a"));
        QCOMPARE(changed.size(), 3);
        w->undo();
        // The second undo takes the cell back to not existing at all, not to an empty cell.
        QVERIFY(!w->workbook().activeSheet().cellExists(2, 1));
        w->redo();
        QCOMPARE(shown(view, 2, 1), QStringLiteral("12a"));
        QCOMPARE(changed.size(), 5);

        // styles set on the model are no content change
        w->workbook().activeSheet().setBackground(2, 1, Qt::yellow);
        QCOMPARE(changed.size(), 5);
        // A style set directly on the sheet still reaches the view through BackgroundRole, while
        // the count above stays at 5.
        QCOMPARE(view->model()->data(view->model()->index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    }

    void pasteAndCutAreOneStepEach()
    {
        auto w = make();
        SheetView* view = w->currentView();
        QSignalSpy changed(w.get(), &SpreadsheetWidget::contentChanged);
        // Two rows of two fields, the last one quoted because it holds a line break. Pasted at B2
        // they fill B2:C3, and the quoted field lands whole in (2,2).
        QApplication::clipboard()->setText(QStringLiteral("1\tPECA A\n2\t\"duas\nlinhas\"\n"));
        clickCell(view, 1, 1);
        w->paste();
        QCOMPARE(shown(view, 1, 1), QStringLiteral("1"));
        QCOMPARE(shown(view, 1, 2), QStringLiteral("PECA A"));
        QCOMPARE(shown(view, 2, 2), QStringLiteral("duas\nlinhas"));
        QCOMPARE(changed.size(), 1);
        // The whole paste is a single undo command, however many cells it fills.
        QCOMPARE(w->undoStack()->count(), 1);

        // select B2:C3 by click and shift-click, then cut
        clickCell(view, 1, 1);
        clickCell(view, 2, 2, Qt::ShiftModifier);
        w->cut();
        // Cut puts back exactly the pasted text, quoting included, so for this block copying out
        // and pasting in are inverses.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\tPECA A\n2\t\"duas\nlinhas\"\n"));
        QVERIFY(shown(view, 1, 2).isEmpty());
        QCOMPARE(changed.size(), 2);
        w->undo();
        QCOMPARE(shown(view, 1, 2), QStringLiteral("PECA A"));
        QCOMPARE(changed.size(), 3);

        // copy changes nothing
        w->copy();
        QCOMPARE(changed.size(), 3);

        // Delete empties the selection, as one step
        clickCell(view, 1, 2);
        // Sent to the focused widget so the key takes the path a user's Delete would; only the
        // current cell (1,2) is emptied, and (1,1) keeps its value.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QVERIFY(shown(view, 1, 2).isEmpty());
        QCOMPARE(shown(view, 1, 1), QStringLiteral("1"));
        QCOMPARE(changed.size(), 4);

        // and the keys a spreadsheet user knows
        QApplication::clipboard()->setText(QStringLiteral("z\ty\n"));
        clickCell(view, 5, 5);
        // Ctrl+V at (5,5) pastes z and y into (5,5) and (5,6), and Ctrl+Z undoes it; each is one
        // change, taking the count from 4 to 6.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(shown(view, 5, 6), QStringLiteral("y"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(shown(view, 5, 5).isEmpty());
        QCOMPARE(changed.size(), 6);
    }

    void findAndReplaceThroughTheDialog()
    {
        auto w = make();
        Sheet& s = w->workbook().activeSheet();
        // These cells are filled on the sheet before the spy exists, so only the dialog's own
        // changes are counted.
        s.setText(1, 1, QStringLiteral("PECA A"));
        s.setText(3, 0, QStringLiteral("peca b"));
        s.setText(2, 4, QStringLiteral("EIXO"));
        QSignalSpy changed(w.get(), &SpreadsheetWidget::contentChanged);
        SheetView* view = w->currentView();
        // The search starts from the current cell, set here to (0,0).
        clickCell(view, 0, 0);
        w->showFindReplace();
        FindReplaceDialog* d = w->findReplaceDialog();
        QVERIFY(d && d->isVisible());
        QTest::keyClicks(d->findEdit(), QStringLiteral("peca"));
        // The buttons are looked up by object name, so renaming them in the dialog makes these
        // lookups return null.
        auto* next = d->findChild<QPushButton*>(QStringLiteral("btnProcurar"));
        // Matching ignores case and runs row by row. "PECA A" at (1,1) comes before "peca b" at
        // (3,0), even though the latter lies in an earlier column.
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(view->currentIndex(), view->model()->index(1, 1));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(view->currentIndex(), view->model()->index(3, 0));
        QTest::mouseClick(next, Qt::LeftButton); // wraps round
        QCOMPARE(view->currentIndex(), view->model()->index(1, 1));
        QCOMPARE(changed.size(), 0);

        // Replace All swaps only the matched text and keeps the rest of each cell, so "peca b"
        // becomes "PEÇA b"; "EIXO" has no match and stays as it is.
        QTest::keyClicks(d->replaceEdit(), QStringLiteral("PEÇA"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnSubstituirTudo")), Qt::LeftButton);
        QCOMPARE(d->status(), QStringLiteral("2 células alteradas"));
        QCOMPARE(shown(view, 1, 1), QStringLiteral("PEÇA A"));
        QCOMPARE(shown(view, 3, 0), QStringLiteral("PEÇA b"));
        QCOMPARE(shown(view, 2, 4), QStringLiteral("EIXO"));
        // All replacements together are one content change, and one undo restores them.
        QCOMPARE(changed.size(), 1);
        w->undo();
        QCOMPARE(shown(view, 3, 0), QStringLiteral("peca b"));

        d->findEdit()->setText(QStringLiteral("nada disso"));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(d->status(), QStringLiteral("Nenhuma ocorrência encontrada"));
    }

    void frozenFirstRowStaysInSightWhenScrolled()
    {
        auto w = make();
        Sheet& s = w->workbook().activeSheet();
        s.setText(0, 0, QStringLiteral("Sequência"));
        for (int r = 1; r < 300; ++r)
            s.setValue(r, 0, double(r));
        s.setFirstRowFrozen(true);
        SheetView* view = w->currentView();
        // The frozen first row is shown by a second table laid over the main view, and it must be
        // visible as soon as the sheet asks for it.
        QTableView* frozen = view->frozenView();
        QVERIFY(frozen->isVisible());
        QApplication::processEvents(); // the rows added take their place in the scroll range
        view->verticalScrollBar()->setValue(100);
        QApplication::processEvents();
        // the overlay's row 0 is where the header sits, and shows the header
        const QPoint inOverlay = frozen->visualRect(frozen->model()->index(0, 0)).center();
        // After scrolling to 100, the overlay still shows row 0 at its own top, while the
        // main-view rows underneath are row 100 or later.
        QCOMPARE(frozen->indexAt(inOverlay).row(), 0);
        QCOMPARE(frozen->model()->data(frozen->indexAt(inOverlay)).toString(), QStringLiteral("Sequência"));
        // and lies over the main view's first rows, which are scrolled away
        const QPoint overlayInView = view->viewport()->mapFromGlobal(frozen->viewport()->mapToGlobal(inOverlay));
        QVERIFY(view->indexAt(overlayInView).row() >= 100);
        // horizontal scrolling is shared
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        // The overlay follows the main view's horizontal scroll bar, keeping its columns aligned
        // with the ones below.
        QCOMPARE(frozen->horizontalScrollBar()->value(), view->horizontalScrollBar()->value());

        // the header row is typed into where it shows, and arrows lead on into the sheet
        view->verticalScrollBar()->setValue(0);
        view->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        // The click lands on the overlay's own cell (0,2), so the edit that follows happens in the
        // overlay.
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(frozen->model()->index(0, 2)).center());
        QTest::keyClick(QApplication::focusWidget(), 'D');
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ata"));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        // The editor must belong to the overlay; if it opened in the main view, it would sit under
        // the overlay, hidden.
        QVERIFY(frozen->isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(shown(view, 0, 2), QStringLiteral("Data"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Down from the overlay moves the main view's current index to the row below, handing
        // input over to the main table.
        QCOMPARE(view->currentIndex(), view->model()->index(1, 2));
        QTest::keyClick(QApplication::focusWidget(), '9');
        // From row 1 on, the editor opens in the main view and not in the overlay.
        QVERIFY(view->isAncestorOf(QApplication::focusWidget()) && !frozen->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(shown(view, 1, 2), QStringLiteral("9"));

        s.setFirstRowFrozen(false);
        QVERIFY(!frozen->isVisible());
    }

    void hooksPaintShownCellsAndGiveTheirLists()
    {
        auto w = make();
        RecordingPaintHook paint;
        CustomerCombo combo;
        w->setCellPaintHook(&paint);
        w->setCellComboHook(&combo);
        Sheet& s = w->workbook().activeSheet();
        s.setText(1, 3, QStringLiteral("ACM"));
        s.setBackground(1, 3, QColor(0xF3, 0xEB, 0xA3));
        s.setText(2000, 0, QStringLiteral("longe"));
        SheetView* view = w->currentView();
        // grab() paints the viewport at once, so by the next line the hook has been called for
        // every cell in view.
        const QImage image = view->viewport()->grab().toImage();
        QVERIFY(paint.painted.contains({1, 3}));
        // Row 2000 is far outside the viewport, so the hook must never be asked to paint it.
        QVERIFY(!paint.painted.contains({2000, 0}));
        QVERIFY(paint.backgrounds.contains(QColor(0xF3, 0xEB, 0xA3)));
        // what the hook drew is on the view
        const QRect cell = view->visualRect(view->model()->index(1, 3));
        // The point (4,4) from the cell's corner falls inside the square the hook draws from 2 to
        // 9 px, so black there proves the hook's drawing reaches the screen.
        QCOMPARE(image.pixelColor(cell.topLeft() + QPoint(4, 4)), QColor(Qt::black));

        QSignalSpy changed(w.get(), &SpreadsheetWidget::contentChanged);
        // a double click starts with its press
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->count(), 2);
        QCOMPARE(editor->itemText(1), QStringLiteral("ACME LTDA"));
        editor->setCurrentIndex(1);
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_COMPARE is used because the combo's choice is committed from the event loop.
        QTRY_COMPARE(shown(view, 1, 3), QStringLiteral("ACME LTDA"));
        QCOMPARE(changed.size(), 1);

        // elsewhere the editor is a line edit
        clickCell(view, 1, 1);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Escape cancels the line edit, so the count stays at 1.
        QCOMPARE(changed.size(), 1);
    }

    void sheetTabsSwitchButNeverChangeTheWorkbook()
    {
        auto w = make();
        w->workbook().renameActiveSheet(QStringLiteral("OS"));
        w->workbook().addSheet(QStringLiteral("Outra")).setText(0, 0, QStringLiteral("da outra"));
        QTabBar* tabs = w->tabBar();
        // The tab bar has one tab per workbook sheet, labelled with the sheet's name.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("OS"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w->workbook().activeIndex(), 1);
        QCOMPARE(shown(w->currentView(), 0, 0), QStringLiteral("da outra"));
        // A double click on a tab neither renames it nor adds a sheet.
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(tabs->tabText(1), QStringLiteral("Outra"));
        QCOMPARE(w->workbook().sheetCount(), 2);
        QVERIFY(!tabs->isMovable());
        QVERIFY(!tabs->tabsClosable());
        // the window's rename shows on the tab
        w->workbook().renameActiveSheet(QStringLiteral("Serviços"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Serviços"));
    }

    void zoomScalesCellsAndFont()
    {
        auto w = make();
        SheetView* view = w->currentView();
        // Sizes are read before zooming, so 200 must give exactly twice each of them.
        const int width = view->columnWidth(0);
        const int height = view->rowHeight(0);
        const qreal points = view->font().pointSizeF();
        w->setZoom(200);
        QCOMPARE(view->columnWidth(0), width * 2);
        QCOMPARE(view->rowHeight(0), height * 2);
        QCOMPARE(view->font().pointSizeF(), points * 2);
        w->setZoom(1000);
        // 1000 is above what the widget accepts and is held at 400.
        QCOMPARE(w->zoom(), 400);
    }

    void lockedShowsAguardeAndTakesNoInput()
    {
        auto w = make();
        w->setLocked(true);
        // The waiting label is found by object name, so renaming it breaks this lookup.
        auto* label = w->findChild<QLabel*>(QStringLiteral("lblAguarde"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Aguarde..."));
        SheetView* view = w->currentView();
        // While locked, no editor opens, the keys reach the window, and the sheet gains no cell.
        typeInto(view, 1, 1, QStringLiteral("x"));
        QVERIFY(!w->workbook().activeSheet().cellExists(1, 1));
        w->setLocked(false);
        QVERIFY(!label->isVisible());
        // Unlocking restores input: the same typing now sets the cell.
        typeInto(view, 1, 1, QStringLiteral("x"));
        QCOMPARE(shown(view, 1, 1), QStringLiteral("x"));
    }

    void openAndExportAskThroughTheSeam()
    {
        auto w = make();
        ScriptedAsker asker;
        w->setFileNameAsker(&asker);
        Workbook source;
        source.renameActiveSheet(QStringLiteral("Planilha1"));
        source.sheet(0).setValue(1, 0, 2.0);
        const QString path = m_dir.filePath(QStringLiteral("aberta.xlsx"));
        writeWorkbook(source, path);

        asker.answer.clear();
        // An empty answer counts as cancel: openWithDialog returns false.
        QVERIFY(!w->openWithDialog());
        asker.answer = path;
        QSignalSpy changed(w.get(), &SpreadsheetWidget::contentChanged);
        QVERIFY(w->openWithDialog());
        QCOMPARE(asker.lastFilter, QStringLiteral("XLSX? files (*.xls*)"));
        QCOMPARE(w->tabBar()->tabText(0), QStringLiteral("Planilha1"));
        QCOMPARE(shown(w->currentView(), 1, 0), QStringLiteral("2"));
        // Only "at least one" is asserted, since the number of signals that loading a file sends
        // is left open.
        QVERIFY(changed.size() >= 1);

        // a file that cannot be read leaves the sheet as it was
        const QString bad = m_dir.filePath(QStringLiteral("ruim.xlsx"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file begins with the zip marker of an .xlsx package but has nothing valid after it,
        // so reading it must fail.
        f.write("PK\x03\x04 not really");
        f.close();
        asker.answer = bad;
        QVERIFY_THROWS_EXCEPTION(ESheetFileError, w->openWithDialog());
        // The failed open throws, and the view still shows what the previous file loaded.
        QCOMPARE(shown(w->currentView(), 1, 0), QStringLiteral("2"));

        // export: no extension gets .xlsx, .xls is written as .xls
        asker.answer = m_dir.filePath(QStringLiteral("saida"));
        // An answer without an extension gets ".xlsx" added before writing.
        QVERIFY(w->exportWithDialog());
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("saida.xlsx"))));
        asker.answer = m_dir.filePath(QStringLiteral("saida.xls"));
        QVERIFY(w->exportWithDialog());
        Workbook back;
        readWorkbook(asker.answer, back);
        // The exported .xls, read back, gives the number 2 as the text "2".
        QCOMPARE(back.sheet(0).text(1, 0), QStringLiteral("2"));
    }

    void theViewReadsOnlyTheCellsItShows()
    {
        auto w = make();
        Workbook big;
        // 20000 rows by 9 columns is 180000 filled cells, far more than one viewport shows.
        for (int r = 0; r < 20000; ++r)
            for (int c = 0; c < 9; ++c)
                big.sheet(0).createCell(r, c).text = QStringLiteral("x");
        w->workbook().replaceWith(big);
        SheetView* view = w->currentView();
        QApplication::processEvents();
        // The model counts its display reads; resetting after the first layout leaves only the
        // reads made by the next paint.
        view->sheetModel()->resetDisplayReads();
        view->viewport()->grab();
        const qint64 reads = view->sheetModel()->displayReads();
        // 2 is added for rows and columns partly shown at the edges. With a 540 px viewport and 30
        // px rows, for instance, that allows 18 + 2 = 20 rows.
        const int rows = view->viewport()->height() / view->rowHeight(0) + 2;
        const int cols = view->viewport()->width() / view->columnWidth(0) + 2;
        QVERIFY2(reads > 0 && reads <= qint64(rows) * cols, qPrintable(QString::number(reads)));
    }
};

QTEST_MAIN(TestSpreadsheetWidget)
#include "tst_spreadsheetwidget.moc"
