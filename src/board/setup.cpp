/*
 * Opens the store, settles the verifiers' options and arranges the wait for a stop signal. A
 * failure comes back as null or false with its cause in the last parameter, so that a caller such
 * as serve can print it and exit. blockStopSignals has to run before other threads are made and
 * before waitForStop.
 */
#include "board/setup.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "board/pg_store.h"
#include "board/sqlite_store.h"

namespace fs = std::filesystem;

namespace board {

namespace {

// With "auto" the probe picks and this cannot fail; an isolation asked for by name must work here,
// and no other is put in its place.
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
    // One byte is held back from the zeroed buffer, so a name cut short still ends in a zero.
    gethostname(buf, sizeof buf - 1);
    return buf;
}

sigset_t stopSignals() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
}

}  // namespace

std::unique_ptr<Store> openStore(const std::string& db, const std::string& data,
                                 std::string& error) {
    try {
        if (!db.empty()) {
            if (db.rfind("postgresql://", 0) != 0 && db.rfind("postgres://", 0) != 0) {
                // The address may hold a password, and callers print this text.
                error = "--db " + withoutPassword(db) + ": give a postgresql:// address";
                return nullptr;
            }
            // A database that cannot be reached is reported within seconds, not after the
            // system's minutes of retries, unless the address or the environment says otherwise.
            setenv("PGCONNECT_TIMEOUT", "10", 0);
            return std::make_unique<PgStore>(db);
        }
        std::error_code e;
        // A folder that is already there is no error.
        fs::create_directories(data, e);
        if (e) {
            error = data + ": " + e.message();
            return nullptr;
        }
        // The players' token hashes and their recordings: the owner's alone.
        chmod(data.c_str(), 0700);
        return std::make_unique<SqliteStore>((fs::path(data) / "board.sqlite").string());
    } catch (const StoreError& err) {
        error = err.what();
        return nullptr;
    }
}

bool verifierOptions(const VerifierSetup& s, VerifierOptions& v, std::string& line) {
    if (access(s.moxyl.c_str(), X_OK) != 0) {
        line = s.moxyl + ": not a program this user may run (--moxyl names the game)";
        return false;
    }
    if (!chooseIsolation(s.isolation, v.isolation, line)) return false;
    v.moxyl = s.moxyl;
    v.limits = s.limits;
    // With a wall limit of 30 seconds and no lease given, the lease is 90 seconds, so it outlasts
    // the run it covers.
    v.leaseSeconds = s.leaseSeconds > 0 ? s.leaseSeconds : s.limits.wallSeconds + 60;
    // Host and process id begin each lease string that claim writes.
    v.worker = hostName() + ":" + std::to_string(getpid());
    return true;
}

void blockStopSignals() {
    sigset_t s = stopSignals();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void waitForStop() {
    // sigwait needs these signals blocked already; one sent before this call stays pending and
    // ends the wait at once.
    sigset_t s = stopSignals();
    int sig = 0;
    sigwait(&s, &sig);
}

}  // namespace board
