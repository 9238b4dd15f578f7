/*
 * Runs moxyl-board as a child process and talks to it over HTTP on loopback. Constructing a server
 * starts the process, takes the port from the first line it prints and gathers its stderr in a log
 * file; a worker starts the same way but has no port. The request helpers make a new client for
 * each call and turn the answer into a Reply, and the wait functions poll through them until a
 * deadline. Stopping or killing a child resets its pid to -1, so doing it again does nothing.
 */
#include "board/board_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "scratch_folder.h"

BoardServer::BoardServer(std::string data, std::string moxyl, std::vector<std::string> args)
    : data_(std::move(data)), moxyl_(std::move(moxyl)), args_(std::move(args)) {
    // Beside the data folder, not in it, so the log can still be written when a test fills the
    // disk that holds the data.
    logFile_ = data_ + ".log";
    start();
}

namespace {

// `words` as a child with its stderr appended to `logFile`; its stdout's first line read.
pid_t spawn(std::vector<std::string> words, const std::string& logFile, std::string& firstLine) {
    int out[2];
    if (pipe(out) != 0) return -1;
    std::vector<char*> argv;
    // The pointers lead into `words`, this function's own copy, which must stay unchanged until
    // execv has used them.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        // Appended to, so a server started again on the same data keeps the log of its earlier
        // run.
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(log, 2);
        close(out[0]);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held this end open, a child that died without printing a newline would
    // leave the read below waiting for ever.
    close(out[1]);
    char c;
    while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') firstLine += c;
    close(out[0]);
    return pid;
}

int ended(pid_t pid, int sig) {
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    // As a shell reports it: an exit code as it is, a death by signal as 128 plus its number, so
    // SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Apart from the constructor because ASSERT macros return from the function, which a constructor
// does not allow. Port 0 lets the system choose a free one, so port_ can differ after each start.
void BoardServer::start() {
    std::vector<std::string> words = {MOXYL_BOARD_BINARY, "serve",       "--data",  data_,
                                      "--listen",         "127.0.0.1:0", "--moxyl", moxyl_};
    words.insert(words.end(), args_.begin(), args_.end());
    // Its first line names the port it got.
    std::string line;
    pid_ = spawn(words, logFile_, line);
    ASSERT_GE(pid_, 0);
    auto at = line.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << "moxyl-board did not start: " << line << "\n" << log();
    port_ = std::stoi(line.substr(at + 10));
}

int Child::stop() {
    if (pid_ <= 0) return -1;
    int status = ended(pid_, SIGTERM);
    pid_ = -1;
    return status;
}

void Child::kill9() {
    if (pid_ <= 0) return;
    ended(pid_, SIGKILL);
    pid_ = -1;
}

bool Child::running() {
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

httplib::Client BoardServer::client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(20);
    return c;
}

const std::string& BoardServer::log() const {
    // Read anew on each call into the one log_, so a reference from an earlier call shows the new
    // text too.
    log_ = readBytes(logFile_);
    return log_;
}

BoardWorker::BoardWorker(const std::string& db, const std::string& moxyl,
                         const std::string& logFile, std::vector<std::string> args) {
    std::vector<std::string> words = {MOXYL_BOARD_BINARY, "work", "--db", db, "--moxyl", moxyl};
    words.insert(words.end(), args.begin(), args.end());
    std::string line;
    pid_ = spawn(words, logFile, line);
    EXPECT_NE(line.find("working on"), std::string::npos)
        << "moxyl-board work did not start: " << line << "\n"
        << readBytes(logFile);
}

namespace {

Reply replyOf(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.text = r->body;
    // With exceptions off, a body that is not JSON (a GIF, a page) comes back discarded and is
    // turned into null; `text` still holds it.
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    if (out.body.is_discarded()) out.body = nullptr;
    return out;
}

}  // namespace

Reply newPlayer(const BoardServer& s, const std::string& name) {
    return replyOf(s.client().Post("/api/v1/players", nlohmann::json{{"name", name}}.dump(),
                                   "application/json"));
}

Reply submit(const BoardServer& s, const std::string& token, const std::string& recording) {
    httplib::Headers h = {{"Authorization", "Bearer " + token}};
    return replyOf(s.client().Post("/api/v1/runs", h, recording, "text/plain"));
}

Reply get(const BoardServer& s, const std::string& path) {
    return replyOf(s.client().Get(path.c_str()));
}

nlohmann::json waitForVerdict(const BoardServer& s, std::int64_t id, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    nlohmann::json last;
    while (std::chrono::steady_clock::now() < end) {
        Reply r = get(s, "/api/v1/runs/" + std::to_string(id));
        if (r.status == 200) {
            last = r.body;
            if (last["state"] == "verified" || last["state"] == "rejected") return last;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Time ran out: the last record read, or null if no request gave 200, so callers must check
    // the state.
    return last;
}

Reply waitForClip(const BoardServer& s, std::int64_t id, int seconds) {
    const std::string path = "/runs/" + std::to_string(id) + ".gif";
    const std::string none = "run " + std::to_string(id) + ": no clip";
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Reply r = get(s, path);
    // A 404 may only mean that the clip is not made yet, so the log decides when to give up. Any
    // other status, even 0 for no answer, ends the wait.
    while (r.status == 404 && s.log().find(none) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r = get(s, path);
    }
    return r;
}

std::vector<board::Isolation> isolationsHere() {
    std::vector<board::Isolation> here;
    for (board::Isolation i :
         {board::Isolation::bubblewrap, board::Isolation::namespaces, board::Isolation::seccomp}) {
        std::string why;
        if (board::isolationWorks(i, why))
            here.push_back(i);
        else
            std::cout << "not tried under " << board::isolationName(i) << ": " << why << "\n";
    }
    return here;
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// GCC defines __SANITIZE_ADDRESS__, Clang answers through __has_feature. That test is nested
// because a preprocessor without __has_feature could not parse it in the same condition.
std::vector<std::string> realVerifierArgs() {
#if defined(__SANITIZE_ADDRESS__)
    return {"--memory-mib", "0"};
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return {"--memory-mib", "0"};
#else
    return {};
#endif
#else
    return {};
#endif
}
