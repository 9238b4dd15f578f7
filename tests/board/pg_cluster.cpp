/*
 * Runs a throwaway PostgreSQL server for the tests, reached through a Unix socket in its own
 * temporary folder. Construction makes the folder, fills it with initdb and starts the server;
 * tests then ask for fresh databases by URI, and destruction stops the server and removes the
 * folder. Shell commands share one runner, which throws with the logs when one fails.
 */
#include "board/pg_cluster.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <pqxx/pqxx>
#include <stdexcept>

#include "board/board_server.h"
#include "scratch_folder.h"

namespace {

const std::string bin = "/usr/lib/postgresql/15/bin/";

// As root, the cluster's programs run as `nobody`.
std::string asOwner() {
    // PostgreSQL's programs refuse to run as root; for other users the prefix is empty.
    if (geteuid() != 0) return "";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        throw std::runtime_error("PgCluster: running as root, and there is no user nobody");
    return "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
           " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
}

}  // namespace

std::string PgCluster::missing() {
    for (const char* p : {"initdb", "pg_ctl", "postgres"})
        if (access((bin + p).c_str(), X_OK) != 0)
            return bin + p + " is not installed (postgresql-15)";
    return "";
}

PgCluster& PgCluster::shared() {
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster() {
    // Short, for the socket's path (at most 107 bytes).
    char name[] = "/tmp/moxyl-pg-XXXXXX";
    // mkdtemp writes the final name into the array and lets only the owner in, hence the chown
    // below.
    if (!mkdtemp(name)) throw std::runtime_error("PgCluster: cannot make a folder in /tmp");
    folder_ = name;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody && chown(name, nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("PgCluster: cannot give " + folder_ + " to nobody");
    }
    run(bin + "initdb -D " + shellQuoted(folder_ + "/data") +
            " -U board -A trust -E UTF8 --locale=C -N",
        "initdb");
    start();
}

PgCluster::~PgCluster() {
    if (running_) stop();
    std::error_code e;
    std::filesystem::remove_all(folder_, e);
}

// Starts from / because nobody may have no access to the current folder.
void PgCluster::run(const std::string& command, const char* what) {
    std::string log = folder_ + "/" + what + ".log";
    std::string line = "cd / && " + asOwner() + command + " >" + shellQuoted(log) + " 2>&1";
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error(std::string("PgCluster: ") + what + " failed:\n" + readBytes(log) +
                                 readBytes(folder_ + "/server.log"));
}

// With -w, pg_ctl returns once the server is ready, or fails after 60 seconds.
void PgCluster::start() {
    // fsync off: the tests stop the server at once but never the machine.
    run(bin + "pg_ctl -D " + shellQuoted(folder_ + "/data") + " -l " +
            shellQuoted(folder_ + "/server.log") + " -w -t 60 -o " +
            shellQuoted("-k " + folder_ +
                        " -c listen_addresses='' -c fsync=off -c max_connections=200") +
            " start",
        "start");
    running_ = true;
}

void PgCluster::stop() {
    // Cleared first, so a stop that throws is not tried again by the destructor.
    running_ = false;
    run(bin + "pg_ctl -D " + shellQuoted(folder_ + "/data") + " -m immediate -w stop", "stop");
}

std::string PgCluster::uri(const std::string& database) const {
    // A host that begins with a slash is taken as the socket's folder.
    return "postgresql:///" + database + "?host=" + folder_ + "&user=board";
}

std::string PgCluster::newDatabase() {
    std::string name = "board" + std::to_string(++databases_);
    pqxx::connection c(uri("postgres"));
    // CREATE DATABASE cannot run inside a transaction block.
    pqxx::nontransaction w(c);
    w.exec("CREATE DATABASE " + w.quote_name(name));
    return uri(name);
}
