#pragma once
// A fixed set of worker threads made once, for work cut into independent pieces (packing and
// unpacking frames, decoding a large packet's blocks). No thread is made per task, so memory
// pressure can never make a task fail to start: without workers the caller does every piece.

#include <cstddef>
#include <functional>
#include <memory>

namespace mv {

class WorkerPool {
public:
    /// The process's pool (at most 7 workers besides the calling thread); made on first use.
    /// Programs call it at start-up, so that the threads exist before the load comes.
    static WorkerPool& shared();

    /// Runs fn(0) ... fn(count - 1) on the workers and the calling thread and returns when all
    /// are done. fn must not throw.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& fn);
    /// Work started on a worker while the caller goes on. wait() returns once it has run; if no
    /// worker has taken it yet, the caller runs it itself, so a busy pool never holds it back.
    /// A task not waited for is waited for when its handle goes.
    class Task {
    public:
        Task() = default;
        Task(Task&& other) noexcept;
        Task& operator=(Task&& other) noexcept;
        ~Task();
        void wait();
        bool pending() const { return m_job != nullptr; }

    private:
        friend class WorkerPool;
        std::shared_ptr<void> m_job;
        WorkerPool* m_pool = nullptr;
    };
    /// Starts fn on a worker (on the calling thread when there are none). fn must not throw.
    Task start(std::function<void()> fn);
    /// Workers that could be made.
    int workers() const;

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    WorkerPool();
    ~WorkerPool();
    struct Private;
    Private* d;
};

} // namespace mv
