#pragma once
// The outsourced panel of a process of group 1: the type of outsourced service, the suggested
// supplier with its search, the days editor, and the request's and process's dates and notes
// shown read-only. It only binds views; the rules are TProjetoEtapas's.

#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QToolButton;
class TMvClientDataSet;
class TProjetoEtapas;
namespace mv {
class DBEdit;
namespace data {
class DataSet;
class DataSource;
} // namespace data
} // namespace mv

/// The supplier search of an outsourced request ("PN Sugerido"): the partners that are suppliers.
bool PesquisarFornecedorServTerceiro(QWidget* owner, TMvClientDataSet& parceiros, int& codigo, QString& nome);

class TPainelServTerceiro : public QWidget {
    Q_OBJECT
public:
    TPainelServTerceiro(TProjetoEtapas& regras, mv::data::DataSource& servTe, mv::data::DataSource& processo,
                        mv::data::DataSet& tipos, QWidget* parent = nullptr);

    QComboBox* cbTipoST;
    QLineEdit* edtFornecedor;
    QToolButton* btnFornecedor;
    /// The supplier search of the request, behind the button.
    QAction* acnPesquisaParceiroNegocio;
    QDoubleSpinBox* edtDiasTerceiro;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void carregarTipos();
    void mostrarRequisicao();
    mv::DBEdit* somenteLeitura(mv::data::DataSource& source, const QString& field);

    TProjetoEtapas& m_regras;
    QPointer<mv::data::DataSource> m_servTe;
    QPointer<mv::data::DataSet> m_tipos;
    bool m_mostrando = false;
};
