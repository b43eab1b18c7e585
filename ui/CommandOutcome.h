#pragma once

// How a command ended, beside the message it showed: what a front end needs to report more
// than the message (a script's exit status, a summary over several modules).
enum class CommandOutcome {
    kGoOn,           // a step of a command ended well and the next step follows: not an ending
    kNothing,        // nothing to do, or the user said no: nothing was shown or changed
    kSuccess,
    kPortFailure,    // the serial port could not be opened
    kDeviceFailure,  // the module answered with an error, or not as it should
    kFileFailure,    // a file of ours could not be read or written
};
