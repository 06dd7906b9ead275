/*
 * Installs a per-thread client-gone check for the lifetime of a ClientWatch and restores the
 * previous check on destruction, so watches nest.
 */
#include "ClientWatch.h"

namespace srv {

namespace {
thread_local const std::function<bool()>* t_clientGone = nullptr;
} // namespace

ClientWatch::ClientWatch(std::function<bool()> clientGone) : m_previous(t_clientGone), m_check(std::move(clientGone))
{
    t_clientGone = m_check ? &m_check : nullptr;
}

ClientWatch::~ClientWatch()
{
    t_clientGone = m_previous;
}

const std::function<bool()>* ClientWatch::current()
{
    return t_clientGone;
}

} // namespace srv
