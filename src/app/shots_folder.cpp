/*
 * Saves a screenshot under the first free name for its second and reports the outcome in a
 * SavedShot. The writing itself is left to the caller's ShotWriter.
 */
#include "app/shots_folder.h"

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

SavedShot saveShotIn(const std::string& folder, const std::string& stamp,
                     const std::vector<uint8_t>& page, const std::array<Rgb6, 256>& palette,
                     const ShotWriter& write) {
    SavedShot shot;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        shot.path = folder;
        shot.error = ec ? ec.message() : "is not a folder";
        return shot;
    }
    // Enough names for a key held down a long second; past them the last is refused.
    constexpr int kNamesASecond = 100;
    for (int n = 1; n <= kNamesASecond; ++n) {
        std::string name = "moxyl-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        shot.path = (fs::path(folder) / name).string();
        // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
        if (!fs::exists(fs::symlink_status(shot.path, ec))) break;
        // Reached only when the plain name and -2 to -100 are all taken.
        if (n == kNamesASecond) {
            shot.error = "a hundred screenshots this second already";
            return shot;
        }
    }
    // An empty writer is not called; saved stays false.
    shot.saved = write && write(shot.path, page, palette, shot.error);
    if (!write) shot.error = "this build writes no screenshots";
    return shot;
}

std::string shotStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 15 characters and its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
