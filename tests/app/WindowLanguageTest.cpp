// The window in either language: every text of the window, the preview and the import settings
// in the language in use, and room for it in its control, at a scale of 1 and of 2.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>

#include "Captions.h"
#include "Language.h"
#include "PreviewWindow.h"
#include "ScriptedPort.h"
#include "SlotList.h"
#include "Unit1.h"
#include "WindowFixture.h"

namespace window_language_test {


// The commands' captions are the core's: one still said in Chinese in English is not this
// window's to translate.
bool HasUntranslatedCaption(const QString& text) {
    using namespace Caption;
    for (const Text& caption :
         {Text(kBtnUartSearch), Text(kBtnBaudSetup), Text(kBtnFileConvert), Text(kFileAddModify),
          Text(kFileDeleteSingle), Text(kFileDeleteAll), Text(kFileListLoad), Text(kFileListSave),
          Text(kFileDownloadSingle), Text(kFileDownloadAll), Text(kFileRapidSingle), Text(kFileRapidAll),
          Text(kFileImportAny), Text(kBtnUartInfo), Text(kBtnUartDelete), Text(kBtnUartFormat),
          Text(kBtnUartPlay), Text(kBtnUartMemory), Text(kBtnUartDirFat), Text(kFilePreview)}) {
        const QString said = SayIn(Language::kEnglish, caption);
        if (HasCjk(said) && text.contains(said)) return true;
    }
    return false;
}

// Every text a user reads in `root` and its children, with the widget that shows it.
void ForEachText(QWidget* root, const std::function<void(QWidget*, const QString&)>& visit) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->isWindow()) visit(widget, widget->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(widget)) visit(widget, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) visit(widget, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) visit(widget, group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) visit(widget, edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) visit(widget, combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) visit(widget, tabs->tabText(i));
        if (auto* table = qobject_cast<QTableWidget*>(widget))
            for (int i = 0; i < table->columnCount(); ++i) visit(widget, table->horizontalHeaderItem(i)->text());
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (const QAction* action : menu->actions()) visit(widget, action->text());
        if (!widget->toolTip().isEmpty()) visit(widget, widget->toolTip());
    }
}

// How much wider than its control each text is, as "name: text", for the texts that do not fit.
// A label's text may overrun its box by `labelSlack` pixels.
QStringList TextsThatDoNotFit(QWidget* root, int labelSlack = 0) {
    QStringList clipped;
    auto check = [&clipped](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room)
            clipped << QStringLiteral("%1 \"%2\": %3 > %4").arg(widget->objectName(), text).arg(needed).arg(room);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;  // cut on purpose
        const QFontMetrics metrics = widget->fontMetrics();
        const QStyle* style = widget->style();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            check(label, label->text(), metrics.horizontalAdvance(label->text()),
                  label->contentsRect().width() + labelSlack);
            // Nor above or below it: the line is centred in the box, and its ink (a Latin
            // letter's descender) must stay inside.
            const int baseline = (label->contentsRect().height() - metrics.height()) / 2 + metrics.ascent();
            const QRect ink = metrics.tightBoundingRect(label->text()).translated(0, baseline);
            if (!label->text().isEmpty() &&
                (ink.top() < -labelSlack || ink.bottom() >= label->contentsRect().height() + labelSlack))
                clipped << QStringLiteral("%1 \"%2\": ink %3..%4 outside 0..%5")
                               .arg(label->objectName(), label->text())
                               .arg(ink.top())
                               .arg(ink.bottom())
                               .arg(label->contentsRect().height() - 1);
        } else if (auto* check_box = qobject_cast<QCheckBox*>(widget)) {
            check(check_box, check_box->text(), check_box->sizeHint().width(), check_box->width());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                                     style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
            check(button, button->text(), metrics.horizontalAdvance(button->text()) + margins, button->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The widest item beside the arrow, as the combo sizes itself to its items.
            check(combo, combo->currentText(), combo->sizeHint().width(), combo->width());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            const int needed = tabs->tabRect(tabs->count() - 1).right() + 1;
            check(tabs, tabs->tabText(0), needed, tabs->parentWidget()->width());
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            const int margins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table);
            const QFontMetrics headerMetrics = table->horizontalHeader()->fontMetrics();
            for (int i = 0; i < table->columnCount(); ++i) {
                const QString text = table->horizontalHeaderItem(i)->text();
                check(table, text, headerMetrics.horizontalAdvance(text) + margins,
                      table->horizontalHeader()->sectionSize(i));
            }
        }
    }
    return clipped;
}

// The window and its preview, built in `language`; the tests' own language comes back after.
class WindowLanguageTest : public WindowFixture, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        UseLanguage(GetParam());
        StartWindow(std::make_unique<ScriptedPort>());
        form->FilePreview->trigger();
        preview = form->PreviewForm();
        ASSERT_NE(preview, nullptr);
        // The import settings dialog is the window's child: its texts are checked with the window's.
        form->FileImportSettings->trigger();
        ASSERT_NE(form->ImportSettingsForm(), nullptr);
    }
    void TearDown() override { UseLanguage(Language::kChinese); }

    PreviewWindow* preview = nullptr;
};

TEST_P(WindowLanguageTest, EveryTextFitsItsControl) {
    // Run again at a scale of 2 (below): fonts and geometry scale together, but text is laid
    // out in device pixels there.
    // The layout's boxes for the Chinese labels were measured in SimSun; the CJK face found in
    // its stead has digits and glyphs up to a pixel larger, and the last pixel is their margin.
    const int slack = GetParam() == Language::kChinese ? 2 : 0;
    const QStringList clipped = TextsThatDoNotFit(form.get(), slack) + TextsThatDoNotFit(preview);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    // The preview's texts fit in the size it opens at; the window keeps the layout's size.
    EXPECT_LE(preview->minimumSizeHint().width(), PreviewWindow::kWidth);
    EXPECT_EQ(form->size(), QSize(TForm1::kWidth, TForm1::kHeight));
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_DOUBLE_EQ(form->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
}

TEST_P(WindowLanguageTest, EveryTextIsInTheLanguage) {
    int texts = 0;
    const bool chinese = GetParam() == Language::kChinese;
    for (QWidget* window : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(preview)}) {
        ForEachText(window, [&](QWidget* widget, const QString& text) {
            ++texts;
            // The numbers, ports and rates are the same in both.
            if (!chinese && !HasUntranslatedCaption(text)) {
                EXPECT_FALSE(HasCjk(text)) << widget->objectName().toStdString() << ": " << text.toStdString();
            }
        });
    }
    EXPECT_GT(texts, 500);  // the combos' items among them
    // Chinese speaks as the layout was made for it.
    EXPECT_EQ(HasCjk(form->windowTitle()), chinese);
    EXPECT_EQ(HasCjk(form->Label1->text()), chinese);
    EXPECT_EQ(HasCjk(preview->BtnPreviewSentence->text()), chinese);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, WindowLanguageTest,
                         ::testing::Values(Language::kChinese, Language::kEnglish),
                         [](const auto& info) { return info.param == Language::kChinese ? "Chinese" : "English"; });

TEST(WindowLanguageScaleTest, EveryTextFitsAtAScaleOfTwo) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) GTEST_SKIP() << "this is the run at a scale";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=BothLanguages/WindowLanguageTest.EveryTextFitsItsControl/*")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
}

// A sentence the preview refuses, in both languages, with its kind.
TEST(PreviewRefusalTest, EachHasItsKindAndASentenceInBothLanguages) {
    SlotList slots;
    std::vector<Text> said;
    PreviewWindow preview(slots, [&said](const Text& text) { said.push_back(text); }, nullptr);
    const struct {
        QString sentence;
        const char* kind;
    } cases[] = {{QString(), "sentence-length"},
                 {QStringLiteral("1 2 3 4 5 6 7 8 9"), "sentence-length"},
                 {QStringLiteral("241"), "bad-file-number"},
                 {QStringLiteral("3\uFF0C4"), "empty-slot"}};
    for (const auto& c : cases) {
        said.clear();
        preview.EditPreviewSentence->setText(c.sentence);
        preview.BtnPreviewSentence->click();
        ASSERT_EQ(said.size(), 1u) << c.kind;
        EXPECT_TRUE(said[0].HasKind(c.kind)) << c.kind;
        const QString chinese = SayIn(Language::kChinese, said[0]);
        const QString english = SayIn(Language::kEnglish, said[0]);
        EXPECT_TRUE(HasCjk(chinese)) << chinese.toStdString();
        EXPECT_FALSE(HasCjk(english)) << english.toStdString();
        EXPECT_NE(chinese, english);
    }
}

}  // namespace window_language_test
