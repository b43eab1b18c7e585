#pragma once

#include <QDir>
#include <QString>
#include <chrono>
#include <thread>

namespace fixtures {

// The threads of this process, as the system lists them.
inline int ThreadsOfThisProcess() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Whether the process is back to `count` threads: a joined thread is still listed for the
// moment it takes to exit.
inline bool ThreadsBackTo(int count) {
    for (int i = 0; i < 1000 && ThreadsOfThisProcess() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ThreadsOfThisProcess() <= count;
}

}  // namespace fixtures
