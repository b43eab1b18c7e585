/*
 * Checks the natural order in which files are sorted by name and the limit that keeps a run of
 * slots within 1 to 240.
 */
#include <gtest/gtest.h>

#include "SlotRun.h"

namespace {

TEST(SlotRunTest, NamesInTheOrderPeopleReadThem) {
    QStringList paths = {"/a/10.wav", "/b/2.wav", "/a/Prompt 3.mp3", "/a/prompt 12.mp3",
                         "/c/1.wav", "/a/2.wav"};
    SortByName(paths);
    EXPECT_EQ(paths, (QStringList{"/c/1.wav", "/a/2.wav", "/b/2.wav", "/a/10.wav",
                                  "/a/Prompt 3.mp3", "/a/prompt 12.mp3"}));
}

TEST(SlotRunTest, RunsEndAtSlot240) {
    // The last slot is first + count - 1: 236 and 5 end at 240. An empty run still needs a valid
    // first slot.
    const struct {
        int first, count;
        bool fits;
    } cases[] = {{1, 240, true}, {1, 241, false}, {240, 1, true}, {240, 2, false}, {236, 5, true},
                 {5, 0, true}, {0, 1, false}, {241, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(RunFits(c.first, c.count), c.fits) << c.first << "+" << c.count;
}

}  // namespace
