// main() for tests that need a QApplication (windows, dialogs): offscreen unless told otherwise.
#include <QApplication>
#include <gtest/gtest.h>

#include "TestLanguage.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UseTestLanguage();
    QApplication app(argc, argv);
    InstallTranslators(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
