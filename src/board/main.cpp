// moxyl-board: the verified board. `serve` answers the API and verifies each submitted run
// with `moxyl --verify` in a sandboxed child; the board ranks only what it reproduced.
// `work` runs verifiers alone for a board kept in PostgreSQL.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "board/sandbox.h"
#include "board/serve.h"
#include "board/work.h"

namespace fs = std::filesystem;

namespace {

// board/ in the game's user data folder: $XDG_DATA_HOME/moxyl, else ~/.local/share/moxyl.
std::string defaultData() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return (fs::path(xdg) / "moxyl" / "board").string();
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return (fs::path(home) / ".local/share/moxyl/board").string();
    return "board";
}

// The game's page beside this program: web/ there, else web/ beside its folder (the build
// tree, where `make web` fills build/web and this program is in build/release). Empty if
// neither holds an index.html.
std::string defaultWeb() {
    std::error_code e;
    fs::path self = fs::read_symlink("/proc/self/exe", e);
    if (e) return "";
    for (const fs::path& folder :
         {self.parent_path() / "web", self.parent_path().parent_path() / "web"})
        if (fs::is_regular_file(folder / "index.html", e)) return folder.string();
    return "";
}

// The game beside this program, else the one on PATH.
std::string defaultMoxyl() {
    std::error_code e;
    fs::path self = fs::read_symlink("/proc/self/exe", e);
    if (!e) {
        fs::path beside = self.parent_path() / "moxyl";
        if (access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    std::string found = board::findInPath("moxyl");
    if (!found.empty()) return found;
    return "moxyl";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"moxyl-board: a board of runs that the game itself has verified"};
    app.require_subcommand(1);
    board::ServeOptions o;
    o.data = defaultData();
    board::VerifierSetup& v = o.verify;
    v.moxyl = defaultMoxyl();
    std::size_t memoryMiB = v.limits.memoryBytes >> 20;
    auto* serve = app.add_subcommand("serve", "answer the board's API and verify submitted runs");
    auto* work = app.add_subcommand("work", "verify the runs of a shared (PostgreSQL) board");
    serve->add_option("--data", o.data, "the board's folder (board.sqlite)")->capture_default_str();
    // From the environment too, so that a password need not show in the process list.
    serve
        ->add_option("--db", o.db,
                     "a PostgreSQL board shared with other processes, postgresql://...")
        ->envname("MOXYL_BOARD_DB");
    work->add_option("--db", o.db, "the PostgreSQL board to verify for, postgresql://...")
        ->envname("MOXYL_BOARD_DB")
        ->required();
    auto* web = serve->add_option("--web", o.web,
                                  "the game's page to serve at /play/ (the folder make web fills)");
    serve->add_option("--listen", o.listen, "HOST:PORT to listen on (port 0: any free one)")
        ->capture_default_str();
    for (CLI::App* c : {serve, work}) {
        c->add_option("--verifiers", v.verifiers, "runs verified at once")
            ->check(CLI::Range(1, 256))
            ->capture_default_str();
        c->add_option("--moxyl", v.moxyl, "the game that verifies (moxyl --verify FILE)")
            ->capture_default_str();
        c->add_option("--isolation", v.isolation, "auto, bubblewrap, namespaces or seccomp")
            ->capture_default_str();
        c->add_option("--cpu-seconds", v.limits.cpuSeconds, "a verifier's CPU time")
            ->check(CLI::Range(1, 3600))
            ->capture_default_str();
        c->add_option("--wall-seconds", v.limits.wallSeconds,
                      "a verifier's time before it is killed")
            ->check(CLI::Range(1, 3600))
            ->capture_default_str();
        c->add_option("--memory-mib", memoryMiB, "a verifier's address space (0: no limit)")
            ->capture_default_str();
        c->add_option("--lease-seconds", v.leaseSeconds,
                      "how long a run stays a verifier's (0: the wall-clock limit and a minute)")
            ->check(CLI::Range(0, 86400));
    }
    serve
        ->add_option("--max-queued", o.api.maxQueued,
                     "runs waiting beyond which submissions get 503")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    serve->add_option("--runs-per-minute", o.api.runsPerMinute, "a player's submissions a minute")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    serve
        ->add_option("--players-per-minute", o.api.playersPerMinute,
                     "new players an address a minute")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    serve
        ->add_option("--trusted-proxy", o.api.trustedProxies,
                     "a proxy's address whose X-Real-IP names the client (nginx in front)")
        ->take_all();
    serve->add_option("--connections", o.connections, "connections served at once")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str();
    serve->add_option("--waiting", o.waiting, "connections waiting beyond which they get 503")
        ->check(CLI::Range(1, 65536))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    o.webGiven = web->count() > 0;
    if (!o.webGiven) o.web = defaultWeb();
    v.limits.memoryBytes = memoryMiB << 20;
    // A burst of twice a minute's share.
    o.api.runsBurst = 2 * o.api.runsPerMinute;
    o.api.playersBurst = 2 * o.api.playersPerMinute;
    std::error_code e;
    fs::path moxyl = fs::absolute(v.moxyl, e);
    if (!e) v.moxyl = moxyl.string();
    if (*serve) return board::serve(o);
    if (*work) return board::work(o.db, v);
    return 2;
}
