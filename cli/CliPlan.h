#pragma once

#include "CliCommands.h"

// plan: whether a list's set fits an empty module, or the module on --port.
Report RunPlan(CliContext& context, const QCommandLineParser& parser);
