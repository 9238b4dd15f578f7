#include "machine/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "machine/files.h"

namespace {

constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A clip or two, a save and a run's first lines are the most a program has at once.
constexpr int kSlots = 32;
enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
// Fixed storage: the handler reads it without a lock and without allocating.
Slot slots[kSlots];

extern "C" void removeListedAndDie(int signal) {
    for (Slot& s : slots) {
        if (s.state.load(std::memory_order_acquire) == kListed) ::unlink(s.path);
    }
    // The action was reset to the default as the handler began, and the signal is held
    // until it returns: it then ends the program as it would have without us.
    ::raise(signal);
}

sigset_t fourSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    return set;
}

// An entry of `dir` as it is, a link not followed: a regular file or folder of the
// effective user's that has not changed for a minute.
bool staleOwnEntry(int dir, const char* name, bool folder, struct stat& st) {
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != ::geteuid()) return false;
    return std::time(nullptr) - st.st_mtime >= kStaleTemporarySeconds;
}

std::vector<std::string> entriesOf(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

void removeLeftoversOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeListedAndDie;
    action.sa_mask = fourSignals();  // one removal at a time
    action.sa_flags = SA_RESETHAND;
    for (int s : kSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        ::sigaction(s, &action, nullptr);
    }
}

Leftover::Leftover(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int free = kFree;
        if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(kListed, std::memory_order_release);
        slot_ = i;
        return;
    }
}

Leftover& Leftover::operator=(Leftover&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void Leftover::release() {
    if (slot_ < 0) return;
    slots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

int createListed(std::string& path, Leftover& leftover,
                 const std::function<int(std::string&)>& create) {
    const sigset_t held = fourSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    const int fd = create(path);
    const int cause = errno;
    if (fd >= 0) leftover = Leftover(path);
    // A signal that came meanwhile is taken now, and finds the file listed.
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = cause;
    return fd;
}

bool isPrefixAndSixLetters(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

void removeStaleFiles(const std::string& folder,
                      const std::function<bool(const std::string& name)>& matches,
                      const std::function<bool(int fd)>& looksOurs) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    for (const std::string& name : entriesOf(dir)) {
        struct stat st {};
        if (!matches(name) || !staleOwnEntry(fd, name.c_str(), false, st)) continue;
        if (looksOurs) {
            const int file =
                ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file < 0) continue;
            struct stat opened {};
            const bool same = ::fstat(file, &opened) == 0 && opened.st_ino == st.st_ino &&
                              opened.st_dev == st.st_dev;
            const bool ours = same && looksOurs(file);
            ::close(file);
            if (!ours) continue;
        }
        ::unlinkat(fd, name.c_str(), 0);
    }
    ::closedir(dir);
}

void removeStaleFolders(const std::string& folder,
                        const std::function<bool(const std::string& name)>& matches,
                        const std::function<bool(const std::string& name)>& inside) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    for (const std::string& name : entriesOf(dir)) {
        struct stat st {};
        if (!matches(name) || !staleOwnEntry(fd, name.c_str(), true, st)) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        DIR* content = ::fdopendir(sub);
        if (!content) {
            ::close(sub);
            continue;
        }
        std::vector<std::string> names = entriesOf(content);
        bool onlyOurs = true;
        for (const std::string& n : names) {
            struct stat in {};
            onlyOurs = onlyOurs && inside(n) &&
                       ::fstatat(sub, n.c_str(), &in, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(in.st_mode);
        }
        if (onlyOurs) {
            for (const std::string& n : names) ::unlinkat(sub, n.c_str(), 0);
        }
        ::closedir(content);
        // A folder that still holds something not ours refuses to go.
        if (onlyOurs) ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(dir);
}
