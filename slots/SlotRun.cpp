/*
 * Orders file names for a run of slots and tells whether such a run fits. SortByName compares the
 * names without their folders through CompareNatural; RunFits tests the numbers, and
 * PastLastSlotText words the refusal.
 */
#include "SlotRun.h"

#include <QFileInfo>
#include <algorithm>

#include "SlotList.h"

namespace {

// Compares runs of digits by their value and everything else without regard to case. Our own
// rather than the collator's numeric mode, which the C locale ignores.
int CompareNatural(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i, startB = j;
            while (i < a.size() && a[i].isDigit()) ++i;
            while (j < b.size() && b[j].isDigit()) ++j;
            // Leading zeros are skipped but one digit stays, so "007" equals "7" and "000" still
            // reads as 0.
            QStringView x = QStringView(a).mid(startA, i - startA);
            QStringView y = QStringView(b).mid(startB, j - startB);
            while (x.size() > 1 && x.front() == QLatin1Char('0')) x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0')) y = y.mid(1);
            // The longer run is the larger number: "9" comes before "10". Without conversion to an
            // integer, no run of digits can overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int byDigits = x.compare(y)) return byDigits;
            continue;
        }
        const int byLetter = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (byLetter != 0) return byLetter;
        ++i;
        ++j;
    }
    // The name with characters left sorts last; 0 when both are used up.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

}  // namespace

void SortByName(QStringList& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const int byName = CompareNatural(QFileInfo(a).fileName(), QFileInfo(b).fileName());
        return byName != 0 ? byName < 0 : a < b;
    });
}

bool RunFits(int first, int count) {
    // Comparing with the slots left, rather than adding, keeps a huge count from overflowing: from
    // 239 on, 240 - 239 + 1 = 2 files fit.
    return first >= 1 && count >= 0 && first <= kSlotCount && count <= kSlotCount - first + 1;
}

Text PastLastSlotText(int first, int count) {
    return TextOf("SlotRun", "%1 files from file number %2 on would go past file number %3; no file converted")
        .Arg(count)
        .Arg(first)
        .Arg(kSlotCount)
        .Kind("past-last-slot");
}
