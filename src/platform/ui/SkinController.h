#pragma once
// The skin in force: applies a registered skin to the application (Fusion style, palette and style
// sheet) and runs a per-form step for every top-level window when it is shown and whenever the
// skin changes.

#include "Skin.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace mv {

class SkinController : public QObject {
    Q_OBJECT
public:
    /// The form step: may change the skin name for this form, and clear `useSkin` to leave it alone.
    using FormHandler = std::function<void(QWidget* form, QString& skinName, bool& useSkin)>;

    explicit SkinController(QObject* parent = nullptr);
    ~SkinController() override;

    QString skinName() const { return m_name; }
    /// Takes a registered skin; an unknown name takes the default. Applies it when active.
    void setSkinName(const QString& name);
    const Skin& skin() const;
    QColor contentTextColor() const { return skin().contentTextColor; }

    /// Applies the skin to the application now and from then on at every change, and starts
    /// running the form step on shown windows.
    void activate();
    bool isActive() const { return m_active; }

    void setFormHandler(FormHandler handler) { m_formHandler = std::move(handler); }
    /// Runs the form step for one window.
    void skinForm(QWidget* form);

    /// The controller behind Skin::current(); null until one is installed.
    static SkinController* application();
    static void setApplication(SkinController* controller);

Q_SIGNALS:
    void skinChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyToApplication();
    void skinAllForms();

    QString m_name;
    bool m_active = false;
    FormHandler m_formHandler;
};

} // namespace mv
