#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <exception>

#include "AppDir.h"
#include "Language.h"
#include "ProgramExit.h"
#include "SoundPlayer.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    // Fixed pixel layout: no scaling with the screen's density.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const QString appDir = AppDirFrom(QDir::currentPath());
    UseLanguage(UserLanguage());
    QApplication app(argc, argv);
    InstallTranslators(app);
    try {
        TForm1 form(appDir);
        form.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, TForm1::ApplicationTitle(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, TForm1::ApplicationTitle(), QString());
    }
    if (SoundOutputUsed()) ExitWithoutTeardown(0);
    return 0;
}
