#pragma once

#include <QString>

// The program's plug-ins: parts that pull in large libraries only some commands need, loaded
// when first used. Looked for in $ORVEL_PLUGIN_DIR when set, else in <the program's
// folder>/../lib/orvel (the build tree has the same layout).

// The function `entry` of the plug-in `name` (without its suffix), loading it once; nullptr with
// the loader's reason in `error`. The plug-in stays loaded until the program ends.
QFunctionPointer ResolvePlugin(const QString& name, const char* entry, QString& error);
