#pragma once

#include "CliCommands.h"

// diff: what changed between two releases of a set, by number: each a list file, a packed
// folder or export's JSON. Exit status 0 when nothing changed, 1 when something did.
Report RunDiff(CliContext& context, const QCommandLineParser& parser);
