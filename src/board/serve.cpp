#include "board/serve.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "board/connection_queue.h"
#include "board/game_page.h"
#include "board/page.h"
#include "board/pg_store.h"
#include "board/verifier_process.h"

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

}  // namespace

int serve(const ServeOptions& o) {
    std::string host;
    int port = 0;
    if (!splitListen(o.listen, host, port)) {
        std::cerr << "moxyl-board: --listen " << o.listen << ": give HOST:PORT\n";
        return 2;
    }
    VerifierOptions v;
    std::string isolationLine;
    if (!verifierOptions(o.verify, v, isolationLine)) {
        std::cerr << "moxyl-board: " << isolationLine << "\n";
        return 2;
    }
    std::string storeError;
    std::unique_ptr<Store> store = openStore(o.db, o.data, storeError);
    if (!store) {
        std::cerr << "moxyl-board: " << storeError << "\n";
        return 2;
    }
    int webFd = -1;
    if (!o.web.empty()) {
        std::string webError;
        webFd = openGamePageFolder(o.web, webError);
        if (webFd < 0 && o.webGiven) {
            std::cerr << "moxyl-board: " << webError << "\n";
            return 2;
        }
        if (webFd < 0)
            std::cerr << "moxyl-board: the game's page is not served: " << webError << "\n";
    }
    blockStopSignals();
    // Before any thread of this process is made, and with no connection to the store open
    // (a database connection is not to be shared across a fork): the verifiers' process is
    // forked from it. The store was opened above to report what is wrong with it at once.
    store.reset();
    std::atomic<bool> verifiersEnded{false};
    std::atomic<Store*> reading{nullptr};  // the store as open again below
    VerifierProcess verifiers;
    std::string verifiersError;
    if (!verifiers.start(
            o.db, o.data, v, o.verify.verifiers, 
            [&reading] {
                // A board read before the store was open again is read afresh anyway.
                if (Store* s = reading) s->bestsChangedElsewhere();
            },
            [&verifiersEnded] {
                // No verdicts would come: the server stops rather than queue runs for none.
                std::cerr << "moxyl-board: the verifiers' process ended; stopping\n";
                verifiersEnded = true;
                kill(getpid(), SIGTERM);
            },
            verifiersError)) {
        std::cerr << "moxyl-board: " << verifiersError << "\n";
        return 2;
    }
    store = openStore(o.db, o.data, storeError);
    if (!store) {
        std::cerr << "moxyl-board: " << storeError << "\n";
        verifiers.stop();
        return 2;
    }
    reading = store.get();

    httplib::Server server;
    std::atomic<ConnectionQueue*> connections{nullptr};
    server.new_task_queue = [&o, &connections] {
        auto* queue = new ConnectionQueue(static_cast<std::size_t>(o.connections),
                                          static_cast<std::size_t>(o.waiting));
        connections = queue;
        return queue;
    };
    server.set_payload_max_length(o.api.recordingBytes);
    server.set_read_timeout(o.readSeconds, 0);
    server.set_write_timeout(o.writeSeconds, 0);
    server.set_keep_alive_timeout(o.keepAliveSeconds);
    server.set_keep_alive_max_count(100);
    // A reply goes out in more than one write (headers, then body): without this, the body
    // of every reply but a connection's first waits for the client's delayed ACK (40 ms).
    server.set_tcp_nodelay(true);
    // Before a body is read: a connection turned away is answered 503, and a body without
    // its length is refused, since this version of the library would take a chunked body
    // of any size into memory before the payload limit could stop it.
    server.set_pre_routing_handler([&connections](const httplib::Request& req,
                                                  httplib::Response& res) {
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
        // A flood's connections kept open would hold every thread for a hundred requests
        // each while a board reader's connection waits for one.
        if (ConnectionQueue* queue = connections; queue && queue->crowded())
            res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    ApiLimits limits = o.api;
    limits.storingAtOnce = std::max<std::size_t>(1, static_cast<std::size_t>(o.connections) / 4);
    Api api{*store, limits, [&verifiers] { verifiers.poke(); }};
    addRoutes(server, api);
    addPage(server, webFd >= 0);
    if (webFd >= 0) addGamePage(server, webFd);

    int bound =
        port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        std::cerr << "moxyl-board: cannot listen on " << o.listen << "\n";
        verifiers.stop();
        return 2;
    }
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "moxyl-board: serving http://" << shown << ":" << bound << "/ ("
              << (o.db.empty() ? "data " + o.data : "database " + withoutPassword(o.db)) << ", "
              << o.verify.verifiers << " verifiers)" << std::endl;
    std::cerr << "moxyl-board: " << isolationLine << "; verifying with " << v.moxyl << "\n";
    if (webFd >= 0)
        std::cerr << "moxyl-board: the game's page from " << o.web << " at " << gamePagePath
                  << "\n";

    std::thread stopper([&] {
        waitForStop();
        server.stop();
    });
    bool ok = server.listen_after_bind();
    if (!ok) {
        // Listening ended on its own (not by a signal): wake the stopper so it can end too.
        kill(getpid(), SIGTERM);
    }
    stopper.join();
    bool verifiersStopped = verifiers.stop();
    if (webFd >= 0) ::close(webFd);
    std::cerr << "moxyl-board: stopped\n";
    return verifiersStopped && !verifiersEnded ? 0 : 1;
}

}  // namespace board
