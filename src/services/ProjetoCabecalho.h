#pragma once
// The service editor's header: number, title, delivery date, business partner with its search,
// status box, quantity and the service's completion bar. The partner box takes a typed name
// without storing it: the text only narrows the partner search, run when the typing is committed
// (Enter or leaving the box); the partner chosen there fills COD_CLIENTE and CLIENTE.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QWidget;
class TMvClientDataSet;
class TProjetoController;

namespace mv {
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBProgressBar;
class LayoutGroup;
namespace data {
class DataSet;
class DataSource;
} // namespace data
} // namespace mv

/// "(NOME like '%D''AVILA%')" for the typed text; empty when it is blank.
QString PredicadoCliente(const QString& pTexto);

class TProjetoCabecalho : public QObject {
    Q_OBJECT
public:
    /// Builds the header's items into `pGrupo`; `pQuantidade` is the window's quantity editor.
    TProjetoCabecalho(TProjetoController& pController, mv::data::DataSource& pServico, QLineEdit& pQuantidade,
                      mv::LayoutGroup& pGrupo, QWidget& pJanela);

    mv::DBEdit* edtNOS;
    mv::DBEdit* edtTitulo;
    mv::DBDateEdit* edtDtPrevista;
    /// Shows CLIENTE; typing in it runs the partner search instead of storing the text.
    QLineEdit* edtCliente;
    QAction* acnClientePesquisa;
    mv::DBComboBox* cbxStatus;
    mv::DBProgressBar* pbPercentual;
    mv::data::DataSource* dsPercProjeto;

    /// The partner search over cdsCliente with `pPredicado` kept (empty: none); true when a
    /// partner was chosen. Replaced by tests that answer it by script.
    std::function<bool(TMvClientDataSet& pClientes, const QString& pPredicado)> OnExecutarPesquisa;

    /// Runs the search and takes the partner chosen; an inactive one is refused with an error.
    void PesquisarCliente(const QString& pPredicado);

private:
    void AplicarParceiro(mv::data::DataSet& pClientes);
    void MostrarCliente();
    void TextoClienteConfirmado();
    TProjetoController& m_controller;
    mv::data::DataSource& m_servico;
    QWidget& m_janela;
    bool m_digitado = false;
};
