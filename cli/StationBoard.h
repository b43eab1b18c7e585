#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <mutex>
#include <vector>

#include "StationLog.h"

// What the station shows on standard output: the counts of passed and failed modules, then one
// line per port. On a terminal the lines are redrawn in place, in colour; otherwise each change
// is a line of its own, or with --json one JSON object per line.
class StationBoard {
public:
    enum class Style { kTerminal, kPlain, kJson };
    StationBoard(Style style, const QStringList& patterns, FILE* out = stdout);

    void AddPort(const QString& port);
    void Waiting(const QString& port);
    void Writing(const QString& port, int percent);
    // Shown as PASS or FAIL after its port; with --json the log's line is the event.
    void Finished(const ModuleRecord& record);
    void Note(const QString& text);  // a message for the operator, beside the counts
    void Stopping();
    void Finish();  // leaves the cursor below the board
    int Passed() const;
    int Failed() const;

private:
    struct PortLine {
        QString port;
        QString text;
        int colour = 0;  // ANSI colour code, 0 for none
        int percent = -1;
    };
    PortLine& LineOf(const QString& port);
    void Changed(const PortLine& line, QJsonObject event);
    void Redraw();
    QString Header() const;

    mutable std::mutex mutex_;
    Style style_;
    FILE* out_;
    QStringList patterns_;
    std::vector<PortLine> lines_;
    QString note_;
    int passed_ = 0;
    int failed_ = 0;
    bool stopping_ = false;
    int drawn_ = 0;  // lines on the terminal that the next redraw goes back over
};
