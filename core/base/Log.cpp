/*
 * Sends each log entry either to the innermost active capture or, when there is none, to standard
 * error as one escaped line. Captures form a linked stack: currentCapture is its head and
 * previous_ leads to the next outer one. captureMutex guards the links, while each capture's own
 * mutex_ guards its stored entries.
 */
#include "core/base/Log.hpp"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace corvane {

namespace {

std::mutex captureMutex;
Log::Capture* currentCapture = nullptr;

// Keeps one event on one line, whatever the message holds.
void appendEscaped(std::string& out, std::string_view text) {
    // Unsigned bytes keep UTF-8 sequences out of the control range, so they pass through
    // unescaped.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

// The kernel may accept only part of the buffer, so the loop continues from the first unwritten
// byte. An interrupted call is repeated; another error drops the rest of the line.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // nowhere left to report a failing log
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string_view Log::levelName(Level level) {
    switch (level) {
    case Level::info: return "info";
    case Level::notice: return "notice";
    case Level::error: return "error";
    }
    return "notice";
}

void Log::write(Level level, std::string_view message) const {
    {
        std::lock_guard lock(captureMutex);
        if (currentCapture) {
            // Taken while captureMutex is still held, so the capture cannot finish its destructor
            // between the check and the push. Code that needs both locks must keep this order;
            // entries() and contains() take mutex_ alone.
            std::lock_guard entriesLock(currentCapture->mutex_);
            currentCapture->entries_.push_back(Entry{level, subsystem_, category_, std::string(message)});
            return;
        }
    }
    // captureMutex is released by now, so a slow standard error does not block other threads that
    // log or install captures.
    std::string line;
    line.reserve(message.size() + 48);
    line += levelName(level);
    line += ' ';
    appendEscaped(line, subsystem_);
    line += '/';
    appendEscaped(line, category_);
    line += ": ";
    appendEscaped(line, message);
    line += '\n';
    // One write per line, so lines of several threads do not interleave.
    writeAll(STDERR_FILENO, line);
}

Log::Capture::Capture() {
    std::lock_guard lock(captureMutex);
    // The global list now holds this object's address, which therefore must not change until the
    // destructor unlinks it.
    previous_ = currentCapture;
    currentCapture = this;
}

Log::Capture::~Capture() {
    std::lock_guard lock(captureMutex);
    // Captures are scoped, so the innermost one ends first; unlink it wherever
    // it sits to stay safe if they do not.
    if (currentCapture == this) {
        currentCapture = previous_;
    } else {
        // Finds the capture that points to this one and bypasses it: with C inside B inside A,
        // ending B first makes C point to A.
        for (Capture* c = currentCapture; c; c = c->previous_) {
            if (c->previous_ == this) {
                c->previous_ = previous_;
                break;
            }
        }
    }
}

std::vector<Log::Entry> Log::Capture::entries() const {
    // The copy is made under the lock, so the caller can read it while other threads go on
    // logging.
    std::lock_guard lock(mutex_);
    return entries_;
}

bool Log::Capture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    // An empty text matches as soon as one entry exists.
    for (const auto& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

} // namespace corvane
