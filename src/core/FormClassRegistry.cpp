/*
 * Keeps one process-wide table of window classes keyed by the upper-cased class name, and one
 * pointer to the current MDI host. Registration rejects a class without name or constructor and
 * otherwise inserts it, replacing any earlier entry with the same name. Lookups upper-case the
 * asked name before searching, and findFormClass raises EClassNotFound when nothing matches.
 * setMdiHost swaps the host pointer and returns the old one, so a caller can restore it.
 */
#include "FormClassRegistry.h"

#include "Exceptions.h"

#include <QHash>

namespace mv {

namespace {

// Keyed by the upper-cased name: class names compare without regard to case. Filled and read on
// the user-interface thread only.
QHash<QString, FormClass>& registry()
{
    // A function-local static is built on first use, so a registration made from any start-up call
    // finds the table ready.
    static QHash<QString, FormClass> classes;
    return classes;
}

MdiHost* g_host = nullptr;

} // namespace

MdiHost::~MdiHost() = default;

void registerFormClass(const FormClass& formClass)
{
    if (formClass.name.isEmpty() || !formClass.create)
        throw Exception(QStringLiteral("Classe de janela sem nome ou sem construtor."));
    registry().insert(formClass.name.toUpper(), formClass);
}

void registerFormClass(const QString& name, std::function<QWidget*()> factory)
{
    registerFormClass(FormClass{name, std::move(factory)});
}

void unregisterFormClass(const QString& name)
{
    registry().remove(name.toUpper());
}

FormClass findFormClass(const QString& name)
{
    const auto it = registry().constFind(name.toUpper());
    if (it == registry().constEnd())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
    return *it;
}

bool isFormClassRegistered(const QString& name)
{
    return registry().contains(name.toUpper());
}

MdiHost* setMdiHost(MdiHost* host)
{
    MdiHost* previous = g_host;
    g_host = host;
    return previous;
}

MdiHost* mdiHost()
{
    return g_host;
}

} // namespace mv
