#pragma once

#include "CliCommands.h"

// export: a list's set for firmware: its files' numbers, sizes and hashes as CSV, JSON or a C
// header, with the set's identity.
Report RunExport(CliContext& context, const QCommandLineParser& parser);
