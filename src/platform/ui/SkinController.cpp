/*
 * Keeps the chosen skin name, applies that skin to the whole application, and hands each top-level
 * form to a step the caller supplies. Nothing is applied until activate. After that, each name
 * change re-applies style, palette and sheet and re-runs the step on visible forms, and an
 * application event filter runs the step on forms as they are shown. One controller can be
 * installed globally so Skin::current can find it.
 */
#include "SkinController.h"

#include "Guard.h"
#include "ImageList.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace mv {

namespace {

QPointer<SkinController>& applicationController()
{
    // Held as a QPointer, so application() returns null once the installed controller is
    // destroyed.
    static QPointer<SkinController> controller;
    return controller;
}

// Forms are the top-level windows and dialogs; menus, tool tips and other popups are not.
bool isForm(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    // Popups, tool tips and other window types fail this test, so menus are never treated as
    // forms.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

} // namespace

SkinController::SkinController(QObject* parent)
    : QObject(parent), m_name(SkinRegistry::instance().skin(SkinRegistry::defaultSkinName()).name)
{
}

SkinController::~SkinController()
{
    if (m_active && qApp)
        qApp->removeEventFilter(this);
}

const Skin& SkinController::skin() const
{
    return SkinRegistry::instance().skin(m_name);
}

void SkinController::setSkinName(const QString& name)
{
    // The name is resolved through the registry first. An unknown name becomes the default, and
    // asking again for the skin already in force emits nothing.
    const QString resolved = SkinRegistry::instance().skin(name).name;
    if (resolved == m_name)
        return;
    m_name = resolved;
    if (m_active) {
        applyToApplication();
        skinAllForms();
    }
    Q_EMIT skinChanged(m_name);
}

void SkinController::activate()
{
    // The filter is installed once, but the skin is re-applied on every call.
    if (!m_active && qApp) {
        m_active = true;
        qApp->installEventFilter(this);
    }
    applyToApplication();
    skinAllForms();
}

void SkinController::applyToApplication()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Fusion is created only when another style is in force, so a repeated apply does not replace
    // the style object.
    if (app->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const Skin& s = skin();
    ensureIconTheme(s.dark);
    QApplication::setPalette(s.palette);
    app->setStyleSheet(s.effectiveStyleSheet());
}

void SkinController::skinForm(QWidget* form)
{
    if (!form || !m_formHandler)
        return;
    QString name = m_name;
    bool useSkin = true;
    m_formHandler(form, name, useSkin);
}

void SkinController::skinAllForms()
{
    if (!m_formHandler)
        return;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        // Hidden forms are skipped here; they get the step through the Show event when they
        // appear.
        if (isForm(w) && w->isVisible())
            runGuarded([&] { skinForm(w); });
    }
}

bool SkinController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (isForm(w))
            runGuarded([&] { skinForm(w); });
    }
    // The event is only observed and is passed on.
    return QObject::eventFilter(watched, event);
}

SkinController* SkinController::application()
{
    return applicationController();
}

void SkinController::setApplication(SkinController* controller)
{
    applicationController() = controller;
}

} // namespace mv
