// The one main of every widget test executable: GoogleTest runs inside a
// QApplication, on the offscreen platform unless the environment names
// another (test discovery at build time runs without a display). Qt wants a
// private runtime folder; the build tree provides one.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", CORVANE_QT_RUNTIME_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
