#pragma once
// The application data module: what every window shares for the whole run (translation of the
// built-in texts, skin controller and layout look-and-feel, image lists) and the one global
// exception handler that turns an unhandled exception into a Portuguese dialog.

#include <QObject>
#include <QString>
#include <exception>

class QTranslator;
class QWidget;

namespace mv {
class ImageList;
class Localizer;
class LookAndFeel;
class SkinController;
} // namespace mv

/// "Zarvik Melvane".
QString ObterNomeSistema();
/// "v.0.0." and the build number.
QString ObterVersao();
/// The display name, a blank and the version text.
QString ObterTituloVersao();

class TDMApplication : public QObject {
    Q_OBJECT
public:
    /// Loads the translation, sets the start skin and installs the global handler; becomes
    /// DMApplication. Throws EFOpenError when a resource of the program is missing.
    explicit TDMApplication(QObject* parent = nullptr);
    ~TDMApplication() override;

    mv::ImageList* ImageList16 = nullptr;  ///< 59 pictures, 16 x 16; the actions' image indexes
    mv::ImageList* ImageList32 = nullptr;  ///< 52 pictures, 30 x 30; large buttons and tiles
    mv::LookAndFeel* LayoutSkinLookAndFeel = nullptr;
    mv::SkinController* SkinController = nullptr;
    mv::Localizer* Localizer = nullptr;

    /// The main window's menu-tree pictures (20, 30 x 30), owned by `owner`.
    static mv::ImageList* CriarImageListMenu(QObject* owner);

    /// Applies a skin name to a component and, recursively, to its child controls.
    void SetSkinName(QObject* pComponent, const QString& ASkin);
    /// The skin controller's per-form step.
    void SkinControllerSkinForm(QWidget* AForm, QString& ASkinName, bool& UseSkin);
    /// The global handler: warnings and information as such, network failures silent, the rest
    /// as errors.
    void ApplicationEventsException(const std::exception_ptr& E);

    /// Shows a failure of an operation the user asked for, network failures included (the
    /// login's connect, the connection test); a silent abort shows nothing.
    static void ExibirFalha(const std::exception_ptr& E);

private:
    void DataModuleCreate();

    QTranslator* m_qtTranslator = nullptr;
    int m_subscription = 0;
};

/// The one module, from start-up until exit; null outside that time.
extern TDMApplication* DMApplication;
