// Whole-program figures of the session recorder, measured through real
// pseudo-terminals with this program acting as the user's terminal:
//
//   writer and pipeline  the history writer alone (its own threads, fed
//                        through the output buffer as fast as it takes
//                        output) and the transcript pipeline alone on the
//                        same text, alternating; the ratio of each pair, by
//                        wall time and by the CPU time of the busiest of the
//                        writer's threads (what free cores would give);
//   floods               `cat` of 5, 10 and 20 MB of terminal text through
//                        corvane-rec, each into a history database that
//                        exists already: the share recorded, whether the "too
//                        fast" marker was written, the time until the last
//                        byte is shown and until the recorder has exited;
//   relay throughput     the 20 MB floods against util-linux `script -qfec`
//                        in the same runs;
//   echo latency         one keystroke echoed by a raw-mode `cat`, through
//                        the relay and on a bare pseudo-terminal (medians);
//   peak memory          of the recorder while recording the 20 MB;
//   idle CPU             of a recorder whose shell sleeps, per thread;
//   footprint            an interactive `zsh -f -i` recorded by corvane-rec
//                        and one run by util-linux `script -qfc`, side by
//                        side in the same runs: CPU, wake-ups (voluntary
//                        context switches of all threads) and resident
//                        memory over 30 s of idle; resident memory 5 s and
//                        15 s after a 20 MB `cat`; the time until that
//                        `cat`'s last byte is shown, on the machine as it is
//                        and with 8 CPU-bound processes running.
//
// Other work on a shared machine slows both sides of a comparison alike, so
// the comparisons alternate their runs and give the ratio of each pair.
//
//   recorder_bench [--runs N] [--only writer|floods|footprint] [--recorder PATH]
//
// --only footprint runs the footprint alone (--runs times, 3 by default);
// --recorder measures another build of corvane-rec.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/FloodText.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/ShellHook.hpp"
#include "recorder/HistoryWriter.hpp"
#include "recorder/OutputBuffer.hpp"
#include "recorder/TranscriptProcessor.hpp"
#include "recorder/tests/PtySupport.hpp"

namespace {

using corvane::HistoryDatabase;
using corvane::HistoryLine;
using Clock = std::chrono::steady_clock;

const std::string sentinel = "END-OF-BENCH-OUTPUT";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string recorderPath() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "corvane-rec";
    self[n] = '\0';
    return (std::filesystem::path(self).parent_path().parent_path() / "bin" / "corvane-rec").string();
}

// The flood text and the sentinel after it.
void writeText(const std::string& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << corvane::bench::floodText(bytes) << sentinel << "\n";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> environment(const std::string& home) {
    return {"HOME=" + home, "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
}

std::string historyFolder(const std::filesystem::path& folder, const std::string& name) {
    const std::string history = (folder / name).string();
    std::filesystem::create_directories(history);
    std::ofstream(history + "/enabled").flush();
    return history;
}

// Reads the terminal until the sentinel was shown, without keeping what was
// read; seconds since `started`, or -1.
double timeUntilSentinel(int master, Clock::time_point started) {
    std::vector<char> chunk(1 << 16);
    std::string window;
    while (true) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) return -1;
        const ssize_t n = read(master, chunk.data(), chunk.size());
        if (n <= 0) return -1;
        window.append(chunk.data(), static_cast<std::size_t>(n));
        if (window.find(sentinel) != std::string::npos) return secondsSince(started);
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
    double shown = 0;  // seconds until the last byte was shown
    double exited = 0; // seconds until the program had exited
    long peakKiB = 0;
};

RunFigures runOnce(std::vector<std::string> argv, const std::string& home) {
    corvane::testing::Terminal terminal(120, 40);
    const auto started = Clock::now();
    const pid_t pid = corvane::testing::spawnOn(terminal, std::move(argv), environment(home), home);
    RunFigures figures;
    figures.shown = timeUntilSentinel(terminal.master(), started);
    // The terminal is read, as a window would, until the program has ended.
    int status = 0;
    rusage usage{};
    bool open = true;
    while (open && wait4(pid, &status, WNOHANG, &usage) == 0) {
        pollfd fd{terminal.master(), POLLIN, 0};
        char chunk[65536];
        if (poll(&fd, 1, 1) > 0 && read(terminal.master(), chunk, sizeof chunk) < 0 && errno != EAGAIN)
            open = false; // nothing holds the terminal any more
    }
    if (!open) wait4(pid, &status, 0, &usage);
    figures.exited = secondsSince(started);
    figures.peakKiB = usage.ru_maxrss;
    drainUntilClosed(terminal.master());
    return figures;
}

// What one recorded session stored: raw bytes and whether output came too fast.
struct Recorded {
    std::int64_t rawBytes = 0;
    bool tooFast = false;
};

Recorded recordedIn(const std::string& history) {
    Recorded recorded;
    HistoryDatabase db(history + "/History.sqlite", true);
    for (const auto& session : db.sessions(std::nullopt, std::nullopt, 10)) {
        recorded.rawBytes += session.rawBytes;
        for (const auto& line : db.lines(session.id))
            if (line.kind == HistoryLine::Kind::marker && line.text == corvane::HistoryWriter::tooFastMarker)
                recorded.tooFast = true;
    }
    return recorded;
}

// Microseconds for one byte to come back from a raw-mode cat.
std::vector<double> echoTimes(std::vector<std::string> argv, const std::string& home, int count) {
    corvane::testing::Terminal terminal(80, 24);
    terminal.makeRaw();
    const pid_t pid = corvane::testing::spawnOn(terminal, std::move(argv), environment(home), home);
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

// Pieces of output as the relay reads them from the terminal.
constexpr std::size_t readSize = 65536;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct PipelineFigures {
    double rate = 0; // MB/s of wall time
    double busy = 0; // CPU seconds
};

// The transcript pipeline alone, one thread.
PipelineFigures pipelineRate(const std::string& text) {
    corvane::TranscriptProcessor processor(120, 40);
    std::vector<std::uint8_t> piece;
    const auto started = Clock::now();
    const double cpu = threadSeconds();
    double time = 0;
    for (std::size_t at = 0; at < text.size(); at += readSize) {
        piece.assign(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + readSize)));
        time += 0.001;
        processor.consume(piece, time);
    }
    processor.assembler.finish(processor.screen);
    return {static_cast<double>(text.size()) / 1e6 / secondsSince(started), threadSeconds() - cpu};
}

// The most CPU time each named thread of this process was seen to have
// used, sampled every 10 ms until `stop` (threads that ended keep their last
// sample).
class ThreadSampler {
public:
    ThreadSampler() : thread_([this] { run(); }) {}
    ~ThreadSampler() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    double seconds(const std::string& name) const {
        for (const auto& [thread, ran] : seen_)
            if (thread == name) return static_cast<double>(ran) / 1e9;
        return 0;
    }

private:
    void run() {
        while (!stopping_) {
            for (const auto& [name, ran] : threadCPU(getpid())) {
                auto found = std::find_if(seen_.begin(), seen_.end(), [&](const auto& s) { return s.first == name; });
                if (found == seen_.end()) seen_.emplace_back(name, ran);
                else found->second = std::max(found->second, ran);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::atomic<bool> stopping_{false};
    std::vector<std::pair<std::string, long long>> seen_;
    std::thread thread_;
};

struct WriterFigures {
    double rate = 0;         // MB/s of wall time until the session was ended
    double writerBusy = 0;   // CPU seconds of the writer's thread
    double saverBusy = 0;    // CPU seconds of its saving thread
    double packerBusy = 0;   // CPU seconds of its packing thread
    double wall = 0;
};

// The writer alone, as the recorder runs it: its threads take the output
// that a feeder puts into the buffer as fast as the buffer accepts it (the
// feeder waits instead of losing output); MB/s of wall time until the
// session is ended.
WriterFigures writerRate(const std::string& text, const std::string& folder) {
    // The history database exists, as it does when a terminal is opened
    // (its first creation waits for the disk).
    corvane::HistoryDatabase(corvane::ShellHook::Paths{"/corvane-rec", folder}.database());
    ThreadSampler sampler;
    corvane::OutputBuffer buffer(8388608);
    corvane::HistoryDatabase::NewSession session;
    session.uuid = "00000000-0000-4000-8000-000000000000";
    session.started = corvane::Date::now();
    session.cols = 120;
    session.rows = 40;
    corvane::HistoryWriter writer({corvane::ShellHook::Paths{"/corvane-rec", folder}, session, -1, session.started},
                                  buffer);
    writer.start();
    const auto started = Clock::now();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(readSize, text.size() - at);
        if (buffer.append(std::span(reinterpret_cast<const std::uint8_t*>(text.data() + at), n), secondsSince(started)))
            at += n;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    writer.finish(0, 600);
    WriterFigures figures;
    figures.wall = secondsSince(started);
    figures.rate = static_cast<double>(text.size()) / 1e6 / figures.wall;
    sampler.stop();
    figures.writerBusy = sampler.seconds("history-writer");
    figures.saverBusy = sampler.seconds("history-saver");
    figures.packerBusy = sampler.seconds("history-packer");
    return figures;
}

// ---- footprint: an interactive zsh under corvane-rec and under script(1) ----

// Figures of a running process from /proc, all its threads together.
struct ProcessSample {
    double cpuSeconds = 0;
    long long wakeUps = 0; // voluntary context switches
    double rssMiB = 0;
    double peakMiB = 0;
};

long long statusField(const std::filesystem::path& status, const std::string& name) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
    return 0;
}

ProcessSample sample(pid_t pid) {
    ProcessSample figures;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long ran = 0;
        schedstat >> ran;
        figures.cpuSeconds += static_cast<double>(ran) / 1e9;
        figures.wakeUps += statusField(task.path() / "status", "voluntary_ctxt_switches");
    }
    figures.rssMiB = static_cast<double>(statusField(process / "status", "VmRSS")) / 1024;
    figures.peakMiB = static_cast<double>(statusField(process / "status", "VmHWM")) / 1024;
    return figures;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// An interactive shell on a terminal this program holds, started by
// `argv` (the recorder or script(1)).
class ShellSession {
public:
    ShellSession(std::vector<std::string> argv, const std::string& home) : terminal_(120, 40) {
        pid_ = corvane::testing::spawnOn(terminal_, std::move(argv), environment(home), home);
        terminal_.type("echo READY-$((40+2))\r");
        ready_ = terminal_.waitForText("READY-42");
        terminal_.forget();
    }
    ~ShellSession() {
        terminal_.type("exit\r");
        if (!terminal_.waitForClose(std::chrono::seconds(10))) kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    // Seconds from typing `cat <file>` until its last byte was shown.
    double cat(const std::string& file) {
        const auto started = Clock::now();
        terminal_.type("cat " + file + "\r");
        const double shown = timeUntilSentinel(terminal_.master(), started);
        drain(200);
        return shown;
    }
    // Reads what the shell shows for `millis` (a prompt, say).
    void drain(int millis) {
        const auto until = Clock::now() + std::chrono::milliseconds(millis);
        while (Clock::now() < until) terminal_.drainFor(20);
        terminal_.forget();
    }

private:
    corvane::testing::Terminal terminal_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Processes that only burn CPU, for as long as this lives.
class Spinners {
public:
    explicit Spinners(int count) {
        for (int k = 0; k < count; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spins = 0;
                while (true) spins = spins + 1;
            }
            pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::vector<pid_t> pids_;
};

struct Range {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    std::string text(const char* format) const {
        if (values.empty()) return "-";
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const auto formatted = [&](double value) {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, format, value);
            return std::string(buffer);
        };
        return formatted(median(values)) + " (" + formatted(*low) + "-" + formatted(*high) + ")";
    }
};

struct Footprint {
    Range idleCPU, idleWakeUps, idleRSS, rssAfter5, rssAfter15, peak, catQuiet, catBusy;
};

struct FootprintPair {
    Footprint recorder, script;
    Range quietRatio, busyRatio;
    Range wakeCost; // ms of CPU a thread that only wakes up uses per wake
    std::vector<std::string> loads;
};

// CPU milliseconds a thread that does nothing but wake up once a second
// uses per wake, over `seconds`: what one wake-up costs on this machine now.
double bareWakeCost(int seconds) {
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock held(lock);
    const double before = threadSeconds();
    for (int k = 0; k < seconds; ++k) never.wait_for(held, std::chrono::seconds(1));
    return (threadSeconds() - before) * 1000 / seconds;
}

// Time until the last byte of `cat` is shown, alternately through each, `pairs` times.
void catPairs(ShellSession& recorded, ShellSession& scripted, const std::string& file, int pairs,
              Range& recorder, Range& script, Range& ratios) {
    for (int k = 0; k < pairs; ++k) {
        const double byScript = scripted.cat(file);
        const double byRecorder = recorded.cat(file);
        script.add(byScript);
        recorder.add(byRecorder);
        ratios.add(byRecorder / byScript);
    }
}

void footprintRun(const std::string& recorder, const std::filesystem::path& folder, const std::string& text,
                  int run, FootprintPair& figures) {
    const std::string history = historyFolder(folder, "footprint-" + std::to_string(run));
    // The database exists, as it does for every terminal but the first.
    HistoryDatabase(history + "/History.sqlite");
    std::string load = loadAverage();
    ShellSession recorded({recorder, "record", "--history", history, "--", "/usr/bin/zsh", "-f", "-i"},
                          folder.string());
    ShellSession scripted({"/usr/bin/script", "-qfc", "/usr/bin/zsh -f -i", "/dev/null"}, folder.string());
    if (!recorded.ready() || !scripted.ready()) {
        std::fprintf(stderr, "recorder_bench: a shell did not start\n");
        return;
    }
    // Idle: the first save and the first flag checks are behind.
    recorded.drain(3000);
    const ProcessSample recorderBefore = sample(recorded.pid());
    const ProcessSample scriptBefore = sample(scripted.pid());
    figures.wakeCost.add(bareWakeCost(30));
    const ProcessSample recorderIdle = sample(recorded.pid());
    const ProcessSample scriptIdle = sample(scripted.pid());
    for (auto [before, after, into] : {std::tuple{recorderBefore, recorderIdle, &figures.recorder},
                                       std::tuple{scriptBefore, scriptIdle, &figures.script}}) {
        into->idleCPU.add((after.cpuSeconds - before.cpuSeconds) * 1000 / 30);
        into->idleWakeUps.add(static_cast<double>(after.wakeUps - before.wakeUps) / 30);
        into->idleRSS.add(after.rssMiB);
    }

    // Memory after a flood, then its time until the last byte on a quiet
    // machine (as quiet as it is) and on a busy one.
    catPairs(recorded, scripted, text, 1, figures.recorder.catQuiet, figures.script.catQuiet,
             figures.quietRatio);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    figures.recorder.rssAfter5.add(sample(recorded.pid()).rssMiB);
    figures.script.rssAfter5.add(sample(scripted.pid()).rssMiB);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    figures.recorder.rssAfter15.add(sample(recorded.pid()).rssMiB);
    figures.script.rssAfter15.add(sample(scripted.pid()).rssMiB);
    catPairs(recorded, scripted, text, 2, figures.recorder.catQuiet, figures.script.catQuiet,
             figures.quietRatio);
    {
        const Spinners busy(8);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        catPairs(recorded, scripted, text, 3, figures.recorder.catBusy, figures.script.catBusy,
                 figures.busyRatio);
    }
    figures.recorder.peak.add(sample(recorded.pid()).peakMiB);
    figures.script.peak.add(sample(scripted.pid()).peakMiB);
    figures.loads.push_back(load + " -> " + loadAverage());
}

void printFootprint(const FootprintPair& f, int runs) {
    std::printf("interactive zsh -f -i, corvane-rec against script -qfc (%d runs; median (range))\n", runs);
    std::printf("  %-40s %-26s %s\n", "", "script(1)", "corvane-rec");
    const auto row = [](const char* name, const Range& script, const Range& recorder, const char* format) {
        std::printf("  %-40s %-26s %s\n", name, script.text(format).c_str(), recorder.text(format).c_str());
    };
    row("idle CPU, ms/s (30 s)", f.script.idleCPU, f.recorder.idleCPU, "%.3f");
    row("idle wake-ups per second", f.script.idleWakeUps, f.recorder.idleWakeUps, "%.2f");
    row("idle resident memory, MiB", f.script.idleRSS, f.recorder.idleRSS, "%.1f");
    row("resident 5 s after a 20 MB cat, MiB", f.script.rssAfter5, f.recorder.rssAfter5, "%.1f");
    row("resident 15 s after a 20 MB cat, MiB", f.script.rssAfter15, f.recorder.rssAfter15, "%.1f");
    row("peak resident memory, MiB", f.script.peak, f.recorder.peak, "%.1f");
    row("20 MB cat, last byte shown, s", f.script.catQuiet, f.recorder.catQuiet, "%.3f");
    row("  with 8 CPU-bound processes, s", f.script.catBusy, f.recorder.catBusy, "%.3f");
    std::printf("  corvane-rec / script for the cat, by pair: %s; with 8 CPU-bound processes: %s\n",
                f.quietRatio.text("%.2f").c_str(), f.busyRatio.text("%.2f").c_str());
    std::printf("  one bare wake-up of a thread costs %s ms of CPU here meanwhile\n",
                f.wakeCost.text("%.3f").c_str());
    std::printf("  load average (1, 5, 15 min) at the start and the end of each run:");
    for (const std::string& load : f.loads) std::printf(" [%s]", load.c_str());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    // As the recorder does.
    HistoryDatabase::skipMemoryStatistics();
    int runs = 0;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--runs") == 0) runs = std::max(1, std::atoi(argv[k + 1]));
    // --only writer: the writer against the pipeline; --only floods: that and
    // the floods; --only footprint: the footprint alone.
    std::string only;
    std::string recorder = recorderPath();
    for (int k = 1; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--only") == 0) only = argv[k + 1];
        if (std::strcmp(argv[k], "--recorder") == 0) recorder = argv[k + 1];
    }
    if (access(recorder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "recorder_bench: %s is missing\n", recorder.c_str());
        return 1;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "recorder-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    struct Removal {
        std::filesystem::path folder;
        ~Removal() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removal{folder};
    const auto footprint = [&](int footprintRuns) {
        const std::string text = (folder / "text-20").string();
        if (!std::filesystem::exists(text)) writeText(text, 20000000);
        FootprintPair figures;
        for (int run = 0; run < footprintRuns; ++run) footprintRun(recorder, folder, text, run, figures);
        printFootprint(figures, footprintRuns);
    };
    if (only == "footprint") {
        footprint(runs > 0 ? runs : 3);
        return 0;
    }
    if (runs == 0) runs = 10;
    const std::vector<int> sizes = {5, 10, 20};
    std::vector<std::string> texts;
    for (const int megabytes : sizes) {
        texts.push_back((folder / ("text-" + std::to_string(megabytes))).string());
        writeText(texts.back(), static_cast<std::size_t>(megabytes) * 1000000);
    }

    // The writer against the pipeline on the 10 MB text, as the terminal shows it.
    {
        const std::string text = corvane::bench::asShown(fileText(texts[1]));
        std::vector<double> pipeline, writer, ratios, writerBusy, saverBusy, packerBusy, wall, pipelineBusy, cpuRatios;
        for (int run = 0; run < runs; ++run) {
            const PipelineFigures alone = pipelineRate(text);
            pipeline.push_back(alone.rate);
            pipelineBusy.push_back(alone.busy);
            const WriterFigures figures = writerRate(text, historyFolder(folder, "writer-" + std::to_string(run)));
            writer.push_back(figures.rate);
            writerBusy.push_back(figures.writerBusy);
            saverBusy.push_back(figures.saverBusy);
            packerBusy.push_back(figures.packerBusy);
            wall.push_back(figures.wall);
            ratios.push_back(writer.back() / pipeline.back());
            // What free cores would give: the busiest of the writer's
            // threads sets its pace.
            cpuRatios.push_back(alone.busy / std::max({figures.writerBusy, figures.saverBusy, figures.packerBusy}));
        }
        std::printf("writer alone against the transcript pipeline alone, %.1f MB (%zu pairs, medians)\n",
                    static_cast<double>(text.size()) / 1e6, ratios.size());
        std::printf("  pipeline %.1f MB/s, writer %.1f MB/s, writer / pipeline %.2f (pairs:", median(pipeline),
                    median(writer), median(ratios));
        for (const double ratio : ratios) std::printf(" %.2f", ratio);
        std::printf(")\n  writer's wall time %.2f s; CPU of its threads: history-writer %.2f s, history-packer %.2f s,"
                    " history-saver %.2f s; pipeline CPU %.2f s\n  by CPU time (pipeline / busiest writer thread):"
                    " %.2f (pairs:",
                    median(wall), median(writerBusy), median(packerBusy), median(saverBusy), median(pipelineBusy),
                    median(cpuRatios));
        for (const double ratio : cpuRatios) std::printf(" %.2f", ratio);
        std::printf(")\n");
    }
    if (only == "writer") return 0;

    // Floods through the recorder; the 20 MB ones alternate with script(1).
    std::vector<double> scriptTimes;
    long peakKiB = 0;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        // The terminal shows every line feed of the text as CR LF.
        const std::string text = fileText(texts[s]);
        const auto textBytes = static_cast<double>(text.size());
        const auto shownBytes = static_cast<std::int64_t>(text.size() + std::count(text.begin(), text.end(), '\n'));
        std::vector<double> shown, afterLastByte, shares, relayRatios;
        int whole = 0;
        int markers = 0;
        for (int run = 0; run < runs; ++run) {
            if (sizes[s] == 20)
                scriptTimes.push_back(runOnce({"/usr/bin/script", "-qfec", "/bin/cat " + texts[s], "/dev/null"},
                                              folder).shown);
            const std::string history =
                historyFolder(folder, "flood-" + std::to_string(sizes[s]) + "-" + std::to_string(run));
            // The database exists, as it does for every terminal but the
            // first: creating it waits for the disk while the flood fills the
            // output buffer.
            HistoryDatabase(history + "/History.sqlite");
            const RunFigures figures =
                runOnce({recorder, "record", "--history", history, "--", "/bin/cat", texts[s]}, folder);
            shown.push_back(figures.shown);
            afterLastByte.push_back(figures.exited - figures.shown);
            if (sizes[s] == 20) {
                peakKiB = std::max(peakKiB, figures.peakKiB);
                relayRatios.push_back(figures.shown / scriptTimes.back());
            }
            const Recorded recorded = recordedIn(history);
            shares.push_back(static_cast<double>(recorded.rawBytes) / static_cast<double>(shownBytes));
            if (recorded.rawBytes == shownBytes) ++whole;
            if (recorded.tooFast) ++markers;
        }
        std::printf("flood of %.1f MB through corvane-rec (%d runs)\n", textBytes / 1e6, runs);
        std::printf("  last byte shown after %.3f s; the recorder exited %.3f s later (medians; exits:",
                    median(shown), median(afterLastByte));
        for (const double t : afterLastByte) std::printf(" %.2f", t);
        std::printf(")\n  recorded: %.1f %% (median; runs:", 100 * median(shares));
        for (const double share : shares) std::printf(" %.0f", 100 * share);
        std::printf("); whole in %d of %d runs; \"too fast\" marker in %d\n", whole, runs, markers);
        if (sizes[s] == 20)
            std::printf("  script -qfec shows it all after %.3f s; corvane-rec / script %.2f (median of pairs)\n",
                        median(scriptTimes), median(relayRatios));
    }
    std::printf("peak resident memory of the recorder (20 MB floods): %.1f MiB\n", static_cast<double>(peakKiB) / 1024);
    if (only == "floods") return 0;

    // Echo latency.
    const std::string echo = "stty raw -echo; printf ready; exec cat";
    const std::string history = historyFolder(folder, "history-echo");
    const double bare = median(echoTimes({"/bin/sh", "-c", echo}, folder, 2000));
    const double relayed =
        median(echoTimes({recorder, "record", "--history", history, "--", "/bin/sh", "-c", echo}, folder, 2000));
    std::printf("keystroke echo (2000 keystrokes, medians)\n");
    std::printf("  bare pseudo-terminal: %.1f us\n  through the relay:    %.1f us  (+%.1f us)\n", bare, relayed,
                relayed - bare);

    // Idle CPU of a recorded shell that does nothing, per thread.
    {
        corvane::testing::Terminal terminal(80, 24);
        const pid_t pid = corvane::testing::spawnOn(
            terminal, {recorder, "record", "--history", history, "--", "/bin/sh", "-c", "exec sleep 33"},
            environment(folder), folder);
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
    footprint(3);
    return 0;
}
