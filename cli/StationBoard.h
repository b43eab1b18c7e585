#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <mutex>
#include <sys/ioctl.h>
#include <vector>

#include "JsonLine.h"
#include "Station.h"

// What the station shows on standard output, in the operator's language: the counts of passed
// and failed modules, then one line per port. On a terminal the lines are redrawn in place, in
// colour, wrapped to its width, and as many as its height holds (the modules to take out and the
// failures first); otherwise each change is a line of its own, or with --json one JSON object per
// line (English keys and values, for machines).
// "PASS n  FAIL m", and the modules not recorded when there are any, in the operator's language.
QString TallyText(const StationTally& tally);

class StationBoard : public StationObserver {
public:
    enum class Style { kTerminal, kPlain, kJson };
    // `files`, the set's SHA-256 and the operator (when given) are named in the start event of
    // --json.
    StationBoard(Style style, const QStringList& patterns, const std::vector<ListedFile>& files,
                 const QString& set = QString(), const QString& operatorName = QString(), FILE* out = stdout);

    void PortFound(const QString& port) override;
    void Waiting(const QString& port) override;
    void Writing(const QString& port, int percent) override;
    // Shown as PASS or FAIL after its port; with --json the log's line is the event.
    void Finished(const ModuleRecord& record, const StationTally& tally) override;
    // Shown once: a row above the board on a terminal, which the board then leaves behind.
    void Note(const Text& text) override;
    void Unusable(const QString& port, const Text& why) override;
    void Stopping() override;
    void RecordWaiting(const QString& port, const Text& why) override;  // shown as still at work
    void Finish();  // leaves the cursor below the board
    // The terminal changed its size: the whole board is drawn again from the top of the screen,
    // as the terminal has rewrapped the old drawing and going back over it would miss rows.
    void Resized();
    // The terminal's size instead of the one it reports (rows 0: no limit), for tests.
    void SetSize(int columns, int rows);

private:
    enum class State { kWaiting, kUnusable, kWriting, kPassed, kFailed, kUnrecorded };
    struct PortLine {
        QString port;
        State state = State::kWaiting;
        QString text;
        int percent = -1;
    };
    static int ColourOf(State state);  // ANSI colour code, 0 for none
    static int RankOf(State state);    // which lines a short terminal shows first, 0 the first
    PortLine& LineOf(const QString& port);
    // Shows a change: the line (none for the header, with a note to show once) or, with --json,
    // the event.
    void Changed(const PortLine* line, const JsonLine& event, const QString& note = QString());
    // `note` goes above the board; `afresh` draws from the top of a cleared screen.
    void Redraw(const QString& note = QString(), bool afresh = false);
    QString Header(const QString& note = QString()) const;

    mutable std::mutex mutex_;
    Style style_;
    FILE* out_;
    QStringList patterns_;
    std::vector<PortLine> lines_;
    StationTally tally_;
    bool stopping_ = false;
    int drawn_ = 0;  // lines on the terminal that the next redraw goes back over
    winsize size_{};  // set: the terminal's size
};
