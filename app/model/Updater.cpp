/*
 * Stands between the update framework, the stored defaults and the observers of both. The
 * constructor settles the defaults and the install ID before it creates and starts the framework's
 * updater, then publishes the starting settings. After that each setter writes to the framework or
 * the defaults and announces the two settings together. The framework calls back for the feed
 * parameters, which are built afresh from the defaults at each request.
 */
#include "app/model/Updater.hpp"

#include "core/base/Unicode.hpp"
#include "core/model/UpdateFeedParameters.hpp"

#include <algorithm>
#include <cstring>

#include <sys/utsname.h>

namespace corvane {

// A string whose macro is not defined stays unset: versionDescription then shows "?" for it, and
// feedParameters sends a missing short version as 0.0.0.
Updater::Bundle Updater::Bundle::application() {
    Bundle bundle;
#ifdef CORVANE_VERSION
    bundle.shortVersion = CORVANE_VERSION;
#endif
#ifdef CORVANE_BUILD_NUMBER
    bundle.version = CORVANE_BUILD_NUMBER;
#endif
    return bundle;
}

Updater::Updater(const Platform& platform, UserDefaults& defaults, Bundle bundle,
                 std::optional<std::string> kernelRelease)
    : framework_(platform.updateFramework), workspace_(platform.workspace), defaults_(defaults),
      bundle_(std::move(bundle)) {
    // A registered default is never stored: a value the user stored wins.
    defaults_.registerDefaults({{std::string(shareKey), true}});
    // Comes after the registration, which makes sharing count as on until the user chooses, and
    // before the updater exists, so that an ID is stored by the time the feed is asked for.
    if (sharesAnonymousUsageCount()) ensureInstallID();
    controller_ = framework_.createController(*this);
    framework_.setUserAgent(UpdateFeedParameters::userAgent(framework_.defaultUserAgent(), kernelRelease));
    framework_.startUpdater();
    observation_ = framework_.observeCanCheckForUpdates(
        [this](std::optional<bool> canCheck) { canCheckForUpdates_.set(canCheck.value_or(false)); });
    preferences_.set({automaticallyChecksForUpdates(), sharesAnonymousUsageCount()});
}

Updater::~Updater() = default;

std::string Updater::versionDescription(const Bundle& bundle) {
    return "Version " + bundle.shortVersion.value_or("?") + " (" + bundle.version.value_or("?") + ")";
}

std::optional<std::string> Updater::systemKernelRelease() {
    struct utsname name {};
    if (::uname(&name) != 0) return std::nullopt;
    // The length is bounded by the field itself, so a release that fills it without a closing zero
    // is not read past its end.
    const std::size_t length = ::strnlen(name.release, std::min<std::size_t>(sizeof name.release, 256));
    return repairedUtf8(std::string_view(name.release, length));
}

bool Updater::automaticallyChecksForUpdates() const {
    return framework_.automaticallyChecksForUpdates();
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    framework_.setAutomaticallyChecksForUpdates(on);
    announcePreferences();
}

bool Updater::sharesAnonymousUsageCount() const {
    return defaults_.boolean(shareKey).value_or(false);
}

// The ID is made or removed before the announcement, so observers that react to it find the
// defaults already settled.
void Updater::setSharesAnonymousUsageCount(bool on) {
    defaults_.set(shareKey, on);
    if (on) {
        ensureInstallID();
    } else {
        defaults_.remove(installIDKey);
    }
    announcePreferences();
}

void Updater::checkForUpdates() {
    if (controller_) framework_.checkForUpdates();
}

void Updater::ensureInstallID() {
    const auto id =
        UpdateFeedParameters::installID(defaults_.string(installIDKey), [] { return Uuid::random(); });
    // A valid stored ID stays exactly as stored, upper case included.
    if (id.isNew) defaults_.set(installIDKey, id.id);
}

// Reads both settings back from where they are kept instead of passing on a setter's argument.
void Updater::announcePreferences() {
    preferences_.assign({automaticallyChecksForUpdates(), sharesAnonymousUsageCount()});
}

std::vector<std::map<std::string, std::string>> Updater::feedParameters() {
    std::vector<std::map<std::string, std::string>> parameters;
    for (auto& [key, value] :
         UpdateFeedParameters::items(defaults_.string(installIDKey), bundle_.shortVersion.value_or("0.0.0"),
                                     sharesAnonymousUsageCount()))
        parameters.push_back({{"key", key}, {"value", value}});
    return parameters;
}

void Updater::willHandleShowingUpdate(bool handlesShowingUpdate) {
    if (handlesShowingUpdate) workspace_.activateThisApplication();
}

} // namespace corvane
