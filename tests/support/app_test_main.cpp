// main() of the application's test binaries: one QApplication for the whole run, on the
// offscreen platform unless the environment names another, so widgets can be built,
// shown and rendered without a display.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
