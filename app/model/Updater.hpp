#pragma once

// The application's side of the software-update framework: it creates and
// starts the framework's updater with the application's user agent, answers
// the feed's query items (the anonymous install ID only while the user shares
// it, and the version), mirrors whether a check can start now, passes the
// automatic-check setting through, and brings the application to the front
// when the framework is about to show an update. One instance, made by the
// model's construction; main loop only.

#include "app/support/Observable.hpp"
#include "app/support/Token.hpp"
#include "app/support/UserDefaults.hpp"
#include "app/windows/platform/Platform.hpp"
#include "app/windows/platform/UpdateFramework.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Updater final : public UpdateFramework::Delegate {
public:
    // Whether update checks carry the install ID (registered as true).
    static constexpr std::string_view shareKey = "CorvaneShareAnonymousUsageCount";
    // The install ID: a UUID in lower-case text form.
    static constexpr std::string_view installIDKey = "CorvaneInstallID";

    // The application's version strings; either may be missing.
    struct Bundle {
        std::optional<std::string> shortVersion{};
        std::optional<std::string> version{};
        // This build's.
        static Bundle application();
    };

    // The two settings, as observers see them after each change made here.
    struct Preferences {
        bool automaticallyChecks = false;
        bool sharesAnonymousUsageCount = true;
        friend bool operator==(const Preferences&, const Preferences&) = default;
    };

    // Registers the defaults, makes sure of the install ID while it is
    // shared, then creates, sets up and starts the framework's updater.
    // `kernelRelease` is appended to the user agent when it is plain.
    Updater(const Platform& platform, UserDefaults& defaults, Bundle bundle = Bundle::application(),
            std::optional<std::string> kernelRelease = systemKernelRelease());
    ~Updater() override;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // "Version 1.4 (27)", a question mark for each string that is missing.
    static std::string versionDescription(const Bundle& bundle = Bundle::application());
    // The release field of the system's identification, repaired as UTF-8;
    // none when it cannot be read.
    static std::optional<std::string> systemKernelRelease();

    // False until the framework first reports.
    const Observable<bool>& canCheckForUpdates() const { return canCheckForUpdates_; }
    const Observable<Preferences>& preferences() const { return preferences_; }

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool sharesAnonymousUsageCount() const;
    // On: makes sure of an install ID; off: removes it, so turning sharing on
    // again gives a new one.
    void setSharesAnonymousUsageCount(bool on);
    // The check the user asks for.
    void checkForUpdates();

    // ---- what the framework asks ----
    std::vector<std::map<std::string, std::string>> feedParameters() override;
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    void willHandleShowingUpdate(bool handlesShowingUpdate) override;

private:
    void ensureInstallID();
    void announcePreferences();

    UpdateFramework& framework_;
    Workspace& workspace_;
    UserDefaults& defaults_;
    Bundle bundle_;
    Observable<bool> canCheckForUpdates_{false};
    Observable<Preferences> preferences_{Preferences{}};
    Token controller_;
    Token observation_;
};

} // namespace corvane
