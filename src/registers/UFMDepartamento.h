#pragma once
// The departments users belong to: the whole table in one grid, with its own record operations
// (not a record window). Rows are added and changed in the grid and saved together; a
// department that users name is refused by the server and stays; closing with unsaved changes
// asks first.

#include "UFMMdiChild.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include "DataSource.h"
#include "ProviderConnection.h"

class TMvGrid;

class TFMDepartamento : public TFMMdiChild {
    Q_OBJECT
public:
    explicit TFMDepartamento(QWidget* AOwner = nullptr);

    TMvClientDataSet* cdsCadastro;
    mv::data::DataSource* dscCadastro;
    mv::net::ProviderConnection* dspPrincipal;
    TMvGrid* grdDepartamento;

    QAction* acnNovo;
    QAction* acnEditar;
    QAction* acnExcluir;
    QAction* acnGravar;
    QAction* acnCancelar;
    QAction* acnAtualizar;
    mv::RibbonBar* barEdicao;
    mv::RibbonBar* barNavegacao;

    void Novo();
    void Editar();
    void Excluir();
    /// False when the save failed (shown; the list is back in edit with what was typed).
    bool Gravar();
    void Cancelar();
    void Atualizar();
    void ConfirmarEdicaoAtiva();
    void AtualizarEstadoAcoes();
    void HabilitarControles(bool pHabilitar);

protected:
    void FormCreate() override;
    bool FormCloseQuery() override;

private:
    bool Editando() const;
};
