#pragma once
// The bytes that requests hold at once across the server (large frames and their messages,
// decoded deltas, answers being built, file arrays): each request takes its share before it
// builds, waits while others hold the rest and is refused as busy when none frees in time.
// Thread-safe.

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace srv {

class MemoryBudget {
public:
    explicit MemoryBudget(qint64 total) : m_total(std::max<qint64>(total, 1)) {}
    qint64 total() const { return m_total; }
    qint64 inUse() const;

    /// The share of one request, given back when it ends; the transport makes one per request
    /// on its thread, where the data side finds it (current()).
    class Request {
    public:
        Request(MemoryBudget& budget, std::chrono::milliseconds wait);
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;
        /// The request of this thread; nullptr outside one.
        static Request* current();

        /// Holds `bytes` more, waiting for them up to the wait; raises mv::EDatabaseError
        /// "Servidor ocupado, tente novamente em instantes." when they do not free in time.
        void grow(qint64 bytes) { grow(bytes, m_wait); }
        void grow(qint64 bytes, std::chrono::milliseconds wait);
        void shrink(qint64 bytes);
        qint64 held() const { return m_held; }

        /// An answer being built has grown by `bytes` of its own (its packet as the read counts it).
        void answerGrew(qint64 bytes);
        /// The blocks of the answer sent before the one being written are out of memory.
        void answerBlockSent();

    private:
        MemoryBudget& m_budget;
        std::chrono::milliseconds m_wait;
        Request* m_previous;
        quint64 m_arrival;
        qint64 m_held = 0;
        qint64 m_answer = 0;        ///< answer bytes counted so far
        qint64 m_answerHeld = 0;    ///< of them, what the share holds
        qint64 m_blockStart = 0;    ///< m_answer when the block being written began
        qint64 m_answerOut = 0;     ///< answer bytes of blocks already sent
    };

    /// Memory an answer takes for each byte of its packet: the packet, the message around it and
    /// its packed frame, or the rows before they are written.
    static constexpr qint64 AnswerFactor = 3;
    /// Answers up to this size are not counted.
    static constexpr qint64 SmallAnswer = 1024 * 1024;

private:
    void give(qint64 bytes);

    const qint64 m_total;
    qint64 m_used = 0;
    quint64 m_arrivals = 0;
    int m_holders = 0;                  ///< requests holding any bytes
    std::set<quint64> m_waitingHolders; ///< arrivals of holders waiting for more
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
};

} // namespace srv
