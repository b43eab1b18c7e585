#include "CliCommands.h"

#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "Baud.h"
#include "Captions.h"
#include "CliUi.h"
#include "PortName.h"
#include "QtSerialPort.h"

int BaudRateIndex(int baud) {
    for (size_t i = 0; i < kModuleBaudRates.size(); ++i)
        if (kModuleBaudRates[i] == baud) return static_cast<int>(i);
    return -1;
}

QString BaudRatesText(const QString& beforeLast) {
    QString text;
    for (size_t i = 0; i < kModuleBaudRates.size(); ++i) {
        if (i > 0) text += i + 1 == kModuleBaudRates.size() ? beforeLast : QStringLiteral(", ");
        text += QString::number(kModuleBaudRates[i]);
    }
    return text;
}

QString DefaultBaudText() {
    return QString::number(kModuleBaudRates[0]);
}

CommandOutcome FirstFailure(CommandOutcome a, CommandOutcome b) {
    return a == CommandOutcome::kSuccess ? b : a;
}

bool ParseBaud(CliContext& context, Report& report) {
    if (context.baudText == QLatin1String("auto")) {
        context.baud = 0;
        return true;
    }
    context.baud = context.baudText.toInt();
    if (BaudRateIndex(context.baud) < 0) {
        report.RefuseUsage(QStringLiteral("the rate must be ") + BaudRatesText() + QStringLiteral(" or auto: ") +
                           context.baudText);
        return false;
    }
    return true;
}

QString PortOpenErrorText(const QtSerialPort& port, const QString& appDir, const QString& name) {
    const QString device = SerialDevicePath(appDir, name);
    const QString where = device == name ? name : name + QStringLiteral("（") + device + QStringLiteral("）");
    // Where our words do not say why, Qt's do.
    const QString detail = port.LastOpenDetail().isEmpty()
                               ? QString()
                               : QStringLiteral("（") + port.LastOpenDetail() + QStringLiteral("）");
    switch (port.LastOpenError()) {
    case QtSerialPort::OpenError::kMissing: return where + QStringLiteral("：设备不存在");
    case QtSerialPort::OpenError::kBusy:
        return where + QStringLiteral("：串口正被其他程序使用");
    case QtSerialPort::OpenError::kPermission:
        return where + QStringLiteral("：没有访问权限（把用户加入dialout组：sudo usermod -aG dialout $USER，再重新登录）");
    case QtSerialPort::OpenError::kNotSerial: return where + QStringLiteral("：不是串口设备");
    case QtSerialPort::OpenError::kSetupFailed: return where + QStringLiteral("：无法设置串口参数") + detail;
    case QtSerialPort::OpenError::kOther:
    case QtSerialPort::OpenError::kNone: break;
    }
    return where + QStringLiteral("：无法打开") + detail;
}

void AddPortOpenError(const QtSerialPort& port, const QString& appDir, const QString& name,
                      TextList& messages, QJsonObject& data) {
    messages << PortOpenErrorText(port, appDir, name);
    if (!port.LastOpenDetail().isEmpty()) data.insert(QStringLiteral("detail"), port.LastOpenDetail());
}

bool SameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
#endif
}

bool MayWriteOutput(const CliContext& context, const QString& input, const QString& output,
                    const Text& sameFileText, Report& report) {
    return MayWriteOutput(context, QStringList{input}, output, sameFileText, report);
}

bool MayWriteOutput(const CliContext& context, const QStringList& inputs, const QString& output,
                    const Text& sameFileText, Report& report) {
    for (const QString& input : inputs) {
        if (!SameFile(input, output)) continue;
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << sameFileText;
        return false;
    }
    CliUi ui(context.yes);
    if (!AskToReplace(ui, output)) {
        report.outcome = CommandOutcome::kNothing;
        report.messages << output + QStringLiteral(" 已存在，未替换（加 --yes 以替换）");
        return false;
    }
    return true;
}
