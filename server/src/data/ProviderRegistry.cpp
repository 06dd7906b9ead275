#include "ProviderRegistry.h"

namespace srv {

namespace {
QString keyOf(const QString& serverClass, const QString& provider)
{
    return (serverClass + QLatin1Char('.') + provider).toUpper();
}
} // namespace

void ProviderRegistry::add(ProviderDef def)
{
    const QString key = keyOf(def.serverClass, def.name);
    m_defs.insert(key, std::move(def));
}

const ProviderDef* ProviderRegistry::find(const QString& serverClass, const QString& provider) const
{
    const auto it = m_defs.constFind(keyOf(serverClass, provider));
    return it == m_defs.constEnd() ? nullptr : &it.value();
}

QStringList ProviderRegistry::names() const
{
    QStringList out;
    for (const ProviderDef& d : m_defs)
        out << d.serverClass + QLatin1Char('.') + d.name;
    out.sort();
    return out;
}

QList<const ProviderDef*> ProviderRegistry::definitions() const
{
    QList<const ProviderDef*> out;
    for (const ProviderDef& d : m_defs)
        out << &d;
    return out;
}

} // namespace srv
