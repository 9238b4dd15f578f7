// Any bytes as bikehigh.sco: the game loads them or ends with the error it
// promises, and whatever it loads it saves and loads back unchanged.
#include <cmath>
#include <memory>

#include "frontend/records.h"
#include "fuzz_support.h"
#include "game/numbers.h"

namespace {

bool printable(const std::string& text) {
    for (char c : text) {
        if (c < 32 || c > 126) return false;
    }
    return true;
}

// Every record field but the landing, which the file holds rounded.
void expectSameRecords(const GameState& a, const GameState& b) {
    FUZZ_CHECK(a.arcadeHighScore == b.arcadeHighScore, "arcadeHighScore survives a save");
    FUZZ_CHECK(a.simHighScore == b.simHighScore, "simHighScore survives a save");
    FUZZ_CHECK(a.arcadeBestTrickScore == b.arcadeBestTrickScore, "arcadeBestTrickScore");
    FUZZ_CHECK(a.arcadeBestTrickFlips == b.arcadeBestTrickFlips, "arcadeBestTrickFlips");
    FUZZ_CHECK(a.arcadeBestTrickName == b.arcadeBestTrickName, "arcadeBestTrickName");
    FUZZ_CHECK(a.arcadeBestTrickRolls == b.arcadeBestTrickRolls, "arcadeBestTrickRolls");
    FUZZ_CHECK(a.arcadeBestTrickSpin == b.arcadeBestTrickSpin, "arcadeBestTrickSpin");
    FUZZ_CHECK(a.arcadeBestTrickExtras == b.arcadeBestTrickExtras, "arcadeBestTrickExtras");
    FUZZ_CHECK(a.simBestTrickScore == b.simBestTrickScore, "simBestTrickScore");
    FUZZ_CHECK(a.simBestTrickFlips == b.simBestTrickFlips, "simBestTrickFlips");
    FUZZ_CHECK(a.simBestTrickName == b.simBestTrickName, "simBestTrickName");
    FUZZ_CHECK(a.simBestTrickRolls == b.simBestTrickRolls, "simBestTrickRolls");
    FUZZ_CHECK(a.simBestTrickSpin == b.simBestTrickSpin, "simBestTrickSpin");
    FUZZ_CHECK(a.simBestTrickExtras == b.simBestTrickExtras, "simBestTrickExtras");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterFuzzFolder();
    Machine& m = fuzzMachine();
    writeFuzzFile(kRecordsFile, {reinterpret_cast<const char*>(data), size});

    auto g = std::make_unique<GameState>();
    {
        CaughtOutput out;
        try {
            loadRecords(*g, m);
        } catch (const ProgramEnd& end) {
            // Refused: a corrupted file gets the game's own message on the text
            // screen; a missing or short one an error that names the file.
            FUZZ_CHECK(end.status == 1, "a refused records file ends with status 1");
            bool corrupted = end.reason.empty() &&
                             out.text() == std::string(kRecordsCorruptedMessage) + "\n";
            bool named = end.reason.starts_with(std::string(kRecordsFile) + ": ") &&
                         out.text().empty();
            FUZZ_CHECK(corrupted || named, "a refused records file is reported as such");
            return 0;
        }
        FUZZ_CHECK(out.text().empty(), "an accepted records file prints nothing");
    }

    // Accepted: only what the game itself could hold.
    for (const std::string* t : {&g->arcadeBestTrickName, &g->arcadeBestTrickExtras,
                                 &g->simBestTrickName, &g->simBestTrickExtras}) {
        FUZZ_CHECK(printable(*t), "a loaded text holds printable characters only");
    }
    FUZZ_CHECK(std::isfinite(g->simBestTrickLanding), "a loaded landing is a finite number");

    // Saved and loaded again, the records come back as they were, and a second
    // save writes the very same bytes.
    saveRecords(*g, m, g->arcadeHighScore, g->simHighScore);
    std::string first = readFuzzFile(kRecordsFile);
    auto again = std::make_unique<GameState>();
    try {
        loadRecords(*again, m);
    } catch (const ProgramEnd& end) {
        FUZZ_CHECK(false, "the game cannot read back the file it saved");
    }
    expectSameRecords(*g, *again);
    FUZZ_CHECK(again->simBestTrickLanding ==
                   static_cast<float>(saturate32(nearest(g->simBestTrickLanding))),
               "the landing is saved rounded half to even");
    saveRecords(*again, m, again->arcadeHighScore, again->simHighScore);
    FUZZ_CHECK(readFuzzFile(kRecordsFile) == first, "saving what was loaded changes nothing");
    return 0;
}
