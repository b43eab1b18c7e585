#pragma once

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "CommandOutcome.h"

// What every command starts from: the common options, read once.
struct CliContext {
    QString appDir;  // the current folder, where ports/COMn and bin/ are looked for
    QStringList ports;
    QString baudText;
    int baud = 0;    // 0: find it on each port before the command
    bool json = false;
    bool yes = false;
    std::vector<std::pair<int, QString>> slots;  // download --slot N IMAGE
};

// How a command ended and what it has to say.
struct Report {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    QStringList messages;  // the window's own texts
    QStringList lines;     // what the command prints besides (directory rows, a rate)
    QJsonObject data;      // the same for --json
    QString usageError;
};

// Reads --baud into the context; false with a usage error in the report.
bool ParseBaud(CliContext& context, Report& report);

Report RunConvert(CliContext& context, const QCommandLineParser& parser);
Report RunDecode(CliContext& context, const QCommandLineParser& parser);
Report RunDetect(CliContext& context, const QCommandLineParser& parser);
Report RunSetBaud(CliContext& context, const QCommandLineParser& parser);
Report RunDownload(CliContext& context, const QCommandLineParser& parser);
Report RunDir(CliContext& context, const QCommandLineParser& parser);
Report RunPlay(CliContext& context, const QCommandLineParser& parser);
Report RunDelete(CliContext& context, const QCommandLineParser& parser);
Report RunFormat(CliContext& context, const QCommandLineParser& parser);
Report RunInfo(CliContext& context, const QCommandLineParser& parser);
Report RunIndex(CliContext& context, const QCommandLineParser& parser);
