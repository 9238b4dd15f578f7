// Runs worth keeping, played whole and headless: every game recorded in runs/ of a
// user data folder of the test's own, the best runs cut to replay alone, watching
// that never touches the data files, and clips that show what the screen showed.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/key_script.h"
#include "harness/run_clip.h"
#include "harness/screenshot.h"
#include "harness/sha256.h"
#include "platform/headless_backend.h"
#include "scenario/harness.h"
#include "screens/options.h"
#include "screens/records.h"

namespace {

namespace fs = std::filesystem;

std::string replay(const std::string& name) {
    return std::string(MOXYL_SOURCE_DIR) + "/tests/scenario/replays/" + name + ".keys";
}

std::vector<nlohmann::json> readTrace(const fs::path& path) {
    std::vector<nlohmann::json> trace;
    std::istringstream lines(readBytes(path.string()));
    for (std::string line; std::getline(lines, line);) trace.push_back(nlohmann::json::parse(line));
    return trace;
}

// A home of the test's own: the user data folder, a start folder, a temporary folder.
class Runs : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "start");
        fs::create_directories(root / "tmp");
    }

    Outcome run(const std::string& args) {
        return runIn((root / "start").string(),
                     "env XDG_DATA_HOME=" + shellQuote((root / "xdg").string()) +
                         " TMPDIR=" + shellQuote((root / "tmp").string()) + " " +
                         shellQuote(MOXYL_BINARY) + " " + args);
    }

    // Plays a committed recording (or a script file) in the user data folder with these settings.
    void playInUserData(const std::string& keys, const std::string& settings,
                        const std::string& trace) {
        ASSERT_EQ(run("--user-data --init").status, 0);
        std::ofstream(data / kSettingsFile, std::ios::binary) << settings;
        const std::string script = keys.find('/') == std::string::npos ? replay(keys) : keys;
        Outcome r =
            run("--user-data --headless --script " + shellQuote(script) + " --trace " + trace);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Every pass of `alone` is the pass of `played` at the same tick, but for the counts
    // since the program started.
    static void expectSameRun(const std::vector<nlohmann::json>& played,
                              const std::vector<nlohmann::json>& alone) {
        ASSERT_FALSE(alone.empty());
        auto first = std::find_if(played.begin(), played.end(), [&](const nlohmann::json& p) {
            return p["tick"] == alone[0]["tick"];
        });
        ASSERT_NE(first, played.end());
        ASSERT_LE(alone.size(), static_cast<std::size_t>(played.end() - first));
        for (std::size_t i = 0; i < alone.size(); ++i) {
            nlohmann::json ours = alone[i], theirs = first[static_cast<std::ptrdiff_t>(i)];
            for (const char* key : {"frame", "run", "beeps"}) {
                ours.erase(key);
                theirs.erase(key);
            }
            ASSERT_EQ(ours, theirs) << "pass " << i + 1 << " of the run alone";
        }
    }

    std::vector<fs::path> runFiles() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(data / "runs")) {
            if (e.path().filename().string().starts_with("run-")) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string dataFiles() const {
        return readBytes((data / kRecordsFile).string()) + "|" +
               readBytes((data / kSettingsFile).string());
    }

    ScratchFolder folder{"runs"};
    const fs::path& root = folder.path();
    fs::path data = root / "xdg" / "moxyl";
};

TEST_F(Runs, EveryGameIsRecordedAndWatchingItReplaysTheSameTraceWithoutTouchingTheFiles) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    std::vector<fs::path> runs = runFiles();
    ASSERT_EQ(runs.size(), 1u);
    std::string recording = readBytes(runs[0].string());
    // It begins with the data files as the program found them, and ends with its end.
    EXPECT_NE(recording.find("\nfile bikehigh.sco "), std::string::npos)
        << recording.substr(0, 300);
    EXPECT_NE(recording.find("\nfile rqvtpz.ini "), std::string::npos);
    EXPECT_NE(recording.find("\nend "), std::string::npos);
    EXPECT_NE(runs[0].filename().string().find("-01.keys"), std::string::npos) << runs[0];
    EXPECT_TRUE(fs::exists(data / "runs.txt"));

    const std::string before = dataFiles();
    Outcome watched = run("--headless --watch last --trace watched.jsonl");
    ASSERT_EQ(watched.status, 0) << watched.err;
    const std::string played = readBytes((root / "start" / "played.jsonl").string());
    ASSERT_GT(played.size(), 100000u);
    EXPECT_TRUE(readBytes((root / "start" / "watched.jsonl").string()) == played)
        << "the watched trace differs from the played one";
    // The replay saved records and settings as the game did, in a folder of its own,
    // which is gone; the player's files are as they were, and no run was added.
    EXPECT_EQ(dataFiles(), before);
    EXPECT_EQ(runFiles().size(), 1u);
    EXPECT_TRUE(fs::is_empty(root / "tmp"));

    // The same recording through --script, in a folder with the files it began with.
    GameFolder fresh;
    fresh.write(kSettingsFile, "2\r\n105\r\n");
    GameRun scripted = fresh.run(recording);
    ASSERT_EQ(scripted.status, 0) << scripted.err;
    EXPECT_TRUE(fresh.read("trace.jsonl") == played)
        << "the --script trace differs from the played one";
}

struct BestCase {
    const char* keys;
    const char* settings;
    std::vector<std::string> bests;
};

void PrintTo(const BestCase& b, std::ostream* os) {
    *os << b.keys << " " << b.bests[0];
}

class BestRuns : public Runs, public testing::WithParamInterface<BestCase> {};

// A best run holds its run alone, cut from the whole program's recording: played by
// itself it goes pass for pass as that run went, to the same score and records.
TEST_P(BestRuns, ReplayThatRunAloneToTheSameScore) {
    playInUserData(GetParam().keys, GetParam().settings, "played.jsonl");
    std::vector<nlohmann::json> played = readTrace(root / "start" / "played.jsonl");
    for (const std::string& best : GetParam().bests) {
        SCOPED_TRACE(best);
        ASSERT_TRUE(fs::exists(data / "runs" / (best + ".keys")));
        Outcome r = run("--headless --watch " + best + " --trace best.jsonl");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<nlohmann::json> alone = readTrace(root / "start" / "best.jsonl");
        ASSERT_FALSE(alone.empty());
        EXPECT_EQ(alone.back()["end"], "restart");
        for (const nlohmann::json& pass : alone) ASSERT_EQ(pass["run"], 1);
        expectSameRun(played, alone);
        // And the records it set are the ones the whole game saved.
        const nlohmann::json& last = alone.back();
        const bool sim = best.find("sim") != std::string::npos;
        const bool trick = best.find("trick") != std::string::npos;
        EXPECT_EQ(last["gameMode"], sim ? 1 : 0);
        if (!trick) EXPECT_GT(last["score"], sim ? last["simHighScore"] : last["arcadeHighScore"]);
        if (trick) EXPECT_EQ(last["newBestTrick"], 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BestRuns,
    testing::Values(
        BestCase{"arcade_tricks", "2\r\n105\r\n", {"best-arcade-score", "best-arcade-trick"}},
        BestCase{"arcade_tricks", "2\r\n146\r\n", {"best-sim-score", "best-sim-trick"}}));

// A key typed while the crash's last pass waits out its frame is still in the buffer
// when the next run starts, and that run's options screen takes it (Right: one speed
// slower). The run alone starts with it in the buffer too.
TEST_F(Runs, ABestRunStartsWithTheKeysLeftInTheBuffer) {
    std::string keys = readBytes(replay("arcade_tricks"));
    const std::size_t at = keys.find("\nt415 x\n");
    ASSERT_NE(at, std::string::npos);
    keys.insert(at + 8, "t417 right\n");
    std::ofstream(root / "start" / "held.keys") << keys;
    playInUserData((root / "start" / "held.keys").string(), "2\r\n105\r\n", "played.jsonl");
    const std::string best = readBytes((data / "runs" / "best-arcade-score.keys").string());
    EXPECT_NE(best.find("\ntick 418\n"), std::string::npos) << best.substr(0, 400);
    EXPECT_NE(best.find("\nt418 right\n"), std::string::npos) << best.substr(0, 400);
    ASSERT_EQ(run("--headless --watch best-arcade-score --trace best.jsonl").status, 0);
    std::vector<nlohmann::json> alone = readTrace(root / "start" / "best.jsonl");
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone[0]["frameDelay"], 3);
    EXPECT_EQ(alone.back()["end"], "restart");
    expectSameRun(readTrace(root / "start" / "played.jsonl"), alone);
}

// runs/ is its owner's alone: every file the game writes there, the recording of each
// game and the best runs kept, has mode 0600 under the usual umask, and so does a best
// run that an earlier version kept with another mode, once a new record replaces it.
TEST_F(Runs, EveryFileWrittenInRunsIsTheOwnersAlone) {
    const mode_t umaskBefore = ::umask(022);
    ASSERT_EQ(run("--user-data --init").status, 0);
    std::ofstream(data / kSettingsFile, std::ios::binary) << "2\r\n105\r\n";
    fs::create_directories(data / "runs");
    const fs::path earlier = data / "runs" / "best-arcade-trick.keys";
    std::ofstream(earlier) << "seed 1\n";
    fs::permissions(earlier, fs::perms(0644));
    Outcome r = run("--user-data --headless --script " + shellQuote(replay("arcade_tricks")));
    ::umask(umaskBefore);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readBytes(earlier.string()), "seed 1\n") << "the earlier best run was not replaced";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data / "runs")) {
        names.push_back(e.path().filename().string());
        const auto mode = static_cast<int>(e.status().permissions() & fs::perms::all);
        EXPECT_EQ(mode, 0600) << names.back() << " has mode " << std::oct << mode;
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
    EXPECT_EQ(names[0], "best-arcade-score.keys");
    EXPECT_EQ(names[1], "best-arcade-trick.keys");
    EXPECT_TRUE(names[2].starts_with("run-")) << names[2];
}

TEST_F(Runs, KeepsTheLastRunsTheSettingAsksFor) {
    std::ofstream(root / "start" / "short.keys") << "seed 3\nclock 43200\nt20 enter\nf10 esc\n";
    ASSERT_EQ(run("--user-data --init").status, 0);
    std::ofstream(data / "runs.txt") << "keep 2\n";
    for (int i = 0; i < 3; ++i) {
        Outcome r = run("--user-data --headless --script short.keys");
        ASSERT_EQ(r.status, 0) << r.err;
        // Each has its own name, even within the same second.
        std::ofstream(root / "start" / ("mark" + std::to_string(i)));
    }
    std::vector<fs::path> runs = runFiles();
    EXPECT_EQ(runs.size(), 2u);
    std::ofstream(data / "runs.txt") << "keep 0\n";
    ASSERT_EQ(run("--user-data --headless --script short.keys").status, 0);
    EXPECT_EQ(runFiles().size(), 0u);
    Outcome none = run("--headless --watch last");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no recording of a game yet"), std::string::npos) << none.err;
    Outcome missing = run("--headless --watch best-sim-trick");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("best-sim-trick.keys: no such best run yet"), std::string::npos)
        << missing.err;
}

// A recording made before recordings held the files plays with the files beside it,
// and still never writes them.
TEST(Watch, AnOlderRecordingPlaysWithTheFilesBesideItAndLeavesThem) {
    GameFolder scripted;
    scripted.write(kSettingsFile, "2\r\n105\r\n");
    GameRun byScript = scripted.run("", {"--script", replay("arcade_tricks")});
    ASSERT_EQ(byScript.status, 0) << byScript.err;
    ASSERT_NE(scripted.read(kRecordsFile), freshRecordsFile());  // the game saved a record

    GameFolder watched;
    watched.write(kSettingsFile, "2\r\n105\r\n");
    GameRun byWatch = watched.run("", {"--watch", replay("arcade_tricks")});
    ASSERT_EQ(byWatch.status, 0) << byWatch.err;
    EXPECT_TRUE(watched.read("trace.jsonl") == scripted.read("trace.jsonl"));
    EXPECT_EQ(watched.read(kRecordsFile), freshRecordsFile());
    EXPECT_EQ(watched.read(kSettingsFile), "2\r\n105\r\n");
}

// --record writes the data files as the program found them, as a watch needs them.
TEST(Watch, ARecordingHoldsTheFilesItBeganWith) {
    GameFolder game;
    game.write(kSettingsFile, "2\r\n105\r\n");
    GameRun played = game.run("", {"--script", replay("arcade_tricks"), "--record", "game.keys"});
    ASSERT_EQ(played.status, 0) << played.err;
    std::string error;
    std::optional<KeyScript> recording = loadKeyScript(game.path("game.keys"), error);
    ASSERT_TRUE(recording) << error;
    ASSERT_EQ(recording->files.size(), 2u);
    EXPECT_EQ(recording->files[0].name, kRecordsFile);
    EXPECT_EQ(recording->files[0].bytes, freshRecordsFile());
    EXPECT_EQ(recording->files[1].name, kSettingsFile);
    EXPECT_EQ(recording->files[1].bytes, "2\r\n105\r\n");
    // Watched in a folder whose files are others, it plays with its own.
    GameFolder elsewhere;
    elsewhere.write(kSettingsFile, "5\r\n146\r\n");
    GameRun watched = elsewhere.run("", {"--watch", game.path("game.keys")});
    ASSERT_EQ(watched.status, 0) << watched.err;
    EXPECT_TRUE(elsewhere.read("trace.jsonl") == game.read("trace.jsonl"));
    EXPECT_EQ(elsewhere.read(kSettingsFile), "5\r\n146\r\n");
}

// --- Clips ------------------------------------------------------------------------

struct ClipFrame {
    int64_t tick = 0;                   // the retrace it begins at
    int64_t lastTick = 0;               // the last retrace it lasts through
    std::vector<uint32_t> rgb;          // the whole picture a viewer shows, 8-bit components
    std::array<uint32_t, 256> table{};  // the colour table it was drawn with
};

uint32_t packed(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// The loop count of the NETSCAPE2.0 extension before the first frame (0: for ever),
// or -1 when there is none there.
int loopCount(const GifFileType* gif) {
    if (gif->ImageCount < 1) return -1;
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& app = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (app.Function != APPLICATION_EXT_FUNC_CODE || app.ByteCount != 11 ||
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) != 0) {
            continue;
        }
        if (data.Function != CONTINUE_EXT_FUNC_CODE || data.ByteCount != 3 || data.Bytes[0] != 1) {
            return -1;
        }
        return data.Bytes[1] | data.Bytes[2] << 8;
    }
    return -1;
}

// Decodes the clip with giflib's reader and lays each frame over the last, as a
// viewer does; `bytes` the file's size, `hundredths` its whole time.
std::vector<ClipFrame> decodeClip(const std::string& path, int64_t from, int& hundredths) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_TRUE(gif) << GifErrorString(error);
    if (!gif) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 800);
    EXPECT_EQ(gif->SHeight, 600);
    // Every clip loops for ever, or browsers and chat apps play it once.
    EXPECT_EQ(loopCount(gif), 0) << path << " does not loop for ever";
    std::vector<ClipFrame> frames;
    std::vector<uint32_t> shown(800 * 600, 0);
    hundredths = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        EXPECT_EQ(map->ColorCount, 256);
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        ClipFrame f;
        for (int c = 0; c < 256; ++c) {
            f.table[c] = packed(map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue);
        }
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                shown[(d.Top + y) * 800 + d.Left + x] = f.table[image.RasterBits[y * d.Width + x]];
            }
        }
        f.rgb = shown;
        // The first retrace whose moment rounds to this frame's start.
        int64_t t = 0;
        while ((t * 100 + 30) / 60 < hundredths) ++t;
        f.tick = from + t;
        frames.push_back(std::move(f));
        hundredths += control.DelayTime;
    }
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) frames[i].lastTick = frames[i + 1].tick - 1;
    if (!frames.empty()) {
        int64_t t = 0;
        while ((t * 100 + 30) / 60 < hundredths) ++t;
        frames.back().lastTick = from + t - 1;
    }
    DGifCloseFile(gif, &error);
    return frames;
}

struct ClipCase {
    int64_t from, to;
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << "t" << c.from << "-t" << c.to;
}

class Clips : public testing::TestWithParam<ClipCase> {};

// Every frame, laid over the ones before as a viewer shows it, is the screenshot of
// the last retrace it lasts through, colour for colour, and its colour table is the
// colour registers of that moment. (A picture shown for one retrace only, too short
// for a viewer, gives way to the next, which then begins a retrace early: the last
// retrace of a frame is always its own picture.)
TEST_P(Clips, ShowWhatTheScreenshotsOfTheSameTicksShow) {
    const ClipCase c = GetParam();
    GameFolder game;
    game.write(kSettingsFile, "2\r\n105\r\n");
    const std::string when = "t" + std::to_string(c.from) + "-t" + std::to_string(c.to);
    GameRun clipped =
        game.run("", {"--script", replay("arcade_tricks"), "--clip", when + ":clip.gif"});
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    int hundredths = 0;
    std::vector<ClipFrame> frames = decodeClip(game.path("clip.gif"), c.from, hundredths);
    ASSERT_GT(frames.size(), 10u);
    EXPECT_EQ(frames.front().tick, c.from);
    EXPECT_EQ(frames.back().lastTick, c.to);
    for (const ClipFrame& f : frames) ASSERT_LE(f.tick, f.lastTick);
    // The time adds up: the last picture lasts until the retrace after TO.
    EXPECT_EQ(hundredths, ((c.to + 1 - c.from) * 100 + 30) / 60);
    const auto bytes = static_cast<double>(fs::file_size(game.path("clip.gif")));
    const double seconds = static_cast<double>(c.to + 1 - c.from) / 60;
    std::cout << "clip " << when << ": " << frames.size() << " frames, " << bytes << " bytes, "
              << static_cast<int64_t>(bytes / seconds) << " bytes a second\n";
    // Small for what it shows: well under a raw picture (480,000 bytes) a second.
    EXPECT_LT(bytes / seconds, 100000);

    // Screenshots of a spread of the frames' ticks, the first and the last among them.
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < frames.size(); i += std::max<std::size_t>(1, frames.size() / 12)) {
        chosen.push_back(i);
    }
    // The last once: each screenshot is a file of its own.
    if (chosen.back() != frames.size() - 1) chosen.push_back(frames.size() - 1);
    std::vector<std::string> args{"--script", replay("arcade_tricks")};
    for (std::size_t i : chosen) {
        args.push_back("--shot");
        args.push_back("t" + std::to_string(frames[i].lastTick) + ":shot" + std::to_string(i) +
                       ".png");
    }
    GameFolder again;
    again.write(kSettingsFile, "2\r\n105\r\n");
    GameRun shot = again.run("", args);
    ASSERT_EQ(shot.status, 0) << shot.err;
    bool sawLocalTable = false;
    for (std::size_t i : chosen) {
        SCOPED_TRACE("frame " + std::to_string(i) + " to tick " +
                     std::to_string(frames[i].lastTick));
        IndexedImage image;
        std::string error;
        ASSERT_TRUE(readIndexedPng(again.path("shot" + std::to_string(i) + ".png"), image, error))
            << error;
        std::array<uint32_t, 256> palette{};
        for (int k = 0; k < 256; ++k) {
            palette[k] = packed(image.rgb[k][0], image.rgb[k][1], image.rgb[k][2]);
        }
        EXPECT_TRUE(frames[i].table == palette)
            << "the colour table is not the registers of its moment";
        sawLocalTable = sawLocalTable || frames[i].table != frames[0].table;
        int wrong = 0;
        for (int p = 0; p < 800 * 600; ++p) wrong += frames[i].rgb[p] != palette[image.pixels[p]];
        EXPECT_EQ(wrong, 0) << "pixels whose colour differs from the screenshot";
    }
    if (c.from < 200) {
        EXPECT_TRUE(sawLocalTable)
            << "the options screen's pulsing colours need tables of their own";
    }
}

// --clip-best: five seconds of the best trick's run, ending with the picture that
// first shows the landing that set it.
TEST_F(Runs, ClipBestEndsWithTheLandingOfTheRecord) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    ASSERT_EQ(run("--headless --watch best-arcade-trick --trace best.jsonl").status, 0);
    std::vector<nlohmann::json> best = readTrace(root / "start" / "best.jsonl");
    // The last pass before the crash whose landing raised the best trick.
    int64_t landing = -1;
    for (std::size_t i = 1; i < best.size(); ++i) {
        if (best[i]["end"] == "swap" && best[i]["gameOver"] == 0 &&
            best[i]["arcadeBestTrickScore"] != best[i - 1]["arcadeBestTrickScore"]) {
            landing = best[i]["tick"].get<int64_t>() + 1;
        }
    }
    ASSERT_GT(landing, 0);
    // Five seconds, or from the run's start when it landed sooner.
    std::string keys = readBytes((data / "runs" / "best-arcade-trick.keys").string());
    std::size_t at = keys.find("\ntick ");
    ASSERT_NE(at, std::string::npos);
    const int64_t start = std::stoll(keys.substr(at + 6));
    const int64_t from = std::max(start + 1, landing - 299);
    Outcome clip = run("--clip-best best-arcade-trick");
    ASSERT_EQ(clip.status, 0) << clip.err;
    // One line, naming the clip; the recording's own end is no news.
    EXPECT_EQ(clip.out, "wrote " + (root / "start" / "best-arcade-trick.gif").string() + "\n");
    EXPECT_EQ(clip.err, "");
    int hundredths = 0;
    std::vector<ClipFrame> frames =
        decodeClip((root / "start" / "best-arcade-trick.gif").string(), from, hundredths);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(hundredths, ((landing + 1 - from) * 100 + 30) / 60);
    EXPECT_EQ(frames.back().lastTick, landing);
    ASSERT_EQ(run("--headless --watch best-arcade-trick --shot t" + std::to_string(landing) +
                  ":landing.png")
                  .status,
              0);
    IndexedImage shot;
    std::string error;
    ASSERT_TRUE(readIndexedPng((root / "start" / "landing.png").string(), shot, error)) << error;
    int wrong = 0;
    for (int p = 0; p < 800 * 600; ++p) {
        const auto& c = shot.rgb[shot.pixels[p]];
        wrong += frames.back().rgb[p] != packed(c[0], c[1], c[2]);
    }
    EXPECT_EQ(wrong, 0);
}

// --clip-run: a shared run's clip, alone on standard output: the five seconds up to the
// run's last landing or crash. The kept record game lands its best trick and then crashes,
// so its clip ends on the crash (the picture --clip-best best-arcade-score ends on), not on
// the landing (where --clip-best best-arcade-trick ends).
TEST_F(Runs, ClipRunEndsOnTheRunsLastLandingOrCrash) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    ASSERT_EQ(run("--clip-best best-arcade-score").status, 0);
    ASSERT_EQ(run("--clip-best best-arcade-trick").status, 0);
    int hundredths = 0;
    const std::vector<ClipFrame> crash =
        decodeClip((root / "start" / "best-arcade-score.gif").string(), 0, hundredths);
    const std::vector<ClipFrame> landing =
        decodeClip((root / "start" / "best-arcade-trick.gif").string(), 0, hundredths);
    ASSERT_FALSE(crash.empty());
    ASSERT_FALSE(landing.empty());
    ASSERT_NE(crash.back().rgb, landing.back().rgb);

    Outcome clip =
        run("--clip-run " + shellQuote((data / "runs" / "best-arcade-trick.keys").string()));
    ASSERT_EQ(clip.status, 0) << clip.err;
    ASSERT_TRUE(clip.out.starts_with("GIF89a"));
    std::vector<ClipFrame> frames = decodeClip((root / "start" / "out.txt").string(), 0, hundredths);
    ASSERT_GT(frames.size(), 10u);
    EXPECT_EQ(hundredths, 500);
    EXPECT_TRUE(frames.back().rgb == crash.back().rgb) << "the clip does not end on the crash";
    // The player's files are not touched, and no clip file is left behind.
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

// The clips' bytes, pinned: --clip and --clip-best write their GIF to a file, --clip-run
// (and the page, through the same replay) keeps it in memory, and all of them are the one
// encoder's. A change that moves one byte of any of them shows here; after an intended change
// of the pictures or of the encoder, take the new digests from this test's messages.
TEST_F(Runs, ClipsKeepTheirBytesWhereverTheyAreWritten) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    // A data folder of the start folder's own, fresh but for the settings, for --script.
    ASSERT_EQ(run("--init").status, 0);
    std::ofstream(root / "start" / kSettingsFile, std::ios::binary) << "2\r\n105\r\n";
    const std::string script = "--headless --script " + shellQuote(replay("arcade_tricks"));
    auto kept = [&](const std::string& name) {
        return "--clip-run " + shellQuote((data / "runs" / (name + ".keys")).string());
    };
    // The clip of the kept best score ends on the crash that ended it, as --clip-run's of
    // either kept best does (the record game's last moment): one GIF three ways.
    const std::string crash = "6e19cc17ae17e86735428d2749534c3aa2d8aab76f89172389f53aea14f66ba3";
    struct Gif {
        std::string file, digest;  // file: "" for standard output
    };
    struct Case {
        std::string args;
        std::vector<Gif> gifs;
    } cases[] = {
        // Both in one game: a game saves its records, and the next would start from them.
        {script + " --clip t100-t400:t.gif --clip f20-f90:f.gif",
         {{"t.gif", "ca4ae88d2a4d308f976ba8ae72dc19b488a8dafee62d46832dbaa62a1652d8ad"},
          {"f.gif", "f27bd02327b5759ce62d25b55b16bdf8e636321312982fabf086c7e1795671a6"}}},
        {"--clip-best best-arcade-trick",
         {{"best-arcade-trick.gif",
           "a5fb6ea343ea54ddce329550b45f9c41d53dc1005524c431f3712ec092c3c380"}}},
        {"--clip-best best-arcade-score", {{"best-arcade-score.gif", crash}}},
        {kept("best-arcade-score"), {{"", crash}}},
        {kept("best-arcade-trick"), {{"", crash}}},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        for (const Gif& g : c.gifs) {
            const std::string gif =
                readBytes((root / "start" / (g.file.empty() ? "out.txt" : g.file)).string());
            ASSERT_TRUE(gif.starts_with("GIF89a")) << c.args << " " << g.file;
            EXPECT_EQ(sha256Hex(gif), g.digest) << c.args << " " << g.file;
        }
    }
}

// --clip-run takes only a bounded proof, as it is: anything else is a wrong command line,
// one message and nothing on standard output.
TEST_F(Runs, ClipRunRefusesWhatIsNotAProof) {
    std::ofstream(root / "start" / "open.keys") << "seed 1\nclock 50000\nt10 enter\n";
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"--clip-run open.keys", "no end line"},
                          Case{"--clip-run missing.keys", "cannot read the recording"},
                          Case{"--clip-run open.keys --seed 3", "no --seed beside it"},
                          Case{"--clip-run open.keys master", "no words beside it"}}) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// A best run not kept yet is the player's data missing, not a wrong command line: status
// 1, one line naming the file, no clip.
TEST_F(Runs, ClipBestOfARecordNotSetIsOneMessage) {
    ASSERT_EQ(run("--user-data --init").status, 0);
    Outcome clip = run("--clip-best best-sim-trick");
    EXPECT_EQ(clip.status, 1);
    EXPECT_EQ(clip.err, "moxyl: --clip-best: " + (data / "runs" / "best-sim-trick.keys").string() +
                            ": no such best run yet\n");
    EXPECT_FALSE(fs::exists(root / "start" / "best-sim-trick.gif"));
}

// The clip of a run under way, as the browser makes it: the run's recording so far
// played again in a scratch folder of its own, its last picture the screenshot of
// that moment. The folder the program plays in is left as it was.
TEST_F(Runs, AClipOfARunIsItsReplayToThatMomentAndTouchesNothing) {
    playInUserData("arcade_tricks", "2\r\n105\r\n", "played.jsonl");
    const std::string keys = readBytes((data / "runs" / "best-arcade-trick.keys").string());
    auto number = [&](const std::string& word) {
        std::size_t at = keys.find("\n" + word + " ");
        EXPECT_NE(at, std::string::npos) << word;
        return at == std::string::npos ? 0 : std::stoll(keys.substr(at + word.size() + 2));
    };
    const int64_t start = number("tick"), end = number("end");
    const int64_t to = std::min(start + 900, end - 2), from = std::max(start + 1, to - 299);
    ASSERT_LT(from, to);
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root / "start")) {
            names.push_back(e.path().filename().string() + " " + readBytes(e.path().string()));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    const fs::path here = fs::current_path();

    std::string error;
    std::optional<std::string> gif = clipOfRun(keys, "", from, to, makeHeadlessBackend(), error);
    ASSERT_TRUE(gif) << error;
    // A recording that does not read names its line; one that ends before the clip
    // would begin draws none.
    EXPECT_FALSE(clipOfRun("seed 1\nt5 nokey\n", "", 1, 10, makeHeadlessBackend(), error));
    EXPECT_NE(error.find("the run:2:"), std::string::npos) << error;
    EXPECT_FALSE(clipOfRun("seed 1\nend 20\n", "", 100, 200, makeHeadlessBackend(), error));
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_TRUE(listing() == before) << "the clips touched the folder the program plays in";

    std::ofstream(root / "clip.gif", std::ios::binary) << *gif;
    int hundredths = 0;
    std::vector<ClipFrame> frames = decodeClip((root / "clip.gif").string(), from, hundredths);
    ASSERT_GT(frames.size(), 10u);
    EXPECT_EQ(frames.back().lastTick, to);
    EXPECT_EQ(hundredths, ((to + 1 - from) * 100 + 30) / 60);
    ASSERT_EQ(
        run("--headless --watch best-arcade-trick --shot t" + std::to_string(to) + ":moment.png")
            .status,
        0);
    IndexedImage shot;
    ASSERT_TRUE(readIndexedPng((root / "start" / "moment.png").string(), shot, error)) << error;
    int wrong = 0;
    for (int p = 0; p < 800 * 600; ++p) {
        const auto& c = shot.rgb[shot.pixels[p]];
        wrong += frames.back().rgb[p] != packed(c[0], c[1], c[2]);
    }
    EXPECT_EQ(wrong, 0);
}

// Ten seconds of play in Arcade, and the title and options screens as the game starts.
INSTANTIATE_TEST_SUITE_P(Spans, Clips, testing::Values(ClipCase{600, 1199}, ClipCase{1, 180}));

}  // namespace
