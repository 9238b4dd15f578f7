// A real moxyl-board, started by the test on a free loopback port with a data folder of
// its own, stopped (or killed) by it; and the requests the tests make of it.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/sandbox.h"

// A program the test started and ends: SIGTERM (and its exit status) or SIGKILL.
class Child {
public:
    ~Child() { stop(); }
    int stop();      // SIGTERM, and its exit status
    void kill9();    // SIGKILL, at once
    bool running();  // not ended yet
    pid_t pid() const { return pid_; }

protected:
    pid_t pid_ = -1;
};

class BoardServer : public Child {
public:
    // `moxyl-board serve --data DATA --listen 127.0.0.1:0 --moxyl MOXYL ARGS...`
    BoardServer(std::string data, std::string moxyl, std::vector<std::string> args = {});
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    void start();  // and wait until it serves
    int port() const { return port_; }
    httplib::Client client() const;
    const std::string& log() const;  // what it wrote on stderr so far

private:
    std::string data_, moxyl_, logFile_;
    std::vector<std::string> args_;
    int port_ = 0;
    mutable std::string log_;
};

// A real `moxyl-board work --db DB --moxyl MOXYL ARGS...`: verifiers alone.
class BoardWorker : public Child {
public:
    BoardWorker(const std::string& db, const std::string& moxyl, const std::string& logFile,
                std::vector<std::string> args = {});
    BoardWorker(const BoardWorker&) = delete;
    BoardWorker& operator=(const BoardWorker&) = delete;
};

// The requests of the tests, each giving the status and the body as JSON (null if none).
struct Reply {
    int status = 0;  // 0: no answer
    nlohmann::json body;
    std::string text;
};
Reply newPlayer(const BoardServer& s, const std::string& name);
Reply submit(const BoardServer& s, const std::string& token, const std::string& recording);
Reply get(const BoardServer& s, const std::string& path);

// Waits (up to `seconds`) until run `id` is verified or rejected; its last state.
nlohmann::json waitForVerdict(const BoardServer& s, std::int64_t id, int seconds = 60);
// Waits (up to `seconds`) for the clip of verified run `id`: the clip (200), or the 404 of a
// run the log says has none.
Reply waitForClip(const BoardServer& s, std::int64_t id, int seconds = 120);

// The isolations this machine allows, best first; one line on standard output for each other.
std::vector<board::Isolation> isolationsHere();

// `s` as one word of a shell command.
std::string shellQuoted(const std::string& s);

// The test's sandbox limits for the verifier: under the sanitizers no address-space limit
// (their shadow memory reserves terabytes).
std::vector<std::string> realVerifierArgs();
