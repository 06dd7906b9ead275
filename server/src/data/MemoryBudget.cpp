#include "MemoryBudget.h"

#include "Exceptions.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMemory, "zm.server.memory")

namespace srv {

namespace {
thread_local MemoryBudget::Request* t_request = nullptr;
constexpr qint64 kAnswerStep = 1024 * 1024;
constexpr auto kRecheck = std::chrono::milliseconds(50);

[[noreturn]] void busy(qint64 bytes, qint64 used, qint64 total)
{
    qCWarning(lcMemory) << "request refused: no room in the memory budget for" << bytes << "bytes;" << used << "of"
                        << total << "held";
    throw mv::EDatabaseError(QStringLiteral("Servidor ocupado, tente novamente em instantes."));
}
} // namespace

qint64 MemoryBudget::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_used;
}

void MemoryBudget::give(qint64 bytes)
{
    if (bytes <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_used -= bytes;
    }
    m_freed.notify_all();
}

MemoryBudget::Request::Request(MemoryBudget& budget, std::chrono::milliseconds wait)
    : m_budget(budget), m_wait(wait), m_previous(t_request)
{
    {
        std::lock_guard lock(budget.m_mutex);
        m_arrival = ++budget.m_arrivals;
    }
    t_request = this;
}

MemoryBudget::Request::~Request()
{
    t_request = m_previous;
    if (m_held > 0) {
        {
            std::lock_guard lock(m_budget.m_mutex);
            --m_budget.m_holders;
        }
        m_budget.give(m_held);
    }
}

MemoryBudget::Request* MemoryBudget::Request::current()
{
    return t_request;
}

void MemoryBudget::Request::grow(qint64 bytes, std::chrono::milliseconds wait)
{
    if (bytes <= 0)
        return;
    MemoryBudget& b = m_budget;
    std::unique_lock lock(b.m_mutex);
    // A request larger than the whole budget goes alone.
    const qint64 n = std::min(bytes, b.m_total - m_held);
    if (n <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (b.m_used + n > b.m_total) {
        if (m_held > 0) {
            // When every holder waits for another, none would free anything: the youngest gives
            // up, so that the others go on.
            b.m_waitingHolders.insert(m_arrival);
            if (int(b.m_waitingHolders.size()) >= b.m_holders && *b.m_waitingHolders.rbegin() == m_arrival) {
                b.m_waitingHolders.erase(m_arrival);
                b.m_freed.notify_all();
                busy(n, b.m_used, b.m_total);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            b.m_waitingHolders.erase(m_arrival);
            busy(n, b.m_used, b.m_total);
        }
        b.m_freed.wait_until(lock, std::min(until, now + kRecheck));
    }
    b.m_waitingHolders.erase(m_arrival);
    b.m_used += n;
    if (m_held == 0)
        ++b.m_holders;
    m_held += n;
}

void MemoryBudget::Request::shrink(qint64 bytes)
{
    bytes = std::min(bytes, m_held);
    if (bytes <= 0)
        return;
    m_held -= bytes;
    if (m_held == 0) {
        std::lock_guard lock(m_budget.m_mutex);
        --m_budget.m_holders;
    }
    m_budget.give(bytes);
}

void MemoryBudget::Request::answerGrew(qint64 bytes)
{
    m_answer += bytes;
    // Small answers are not counted: a request that reads one row never waits for the budget.
    if (m_answer < SmallAnswer)
        return;
    const qint64 target = AnswerFactor * (m_answer - m_answerOut);
    if (target <= m_answerHeld)
        return;
    // In steps, so that a read of many small rows does not take the lock for each.
    const qint64 more = std::max(target - m_answerHeld, kAnswerStep);
    grow(more);
    m_answerHeld += more;
}

void MemoryBudget::Request::answerBlockSent()
{
    // The block just handed over is being packed and the next one is being written; those
    // before it are out.
    m_answerOut = m_blockStart;
    m_blockStart = m_answer;
    const qint64 target = AnswerFactor * (m_answer - m_answerOut);
    if (m_answerHeld > target) {
        shrink(m_answerHeld - target);
        m_answerHeld = target;
    }
}

} // namespace srv
