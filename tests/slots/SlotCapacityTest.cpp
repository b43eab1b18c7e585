/*
 * Checks how many storage blocks a list of audio files needs and whether that fits an empty module
 * or one that already holds files. Pages are turned into blocks file by file and then added up, so
 * rounding can fill a module long before its pages run out. The refusal texts are compared word
 * for word.
 */
#include <gtest/gtest.h>

#include "SlotCapacity.h"
#include "SlotList.h"

namespace {

// Blocks hold 256 pages: 257 pages need 2, and an empty file still takes 1.
TEST(SlotCapacityTest, FileTakesWholeBlocksAtLeastOne) {
    const struct {
        int pages;
        int blocks;
    } cases[] = {{0, 1}, {1, 1}, {256, 1}, {257, 2}, {512, 2}, {513, 3}, {kEmptyModulePages, 254},
                 {65535, 256}};
    for (const auto& c : cases) EXPECT_EQ(BlocksFor(c.pages), c.blocks) << c.pages << " pages";
}

// Sets described as (count, pages) runs filled from slot 1 on.
SlotList Set(std::initializer_list<std::pair<int, int>> runs) {
    SlotList slots;
    int slot = 1;
    for (const auto& [count, pages] : runs)
        for (int i = 0; i < count; ++i, ++slot) slots.Fill(slot, QStringLiteral("/x%1.bin").arg(slot), pages);
    return slots;
}

// The room and the verdict with its reason agree.
TEST(SlotCapacityTest, SetAgainstAnEmptyModule) {
    // The one-over case needs 14 + 241 = 255 blocks, since 240 * 256 + 1 pages round up to 241. In
    // the last case the total is too large as well (1 + 1 + 255 = 257), but the reason names the
    // single file that could not fit even alone.
    const struct {
        const char* what;
        SlotList slots;
        int needed;
        QString why;  // empty when it fits
    } cases[] = {
        {"empty list", Set({}), 0, {}},
        {"exactly full", Set({{1, 253 * 256}, {1, 1}}), 254, {}},
        {"240 one-page prompts", Set({{240, 1}}), 240, {}},
        {"one block over", Set({{14, 256}, {1, 240 * 256 + 1}}), 255,
         QStringLiteral("文件列表中的15个文件共占255块，超过空模块的254块（每块256页，每个文件至少占1块）")},
        // 51,400 pages would fit easily if pages were what counts
        {"over by rounding alone", Set({{200, 257}}), 400,
         QStringLiteral("文件列表中的200个文件共占400块，超过空模块的254块（每块256页，每个文件至少占1块）")},
        {"one file beyond an empty module's pages", Set({{2, 1}, {1, kEmptyModulePages + 1}}), 257,
         QStringLiteral("文件序号3的音频文件有65025页，超过空模块可容纳的65024页")},
    };
    for (const auto& c : cases) {
        const SetRoom room = EmptyModuleRoom(c.slots);
        EXPECT_EQ(room.needed, c.needed) << c.what;
        EXPECT_EQ(room.available, 254) << c.what;
        EXPECT_EQ(room.Fits(), c.needed <= 254) << c.what;
        EXPECT_EQ(room.Over(), std::max(0, c.needed - 254)) << c.what;
        Text why;
        EXPECT_EQ(FitsOneModule(c.slots, why), room.Fits()) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// Three files of 300 pages need 2 blocks each, 6 in all. One block is free and replacing file 2
// gives back 3, so 4 are available and 2 are lacking. File 9 is not even asked about.
TEST(SlotCapacityTest, ModuleRoomCountsOnlyTheFilesTheSetReplaces) {
    const SlotList slots = Set({{3, 300}});  // slots 1..3, 2 blocks each
    std::vector<int> asked;
    // The module holds files 2 (3 blocks) and 9 (5 blocks): 9 stays, its blocks are not room.
    const SetRoom room = ModuleRoom(slots, 1, [&](int number) {
        asked.push_back(number);
        return number == 2 ? 3 : number == 9 ? 5 : 0;
    });
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(room.needed, 6);
    EXPECT_EQ(room.available, 4);
    EXPECT_EQ(room.replaced, 3);
    EXPECT_FALSE(room.Fits());
    EXPECT_EQ(room.Over(), 2);
    EXPECT_EQ(NoRoomText(room),
              QStringLiteral("失败：存储器空间不足，未写入任何文件：文件列表需要6个存储块，模块可用4个存储块（超出2个）"));
}

}  // namespace
