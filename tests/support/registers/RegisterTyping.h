#pragma once
// Typing into the register windows as the user does, and reading back what their grids show.

#include <QString>
#include <QStringList>

class QAbstractButton;
class QTableView;
class QWidget;

/// The view column of a dataset field; -1 when the grid does not show it.
int colunaDe(QTableView* tabela, const QString& campo);

/// A cell typed as the user does: a double click at the cell opens its editor, then the keys
/// and Enter (whose queued commit is let run).
void digitar(QTableView* tabela, int linha, const QString& campo, const QString& texto);

/// A click into an editor, its text selected, then the keys.
void digitar(QWidget* editor, const QString& texto);

/// A click on a check box's box.
void marcar(QAbstractButton* caixa);

/// What the grid shows in a cell, and in a field's column row by row.
QString celula(QTableView* tabela, int linha, const QString& campo);
QStringList mostrado(QTableView* tabela, const QString& campo);
