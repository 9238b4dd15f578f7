/*
 * Runs tasks on a fixed set of threads fed from a bounded deque. When the deque is full, enqueue
 * runs the task on the calling thread with a thread-local flag raised, which shedding() reports.
 * One mutex guards the deque and the stop flag.
 */
#include "board/connection_queue.h"

namespace board {

namespace {
thread_local bool turnedAway = false;
}

ConnectionQueue::ConnectionQueue(std::size_t threads, std::size_t waiting) : waiting_(waiting) {
    // threads_ is declared last, so the mutex, deque and flag exist before a worker uses them.
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ConnectionQueue::~ConnectionQueue() {
    shutdown();
}

bool ConnectionQueue::shedding() {
    return turnedAway;
}

bool ConnectionQueue::crowded() {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

void ConnectionQueue::enqueue(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() < waiting_) {
            queue_.push_back(std::move(fn));
            ready_.notify_one();
            return;
        }
    }
    // The mutex is released by now, so workers can keep draining the queue meanwhile.
    turnedAway = true;
    fn();
    turnedAway = false;
}

void ConnectionQueue::shutdown() {
    {
        std::lock_guard lock(mutex_);
        // Lets the destructor follow an explicit shutdown without joining twice.
        if (stopping_) return;
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void ConnectionQueue::work() {
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Connections already accepted are served before the threads end.
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
    }
}

}  // namespace board
