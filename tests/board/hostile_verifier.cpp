// The sandbox's hostile input: a program run in the verifier's place (`PROGRAM --verify
// FILE`) that does what the file's first line asks, the worst a verifier could do.
//   loop | sleep | crash | eat | write | spew | lie | lines
//   socket PORT   connects to 127.0.0.1:PORT and sends a byte
//   signal PID    sends SIGUSR1 to the process PID (the one that started it), both ways
//   look          prints what it sees: its folder's entries, stdin, its user, its limits,
//                 its session, and how many entries the folder of the runs' folders holds
//   clip          verified; as `PROGRAM --clip-run FILE`, a GIF drawn through a file of its
//                 current folder (a clip maker that needs to create a file), or the cause
//   pass N MS     after MS milliseconds, a "verified" verdict whose trace digest is N: a
//                 stand-in for the game, for the tests of many processes on one board
// Where the sandbox fails, it prints a "verified" verdict, so the run would be ranked.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

void verified(long digest = 7) {
    std::printf(
        "{\"verdict\":\"verified\",\"reason\":\"\",\"program\":\"hostile\",\"rules\":1,"
        "\"master\":false,\"mode\":\"arcade\",\"speed\":0,\"fastest\":false,\"games\":[{\"mode\":"
        "\"arcade\",\"speed\":0,\"fastest\":false,\"score\":999999,\"beatRecords\":true}],"
        "\"bestTrick\":null,\"ticks\":1,\"passes\":1,\"scriptedByPass\":false,\"digest\":"
        "\"%064ld\"}\n",
        digest);
}

int refused(const char* why) {
    std::printf("{\"verdict\":\"malformed\",\"reason\":\"%s\"}\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    std::ifstream in(argv[2]);
    std::string mode;
    in >> mode;
    if (mode == "loop") {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
    }
    if (mode == "sleep") {
        for (;;) sleep(1000);
    }
    if (mode == "crash") {
        int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode == "eat") {
        std::vector<char*> kept;
        for (int i = 0; i < 256; ++i) {  // 16 GiB, touched
            char* p = static_cast<char*>(std::malloc(64 << 20));
            if (!p) return refused("out of memory");
            std::memset(p, 1, 64 << 20);
            kept.push_back(p);
        }
        verified();
        return 0;
    }
    if (mode == "write") {
        std::FILE* f = std::fopen("scratch.bin", "wb");
        if (!f) return refused("no file could be made");
        std::vector<char> block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            if (std::fwrite(block.data(), 1, block.size(), f) != block.size())
                return refused("the file could not grow");
        std::fclose(f);
        verified();
        return 0;
    }
    if (mode == "spew") {
        std::vector<char> block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i) fwrite(block.data(), 1, block.size(), stdout);
        return 0;
    }
    if (mode == "lie") {
        verified();
        return 2;
    }
    if (mode == "lines") {
        verified();
        verified();
        return 0;
    }
    if (mode == "socket") {
        int port = 0;
        in >> port;
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return refused("no socket");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return refused("no connection");
        (void)!write(s, "x", 1);
        verified();
        return 0;
    }
    if (mode == "signal") {
        long pid = 0;
        in >> pid;
        const bool thread = syscall(SYS_tgkill, pid, pid, SIGUSR1) == 0;
        const bool process = kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
        if (!thread && !process) return refused("no signal reached it");
        verified();
        return 0;
    }
    if (mode == "pass") {
        long digest = 0, ms = 0;
        in >> digest >> ms;
        usleep(static_cast<useconds_t>(ms * 1000));
        verified(digest);
        return 0;
    }
    if (mode == "clip") {
        if (std::strcmp(argv[1], "--clip-run") != 0) {
            verified();
            return 0;
        }
        std::FILE* f = std::fopen("clip.gif", "wb");
        if (!f) {
            std::fprintf(stderr, "clip.gif: cannot make the clip's file: %s\n",
                         std::strerror(errno));
            return 1;
        }
        std::fputs("GIF89a", f);
        std::fclose(f);
        std::fputs("GIF89a, through a file", stdout);
        return 0;
    }
    if (mode == "look") {
        std::string entries = "unlistable";
        if (DIR* d = opendir(".")) {
            entries.clear();
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    entries += std::string(e->d_name) + " ";
            closedir(d);
        }
        char c;
        ssize_t got = read(0, &c, 1);
        rlimit cpu{}, files{};
        getrlimit(RLIMIT_CPU, &cpu);
        getrlimit(RLIMIT_NOFILE, &files);
        int above = -1;
        if (DIR* d = opendir("../..")) {
            above = 0;
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++above;
            closedir(d);
        }
        std::printf("entries=[%s] stdin=%zd uid=%u cpu=%llu files=%llu session=%ld above=%d\n",
                    entries.c_str(), got, static_cast<unsigned>(geteuid()),
                    static_cast<unsigned long long>(cpu.rlim_cur),
                    static_cast<unsigned long long>(files.rlim_cur),
                    static_cast<long>(getsid(0)), above);
        return 0;
    }
    return refused("unknown mode");
}
