// The server's connections: a fixed number of threads serve them, a bounded number wait.
// A connection that finds the waiting room full is answered at once with 503 (the
// pre-routing handler sees `shedding()`), by the thread that accepts connections, which
// then accepts no more until it is done: the flood waits in the kernel's backlog, and the
// server's memory stays what it was.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace board {

class ConnectionQueue : public httplib::TaskQueue {
public:
    ConnectionQueue(std::size_t threads, std::size_t waiting);
    ~ConnectionQueue() override;
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // True on the thread that serves a connection turned away.
    static bool shedding();
    // Connections are waiting for a thread: a connection kept open between its requests
    // would keep them waiting, so each reply then asks its client to close.
    bool crowded();

private:
    void work();
    std::size_t waiting_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace board
