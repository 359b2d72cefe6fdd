// Times whole processes, start to exit, taking turns so that the machine's
// changing load falls on every program alike.
//
//   process_timer ROUNDS INPUT -- LABEL PROGRAM [ARG...] [-- LABEL PROGRAM ...]
//
// Every round runs each program once, in an order shuffled afresh each
// round, after one run of each that is not timed. INPUT is a file whose
// bytes are written into a pipe on the program's standard input while it
// runs, or "-" for /dev/null; standard output goes to /dev/null. For each
// timed run one line "LABEL NANOSECONDS" is printed. Fails when a program
// does not exit with status 0.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Program {
    std::string label;
    std::vector<char *> argv;
};

std::string input;
bool haveInput;

bool ReadFile(const char *path, std::string *out) {
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out->append(chunk, n);
    std::fclose(f);
    return true;
}

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Runs the program once; returns its duration in nanoseconds, or -1.
int64_t RunOnce(const Program &program) {
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (haveInput) {
        if (pipe(fds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    const int64_t start = Now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.argv[0], &actions, nullptr, program.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (haveInput) {
        close(fds[0]);
        std::size_t done = 0;
        while (spawned == 0 && done < input.size()) {
            const ssize_t w = write(fds[1], input.data() + done, input.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        close(fds[1]);
    }
    if (spawned != 0) {
        std::fprintf(stderr, "process_timer: cannot start %s: %s\n", program.argv[0],
                     std::strerror(spawned));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int64_t elapsed = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "process_timer: %s ended with wait status %d\n", program.argv[0],
                     status);
        return -1;
    }
    return elapsed;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 6 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: process_timer ROUNDS INPUT -- LABEL PROGRAM [ARG...] "
                             "[-- LABEL PROGRAM ...]\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    if (std::strcmp(argv[2], "-") != 0) {
        if (!ReadFile(argv[2], &input)) {
            std::fprintf(stderr, "process_timer: cannot read %s\n", argv[2]);
            return 2;
        }
        haveInput = true;
    }
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            if (i + 2 >= argc) {
                std::fprintf(stderr, "process_timer: a LABEL and a PROGRAM after each --\n");
                return 2;
            }
            programs.push_back(Program{argv[i + 1], {}});
            ++i;
            continue;
        }
        programs.back().argv.push_back(argv[i]);
    }
    for (Program &p : programs)
        p.argv.push_back(nullptr);
    // A reader that ends early must not end the timer.
    std::signal(SIGPIPE, SIG_IGN);

    for (const Program &p : programs)
        if (RunOnce(p) < 0)
            return 1;
    std::mt19937 random(12345);
    std::vector<std::size_t> order(programs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t i : order) {
            const int64_t ns = RunOnce(programs[i]);
            if (ns < 0)
                return 1;
            std::printf("%s %lld\n", programs[i].label.c_str(), static_cast<long long>(ns));
        }
    }
    return 0;
}
