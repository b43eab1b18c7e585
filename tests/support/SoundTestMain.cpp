// main() for the tests that play sound: as WidgetTestMain, but it ends without the libraries'
// teardown, which may abort a process that used Qt's PulseAudio output (see ProgramExit.h).
#include <QApplication>
#include <gtest/gtest.h>

#include "TestLanguage.h"
#include "ProgramExit.h"
#include "SoundPlayer.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        UseTestLanguage();
    QApplication app(argc, argv);
    InstallTranslators(app);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    if (SoundOutputUsed()) ExitWithoutTeardown(status);
    return status;
}
