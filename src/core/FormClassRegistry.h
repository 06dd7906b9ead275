#pragma once
// Window classes by name, for the openers that take a class name (the menu tree stores names),
// and the host that shows opened windows (the main window's MDI area). Windows register with
// explicit calls at start-up, so that no registration depends on the linker keeping an object.

#include "Form.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <type_traits>

namespace mv {

/// A window class: its name and how to make a window of it (no parent; the host adopts it).
struct FormClass {
    QString name;
    std::function<QWidget*()> create;

    explicit operator bool() const { return bool(create); }
};

/// The class of a widget type; the name is its meta-object's class name. A form is built in
/// both of its phases.
template <class T>
FormClass formClassOf()
{
    return FormClass{QString::fromLatin1(T::staticMetaObject.className()), [] {
                         if constexpr (std::is_base_of_v<Form, T>)
                             return static_cast<QWidget*>(createForm<T>());
                         else
                             return static_cast<QWidget*>(new T);
                     }};
}

/// Registers `formClass` under its name; a second registration of a name replaces the first.
void registerFormClass(const FormClass& formClass);
void registerFormClass(const QString& name, std::function<QWidget*()> factory);
template <class T>
void registerFormClass()
{
    registerFormClass(formClassOf<T>());
}
void unregisterFormClass(const QString& name);
/// The class registered under `name` (compared without regard to case); raises
/// EClassNotFound "Class <name> not found" when there is none.
FormClass findFormClass(const QString& name);
bool isFormClassRegistered(const QString& name);

/// Shows opened windows. The main window installs one over its MDI area; without a host a window
/// opens on its own and is freed when closed.
class MdiHost {
public:
    virtual ~MdiHost();
    /// Takes `form` (just created, not shown) into the host and shows it; its show handler must
    /// have run when this returns.
    virtual void showForm(QWidget* form) = 0;
};

/// Installs `host` (not owned; nullptr: no host) and returns the one it replaces.
MdiHost* setMdiHost(MdiHost* host);
MdiHost* mdiHost();

} // namespace mv
