#include "app/sessions/SessionHistory.hpp"

#include "app/sessions/CurrentUser.hpp"
#include "app/sessions/ZshConfig.hpp"
#include "core/base/DataFolder.hpp"
#include "core/base/ExecutablePath.hpp"
#include "core/base/Unicode.hpp"
#include "core/history/HistoryFolder.hpp"
#include "core/history/PathText.hpp"
#include "core/history/ZshrcFile.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

using SessionHistoryPolicy::Retention;
using SessionHistoryPolicy::SizeLimit;

std::string shownPath(const std::string& path) {
    return PathText::abbreviatingHome(path, PathText::homeFolder());
}

// The text a user reads after "Couldn't …: ".
std::string describe(const std::exception& failure) {
    if (const auto* problem = dynamic_cast<const ZshrcFile::Problem*>(&failure)) {
        return problem->errorDescription();
    }
    // A folder or file that cannot be trusted is named with why, and that it
    // was left as it is; one that could not be used, with what was tried.
    if (const auto* refused = dynamic_cast<const CheckedFolder::Failure*>(&failure)) {
        if (refused->isRefusal())
            return shownPath(refused->path()) + " " + refused->why() + ", so it was left unchanged.";
        return refused->action() + " " + shownPath(refused->path()) + ": " + refused->code().message();
    }
    return failure.what();
}

// A refused folder or file named with why, for a sentence that goes on.
std::string refusalReason(const CheckedFolder::Failure& refused) {
    return shownPath(refused.path()) + " " + refused.why();
}

bool isMissing(const CheckedFolder::Failure& failure) {
    return failure.code() == std::errc::no_such_file_or_directory;
}

// Why the file may not be used: a link, another user's, not a regular file;
// none when it is the user's or missing.
std::optional<std::string> fileRefusal(const CheckedFolder& folder, std::string_view name) {
    try {
        folder.usersFile(name);
        return std::nullopt;
    } catch (const CheckedFolder::Failure& refused) {
        return refusalReason(refused);
    }
}

// Flags and files written in the history folder.
constexpr mode_t privateFileMode = 0600;

// The recorder that the hook script will start must be there.
void requireRecorder(const std::string& recorder) {
    struct stat info {};
    if (recorder.empty() || ::stat(recorder.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error(shownPath(recorder) + " is missing.");
    }
    if (::access(recorder.c_str(), X_OK) != 0) throw std::runtime_error(shownPath(recorder) + " can't be run.");
}

std::string historyFolderOr(const std::string& configured) {
    return configured.empty() ? (corvaneDataFolder() / "History").string() : configured;
}

// The pause as it stands on disk: anything at the flag's name pauses the
// recorders. Only looked at, never followed, so a folder that is refused
// shows its flag too.
bool pausedFlagIn(const std::string& folder) {
    struct stat info {};
    return ::lstat((folder + "/" + std::string(HistoryFolder::pausedFileName)).c_str(), &info) == 0;
}

// A text as an alert's second line has it: a sentence.
std::string asSentence(std::string text) {
    if (!text.empty() && !text.ends_with('.')) text += '.';
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// Why an act failed: a folder or file that cannot be used with what to do,
// else the failure's own text.
std::string explain(const std::exception& failure) {
    if (const auto* refused = dynamic_cast<const CheckedFolder::Failure*>(&failure))
        return asSentence(FolderProblem::of(*refused).sentence());
    return asSentence(failure.what());
}

// Removes a flag; what cannot be removed shows in what the recorders obey.
void removeQuietly(const CheckedFolder& folder, std::string_view name) {
    try {
        folder.remove(name);
    } catch (const CheckedFolder::Failure&) {
    }
}

} // namespace

// ---- ShellStatus ----

SessionHistory::ShellStatus SessionHistory::ShellStatus::unsupportedShell(std::string shellName) {
    return ShellStatus(UnsupportedShell{std::move(shellName)});
}
SessionHistory::ShellStatus SessionHistory::ShellStatus::unreadableConfig(std::string description) {
    return ShellStatus(UnreadableConfig{std::move(description)});
}
SessionHistory::ShellStatus SessionHistory::ShellStatus::installed() {
    return ShellStatus(Installed{});
}
SessionHistory::ShellStatus SessionHistory::ShellStatus::missing() {
    return ShellStatus(Missing{});
}

const std::string& SessionHistory::ShellStatus::text() const {
    static const std::string none;
    if (const auto* shell = std::get_if<UnsupportedShell>(&value_)) return shell->name;
    if (const auto* config = std::get_if<UnreadableConfig>(&value_)) return config->description;
    return none;
}

// ---- DeleteRange ----

const SessionHistory::DeleteRange SessionHistory::DeleteRange::hour{3600};
const SessionHistory::DeleteRange SessionHistory::DeleteRange::day{86400};
const SessionHistory::DeleteRange SessionHistory::DeleteRange::week{604800};
const SessionHistory::DeleteRange SessionHistory::DeleteRange::all{0};

const std::vector<SessionHistory::DeleteRange>& SessionHistory::DeleteRange::allCases() {
    static const std::vector<DeleteRange> cases{hour, day, week, all};
    return cases;
}

std::string SessionHistory::DeleteRange::title() const {
    if (*this == hour) return "Last Hour";
    if (*this == day) return "Last 24 Hours";
    if (*this == week) return "Last 7 Days";
    return "All History";
}

std::optional<Date> SessionHistory::DeleteRange::since(Date now) const {
    if (seconds_ == 0) return std::nullopt;
    return Date{now.timeIntervalSinceReferenceDate - seconds_};
}

// ---- SessionHistory ----

SessionHistory::SessionHistory(MainLoop& loop, UserDefaults& defaults, Alerts& alerts, Configuration configuration)
    : loop_(loop),
      defaults_(defaults),
      alerts_(alerts),
      configuration_(std::move(configuration)),
      paths_{configuration_.recorderPath, historyFolderOr(configuration_.historyFolder)},
      store_(paths_.database(), loop) {
    isEnabled_.set(defaults_.boolean(enabledKey).value_or(false));
    hasBeenOffered_.set(defaults_.boolean(offeredKey).value_or(false));
    if (auto days = defaults_.integer(retentionKey)) {
        retention_.set(Retention::fromRawValue(*days).value_or(Retention::quarter));
    }
    if (auto megabytes = defaults_.integer(sizeLimitKey)) {
        sizeLimit_.set(SizeLimit::fromRawValue(*megabytes).value_or(SizeLimit::gb2));
    }
    excludedPrograms_.set(defaults_.string(excludeKey).value_or(""));
    isPaused_.set(pausedFlagIn(paths_.historyFolder));
}

SessionHistory::~SessionHistory() = default;

std::string SessionHistory::defaultRecorderPath() {
    const std::optional<std::string> self = executablePath(::getpid());
    if (!self) return "";
    return PathText::deletingLastComponent(*self) + "/corvane-rec";
}

std::string SessionHistory::defaultZshrcPath() {
    return ZshConfig::path();
}

std::optional<std::string> SessionHistory::defaultLoginShell() {
    return CurrentUser::loginShell();
}

std::string SessionHistory::backupFileName() {
    std::string product(brand);
    std::replace(product.begin(), product.end(), ' ', '-');
    return "zshrc-before-" + product + ".backup";
}

std::string SessionHistory::hookPath() const {
    return paths_.historyFolder + "/" + std::string(HistoryFolder::hookFileName);
}

std::string SessionHistory::backupPath() const {
    return paths_.historyFolder + "/" + backupFileName();
}

void SessionHistory::start() {
    // Blocks of the start-up file are looked at whether history is on or
    // not: one an earlier release or another data folder left must not go
    // on sourcing whatever stands at its path.
    BlockPlan plan{BlockPlan::Kind::secure, {}};
    if (isEnabled_.get()) {
        std::optional<CheckedFolder> folder;
        try {
            // The folder first: whatever else fails, whether the hook there
            // can still be sourced is known.
            folder = openHistoryFolder(true);
            requireRecorder(paths_.recorder);
            writeHookFiles(*folder);
        } catch (const std::exception& failure) {
            lastError_.set("Couldn't update the shell integration: " + describe(failure));
            const auto* refused = dynamic_cast<const CheckedFolder::Failure*>(&failure);
            if (folder) {
                plan.refusal = fileRefusal(*folder, HistoryFolder::hookFileName).value_or("");
            } else if (refused && refused->isRefusal()) {
                plan.refusal = refusalReason(*refused);
            }
        }
        if (!plan.refusal.empty()) {
            plan.kind = BlockPlan::Kind::takeOut;
        } else if (folder) {
            plan.kind = BlockPlan::Kind::renew;
        }
    } else {
        refreshShellStatus();
    }
    tasks_.start(loop_, warmUpShellStatus(std::move(plan)));
    checkFolder();
    tasks_.start(loop_, maintain());
    timer_ = loop_.every(pruneInterval, 0, [this] { schedulePrune(); });
}

Task<void> SessionHistory::warmUpShellStatus(BlockPlan plan) {
    // Finding the start-up file may wait up to two seconds for zsh.
    co_await runOn(probeQueue_, loop_, configuration_.zshrcPath);
    if (plan.kind == BlockPlan::Kind::takeOut) {
        stopSourcingHook(plan.refusal);
    } else {
        tendBlocks(plan.kind == BlockPlan::Kind::renew);
    }
    refreshShellStatus();
}

void SessionHistory::stopSourcingHook(const std::string& refusal) {
    // History stays on: the settings show the block missing, and lastError why.
    const std::string product(brand);
    try {
        bool found = false;
        ZshrcFile::update(zshrcPath(), std::nullopt, [&found](const std::string& text) {
            ShellHook::Removed removed = ShellHook::removeEvery(text, brand);
            found = removed.found;
            return std::move(removed.text);
        });
        if (!found) return;
        log_.error("the shell hook can be changed by others: its lines left the start-up file");
        lastError_.set("Couldn't update the shell integration: " + refusal + ", so " + product +
                       " took its lines out of your .zshrc and new terminals aren't recorded.");
    } catch (const std::exception& failure) {
        log_.error("couldn't remove the shell hook's lines: " + describe(failure));
        lastError_.set("Couldn't update the shell integration: " + refusal +
                       ", and its lines couldn't be taken out of your .zshrc: " + describe(failure) +
                       " You can delete the lines between the " + product +
                       " session history markers yourself.");
    }
}

void SessionHistory::tendBlocks(bool toCurrentHook) {
    // A block for the current hook whose folder was just checked, or each
    // kept for the hook it names while that hook's path is the user's alone.
    std::optional<std::string> refusal;
    const ShellHook::HookChoice choose =
        [&](const std::optional<std::string>& named) -> std::optional<std::string> {
        if (toCurrentHook) return hookPath();
        if (!named) return std::nullopt;
        if (const std::optional<std::string> why = hookRefusal(*named)) {
            if (!refusal) refusal = why;
            return std::nullopt;
        }
        return named;
    };
    // A file that can't be read is what the shell's state warns about, when
    // history is on; without a block there is nothing to bring up to date.
    try {
        if (!ShellHook::isInstalled(ZshrcFile::read(zshrcPath()).value_or(""), brand)) return;
    } catch (const ZshrcFile::Problem&) {
        return;
    }
    const std::string product(brand);
    std::optional<std::string> said;
    try {
        ZshrcFile::update(zshrcPath(), std::nullopt, [&](const std::string& text) {
            return ShellHook::renew(text, brand, choose).text;
        });
        if (refusal) said = product + " took its lines out of your .zshrc: " + *refusal + ".";
    } catch (const std::exception& failure) {
        log_.error("couldn't bring the shell hook's lines up to date: " + describe(failure));
        said = "Couldn't update the " + product + " lines in your .zshrc: " + describe(failure);
    }
    if (!said) return;
    const std::optional<std::string> earlier = lastError_.get();
    lastError_.set(earlier ? *earlier + " " + *said : *said);
}

std::optional<std::string> SessionHistory::hookRefusal(const std::string& hook) const {
    try {
        const CheckedFolder folder =
            CheckedFolder::open(PathText::deletingLastComponent(hook), {.groups = configuration_.groups});
        return fileRefusal(folder, PathText::lastComponent(hook));
    } catch (const CheckedFolder::Failure& failure) {
        if (failure.isRefusal()) return refusalReason(failure);
        return std::nullopt; // missing: the line itself refuses what others put there
    }
}

Task<void> SessionHistory::maintain() {
    co_await store_.closeInterruptedSessions();
    co_await prune();
    co_await refreshStats();
}

CheckedFolder SessionHistory::openHistoryFolder(bool create) const {
    const CheckedFolder::Options options{
        .create = create, .makePrivate = true, .groups = configuration_.groups};
    // The data folder is made the user's alone as the history folder is,
    // before the history folder is looked for in it.
    std::optional<CheckedFolder> data;
    if (configuration_.historyFolder.empty()) data = CheckedFolder::open(corvaneDataFolder().string(), options);
    CheckedFolder folder = data ? data->folder(PathText::lastComponent(paths_.historyFolder), options)
                                : CheckedFolder::open(paths_.historyFolder, options);
    folder.makePrivate();
    return folder;
}

std::optional<CheckedFolder> SessionHistory::existingHistoryFolder() const {
    try {
        return openHistoryFolder(false);
    } catch (const CheckedFolder::Failure& failure) {
        if (isMissing(failure)) return std::nullopt;
        throw;
    }
}

void SessionHistory::writeHookFiles(const CheckedFolder& folder) {
    // Whatever is in it: a file or link someone planted is not used, and
    // what is the user's becomes private.
    HistoryFolder::checkFiles(folder);
    // An earlier backup is kept as the start-up file's old text: one someone
    // planted would be what the user restores.
    folder.makeFilePrivate(backupFileName());
    folder.writeFileAtomically(HistoryFolder::hookFileName, ShellHook::script(brand, paths_), privateFileMode);
    // Without this flag nothing records, so failing to make it is a failure.
    folder.createFile(HistoryFolder::enabledFileName, {}, privateFileMode);
    writeExcludeFile(folder);
}

std::string SessionHistory::excludeFileText(std::string_view excludedPrograms) {
    std::string text;
    std::size_t start = 0;
    while (start <= excludedPrograms.size()) {
        std::size_t comma = excludedPrograms.find(',', start);
        if (comma == std::string_view::npos) comma = excludedPrograms.size();
        const std::string_view name = trimmingSpacesAndTabs(excludedPrograms.substr(start, comma - start));
        if (!name.empty()) {
            text += name;
            text += '\n';
        }
        start = comma + 1;
    }
    return text.empty() ? "\n" : text;
}

void SessionHistory::writeExcludeFile(const CheckedFolder& folder) {
    folder.writeFileAtomically(HistoryFolder::excludeFileName, excludeFileText(excludedPrograms_.get()),
                               privateFileMode);
}

void SessionHistory::enable() {
    std::optional<CheckedFolder> folder;
    try {
        requireRecorder(paths_.recorder);
        folder = openHistoryFolder(true);
        writeHookFiles(*folder);
        ZshrcFile::update(zshrcPath(), backupPath(), [this](const std::string& text) {
            return ShellHook::install(text, brand, hookPath()).text;
        });
    } catch (const std::exception& failure) {
        if (folder) removeQuietly(*folder, HistoryFolder::enabledFileName);
        const std::string description = describe(failure);
        lastError_.set("Couldn't turn on session history: " + description);
        log_.error("enable failed: " + description);
        refreshShellStatus();
        checkFolder();
        return;
    }
    isEnabled_.set(true);
    defaults_.set(enabledKey, true);
    lastError_.set(std::nullopt);
    markOffered();
    refreshShellStatus();
    // A folder fixed since it was refused: the store opens it on its next
    // call, and what the views show is read again.
    checkFolder();
    tasks_.start(loop_, refreshStats());
}

void SessionHistory::disable() {
    markOffered();
    // The block goes in any case; the backup goes nowhere but a folder of
    // the user's own, kept private (made when missing).
    std::optional<std::string> backup;
    try {
        if (const std::optional<CheckedFolder> folder = existingHistoryFolder()) {
            // Without this flag no terminal records, whatever happens next.
            removeQuietly(*folder, HistoryFolder::enabledFileName);
        }
        backup = backupPath();
    } catch (const std::exception&) {
        // No recorder uses a folder that cannot be trusted either.
    }
    try {
        ZshrcFile::update(zshrcPath(), backup,
                          [](const std::string& text) { return ShellHook::removeEvery(text, brand).text; });
    } catch (const std::exception& failure) {
        const std::string product(brand);
        lastError_.set("Couldn't remove the " + product + " lines from your .zshrc: " + describe(failure) + " " +
                       "Recording has stopped anyway; you can delete the lines between the " + product +
                       " session history markers yourself.");
    }
    isEnabled_.set(false);
    defaults_.set(enabledKey, false);
    refreshShellStatus();
}

void SessionHistory::refreshShellStatus() {
    const std::string shell = configuration_.loginShell().value_or("/bin/zsh");
    if (!shell.ends_with("/zsh")) {
        shellStatus_.set(ShellStatus::unsupportedShell(PathText::lastComponent(shell)));
        return;
    }
    if (!isEnabled_.get()) {
        shellStatus_.set(ShellStatus::installed());
        return;
    }
    try {
        const std::optional<std::string> text = ZshrcFile::read(zshrcPath());
        shellStatus_.set(ShellHook::isInstalled(text.value_or(""), brand) ? ShellStatus::installed()
                                                                         : ShellStatus::missing());
    } catch (const ZshrcFile::Problem& problem) {
        shellStatus_.set(ShellStatus::unreadableConfig(problem.errorDescription()));
    }
}

void SessionHistory::setPaused(bool paused) {
    const std::string_view flag = HistoryFolder::pausedFileName;
    std::string why = "Corvane couldn't " + std::string(paused ? "create " : "remove ") +
                      shownPath(paths_.pausedFlag()) + ".";
    try {
        // Made for a pause: the recorders would make it and record. Without
        // it there is no flag to remove.
        if (const std::optional<CheckedFolder> folder =
                paused ? std::optional(openHistoryFolder(true)) : existingHistoryFolder()) {
            if (paused) {
                folder->createFile(flag, {}, privateFileMode); // anything already there pauses
            } else {
                folder->remove(flag);
            }
        }
    } catch (const std::exception& failure) {
        why = explain(failure);
    }
    checkFolder();
    if (isPaused_.get() == paused) return;
    log_.error("couldn't " + std::string(paused ? "create " : "remove ") + paths_.pausedFlag());
    tellFailure(paused ? "Couldn't pause recording." : "Couldn't resume recording.", why);
}

Task<void> SessionHistory::prune() {
    const std::optional<Date> cutoff = retention_.get().cutoff(configuration_.clock());
    co_await store_.prune(cutoff, sizeLimit_.get().bytes());
    co_await refreshStats();
}

Task<void> SessionHistory::refreshStats() {
    const HistoryStore::Stats stats = co_await store_.stats();
    storedBytes_.set(stats.bytes);
    recordingCount_.set(stats.recording);
    checkFolder();
    revision_.set(revision_.get() + 1);
}

void SessionHistory::checkFolder() {
    std::optional<FolderProblem> problem;
    try {
        // As a recorder opens it: the folder, then every file it uses there.
        if (const std::optional<CheckedFolder> folder = existingHistoryFolder())
            HistoryFolder::checkFiles(*folder);
    } catch (const CheckedFolder::Failure& failure) {
        problem = FolderProblem::of(failure);
    } catch (const std::exception& failure) {
        problem = FolderProblem{failure.what(), ""};
    }
    unavailable_.set(std::move(problem));
    isPaused_.set(pausedFlagIn(paths_.historyFolder));
}

void SessionHistory::tellFailure(std::string message, std::string why) {
    Alert alert;
    alert.style = Alert::Style::critical;
    alert.message = std::move(message);
    alert.informativeText = std::move(why);
    alert.buttons = {{"OK", false}};
    failureAlert_ = alerts_.show(std::move(alert), [](std::size_t) {});
}

void SessionHistory::schedulePrune() {
    tasks_.start(loop_, prune());
}

void SessionHistory::confirmAndDelete(DeleteRange range, std::function<void()> answered) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = range == DeleteRange::all ? "Delete all session history?"
                                              : "Delete session history from the " + lowercased(range.title()) + "?";
    alert.informativeText = "Transcripts are removed from this Mac and can't be recovered. Terminals that are "
                            "recording carry on in a new session.";
    alert.buttons = {{"Delete", true}, {"Cancel", false}};
    confirmation_ = alerts_.show(std::move(alert), [this, range, answered = std::move(answered)](std::size_t button) {
        if (button == 0) tasks_.start(loop_, deleteRange(range));
        if (answered) answered();
    });
}

Task<void> SessionHistory::deleteRange(DeleteRange range) {
    // Counted from the moment the deletion runs, not from the question.
    const std::optional<std::string> failure =
        co_await store_.deleteSince(range.since(configuration_.clock()));
    // What is still stored is shown again.
    co_await refreshStats();
    if (!failure) co_return;
    log_.error("couldn't delete history: " + *failure);
    tellFailure("Couldn't delete session history.", whyNotDone(*failure));
}

std::string SessionHistory::whyNotDone(const std::string& failure) const {
    const std::optional<FolderProblem>& problem = unavailable_.get();
    return asSentence(problem ? problem->sentence() : failure);
}

void SessionHistory::applyOnboardingChoice() {
    if (!onboardingChoice_ || hasBeenOffered_.get()) return;
    const bool choice = *std::exchange(onboardingChoice_, std::nullopt);
    if (choice) {
        enable();
    } else {
        markOffered();
    }
}

void SessionHistory::markOffered() {
    hasBeenOffered_.set(true);
    defaults_.set(offeredKey, true);
}

void SessionHistory::setRetention(Retention retention) {
    retention_.set(retention);
    defaults_.set(retentionKey, retention.rawValue());
    schedulePrune();
}

void SessionHistory::setSizeLimit(SizeLimit sizeLimit) {
    sizeLimit_.set(sizeLimit);
    defaults_.set(sizeLimitKey, sizeLimit.rawValue());
    schedulePrune();
}

void SessionHistory::setExcludedPrograms(std::string excludedPrograms) {
    excludedPrograms_.set(excludedPrograms);
    defaults_.set(excludeKey, std::move(excludedPrograms));
    // A list that does not reach the recorder would record what the user
    // asked to keep out, so the failure is shown. The folder is made only
    // when history is turned on.
    try {
        if (const std::optional<CheckedFolder> folder = existingHistoryFolder()) writeExcludeFile(*folder);
    } catch (const std::exception& failure) {
        lastError_.set("Couldn't update the shell integration: " + describe(failure));
    }
}

void SessionHistory::setOnboardingInProgress(bool inProgress) {
    onboardingInProgress_.set(inProgress);
}

} // namespace corvane
