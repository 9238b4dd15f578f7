// A real PostgreSQL 15 cluster for the tests, nothing mocked: made by initdb in a folder of
// its own, listening only on a unix socket in that folder, run by an unprivileged user when
// the tests run as root (PostgreSQL refuses root), stopped and removed at the end.
#pragma once

#include <memory>
#include <string>

class PgCluster {
public:
    // Why the tests cannot have one here (its programs are not installed), or empty.
    static std::string missing();
    // One cluster for the whole test program, started when first asked for.
    static PgCluster& shared();

    PgCluster();  // initdb and start; throws std::runtime_error with PostgreSQL's log
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new, empty database, as a postgresql:// address.
    std::string newDatabase();
    std::string uri(const std::string& database) const;

    void stop();   // at once, as a crash would
    void start();  // again, on the same data

private:
    void run(const std::string& command, const char* what);
    std::string folder_;
    int databases_ = 0;
    bool running_ = false;
};
