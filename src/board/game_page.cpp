#include "board/game_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "board/descriptor.h"
#include "board/digest.h"

namespace board {

namespace {

// Far more than the page's largest file (its WebAssembly, a few hundred KiB).
constexpr off_t kLargestFile = 64 << 20;

const std::map<std::string, std::string>& types() {
    static const std::map<std::string, std::string> t = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
    };
    return t;
}

std::string typeOf(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        auto found = types().find(name.substr(dot));
        if (found != types().end()) return found->second;
    }
    return "application/octet-stream";
}

// A step of a path the page may have: letters, digits, '.', '_' and '-', not beginning
// with '.' (no `..`, no hidden file).
bool plainName(const std::string& step) {
    if (step.empty() || step.front() == '.') return false;
    for (char c : step) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The steps of `rest` (the path after /play/), or nullopt when one is not plain; a path
// that ends in '/' (or is empty) names that folder's index.html.
std::optional<std::vector<std::string>> stepsOf(const std::string& rest) {
    std::vector<std::string> steps;
    std::size_t from = 0;
    while (true) {
        std::size_t slash = rest.find('/', from);
        std::string step = rest.substr(from, slash == std::string::npos ? slash : slash - from);
        if (slash == std::string::npos) {
            steps.push_back(step.empty() ? "index.html" : step);
            break;
        }
        steps.push_back(step);
        from = slash + 1;
    }
    for (const std::string& step : steps)
        if (!plainName(step)) return std::nullopt;
    return steps;
}

// The bytes of the regular file `steps` names under the folder `folderFd`, each step opened
// relative to the one before and never through a symbolic link; nullopt when there is none.
std::optional<std::string> readUnder(int folderFd, const std::vector<std::string>& steps) {
    Descriptor at(::dup(folderFd));
    if (at.fd < 0) return std::nullopt;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        int next =
            ::openat(at.fd, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return std::nullopt;
        ::close(at.fd);
        at.fd = next;
    }
    Descriptor file(
        ::openat(at.fd, steps.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kLargestFile)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

// The text of each inline block `<tag ...>TEXT</tag>` of `html` whose opening tag has no
// src attribute.
std::vector<std::string> inlineBlocks(const std::string& html, const std::string& tag) {
    std::vector<std::string> blocks;
    const std::string open = "<" + tag, close = "</" + tag + ">";
    std::size_t at = html.find(open);
    while (at != std::string::npos) {
        std::size_t end = html.find('>', at);
        std::size_t closing = end == std::string::npos ? end : html.find(close, end);
        if (closing == std::string::npos) break;
        char next = html[at + open.size()];
        bool whole = next == ' ' || next == '>';
        if (whole && html.substr(at, end - at).find(" src=") == std::string::npos)
            blocks.push_back(html.substr(end + 1, closing - end - 1));
        at = html.find(open, whole ? closing + close.size() : at + open.size());
    }
    return blocks;
}

std::string withHashes(std::string policy, const std::string& directive,
                       const std::vector<std::string>& blocks) {
    std::string hashes;
    for (const std::string& b : blocks) hashes += " 'sha256-" + sha256Base64(b) + "'";
    std::size_t at = policy.find(directive);
    if (at == std::string::npos || hashes.empty()) return policy;
    std::size_t end = policy.find(';', at);
    policy.insert(end == std::string::npos ? policy.size() : end, hashes);
    return policy;
}

void notFound(httplib::Response& res) {
    res.status = 404;
    res.set_header("Cache-Control", "no-store");
    res.set_content("{\"error\":\"no such file of the game's page\"}\n", "application/json");
}

}  // namespace

std::string policyForHtml(const std::string& html) {
    std::string policy = withHashes(gamePagePolicy, "script-src", inlineBlocks(html, "script"));
    return withHashes(policy, "style-src", inlineBlocks(html, "style"));
}

int openGamePageFolder(const std::string& folder, std::string& error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "--web " + folder + ": " + std::strerror(errno);
        return -1;
    }
    if (!readUnder(fd, {"index.html"})) {
        ::close(fd);
        error = "--web " + folder + ": no index.html of the game's page there (make web builds it)";
        return -1;
    }
    return fd;
}

void addGamePage(httplib::Server& server, int folderFd) {
    const std::string base = gamePagePath;
    server.Get(
        base.substr(0, base.size() - 1),
        [base](const httplib::Request&, httplib::Response& res) { res.set_redirect(base, 301); });
    // GET (and HEAD, which the library answers from the same handler without the body).
    server.Get(base + "(.*)", [folderFd](const httplib::Request& req, httplib::Response& res) {
        auto steps = stepsOf(req.matches[1]);
        auto bytes = steps ? readUnder(folderFd, *steps) : std::nullopt;
        if (!bytes) return notFound(res);
        const std::string type = typeOf(steps->back());
        res.set_header("Content-Security-Policy", type.rfind("text/html", 0) == 0
                                                      ? policyForHtml(*bytes)
                                                      : std::string(gamePagePolicy));
        // Asked again each time: the page's service worker keeps what plays offline.
        res.set_header("Cache-Control", "no-cache");
        res.set_content(std::move(*bytes), type);
    });
    auto refuse = [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "GET, HEAD");
        res.set_content("{\"error\":\"the game's page is only read (GET, HEAD)\"}\n",
                        "application/json");
    };
    const std::string all = base.substr(0, base.size() - 1) + "(/.*)?";
    server.Post(all, refuse);
    server.Put(all, refuse);
    server.Delete(all, refuse);
    server.Patch(all, refuse);
    server.Options(all, refuse);
}

}  // namespace board
