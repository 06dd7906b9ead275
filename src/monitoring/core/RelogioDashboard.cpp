/*
 * A replaceable clock function, read and swapped under one mutex.
 */
#include "RelogioDashboard.h"

#include <mutex>

namespace dashboard {

namespace {
std::mutex g_trava;
std::function<QDateTime()> g_relogio;
} // namespace

QDateTime Agora()
{
    // Copied under the lock and called outside it, so a clock may itself call DefinirRelogio
    // without deadlock.
    std::function<QDateTime()> r;
    {
        std::lock_guard lock(g_trava);
        r = g_relogio;
    }
    return r ? r() : QDateTime::currentDateTime();
}

std::function<QDateTime()> DefinirRelogio(std::function<QDateTime()> pRelogio)
{
    std::lock_guard lock(g_trava);
    return std::exchange(g_relogio, std::move(pRelogio));
}

} // namespace dashboard
