// The conversion's refusals and warnings: each has its kind, and reads whole in both languages.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Language.h"
#include "RecordingImport.h"
#include "RecordingRun.h"
#include "ScriptedUi.h"
#include "SlotList.h"
#include "WavImport.h"

namespace {


// Said in both languages with every argument in its place; the kind that scripts count.
std::string ExpectSaidInBoth(const Text& text) {
    // Both renderings come from the same Text, with the language passed to SayIn, so the language
    // in use plays no part here.
    const QString english = SayIn(Language::kEnglish, text);
    const QString chinese = SayIn(Language::kChinese, text);
    // Matches a placeholder such as %1 that no argument replaced. An argument that itself held a
    // percent sign and a digit would match as well, so the sample values must avoid that.
    static const QRegularExpression unfilled(QStringLiteral("%\\d"));
    EXPECT_FALSE(english.isEmpty());
    EXPECT_NE(english, chinese);
    // The arguments count too: a path or codec name with Chinese characters in it would fail this
    // check, which is why the callers pass plain ASCII ones.
    EXPECT_FALSE(HasCjk(english)) << english.toStdString();
    EXPECT_TRUE(HasCjk(chinese)) << chinese.toStdString();
    EXPECT_FALSE(english.contains(unfilled)) << english.toStdString();
    EXPECT_FALSE(chinese.contains(unfilled)) << chinese.toStdString();
    const char* kind = text.KindName();
    // Lower-case words or digits joined by single hyphens: "recording-read-failed" passes, while
    // "Read_failed", "a--b" and a trailing hyphen do not.
    static const QRegularExpression stable(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    EXPECT_TRUE(kind && stable.match(QLatin1String(kind)).hasMatch()) << english.toStdString();
    // A failed EXPECT does not stop the function, so a null kind gets this far, and a std::string
    // must not be built from a null pointer.
    return kind ? kind : "";
}

// Each refusal of a table has a kind of its own.
template <typename Kind>
void ExpectKindsOfTheirOwn(const std::vector<Kind>& refusals, const std::function<Text(Kind)>& textOf) {
    // The set drops repeats, so two refusals that share a kind leave it smaller than the list. The
    // eleven WAV refusals below must give eleven kinds; listing one refusal twice would fail in
    // the same way.
    std::set<std::string> kinds;
    for (Kind refusal : refusals) {
        // Names the refusal by its number when a check inside ExpectSaidInBoth fails, since the
        // text alone may not show which one it was.
        SCOPED_TRACE(static_cast<int>(refusal));
        kinds.insert(ExpectSaidInBoth(textOf(refusal)));
    }
    EXPECT_EQ(kinds.size(), refusals.size());
}

TEST(ConvertTextsTest, EveryRefusalHasItsKindInBothLanguages) {
    using W = WavRefusalKind;
    // The template argument has to be spelled out: Kind cannot be deduced from a lambda passed as
    // a std::function.
    ExpectKindsOfTheirOwn<W>({W::kOpenFailed, W::kNotWav, W::kNotPcm, W::kNotMono, W::kBadRate, W::kNot16Bit,
                              W::kTooShort, W::kTooLong, W::kCreateFailed, W::kReadFailed, W::kWriteFailed},
                             [](W kind) { return WavRefusalText(kind); });

    using R = RecordingRefusal;
    const QString path = QStringLiteral("/recordings/memo.m4a");
    ExpectKindsOfTheirOwn<R>({R::kMissing, R::kNoPermission, R::kNotAFile, R::kUnreadable, R::kNoAudio, R::kNoSamples,
                              R::kTooLong, R::kReadFailed, R::kAllSilence, R::kNoConverter, R::kInterrupted,
                              R::kCreateFailed, R::kWriteFailed, R::kFailed},
                             [&](R refusal) { return RecordingRefusalText(refusal, path); });

    RecordingSource source;
    // The missing-decoder reason quotes this name, as the full sentences below show.
    source.codec = QStringLiteral("amr_wb");
    using M = MediaReason;
    ExpectKindsOfTheirOwn<M>({M::kNotARecording, M::kDamaged, M::kDamagedOrIncomplete, M::kNoDecoder,
                              M::kNoPermission, M::kMissing, M::kNoMemory, M::kDiskError},
                             [&](M reason) { return MediaReasonText(reason, source); });
    // The reason goes into the refusal's sentence; the refusal's kind stays the message's.
    const Text unreadable =
        RecordingRefusalText(R::kReadFailed, path, MediaReasonText(M::kNoDecoder, source));
    EXPECT_EQ(std::string(unreadable.KindName()), "recording-read-failed");
    // Whole sentences are compared because the reason is a Text inside another Text: it must
    // follow the language asked for, down to the brackets around it.
    EXPECT_EQ(SayIn(Language::kEnglish, unreadable),
              QStringLiteral("Reading the recording failed; no image written: /recordings/memo.m4a (no decoder for amr_wb)"));
    EXPECT_EQ(SayIn(Language::kChinese, unreadable),
              QStringLiteral("读取录音文件失败，未生成输出文件：/recordings/memo.m4a（没有amr_wb格式的解码器）"));
}

// A recording with everything a conversion warns of, once held by the gain cap and once by the
// peak ceiling.
TEST(ConvertTextsTest, EveryWarningHasItsKindInBothLanguages) {
    RecordingReport report;
    report.source.codec = QStringLiteral("mp3");
    report.source.rate = 44100;
    report.source.channels = 6;
    // Deliberately different from the 9 s of samples below, so that the format line shows which of
    // the two lengths it reports.
    report.source.seconds = 12.5;
    report.source.secondsStated = true;
    report.sourceSamples = 16000 * 9;
    report.samples = 16000 * 8;
    report.loudness = std::numeric_limits<double>::quiet_NaN();
    report.sourceClipped = 12;
    report.clipped = 3;
    report.skippedPackets = 4;
    report.endedEarly = true;
    // Five stretches of 800 samples, 0.05 s each, starting at 0, 1, 2, 3 and 4 s. With one decimal
    // the second one, 1.00 to 1.05 s, reads as 1.0–1.1.
    for (int i = 0; i < 5; ++i) report.filled.push_back({16000 * i, 16000 * i + 800, true});
    // A reference into the report, so what is set through it, here and in the loop below, is what
    // ConversionWarnings sees.
    LevelReport& level = report.levelling;
    level.nonNumbers = 2;
    level.trimRefused = true;
    level.speechOverNoiseDb = 8.5;
    level.dcRemoved = true;
    level.dcOffset = 0.031;
    level.trimmed = true;
    level.decision.silence = true;
    level.decision.shortDb = 4.2;
    level.clickCutStart = level.clickCutEnd = true;
    level.clickLeftStart = level.clickLeftEnd = true;

    // The ten kinds due whichever limit held the gain. The sets are compared whole, so an extra
    // warning fails as surely as a missing one: the cap case expects eleven kinds, the ceiling
    // case twelve.
    const std::set<std::string> expected = {
        "recording-clipped", "clipped", "non-number-samples", "trim-refused", "click-trimmed", "dc-offset-removed",
        "loudness-unmeasurable", "near-silence", "undecodable-audio-filled", "recording-incomplete"};
    const struct {
        GainLimit limit;
        LevelRequest request;
        // Serves both as the kind expected for this limit and as the label in failure output.
        const char* heldBy;
    } cases[] = {
        {GainLimit::kCap, {LevelRequest::Mode::kLoudness, -16, -1}, "gain-capped"},
        {GainLimit::kCeiling, {LevelRequest::Mode::kPeak, -16, -1}, "peak-capped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heldBy);
        level.decision.limit = c.limit;
        std::set<std::string> kinds;
        for (const Text& warning : ConversionWarnings(report, c.request)) kinds.insert(ExpectSaidInBoth(warning));
        std::set<std::string> want = expected;
        want.insert(c.heldBy);
        if (c.limit == GainLimit::kCeiling) want.insert("click-limited-gain");  // the cap, not the click, held the other
        EXPECT_EQ(kinds, want);
        // The whole report, the lines without a kind too, in English throughout.
        const QString english = SayIn(Language::kEnglish, DescribeConversion(report, c.request));
        EXPECT_FALSE(HasCjk(english)) << english.toStdString();
        // 9.0 s is sourceSamples at 16000 Hz (144000 / 16000), not the stated 12.5 s.
        EXPECT_TRUE(english.contains(QStringLiteral("Format: mp3, 44100 Hz, 6 channels, 9.0 s → 16000 Hz mono")))
            << english.toStdString();
    }
    // Three stretches named, the rest counted, in each language's own list.
    EXPECT_EQ(SayIn(Language::kChinese, UndecodableFilledWarning(report)),
              QStringLiteral("警告：第0.0–0.1秒、第1.0–1.1秒、第2.0–2.1秒等5处无法解码，已以静音填充"));
    // The total covers all five stretches, not just the two left unnamed.
    EXPECT_EQ(SayIn(Language::kEnglish, UndecodableFilledWarning(report)),
              QStringLiteral("Warning: audio at 0.0–0.1 s, 1.0–1.1 s, 2.0–2.1 s and elsewhere, 5 places in all, "
                             "could not be decoded; filled with silence"));
}

// The window's run of several recordings: one message whose lines are each one sentence, in the
// language in use.
TEST(ConvertTextsTest, ARunOfRecordingsSaysEachLineInTheLanguageInUse) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString appDir = folder.path() + QLatin1Char('/');
    // Neither file exists in the fresh folder, so the first is refused as missing. Both would
    // become hello.bin, and the second is refused for that before its absence matters, even though
    // the first produced nothing.
    const QStringList paths = {appDir + QStringLiteral("a/hello.mp3"), appDir + QStringLiteral("b/hello.mp3")};
    const struct {
        Language language;
        QStringList lines;
    } cases[] = {
        {Language::kChinese,
         {QStringLiteral("导入2个录音文件：成功0个，失败2个"),
          QStringLiteral("文件序号7未改变：打开录音文件失败，文件不存在：") + paths[0],
          QStringLiteral("文件序号8未改变：与前面的录音文件同名（hello.bin），未转换：") + paths[1]}},
        {Language::kEnglish,
         {QStringLiteral("Recordings imported: 0 of 2, 2 failed"),
          QStringLiteral("File number 7 unchanged: Cannot open the recording: no such file: ") + paths[0],
          QStringLiteral("File number 8 unchanged: same name as an earlier recording (hello.bin), not converted: ") +
              paths[1]}},
    };
    for (const auto& c : cases) {
        UseLanguage(c.language);
        ScriptedUi ui;
        // The scripted answer to the file dialog: both recordings picked at once.
        ui.openFileLists.push_back(paths);
        SlotList slots;
        RecordingImportSettings settings;
        // The 7 is the number of the first file; the second recording takes 8, as the expected
        // lines show.
        EXPECT_FALSE(ImportRecordingsCommand(ui, slots, appDir, 7, QStringLiteral("Import"), settings));
        // An ASSERT, because the next line indexes the first message.
        ASSERT_EQ(ui.messages.size(), 1);
        // Comparing the split lists also fixes the number of lines: the summary and one for each
        // recording.
        EXPECT_EQ(ui.messages[0].split(QLatin1Char('\n')), c.lines);
    }
    // The chosen language outlasts the loop, whose last case leaves English in use for whatever
    // test runs next in the process.
    UseLanguage(Language::kChinese);
}

}  // namespace
