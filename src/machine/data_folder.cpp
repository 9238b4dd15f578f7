/*
 * Reads and saves named files through one interface, backed by a folder on disk or by a map in
 * memory, as fixed by the factory that made the object. Both kinds record in seen_ the bytes that
 * last passed through read or a save, so a caller can later compare them with what peek finds.
 */
#include "machine/data_folder.h"

#include <utility>

#include "machine/files.h"

DataFolder DataFolder::onDisk(std::string path, std::string shownPrefix) {
    DataFolder folder;
    folder.path_ = std::move(path);
    folder.shownPrefix_ = std::move(shownPrefix);
    return folder;
}

DataFolder DataFolder::onDisk(const std::string& path) {
    // An empty path stays empty, since a lone "/" would name the root; "data" becomes "data/", and
    // "data/" is kept.
    std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    return onDisk(path, prefix);
}

DataFolder DataFolder::inMemory(std::map<std::string, std::string> files) {
    DataFolder folder;
    folder.inMemory_ = true;
    folder.files_ = std::move(files);
    return folder;
}

std::string DataFolder::pathOf(std::string_view name) const {
    if (inMemory_) return {};
    if (path_.empty() || path_.back() == '/') return path_ + std::string(name);
    return path_ + "/" + std::string(name);
}

std::string DataFolder::shown(std::string_view name) const {
    return shownPrefix_ + std::string(name);
}

std::optional<std::string> DataFolder::peek(const std::string& name, std::string& error) const {
    if (!inMemory_) return readWholeFile(pathOf(name), error);
    auto found = files_.find(name);
    if (found == files_.end()) {
        error = "No such file or directory";
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> DataFolder::read(const std::string& name, std::string& error) {
    std::optional<std::string> bytes = peek(name, error);
    // A failed read leaves the earlier record in place.
    if (bytes) seen_[name] = *bytes;
    return bytes;
}

bool DataFolder::save(const std::string& name, const std::string& bytes, std::string& error) {
    if (inMemory_) {
        files_[name] = bytes;
    } else if (!saveFileAtomically(pathOf(name), bytes, error)) {
        // Returns before seen_ changes, so lastSeen still gives the bytes from before the failed
        // save.
        return false;
    }
    seen_[name] = bytes;
    return true;
}

bool DataFolder::savePrivate(const std::string& name, const std::string& bytes,
                             std::string& error) {
    if (inMemory_) {
        // The map holds no file modes, so in memory this equals save.
        files_[name] = bytes;
    } else if (!savePrivateFileAtomically(pathOf(name), bytes, error)) {
        return false;
    }
    seen_[name] = bytes;
    return true;
}

std::optional<std::string> DataFolder::lastSeen(const std::string& name) const {
    auto found = seen_.find(name);
    // A file seen empty gives an empty string, not nullopt.
    if (found == seen_.end()) return std::nullopt;
    return found->second;
}

void DataFolder::setLastSeen(const std::string& name, std::optional<std::string> bytes) {
    if (bytes) {
        seen_[name] = std::move(*bytes);
    } else {
        // Forgets the name, so a nullopt taken from lastSeen can be put back unchanged.
        seen_.erase(name);
    }
}
