/*
 * Compares the files given to --record, --trace and --shot with the game's two data files and
 * stops at the first clash. A match is sought by file identity, which catches hard links, and by
 * resolved place, which works before either file exists. The data file names are relative, so the
 * verdict holds only for the folder that is current during the call.
 */
#include "app/output_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "screens/options.h"
#include "screens/records.h"

namespace fs = std::filesystem;

namespace {

struct DataFile {
    const char* name = nullptr;
    const char* what = nullptr;
    fs::path place;  // absolute, with the links of its existing part followed
    bool exists = false;
    struct stat st {};
};

// weakly_canonical follows links as far as the path exists and tidies the rest as text, so
// ./bikehigh.sco and bikehigh.sco give one place even before the file is there.
fs::path placeOf(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return fs::path(path).lexically_normal();
    fs::path place = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : place;
}

}  // namespace

bool outputsSpareDataFiles(const CommandLine& line, std::string& error) {
    std::vector<DataFile> data(2);
    data[0].name = kRecordsFile;
    data[0].what = "the records file";
    data[1].name = kSettingsFile;
    data[1].what = "the settings file";
    for (DataFile& d : data) {
        d.place = placeOf(d.name);
        d.exists = ::stat(d.name, &d.st) == 0;
    }
    std::vector<std::pair<std::string, std::string>> outputs;  // option, file
    if (!line.record.empty()) outputs.emplace_back("--record", line.record);
    if (!line.trace.empty()) outputs.emplace_back("--trace", line.trace);
    for (const ShotRequest& shot : line.shots) outputs.emplace_back("--shot", shot.file);
    for (const auto& [option, file] : outputs) {
        struct stat st {};
        const bool exists = ::stat(file.c_str(), &st) == 0;
        const fs::path place = placeOf(file);
        for (const DataFile& d : data) {
            // Inode numbers repeat across devices, so both fields must match; the two flags keep a
            // pair of failed, zeroed stats from looking like one file.
            const bool sameFile =
                exists && d.exists && st.st_dev == d.st.st_dev && st.st_ino == d.st.st_ino;
            if (sameFile || place == d.place) {
                error = option + " " + file + ": that is " + d.what + " (" + d.name +
                        "), which the game reads and saves; name another file";
                return false;
            }
        }
    }
    return true;
}
