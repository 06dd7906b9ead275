#pragma once
// The service search: three tabs (services, their orders, the orders' processes), each with its
// own search object, field list and method. Whatever tab the user searched on, Ok positions the
// caller's services dataset on a service.

#include "UFMPesquisa.h"
#include "UIPesquisa.h"

#include <QList>

class QButtonGroup;
class QGroupBox;
class QListWidget;
namespace mv::data {
class DataSource;
}

enum class TMetodoPesquisa { Contem, Inicia, Exato };

struct TCfgPesquisa {
    qint8 AbaAtiva = 0;
    QString TermoPesquisa;
    /// A ready condition for the services search, used only by ExecutarPesquisa.
    QString Predicado;
    /// The display text of the field to select in the active tab's list.
    QString CampoPesquisa;
    TMetodoPesquisa MetodoPesquisa = TMetodoPesquisa::Contem;
    QList<qint8> DesabilitarAbas;

    bool IsEmpty() const { return CampoPesquisa.isEmpty() && TermoPesquisa.isEmpty() && Predicado.isEmpty(); }
};

class TFMPesquisaProjeto : public TFMPesquisa {
    Q_OBJECT
public:
    enum TAba { abaServico, abaOS, abaProcesso, kNumeroAbas };

    TFMPesquisaProjeto(QWidget* AOwner, IPesquisaPtr AServico, IPesquisaPtr AOs, IPesquisaPtr AProcesso);
    TFMPesquisaProjeto(QWidget* AOwner, IPesquisaPtr AServico, IPesquisaPtr AOs, IPesquisaPtr AProcesso, const QString& ANome);

    /// Keeps the configuration for the show and hides the listed tabs (indexes past the last ignored).
    void ConfiguraPesquisa(const TCfgPesquisa& ACfgPesquisa);
    /// Runs the services search with the configuration's Predicado; one row is selected without a
    /// dialog. Otherwise the configured dialog is shown; true when a service was chosen.
    static bool ExecutarPesquisa(QWidget* AOwner, IPesquisaPtr AServico, IPesquisaPtr AOs, IPesquisaPtr AProcesso,
                                 const QString& ANome, const TCfgPesquisa& ACfgPesquisa);

    /// The condition the tab's search runs with, from its field, its method and the search box.
    QString MontarCondicao(int AAba) const;

    QListWidget* lbxServicos;
    QListWidget* lbxOS;
    QListWidget* lbxProcesso;
    QGroupBox* rgpMetodosPesquisaServico;
    QGroupBox* rgpMetodosPesquisaOS;
    QGroupBox* rgpMetodosPesquisaProcesso;
    QButtonGroup* MetodosServico;
    QButtonGroup* MetodosOS;
    QButtonGroup* MetodosProcesso;
    TMvGridDBTableView* grdPesquisaServicoView;
    TMvGridDBTableView* grdPesquisaOSView;
    TMvGridDBTableView* grdPesquisaProcessoView;
    mv::data::DataSource* dscServicos;
    mv::data::DataSource* dscOS;
    mv::data::DataSource* dscProcesso;

protected:
    void acnPesquisarExecute() override;
    void acnOkExecute() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Aba {
        IPesquisaPtr pesquisa;
        QListWidget* lista;
        QButtonGroup* metodos;
        TMvGridDBTableView* visao;
    };
    Aba aba(int AAba) const;
    /// The field name of the list's selected entry (the first field when none is selected).
    QString CampoSelecionado(int AAba) const;
    void AtualizarMetodos();
    void SelecionarValor();
    void Confirmar();

    IPesquisaPtr FServico;
    IPesquisaPtr FOs;
    IPesquisaPtr FProcesso;
    TCfgPesquisa FConfiguraPesquisa;
};
