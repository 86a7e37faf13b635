/*
 * Produces random lines of text, one per call, from fixed word tables. line() draws one of twelve
 * shapes and fills its gaps through small helpers that pick words, paths, numbers and whole
 * sentences. All of them draw from the same engine, so every line depends on the seed and on
 * everything drawn before it. Adding a draw or changing the size of a table therefore changes the
 * lines that follow.
 */
#pragma once

// Terminal-like transcript lines for the history benchmarks: prompts, build
// and test output, listings, logs, with common words, a few rare ones and
// the word "xylophone" in about one line in 40,000. The same seed gives the
// same lines.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace corvane::bench {

class TerminalLines {
public:
    explicit TerminalLines(std::uint32_t seed) : random_(seed) {}

    std::string line() {
        // A word found in about 25 of the million lines.
        if (pick(40000) == 0) return sentence(4) + " xylophone " + sentence(3);
        // Cases 0 to 10 and the default, which takes the value 11, are about equally likely. The
        // rare word above is in none of the tables, so it cannot turn up through these shapes.
        switch (pick(12)) {
        case 0:
            return "bob@devbox " + path() + " % " + command();
        case 1:
            return "[" + std::to_string(pick(200)) + "/" + std::to_string(200) + "] Building CXX object " +
                   path() + "/" + word(files) + ".cpp.o";
        case 2:
            return path() + "/" + word(files) + ".cpp:" + std::to_string(pick(900)) + ":" +
                   std::to_string(pick(80)) + ": " + word(severities) + ": " + sentence(6);
        case 3:
            return "[ RUN      ] " + word(suites) + "Test." + word(files) + word(suites);
        case 4:
            return "[       OK ] " + word(suites) + "Test." + word(files) + " (" + std::to_string(pick(90)) +
                   " ms)";
        case 5:
            // The day is 1 to 28, which is valid in any month. The minutes run from 10 to 58, so
            // they have two digits without padding.
            return "-rw-r--r--  1 bob  staff  " + std::to_string(pick(99999)) + " Jun " +
                   std::to_string(1 + pick(28)) + " 10:" + std::to_string(10 + pick(49)) + " " + word(files) +
                   "." + word(extensions);
        case 6:
            // Forty hexadecimal digits, the length of a SHA-1 commit id in git.
            return "commit " + hex(40);
        case 7:
            return "    " + sentence(8);
        case 8:
            // Days run from 10 to 28 and minutes from 10 to 58, again to keep two digits without
            // padding.
            return std::to_string(2024) + "-06-" + std::to_string(10 + pick(19)) +
                   "T12:" + std::to_string(10 + pick(49)) + ":00Z " + word(levels) + " " + word(services) +
                   ": " + sentence(7);
        case 9:
            // Gives 1 to 30 plus signs and 0 to 9 minus signs. The number before them is drawn
            // separately and does not match their count.
            return "  " + word(files) + "." + word(extensions) + " | " + std::to_string(pick(300)) + " " +
                   std::string(1 + pick(30), '+') + std::string(pick(10), '-');
        case 10:
            return "> " + sentence(10);
        default:
            // Between 5 and 14 words.
            return sentence(5 + pick(10));
        }
    }

private:
    using Words = std::vector<const char*>;
    // There are 40 words here and 20 rare ones. At each place in a sentence a given common word
    // has a chance of about 1 in 40, and a given rare word 1/200 times 1/20, or 1 in 4000.
    // Changing the length of either table shifts how often a search for one of its words finds
    // something.
    const Words commonWords{"the",     "a",      "to",   "of",      "in",     "is",       "for",     "and",
                            "with",    "on",     "file", "not",     "from",   "build",    "test",    "error",
                            "run",     "be",     "this", "that",    "found",  "value",    "config",  "server",
                            "request", "update", "new",  "use",     "data",   "function", "return",  "line",
                            "path",    "user",   "time", "version", "module", "package",  "install", "check"};
    const Words rareWords{"idempotent", "backpressure", "kerberos",   "quaternion", "flamegraph",
                          "monotonic",  "tombstone",    "shibboleth", "zeroconf",   "hysteresis",
                          "bikeshed",   "yak",          "gossip",     "semaphore",  "trampoline",
                          "vtable",     "epoll",        "inode",      "futex",      "mmap"};
    // Serves for directories, file names and parts of test names alike, so these words occur in
    // many of the shapes.
    const Words files{"main",     "parser",  "lexer",  "server",  "client", "cache",
                      "store",    "render",  "layout", "history", "window", "project",
                      "settings", "network", "codec",  "index",   "utils",  "session"};
    const Words extensions{"cpp", "hpp", "py", "rs", "go", "ts", "json", "md", "txt", "log"};
    const Words severities{"warning", "error", "note"};
    const Words suites{"Layout", "History", "Codec", "Parser", "Window", "Store", "Cache", "Render"};
    const Words levels{"INFO", "WARN", "ERROR", "DEBUG"};
    const Words services{"api", "worker", "scheduler", "db", "auth", "gateway", "queue"};
    const Words commands{"git status",
                         "git log --oneline",
                         "make -j8",
                         "ls -la",
                         "cd ..",
                         "vim",
                         "npm test",
                         "cargo build",
                         "python3 manage.py migrate",
                         "docker ps",
                         "kubectl get pods",
                         "ssh prod",
                         "grep -rn TODO .",
                         "tail -f /var/log/syslog",
                         "brew upgrade",
                         "ctest -j8"};

    // Returns 0 to n - 1, so n must not be zero. The remainder favours small values very slightly,
    // which does not matter for ranges this far below 2^32.
    std::size_t pick(std::size_t n) { return random_() % n; }
    // The table must not be empty, as its size becomes the divisor in pick().
    std::string word(const Words& words) { return words[pick(words.size())]; }
    // About one command in three gets a file name after it, whether or not the command would take
    // one.
    std::string command() { return word(commands) + (pick(3) == 0 ? " " + word(files) : ""); }
    std::string path() { return "~/src/" + word(files) + "/" + word(files); }
    std::string hex(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "0123456789abcdef"[pick(16)];
        return text;
    }
    // Puts a space between words but none at either end, so callers add their own around it. Zero
    // words give an empty string.
    std::string sentence(std::size_t words) {
        std::string text;
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0) text += ' ';
            text += pick(200) == 0 ? word(rareWords) : word(commonWords);
        }
        return text;
    }

    // The generator's only changing state. A copy of the object starts from the same point and
    // goes on to give the same lines as the original.
    std::mt19937 random_;
};

} // namespace corvane::bench
