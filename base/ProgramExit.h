#pragma once

#include <cstdio>
#include <unistd.h>

// Qt 6.4 takes its PulseAudio connection down at exit without holding the connection's lock, and
// the connection's own thread may then abort the process (about one run in fifty). A program
// that used the sound output (SoundOutputUsed) therefore ends here once all of its own is
// closed: standard output and error are flushed, the libraries' teardown is skipped.
[[noreturn]] inline void ExitWithoutTeardown(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
