// Every failure of the core commands carries a kind that is the same in every language, and
// a sentence in each; a failed exchange says what it met, so that only silence is "no answer".
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "AudioImage.h"
#include "BaudCommand.h"
#include "Captions.h"
#include "Download.h"
#include "Format.h"
#include "ImageDecode.h"
#include "IndexTable.h"
#include "Language.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "SlotCapacity.h"
#include "SlotListFile.h"
#include "SlotRun.h"
#include "StorageInfo.h"
#include "Verify.h"

namespace failure_kinds_test {

const QString kPort = QStringLiteral("COM1");

// A sentence as said: whole (no argument left unfilled) and, in English, without CJK.
void ExpectSaid(const QString& said, const char* kind) {
    // Covers what holds for either language. Whether CJK characters belong in the sentence depends
    // on the language, so the loop that calls this checks it.
    EXPECT_FALSE(said.isEmpty()) << kind;
    // Qt marks arguments as %1, %2 and so on; one still present means the sentence was said
    // without its argument. A percent sign directly before a digit in the wording itself would
    // fail here too.
    EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("%\\d")))) << kind << ": " << said.toStdString();
}

// Builds one text by each route that can lead to a failure, then compares its kind and says it in
// both languages. A new kind of failure needs a row in the table, as nothing here finds kinds by
// itself.
TEST(FailureKindsTest, EachKindIsSaidInBothLanguagesAndDiffers) {
    const Text caption = Caption::kBtnUartMemory;
    SlotList tooLarge;
    // One page more than an empty module has, so this single image is already too much.
    tooLarge.Fill(1, QStringLiteral("/a.bin"), kEmptyModulePages + 1);
    SlotList tooMany;
    // 200 images of 257 pages make 51400 pages together: here the set is to be refused, and not
    // one image in it.
    for (int slot = 1; slot <= 200; ++slot) tooMany.Fill(slot, QStringLiteral("/x.bin"), 257);
    Text imageTooLarge, setTooLarge;
    // The return values are not looked at. That both lists were refused shows in the table, where
    // each text must carry its own kind.
    FitsOneModule(tooLarge, imageTooLarge);
    FitsOneModule(tooMany, setTooLarge);
    const SetRoom room{10, 4, 1};
    const QString path = QStringLiteral("/tmp/list.lst");
    // The first check is left as constructed, and that state has to read as unreadable; only the
    // second is given a result.
    AudioImageCheck unreadable, invalid;
    invalid.result = ImageCheck::Invalid;
    // A kind may appear in several rows, because different sentences can share one. "no-room"
    // comes from a status of the module and from the two room texts worked out beforehand, and
    // "verify-mismatch" covers both a differing name and a differing length.
    const struct {
        const char* kind;
        Text text;
    } cases[] = {
        {"port-unavailable", PortFailure(kPort).text.WithCaption(caption)},
        {"no-answer", StatusResult(kStatusCommFailure, LinkTrouble::kNoAnswer).text.WithCaption(caption)},
        {"garbled-answer", StatusResult(kStatusCommFailure, LinkTrouble::kGarbled).text.WithCaption(caption)},
        {"wrong-answer", StatusResult(kStatusCommFailure, LinkTrouble::kWrongAnswer).text.WithCaption(caption)},
        {"write-failed", StatusResult(kStatusCommFailure, LinkTrouble::kWriteFailed).text.WithCaption(caption)},
        {"file-error", StatusResult(kStatusFileError).text.WithCaption(caption)},
        {"no-room", StatusResult(kStatusNoSpace).text.WithCaption(caption)},
        {"storage-error", StatusResult(kStatusStorageError).text.WithCaption(caption)},
        {"module-not-found", BaudText::NotFound(kPort).WithCaption(Caption::kBtnUartSearch)},
        {"no-image", DownloadText::kNoImage.WithCaption(Caption::kFileDownloadAll)},
        {"bad-image", DownloadText::BadImage(path).WithCaption(Caption::kFileDownloadAll)},
        {"interrupted", DownloadText::kInterrupted.WithCaption(Caption::kFileDownloadAll)},
        {"verify-missing", VerifyDifferenceText({3, VerifyDifference::kMissing, {}, {}}).WithCaption(Caption::kVerify)},
        {"verify-mismatch",
         VerifyDifferenceText({3, VerifyDifference::kName, QStringLiteral("a"), QStringLiteral("b")})
             .WithCaption(Caption::kVerify)},
        {"verify-mismatch",
         VerifyDifferenceText({3, VerifyDifference::kDataLength, QStringLiteral("1"), QStringLiteral("2")})
             .WithCaption(Caption::kVerify)},
        {"output-failed", IndexText::CreateFailed(IndexText::kFileName).WithCaption(Caption::kBtnUartDirFat)},
        {"image-too-large", imageTooLarge},
        {"set-too-large", setTooLarge},
        {"no-room", NoRoomText(room)},
        {"no-room", NoRoomRefusal(room).WithCaption(Caption::kFileDownloadAll)},
        {"past-last-slot", PastLastSlotText(239, 5)},
        {"path-not-storable", SlotListErrorText({SlotListErrorKind::kPathNotStorable, path})},
        {"list-not-saved", SlotListErrorText({SlotListErrorKind::kSaveFailed, path})},
        {"list-not-read", SlotListErrorText({SlotListErrorKind::kReadFailed, path})},
        {"no-list", SlotListErrorText({SlotListErrorKind::kNoList, path})},
        {"image-unreadable", ImageCheckMessage(unreadable, path)},
        {"image-invalid", ImageCheckMessage(invalid, path)},
        {"wav-not-written", ImageDecodeText::WriteFailed(path)},
    };
    // The first range takes in CJK punctuation such as 。 (U+3002) as well as the characters, the
    // second the full-width forms such as ！ (U+FF01). An English sentence that merely ends in a
    // Chinese exclamation mark is therefore caught.
    const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    for (const auto& c : cases) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(c.text.KindName(), c.kind);
        // The language is passed in, so the result does not depend on which one the program is
        // currently set to.
        const QString chinese = SayIn(Language::kChinese, c.text);
        const QString english = SayIn(Language::kEnglish, c.text);
        ExpectSaid(chinese, c.kind);
        ExpectSaid(english, c.kind);
        // Equal sentences would mean that one language was left without a wording of its own.
        EXPECT_NE(chinese, english) << c.kind;
        EXPECT_TRUE(chinese.contains(cjk)) << c.kind << ": " << chinese.toStdString();
        EXPECT_FALSE(english.contains(cjk)) << c.kind << ": " << english.toStdString();
    }
}

// What the module does to the answer of CMD_STORAGE_INFO, and what the command says of it. All
// read the same in Chinese; only silence may be put down to a wrong rate.
TEST(FailureKindsTest, AFailedExchangeSaysWhatItMet) {
    // Five faults lead to three troubles. Silence is kNoAnswer; a bad checksum or a flood of bytes
    // is kGarbled; an answer with another command or length is kWrongAnswer.
    const struct {
        const char* fault;
        LinkTrouble trouble;
        const char* kind;
    } cases[] = {
        {"silent", LinkTrouble::kNoAnswer, "no-answer"},
        {"checksum", LinkTrouble::kGarbled, "garbled-answer"},
        {"flood=300", LinkTrouble::kGarbled, "garbled-answer"},
        {"command", LinkTrouble::kWrongAnswer, "wrong-answer"},
        {"length", LinkTrouble::kWrongAnswer, "wrong-answer"},
    };
    const DeviceCommand command{Caption::kBtnUartMemory, {kPort, 115200}};
    for (const auto& c : cases) {
        // Port, uart and dialogs are made anew for each fault, so no fault, trouble or message
        // from one row reaches the next.
        SimulatedPort port;
        port.module.AddFault(*ParseModuleFault(QString::fromLatin1(c.fault)));
        Uart uart(port);
        ScriptedUi ui;
        const CommandResult result = ReadStorageInfoCommand(ui, uart, command);
        EXPECT_EQ(result.outcome, CommandOutcome::kDeviceFailure) << c.fault;
        EXPECT_EQ(result.trouble, c.trouble) << c.fault;
        // True for the "silent" row alone, whereas CommFailed holds for all five. Code that
        // suggests another rate has to ask NoAnswer, not CommFailed.
        EXPECT_EQ(result.NoAnswer(), c.trouble == LinkTrouble::kNoAnswer) << c.fault;
        EXPECT_TRUE(result.CommFailed()) << c.fault;
        EXPECT_EQ(result.Kind(), QString::fromLatin1(c.kind)) << c.fault;
        // The message is one and the same for every row, so the difference can be read only from
        // the trouble and the kind of the result.
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口读存储信息通信失败！")}) << c.fault;
    }
    // A request that cannot be written: the port is not open.
    SimulatedPort port;
    // UartOpen is deliberately not called, so the request fails at the write and no answer is ever
    // awaited.
    Uart uart(port);
    // The uart is passed along with the status because the status says only that communication
    // failed; what went wrong on the line has to come from the uart.
    EXPECT_EQ(StatusResult(DeviceFormat(uart), uart).Kind(), QStringLiteral("write-failed"));
}

}  // namespace failure_kinds_test
