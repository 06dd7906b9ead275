#pragma once
// Copies chosen orders of another service, with their drawings, attachments and processes (and
// the processes' attachments), into the service open in the editor: the user finds the source
// service by its title, selects orders in its list and confirms; the editor then calls
// ImportarProjeto. Nothing is saved here.

#include "UFMDialogOkCancel.h"

class QLineEdit;
class TMvClientDataSet;
class TMvGrid;
class TMvGridDBTableView;
namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data
namespace mv::net {
class ProviderConnection;
}

class TFMImportacaoProjeto : public TFMDialogOkCancel {
    Q_OBJECT
public:
    /// pCdsOS and pCdsOsAux: the editor's service and orders datasets. ADspSistema: the system's
    /// provider connection for the searches (default: that of DMClient).
    TFMImportacaoProjeto(TMvClientDataSet* pCdsOS, TMvClientDataSet* pCdsOsAux, mv::net::ProviderConnection* ADspSistema = nullptr);
    ~TFMImportacaoProjeto() override;

    TMvClientDataSet* CdsOS() const { return FCdsOS; }
    TMvClientDataSet* CdsOsAux() const { return FCdsOsAux; }

    /// Appends a copy of every selected order, in the order the list shows them; raises
    /// "Nenhuma etapa selecionada!" when none is.
    void ImportarProjeto();
    /// The title box's validation: finds the source service (without the search dialog when one
    /// service matches); an empty title lists no orders.
    void ValidarTitulo();

    QLineEdit* edtNOS;
    QLineEdit* edtTitulo;
    QLineEdit* edtCodProjeto;
    QLineEdit* edtTituloProjeto;
    QAction* acnPesquisarProjeto;
    TMvGrid* grdOS;
    TMvGridDBTableView* grdOSView;
    TMvClientDataSet* cdsTOSLista;
    TMvClientDataSet* cdsTOSAuxLista;
    TMvClientDataSet* cdsTOS_AUX;
    mv::data::DataSource* dscTOSAuxLista;

private:
    void DepoisDeClonarEtapa(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino);
    void DepoisDeClonarProcesso(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino);
    void Pesquisar(const QString& pCondicao);

    TMvClientDataSet* FCdsOS;
    TMvClientDataSet* FCdsOsAux;
    mv::net::ProviderConnection* FDspSistema;
    TMvClientDataSet* cdsProcessos = nullptr;
    QString FUltimoTitulo;
};
