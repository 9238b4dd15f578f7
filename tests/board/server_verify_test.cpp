// The real moxyl-board verifying with the real game (`moxyl --verify`), over loopback:
// a recorded game submitted, verified, ranked at the score it reproduced; copies of it
// refused; hostile recordings rejected with the server up; a kill -9 that verifies
// nothing twice.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "board/board_server.h"
#include "board/sandbox.h"
#include "hostile_lines.h"
#include "scratch_folder.h"

namespace {

using nlohmann::json;

int shell(const std::string& folder, const std::string& command) {
    return std::system(("cd " + shellQuoted(folder) + " && " + command).c_str());
}

// The picture a viewer shows at the end of the GIF in `bytes`: every frame laid over the
// ones before, as colours (0xRRGGBB); empty when giflib cannot read it whole.
std::vector<std::uint32_t> lastPicture(const std::string& bytes, int& frames) {
    struct Source {
        const std::string& bytes;
        std::size_t at = 0;
    } source{bytes};
    auto read = [](GifFileType* g, GifByteType* out, int n) {
        auto* src = static_cast<Source*>(g->UserData);
        int k = static_cast<int>(std::min<std::size_t>(n, src->bytes.size() - src->at));
        std::memcpy(out, src->bytes.data() + src->at, static_cast<std::size_t>(k));
        src->at += static_cast<std::size_t>(k);
        return k;
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    frames = 0;
    if (!gif) return {};
    std::vector<std::uint32_t> shown;
    if (DGifSlurp(gif) == GIF_OK) {
        shown.assign(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const GifImageDesc& d = image.ImageDesc;
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                    shown[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] =
                        std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
                }
        }
        frames = gif->ImageCount;
    }
    DGifCloseFile(gif, &error);
    return shown;
}

class RealBoard : public testing::Test {
protected:
    void SetUp() override {
        std::string f = folder.path().string();
        ASSERT_EQ(shell(f, shellQuoted(MOXYL_BINARY) + " --help >help.txt 2>&1"), 0);
        if (readBytes(f + "/help.txt").find("--verify") == std::string::npos)
            GTEST_SKIP() << "this moxyl has no --verify yet";
        // A game played headless from one of the committed replays' keys, kept as the game
        // keeps every run in its user data folder (with the end it came to).
        ASSERT_EQ(shell(f, "XDG_DATA_HOME=" + shellQuoted(f + "/xdg") + " " +
                               shellQuoted(MOXYL_BINARY) + " --user-data --headless --script " +
                               shellQuoted(std::string(MOXYL_SOURCE_DIR) +
                                           "/tests/scenario/replays/arcade_tricks.keys") +
                               " >/dev/null 2>&1"),
                  0);
        for (const auto& e : std::filesystem::directory_iterator(f + "/xdg/moxyl/runs"))
            if (e.path().filename().string().rfind("run-", 0) == 0)
                recording = readBytes(e.path().string());
        std::ofstream(f + "/run.keys", std::ios::binary) << recording;
        ASSERT_FALSE(recording.empty());
        ASSERT_EQ(
            shell(f, shellQuoted(MOXYL_BINARY) + " --verify run.keys >verdict.json 2>/dev/null"),
            0);
        alone = json::parse(readBytes(f + "/verdict.json"));
        server = std::make_unique<BoardServer>(f + "/data", MOXYL_BINARY, realVerifierArgs());
        Reply p = newPlayer(*server, "Verity");
        ASSERT_EQ(p.status, 201);
        token = p.body["token"];
    }

    ScratchFolder folder{"board-real"};
    std::string recording, token;
    json alone;  // what moxyl --verify says of it, run by itself
    std::unique_ptr<BoardServer> server;
};

TEST_F(RealBoard, VerifiesARunAndRanksItAtTheScoreItReproduced) {
    Reply r = submit(*server, token, recording);
    ASSERT_EQ(r.status, 202) << r.text;
    json run = waitForVerdict(*server, r.body["id"], 120);
    ASSERT_EQ(run["state"], "verified") << run.dump() << server->log();
    EXPECT_EQ(run["digest"], alone["digest"]);
    EXPECT_EQ(run["verifier"]["program"], alone["program"]);
    EXPECT_EQ(run["games"], alone["games"]);
    EXPECT_EQ(run["ticks"], alone["ticks"]);

    std::int64_t best = -1;
    for (const json& g : alone["games"])
        if (g["mode"] == "arcade") best = std::max(best, g["score"].get<std::int64_t>());
    Reply board = get(*server, "/api/v1/board?mode=arcade&kind=score");
    ASSERT_EQ(board.status, 200);
    if (best >= 0) {
        ASSERT_EQ(board.body["entries"].size(), 1u) << board.text;
        EXPECT_EQ(board.body["entries"][0]["score"], best);
        EXPECT_EQ(board.body["entries"][0]["player"], "Verity");
        EXPECT_EQ(board.body["entries"][0]["digest"], alone["digest"]);
        std::string day = board.body["entries"][0]["submitted"].get<std::string>().substr(0, 10);
        EXPECT_EQ(
            get(*server, "/api/v1/board?mode=arcade&kind=score&day=" + day).body["entries"].size(),
            1u);
        EXPECT_TRUE(get(*server, "/api/v1/board?mode=arcade&kind=score&day=2001-01-01")
                        .body["entries"]
                        .empty());
        EXPECT_TRUE(get(*server, "/api/v1/board?mode=sim&kind=score").body["entries"].empty());
    }
    auto keys = server->client().Get(
        ("/runs/" + std::to_string(r.body["id"].get<int>()) + ".keys").c_str());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->body, recording);

    // The same bytes again: 409. The same run with a comment added: the same trace, so
    // rejected as a copy of the first.
    EXPECT_EQ(submit(*server, token, recording).status, 409);
    Reply copy = submit(*server, token, "# mine now\n" + recording);
    ASSERT_EQ(copy.status, 202);
    json copied = waitForVerdict(*server, copy.body["id"], 120);
    EXPECT_EQ(copied["state"], "rejected");
    EXPECT_EQ(copied["duplicateOf"], r.body["id"]);
}

// Each verified run gets its clip once, from the game's own clip code: the GIF ends on the
// crash that ended the run. The run here is the kept best score (one game), so that is the
// picture the game's own --clip-best of it ends on. A rejected run, or one that is not
// there, has none: 404 in JSON.
TEST_F(RealBoard, ServesTheClipOfAVerifiedRunEndingOnItsCrash) {
    std::string f = folder.path().string();
    const std::string best = readBytes(f + "/xdg/moxyl/runs/best-arcade-score.keys");
    ASSERT_FALSE(best.empty());
    ASSERT_EQ(shell(f, "cd xdg && XDG_DATA_HOME=" + shellQuoted(f + "/xdg") + " " +
                           shellQuoted(MOXYL_BINARY) +
                           " --clip-best best-arcade-score >/dev/null 2>&1"),
              0);
    int ownFrames = 0;
    const std::vector<std::uint32_t> crash =
        lastPicture(readBytes(f + "/xdg/best-arcade-score.gif"), ownFrames);
    ASSERT_FALSE(crash.empty());

    Reply r = submit(*server, token, best);
    ASSERT_EQ(r.status, 202) << r.text;
    const std::string clipPath = "/runs/" + std::to_string(r.body["id"].get<int>()) + ".gif";
    ASSERT_EQ(waitForVerdict(*server, r.body["id"], 120)["state"], "verified") << server->log();
    // The clip is made after the verdict is stored.
    httplib::Result clip = server->client().Get(clipPath.c_str());
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         clip && clip->status == 404 && std::chrono::steady_clock::now() < until;
         clip = server->client().Get(clipPath.c_str()))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->status, 200) << clip->body << server->log();
    EXPECT_EQ(clip->get_header_value("Content-Type"), "image/gif");
    EXPECT_NE(clip->get_header_value("Cache-Control").find("immutable"), std::string::npos);
    EXPECT_EQ(clip->get_header_value("X-Content-Type-Options"), "nosniff");
    int frames = 0;
    const std::vector<std::uint32_t> last = lastPicture(clip->body, frames);
    ASSERT_EQ(last.size(), crash.size()) << "the clip does not decode as an 800 x 600 GIF";
    EXPECT_GT(frames, 10);
    EXPECT_TRUE(last == crash) << "the clip does not end on the run's crash";
    Reply board = get(*server, "/api/v1/board?mode=arcade&kind=score");
    ASSERT_EQ(board.body["entries"].size(), 1u) << board.text;
    EXPECT_EQ(board.body["entries"][0]["clip"], clipPath);

    // A copy of the run is verified, found a copy and rejected: no clip of its own.
    Reply copy = submit(*server, token, "# mine now\n" + best);
    ASSERT_EQ(copy.status, 202);
    ASSERT_EQ(waitForVerdict(*server, copy.body["id"], 120)["state"], "rejected");
    Reply hostile = submit(*server, token, "seed 1\nt10 enter\nend 999999999999\n");
    ASSERT_EQ(hostile.status, 202);
    ASSERT_EQ(waitForVerdict(*server, hostile.body["id"], 120)["state"], "rejected");
    for (const std::string& path :
         {"/runs/" + std::to_string(copy.body["id"].get<int>()) + ".gif",
          "/runs/" + std::to_string(hostile.body["id"].get<int>()) + ".gif",
          std::string("/runs/999999.gif")}) {
        Reply none = get(*server, path);
        EXPECT_EQ(none.status, 404) << path;
        EXPECT_TRUE(none.body.contains("error")) << path << ": " << none.text;
    }
    EXPECT_TRUE(server->running());
}

// Under each isolation the machine allows, a verified run's clip is made, the same bytes as
// the game's own --clip-run of it outside any sandbox: under the allow-list too (seccomp,
// and namespaces, which add it), which lets the child open no file for writing (the clip
// is drawn into memory).
TEST_F(RealBoard, ClipsUnderEachIsolation) {
    std::string f = folder.path().string();
    const std::string best = readBytes(f + "/xdg/moxyl/runs/best-arcade-score.keys");
    ASSERT_EQ(shell(f, shellQuoted(MOXYL_BINARY) +
                           " --clip-run xdg/moxyl/runs/best-arcade-score.keys >own.gif 2>/dev/null"),
              0);
    const std::string own = readBytes(f + "/own.gif");
    int ownFrames = 0;
    const std::vector<std::uint32_t> ending = lastPicture(own, ownFrames);
    ASSERT_FALSE(ending.empty()) << "the game's own clip does not decode";
    ASSERT_GT(ownFrames, 10);
    for (board::Isolation isolation : isolationsHere()) {
        const std::string name = board::isolationName(isolation);
        SCOPED_TRACE(name);
        std::vector<std::string> args = realVerifierArgs();
        args.insert(args.end(), {"--isolation", name});
        BoardServer isolated(f + "/data-" + name, MOXYL_BINARY, args);
        Reply p = newPlayer(isolated, "Iso " + name.substr(0, 8));
        ASSERT_EQ(p.status, 201) << p.text;
        Reply r = submit(isolated, p.body["token"], best);
        ASSERT_EQ(r.status, 202) << r.text;
        json verdict = waitForVerdict(isolated, r.body["id"], 120);
        ASSERT_EQ(verdict["state"], "verified") << verdict.dump();
        Reply clip = waitForClip(isolated, r.body["id"]);
        ASSERT_EQ(clip.status, 200) << isolated.log();
        int frames = 0;
        EXPECT_TRUE(lastPicture(clip.text, frames) == ending)
            << "the clip does not decode, or ends on another picture";
        EXPECT_EQ(frames, ownFrames);
        EXPECT_TRUE(clip.text == own) << "the clip is not the game's own, byte for byte";
        EXPECT_TRUE(isolated.running());
    }
}

// The head of `recording` (its lines up to its first key), then `lines`.
std::string afterHeadOf(const std::string& recording, const std::string& lines) {
    std::string head;
    std::size_t at = 0;
    for (std::size_t next; (next = recording.find('\n', at)) != std::string::npos; at = next + 1) {
        const std::string line = recording.substr(at, next + 1 - at);
        const std::string word = line.substr(0, line.find(' '));
        if (word != "program" && word != "rules" && word != "seed" && word != "clock" &&
            word != "master" && word != "file")
            break;
        head += line;
    }
    return head + lines;
}

// Every hostile recording `moxyl --verify` refuses, and one it would play for a week:
// each rejected with its reason within the limits, the server up, the board empty, and a
// good run verified after them all.
TEST_F(RealBoard, RejectsHostileRecordingsAndStaysUp) {
    using namespace std::string_literals;
    struct Case {
        std::string name, text, mentions;
    };
    std::vector<Case> cases = {
        {"AFarRange", "seed 1\nf1-999999999 space\n", ""},
        {"ATickNoCountHolds", "seed 1\nt99999999999999999999 enter\n", ""},
        {"AnEndPastTheBounds", "seed 1\nt10 enter\nend 999999999999\n", ""},
        {"NotARecording", "\x1b[2J\xff\xfe\x00garbage\n"s, ""},
        {"OtherRules", "program 9.9.9\nrules 9999\nseed 1\nt10 enter\n", ""},
        // Well-formed, and a week of retraces on the title screen: the CPU limit ends it.
        {"AWeekLong", afterHeadOf(recording, "end 36288000\n"), "CPU limit"},
    };
    for (const HostileLine& h : hostileLines())
        cases.push_back({h.name, afterHeadOf(recording, "end 2000\n" + h.line + "\n"), h.mentions});

    std::vector<std::string> args = realVerifierArgs();
    args.insert(args.end(), {"--cpu-seconds", "3", "--wall-seconds", "20"});
    server = std::make_unique<BoardServer>(folder.path().string() + "/data", MOXYL_BINARY, args);
    std::vector<std::pair<const Case*, std::int64_t>> queued;
    for (const Case& c : cases) {
        Reply r = submit(*server, token, c.text);
        if (c.text.size() > 64 * 1024) {
            EXPECT_EQ(r.status, 413) << c.name;
            continue;
        }
        ASSERT_EQ(r.status, 202) << c.name << r.text;
        queued.emplace_back(&c, r.body["id"]);
    }
    for (const auto& [c, id] : queued) {
        json run = waitForVerdict(*server, id, 120);
        EXPECT_EQ(run["state"], "rejected") << c->name << run.dump();
        const std::string reason = run.value("reason", "");
        EXPECT_FALSE(reason.empty()) << c->name;
        EXPECT_NE(reason.find(c->mentions), std::string::npos) << c->name << ": " << reason;
    }
    EXPECT_TRUE(server->running());
    EXPECT_TRUE(get(*server, "/api/v1/board?mode=arcade&kind=score").body["entries"].empty());
    Reply good = submit(*server, token, recording);
    ASSERT_EQ(good.status, 202);
    EXPECT_EQ(waitForVerdict(*server, good.body["id"], 120)["state"], "verified");
}

// Copies of one run (each with its own comment, so each is a new submission) while the
// server is killed and started again: one of them is on the board, once.
TEST_F(RealBoard, VerifiesNothingTwiceThroughAKill) {
    // Short leases, so that what the killed server held is taken again soon.
    std::vector<std::string> args = realVerifierArgs();
    args.insert(args.end(), {"--wall-seconds", "10", "--lease-seconds", "12"});
    server = std::make_unique<BoardServer>(folder.path().string() + "/data", MOXYL_BINARY, args);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 12; ++i) {
        Reply r = submit(*server, token, "# copy " + std::to_string(i) + "\n" + recording);
        ASSERT_EQ(r.status, 202);
        ids.push_back(r.body["id"]);
        if (i == 5) {
            server->kill9();
            server->start();
        }
    }
    int verified = 0;
    for (std::int64_t id : ids) {
        json run = waitForVerdict(*server, id, 180);
        ASSERT_TRUE(run["state"] == "verified" || run["state"] == "rejected") << run.dump();
        verified += run["state"] == "verified";
    }
    EXPECT_EQ(verified, 1);
    Reply board = get(*server, "/api/v1/board?mode=arcade&kind=score");
    EXPECT_LE(board.body["entries"].size(), 1u);
}

}  // namespace
