/*
 * Runs verifiers against a shared store until told to stop: bad options or a store that will not
 * open end it with status 2 before any thread starts.
 */
#include "board/work.h"

#include <iostream>

#include "board/pg_store.h"

namespace board {

int work(const std::string& db, const VerifierSetup& setup) {
    VerifierOptions v;
    std::string line;
    if (!verifierOptions(setup, v, line)) {
        std::cerr << "moxyl-board: " << line << "\n";
        return 2;
    }
    std::string error;
    std::unique_ptr<Store> store = openStore(db, "", error);
    if (!store) {
        std::cerr << "moxyl-board: " << error << "\n";
        return 2;
    }
    blockStopSignals();
    {
        // In a block of its own, so its destructor waits for the runs under way before "stopped"
        // is printed, while the store still exists.
        VerifyPool pool(*store, v, setup.verifiers);
        std::cout << "moxyl-board: working on " << withoutPassword(db) << " (" << setup.verifiers
                  << " verifiers, worker " << v.worker << ")" << std::endl;
        std::cerr << "moxyl-board: " << line << "; verifying with " << v.moxyl << "\n";
        waitForStop();
    }
    std::cerr << "moxyl-board: stopped\n";
    return 0;
}

}  // namespace board
