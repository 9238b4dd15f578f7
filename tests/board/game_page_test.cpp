// The game's page served by the real moxyl-board under /play/ over loopback: its files with
// their types and policy, and nothing from outside its folder, whatever the path asks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "board/board_server.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kSecret = "not-for-the-page-7f3a";

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The request line `path` sent as it is, byte for byte (a client library would tidy it):
// the whole answer.
std::string rawRequest(int port, const std::string& method, const std::string& path) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        close(s);
        return "";
    }
    std::string request =
        method + " " + path +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::write(s, request.data(), request.size());
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = read(s, buf, sizeof buf)) > 0;)
        answer.append(buf, static_cast<std::size_t>(n));
    close(s);
    return answer;
}

class GamePage : public testing::Test {
protected:
    GamePage() {
        write(web / "index.html",
              "<!doctype html><html><head><style>body { color: red; }</style></head><body>"
              "<script src=\"a.js\"></script><script>document.title = 'x';</script></body></html>");
        write(web / "a.js", "var a = 1;\n");
        write(web / "game.wasm", std::string("\0asm\1\0\0\0", 8));
        write(web / "icons" / "i.png", "\x89PNG");
        write(web / ".hidden", kSecret);
        write(folder.path() / "secret.txt", kSecret);
        fs::create_symlink(folder.path() / "secret.txt", web / "link-out.js");
        fs::create_symlink(folder.path(), web / "up");
        fs::create_symlink(web / "a.js", web / "link-in.js");
    }

    ScratchFolder folder{"board-game-page"};
    fs::path web = folder.path() / "web";
    std::unique_ptr<BoardServer> server;

    void start() {
        server = std::make_unique<BoardServer>((folder.path() / "data").string(), HOSTILE_VERIFIER,
                                               std::vector<std::string>{"--web", web.string()});
    }
};

// Each file with its type; the HTML with its inline script and style allowed by their
// hashes alone; WebAssembly allowed to compile, nothing inline or from elsewhere.
TEST_F(GamePage, ServesItsFilesWithTheirTypesAndAStrictPolicy) {
    start();
    struct Case {
        const char* path;
        const char* type;
    };
    for (const Case& c :
         {Case{"/play/", "text/html; charset=utf-8"},
          Case{"/play/index.html", "text/html; charset=utf-8"},
          Case{"/play/a.js", "text/javascript; charset=utf-8"},
          Case{"/play/game.wasm", "application/wasm"}, Case{"/play/icons/i.png", "image/png"}}) {
        auto r = server->client().Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
        std::string policy = r->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find('*'), std::string::npos) << policy;
        bool html = std::string(c.type).rfind("text/html", 0) == 0;
        EXPECT_EQ(policy.find("'sha256-50Gb08pbYvh/czsoacHlOU9i8miF5rMrUy6xPcLN6qo='") !=
                      std::string::npos,
                  html)
            << c.path << ": " << policy;
        EXPECT_EQ(policy.find("'sha256-XeYlw2NVzOfB1UCIJqCyGr+0n7bA4fFslFpvKu84IAw='") !=
                      std::string::npos,
                  html)
            << c.path << ": " << policy;
    }
    EXPECT_EQ(server->client().Get("/play/a.js")->body, "var a = 1;\n");
    EXPECT_EQ(server->client().Get("/play/game.wasm")->body.size(), 8u);
    // HEAD: the headers alone.
    std::string head = rawRequest(server->port(), "HEAD", "/play/a.js");
    EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
    EXPECT_NE(head.find("Content-Length: 11"), std::string::npos) << head;
    EXPECT_EQ(head.find("var a"), std::string::npos) << head;
    // The page's address without its slash leads to it.
    auto bare = server->client().Get("/play");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    // The board's page links to it to watch a run.
    EXPECT_NE(server->client().Get("/")->body.find("data-watch=\"/play/\""), std::string::npos);
}

// No path leaves the folder: not by `..` (plain or encoded), not through a symbolic link,
// not to a hidden file or a folder; and nothing but GET and HEAD.
TEST_F(GamePage, GivesNothingFromOutsideItsFolder) {
    start();
    for (const std::string& path : std::vector<std::string>{
             "/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/%2E%2E%2Fsecret.txt",
             "/play/icons/../../secret.txt", "/play/icons/%2e%2e/%2e%2e/secret.txt",
             "/play/..%5csecret.txt", "/play/link-out.js", "/play/up/secret.txt",
             "/play/up/web/a.js", "/play/link-in.js", "/play/.hidden", "/play/%2ehidden",
             "/play/icons", "/play/icons/", "/play//etc/passwd", "/play/%00", "/play/a.js%00.png",
             "/play/nothing.js", "/play/" + std::string(300, 'a')}) {
        std::string answer = rawRequest(server->port(), "GET", path);
        EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << path << "\n" << answer;
        EXPECT_EQ(answer.find(kSecret), std::string::npos) << path;
        EXPECT_EQ(answer.find("var a"), std::string::npos) << path;
    }
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
        std::string answer = rawRequest(server->port(), method, "/play/a.js");
        EXPECT_EQ(answer.rfind("HTTP/1.1 405", 0), 0u) << method << "\n" << answer;
        EXPECT_EQ(answer.find("var a"), std::string::npos) << method;
    }
    EXPECT_TRUE(server->running());
}

// A folder named on the command line that holds no page stops the server with the reason;
// an empty name serves the board without the page, and its entries without watch links.
TEST_F(GamePage, RefusesAFolderWithoutAPageAndServesNoneWhenToldSo) {
    fs::create_directories(folder.path() / "empty");
    std::string command = std::string(MOXYL_BOARD_BINARY) + " serve --data " +
                          shellQuoted((folder.path() / "data").string()) +
                          " --listen 127.0.0.1:0 --moxyl " + shellQuoted(HOSTILE_VERIFIER) +
                          " --web " + shellQuoted((folder.path() / "empty").string()) + " 2>" +
                          shellQuoted((folder.path() / "err").string());
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string said = readBytes((folder.path() / "err").string());
    EXPECT_NE(said.find("no index.html"), std::string::npos) << said;

    BoardServer plain((folder.path() / "data").string(), HOSTILE_VERIFIER, {"--web", ""});
    auto page = plain.client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("data-watch"), std::string::npos);
    EXPECT_EQ(plain.client().Get("/play/")->status, 404);
}

}  // namespace
