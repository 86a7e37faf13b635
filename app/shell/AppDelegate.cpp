#include "app/shell/AppDelegate.hpp"

namespace corvane {

AppDelegate::AppDelegate(AppContext context) : model_(std::make_unique<AppModel>(std::move(context))) {}

AppDelegate::~AppDelegate() {
    // The presenter outlives the panel it links to.
    model_->presenter().setPanel(nullptr);
}

void AppDelegate::applicationDidFinishLaunching(AppShell& shell) {
    shell.installMainMenu(MainMenu::items());
    auto panel = std::make_unique<PanelController>(*model_, shell.panelPlatform());
    model_->presenter().setPanel(panel.get());
    panel_ = std::move(panel);
    model_->start();
}

void AppDelegate::applicationWillTerminate() {
    model_->animator().finishImmediately();
    // Members that followed their windows' titles in the last moments would
    // be lost with the delayed write still pending.
    model_->saveProjectsIfPending();
}

void AppDelegate::applicationStartedAgain() {
    // Brings forward the window the person was in last.
    model_->platform().workspace.activateThisApplication();
}

} // namespace corvane
