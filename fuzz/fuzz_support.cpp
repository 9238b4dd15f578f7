#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "machine/files.h"
#include "platform/headless_backend.h"

namespace {

int noFlush(int) { return 0; }

}  // namespace

void enterFuzzFolder() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    namespace fs = std::filesystem;
    // In memory where the system has a memory file system: every input is written
    // and saved, and a disk would make that the whole cost of a run.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                        ? fs::path("/dev/shm")
                        : fs::temp_directory_path();
    fs::path dir = base / ("moxyl-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    static FileOps ops = systemFileOps();
    ops.fsync = noFlush;
    setFileOpsForTesting(&ops);
    // The folder goes when the fuzzer ends normally; a crash leaves it for a look.
    static struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};
}

Machine& fuzzMachine() {
    static Machine machine(makeHeadlessBackend(), MachineSetup{});
    return machine;
}

void writeFuzzFile(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "the input could not be written");
}

std::string readFuzzFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CaughtOutput::CaughtOutput() : old_(std::cout.rdbuf(caught_.rdbuf())) {}
CaughtOutput::~CaughtOutput() { std::cout.rdbuf(old_); }
