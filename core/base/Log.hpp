// Logging by subsystem and category ("Corvane"/"app", "history",
// "animation"), one line per event on standard error:
//     <level> <subsystem>/<category>: <message>
// Control characters in messages are escaped, so an event is always one line.
// Tests install a Log::Capture to see what was logged instead.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Log {
public:
    enum class Level { info, notice, error };

    struct Entry {
        Level level;
        std::string subsystem;
        std::string category;
        std::string message;
    };

    Log(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    // Statistics.
    void info(std::string_view message) const { write(Level::info, message); }
    // Operational notices (the default level).
    void notice(std::string_view message) const { write(Level::notice, message); }
    // Failures: unreadable or unsaved documents and the like.
    void error(std::string_view message) const { write(Level::error, message); }

    void write(Level level, std::string_view message) const;

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    static std::string_view levelName(Level level);

    // While one exists, every entry (from any Log, any thread) goes to it
    // instead of standard error. Captures nest; the innermost one wins.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<Entry> entries() const;
        // Whether some entry's message contains the text.
        bool contains(std::string_view text) const;

    private:
        friend class Log;
        mutable std::mutex mutex_;
        std::vector<Entry> entries_;
        Capture* previous_ = nullptr;
    };

private:
    std::string subsystem_;
    std::string category_;
};

} // namespace corvane
