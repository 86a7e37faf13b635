/*
 * Runs the updater against a simulated desktop and in-memory defaults, and checks what goes out
 * with an update check. The fixture owns the loop, desktop and defaults, so a test can drop one
 * updater and build another over the same stored values, which is how a restart is played. Results
 * are read from the framework's recorded checks, the collected request texts and the stored
 * defaults. The last test builds a whole model instead and looks for the traces of a started
 * updater.
 */
#include "app/model/Updater.hpp"

#include "app/model/tests/ModelTestSupport.hpp"
#include "app/support/ManualLoop.hpp"
#include "app/windows/sim/SimDesktop.hpp"
#include "core/base/Unicode.hpp"
#include "core/model/UpdateFeedParameters.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Items = std::vector<std::map<std::string, std::string>>;

// Builds one map per pair in the shape of the recorded feed parameters: {"v", "1.4"} becomes a map
// with key = v and value = 1.4. Order counts, since the vectors are compared element by element.
Items items(std::vector<std::pair<std::string, std::string>> pairs) {
    Items result;
    for (auto& [key, value] : pairs)
        result.push_back({{"key", key}, {"value", value}});
    return result;
}

class UpdaterTest : public ::testing::Test {
protected:
    // Declared before the desktop, which is constructed with it; both outlive the updaters that
    // the test bodies create.
    ManualLoop loop{0};
    SimDesktop desktop{loop};
    InMemoryUserDefaults defaults;
    std::vector<std::string> requests;
    const Updater::Bundle bundle{"1.4", "27"};

    UpdaterTest() {
        desktop.onRequest = [this](const std::string& text) { requests.push_back(text); };
    }
    // Calling this again after a reset plays the next start, because the defaults survive in the
    // fixture.
    std::unique_ptr<Updater> make(std::optional<std::string> release = "23.4.0") {
        return std::make_unique<Updater>(desktop.platform(), defaults, bundle, std::move(release));
    }
    SimUpdateFramework& framework() { return desktop.updateFramework(); }
    std::string storedID() const { return defaults.string(Updater::installIDKey).value_or("none"); }
};

TEST_F(UpdaterTest, FirstStartStoresALowerCaseIDAndTheFirstCheckCarriesIt) {
    auto updater = make();
    EXPECT_TRUE(framework().started());
    EXPECT_TRUE(updater->canCheckForUpdates().get());
    EXPECT_TRUE(updater->sharesAnonymousUsageCount());
    EXPECT_FALSE(defaults.stored().contains(std::string(Updater::shareKey)))
        << "a registered default is not stored";
    const std::string id = storedID();
    EXPECT_TRUE(UpdateFeedParameters::isValidInstallID(id));
    EXPECT_EQ(id, lowercased(id));

    updater->checkForUpdates();
    ASSERT_EQ(framework().checks().size(), 1u);
    EXPECT_EQ(framework().checks()[0].items, items({{"iid", id}, {"v", "1.4"}}));
    EXPECT_EQ(framework().checks()[0].userAgent, framework().agent + " Darwin/23.4.0");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("iid=" + id + "&v=1.4"), std::string::npos) << requests[0];
}

TEST_F(UpdaterTest, AStoredIDIsKeptWhenValidAndReplacedOtherwise) {
    const std::string upper = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // Stored before the updater exists, since the ID is checked while the updater is built.
    defaults.set(Updater::installIDKey, upper);
    auto updater = make();
    EXPECT_EQ(storedID(), upper) << "kept exactly as stored";
    EXPECT_EQ(updater->feedParameters(), items({{"iid", upper}, {"v", "1.4"}}));
    // Drops the old updater first; assigning the result of make() alone would build the new one
    // while the old one still lives.
    updater.reset();

    // As long as a UUID text, 36 characters, so the length alone cannot give it away.
    const std::string notUUID(36, 'z');
    defaults.set(Updater::installIDKey, notUUID);
    updater = make();
    EXPECT_NE(storedID(), notUUID);
    EXPECT_TRUE(UpdateFeedParameters::isValidInstallID(storedID()));

    // Sharing off at start: a bad ID is neither replaced nor sent.
    defaults.set(Updater::installIDKey, notUUID);
    defaults.set(Updater::shareKey, false);
    updater.reset();
    updater = make();
    EXPECT_EQ(storedID(), notUUID);
    EXPECT_EQ(updater->feedParameters(), items({{"v", "1.4"}}));
}

TEST_F(UpdaterTest, TurningSharingOffRemovesTheIDAndOnAgainMakesANewOne) {
    auto updater = make();
    const std::string first = storedID();
    std::vector<Updater::Preferences> seen;
    // The token has to stay alive for the observation to last.
    auto token = updater->preferences().observe([&](const Updater::Preferences& p) { seen.push_back(p); });

    updater->setSharesAnonymousUsageCount(false);
    EXPECT_FALSE(defaults.stored().contains(std::string(Updater::installIDKey)));
    EXPECT_FALSE(updater->sharesAnonymousUsageCount());
    updater->checkForUpdates();
    EXPECT_EQ(framework().checks().back().items, items({{"v", "1.4"}}));

    updater->setSharesAnonymousUsageCount(true);
    EXPECT_TRUE(UpdateFeedParameters::isValidInstallID(storedID()));
    EXPECT_NE(storedID(), first);
    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(framework().automaticallyChecksForUpdates());
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    // One entry for each of the three setter calls: sharing off, sharing on, automatic checks on.
    // Subscribing and checking for updates add none.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Updater::Preferences{false, false}));
    EXPECT_EQ(seen[2], (Updater::Preferences{true, true}));
}

TEST_F(UpdaterTest, VersionTextsAndMissingVersions) {
    EXPECT_EQ(Updater::versionDescription({"1.4", "27"}), "Version 1.4 (27)");
    EXPECT_EQ(Updater::versionDescription({}), "Version ? (?)");
    Updater updater(desktop.platform(), defaults, Updater::Bundle{}, std::nullopt);
    // Switched off behind the updater's back after it was built; the parameters still lose the ID,
    // so the setting takes effect without a restart.
    defaults.set(Updater::shareKey, false);
    EXPECT_EQ(updater.feedParameters(), items({{"v", "0.0.0"}}));
    EXPECT_EQ(framework().userAgent(), framework().agent) << "no release, no change";
}

TEST_F(UpdaterTest, FollowsTheCanCheckFlagAndComesForwardOnlyWhenTheFrameworkShowsTheUpdate) {
    // A release text of this form adds no Darwin part, so the agent stays as the framework made
    // it.
    auto updater = make("6.1.0-18-amd64");
    EXPECT_EQ(framework().userAgent(), framework().agent);
    // A flag without a value counts as "cannot check", and a check asked for meanwhile does not
    // reach the framework.
    framework().setCanCheck(std::nullopt);
    EXPECT_FALSE(updater->canCheckForUpdates().get());
    updater->checkForUpdates();
    EXPECT_TRUE(framework().checks().empty());
    framework().setCanCheck(true);
    EXPECT_TRUE(updater->canCheckForUpdates().get());

    framework().announceUpdate(false);
    // The count is cumulative, so 0 here and 1 below put the single activation on the second
    // announcement.
    EXPECT_EQ(desktop.activationCount(), 0u);
    framework().announceUpdate(true);
    EXPECT_EQ(desktop.activationCount(), 1u);
    EXPECT_TRUE(updater->supportsGentleScheduledUpdateReminders());

    updater.reset();
    // The framework outlives the updater, so a controller or observer left behind would point to a
    // destroyed object.
    EXPECT_FALSE(framework().hasController());
    EXPECT_EQ(framework().canCheckObservers(), 0u);
}

TEST(UpdaterInModel, TheModelStartsTheUpdaterWhileItIsBuilt) {
    testing::ModelWorld world;
    auto model = world.makeModel();
    EXPECT_TRUE(world.desktop.updateFramework().started());
    EXPECT_TRUE(model->updater().canCheckForUpdates().get());
    EXPECT_TRUE(world.defaults.string(Updater::installIDKey).has_value());
}

} // namespace
} // namespace corvane
