// moxyl --submit against a real moxyl-board on loopback: a name claimed and its token kept
// in board.txt (the owner's alone), a run verified, a tampered one rejected, and each way
// of not getting a verdict (no board, a token the board does not know, a name taken)
// named, with status 1 and board.txt as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "board/board_server.h"
#include "scratch_folder.h"

namespace {

using nlohmann::json;

// What one call of moxyl() left behind. The status stays -1 unless the shell that ran the command
// exited by itself.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class Submitting : public testing::Test {
protected:
    // Order matters: the game has to be played before its recording can be read, and the server
    // has to be up before its port can go into the URL. A failed ASSERT here keeps the test's body
    // from running.
    void SetUp() override {
        f = folder.path().string();
        xdg = f + "/xdg";
        // A game played headless from a committed replay's keys, kept in runs/ as `last`.
        ASSERT_EQ(std::system(("cd " + shellQuoted(f) + " && XDG_DATA_HOME=" + shellQuoted(xdg) +
                               " " + shellQuoted(MOXYL_BINARY) + " --user-data --headless --script " +
                               shellQuoted(std::string(MOXYL_SOURCE_DIR) +
                                           "/tests/scenario/replays/arcade_tricks.keys") +
                               " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        // The scratch folder is new and one game was played in it, so the prefix is enough to find
        // its recording; with several such files the last one visited would win.
        for (const auto& e : std::filesystem::directory_iterator(xdg + "/moxyl/runs"))
            if (e.path().filename().string().rfind("run-", 0) == 0)
                recording = readBytes(e.path().string());
        // Also catches a folder with no run- file in it, which leaves the string empty.
        ASSERT_FALSE(recording.empty());
        server = std::make_unique<BoardServer>(f + "/data", MOXYL_BINARY, realVerifierArgs());
        board = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    }

    // moxyl --submit ARGS in the test's folder and user data folder.
    Outcome moxyl(const std::string& args) {
        // The arguments go to the shell as they are, so a test must quote a name that holds a
        // space or angle brackets. The cd lets a bare file name mean one made by write(). Every
        // call overwrites out.txt and err.txt, so two calls must not overlap within a test.
        std::string command = "cd " + shellQuoted(f) + " && XDG_DATA_HOME=" + shellQuoted(xdg) +
                              " " + shellQuoted(MOXYL_BINARY) + " --submit " + args +
                              " >out.txt 2>err.txt </dev/null";
        int raw = std::system(command.c_str());
        Outcome r;
        // system() gives a wait status, not an exit code: on Linux an exit with 1 comes back as
        // 256, and WEXITSTATUS turns it into 1 again.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readBytes(f + "/out.txt");
        r.err = readBytes(f + "/err.txt");
        return r;
    }
    std::string boardFile() const { return xdg + "/moxyl/board.txt"; }
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before a moxyl started next reads it.
        std::ofstream(f + "/" + name, std::ios::binary) << bytes;
    }

    // Declared before the server, and so destroyed after it: the server's data lies in this
    // folder.
    ScratchFolder folder{"submit"};
    std::string f, xdg, recording, board;
    std::unique_ptr<BoardServer> server;
};

// The three submissions build on each other: the second needs the token the first one stored, and
// the third is refused because the first sent the same recording.
TEST_F(Submitting, ClaimsANameKeepsItsTokenAndPrintsTheVerdicts) {
    Outcome first = moxyl("last --board " + board + " --name 'Sub Mitter'");
    ASSERT_EQ(first.status, 0) << first.out << first.err << server->log();
    EXPECT_TRUE(std::regex_search(first.out, std::regex("^verified: run [0-9]+ on " + board +
                                                        ": score arcade 1400, best trick 1400")))
        << first.out;
    // The claim and the progress go to stderr, which leaves stdout to the verdict.
    EXPECT_NE(first.err.find("claimed the name 'Sub Mitter'"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find(": verified"), std::string::npos) << first.err;  // the progress

    // The token, the owner's alone, for this board alone.
    struct stat st {};
    ASSERT_EQ(::stat(boardFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string kept = readBytes(boardFile());
    std::smatch m;
    // The matches point into the string searched, so the file's text is held in a variable that
    // outlives them. The name comes last on its line, where its space cannot be mistaken for a
    // separator.
    ASSERT_TRUE(std::regex_search(kept, m,
                                  std::regex("\nplayer " + board + " ([0-9a-f]{64}) Sub Mitter\n")))
        << kept;
    const std::string token = m[1];
    Reply entries = get(*server, "/api/v1/board?mode=arcade&kind=score");
    ASSERT_EQ(entries.body["entries"].size(), 1u) << entries.text;
    EXPECT_EQ(entries.body["entries"][0]["player"], "Sub Mitter");
    EXPECT_EQ(entries.body["entries"][0]["score"], 140);

    // The next run goes as the same player, to the board board.txt names.
    std::ofstream(boardFile(), std::ios::app) << "board " << board << "\n";
    const std::string tampered =
        std::regex_replace(recording, std::regex("\nend [0-9]+\n"), "\nend 9000\n");
    // Had the pattern matched nothing, the unchanged recording would be sent and refused as a
    // repeat, and the verifier would never see a false end.
    ASSERT_NE(tampered, recording);
    write("tampered.keys", tampered);
    Outcome second = moxyl("tampered.keys");
    // A rejection is a verdict too: it is printed on stdout, but with status 1.
    EXPECT_EQ(second.status, 1) << second.out << second.err;
    EXPECT_TRUE(second.out.starts_with("rejected: run ")) << second.out;
    EXPECT_NE(second.out.find("not where it says (end 9000)"), std::string::npos) << second.out;
    EXPECT_EQ(second.err.find("claimed"), std::string::npos) << second.err;
    EXPECT_NE(readBytes(boardFile()).find(token), std::string::npos);

    // The same recording again, the name given as the board compares names: the board's
    // refusal, named, and no new name claimed.
    Outcome again = moxyl("last --name 'sub mitter'");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("did not take the run"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("(409)"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find("claimed"), std::string::npos) << again.err;
}

TEST_F(Submitting, NoVerdictIsNamedAndLeavesBoardTxtAsItWas) {
    // Taken here with a capital, asked for below as 'taken': names collide whatever their case.
    ASSERT_EQ(newPlayer(*server, "Taken").status, 201);
    const std::string unknown(64, 'c');
    // A well-formed line whose token this server never gave out, so the client gets as far as
    // asking the board.
    const std::string mine = "player " + board + " " + unknown + " Ghost\n";
    struct Case {
        const char* what;
        std::string args, boardTxt, says;
    };
    write("big.keys", std::string(70000, '#'));
    const Case cases[] = {
        {"no board there", "last --board http://127.0.0.1:1/ --name Nobody", "",
         "cannot reach the board at http://127.0.0.1:1/"},
        {"a token the board does not know", "last --board " + board, mine,
         "does not know this player's token"},
        {"a name taken", "last --board " + board + " --name taken", mine,
         "the name 'taken' is taken on " + board},
        {"a name against the rules", "last --board " + board + " --name '<b>x</b>'", "",
         "the board did not give the name '<b>x</b>'"},
        {"no name yet", "last --board " + board, "", "give --name NAME to claim one"},
        {"no such run", "best-sim-trick --board " + board, mine, "no such best run yet"},
        {"no game of today's ride", "daily --board " + board, mine,
         "no game of today's ride kept"},
        {"not an address", "last --board ftp://127.0.0.1/", mine, "is not a board's address"},
        {"a recording over the board's cap", "big.keys --board " + board, mine,
         "big.keys: 70000 bytes; a board takes recordings of at most 65536"},
        {"a board.txt line of another form", "last", "boards " + board + "\n",
         "board.txt: line 1: 'boards' is neither"},
    };
    for (const Case& c : cases) {
        // An empty boardTxt means the case starts with no file at all, not with an empty one.
        std::filesystem::remove(boardFile());
        if (!c.boardTxt.empty()) std::ofstream(boardFile(), std::ios::binary) << c.boardTxt;
        Outcome r = moxyl(c.args);
        // Compared as a std::string, since two char pointers would compare addresses and not text.
        // The malformed address alone ends with 2.
        EXPECT_EQ(r.status, c.what == std::string("not an address") ? 2 : 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(readBytes(boardFile()), c.boardTxt) << c.what;
    }
    EXPECT_TRUE(get(*server, "/api/v1/board?mode=arcade&kind=score").body["entries"].empty());
    EXPECT_TRUE(server->running());
}

// A board that goes away while the run waits: the wait ends with status 1 and says so.
TEST_F(Submitting, ABoardGoneDuringTheWaitEndsItWithStatus1) {
    server.reset();
    // A data folder of its own starts the run ids afresh, which the "run 1" expected below relies
    // on.
    server = std::make_unique<BoardServer>(f + "/data-gone", HOSTILE_VERIFIER);
    board = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    write("sleeps.keys", "sleep\n");  // a verifier that never answers
    Outcome r;
    std::thread client([&] { r = moxyl("sleeps.keys --board " + board + " --name Waiter"); });
    // Waits up to 600 times 50 ms, 30 seconds, for the client to report that its run is being
    // verified; killed earlier, the board might vanish during the claim or the upload instead.
    for (int i = 0; i < 600 && readBytes(f + "/err.txt").find(": verifying") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server->kill9();
    // The client thread writes r, so it may be read only after the join.
    client.join();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("no verdict: run 1 on " + board + ": cannot reach the board"))
        << r.out << r.err;
}

// A board that answers with what no board should: the client neither crashes nor keeps or
// prints it as it came.
TEST_F(Submitting, AHostileBoardsAnswersAreNeitherKeptNorShownAsTheyCame) {
    httplib::Server fake;
    fake.Post("/api/v1/players", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        // The \n is JSON's escape and decodes to a real line break: written out unchecked, this
        // token would add a second player line to board.txt, for another board.
        res.set_content(R"({"id":1,"name":"Ada","token":"abc\nplayer http://x/ t Eve"})",
                        "application/json");
    });
    fake.Post("/api/v1/runs", [](const httplib::Request&, httplib::Response& res) {
        res.status = 202;
        res.set_content(R"({"id":3,"state":"queued"})", "application/json");
    });
    fake.Get("/api/v1/runs/3", [](const httplib::Request&, httplib::Response& res) {
        // Right state, wrong types: games and scriptedByPass are strings, master is an array, and
        // the digest holds terminal control characters.
        res.set_content(R"({"id":3,"state":"verified","games":"many","bestTrick":5,)"
                        R"("scriptedByPass":"yes","master":[1],"digest":"\u001b[2J\u0007"})",
                        "application/json");
    });
    // Binding first makes the port known before the thread starts; listen_after_bind then blocks
    // until stop().
    const int port = fake.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { fake.listen_after_bind(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";

    Outcome claimed = moxyl("last --board " + url + " --name Ada");
    EXPECT_EQ(claimed.status, 1);
    EXPECT_NE(claimed.err.find("a token or a name that is not of a board's form"),
              std::string::npos)
        << claimed.err;
    EXPECT_FALSE(std::filesystem::exists(boardFile()));

    // With a well-formed player line in place no name is claimed, so this call gets past the bad
    // token and on to the run's answers.
    std::ofstream(boardFile()) << "player " << url << " " << std::string(64, 'a') << " Ada\n";
    Outcome odd = moxyl("last --board " + url);
    EXPECT_EQ(odd.status, 0) << odd.err;
    // The unusable games value reads as no game over. In the digest ESC becomes the four
    // characters \x1b and BEL becomes \x07, while the printable [2J between them stays.
    EXPECT_EQ(odd.out, "verified: run 3 on " + url + ": score no game over, digest \\x1b[2J\\x07\n");
    // The checks above are EXPECTs, which do not return, so this is reached even when one fails;
    // leaving with the thread unjoined would terminate the whole test program.
    fake.stop();
    serving.join();
}

}  // namespace
