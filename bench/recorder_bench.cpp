// Whole-program figures of the session recorder, measured through real
// pseudo-terminals with this program acting as the user's terminal:
//
//   relay throughput  20 MB of terminal text shown by `cat` through
//                     corvane-rec, against util-linux `script -qfec` in the
//                     same run (median of alternating runs), and whether all
//                     of it was recorded;
//   echo latency      one keystroke echoed by a raw-mode `cat`, through the
//                     relay and on a bare pseudo-terminal (medians);
//   peak memory       of the recorder while recording those 20 MB;
//   idle CPU          of a recorder whose shell sleeps, per thread;
//   writer rate       the history writer alone, fed as fast as it takes output.
//
//   recorder_bench [--runs N] [--megabytes N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/history/HistoryDatabase.hpp"
#include "core/history/ShellHook.hpp"
#include "recorder/HistoryWriter.hpp"
#include "recorder/OutputBuffer.hpp"
#include "recorder/tests/PtySupport.hpp"

namespace {

using corvane::HistoryDatabase;
using corvane::HistoryLine;
using Clock = std::chrono::steady_clock;

const std::string sentinel = "END-OF-BENCH-OUTPUT";

std::string recorderPath() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "corvane-rec";
    self[n] = '\0';
    return (std::filesystem::path(self).parent_path().parent_path() / "bin" / "corvane-rec").string();
}

// Build and compiler style output with colours, listings and long lines.
void writeText(const std::string& path, std::size_t bytes) {
    std::mt19937 random(7);
    const char* words[] = {"build", "src", "core", "history", "warning", "error", "note", "object", "linking",
                           "test", "passed", "failed", "vector", "string", "include", "main", "0x7ffd", "done"};
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0;
    std::string line;
    while (written < bytes) {
        line.clear();
        switch (random() % 4) {
        case 0: line = "\x1b[1m\x1b[32m[" + std::to_string(random() % 999) + "/999]\x1b[0m Building CXX object "; break;
        case 1: line = "\x1b[01;34mdrwxr-xr-x\x1b[0m  2 user user 4096 "; break;
        case 2: line = "src/core/file.cpp:" + std::to_string(random() % 900) + ": \x1b[35mwarning:\x1b[0m "; break;
        default: break;
        }
        const int count = 4 + static_cast<int>(random() % 18);
        for (int k = 0; k < count; ++k) line += std::string(words[random() % std::size(words)]) + " ";
        line += "\n";
        out << line;
        written += line.size();
    }
    out << sentinel << "\n";
}

std::vector<std::string> environment(const std::string& home) {
    return {"HOME=" + home, "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
}

pid_t spawnOn(corvane::testing::Terminal& terminal, std::vector<std::string> argv, std::vector<std::string> env) {
    std::vector<char*> args, envp;
    for (auto& s : argv) args.push_back(s.data());
    args.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(terminal.slave(), TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) dup2(terminal.slave(), fd);
        if (terminal.slave() > 2) close(terminal.slave());
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    terminal.closeSlave();
    return pid;
}

// Reads the terminal until the sentinel was shown, without keeping what was read.
double timeUntilSentinel(int master, Clock::time_point started) {
    std::vector<char> chunk(1 << 16);
    std::string window;
    while (true) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) return -1;
        const ssize_t n = read(master, chunk.data(), chunk.size());
        if (n <= 0) return -1;
        window.append(chunk.data(), static_cast<std::size_t>(n));
        if (window.find(sentinel) != std::string::npos)
            return std::chrono::duration<double>(Clock::now() - started).count();
        if (window.size() > sentinel.size()) window.erase(0, window.size() - sentinel.size());
    }
}

void drainUntilClosed(int master) {
    char chunk[65536];
    while (true) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) return;
        if (read(master, chunk, sizeof chunk) <= 0) return;
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct RunFigures {
    double seconds = 0;
    long peakKiB = 0;
};

RunFigures runOnce(std::vector<std::string> argv, const std::string& home) {
    corvane::testing::Terminal terminal(120, 40);
    const auto started = Clock::now();
    const pid_t pid = spawnOn(terminal, std::move(argv), environment(home));
    RunFigures figures;
    figures.seconds = timeUntilSentinel(terminal.master(), started);
    drainUntilClosed(terminal.master());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.peakKiB = usage.ru_maxrss;
    return figures;
}

// Microseconds for one byte to come back from a raw-mode cat.
std::vector<double> echoTimes(std::vector<std::string> argv, const std::string& home, int count) {
    corvane::testing::Terminal terminal(80, 24);
    terminal.makeRaw();
    const pid_t pid = spawnOn(terminal, std::move(argv), environment(home));
    terminal.waitForText("ready");
    std::vector<double> times;
    for (int k = 0; k < count; ++k) {
        const char byte = static_cast<char>('a' + k % 26);
        const auto sent = Clock::now();
        if (write(terminal.master(), &byte, 1) != 1) break;
        char got = 0;
        while (true) {
            pollfd fd{terminal.master(), POLLIN, 0};
            if (poll(&fd, 1, 10000) <= 0) break;
            if (read(terminal.master(), &got, 1) == 1 && got == byte) break;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    kill(pid, SIGHUP);
    terminal.closeMaster();
    waitpid(pid, nullptr, 0);
    return times;
}

// Nanoseconds each thread of the process has run, by thread name.
std::vector<std::pair<std::string, long long>> threadCPU(pid_t pid) {
    std::vector<std::pair<std::string, long long>> result;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long ran = 0;
        stat >> ran;
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        result.emplace_back(name, ran);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The writer alone: the same text through HistoryWriter steps, as fast as
// it can go, into a database in `folder`. Megabytes per second.
double writerRate(const std::string& text, const std::string& folder) {
    std::ifstream in(text, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/enabled").flush();
    corvane::OutputBuffer buffer(8388608);
    corvane::HistoryDatabase::NewSession session;
    session.uuid = "00000000-0000-4000-8000-000000000000";
    session.started = corvane::Date::now();
    session.cols = 120;
    session.rows = 40;
    corvane::HistoryWriter writer({corvane::ShellHook::Paths{"/corvane-rec", folder}, session, -1, session.started},
                                  buffer);
    if (!writer.open()) return 0;
    const auto started = Clock::now();
    // Output as a terminal delivers it: 4 KiB reads, 1 ms apart on the relay's clock.
    double time = 0;
    std::size_t offset = 0;
    while (offset < all.size()) {
        while (offset < all.size()) {
            const std::size_t n = std::min<std::size_t>(4096, all.size() - offset);
            if (!buffer.append(std::span(reinterpret_cast<const std::uint8_t*>(all.data() + offset), n), time)) break;
            offset += n;
            time += 0.001;
        }
        writer.step();
    }
    writer.finishSession();
    return static_cast<double>(all.size()) / 1e6 /
           std::chrono::duration<double>(Clock::now() - started).count();
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::size_t megabytes = 20;
    for (int k = 1; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0) runs = std::max(1, std::atoi(argv[k + 1]));
        if (std::strcmp(argv[k], "--megabytes") == 0) megabytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[k + 1])));
    }
    const std::string recorder = recorderPath();
    if (access(recorder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "recorder_bench: %s is missing\n", recorder.c_str());
        return 1;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "recorder-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    const std::string text = (folder / "text").string();
    writeText(text, megabytes * 1000000);
    const auto textBytes = std::filesystem::file_size(text);

    // Throughput: alternate the two so that load on the machine hits both alike.
    std::vector<double> scriptTimes, recorderTimes;
    long peakKiB = 0;
    bool allRecorded = true;
    std::int64_t recordedBytes = 0;
    for (int run = 0; run < runs; ++run) {
        scriptTimes.push_back(runOnce({"/usr/bin/script", "-qfec", "/bin/cat " + text, "/dev/null"}, folder).seconds);
        const std::string history = (folder / ("history-" + std::to_string(run))).string();
        std::filesystem::create_directories(history);
        std::ofstream(history + "/enabled").flush();
        const RunFigures figures = runOnce({recorder, "record", "--history", history, "--", "/bin/cat", text}, folder);
        recorderTimes.push_back(figures.seconds);
        peakKiB = std::max(peakKiB, figures.peakKiB);
        HistoryDatabase db(history + "/History.sqlite", true);
        for (const auto& session : db.sessions(std::nullopt, std::nullopt, 10)) {
            recordedBytes = session.rawBytes;
            for (const auto& line : db.lines(session.id))
                if (line.kind == HistoryLine::Kind::marker && line.text == "Some output came too fast to record")
                    allRecorded = false;
        }
    }
    const double scriptMedian = median(scriptTimes);
    const double recorderMedian = median(recorderTimes);
    std::printf("relay of %.1f MB (%d runs, medians)\n", static_cast<double>(textBytes) / 1e6, runs);
    std::printf("  script -qfec:  %.3f s\n", scriptMedian);
    std::printf("  corvane-rec:   %.3f s  (%.2f x)\n", recorderMedian, recorderMedian / scriptMedian);
    std::printf("  recorded raw bytes of the last run: %lld; \"too fast\" marker: %s\n",
                static_cast<long long>(recordedBytes), allRecorded ? "none" : "present");
    std::printf("  peak resident memory of the recorder: %.1f MiB\n", static_cast<double>(peakKiB) / 1024);

    // Echo latency.
    const std::string echo = "stty raw -echo; printf ready; exec cat";
    const std::string history = (folder / "history-echo").string();
    std::filesystem::create_directories(history);
    std::ofstream(history + "/enabled").flush();
    const double bare = median(echoTimes({"/bin/sh", "-c", echo}, folder, 2000));
    const double relayed =
        median(echoTimes({recorder, "record", "--history", history, "--", "/bin/sh", "-c", echo}, folder, 2000));
    std::printf("keystroke echo (2000 keystrokes, medians)\n");
    std::printf("  bare pseudo-terminal: %.1f us\n  through the relay:    %.1f us  (+%.1f us)\n", bare, relayed,
                relayed - bare);

    // Idle CPU of a recorded shell that does nothing, per thread.
    {
        corvane::testing::Terminal terminal(80, 24);
        const pid_t pid = spawnOn(terminal, {recorder, "record", "--history", history, "--", "/bin/sh", "-c",
                                             "exec sleep 33"},
                                  environment(folder));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto before = threadCPU(pid);
        std::this_thread::sleep_for(std::chrono::seconds(30));
        const auto after = threadCPU(pid);
        std::printf("idle recorded shell, CPU per second over 30 s:");
        for (std::size_t k = 0; k < after.size() && k < before.size(); ++k)
            std::printf(" %s %.3f ms", after[k].first.c_str(),
                        static_cast<double>(after[k].second - before[k].second) / 1e6 / 30.0);
        std::printf("\n");
        drainUntilClosed(terminal.master());
        waitpid(pid, nullptr, 0);
    }

    std::printf("history writer alone (steps as fast as they go): %.1f MB/s\n",
                writerRate(text, (folder / "history-writer").string()));

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
