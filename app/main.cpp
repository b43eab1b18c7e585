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
    // The fixed layout is in logical pixels; Qt scales the whole window as the desktop scales
    // its programs (the compositor's scale on Wayland, Xft.dpi on X11, QT_SCALE_FACTOR), and a
    // desktop at 1.5 gets 1.5, not 2.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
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
