// What memory costs a process that sleeps for most of a retrace, as a window does: the same
// reads back to back and then each after 16 ms asleep. 180 reads on 180 pages of 4 KiB, the
// same on pages of 2 MiB (where the system grants them), 180 lines in a row, and a run of
// arithmetic that touches no memory. It builds on its own:
//   c++ -O2 -std=c++20 bench/floor/after_sleep.cpp -o after_sleep && ./after_sleep
#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBytes = std::size_t{8} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr int kReads = 180;
constexpr int kRounds = 300;
volatile uint64_t sink;

uint8_t* filledBlock(bool huge) {
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, kBytes));
    if (!block) std::exit(1);
    if (huge) madvise(block, kBytes, MADV_HUGEPAGE);
    for (std::size_t i = 0; i < kBytes; ++i) block[i] = 1;
    return block;
}

// One read on each of kReads pages far apart.
void acrossPages(const uint8_t* block) {
    uint64_t sum = 0;
    for (std::size_t p = 0; p < kReads; ++p) sum += block[p * 4096 * 7 % kBytes];
    sink = sum;
}

void inARow(const uint8_t* block) {
    uint64_t sum = 0;
    for (std::size_t line = 0; line < kReads; ++line) sum += block[line * 64];
    sink = sum;
}

void arithmetic() {
    uint64_t x = 1;
    for (int i = 0; i < 20000; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
    sink = x;
}

template <typename Work>
double microseconds(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const uint8_t* small = filledBlock(false);
    const uint8_t* huge = filledBlock(true);
    for (bool asleep : {false, true}) {
        double pages = 0, hugePages = 0, row = 0, sums = 0;
        for (int round = 0; round < kRounds; ++round) {
            if (asleep) std::this_thread::sleep_for(std::chrono::milliseconds(16));
            pages += microseconds([&] { acrossPages(small); });
            hugePages += microseconds([&] { acrossPages(huge); });
            row += microseconds([&] { inARow(small + kBytes / 2); });
            sums += microseconds(arithmetic);
        }
        std::printf(
            "%s: %d reads on %d pages %.2f us, on 2 MiB pages %.2f us, %d lines in a row %.2f us; "
            "arithmetic %.1f us\n",
            asleep ? "each after 16 ms asleep" : "back to back", kReads, kReads, pages / kRounds,
            hugePages / kRounds, kReads, row / kRounds, sums / kRounds);
    }
    return 0;
}
