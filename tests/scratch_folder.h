// Shared by the tests: a folder of a test's own, and reading a whole file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The whole file, or empty when it cannot be read.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An empty folder under the system's temporary folder, named for the running test;
// with `enter` it is the current folder until the end. It goes away at the end
// unless the test failed: then it stays for a look.
class ScratchFolder {
public:
    enum class Enter { no, yes };

    explicit ScratchFolder(const std::string& label, Enter enter = Enter::no) {
        static std::atomic<int> serial{0};
        std::string name =
            "moxyl-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
            name += std::string("-") + test->name();
            for (char& c : name) {
                if (c == '/') c = '-';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        if (enter == Enter::yes) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
        if (!::testing::Test::HasFailure()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
