// Temporary files that a signal must not leave behind. A file the program writes beside
// its final name (a clip, a save, a run's first lines) is listed here while it exists, so
// that SIGINT, SIGTERM, SIGHUP or SIGQUIT remove it before the program dies; what only
// SIGKILL or a power cut can leave, the next start removes (removeStaleEntries).
#pragma once

#include <functional>
#include <string>

// Installs the removal for SIGINT, SIGTERM, SIGHUP and SIGQUIT, each of them only where
// it still has its default action: a signal the parent ignores (nohup) stays ignored, and
// one a library already answers (a window that turns Ctrl+C into closing itself, which
// ends the program as normal and removes the files on its way) stays that library's.
// The handler removes every listed file, then dies of the signal as it would have.
void removeLeftoversOnSignals();

// While it lives, the file at `path` is listed for removal on those signals. The path
// is kept in a fixed table (a handler may not allocate); a path too long for it or a full
// table leaves the file unlisted, and the next start still finds it by its name.
class Leftover {
public:
    Leftover() = default;
    explicit Leftover(const std::string& path);
    ~Leftover() { release(); }
    Leftover(Leftover&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    Leftover& operator=(Leftover&& other) noexcept;
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;

    // The file is in place under its final name, or gone: no longer the program's to remove.
    void release();
    bool listed() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// Creates a temporary file with `create` (which returns a descriptor, or -1 with errno
// set) and lists `path` at once, with the four signals held meanwhile, so that no signal
// comes between the file's creation and its listing. `path` may be changed by `create`
// (a mkstemp template).
int createListed(std::string& path, Leftover& leftover,
                 const std::function<int(std::string&)>& create);

// Removes the regular files of `folder` whose names `matches` accepts, that have not
// changed for kStaleTemporarySeconds and that `looksOurs` (null: any) accepts, given
// the file opened for reading. A link is never followed, and a file that is not the
// effective user's is left alone.
void removeStaleFiles(const std::string& folder,
                      const std::function<bool(const std::string& name)>& matches,
                      const std::function<bool(int fd)>& looksOurs = nullptr);

// The same for folders: one whose name `matches` accepts goes with its files when every
// entry in it is a regular file that `inside` accepts by name; else it stays whole.
void removeStaleFolders(const std::string& folder,
                        const std::function<bool(const std::string& name)>& matches,
                        const std::function<bool(const std::string& name)>& inside);

// True when `name` is `prefix` followed by exactly six letters or digits (mkstemp's
// names, and the saves' own temporary names).
bool isPrefixAndSixLetters(const std::string& name, const std::string& prefix);
