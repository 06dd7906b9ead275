#pragma once
// The main window: the tabbed MDI area of the program's windows, the ribbon with its "Sistema"
// tab (the welcome screen's button and the skin gallery), the user box and its card, the side
// menu tree with its find field, and the status bar with the version and the customer key. It
// applies the user's skin, opens the welcome screen, warns once about resource groups without a
// resource, and frees the connection module when it goes.

#include "FormClassRegistry.h"
#include "UFMForm.h"

#include <QPointer>

class QLabel;
class QSplitter;
class QStatusBar;
class QTimer;

namespace mv {
class CalloutPopup;
class FindTreeView;
class ImageList;
class MdiArea;
class NavPane;
class Ribbon;
class RibbonBar;
class RibbonTab;
class RibbonWidget;
class SkinGallery;
namespace data {
class DataSet;
class DataSetModel;
class DataSource;
} // namespace data
} // namespace mv

/// The status bar's two panels: the version and the customer key.
class TWidgetStatusBar {
public:
    explicit TWidgetStatusBar(QStatusBar* StatusBar);
    void SetVersion(const QString& AVersion);
    /// "Chave: " and the key; empty when the key is blank.
    void SetChave(const QString& AChave);
    /// The panels' pictures come from this list.
    void SetImages(mv::ImageList* AImages);

private:
    QLabel* Painel(int pIndice) const;
    QStatusBar* FStatusBar;
};

class TFMMainMenu : public TFMForm, public mv::MdiHost {
    Q_OBJECT
public:
    explicit TFMMainMenu(QWidget* AOwner = nullptr);
    /// Frees the remaining child windows, then the connection module.
    ~TFMMainMenu() override;

    /// The skin when the user's row names none or an unknown one.
    inline static const QString SkinPadrao = QStringLiteral("Office2016Dark");

    void showForm(QWidget* form) override;

    mv::MdiArea* MDIManager;
    mv::Ribbon* Ribbon;
    mv::RibbonWidget* RibbonWidget;
    mv::RibbonTab* RibbonTabSistema;
    mv::RibbonBar* barAparencia;
    QAction* acnBemVindo;
    mv::SkinGallery* dxSkinChooserGalleryItem;

    QWidget* grpUsuario;
    QLabel* imgUsuario;
    QLabel* lblUsuario;
    mv::CalloutPopup* CalloutPopup;
    QLabel* imgUsuarioCallout;
    QLabel* lblUsuarioCallout;
    QLabel* lblUsuarioEmailCallout;
    QLabel* lblUsuarioDepartamentoCallout;

    QSplitter* NavBarSplitter;
    mv::NavPane* NavBar;
    mv::FindTreeView* treMainMenu;
    mv::ImageList* ImageListMenu;
    mv::data::DataSet* cdsMainMenu;
    mv::data::DataSource* dscMainMenu;

    QStatusBar* StatusBar;
    QTimer* Timer1;

    void acnBemVindoExecute();
    /// The one-shot check of resource groups without a resource.
    void Timer1Timer();
    void VerificarGruposSemRecurso();
    /// Opens the window of the focused row of the menu tree.
    void treMainMenuDblClick();
    /// Opens the window of the menu row `pLinha` (a row of cdsMainMenu), guarded for administrators.
    void AbrirItemMenu(int pLinha);
    void grpUsuarioMouseEnter();
    void grpUsuarioCalloutClick();
    void dxSkinChooserGalleryItemSkinChanged(const QString& ASkinName);

    /// The skin name to apply for a stored one: the default when empty or not registered.
    static QString SkinDoUsuario(const QString& pMac);

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormCloseQuery() override;
    bool EscFecha() const override { return false; }
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CarregarSkinUsuario();
    void VincularUsuario();
    void AtualizarUsuario();
    void ConfigurarJanela();
    void CarregarMenuPrincipal();
    void CriarBarraStatus();
    /// Closes every child window; false when one refused.
    bool FecharFilhos();

    std::unique_ptr<TWidgetStatusBar> FWidgetStatusBar;
    mv::data::DataSetModel* m_modeloMenu = nullptr;
    mv::MdiHost* m_hostAnterior = nullptr;
};
