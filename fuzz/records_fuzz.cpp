// Any bytes as bikehigh.sco: the game loads them or ends with the error it
// promises, and whatever it loads it saves and loads back unchanged.
#include <cmath>
#include <memory>

#include "fuzz_support.h"
#include "screens/records.h"
#include "state/numbers.h"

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
    FUZZ_CHECK(a.arcadeBestTrick.score == b.arcadeBestTrick.score, "arcadeBestTrickScore");
    FUZZ_CHECK(a.arcadeBestTrick.flips == b.arcadeBestTrick.flips, "arcadeBestTrickFlips");
    FUZZ_CHECK(a.arcadeBestTrick.name == b.arcadeBestTrick.name, "arcadeBestTrickName");
    FUZZ_CHECK(a.arcadeBestTrick.rolls == b.arcadeBestTrick.rolls, "arcadeBestTrickRolls");
    FUZZ_CHECK(a.arcadeBestTrick.spin == b.arcadeBestTrick.spin, "arcadeBestTrickSpin");
    FUZZ_CHECK(a.arcadeBestTrick.extras == b.arcadeBestTrick.extras, "arcadeBestTrickExtras");
    FUZZ_CHECK(a.simBestTrick.score == b.simBestTrick.score, "simBestTrickScore");
    FUZZ_CHECK(a.simBestTrick.flips == b.simBestTrick.flips, "simBestTrickFlips");
    FUZZ_CHECK(a.simBestTrick.name == b.simBestTrick.name, "simBestTrickName");
    FUZZ_CHECK(a.simBestTrick.rolls == b.simBestTrick.rolls, "simBestTrickRolls");
    FUZZ_CHECK(a.simBestTrick.spin == b.simBestTrick.spin, "simBestTrickSpin");
    FUZZ_CHECK(a.simBestTrick.extras == b.simBestTrick.extras, "simBestTrickExtras");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    for (const std::string* t : {&g->arcadeBestTrick.name, &g->arcadeBestTrick.extras,
                                 &g->simBestTrick.name, &g->simBestTrick.extras}) {
        FUZZ_CHECK(printable(*t), "a loaded text holds printable characters only");
    }
    FUZZ_CHECK(std::isfinite(g->simBestTrick.landing), "a loaded landing is a finite number");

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
    FUZZ_CHECK(again->simBestTrick.landing ==
                   static_cast<float>(saturate32(nearest(g->simBestTrick.landing))),
               "the landing is saved rounded half to even");
    saveRecords(*again, m, again->arcadeHighScore, again->simHighScore);
    FUZZ_CHECK(readFuzzFile(kRecordsFile) == first, "saving what was loaded changes nothing");
    return 0;
}
