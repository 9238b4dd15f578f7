// The deployment's nginx (deploy/nginx, as shipped) in front of a real moxyl-board, both on
// loopback: TLS with a certificate the test makes, bodies capped, limits per address and
// per token, the server's own answers passed through, and a server that is away told as
// such. Requests are made with curl, which checks the certificate.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "board/board_server.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

bool installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

int freePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

struct Answer {
    int status = 0;
    json body;
    std::string headers;
};

class Nginx : public testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"nginx", "openssl", "curl"})
            if (!installed(p)) GTEST_SKIP() << p << " is not installed";
        for (const char* f : {"nginx.conf", "moxyl-board.conf"})
            fs::copy_file(fs::path(MOXYL_SOURCE_DIR) / "deploy/nginx" / f, dir / f);
        fs::create_directories(dir / "logs");
        fs::create_directories(dir / "temp");
        fs::create_directories(dir / "tls");
        ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                               "-nodes -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 "
                               "-days 1 -keyout " +
                               shellQuoted((dir / "tls/board.key").string()) + " -out " +
                               shellQuoted((dir / "tls/board.crt").string()) + " 2>/dev/null")
                                  .c_str()),
                  0);
        server = std::make_unique<BoardServer>(
            (dir / "data").string(), HOSTILE_VERIFIER,
            std::vector<std::string>{"--players-per-minute", "1", "--runs-per-minute", "6000",
                                     "--trusted-proxy", "127.0.0.1"});
        start(server->port());
    }
    void TearDown() override { stopNginx(); }

    // nginx in front of `upstream`, with the shipped configuration and the test's own
    // address, certificate and server list.
    void start(int upstream) {
        stopNginx();
        port = freePort();
        std::ofstream(dir / "moxyl-board-upstream.conf")
            << "server 127.0.0.1:" << upstream << ";\n";
        std::ofstream(dir / "moxyl-board-listen.conf")
            << "listen 127.0.0.1:" << port << " ssl;\nserver_name localhost;\n"
            << "ssl_certificate tls/board.crt;\nssl_certificate_key tls/board.key;\n";
        std::string d = dir.string();
        // As root its workers run as nobody.
        std::string globals = "daemon off; pid " + d + "/nginx.pid;" +
                              (geteuid() == 0 ? " user nobody nogroup;" : "");
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execlp("nginx", "nginx", "-p", (d + "/").c_str(), "-c", (d + "/nginx.conf").c_str(),
                   "-e", (d + "/logs/startup.log").c_str(), "-g", globals.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (request("/").status != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        FAIL() << "nginx did not answer\n"
               << readBytes(d + "/logs/startup.log") << readBytes(d + "/logs/error.log");
    }
    void stopNginx() {
        if (pid <= 0) return;
        kill(pid, SIGQUIT);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // curl with the test's certificate as its only authority: status, body and headers.
    Answer request(const std::string& path, const std::string& options = "") {
        std::string out = (dir / "body").string(), head = (dir / "head").string();
        std::string command =
            "curl -s --max-time 10 --cacert " + shellQuoted((dir / "tls/board.crt").string()) +
            " -o " + shellQuoted(out) + " -D " + shellQuoted(head) + " -w '%{http_code}' " +
            options + " " + shellQuoted("https://127.0.0.1:" + std::to_string(port) + path) + " >" +
            shellQuoted(out + ".code");
        fs::remove(out);
        std::system(command.c_str());
        Answer a;
        a.status = std::atoi(readBytes(out + ".code").c_str());
        a.body = json::parse(readBytes(out), nullptr, false);
        a.headers = readBytes(head);
        return a;
    }
    Answer post(const std::string& path, const std::string& body, const std::string& type,
                const std::string& more = "") {
        std::ofstream(dir / "request", std::ios::binary) << body;
        return request(path, "-H " + shellQuoted("Content-Type: " + type) + " --data-binary @" +
                                 shellQuoted((dir / "request").string()) + " " + more);
    }
    std::string newToken(const std::string& name, const std::string& more = "") {
        Answer a = post("/api/v1/players", json{{"name", name}}.dump(), "application/json", more);
        EXPECT_EQ(a.status, 201) << name << " " << a.body;
        return a.body.is_object() ? a.body.value("token", "") : "";
    }
    // `count` requests, twenty at a time; how many got each status.
    std::map<int, int> burst(const std::string& path, int count, const std::string& options) {
        std::ofstream list(dir / "urls");
        for (int i = 0; i < count; ++i)
            list << "url = \"https://127.0.0.1:" << port << path << "\"\noutput = \"/dev/null\"\n";
        list.close();
        std::string command = "curl -s --max-time 60 --cacert " +
                              shellQuoted((dir / "tls/board.crt").string()) +
                              " -w '%{http_code}\\n' " + "--parallel --parallel-max 20 " + options +
                              " -K " + shellQuoted((dir / "urls").string()) + " >" +
                              shellQuoted((dir / "codes").string()) + " 2>/dev/null";
        std::system(command.c_str());
        std::map<int, int> statuses;
        std::istringstream codes(readBytes((dir / "codes").string()));
        for (int code; codes >> code;) ++statuses[code];
        return statuses;
    }

    ScratchFolder folder{"board-nginx"};
    fs::path dir = folder.path();
    std::unique_ptr<BoardServer> server;
    pid_t pid = -1;
    int port = 0;
};

TEST_F(Nginx, ServesTheBoardOverTlsAndPassesTheServersAnswersThrough) {
    Answer page = request("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.headers.find("Strict-Transport-Security"), std::string::npos);
    EXPECT_NE(page.headers.find("Content-Security-Policy"), std::string::npos);
    std::string token = newToken("Nadia");
    Answer run = post("/api/v1/runs", "crash 1\n", "text/plain",
                      "-H " + shellQuoted("Authorization: Bearer " + token));
    ASSERT_EQ(run.status, 202) << run.body;
    Answer state;
    for (int i = 0; i < 200; ++i) {
        state = request("/api/v1/runs/" + std::to_string(run.body["id"].get<int>()));
        if (state.body.is_object() && state.body.value("state", "") == "rejected") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(state.body["state"], "rejected") << state.body;
    // The server's own errors, as it wrote them.
    Answer bad = post("/api/v1/runs", "x\n", "text/plain",
                      "-H " + shellQuoted("Authorization: Bearer " + std::string(64, '0')));
    EXPECT_EQ(bad.status, 401);
    EXPECT_TRUE(bad.body.contains("error")) << bad.body;
    EXPECT_EQ(request("/api/v1/runs/999").status, 404);
    // Not without a certificate the client trusts.
    EXPECT_NE(std::system(
                  ("curl -s -o /dev/null https://127.0.0.1:" + std::to_string(port) + "/").c_str()),
              0);
}

// nginx's own refusal keeps the server's HSTS, and of the API a page of another origin
// may read it (the server's answers say the same: "*", no credentials).
void expectRefusalHeaders(const Answer& a, bool api) {
    EXPECT_NE(a.headers.find("Strict-Transport-Security: max-age=31536000"), std::string::npos)
        << a.headers;
    EXPECT_EQ(a.headers.find("Access-Control-Allow-Origin: *") != std::string::npos, api)
        << a.headers;
}

TEST_F(Nginx, RefusesBodiesOverTheCapItself) {
    std::string token = newToken("Otto");
    std::string auth = "-H " + shellQuoted("Authorization: Bearer " + token);
    Answer big = post("/api/v1/runs", std::string(65 * 1024, 'x'), "text/plain", auth);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body["error"], "the request is too large");
    expectRefusalHeaders(big, true);
    // Sent in chunks, it is read whole here and reaches the server with its length.
    Answer chunked =
        post("/api/v1/runs", "crash 2\n", "text/plain", auth + " -H 'Transfer-Encoding: chunked'");
    EXPECT_EQ(chunked.status, 202) << chunked.body;
    Answer bigChunked = post("/api/v1/runs", std::string(65 * 1024, 'x'), "text/plain",
                             auth + " -H 'Transfer-Encoding: chunked'");
    EXPECT_EQ(bigChunked.status, 413);
}

TEST_F(Nginx, LimitsEachAddressAndEachToken) {
    // One address: a hundred at once, then 429 in the API's words.
    auto statuses = burst("/api/v1/board?mode=arcade&kind=score", 160, "");
    EXPECT_GE(statuses[200], 100);
    EXPECT_GE(statuses[429], 20);
    EXPECT_EQ(statuses[200] + statuses[429], 160);
    // The bucket fills again at ten a second: on a slow machine the burst itself took long
    // enough for a few to pass, so the next refusal is looked for among the next few.
    Answer limited;
    for (int i = 0; i < 50 && limited.status != 429; ++i) {
        limited = request("/api/v1/board?mode=arcade&kind=score");
    }
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "too many requests; try again in a minute");
    expectRefusalHeaders(limited, true);
    stopNginx();
    start(server->port());  // a fresh count
    // One token: sixty runs at once, then 429, while another token goes on.
    std::string a = newToken("Pia"), b = newToken("Quin");
    std::ofstream(dir / "run") << "crash\n";
    std::string form = "-H 'Content-Type: text/plain' --data-binary @" +
                       shellQuoted((dir / "run").string()) + " -H ";
    auto first = burst("/api/v1/runs", 70, form + shellQuoted("Authorization: Bearer " + a));
    // The same recording is a copy after the first: 202 once, 409 after; 429 past the limit.
    EXPECT_EQ(first[202], 1);
    EXPECT_GE(first[409], 55);
    EXPECT_GE(first[429], 5);
    Answer other = post("/api/v1/runs", "crash 3\n", "text/plain",
                        "-H " + shellQuoted("Authorization: Bearer " + b));
    EXPECT_EQ(other.status, 202) << other.body;
}

// nginx names the client to the server; what a client says of itself is not believed.
TEST_F(Nginx, CountsNewPlayersByTheirRealAddress) {
    newToken("Rita", "-H 'X-Real-IP: 192.0.2.1'");
    newToken("Sami", "-H 'X-Real-IP: 192.0.2.2' -H 'X-Forwarded-For: 192.0.2.2'");
    Answer third = post("/api/v1/players", json{{"name", "Tove"}}.dump(), "application/json",
                        "-H 'X-Real-IP: 192.0.2.3'");
    EXPECT_EQ(third.status, 429) << third.body;
}

TEST_F(Nginx, SaysTheBoardIsAwayWhenNoServerAnswers) {
    server->kill9();
    Answer away = request("/api/v1/board?mode=arcade&kind=score");
    EXPECT_EQ(away.status, 503);
    EXPECT_EQ(away.body["error"], "the board is away; try again soon");
    EXPECT_NE(away.headers.find("Retry-After: 5"), std::string::npos) << away.headers;
    expectRefusalHeaders(away, true);
    Answer page = request("/");
    EXPECT_EQ(page.status, 503);
    expectRefusalHeaders(page, false);
}

}  // namespace
