/*
 * Builds one letter per record action, checking visibility before enabled state, so a hidden
 * action reads h whatever its enabled state.
 */
#include "RecordWindows.h"

#include "UFMDBMdiChild.h"

QString estadosAcoes(TFMDBMdiChild& f)
{
    QString s;
    for (QAction* a : {f.acnNovo, f.acnEditar, f.acnExcluir, f.acnDuplicar, f.acnGravar, f.acnCancelar, f.acnAnterior,
                       f.acnPosterior, f.acnUltimo, f.acnAtualizar, f.acnPesquisar, f.acnSair})
        s += !a->isVisible() ? QLatin1Char('h') : a->isEnabled() ? QLatin1Char('E') : QLatin1Char('d');
    return s;
}
