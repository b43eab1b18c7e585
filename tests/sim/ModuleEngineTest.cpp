// The simulated module's own behaviour, which every device test relies on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <numeric>

#include "ModuleEngine.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kBaud = 115200;

// Also builds the expected answers: the module replies in the same layout, with the command code
// of the request.
Bytes Request(uint8_t command, const Bytes& payload) {
    Bytes frame(payload.size() + kFrameOverhead);
    FillFrame(frame.data(), command, payload.data(), static_cast<int>(payload.size()));
    frame.back() = FrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

// The single answer to one request, or an empty vector when none comes.
Bytes Ask(ModuleEngine& module, uint8_t command, const Bytes& payload, int baud = kBaud) {
    // A framed answer has at least the five overhead bytes, so an empty result can stand for
    // silence. More than one answer is recorded as a failure, and the first is still returned.
    const auto answers = module.Receive(Request(command, payload), baud);
    EXPECT_LE(answers.size(), 1u);
    return answers.empty() ? Bytes{} : answers.front().bytes;
}

// A file as the program sends it: a header naming it, then counting bytes.
Bytes Image(int pages, const char* name = "hello.bin") {
    // The bytes count up from 7 and wrap at 256; the header then goes over the start. For
    // hello.bin, byte 0 is 9 and bytes 1 to 9 hold the name, so at least one page is needed.
    Bytes bytes(static_cast<size_t>(pages) * ModuleStore::kPageSize);
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    const size_t length = strlen(name);
    bytes[0] = static_cast<uint8_t>(length);
    std::copy(name, name + length, bytes.begin() + 1);
    return bytes;
}

// The page number goes high byte first, then the half, then its 128 bytes. The image must reach to
// the end of that half, or the iterators run past it.
Bytes PageHalf(int page, int half, const Bytes& image) {
    Bytes payload{static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page), static_cast<uint8_t>(half)};
    const auto from = image.begin() + page * 256 + half * 128;
    payload.insert(payload.end(), from, from + 128);
    return payload;
}

// Splits a 256-byte page into 200 and 56 bytes. On the second part a marker of 0xFF closes the
// call and brings its one answer. The image must contain the page, which is why page 5 is cut from
// Image(6) further down.
Bytes RapidPart(int page, uint8_t marker, const Bytes& image, bool second) {
    Bytes payload{static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page), marker};
    const auto from = image.begin() + page * 256 + (second ? 200 : 0);
    payload.insert(payload.end(), from, from + (second ? 56 : 200));
    return payload;
}

// Status 0 means done. The tests below expect 1 for a refused request and 2 when too few blocks
// are free.
Bytes StatusAnswer(uint8_t command, uint8_t status) {
    return Request(command, {status});
}

// A directory answer's payload for a number that holds no file.
Bytes NoEntry() {
    Bytes payload(65, 0);
    payload[0] = 1;
    return payload;
}

struct Case {
    const char* name;
    uint8_t command;
    Bytes payload;
    Bytes answerPayload;  // of the expected answer
    // Tells silence from an answer without payload: sync is answered with an empty payload, the
    // unknown rate code not at all. When false, answerPayload is not looked at.
    bool answered = true;
};

// A module holding file 3 (one page) and file 9 (257 pages, two blocks).
TEST(ModuleEngineTest, AnswersEachCommandAsTheTableSays) {
    // Files 3 and 9 take 1 and 2 of the 254 blocks, which leaves the 251 of the storage answer.
    // Page counts are sent high byte first: 0xFB01 is 64257 pages, one more than 251 full blocks,
    // so it needs 252 and gets status 2. The same test on number 9 passes with 0xFC00, 252 blocks,
    // because that file's own two are freed first, making 253. In a play request the file numbers
    // start at the fourth byte; 0 and 241 there name no file.
    const Case cases[] = {
        {"probe", CMD_BAUD, {0}, {0}},
        {"unknown rate code", CMD_BAUD, {5}, {}, false},
        {"storage info", CMD_STORAGE_INFO, {}, {2, 251}},
        {"play existing files", CMD_PLAY, {0, 1, 20, 3, 9, 241, 241, 241, 241, 241, 241}, {0}},
        {"play single file", CMD_PLAY, {0, 1, 20, 9, 0, 0, 0, 0, 0, 0, 0}, {0}},
        {"play a missing file", CMD_PLAY, {0, 1, 20, 3, 4, 0, 0, 0, 0, 0, 0}, {1}},
        {"play nothing", CMD_PLAY, {0, 1, 20, 241, 241, 241, 241, 241, 241, 241, 241}, {1}},
        {"play volume 4", CMD_PLAY, {4, 1, 20, 3, 0, 0, 0, 0, 0, 0, 0}, {1}},
        {"read dir of an empty number", CMD_READ_DIR, {4}, NoEntry()},
        {"read dir of number 0", CMD_READ_DIR, {0}, NoEntry()},
        {"begin number 0", CMD_FILE_BEGIN, {0, 0, 1}, {1}},
        {"begin number 241", CMD_FILE_BEGIN, {241, 0, 1}, {1}},
        {"begin no pages", CMD_FILE_BEGIN, {5, 0, 0}, {1}},
        {"begin more than is free", CMD_FILE_BEGIN, {5, 0xFB, 0x01}, {2}},  // 252 blocks
        {"begin all that is free", CMD_FILE_BEGIN, {5, 0xFB, 0x00}, {0}},   // 251 blocks
        {"begin over a file frees it first", CMD_FILE_BEGIN, {9, 0xFC, 0x00}, {0}},
        {"page without a begin", CMD_PAGE_DATA, PageHalf(0, 1, Image(1)), {1}},
        {"first half unanswered", CMD_PAGE_DATA, PageHalf(0, 0, Image(1)), {}, false},
        {"rapid part without a begin", CMD_PAGE_DATA_RAPID, RapidPart(0, 0xFF, Image(1), true), {1}},
        {"sync", CMD_SYNC, {}, {}},
        {"delete a missing file", CMD_FILE_DELETE, {4}, {0}},
        {"delete number 0", CMD_FILE_DELETE, {0}, {1}},
        {"format", CMD_FORMAT, {}, {}},
        {"index part 4", CMD_READ_INDEX, {4}, {}, false},
        {"code 0x0A", 0x0A, {}, {}, false},
        {"sync with a payload", CMD_SYNC, {1}, {}, false},
    };
    // Each case gets a fresh module with both files, so a case that deletes or formats cannot
    // change what the next one sees.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleEngine module;
        ASSERT_TRUE(module.Store().Put(3, Image(1)));
        ASSERT_TRUE(module.Store().Put(9, Image(257)));
        const Bytes answer = Ask(module, c.command, c.payload);
        EXPECT_EQ(answer, c.answered ? Request(c.command, c.answerPayload) : Bytes{});
    }
}

TEST(ModuleEngineTest, StoresAFileSentInHalvesAndShowsItsHeader) {
    ModuleEngine module;
    const Bytes image = Image(3);
    EXPECT_EQ(Ask(module, CMD_SYNC, {}), Request(CMD_SYNC, {}));
    EXPECT_EQ(Ask(module, CMD_FILE_DELETE, {17}), StatusAnswer(CMD_FILE_DELETE, 0));
    EXPECT_EQ(Ask(module, CMD_FILE_BEGIN, {17, 0, 3}), StatusAnswer(CMD_FILE_BEGIN, 0));
    // The first half of a page is met with silence and the second with the status of both, so a
    // sender must not wait for an answer after half 0.
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(Ask(module, CMD_PAGE_DATA, PageHalf(page, 0, image)), Bytes{});
        EXPECT_EQ(Ask(module, CMD_PAGE_DATA, PageHalf(page, 1, image)), StatusAnswer(CMD_PAGE_DATA, 0));
    }
    EXPECT_EQ(Ask(module, CMD_SYNC, {}), Request(CMD_SYNC, {}));
    EXPECT_EQ(module.Store().File(17), image);

    const Bytes dir = Ask(module, CMD_READ_DIR, {17});
    // 70 bytes are the five of overhead, one status byte and the 64 header bytes, which start at
    // index 5 and end before the checksum.
    ASSERT_EQ(dir.size(), 70u);
    EXPECT_EQ(dir[4], 0);
    EXPECT_EQ(Bytes(dir.begin() + 5, dir.end() - 1), Bytes(image.begin(), image.begin() + 64));
    EXPECT_EQ(Ask(module, CMD_STORAGE_INFO, {}), Request(CMD_STORAGE_INFO, {1, 253}));

    // A page beyond the begun count is refused, reported with the second half.
    EXPECT_EQ(Ask(module, CMD_FILE_BEGIN, {18, 0, 1}), StatusAnswer(CMD_FILE_BEGIN, 0));
    EXPECT_EQ(Ask(module, CMD_PAGE_DATA, PageHalf(1, 0, image)), Bytes{});
    // This half is valid by itself. Its status 1 comes from the half before, for page 1 of a file
    // begun with one page, which was refused without an answer.
    EXPECT_EQ(Ask(module, CMD_PAGE_DATA, PageHalf(0, 1, image)), StatusAnswer(CMD_PAGE_DATA, 1));

    EXPECT_EQ(Ask(module, CMD_FILE_DELETE, {17}), StatusAnswer(CMD_FILE_DELETE, 0));
    EXPECT_FALSE(module.Store().Has(17));
    // Still one file and 253 free blocks: 17 is gone, but the begun file 18 counts already, with
    // the block set aside for it.
    EXPECT_EQ(Ask(module, CMD_STORAGE_INFO, {}), Request(CMD_STORAGE_INFO, {1, 253}));
    EXPECT_EQ(Ask(module, CMD_FORMAT, {}), Request(CMD_FORMAT, {}));
    EXPECT_EQ(Ask(module, CMD_STORAGE_INFO, {}), Request(CMD_STORAGE_INFO, {0, 254}));
}

TEST(ModuleEngineTest, RapidPagesAreAnsweredOnceAfterTheLastPart) {
    ModuleEngine module;
    const Bytes image = Image(3);
    EXPECT_EQ(Ask(module, CMD_FILE_BEGIN, {1, 0, 3}), StatusAnswer(CMD_FILE_BEGIN, 0));
    // Two pages in one call, then the third in another.
    for (int page = 0; page < 3; ++page) {
        // Page 0 ends with marker 1 and stays unanswered, page 1 closes the first call with 0xFF,
        // and page 2 is a call by itself.
        const uint8_t marker = page == 1 || page == 2 ? 0xFF : 1;
        EXPECT_EQ(Ask(module, CMD_PAGE_DATA_RAPID, RapidPart(page, 0, image, false)), Bytes{});
        EXPECT_EQ(Ask(module, CMD_PAGE_DATA_RAPID, RapidPart(page, marker, image, true)),
                  marker == 0xFF ? StatusAnswer(CMD_PAGE_DATA_RAPID, 0) : Bytes{});
    }
    EXPECT_EQ(module.Store().File(1), image);

    // A failure inside a call comes back with the call's one answer.
    EXPECT_EQ(Ask(module, CMD_PAGE_DATA_RAPID, RapidPart(5, 0, Image(6), false)), Bytes{});
    // The part sent here is good. The status 1 belongs to page 5 before it, which lies beyond the
    // three pages begun.
    EXPECT_EQ(Ask(module, CMD_PAGE_DATA_RAPID, RapidPart(0, 0xFF, image, true)),
              StatusAnswer(CMD_PAGE_DATA_RAPID, 1));
}

TEST(ModuleEngineTest, ServesItsIndexTableInFourParts) {
    ModuleEngine module;
    ASSERT_TRUE(module.Store().Put(2, Image(300)));  // two blocks
    Bytes table;
    for (uint8_t part = 0; part < 4; ++part) {
        const Bytes answer = Ask(module, CMD_READ_INDEX, {part});
        // Five bytes of overhead, the part number and 128 table bytes; four parts make up the
        // 512-byte table.
        ASSERT_EQ(answer.size(), 134u);
        EXPECT_EQ(answer[4], part);
        table.insert(table.end(), answer.begin() + 5, answer.end() - 1);
    }
    const auto expected = module.Store().IndexTable();
    EXPECT_EQ(table, Bytes(expected.begin(), expected.end()));
    // One entry per block: blocks 0 and 1 are marked 0xFF and hold no file, blocks 2 and 3 carry
    // the number of file 2, and block 4 is free. Leaving out two of 256 blocks gives the 254 a
    // module can fill.
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 5), (Bytes{0xFF, 0xFF, 2, 2, 0}));
    EXPECT_EQ(table[256 + 1], 2);                 // file 2 starts in block 2
    // One file stored and 252 blocks free, since 300 pages need two of the 254.
    EXPECT_EQ(Bytes(table.begin() + 496, table.begin() + 498), (Bytes{1, 252}));
}

TEST(ModuleEngineTest, SwitchesRateAfterAnsweringAndIgnoresOtherRates) {
    ModuleEngine module(345600);
    EXPECT_EQ(Ask(module, CMD_BAUD, {0}, 115200), Bytes{});
    // All six bytes of the request sent at the wrong rate are counted here, and they leave no
    // entry in the frame record checked below.
    EXPECT_EQ(module.IgnoredBytes(), 6);
    EXPECT_EQ(Ask(module, CMD_BAUD, {0}, 345600), Request(CMD_BAUD, {0}));
    // The answer still goes out at 345600. The new rate holds from the next frame on, so a sender
    // must read this answer before it switches.
    EXPECT_EQ(Ask(module, CMD_BAUD, {4}, 345600), Request(CMD_BAUD, {4}));
    EXPECT_EQ(module.Baud(), 518400);
    EXPECT_EQ(Ask(module, CMD_SYNC, {}, 345600), Bytes{});
    EXPECT_EQ(Ask(module, CMD_SYNC, {}, 518400), Request(CMD_SYNC, {}));

    // Every frame taken and sent is on record, with the rate it went at.
    const auto& frames = module.Frames();
    // Three accepted requests and their three answers, in the order they passed. The two requests
    // sent at a wrong rate are missing, so index 2 is the change of rate and index 3 its answer.
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_TRUE(frames[2].received);
    EXPECT_EQ(frames[2].bytes, Request(CMD_BAUD, {4}));
    EXPECT_FALSE(frames[3].received);
    EXPECT_EQ(frames[3].baud, 345600);
    EXPECT_EQ(module.ReceivedFrames().back(), Request(CMD_SYNC, {}));
}

TEST(ModuleEngineTest, FindsFramesInNoiseAndDropsBadChecksums) {
    ModuleEngine module;
    Bytes line{0x00, 0x55, 0x55};  // noise, then a start byte twice
    Bytes sync = Request(CMD_SYNC, {});
    // Skips the start byte of sync, because the second 0x55 of the noise serves as one. The module
    // thus finds a frame after a doubled start byte, where UartReadFrame loses it.
    line.insert(line.end(), sync.begin() + 1, sync.end());
    Bytes broken = Request(CMD_FILE_DELETE, {3});
    ++broken.back();
    line.insert(line.end(), broken.begin(), broken.end());
    const auto answers = module.Receive(line, kBaud);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, Request(CMD_SYNC, {}));
    // A frame with a bad checksum is neither answered nor counted as received.
    EXPECT_EQ(module.ReceivedCount(), 1);

    // A pause gives up a half-received frame.
    module.Receive(Bytes(sync.begin(), sync.begin() + 3), kBaud);
    // Without the pause the module would take the next 0x55 as the length of the unfinished frame,
    // 85 bytes, and swallow the whole sync as payload.
    module.LineIdle();
    EXPECT_EQ(module.Receive(sync, kBaud).size(), 1u);
}

struct FaultCase {
    const char* text;
    Bytes deleteAnswer;  // to CMD_FILE_DELETE 4, the third frame
    int delayTicks = 0;
    // Whether the module carried the command out, apart from how it answered. Silence and
    // disconnection leave file 4 in place; a spoilt or late answer comes after the file is gone.
    bool deleted = true;
};

// A fault is written as a kind, then optionally :command, @first frame and =value. Faults for
// command 7 or from frame 4 on must leave the third frame, a delete, untouched. The checksum case
// expects 0x0A where 0x08 + 0x01 + 0x00 gives 0x09. The length case adds a payload byte but keeps
// length and checksum consistent, so a reader has to notice the wrong size itself.
TEST(ModuleEngineTest, InjectsFaultsOnRequest) {
    const Bytes ok = StatusAnswer(CMD_FILE_DELETE, 0);
    const FaultCase cases[] = {
        {"silent@3", {}, 0, false},
        {"silent:08", {}, 0, false},
        {"silent:7", ok},
        {"silent@4", ok},
        {"checksum:0x08", {0x55, 0xAA, 0x08, 0x01, 0x00, 0x0A}},
        {"command@3", Request(0x09, {0})},
        {"command:8=0x04", Request(0x04, {0})},
        {"length", Request(CMD_FILE_DELETE, {0, 0})},
        {"status:8=0x07", StatusAnswer(CMD_FILE_DELETE, 7)},
        {"delay:8=12", ok, 12},
        {"disconnect@3", {}, 0, false},
        {"datalength", ok},  // directory answers only
        {"flood:8=7", Bytes(7, 0x33)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto fault = ParseModuleFault(QString::fromLatin1(c.text));
        ASSERT_TRUE(fault);
        ModuleEngine module;
        ASSERT_TRUE(module.Store().Put(4, Image(1)));
        module.AddFault(*fault);
        // These two requests bring the count to 2, so the delete below is frame 3 for the faults
        // given with @. Their own answers may be spoilt too and are not checked.
        Ask(module, CMD_SYNC, {});
        Ask(module, CMD_STORAGE_INFO, {});
        const auto answers = module.Receive(Request(CMD_FILE_DELETE, {4}), kBaud);
        EXPECT_EQ(answers.empty() ? Bytes{} : answers[0].bytes, c.deleteAnswer);
        EXPECT_EQ(answers.empty() ? 0 : answers[0].delayTicks, c.delayTicks);
        EXPECT_EQ(module.Store().Has(4), !c.deleted);
    }
}

TEST(ModuleEngineTest, ADataLengthFaultShowsInTheDirectoryOnly) {
    ModuleEngine module;
    Bytes image = Image(2);
    // Header bytes 61 to 63 hold the data length, high byte first: 0x0001C0 is 448.
    image[61] = 0x00, image[62] = 0x01, image[63] = 0xC0;  // 448 data bytes
    ASSERT_TRUE(module.Store().Put(7, image));
    module.AddFault(*ParseModuleFault(QStringLiteral("datalength=0x50")));
    const Bytes answer = Ask(module, CMD_READ_DIR, {7});
    ASSERT_EQ(answer.size(), 70u);
    // The header starts at index 5 of the answer, so its byte 61 is at 66. The fault adds 0x50:
    // 448 + 80 = 528 = 0x000210. The checksum is made after the change, and the stored file keeps
    // its 448.
    EXPECT_EQ((Bytes{answer[66], answer[67], answer[68]}), (Bytes{0x00, 0x02, 0x10}));
    EXPECT_EQ(answer.back(), FrameChecksum(answer.data(), 70));
    EXPECT_EQ(module.Store().File(7), image);
}

TEST(ModuleEngineTest, DisconnectedModuleStaysSilent) {
    ModuleEngine module;
    module.AddFault(*ParseModuleFault(QStringLiteral("disconnect@2")));
    EXPECT_EQ(Ask(module, CMD_SYNC, {}), Request(CMD_SYNC, {}));
    EXPECT_EQ(Ask(module, CMD_SYNC, {}), Bytes{});
    EXPECT_TRUE(module.Disconnected());
    // Clearing the faults does not bring the module back; once disconnected, it stays so.
    module.ClearFaults();
    EXPECT_EQ(Ask(module, CMD_SYNC, {}), Bytes{});
}

// Status and delay need a value, a status must fit in a byte, frames count from 1, and a command
// must be a number in the module's range. A refused text gives an empty optional, so the result
// has to be checked before it is used.
TEST(ModuleEngineTest, RejectsMalformedFaults) {
    for (const char* text : {"", "loud", "status", "delay:4", "silent:16", "silent@0", "status=256",
                             "silent:x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseModuleFault(QString::fromLatin1(text)));
    }
    // All the parts together, and a capital letter in the kind is accepted.
    const auto fault = ParseModuleFault(QStringLiteral("Status:0x03@7=2"));
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, ModuleFault::kStatus);
    EXPECT_EQ(fault->command, CMD_PLAY);
    EXPECT_EQ(fault->fromFrame, 7);
    EXPECT_EQ(fault->value, 2);
}

TEST(ModuleStoreTest, KeepsFilesInAFolderBetweenRuns) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // The inner scope destroys this module before the folder is read again, so what the second
        // store finds can only have come from disk.
        ModuleEngine module;
        module.Store().Load(folder.path());
        ASSERT_TRUE(module.Store().Put(1, Image(1)));
        ASSERT_TRUE(module.Store().Put(240, Image(2, "b.bin")));
        Ask(module, CMD_SYNC, {});
        Ask(module, CMD_FILE_DELETE, {1});
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("001.bin"))));
    ModuleStore store;
    store.Load(folder.path());
    EXPECT_EQ(store.FileCount(), 1);
    EXPECT_EQ(store.File(240), Image(2, "b.bin"));
    // The two pages of file 240 share one block. Had file 1 survived its deletion, 252 would be
    // left.
    EXPECT_EQ(store.FreeBlocks(), 253);
}

}  // namespace
