#pragma once
// The field-and-filter search dialog most look-ups use: a field, a method and the record status
// on the first tab, a filter of several criteria on the second. ExecutaPesquisa and
// ExecutaPesquisaSemCampoCodigo run a whole search for a caller.

#include "UFMPesquisa.h"
#include "UIPesquisa.h"

class QButtonGroup;
class QGroupBox;
class QListWidget;
class TMvClientDataSet;
namespace mv {
class FilterControl;
namespace data {
class DataSource;
}
} // namespace mv

class TFMPesquisaBasica : public TFMPesquisa {
    Q_OBJECT
public:
    TFMPesquisaBasica(QWidget* AOwner, IPesquisaPtr APesquisa);
    TFMPesquisaBasica(QWidget* AOwner, IPesquisaPtr APesquisa, const QString& ANome, const QString& ATituloTela,
                      bool AExibirColunaCodigo);

    /// True when a record was loaded into ADataSet (without a dialog when APredicado matches one row).
    static bool ExecutaPesquisa(QWidget* AOwner, TMvClientDataSet* ADataSet, const QString& ACamposPesquisa,
                                const QString& APredicado, const QString& ANome, const QString& ATituloTela);
    /// Always shows the dialog, every search in it keeping APredicado; true when a row was confirmed.
    static bool ExecutaPesquisaSemCampoCodigo(QWidget* AOwner, TMvClientDataSet* ADataSet, const QString& ACamposPesquisa,
                                              const QString& APredicado, const QString& ANome, const QString& ATituloTela,
                                              bool AExibirColunaCodigo);

    mv::data::DataSource* dscPesquisa;
    QListWidget* lbxCamposPesquisa;
    QGroupBox* rgpMetodoPesquisa;
    QButtonGroup* MetodoPesquisa;
    QGroupBox* rgpTrazerRegistros;
    QButtonGroup* TrazerRegistros;
    mv::LayoutItem* grpEstadoRegistros;
    mv::FilterControl* FilterControl;

    enum TMetodo { mpContendo, mpIniciando, mpExato };
    enum TTrazer { trTodos, trAtivos, trInativos };

    /// A condition every search of this dialog keeps (set by ExecutaPesquisaSemCampoCodigo).
    QString PredicadoFixo;

    /// The condition of the first tab and of the second.
    QString PredicadoPorCampo() const;
    QString PredicadoAvancado() const;
    IPesquisa& Pesquisa() const { return *FPesquisa; }

protected:
    void afterConstruction() override;
    void acnPesquisarExecute() override;
    void acnOkExecute() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void grpTabTabChanged(int index);
    void SelecionarValor();

    IPesquisaPtr FPesquisa;
    bool FExibiColunaCodigo = true;
    bool PesquisarOnCreate = false;
};
