/*
 * Gives the commands a common way to check their input and word their failures. Option texts
 * become values in the CliContext or a PromptScript; when one is refused, the function fills the
 * Report and returns false, so the caller can hand that Report back as it stands. Rates are
 * checked against, and listed from, the one table kModuleBaudRates. A port failure is worded once
 * as a Text with a kind, then said as a string or split between messages and JSON data. An output
 * is compared with its inputs before the user is asked about replacing it.
 */
#include "CliCommands.h"

#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "Baud.h"
#include "Captions.h"
#include "CliUi.h"
#include "Language.h"
#include "PortName.h"
#include "PromptScript.h"
#include "QtSerialPort.h"

int BaudRateIndex(int baud) {
    for (size_t i = 0; i < kModuleBaudRates.size(); ++i)
        if (kModuleBaudRates[i] == baud) return static_cast<int>(i);
    return -1;
}

QString BaudRatesText(bool withLast) {
    QStringList rates;
    // Leaving out the last rate adds 1 to i: with three rates, i = 2 gives 3 < 3 and the loop ends
    // after two. Subtracting from the unsigned size() would wrap if the table were empty.
    for (size_t i = 0; i + (withLast ? 0 : 1) < kModuleBaudRates.size(); ++i)
        rates << QString::number(kModuleBaudRates[i]);
    return rates.join(QStringLiteral(", "));
}

QString LastBaudRateText() {
    return QString::number(kModuleBaudRates.back());
}

QString DefaultBaudText() {
    return QString::number(kModuleBaudRates[0]);
}

// Keeps a unless it is kSuccess, so a running total goes first and the new step second. kNothing
// counts as not a success: a kFileFailure after it does not change the total.
CommandOutcome FirstFailure(CommandOutcome a, CommandOutcome b) {
    return a == CommandOutcome::kSuccess ? b : a;
}

bool ParseBaud(CliContext& context, Report& report) {
    if (context.baudText == QLatin1String("auto")) {
        context.baud = 0;
        return true;
    }
    // toInt gives 0 for text that is not a number, so such text takes the same table lookup as a
    // number.
    context.baud = context.baudText.toInt();
    if (BaudRateIndex(context.baud) < 0) {
        report.RefuseUsage(TextOf("Usage", "the rate must be %1 or auto: %2")
                               .Arg(BaudRatesText())
                               .Arg(context.baudText)
                               .Kind("bad-rate"));
        return false;
    }
    return true;
}

Text PortOpenError(const QtSerialPort& port, const QString& appDir, const QString& name) {
    const QString device = SerialDevicePath(appDir, name);
    // A name that stands for another device path shows both, as in "COM3 (path)"; a name that is
    // the path itself is not repeated.
    const Text where = device == name ? Text(name) : TextOf("PortOpen", "%1 (%2)").Arg(name).Arg(device);
    // Where our words do not say why, Qt's do.
    const QString detail = port.LastOpenDetail();
    switch (port.LastOpenError()) {
    case QtSerialPort::OpenError::kMissing:
        return TextOf("PortOpen", "%1: no such device").Arg(where).Kind("port-missing");
    case QtSerialPort::OpenError::kBusy:
        return TextOf("PortOpen", "%1: the port is in use by another program").Arg(where).Kind("port-busy");
    case QtSerialPort::OpenError::kPermission:
        return TextOf("PortOpen", "%1: no permission (add the user to the dialout group: sudo usermod -aG "
                                  "dialout $USER, then log in again)")
            .Arg(where)
            .Kind("port-permission");
    case QtSerialPort::OpenError::kNotSerial:
        return TextOf("PortOpen", "%1: not a serial port").Arg(where).Kind("not-a-serial-port");
    case QtSerialPort::OpenError::kSetupFailed:
        return (detail.isEmpty() ? TextOf("PortOpen", "%1: cannot set up the port").Arg(where)
                                 : TextOf("PortOpen", "%1: cannot set up the port (%2)").Arg(where).Arg(detail))
            .Kind("port-setup-failed");
    case QtSerialPort::OpenError::kOther:
    case QtSerialPort::OpenError::kNone: break;
    }
    return (detail.isEmpty() ? TextOf("PortOpen", "%1: cannot open").Arg(where)
                             : TextOf("PortOpen", "%1: cannot open (%2)").Arg(where).Arg(detail))
        .Kind("port-open-failed");
}

QString PortOpenErrorText(const QtSerialPort& port, const QString& appDir, const QString& name) {
    return Say(PortOpenError(port, appDir, name));
}

void AddPortOpenError(const QtSerialPort& port, const QString& appDir, const QString& name,
                      TextList& messages, QJsonObject& data) {
    const Text error = PortOpenError(port, appDir, name);
    messages << error;
    // The port's trouble is what a script acts on, more than the command's failure before it.
    data.insert(QStringLiteral("kind"), QString::fromLatin1(error.KindName()));
    // Added for whichever error it was, so a busy port's detail reaches the data though its
    // sentence has no place for it.
    if (!port.LastOpenDetail().isEmpty()) data.insert(QStringLiteral("detail"), port.LastOpenDetail());
}

bool ReadScriptOption(const QCommandLineParser& parser, PromptScript& script, Report& report) {
    if (!parser.isSet(QStringLiteral("script"))) return true;
    const ScriptResult read = ReadPromptScript(parser.value(QStringLiteral("script")));
    if (!read.Ok()) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << ScriptFaultsText(read);
        return false;
    }
    script = read.script;
    return true;
}

bool SameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    // stat follows links, so a link and its target compare equal. When either name cannot be
    // looked up, as with an output not made yet, the answer is false.
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    // canonicalFilePath is empty for a file that does not exist; without the check two missing
    // files would count as the same.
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
    // This comes before the question about replacing, so --yes cannot let a command overwrite what
    // it reads.
    for (const QString& input : inputs) {
        if (!SameFile(input, output)) continue;
        report.outcome = CommandOutcome::kFileFailure;
        Text said = sameFileText;
        report.messages << (said.KindName() ? said : said.Kind("same-file"));
        return false;
    }
    CliUi ui(context.yes);
    if (!AskToReplace(ui, output)) {
        report.outcome = CommandOutcome::kNothing;
        report.messages << TextOf("Output", "%1 exists, not replaced (add --yes to replace it)")
                               .Arg(output)
                               .Kind("output-exists");
        return false;
    }
    return true;
}
