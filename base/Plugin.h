#pragma once

#include <QString>

// The program's plug-ins: parts that pull in large libraries only some commands need, loaded
// when first used. Looked for in $ORVEL_PLUGIN_DIR when set, else in <the program's
// folder>/../lib/orvel/plugins (the build tree has the same layout).

// The function `entry` of the plug-in `name` (without its suffix), loading it once; nullptr with
// the loader's reason in `error`. The plug-in stays loaded until the program ends.
QFunctionPointer ResolvePlugin(const QString& name, const char* entry, QString& error);

// A plug-in's table of functions, checked against this build: `Api` says by IsOfThisBuild()
// whether the plug-in was built with the same structures (one of another build is refused, not
// called).
template <typename Api>
struct LoadedPlugin {
    const Api* api = nullptr;
    QString error;  // why there is none
};

template <typename Api>
LoadedPlugin<Api> LoadPlugin(const QString& name, const char* entry) {
    LoadedPlugin<Api> loaded;
    using Entry = const Api* (*)();
    const auto function = reinterpret_cast<Entry>(ResolvePlugin(name, entry, loaded.error));
    if (!function) return loaded;
    const Api* api = function();
    if (!api || !api->IsOfThisBuild())
        loaded.error = name + QStringLiteral(": built for another version of this program");
    else
        loaded.api = api;
    return loaded;
}
