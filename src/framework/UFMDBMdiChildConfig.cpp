/*
 * Turns the record window into a one-row editor: after construction it steps the dataset with
 * Posterior, and each action-state refresh hides and disables the new, delete, navigation and
 * search actions.
 */
#include "UFMDBMdiChildConfig.h"

TFMDBMdiChildConfig::TFMDBMdiChildConfig(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    cdsCadastro->setHabilitarClonagem(false);
}

void TFMDBMdiChildConfig::afterConstruction()
{
    TFMDBMdiChild::afterConstruction();
    cdsCadastro->setHabilitarClonagem(false);
    Posterior();
    AtualizarEstadoAcoes();
}

void TFMDBMdiChildConfig::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    for (QAction* a : {acnNovo, acnExcluir, acnAnterior, acnPosterior, acnUltimo, acnPesquisar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
}
