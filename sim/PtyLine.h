#pragma once

#include <QString>

#include "Text.h"

// A pseudo-terminal standing in for a serial adapter, reachable by the program as
// <folder>/ports/COMn through a symbolic link that lives as long as this object.
class PtyLine {
public:
    PtyLine() = default;
    ~PtyLine() { Close(); }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // False with error() set when the terminal or the link cannot be made. An existing link
    // is replaced only when it points at a pseudo-terminal (left by an earlier run).
    bool Open(const QString& folder, const QString& portName, int baud);
    void Close();  // removes the link if it is still ours

    int Master() const { return master_; }
    const QString& LinkPath() const { return link_; }
    const QString& DevicePath() const { return device_; }
    const Text& Error() const { return error_; }
    int LineRate() const;

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the line never hangs up between the program's opens
    QString link_;
    QString device_;
    Text error_;
};
