/*
 * A fixed pool of up to seven threads shares a queue of jobs, each split into numbered pieces
 * claimed from an atomic counter. forEach and Task::wait let the calling thread work on its own
 * job too. They then block until every piece is done and remove the job from the queue. Workers
 * serve only the queue's front job, popping it once all its pieces are claimed. Without worker
 * threads both entry points run the work inline.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mv {
namespace {

struct Job {
    // Points at the caller's function, or at owned; valid while the caller waits for the job.
    const std::function<void(std::size_t)>* fn;
    std::function<void(std::size_t)> owned; // a started task's own work
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    /// Takes pieces until none are left.
    void work()
    {
        // Each fetch-and-add hands out one index, so every piece runs exactly once across all
        // threads; indices past count are claimed and discarded.
        for (std::size_t i = next++; i < count; i = next++) {
            (*fn)(i);
            if (++done == count) {
                // Notifying under the mutex keeps the wake from slipping between a waiter's
                // predicate check and its sleep.
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

} // namespace

struct WorkerPool::Private {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> jobs;
    std::vector<std::thread> threads;
    bool stopping = false;

    void loop()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (stopping)
                    return;
                job = jobs.front();
                // A front job with every piece claimed is dropped, so the next job can be reached.
                if (job->next.load() >= job->count) {
                    jobs.pop_front();
                    continue;
                }
            }
            job->work();
        }
    }
};

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool() : d(new Private)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Example: 4 cores give 3 workers, 16 give 7; the caller is the remaining thread.
    const unsigned wanted = std::min(cores, 8u) - 1;
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            d->threads.emplace_back([p = d] { p->loop(); });
        } catch (const std::exception&) {
            break; // fewer workers; the callers do the rest
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    for (std::thread& t : d->threads)
        t.join();
    delete d;
}

int WorkerPool::workers() const
{
    return static_cast<int>(d->threads.size());
}

WorkerPool::Task WorkerPool::start(std::function<void()> fn)
{
    Task task;
    // No workers: the function runs here and an empty Task is returned.
    if (d->threads.empty()) {
        fn();
        return task;
    }
    auto job = std::make_shared<Job>();
    job->owned = [fn = std::move(fn)](std::size_t) { fn(); };
    job->fn = &job->owned;
    job->count = 1;
    {
        std::lock_guard lock(d->mutex);
        d->jobs.push_back(job);
    }
    d->wake.notify_one();
    task.m_job = job;
    task.m_pool = this;
    return task;
}

WorkerPool::Task::Task(Task&& other) noexcept
    : m_job(std::move(other.m_job)), m_pool(std::exchange(other.m_pool, nullptr))
{
}

WorkerPool::Task& WorkerPool::Task::operator=(Task&& other) noexcept
{
    if (this != &other) {
        // Overwriting a running Task first finishes its job.
        wait();
        m_job = std::move(other.m_job);
        m_pool = std::exchange(other.m_pool, nullptr);
    }
    return *this;
}

WorkerPool::Task::~Task()
{
    wait();
}

void WorkerPool::Task::wait()
{
    if (!m_job)
        return;
    const auto job = std::static_pointer_cast<Job>(std::move(m_job));
    m_job.reset();
    // The waiter runs the single piece itself if no worker has claimed it yet.
    job->work();
    {
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load() == job->count; });
    }
    std::lock_guard lock(m_pool->d->mutex);
    const auto it = std::find(m_pool->d->jobs.begin(), m_pool->d->jobs.end(), job);
    if (it != m_pool->d->jobs.end())
        m_pool->d->jobs.erase(it);
}

void WorkerPool::forEach(std::size_t count, const std::function<void(std::size_t)>& fn)
{
    if (count == 0)
        return;
    if (count == 1 || d->threads.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->count = count;
    {
        std::lock_guard lock(d->mutex);
        d->jobs.push_back(job);
    }
    // With two pieces the caller takes one, so one worker is enough.
    if (count == 2)
        d->wake.notify_one();
    else
        d->wake.notify_all();
    job->work();
    {
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load() == count; });
    }
    std::lock_guard lock(d->mutex);
    const auto it = std::find(d->jobs.begin(), d->jobs.end(), job);
    if (it != d->jobs.end())
        d->jobs.erase(it);
}

} // namespace mv
