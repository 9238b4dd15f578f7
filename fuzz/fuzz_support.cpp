#include "fuzz_support.h"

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

CaughtOutput::CaughtOutput() : old_(std::cout.rdbuf(caught_.rdbuf())) {}
CaughtOutput::~CaughtOutput() { std::cout.rdbuf(old_); }
