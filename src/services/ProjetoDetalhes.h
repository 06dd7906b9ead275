#pragma once
// The service editor's page "Detalhes": priority, the production and statistics switches, the
// planned dates the server computes, the product whose structure the service is, and the ten
// additional fields as the settings configure them.

#include "ProjetoCamposAdicionais.h"

#include <QObject>
#include <QVector>

class QGroupBox;
class QLabel;
class QWidget;
class TMvClientDataSet;

namespace mv {
class DBCheckBox;
class DBComboBox;
class DBEdit;
class LayoutGroup;
namespace data {
class DataSource;
}
} // namespace mv

class TProjetoDetalhes : public QObject {
    Q_OBJECT
public:
    /// Builds the page's contents into `pPagina`; `pProduto` is the product list (cdsProduto).
    TProjetoDetalhes(mv::data::DataSource& pServico, TMvClientDataSet& pProduto, mv::LayoutGroup& pPagina);

    mv::DBComboBox* cbxPrioridade;
    mv::DBCheckBox* chkNaoEnviar;
    mv::DBCheckBox* chkEstrutura;
    mv::DBCheckBox* chkEstatisticas;
    QLabel* lblDtInicio;
    QLabel* lblDtTermino;
    QLabel* lblPrevisaoDDO;
    /// "Codigo:", "Produto:", "Grupo:", "Estrutura:", "Referencia:" of the product.
    QLabel* lblProduto[5];
    mv::data::DataSource* dsProduto;

    struct TEditoresCampo {
        QGroupBox* grp;
        mv::DBEdit* edt;
        mv::DBComboBox* cbx;
        mv::DBComboBox* cbReferencia;
    };
    /// Index 0 is CAMPO_ADICIONAL1.
    QVector<TEditoresCampo> CamposAdicionais;

    /// Shows the configured fields, each with its editor bound; the others stay hidden.
    void AplicarCamposAdicionais(const QList<TCampoAdicional>& pCampos);
    /// Reopens the product list for the service shown (keyed by its N_OS) when that changed.
    void CarregarProduto();

private:
    void MostrarRotulos();
    mv::data::DataSource& m_servico;
    TMvClientDataSet& m_produto;
    QString m_chaveProduto;
    bool m_produtoCarregado = false;
};
