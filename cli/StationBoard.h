#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <mutex>
#include <vector>

#include "JsonLine.h"
#include "Station.h"

// What the station shows on standard output: the counts of passed and failed modules, then one
// line per port. On a terminal the lines are redrawn in place, in colour; otherwise each change
// is a line of its own, or with --json one JSON object per line.
// "PASS n  FAIL m", and the modules not recorded when there are any.
QString TallyText(const StationTally& tally);

class StationBoard : public StationObserver {
public:
    enum class Style { kTerminal, kPlain, kJson };
    // `files` are named in the start event of --json.
    StationBoard(Style style, const QStringList& patterns, const std::vector<ListedFile>& files,
                 FILE* out = stdout);

    void PortFound(const QString& port) override;
    void Waiting(const QString& port) override;
    void Writing(const QString& port, int percent) override;
    // Shown as PASS or FAIL after its port; with --json the log's line is the event.
    void Finished(const ModuleRecord& record, const StationTally& tally) override;
    void Note(const QString& text) override;  // beside the counts
    void Unusable(const QString& port, const QString& why) override;
    void Stopping() override;
    void Finish();  // leaves the cursor below the board

private:
    enum class State { kWaiting, kUnusable, kWriting, kPassed, kFailed, kUnrecorded };
    struct PortLine {
        QString port;
        State state = State::kWaiting;
        QString text;
        int percent = -1;
    };
    static int ColourOf(State state);  // ANSI colour code, 0 for none
    PortLine& LineOf(const QString& port);
    // Shows a change: the line (none for the header) or, with --json, the event.
    void Changed(const PortLine* line, const JsonLine& event);
    void Redraw();
    QString Header() const;

    mutable std::mutex mutex_;
    Style style_;
    FILE* out_;
    QStringList patterns_;
    std::vector<PortLine> lines_;
    QString note_;
    StationTally tally_;
    bool stopping_ = false;
    int drawn_ = 0;  // lines on the terminal that the next redraw goes back over
};
