#pragma once

#include "CommandOutcome.h"

// Exit statuses: one for each way a command can end; the station's records carry them too.
enum ExitStatus {
    kExitSuccess = 0,
    kExitNothing = 1,  // a question was refused (no --yes), or nothing was done
    kExitUsage = 2,
    kExitPort = 3,
    kExitDevice = 4,   // the module answered with an error or not at all
    kExitFile = 5,
};

inline int ExitStatusOf(CommandOutcome outcome) {
    switch (outcome) {
    case CommandOutcome::kGoOn:  // a step that ran to its end without a word
    case CommandOutcome::kSuccess: return kExitSuccess;
    case CommandOutcome::kNothing: return kExitNothing;
    case CommandOutcome::kPortFailure: return kExitPort;
    case CommandOutcome::kDeviceFailure: return kExitDevice;
    case CommandOutcome::kFileFailure: return kExitFile;
    }
    return kExitDevice;
}
