#pragma once
// A fixed set of worker threads made once, for work cut into independent pieces (packing and
// unpacking frames, decoding a large packet's blocks). No thread is made per task, so memory
// pressure can never make a task fail to start: without workers the caller does every piece.

#include <cstddef>
#include <functional>

namespace mv {

class WorkerPool {
public:
    /// The process's pool (at most 7 workers besides the calling thread); made on first use.
    /// Programs call it at start-up, so that the threads exist before the load comes.
    static WorkerPool& shared();

    /// Runs fn(0) ... fn(count - 1) on the workers and the calling thread and returns when all
    /// are done. fn must not throw.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& fn);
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
