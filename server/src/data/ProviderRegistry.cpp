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
    // Every read looks its provider up: the key is made in this thread's buffer, upper-cased in
    // place, without allocating; a name beyond ASCII goes the long way.
    thread_local QString key;
    key.resize(0);
    key.append(serverClass).append(QLatin1Char('.')).append(provider);
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            key = keyOf(serverClass, provider);
            break;
        }
        if (u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 32));
    }
    const auto it = m_defs.constFind(key);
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
