#pragma once
// The dialog that adds existing resources to a group: the resources the server offers for it,
// chosen in a read-only grid (a double click or Enter takes them); on Ok each chosen one joins
// the group on the server.

#include "DataSource.h"
#include "ProviderConnection.h"
#include "UFMDialogOkCancel.h"
#include "Zarvik.Melvane.ClientDataSet.h"

class TMvGrid;

class TFMRecursoNovo : public TFMDialogOkCancel {
    Q_OBJECT
public:
    explicit TFMRecursoNovo(QWidget* AOwner = nullptr);

    TMvClientDataSet* cdsRecurso;
    mv::data::DataSource* dscRecurso;
    mv::net::ProviderConnection* dspGrupoRecurso;
    TMvGrid* grdRecurso;

    int GrupoCodigo() const { return FGrupoCodigo; }
    /// Reopens the list with the resources that may join the group.
    void setGrupoCodigo(int pCodigo);
    const QString& GrupoNome() const { return FGrupoNome; }
    void setGrupoNome(const QString& pNome);

    /// The CODIGO of every row selected in the grid, in the grid's order.
    QList<int> RecursosSelecionados() const;

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FGrupoCodigo = 0;
    QString FGrupoNome;
};
