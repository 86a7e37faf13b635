#pragma once

// Where the application begins and ends. Creating the delegate creates the
// model, which loads its documents; once launching has finished, the main
// menu, the status item and the panel are built, the presenter learns of
// the panel and the model starts. At termination a running window animation
// is finished so no window is left between two frames; nothing is saved
// then, since every document is written when it changes, except the
// projects when their delayed write is still pending. A later start of
// the program by the same user, handed over to this one, activates the
// application, as a second start of a running application does.

#include "app/model/AppModel.hpp"
#include "app/panel/FloatingPanel.hpp"
#include "app/panel/PanelController.hpp"
#include "app/shell/MainMenu.hpp"

#include <memory>
#include <vector>

namespace corvane {

// What launching builds on: the GUI layer.
class AppShell {
public:
    virtual ~AppShell() = default;
    virtual void installMainMenu(const std::vector<MainMenu::Item>& items) = 0;
    virtual PanelPlatform& panelPlatform() = 0;
};

class AppDelegate {
public:
    explicit AppDelegate(AppContext context);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching(AppShell& shell);
    void applicationWillTerminate();
    // The program was started again and handed over to this process.
    void applicationStartedAgain();

    AppModel& model() { return *model_; }
    // None until launching has finished.
    PanelController* panel() { return panel_.get(); }

private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<PanelController> panel_;
};

} // namespace corvane
