// What the fuzz targets share: a private folder to read and save files in, a
// headless machine, standard output caught, and checks that stop the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "machine/machine.h"

// A property that must hold for every input; a broken one stops the fuzzer with the input saved.
#define FUZZ_CHECK(condition, what)                                                   \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "fuzz check failed: %s (%s) at %s:%d\n", (what),     \
                         #condition, __FILE__, __LINE__);                             \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

// One headless machine for the whole run, its data files in memory.
Machine& fuzzMachine();
// Writes a file whole into the machine's data folder, and reads one back.
void writeFuzzFile(const char* name, std::string_view bytes);
std::string readFuzzFile(const char* name);

// Catches what the game prints on standard output while it lives: the game writes through
// the C library, so standard output's descriptor itself goes to a file meanwhile.
class CaughtOutput {
public:
    CaughtOutput();
    ~CaughtOutput();
    CaughtOutput(const CaughtOutput&) = delete;
    CaughtOutput& operator=(const CaughtOutput&) = delete;
    std::string text() const;

private:
    std::FILE* caught_;
    int old_;
};
