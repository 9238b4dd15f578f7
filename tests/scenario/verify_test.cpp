// moxyl --verify: a kept run played as the proof of its game, one line of JSON whose
// scores are the ones the game judged and whose digest is that of the run's trace; a
// tampered recording refused as other rules or a mismatch, a hostile one as malformed
// before any play, and nothing written anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "harness/sha256.h"
#include "harness/versions.h"
#include "hostile_lines.h"
#include "scenario/harness.h"
#include "scenario/kept_runs.h"

namespace {

namespace fs = std::filesystem;

struct Verified {
    Outcome outcome;
    nlohmann::json line;  // the one line of standard output
};

class Verify : public KeptRuns {
protected:
    // Verifies a file of the start folder (or runs/NAME); the start folder stays as it was.
    Verified verify(const std::string& file) {
        const std::string what = file.starts_with("runs/") ? (data / file).string() : file;
        Verified v;
        v.outcome = run("--verify " + shellQuote(what));
        const std::string& out = v.outcome.out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "not one line: " << out;
        EXPECT_TRUE(out.ends_with("\n"));
        v.line = nlohmann::json::parse(out, nullptr, false);
        EXPECT_FALSE(v.line.is_discarded()) << out;
        return v;
    }

    // The first pass of the played trace's last run: the records as the file held them
    // after every save (a later pass may show a best trick that no crash screen saved).
    nlohmann::json savedRecords(const std::string& traceFile) {
        std::vector<nlohmann::json> passes = trace(traceFile);
        auto first = std::find_if(passes.begin(), passes.end(), [&](const nlohmann::json& p) {
            return p["run"] == passes.back()["run"];
        });
        return *first;
    }
};

void expectEveryKey(const nlohmann::json& line) {
    for (const char* key : {"verdict", "reason", "program", "rules", "recordedProgram",
                            "recordedRules", "seed", "clock", "master", "mode", "speed", "fastest",
                            "games", "bestTrick", "ticks", "passes", "scriptedByPass", "digest"}) {
        EXPECT_TRUE(line.contains(key)) << key << " missing from " << line.dump();
    }
    EXPECT_EQ(line["program"], kProgramVersion);
    EXPECT_EQ(line["rules"], kRulesVersion);
}

struct BestCase {
    const char* mode;      // "arcade" or "sim"
    const char* settings;  // rqvtpz.ini: arcade_tricks played in that mode
};

void PrintTo(const BestCase& c, std::ostream* os) {
    *os << c.mode;
}

class VerifyBestRuns : public Verify, public testing::WithParamInterface<BestCase> {};

TEST_P(VerifyBestRuns, GiveTheScoresTheGameJudgedAndTheDigestOfTheirTrace) {
    const std::string mode = GetParam().mode;
    playInUserData("arcade_tricks", GetParam().settings, "played.jsonl");
    const nlohmann::json records = savedRecords("played.jsonl");
    const std::string prefix = mode == "arcade" ? "arcade" : "sim";
    for (const std::string kind : {"score", "trick"}) {
        SCOPED_TRACE(kind);
        const std::string best = "runs/best-" + mode + "-" + kind + ".keys";
        Verified v = verify(best);
        ASSERT_EQ(v.outcome.status, 0) << v.outcome.err;
        expectEveryKey(v.line);
        EXPECT_EQ(v.line["verdict"], "verified");
        EXPECT_EQ(v.line["reason"], "");
        EXPECT_EQ(v.line["recordedRules"], kRulesVersion);
        EXPECT_EQ(v.line["master"], false);
        EXPECT_EQ(v.line["mode"], mode);
        EXPECT_EQ(v.line["speed"], 2);
        EXPECT_EQ(v.line["fastest"], false);
        EXPECT_EQ(v.line["scriptedByPass"], true);
        // The run alone: one game over, which set the record the best run was kept for.
        ASSERT_EQ(v.line["games"].size(), 1u) << v.line.dump();
        const nlohmann::json& game = v.line["games"][0];
        EXPECT_EQ(game["mode"], mode);
        EXPECT_EQ(game["beatRecords"], true);
        if (kind == "score") EXPECT_EQ(game["score"], records[prefix + "HighScore"]);
        if (kind == "trick") {
            const nlohmann::json& trick = v.line["bestTrick"];
            ASSERT_TRUE(trick.is_object()) << v.line.dump();
            EXPECT_EQ(trick["mode"], mode);
            for (const char* field : {"Score", "Flips", "Name", "Rolls", "Spin", "Extras"}) {
                std::string key(field);
                key[0] = static_cast<char>(std::tolower(key[0]));
                EXPECT_EQ(trick[key], records[prefix + "BestTrick" + field]) << field;
            }
            if (mode == "sim") EXPECT_EQ(trick["landing"], records["simBestTrickLanding"]);
        }

        // The digest is the SHA-256 of the trace its replay writes, pass for pass.
        Outcome watched =
            run("--headless --watch " + shellQuote((data / best).string()) + " --trace best.jsonl");
        ASSERT_EQ(watched.status, 0) << watched.err;
        const std::string replayed = read("best.jsonl");
        EXPECT_EQ(v.line["digest"], sha256Hex(replayed));
        EXPECT_EQ(v.line["passes"], trace("best.jsonl").size());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VerifyBestRuns,
                         testing::Values(BestCase{"arcade", "2\r\n105\r\n"},
                                         BestCase{"sim", "2\r\n146\r\n"}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_F(Verify, AWholeProgramRunEndingAtEscapeIsVerifiedAndItsDigestIsItsTrace) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    const std::string recording = keptRun();
    const std::string records = read("../xdg/moxyl/bikehigh.sco");
    Verified v = verify(script("whole.keys", recording));
    ASSERT_EQ(v.outcome.status, 0) << v.outcome.err;
    // Its games saved their records in memory: no file was written anywhere.
    EXPECT_EQ(read("../xdg/moxyl/bikehigh.sco"), records);
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
    for (const auto& e : fs::directory_iterator(root / "start")) {
        const std::string file = e.path().filename().string();
        EXPECT_TRUE(file == "whole.keys" || file == "played.jsonl" || file == "out.txt" ||
                    file == "err.txt")
            << file;
    }
    EXPECT_EQ(v.line["digest"], sha256Hex(read("played.jsonl")));
    EXPECT_EQ(v.line["passes"], trace("played.jsonl").size());
    EXPECT_EQ(v.line["games"].size(),
              static_cast<std::size_t>(trace("played.jsonl").back()["run"]) - 1);
    // The game's own line for the text screen went to standard error.
    EXPECT_NE(v.outcome.err.find("Thanks for riding"), std::string::npos);
}

TEST_F(Verify, ACodeWordGameIsVerifiedWithTheWordsEffect) {
    playInUserData("master_fastest", "-1\r\n105\r\n", "played.jsonl", "plumwaxfrogbin");
    Verified v = verify(script("whole.keys", keptRun()));
    ASSERT_EQ(v.outcome.status, 0) << v.outcome.err;
    EXPECT_EQ(v.line["master"], true);
    EXPECT_EQ(v.line["fastest"], true);
    EXPECT_EQ(v.line["passes"], trace("played.jsonl").size());
    EXPECT_EQ(v.line["digest"], sha256Hex(read("played.jsonl")));
}

// --record writes a whole proof too: its end where the game stopped, by the limit or not.
TEST_F(Verify, ARecordingOfTheCommandLineIsVerifiedAtItsEnd) {
    ASSERT_EQ(run("--init").status, 0);
    for (const char* limit : {"", " --max-ticks 1002"}) {
        SCOPED_TRACE(limit);
        Outcome played = run("--headless --script " +
                             script("play.keys", "seed 1\nclock 1000\nt2 enter\nt300 space\n") +
                             " --record rec.keys --trace played.jsonl" + limit);
        ASSERT_EQ(played.status, 0) << played.err;
        EXPECT_NE(read("rec.keys").find("\nend "), std::string::npos);
        Verified v = verify("rec.keys");
        ASSERT_EQ(v.outcome.status, 0) << v.outcome.out;
        EXPECT_EQ(v.line["digest"], sha256Hex(read("played.jsonl")));
        EXPECT_EQ(v.line["passes"], trace("played.jsonl").size());
    }
}

// A recording changed after the game: recorded under other rules, naming none, an end
// that the run does not come to, a records file the game cannot use. Refused with status
// 3, the reason saying which.
struct Tampering {
    const char* name;
    const char* from;  // a line's beginning
    const char* to;    // what the whole line becomes ("" drops it)
    const char* verdict;
    const char* mentions;
};

void PrintTo(const Tampering& t, std::ostream* os) {
    *os << t.name;
}

class Tampered : public Verify, public testing::WithParamInterface<Tampering> {};

// Each line of `text` that begins with `from` becomes `to` (dropped when empty).
std::string changedLines(const std::string& text, const std::string& from, const std::string& to) {
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(from)) {
            out += line + "\n";
        } else if (!to.empty()) {
            out += to + "\n";
        }
    }
    return out;
}

TEST_P(Tampered, IsRefusedAsOtherRulesOrAMismatchWithStatus3) {
    const Tampering& t = GetParam();
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    const std::string recording = keptRun();
    const std::string changed = changedLines(recording, t.from, t.to);
    ASSERT_NE(changed, recording);
    Verified v = verify(script("tampered.keys", changed));
    EXPECT_EQ(v.outcome.status, 3) << v.outcome.out;
    expectEveryKey(v.line);
    EXPECT_EQ(v.line["verdict"], t.verdict);
    EXPECT_NE(v.line["reason"].get<std::string>().find(t.mentions), std::string::npos)
        << v.line["reason"];
    EXPECT_NE(v.outcome.err.find(t.mentions), std::string::npos) << v.outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Tampered,
    testing::Values(
        Tampering{"OtherRules", "rules ", "rules 999", "rules", "recorded under rules 999"},
        Tampering{"NoRules", "rules ", "", "rules", "names no rules version"},
        // The whole program ended at Escape: a later end is never reached.
        Tampering{"EndMovedOn", "end ", "end 9000", "mismatch", "not where it says (end 9000)"},
        // A records file of the wrong form: the game stops at its start.
        Tampering{"RecordsFileBroken", "file bikehigh.sco", "file bikehigh.sco QUJD", "mismatch",
                  "before its end"}),
    [](const auto& info) { return std::string(info.param.name); });

// A key changed makes another game, which the verdict describes: not the original's.
TEST_F(Verify, AChangedKeyIsAnotherGameWithAnotherDigest) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    const std::string best = read("runs/best-arcade-score.keys");
    Verified original = verify("runs/best-arcade-score.keys");
    ASSERT_EQ(original.outcome.status, 0) << original.outcome.err;
    // Its first turbo (Enter) after the start becomes a brake.
    std::string changed = best;
    const std::size_t enter = changed.find(" enter\n", changed.find("\nt") + 1);
    ASSERT_NE(enter, std::string::npos);
    changed.replace(enter, 7, " b\n");
    Verified other = verify(script("changed.keys", changed));
    EXPECT_NE(other.line["digest"], original.line["digest"]);
}

// Hostile recordings: refused as malformed with status 2 before a retrace is played, the
// file's bytes shown escaped. Most are a whole head with one line at fault.
struct Hostile {
    const char* name;
    std::string text;
    const char* mentions;
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

// A head a proof may have, and `line` after it.
std::string withHead(const std::string& line) {
    return std::string("program ") + kProgramVersion + "\nrules " + std::to_string(kRulesVersion) +
           "\nseed 1\nclock 1000\nmaster 0\nfile bikehigh.sco -\nfile rqvtpz.ini -\nend 2000\n" +
           line + "\n";
}

class HostileRecordings : public Verify, public testing::WithParamInterface<Hostile> {};

TEST_P(HostileRecordings, AreRefusedAsMalformedWithStatus2BeforePlay) {
    Verified v = verify(script("hostile.keys", GetParam().text));
    EXPECT_EQ(v.outcome.status, 2) << v.outcome.out;
    expectEveryKey(v.line);
    EXPECT_EQ(v.line["verdict"], "malformed");
    EXPECT_EQ(v.line["ticks"], 0);
    EXPECT_EQ(v.line["passes"], 0);
    EXPECT_TRUE(v.line["seed"].is_null());
    EXPECT_TRUE(v.line["clock"].is_null());
    const std::string reason = v.line["reason"];
    EXPECT_NE(reason.find(GetParam().mentions), std::string::npos) << reason;
    for (char c : v.outcome.out + v.outcome.err) {
        ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "a control byte";
    }
    // Nothing written: the start folder holds the recording and the shell's two outputs.
    for (const auto& e : fs::directory_iterator(root / "start")) {
        const std::string file = e.path().filename().string();
        EXPECT_TRUE(file == "hostile.keys" || file == "out.txt" || file == "err.txt") << file;
    }
}

// Each hostile line after a whole head, and two without a head at all.
std::vector<Hostile> hostileRecordings() {
    std::vector<Hostile> all;
    for (const HostileLine& h : hostileLines()) all.push_back({h.name, withHead(h.line), h.mentions});
    all.push_back({"NoHead", "t1 a\n", "no seed line"});
    all.push_back({"Empty", "", "hostile.keys: no seed line"});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Lines, HostileRecordings, testing::ValuesIn(hostileRecordings()),
                         [](const auto& info) { return std::string(info.param.name); });

// A recording of the right form that lacks what a proof needs.
TEST_F(Verify, ARecordingWithoutItsEndOrItsFilesIsMalformed) {
    const std::string head = std::string("program ") + kProgramVersion + "\nrules " +
                             std::to_string(kRulesVersion) + "\nseed 1\nclock 1000\n";
    struct Case {
        std::string text;
        const char* mentions;
    } cases[] = {
        {head + "file bikehigh.sco -\nfile rqvtpz.ini -\nt2 enter\n", "no end line"},
        {head + "file rqvtpz.ini -\nend 100\n", "carries no bikehigh.sco"},
        {head + "file bikehigh.sco -\nend 100\n", "carries no rqvtpz.ini"},
        {"seed 1\nfile bikehigh.sco -\nfile rqvtpz.ini -\nend 100\n", "no clock line"},
    };
    for (const Case& c : cases) {
        Verified v = verify(script("lacking.keys", c.text));
        EXPECT_EQ(v.outcome.status, 2) << v.outcome.out;
        EXPECT_NE(v.line["reason"].get<std::string>().find(c.mentions), std::string::npos)
            << v.line["reason"];
    }
}

TEST_F(Verify, StandsAloneOnTheCommandLine) {
    script("any.keys", "seed 1\n");
    for (const char* extra : {"--seed 3", "--max-ticks 10", "--trace t.jsonl", "--user-data",
                              "plumwaxfrogbin", "--record r.keys"}) {
        Outcome r = run(std::string("--verify any.keys ") + extra);
        EXPECT_EQ(r.status, 2) << extra;
        EXPECT_EQ(r.out, "") << extra;
        EXPECT_NE(r.err.find("--verify"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(root / "start" / "t.jsonl"));
    EXPECT_FALSE(fs::exists(root / "start" / "r.keys"));
}

}  // namespace
