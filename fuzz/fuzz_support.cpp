/*
 * Gives fuzz targets one in-memory machine to save and read files through, and a way to capture
 * what reaches standard output. The file helpers share that machine, so its folder carries over
 * from one input to the next, and a failed save or read ends the run through FUZZ_CHECK.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "platform/headless_backend.h"

Machine& fuzzMachine() {
    // Its data files in memory: every input is written and saved, and a disk would make
    // that the whole cost of a run.
    static Machine machine(makeHeadlessBackend(), MachineSetup{}, DataFolder::inMemory());
    return machine;
}

void writeFuzzFile(const char* name, std::string_view bytes) {
    std::string error;
    FUZZ_CHECK(fuzzMachine().saveFile(name, std::string(bytes), error),
               "the input could not be put in the data folder");
}

std::string readFuzzFile(const char* name) {
    std::string error;
    std::optional<std::string> bytes = fuzzMachine().dataFolder().peek(name, error);
    FUZZ_CHECK(bytes.has_value(), "a saved file could not be read back");
    return *bytes;
}

CaughtOutput::CaughtOutput() : caught_(std::tmpfile()), old_(-1) {
    FUZZ_CHECK(caught_ != nullptr, "a temporary file for standard output");
    // Text still buffered belongs to the old standard output, so it is flushed before the
    // descriptor is switched.
    std::fflush(stdout);
    old_ = ::dup(STDOUT_FILENO);
    FUZZ_CHECK(old_ >= 0 && ::dup2(::fileno(caught_), STDOUT_FILENO) >= 0,
               "standard output sent to a temporary file");
}

CaughtOutput::~CaughtOutput() {
    std::fflush(stdout);
    ::dup2(old_, STDOUT_FILENO);
    ::close(old_);
    std::fclose(caught_);
}

std::string CaughtOutput::text() const {
    std::fflush(stdout);
    std::string text;
    // The descriptor shares its offset with this stream, and reading to the end leaves it there
    // for later output.
    std::rewind(caught_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, caught_)) > 0;) text.append(buffer, n);
    return text;
}
