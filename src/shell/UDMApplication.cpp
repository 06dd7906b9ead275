/*
 * Holds the application-wide resources (translation, Qt's Portuguese texts, image lists,
 * look-and-feel and skin controller) and the handler that turns exceptions into dialogs. The
 * constructor builds everything in DataModuleCreate and only then sets the global DMApplication;
 * the destructor unsubscribes and clears the global if it still points here. Each exception is
 * first classified into a kind and a text and only then shown. Through the application events
 * path, network failures are only logged; through ExibirFalha they are shown as errors.
 */
#include "UDMApplication.h"

#include "ApplicationEvents.h"
#include "Exceptions.h"
#include "ImageList.h"
#include "Localizer.h"
#include "LookAndFeel.h"
#include "Skin.h"
#include "SkinController.h"
#include "Skinnable.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "Zarvik.Melvane.Recursos.h"
#include "Zarvik.Melvane.Versao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <QWidget>

Q_LOGGING_CATEGORY(lcDMApplication, "zm.shell.dmapplication")

// Q_INIT_RESOURCE must run outside any namespace; the resources live in a static library.
static void inicializarRecursos()
{
    // The static initialiser runs Q_INIT_RESOURCE once, however often this is called from
    // DataModuleCreate and CriarImageListMenu.
    static const bool feito = [] {
        Q_INIT_RESOURCE(zm_resources);
        return true;
    }();
    Q_UNUSED(feito);
}

TDMApplication* DMApplication = nullptr;

QString ObterNomeSistema()
{
    return QStringLiteral("Zarvik Melvane");
}

QString ObterVersao()
{
    // Example: build number 42 gives 'v.0.0.42', and ObterTituloVersao then gives 'Zarvik Melvane
    // v.0.0.42'.
    return QStringLiteral("v.0.0.") + QString::number(ZM_BUILD_NUMBER);
}

QString ObterTituloVersao()
{
    return ObterNomeSistema() + u' ' + ObterVersao();
}

namespace {

const QString kTraducao = QStringLiteral(":/ZarvikLocalizerPTBR");
const QString kSkinInicial = QStringLiteral("Office2016Colorful");

enum class Apresentacao { Nada, Aviso, Informacao, Erro, FalhaDeRede };

struct Falha {
    Apresentacao como = Apresentacao::Nada;
    QString texto;
};

// Classifies first and shows afterwards, so no dialog runs inside a catch block.
Falha classificar(const std::exception_ptr& E)
{
    // An exception lands in the first clause it matches, so the specific kinds are tried before
    // mv::Exception, std::exception and the catch-all.
    try {
        std::rethrow_exception(E);
    } catch (const mv::EAbort&) {
        // An abort yields Nada, so nothing is shown.
        return {};
    } catch (const EWarningException& e) {
        return {Apresentacao::Aviso, e.message()};
    } catch (const EInformationException& e) {
        return {Apresentacao::Informacao, e.message()};
    } catch (const mv::ENetworkError& e) {
        return {Apresentacao::FalhaDeRede, e.message()};
    } catch (const mv::Exception& e) {
        return {Apresentacao::Erro, e.message()};
    } catch (const std::exception& e) {
        // The what() text is decoded with the local 8-bit encoding.
        return {Apresentacao::Erro, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {Apresentacao::Erro, QStringLiteral("Erro desconhecido.")};
    }
}

void apresentar(const Falha& f, bool mostrarFalhasDeRede)
{
    switch (f.como) {
    case Apresentacao::Nada:
        return;
    case Apresentacao::Aviso:
        ExibirAviso(f.texto);
        return;
    case Apresentacao::Informacao:
        ExibirInformacao(f.texto);
        return;
    case Apresentacao::FalhaDeRede:
        if (!mostrarFalhasDeRede) {
            // The connection module closes the connection on these; the next call reconnects.
            qCInfo(lcDMApplication) << "falha de rede não exibida:" << f.texto;
            return;
        }
        ExibirErro(f.texto);
        return;
    case Apresentacao::Erro:
        ExibirErro(f.texto);
        return;
    }
}

} // namespace

TDMApplication::TDMApplication(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMApplication"));
    DataModuleCreate();
    DMApplication = this;
}

TDMApplication::~TDMApplication()
{
    if (m_subscription)
        mv::ApplicationEvents::instance().unsubscribe(m_subscription);
    // The global is cleared only while it still points to this module, so another module's pointer
    // is kept.
    if (DMApplication == this)
        DMApplication = nullptr;
}

void TDMApplication::DataModuleCreate()
{
    inicializarRecursos();

    Localizer = new mv::Localizer(this);
    Localizer->setObjectName(QStringLiteral("Localizer"));
    Localizer->loadFile(kTraducao);
    Localizer->setLanguageIndex(1);
    Localizer->setActive(true);

    // Qt's own texts (line-edit menu, file and print dialogs); the translations package may be absent.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_qtTranslator = new QTranslator(this);
    // When the translation cannot be loaded, only a log line is written and Qt's texts stay
    // untranslated.
    if (m_qtTranslator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTranslator);
    else
        qCInfo(lcDMApplication) << "traduções do Qt em português não instaladas";

    mv::ensureIconTheme();
    ImageList16 = new mv::ImageList(QSize(16, 16), mv::ImageList::readTable(QStringLiteral(":/images/imagelist16.txt")), this);
    ImageList16->setObjectName(QStringLiteral("ImageList16"));
    mv::ImageList::setApplication16(ImageList16);
    // the grid's export, print and full-screen actions
    InstalarExportacaoDaGrade();
    ImageList32 = new mv::ImageList(QSize(30, 30), mv::ImageList::readTable(QStringLiteral(":/images/imagelist32.txt")), this);
    ImageList32->setObjectName(QStringLiteral("ImageList32"));

    LayoutSkinLookAndFeel = new mv::LookAndFeel(this);
    LayoutSkinLookAndFeel->setObjectName(QStringLiteral("LayoutSkinLookAndFeel"));
    // The look-and-feel and the controller start on the same skin; later each form's skin sets the
    // look-and-feel again in SkinControllerSkinForm.
    LayoutSkinLookAndFeel->setSkinName(kSkinInicial);
    LayoutSkinLookAndFeel->setNativeStyle(false);
    LayoutSkinLookAndFeel->setTabContentOffset(QPoint(-7, -7));
    DefinirRecursosJanelas({ImageList16, ImageList32, LayoutSkinLookAndFeel});

    SkinController = new mv::SkinController(this);
    SkinController->setObjectName(QStringLiteral("SkinController"));
    SkinController->setSkinName(kSkinInicial);
    // The controller calls this handler for each form, which passes the skin name and flag on by
    // reference.
    SkinController->setFormHandler([this](QWidget* form, QString& skinName, bool& useSkin) {
        SkinControllerSkinForm(form, skinName, useSkin);
    });

    // Nothing below can fail: the module publishes itself only once it is complete.
    mv::Localizer::setApplication(Localizer);
    mv::SkinController::setApplication(SkinController);
    SkinController->activate();
    // The subscription token is kept so that the destructor can unsubscribe.
    m_subscription = mv::ApplicationEvents::instance().subscribe(
        this, [this](const std::exception_ptr& e) { ApplicationEventsException(e); });
}

mv::ImageList* TDMApplication::CriarImageListMenu(QObject* owner)
{
    inicializarRecursos();
    // the theme of the skin in force: a light theme here would give a dark skin dark pictures
    mv::ensureIconTheme(mv::Skin::current().dark);
    auto* list = new mv::ImageList(QSize(30, 30), mv::ImageList::readTable(QStringLiteral(":/images/imagelistmenu.txt")), owner);
    list->setObjectName(QStringLiteral("ImageListMenu"));
    return list;
}

void TDMApplication::SetSkinName(QObject* pComponent, const QString& ASkin)
{
    mv::applySkinName(pComponent, ASkin);
}

void TDMApplication::SkinControllerSkinForm(QWidget* AForm, QString& ASkinName, bool& UseSkin)
{
    // Only the form's direct children are given the skin name; a null form still updates the
    // look-and-feel.
    if (AForm) {
        const auto components = AForm->children();
        for (QObject* component : components)
            SetSkinName(component, ASkinName);
    }
    LayoutSkinLookAndFeel->setSkinName(ASkinName);
    // UseSkin is always set to true, whatever the form.
    UseSkin = true;
}

void TDMApplication::ApplicationEventsException(const std::exception_ptr& E)
{
    // Network failures that reach the application events handler are logged, not shown.
    apresentar(classificar(E), false);
}

void TDMApplication::ExibirFalha(const std::exception_ptr& E)
{
    // On this path network failures are shown like any other error.
    apresentar(classificar(E), true);
}
