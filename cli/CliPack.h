#pragma once

#include "CliCommands.h"

// pack: a list's images and the list itself in one folder that can be handed over, the list's
// paths relative to it, with a manifest of what it holds.
Report RunPack(CliContext& context, const QCommandLineParser& parser);
