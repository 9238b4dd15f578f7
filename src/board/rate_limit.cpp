#include "board/rate_limit.h"

#include <algorithm>

namespace board {

namespace {
// Buckets beyond this many are forgotten once full again, so a flood of addresses cannot
// grow the table without end.
constexpr std::size_t maxBuckets = 100000;
}  // namespace

bool RateLimit::take(const std::string& who) {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > maxBuckets) {
        std::erase_if(buckets_, [&](const auto& kv) {
            double idle = std::chrono::duration<double>(now - kv.second.at).count();
            return kv.second.tokens + idle * perSecond_ >= burst_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(who, Bucket{burst_, now});
    Bucket& b = it->second;
    double idle = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + idle * perSecond_);
    b.at = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace board
