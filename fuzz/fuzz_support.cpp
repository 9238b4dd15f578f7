#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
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

// Plain system calls: a stream's buffers and locale cost more than the write itself, and
// this runs for every input.
void writeFuzzFile(const char* name, std::string_view bytes) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "the input file could not be created");
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        FUZZ_CHECK(n > 0, "the input could not be written");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

std::string readFuzzFile(const char* name) {
    std::string error;
    std::optional<std::string> bytes = readWholeFile(name, error);
    FUZZ_CHECK(bytes.has_value(), "a saved file could not be read back");
    return *bytes;
}

CaughtOutput::CaughtOutput() : old_(std::cout.rdbuf(caught_.rdbuf())) {}
CaughtOutput::~CaughtOutput() { std::cout.rdbuf(old_); }
