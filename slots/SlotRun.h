#pragma once

#include <QString>
#include <QStringList>

#include "Text.h"

// Several files into consecutive slots: the slot first given and those after it.

// Orders paths by their file names as people read them: digits as numbers ("2" before "10"),
// letters without regard to case; the whole path breaks ties.
void SortByName(QStringList& paths);

// Whether `count` files from slot `first` on stay within the 240 slots.
bool RunFits(int first, int count);

// Says that they would not: the slots asked for and the last there is.
Text PastLastSlotText(int first, int count);
