#pragma once

#include "CliCommands.h"

// convert, and with --list LIST --slot N the images set into slots N, N+1, ... of the list file.
Report RunConvertCommand(CliContext& context, const QCommandLineParser& parser);
