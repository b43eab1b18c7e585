// Which language the programs speak, and how a Text becomes a sentence in it.
#include <gtest/gtest.h>

#include "Language.h"

namespace {

TEST(LanguageTest, TheFirstLanguageTheProgramHasWins) {
    const struct {
        QStringList uiLanguages;  // as Qt reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG
        Language expected;
    } cases[] = {
        {{"C"}, Language::kChinese},
        {{"POSIX"}, Language::kChinese},
        {{"zh-CN", "zh-Hans-CN", "zh"}, Language::kChinese},
        {{"zh-TW", "zh-Hant-TW"}, Language::kChinese},
        {{"en-US", "en-Latn-US", "en"}, Language::kEnglish},
        {{"de-DE", "de"}, Language::kEnglish},                    // neither: English
        {{"fr", "fr-FR", "zh-CN", "zh"}, Language::kChinese},     // LANGUAGE=fr:zh_CN
        {{"de", "en", "zh"}, Language::kEnglish},
        {{}, Language::kEnglish},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageOf(c.uiLanguages), c.expected) << c.uiLanguages.join(',').toStdString();
}

TEST(LanguageTest, ArgumentsFillTheirPlacesOnceInAnyOrder) {
    // Verbatim texts and arguments are said as they stand, whatever % signs they carry.
    Text text("Test", "%2 before %1, %1 again, 100% and %9");
    text.Arg(QStringLiteral("a%2")).Arg(7);
    EXPECT_EQ(SayIn(Language::kEnglish, text), QStringLiteral("7 before a%2, a%2 again, 100% and %9"));
    EXPECT_EQ(SayIn(Language::kChinese, Text(QStringLiteral("路径%1"))), QStringLiteral("路径%1"));
    Text counted("Test", "%n files in %1");
    counted.Arg(QStringLiteral("bin")).Count(3);
    EXPECT_EQ(SayIn(Language::kEnglish, counted), QStringLiteral("3 files in bin"));
}

TEST(LanguageTest, LinesCaptionsAndKinds) {
    const Text failed = Text("Test", "%1 failed: %2").Arg(QStringLiteral("x.bin")).Kind("bad-image");
    const Text shown = failed.WithCaption(QStringLiteral("Download"));
    EXPECT_EQ(SayIn(Language::kEnglish, shown), QStringLiteral("Download failed: x.bin"));
    EXPECT_STREQ(shown.KindName(), "bad-image");
    const Text lines = Text::Lines({QStringLiteral("one"), Text(), shown});
    EXPECT_EQ(SayIn(Language::kEnglish, lines), QStringLiteral("one\nDownload failed: x.bin"));
    EXPECT_STREQ(lines.KindName(), "bad-image");  // a message made of a failure carries its kind
    EXPECT_TRUE(Text().IsEmpty());
    EXPECT_EQ(Text().KindName(), nullptr);
}

}  // namespace
