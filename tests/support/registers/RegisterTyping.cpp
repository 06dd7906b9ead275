/*
 * Drives register-window grids and editors through simulated mouse and key events, and reads back
 * the displayed cell texts. Columns are always located by dataset field name, so a reordered or
 * hidden column changes the index colunaDe returns, not the result the test sees.
 */
#include "RegisterTyping.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableView>
#include <QTest>

int colunaDe(QTableView* tabela, const QString& campo)
{
    const QAbstractItemModel* m = tabela->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

void digitar(QTableView* tabela, int linha, const QString& campo, const QString& texto)
{
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    QVERIFY2(i.isValid(), qPrintable(campo));
    tabela->scrollTo(i);
    const QPoint ponto = tabela->visualRect(i).center();
    // The first click selects the cell; the double click then opens its editor.
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    // The editor is found through the focus, and must be a child of the grid; QVERIFY2 returns
    // from this function when the check fails.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY2(editor && editor != tabela && tabela->isAncestorOf(editor), qPrintable(campo));
    // Ctrl+A selects the existing text so the typed keys replace it instead of appending.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // Enter's commit is queued
}

void digitar(QWidget* editor, const QString& texto)
{
    // The click lands 5 pixels from the left, inside the text area and vertically centred.
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() / 2));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
}

void marcar(QAbstractButton* caixa)
{
    // Six pixels from the left lands on the box itself rather than the label.
    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
}

QString celula(QTableView* tabela, int linha, const QString& campo)
{
    // A field that is not shown gives column -1, an invalid index, and so an empty string.
    return tabela->model()->index(linha, colunaDe(tabela, campo)).data().toString();
}

QStringList mostrado(QTableView* tabela, const QString& campo)
{
    QStringList linhas;
    for (int r = 0; r < tabela->model()->rowCount(); ++r)
        linhas << celula(tabela, r, campo);
    return linhas;
}
