// The board's HTTP API, version 1, on a cpp-httplib server:
//   POST /api/v1/players          {"name"} -> 201 {"id","name","token"} (the token shown once)
//   POST /api/v1/runs             Bearer token, text/plain recording -> 202 {"id","state"}
//   GET  /api/v1/runs/ID          the run's state and what verification found
//   GET  /api/v1/board?mode=arcade|sim&kind=score|trick[&day=YYYY-MM-DD][&master=true]
//   GET  /runs/ID.keys            the recording, to watch or verify again
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "board/rate_limit.h"
#include "board/store.h"

namespace board {

struct ApiLimits {
    std::size_t recordingBytes = 64 * 1024;  // a recording's cap, as the verifier's
    std::size_t nameRequestBytes = 4096;
    std::int64_t maxQueued = 10000;                   // runs waiting beyond this: 503
    std::size_t storingAtOnce = 16;  // submissions waiting for the store beyond this: 503
    double playersPerMinute = 10, playersBurst = 20;  // an address
    double runsPerMinute = 30, runsBurst = 60;        // a token
    // Proxies in front (nginx): from these addresses a request's own address is the one
    // their X-Real-IP names; from any other, that header is ignored.
    std::vector<std::string> trustedProxies;
};

// The runs waiting to be verified, as this server last counted them in the store (at most
// a tenth of a second ago) and counted up by the runs it queued since: counting the whole
// queue for each of a flood's submissions, thousands a second, took several processors.
// Runs queued meanwhile by other servers on the same store are seen at the next count.
struct QueueCount {
    std::mutex mutex;
    std::int64_t runs = 0;
    std::chrono::steady_clock::time_point countedAt{};
};

struct Api {
    Store& store;
    ApiLimits limits;
    std::function<void()> queued;  // a run was queued
    RateLimit players{limits.playersPerMinute, limits.playersBurst};
    RateLimit runs{limits.runsPerMinute, limits.runsBurst};
    std::atomic<std::size_t> storing{0};  // submissions in the store now
    QueueCount waiting{};
};

void addRoutes(httplib::Server& server, Api& api);

}  // namespace board
