/*
 * Forwards to the grid export operations; a null grid does nothing, and full screen runs without a
 * docked second widget.
 */
#include "Zarvik.Melvane.Grid.Helper.h"

#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "grid/GridControl.h"

void ExibirEmTelaCheia(QWidget* controle)
{
    ExibirControleEmTelaCheia(controle, nullptr);
}

void ExportarParaPDF(mv::GridControl* grid, const QString& titulo, const QString& rodape)
{
    if (grid)
        ExportarGradeParaPDF(*grid, titulo, rodape);
}

void SalvarImagem(mv::GridControl* grid)
{
    if (grid)
        SalvarImagemDaGrade(*grid);
}
