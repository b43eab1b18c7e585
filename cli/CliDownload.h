#pragma once

#include <QString>
#include <QStringList>

#include "CliCommands.h"
#include "ProgramModule.h"

class SlotList;

// Loads a list file for a download and checks each image; false, with the messages and the
// outcome in the report, when an image is bad or the list names none.
bool LoadDownloadList(const QString& path, SlotList& slots, Report& report);
