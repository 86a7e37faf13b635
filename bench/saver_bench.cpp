// The history saver's database work alone: the saves of the writer
// benchmark's 10 MB text (512 KiB of output each, with its lines and its
// compressed chunk, made beforehand), stored one transaction each through a
// recorder's connection, in four kinds of file, alternated round by round:
// 4 KiB pages (files of earlier releases) or 16 KiB pages (new files), each
// with or without another trigger on the lines. With another trigger a save
// leaves the indexing to the insert trigger, row by row, as every save did
// before; the extra trigger itself does nothing.
//
// Per kind (medians): CPU time of the saving thread (user, system) and its
// ratio to the first kind's in the same round, its read and write calls, the
// log's size, then on the file: its size after compaction, reading the
// session and four searches.
//
//   saver_bench [--rounds N]

#include "bench/FloodText.hpp"
#include "core/history/ChunkCodec.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"
#include "recorder/TranscriptProcessor.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using corvane::Date;
using corvane::HistoryDatabase;
using Clock = std::chrono::steady_clock;

constexpr std::size_t saveBytes = 512 * 1024;
constexpr std::size_t pieceBytes = 65536;

// The saves the writer would cut from the text.
std::vector<HistoryDatabase::Batch> saves(const std::string& text) {
    corvane::TranscriptProcessor processor(120, 40);
    std::vector<HistoryDatabase::Batch> result;
    double time = 0;
    for (std::size_t at = 0; at < text.size(); at += saveBytes) {
        const std::size_t end = std::min(text.size(), at + saveBytes);
        HistoryDatabase::Batch save;
        for (std::size_t piece = at; piece < end; piece += pieceBytes) {
            std::vector<std::uint8_t> bytes(text.begin() + static_cast<std::ptrdiff_t>(piece),
                                            text.begin() + static_cast<std::ptrdiff_t>(std::min(end, piece + pieceBytes)));
            time += 0.01;
            for (auto& line : processor.consume(bytes, time)) save.lines.push_back({time, line.kind, line.text});
        }
        const std::vector<std::uint8_t> raw(text.begin() + static_cast<std::ptrdiff_t>(at),
                                            text.begin() + static_cast<std::ptrdiff_t>(end));
        const std::vector events{corvane::ChunkCodec::Event::output(time, static_cast<std::int64_t>(raw.size()))};
        save.chunks.push_back({time, static_cast<std::int64_t>(raw.size()), corvane::ChunkCodec::compress(raw),
                               corvane::ChunkCodec::encodeTiming(events, time)});
        save.tail = "$ ";
        save.programs = {"zsh", "cat"};
        save.cols = 120;
        save.rows = 40;
        save.at = Date::fromUnixTime(1.7e9 + time);
        result.push_back(std::move(save));
    }
    return result;
}

struct Kind {
    const char* name;
    int pageSize;       // 0: as a new file gets it
    bool otherTrigger;
};

struct Figures {
    double user = 0, system = 0;
    long reads = 0, writes = 0;
    double logMB = 0, fileMB = 0, readMs = 0, searchMs = 0;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Read and write calls of this thread so far.
std::pair<long, long> calls() {
    std::FILE* file = std::fopen("/proc/thread-self/io", "r");
    char key[64];
    long value = 0, reads = 0, writes = 0;
    while (file != nullptr && std::fscanf(file, "%63s %ld", key, &value) == 2) {
        if (std::strcmp(key, "syscr:") == 0) reads = value;
        if (std::strcmp(key, "syscw:") == 0) writes = value;
    }
    if (file != nullptr) std::fclose(file);
    return {reads, writes};
}

void makeFile(const std::string& path, const Kind& kind) {
    if (kind.pageSize != 0) {
        // As an earlier release made it: the page size is fixed by the first write.
        corvane::testing::OtherConnection(path).exec("PRAGMA page_size = " + std::to_string(kind.pageSize) +
                                                     "; PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL");
    }
    { HistoryDatabase created(path); }
    if (kind.otherTrigger)
        corvane::testing::OtherConnection(path).exec(
            "CREATE TRIGGER watch AFTER INSERT ON lines WHEN new.kind > 9 BEGIN SELECT 1; END");
}

// Stores the saves as the recorder's saver does, one transaction each.
std::int64_t store(const std::string& path, const std::vector<HistoryDatabase::Batch>& batches, Figures& figures) {
    HistoryDatabase db(path);
    db.deferCheckpoints();
    HistoryDatabase::NewSession session;
    session.uuid = "00000000-0000-4000-8000-000000000000";
    session.started = Date::fromUnixTime(1.7e9);
    const std::int64_t id = db.createSession(session);
    rusage before{}, after{};
    const auto callsBefore = calls();
    getrusage(RUSAGE_THREAD, &before);
    for (const HistoryDatabase::Batch& batch : batches) db.append(id, {&batch});
    getrusage(RUSAGE_THREAD, &after);
    const auto callsAfter = calls();
    figures.user = seconds(after.ru_utime) - seconds(before.ru_utime);
    figures.system = seconds(after.ru_stime) - seconds(before.ru_stime);
    figures.reads = callsAfter.first - callsBefore.first;
    figures.writes = callsAfter.second - callsBefore.second;
    db.endSession(id, 0, Date::fromUnixTime(1.8e9));
    figures.logMB = static_cast<double>(std::filesystem::file_size(path + "-wal")) / 1e6;
    return id;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures run(const std::vector<HistoryDatabase::Batch>& batches, const std::string& folder, const Kind& kind) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/History.sqlite";
    makeFile(path, kind);
    Figures figures;
    const std::int64_t id = store(path, batches, figures);
    HistoryDatabase db(path);
    db.compact();
    figures.fileMB = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    auto started = Clock::now();
    std::size_t found = db.lines(id).size();
    figures.readMs = millisecondsSince(started);
    started = Clock::now();
    for (const char* words : {"warning", "linking obj", "0x7ffd done", "stri"})
        found += db.search(words, std::nullopt, 500).size();
    figures.searchMs = millisecondsSince(started);
    if (found == 0) std::fprintf(stderr, "saver_bench: nothing stored\n");
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const Kind& kind, const std::vector<Figures>& figures, const std::vector<Figures>& first) {
    std::vector<double> user, system, ratio, reads, writes, log, file, read, search;
    for (std::size_t round = 0; round < figures.size(); ++round) {
        const Figures& f = figures[round];
        user.push_back(f.user);
        system.push_back(f.system);
        ratio.push_back((f.user + f.system) / (first[round].user + first[round].system));
        reads.push_back(static_cast<double>(f.reads));
        writes.push_back(static_cast<double>(f.writes));
        log.push_back(f.logMB);
        file.push_back(f.fileMB);
        read.push_back(f.readMs);
        search.push_back(f.searchMs);
    }
    std::printf("%s\n  CPU %.3f s (user %.3f, system %.3f), against the first %.2f (rounds:", kind.name,
                median(user) + median(system), median(user), median(system), median(ratio));
    for (const double r : ratio) std::printf(" %.2f", r);
    std::printf(")\n  %.0f reads, %.0f writes, log %.1f MB; file %.1f MB, session read %.1f ms, searches %.1f ms\n",
                median(reads), median(writes), median(log), median(file), median(read), median(search));
}

} // namespace

int main(int argc, char** argv) {
    HistoryDatabase::skipMemoryStatistics();
    int rounds = 7;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[k + 1]));
    const auto batches = saves(corvane::bench::asShown(corvane::bench::floodText(10'000'000)));
    std::size_t lines = 0;
    for (const auto& batch : batches) lines += batch.lines.size();
    std::printf("%zu saves, %zu lines, %d rounds\n", batches.size(), lines, rounds);

    const std::vector<Kind> kinds = {{"4 KiB pages, indexed by the trigger (as before)", 4096, true},
                                     {"4 KiB pages (an existing file)", 4096, false},
                                     {"16 KiB pages, indexed by the trigger", 0, true},
                                     {"16 KiB pages (a new file)", 0, false}};
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("saver-bench-" + std::to_string(getpid()))).string();
    std::vector<std::vector<Figures>> figures(kinds.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < kinds.size(); ++k) figures[k].push_back(run(batches, folder, kinds[k]));
    std::filesystem::remove_all(folder);
    for (std::size_t k = 0; k < kinds.size(); ++k) report(kinds[k], figures[k], figures[0]);
}
