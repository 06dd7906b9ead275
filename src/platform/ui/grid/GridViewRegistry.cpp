/*
 * Keeps view factories in one process-wide hash keyed by view class name. Registering inserts or
 * replaces the factory, names() returns the keys sorted, and create() calls the stored factory or
 * returns null for an unknown name.
 */
#include "GridViewRegistry.h"

#include <QHash>

namespace mv {

namespace {
// A function-local static, so the hash is built on first use and not during static initialisation.
QHash<QString, GridViewRegistry::Factory>& table()
{
    static QHash<QString, GridViewRegistry::Factory> t;
    return t;
}
} // namespace

void GridViewRegistry::registerView(const QString& name, Factory factory)
{
    table().insert(name, std::move(factory));
}

void GridViewRegistry::unregisterView(const QString& name)
{
    table().remove(name);
}

bool GridViewRegistry::isRegistered(const QString& name)
{
    return table().contains(name);
}

QStringList GridViewRegistry::names()
{
    QStringList n = table().keys();
    n.sort();
    return n;
}

GridView* GridViewRegistry::create(const QString& name, QWidget* parent)
{
    const auto it = table().constFind(name);
    return it == table().constEnd() ? nullptr : (*it)(parent);
}

} // namespace mv
