#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <exception>

#include "AppDir.h"
#include "ProgramExit.h"
#include "SoundPlayer.h"
#include "Unit1.h"

namespace {

// Qt's own texts (OK and Cancel, the file dialogs, their dates and file types) in Chinese,
// like the rest of the window, whatever the user's locale.
void InstallChineseTranslations(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Fixed pixel layout: no scaling with the screen's density.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const QString appDir = AppDirFrom(QDir::currentPath());
    QApplication app(argc, argv);
    InstallChineseTranslations(app);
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
