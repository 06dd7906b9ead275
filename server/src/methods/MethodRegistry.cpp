/*
 * Keeps the entries in a hash keyed by upper-cased name, so lookups ignore case and adding a name
 * again replaces its entry.
 */
#include "MethodRegistry.h"

namespace srv {

void MethodRegistry::add(MethodInfo info, MethodHandler handler)
{
    const QString key = info.name.toUpper();
    m_entries.insert(key, Entry{std::move(info), std::move(handler)});
}

void MethodRegistry::add(const QString& name, QVector<MethodParam> params, MethodHandler handler, bool allowRestricted)
{
    add(MethodInfo{name, std::move(params), allowRestricted}, std::move(handler));
}

const MethodRegistry::Entry* MethodRegistry::find(const QString& name) const
{
    const auto it = m_entries.constFind(name.toUpper());
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

QStringList MethodRegistry::names() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.info.name;
    // Sorting gives a stable order, since the hash's iteration order is unspecified.
    out.sort();
    return out;
}

} // namespace srv
