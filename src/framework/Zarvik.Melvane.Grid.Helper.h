#pragma once
// Full screen, PDF export and image saving for controls that are not the program's own grid
// (any control, any grid control of our layer).

#include <QString>

class QWidget;

namespace mv {
class GridControl;
}

/// Full screen of one control; it comes back in every case.
void ExibirEmTelaCheia(QWidget* controle);
/// The whole grid (its active view) to a PDF file asked for, with title and footnote.
void ExportarParaPDF(mv::GridControl* grid, const QString& titulo, const QString& rodape);
/// A JPEG of the grid's first chart view to a file asked for; nothing without one.
void SalvarImagem(mv::GridControl* grid);
