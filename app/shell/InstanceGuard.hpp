#pragma once

// One running Corvane per user and data folder: two would each keep their
// own copy of the documents and write it whole, each losing the other's
// changes. The first process takes an exclusive lock on "instance.lock" in
// the data folder and holds it for its whole life; the kernel drops it
// however the process ends, so a crash or SIGKILL leaves no stale lock. It
// listens on "instance.socket" beside the lock. A later process finds the
// lock taken, connects, and is answered once the running one has taken the
// request; the later one then ends, and the running one comes forward.
//
// - Both files are reached through the folder that was opened and checked
//   (a folder of this user), never by a path looked up again; the final
//   name is never followed as a link. A stale socket left by a crash is
//   replaced by the next holder of the lock.
// - Each end checks the other's user (SO_PEERCRED): another user's process
//   is neither answered nor believed.
// - A lock taken whose holder does not listen yet, or a holder that is
//   quitting: the later process tries again (the lock, then the socket)
//   until `patience` runs out, and then reports that the running one did not
//   answer. A holder that answers something else is not asked again: the
//   later process reports what it answered.
// - A data folder that cannot be made, opened or locked (a read-only home,
//   another user's folder), or that the documents may not use
//   (DocumentsFolder: nothing is written there, not even the lock): the
//   process runs unguarded and is told why.
//   A holder that cannot listen stays the holder: a later process then
//   reports that it was not answered rather than running beside it.
// - Every descriptor is close-on-exec, so a program Corvane starts never
//   keeps the lock.
//
// Used from one thread: claim() at start, answer() when the listening
// descriptor is readable.

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace corvane {

class InstanceGuard {
public:
    enum class Role {
        first,       // holds the lock; answers later starts
        handedOver,  // another process holds it and took the request
        notAnswered, // another process holds it and cannot be reached
        unguarded,   // no lock could be taken; runs without the guard
    };

    static constexpr const char* lockName = "instance.lock";
    static constexpr const char* socketName = "instance.socket";

    // Checks the folder as the documents' (made 0700 when missing), then
    // takes the lock or hands over to its holder.
    static InstanceGuard claim(const std::filesystem::path& folder, std::chrono::milliseconds patience);

    ~InstanceGuard();
    InstanceGuard(InstanceGuard&& other) noexcept;
    InstanceGuard& operator=(InstanceGuard&&) = delete;
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    Role role() const { return role_; }
    // The running process: this one when first, the one handed over to, or
    // the one that did not answer (0 when none was reached).
    pid_t runningProcess() const { return runningProcess_; }
    // Why the guard is off, why the holder did not answer, or why the holder
    // cannot be reached; empty otherwise.
    const std::string& problem() const { return problem_; }

    // The line the program says about the outcome: that it handed over to
    // the running one, that the running one did not answer, why there is
    // no guard or why a later start cannot reach this one; empty when
    // there is nothing to say.
    std::string message() const;

    // The descriptor that becomes readable when a later start connects; -1
    // unless this process is the first and listens.
    int listeningDescriptor() const { return listener_; }
    // Answers every start waiting now; returns how many were this user's
    // (another user's connection is closed unanswered). Never blocks.
    int answer();

private:
    // How a try to reach the holder went: `absent` may change with time (it
    // is starting or quitting), `failed` will not.
    enum class Contact { answered, absent, failed };
    enum class Lock { taken, held, failed };

    explicit InstanceGuard(Role role) : role_(role) {}

    bool openFiles();
    Lock tryLock();
    void becomeFirst();
    Contact contactHolder(std::chrono::steady_clock::time_point deadline);

    Role role_;
    pid_t runningProcess_ = 0;
    std::string problem_;
    std::filesystem::path folderPath_;
    int folder_ = -1;
    int lock_ = -1;
    int listener_ = -1;
    bool answeredOtherwise_ = false; // the holder answered, but not as Corvane does
};

} // namespace corvane
