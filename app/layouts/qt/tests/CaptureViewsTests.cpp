// Layout capture's widgets offscreen: the HUD's name field and buttons
// reach the capture, the panel shows the banner above its editor and
// sections while a capture runs; grabs of the HUD and of the panel with the
// banner go to the build folder (screenshots/) for a person to look at.
#include "app/layouts/LayoutCaptureController.hpp"
#include "app/layouts/qt/CaptureViews.hpp"
#include "app/layouts/qt/EditorCards.hpp"
#include "app/model/tests/ProjectWorld.hpp"
#include "app/panel/PanelController.hpp"
#include "app/panel/qt/FieldWidgets.hpp"
#include "app/panel/qt/PanelView.hpp"
#include "app/panel/qt/PanelWindow.hpp"
#include "app/panel/qt/PillButton.hpp"
#include "app/panel/qt/QtPanelPlatform.hpp"
#include "app/panel/qt/StatusItemButton.hpp"
#include "app/panel/qt/tests/PanelViewTestSupport.hpp"
#include "app/panel/qt/tests/WidgetTestSupport.hpp"
#include "app/panel/tests/PanelTestSupport.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::click;
using testing::screenshot;

// The whole text has to match, so "Save" does not find "Save & Apply". Null means there is no such
// button.
PillButton* pill(QWidget& parent, const QString& title) {
    for (auto* button : parent.findChildren<PillButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

// A missing label reads as an empty string, so the comparison fails with a message instead of the
// test crashing on null.
QString labelText(QWidget& parent, const char* name) {
    auto* label = parent.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// Two windows of a project "Api" on the simulated desktop; the panel, in
// its window, with the capture it owns.
class CaptureViewsTest : public ::testing::Test {
protected:
    CaptureViewsTest() {
        // Both windows are on the desktop before the model starts. The first creates the project
        // and the second is added to it, which is where the "2 windows" in the HUD's text comes
        // from.
        ids = world.openTerminal({{"api", {40, 60, 600, 400}}, {"build", {700, 100, 600, 500}}});
        world.start();
        api = world.model->createProject("Api", ProjectColor::presets()[2], ids[0])->id;
        EXPECT_TRUE(world.model->addWindow(ids[1], api));
        controller = std::make_unique<PanelController>(*world.model, platform);
        window = testing::quietPanelWindow();
        view = testing::addPanelView(*window, *controller);
    }
    ~CaptureViewsTest() override {
        // The window goes first, because the panel view inside it was built on the controller and
        // must not outlive it.
        window.reset();
        controller.reset();
    }
    LayoutCaptureController& capture() { return controller->capture(); }
    void settle() {
        testing::settlePanel(*window, *view);
    }

    testing::ProjectWorld world;
    testing::FakePanelPlatform platform;
    std::vector<WindowNumber> ids;
    Uuid api;
    std::unique_ptr<PanelController> controller;
    std::unique_ptr<PanelWindow> window;
    // Not owned by the fixture, and not to be used once `window` has been reset.
    PanelView* view = nullptr;
};

TEST_F(CaptureViewsTest, TheHUDNamesTheCaptureAndSavesWhatIsTyped) {
    controller->beginCapture(api);
    world.loop.advance(1);
    ASSERT_TRUE(capture().isActive.get());
    // The fake platform only records the look it was asked to show, so the test builds the real
    // HUD window from the latest one.
    CaptureHUDWindow hud(capture(), platform.huds.back()->look);
    hud.show();
    QApplication::processEvents();
    EXPECT_EQ(labelText(hud, "headline"), "Arrange \u201CApi\u201D exactly how you want it");
    EXPECT_EQ(labelText(hud, "detail"),
              "2 windows \u00B7 drag & resize \u00B7 \u2303\u2325S or Return saves & applies");
    // Nothing has been typed yet, so the field shows the suggestion made from the project's name.
    EXPECT_EQ(hud.view().nameField().lineEdit().placeholderText(), "Api Layout");
    ASSERT_TRUE(pill(hud, "Save & Apply"));
    EXPECT_EQ(pill(hud, "Save & Apply")->toolTip(), "Save it and make it \u201CApi\u201D's layout");
    EXPECT_EQ(pill(hud, "Save")->toolTip(), "Keep it in Layouts without changing the project's layout");
    EXPECT_GE(hud.width(), 560);
    EXPECT_TRUE(hud.grab().save(screenshot("layouts-capture-hud.png")));

    // Real key events go to the field and the name is read back from the capture, which covers the
    // way from widget to capture. The panel's test covers the other way.
    QTest::keyClicks(&hud.view().nameField().lineEdit(), "Pair");
    EXPECT_EQ(capture().name.get(), "Pair");
    // Moves the window from its starting frame, 600 x 400 at (40, 60), so the capture has a
    // changed arrangement to save.
    world.drag(ids[0], {0, 25, 720, 875});
    click(*pill(hud, "Save & Apply"));
    EXPECT_FALSE(capture().isActive.get());
    const SavedLayout saved = world.model->library().get().layouts.back();
    EXPECT_EQ(saved.name, "Pair");
    // The project refers to the saved layout by its id, which is what sets "Save & Apply" apart
    // from plain "Save".
    EXPECT_EQ(world.model->projectLibrary().get().project(api)->layout, ProjectLayout::saved(saved.id));
}

TEST_F(CaptureViewsTest, ThePanelShowsTheBannerAboveItsEditorAndSectionsAndCancelPutsTheWindowsBack) {
    // Taken before the capture begins, as the state that Cancel has to bring back.
    const auto before = world.frames(ids);
    controller->beginCapture(api);
    world.loop.advance(1);
    window->show();
    settle();
    // Has to stop the test on failure, since the banner is dereferenced below.
    ASSERT_TRUE(view->captureBanner());
    EXPECT_TRUE(view->captureBanner()->isVisible());
    EXPECT_TRUE(view->sectionsArea().isVisible()) << "the sections stay";
    EXPECT_GT(view->sectionsArea().height(), 0);
    CaptureBanner& banner = *view->captureBanner();
    EXPECT_EQ(labelText(banner, "title"), "Arranging \u201CApi\u201D");
    EXPECT_EQ(labelText(banner, "detail"), "Save here or press \u2303\u2325S");
    EXPECT_TRUE(window->grab().save(screenshot("layouts-capture-banner.png")));

    // An editor opened meanwhile shows under the banner, above the sections.
    world.desktop.setReduceMotion(true); // the editor at once, without the spring
    controller->state().editor.set(PanelState::Editor::addLayout());
    settle();
    ASSERT_TRUE(view->topEditor().isVisible());
    // The banner, the editor and the sections may have different parents, so their own `y` values
    // cannot be compared. Mapped to the window, a smaller number means higher up.
    const auto top = [&](const QWidget& w) { return w.mapTo(window.get(), QPoint(0, 0)).y(); };
    EXPECT_LT(top(banner), top(view->topEditor()));
    EXPECT_LT(top(view->topEditor()), top(view->sectionsArea()));
    EXPECT_TRUE(window->grab().save(screenshot("layouts-capture-banner-with-editor.png")));
    // Closes the editor again, so the rest of the test runs with the banner and the sections
    // alone.
    controller->state().editor.set(std::nullopt);
    settle();

    // Both fields show the one name.
    capture().name.set("Desk");
    EXPECT_EQ(banner.nameField().lineEdit().text(), "Desk");

    // Gives Cancel something to undo. Without this move the frames would equal `before` whether or
    // not they were put back.
    world.drag(ids[0], {0, 25, 720, 875});
    click(*pill(banner, "Cancel"));
    world.loop.advance(1);
    QApplication::processEvents();
    EXPECT_FALSE(capture().isActive.get());
    EXPECT_EQ(world.frames(ids), before);
    // Asks the view again instead of using `banner`, which refers to a widget that is gone by now.
    EXPECT_FALSE(view->captureBanner());
    EXPECT_TRUE(view->sectionsArea().isVisibleTo(window.get()));
}

// The bar as the application makes it: a click on its own button ends the
// capture, and the window goes on the next turn, not under that click.
TEST(CaptureHUDWindow, OpensAtTheBottomOfTheScreenAndGoesAfterItsOwnSave) {
    testing::ProjectWorld world;
    const auto ids = world.openTerminal({{"api", {40, 60, 600, 400}}});
    AppModel& model = world.start();
    const Uuid api = model.createProject("Api", ProjectColor::blue(), ids[0])->id;
    // Locals are destroyed in reverse order, so the controller goes before the platform it uses,
    // and the platform before its button.
    StatusItemButton button;
    QtPanelPlatform platform(button);
    PanelController controller(model, platform);
    // Finds the HUD by object name among the visible top-level windows, so one that is hidden but
    // not yet deleted does not count.
    const auto hudWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CorvaneCaptureHUD" && w->isVisible()) return w;
        // The cast gives both returns the type `QWidget*`. A bare `nullptr` would leave the lambda
        // without a single return type.
        return static_cast<QWidget*>(nullptr);
    };

    controller.beginCapture(api);
    // No events are processed in between, so the window has to be up by the time `beginCapture`
    // returns.
    QWidget* hud = hudWindow();
    ASSERT_TRUE(hud);
    const QRect screen = hud->screen()->availableGeometry();
    EXPECT_NEAR(hud->geometry().center().x(), screen.center().x(), 1);
    // `QRect::bottom` is top + height - 1 on both sides, so the offsets cancel out. If the
    // available area ends at 799, the HUD should end at 779, give or take the one pixel allowed
    // for rounding.
    EXPECT_NEAR(hud->geometry().bottom(), screen.bottom() - 20, 1);

    // Turns null when the window is destroyed, which a plain pointer could not show.
    QPointer<QWidget> guard(hud);
    click(*pill(*hud, "Save"));
    EXPECT_FALSE(controller.isCapturing());
    // At this point the HUD is hidden but still alive, so reading it through `hud` is valid. After
    // the next line only `guard` may be used.
    EXPECT_FALSE(hud->isVisible());
    // No event loop runs in this test, so the pending deletions are delivered by hand. The null
    // receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard) << "deleted once the click is over";
    // Nothing was typed or moved, and the save still adds exactly one layout.
    EXPECT_EQ(model.library().get().layouts.size(), 1u);
}

} // namespace
} // namespace corvane
