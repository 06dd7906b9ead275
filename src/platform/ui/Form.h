#pragma once
// Base of the program's forms. A form embedded in another widget (an MDI child inside its
// QMdiSubWindow) is not a window, yet it is still the form that holds its controls.
//
// Forms are built in two phases, because a base class's construction step must see what its
// descendants declared: the constructors (base first) create the components and settings, then
// afterConstruction() runs the base classes' steps, base first, and created() the window's own
// creation handler last. createForm<T>() runs both phases; a form created otherwise runs the
// second phase when first shown.

#include <QDialog>
#include <memory>
#include <utility>

namespace mv {

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    /// Runs the second phase once.
    void construct();
    bool isConstructed() const { return m_constructed; }

protected:
    /// The construction steps; an override runs the base's first, then its own.
    virtual void afterConstruction() {}
    /// After every construction step: the window's creation handler.
    virtual void created() {}
    void showEvent(QShowEvent* event) override;

private:
    bool m_constructed = false;
};

/// A form of class T, constructed in both phases; a failing step frees it and propagates.
template <class T, class... Args>
T* createForm(Args&&... args)
{
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    form->construct();
    return form.release();
}

} // namespace mv
