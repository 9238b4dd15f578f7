#include "board/serve.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "board/connection_queue.h"
#include "board/page.h"
#include "board/sqlite_store.h"
#include "board/verify_pool.h"

namespace fs = std::filesystem;

namespace board {

namespace {

bool splitListen(const std::string& listen, std::string& host, int& port) {
    std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::string p = listen.substr(colon + 1);
    if (host.empty() || p.empty() || p.size() > 5 ||
        p.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(p);
    return port <= 65535;
}

bool chooseIsolation(const std::string& wanted, Isolation& isolation, std::string& line) {
    if (wanted == "auto") {
        std::string note;
        isolation = probeIsolation(note);
        line = std::string("verifiers isolated by ") + isolationName(isolation) +
               (note.empty() ? "" : " (" + note + ")");
        return true;
    }
    std::string why;
    if (!parseIsolation(wanted, isolation)) {
        line = "--isolation: " + wanted + " is not auto, bubblewrap, namespaces or seccomp";
        return false;
    }
    if (!isolationWorks(isolation, why)) {
        line = std::string("--isolation ") + wanted + " does not work here: " + why;
        return false;
    }
    line = std::string("verifiers isolated by ") + isolationName(isolation);
    return true;
}

std::string hostName() {
    char buf[256] = {};
    gethostname(buf, sizeof buf - 1);
    return buf;
}

}  // namespace

int serve(const ServeOptions& o) {
    std::string host;
    int port = 0;
    if (!splitListen(o.listen, host, port)) {
        std::cerr << "moxyl-board: --listen " << o.listen << ": give HOST:PORT\n";
        return 2;
    }
    if (access(o.moxyl.c_str(), X_OK) != 0) {
        std::cerr << "moxyl-board: " << o.moxyl << ": not a program this user may run"
                  << " (--moxyl names the game)\n";
        return 2;
    }
    std::error_code e;
    fs::create_directories(o.data, e);
    if (e) {
        std::cerr << "moxyl-board: " << o.data << ": " << e.message() << "\n";
        return 2;
    }
    // The players' token hashes and their recordings: the owner's alone.
    chmod(o.data.c_str(), 0700);
    Isolation isolation;
    std::string isolationLine;
    if (!chooseIsolation(o.isolation, isolation, isolationLine)) {
        std::cerr << "moxyl-board: " << isolationLine << "\n";
        return 2;
    }

    std::unique_ptr<SqliteStore> store;
    try {
        store = std::make_unique<SqliteStore>((fs::path(o.data) / "board.sqlite").string());
    } catch (const StoreError& err) {
        std::cerr << "moxyl-board: " << err.what() << "\n";
        return 2;
    }

    // SIGTERM and SIGINT reach the one thread that waits for them; every thread made
    // from here on has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    VerifierOptions v;
    v.moxyl = o.moxyl;
    v.isolation = isolation;
    v.limits = o.limits;
    v.leaseSeconds = o.leaseSeconds > 0 ? o.leaseSeconds : o.limits.wallSeconds + 60;
    v.worker = hostName() + ":" + std::to_string(getpid());
    auto pool = std::make_unique<VerifyPool>(*store, v, o.verifiers);

    httplib::Server server;
    server.new_task_queue = [&o] {
        return new ConnectionQueue(static_cast<std::size_t>(o.connections),
                                   static_cast<std::size_t>(o.waiting));
    };
    server.set_payload_max_length(o.api.recordingBytes);
    server.set_read_timeout(o.readSeconds, 0);
    server.set_write_timeout(o.writeSeconds, 0);
    server.set_keep_alive_timeout(o.keepAliveSeconds);
    server.set_keep_alive_max_count(100);
    // Before a body is read: a connection turned away is answered 503, and a body without
    // its length is refused, since this version of the library would take a chunked body
    // of any size into memory before the payload limit could stop it.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        auto refuse = [&res](int status, const char* error) {
            res.status = status;
            res.set_header("Connection", "close");
            res.set_content(std::string("{\"error\":\"") + error + "\"}\n", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        };
        if (ConnectionQueue::shedding()) {
            res.set_header("Retry-After", "5");
            return refuse(503, "the board is busy; try again soon");
        }
        if (req.has_header("Transfer-Encoding"))
            return refuse(411, "send the body with its Content-Length");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    Api api{*store, o.api, [&pool] { pool->poke(); }};
    addRoutes(server, api);
    addPage(server);

    int bound =
        port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        std::cerr << "moxyl-board: cannot listen on " << o.listen << "\n";
        return 2;
    }
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "moxyl-board: serving http://" << shown << ":" << bound << "/ (data " << o.data
              << ", " << o.verifiers << " verifiers)" << std::endl;
    std::cerr << "moxyl-board: " << isolationLine << "; verifying with " << o.moxyl << "\n";

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    bool ok = server.listen_after_bind();
    if (!ok) {
        // Listening ended on its own (not by a signal): wake the stopper so it can end too.
        kill(getpid(), SIGTERM);
    }
    stopper.join();
    pool.reset();
    std::cerr << "moxyl-board: stopped\n";
    return 0;
}

}  // namespace board
