#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "BlockPipeline.h"

namespace {

constexpr size_t kBlock = BlockPipeline::kBlockSamples;

// Every sample reaches the work once and in order, however the caller cuts them.
TEST(BlockPipelineTest, HandsEverySampleOnInOrder) {
    std::vector<float> input(3 * kBlock + 123);
    std::iota(input.begin(), input.end(), 0.0f);
    for (const size_t piece : {size_t{1000}, kBlock, kBlock + 1}) {
        std::vector<float> seen;
        {
            BlockPipeline pipeline([&](const std::vector<float>& block) {
                seen.insert(seen.end(), block.begin(), block.end());
                return true;
            });
            for (size_t at = 0; at < input.size(); at += piece)
                ASSERT_TRUE(pipeline.Add(input.data() + at, std::min(piece, input.size() - at)));
            EXPECT_TRUE(pipeline.Finish());
            EXPECT_EQ(pipeline.Samples(), static_cast<qint64>(input.size()));
        }
        EXPECT_EQ(seen, input) << piece;
    }
}

// A block that fails ends the work: nothing more is handed to it, and every later call says so.
TEST(BlockPipelineTest, AFailureSticks) {
    int calls = 0;
    BlockPipeline pipeline([&](const std::vector<float>&) { return ++calls != 2; });
    const std::vector<float> block(kBlock, 0.5f);
    bool refused = false;
    for (int i = 0; i < 6 && !refused; ++i) refused = !pipeline.Add(block.data(), block.size());
    EXPECT_TRUE(refused);
    EXPECT_FALSE(pipeline.Add(block.data(), block.size()));
    EXPECT_FALSE(pipeline.Finish());
    EXPECT_EQ(calls, 2);
}

// A pipeline given up part way (the reading failed) lets its block finish and ends cleanly.
TEST(BlockPipelineTest, EndsWithABlockInHand) {
    bool finished = false;
    {
        BlockPipeline pipeline([&](const std::vector<float>&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
            return true;
        });
        const std::vector<float> block(kBlock, 0.5f);
        pipeline.Add(block.data(), block.size());
    }
    EXPECT_TRUE(finished);
}

}  // namespace
