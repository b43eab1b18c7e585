#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "AppDir.h"
#include "AudioFixtures.h"
#include "ScriptedPort.h"
#include "ScriptedUi.h"
#include "WindowFixture.h"
#include "Unit1.h"
#include "WavImport.h"

namespace {

// The file page's handlers driven through the window, with scripted dialogs.
class FilePageTest : public WindowFixture {
protected:
    void SetUp() override { StartWindow(std::make_unique<ScriptedPort>(), &ui); }

    QString Cell(int slot, int column) const { return form->ListFile->item(slot - 1, column)->text(); }
    void Select(int slot) { form->ListFile->selectRow(slot - 1); }
    QString Count() const { return form->LabelFileCount->text(); }

    // A recording in wave/ made into an image in bin/ through the import button.
    QString Import(const QString& name, int pcmBytes) {
        const QString wav = form->AppDir() + QStringLiteral("wave/") + name + QStringLiteral(".wav");
        EXPECT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(QByteArray(pcmBytes, 0))));
        ui.openFiles.push_back(wav);
        form->BtnFileConvert->click();
        return form->AppDir() + QStringLiteral("bin/") + name + QStringLiteral(".bin");
    }

    ScriptedUi ui;
};

TEST_F(FilePageTest, ImportAssignSaveClearAndLoad) {
    const QString image = Import(QStringLiteral("hello"), 100000);
    EXPECT_EQ(ui.messages, QStringList(Say(WavImportText::kSuccess)));
    EXPECT_EQ(ui.events.first(), QStringLiteral("begin 2"));
    EXPECT_EQ(ui.events.last(), QStringLiteral("end"));
    EXPECT_TRUE(form->isEnabled());

    Select(12);
    ui.openFiles = {image, image};
    form->FileAddModify->trigger();
    EXPECT_EQ(ui.dialogs.back().title, QStringLiteral("新增或修改文件：文件序号12"));
    Select(3);
    form->ListFileDblClick();
    EXPECT_EQ(ui.dialogs.back().title, QStringLiteral("新增或修改文件：文件序号3"));
    EXPECT_EQ(Cell(12, 1), image);
    EXPECT_EQ(Cell(12, 2), QStringLiteral("98"));
    EXPECT_EQ(Cell(3, 1), image);
    EXPECT_EQ(Count(), QStringLiteral("2"));

    const QString list = form->AppDir() + QStringLiteral("File.lst");
    ui.saveFiles = {list};
    form->FileListSave->trigger();
    EXPECT_TRUE(QFile::exists(list));

    form->FileDeleteSingle->trigger();  // slot 3 is selected
    EXPECT_EQ(Cell(3, 1), QString());
    EXPECT_EQ(Cell(3, 2), QString());
    EXPECT_EQ(Count(), QStringLiteral("1"));
    ui.answers = {true};
    form->FileDeleteAll->trigger();
    EXPECT_EQ(Cell(12, 1), QString());
    EXPECT_EQ(Count(), QStringLiteral("0"));

    ui.openFiles = {list};
    form->FileListLoad->trigger();
    EXPECT_EQ(Cell(3, 1), image);
    EXPECT_EQ(Cell(12, 2), QStringLiteral("98"));
    EXPECT_EQ(Count(), QStringLiteral("2"));
    EXPECT_EQ(form->FileSlots().Slot(12).pages, 98);
    EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(FilePageTest, NothingSelectedMeansNothingHappens) {
    // A filled slot, so that a delete that took slot 1 for the selection would show.
    const QString image = form->AppDir() + QStringLiteral("bin/one.bin");
    ASSERT_TRUE(fixtures::WriteValidImage(image, 40));
    Select(1);
    ui.openFiles = {image};
    form->FileAddModify->trigger();
    ASSERT_EQ(Cell(1, 1), image);
    ui.dialogs.clear();
    ui.messages.clear();
    form->ListFile->clearSelection();
    form->FileAddModify->trigger();
    form->ListFileDblClick();
    form->FileDeleteSingle->trigger();
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(Cell(1, 1), image);
}

TEST_F(FilePageTest, ABadImageLeavesTheRowAsItWas) {
    const QString bad = form->AppDir() + QStringLiteral("bin/bad.bin");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(255, 1));
    file.close();
    Select(5);
    ui.openFiles = {bad};
    form->FileAddModify->trigger();
    EXPECT_EQ(ui.messages, QStringList(QStringLiteral("发现文件数据异常：") + bad));
    EXPECT_EQ(Cell(5, 1), QString());
    EXPECT_EQ(Count(), QStringLiteral("0"));
}

// Acts on the modal dialogs and boxes the window opens, one step each, in order; each step
// closes what it is given. A modal the script did not expect is cancelled and noted.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            if (steps_.empty()) {
                unexpected << modal->windowTitle();
                modal->close();
                return;
            }
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step(modal);
        });
        timer_.start(10);
    }
    bool Done() const { return steps_.empty(); }

    QStringList unexpected;

private:
    std::deque<Step> steps_;
    QTimer timer_;
};

// Serves events until `done` holds or five seconds pass; the file dialog lists folders and
// judges typed names with the help of a thread of its own.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return done();
}

// Types `path` into a file dialog's name field and clicks Open, as a user does. False, with the
// dialog cancelled, when the Open button stays grey.
bool TypeAndOpen(QWidget* modal, const QString& path) {
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = modal->findChild<QDialogButtonBox*>();
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!name || !open) return false;
    name->setFocus();
    name->selectAll();
    name->insert(path);  // as typed or pasted: the dialog hears textEdited
    if (!WaitFor([open] { return open->isEnabled(); })) {
        qobject_cast<QDialog*>(modal)->reject();
        return false;
    }
    open->click();
    return true;
}

QString OfferedName(QWidget* dialog) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return name ? name->text() : QStringLiteral("(no name field)");
}

// The window's own file dialogs are shared between the commands: each command offers its own
// file name, and an empty one leaves the field empty, whatever the command before chose.
TEST_F(FilePageTest, EachDialogOffersOnlyItsOwnFileName) {
    form->SetUi(nullptr);
    const QString wav = form->AppDir() + QStringLiteral("wave/t.wav");
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(QByteArray(1000, 0))));
    const QString list = form->AppDir() + QStringLiteral("File.lst");
    ASSERT_TRUE(fixtures::WriteFile(list, "[Files]\r\nFile1=\r\n"));

    QStringList offered;
    auto choose = [&offered](const QString& path) {
        return [&offered, path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            offered << dialog->windowTitle() + QStringLiteral(": ") + OfferedName(dialog);
            EXPECT_TRUE(TypeAndOpen(dialog, path)) << path.toStdString();
        };
    };
    auto cancel = [&offered](QWidget* modal) {
        offered << modal->windowTitle() + QStringLiteral(": ") + OfferedName(modal);
        qobject_cast<QDialog*>(modal)->reject();
    };
    auto ok = [](QWidget* modal) { modal->close(); };
    ModalScript script({choose(wav), ok, cancel, choose(list), cancel, cancel});

    form->BtnFileConvert->click();  // import t.wav, then its message
    Select(2);
    form->FileAddModify->trigger();
    form->FileListLoad->trigger();
    form->ListFileDblClick();
    form->BtnFileConvert->click();

    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("导入WAV文件: "),
                                    QStringLiteral("新增或修改文件：文件序号2: "),
                                    QStringLiteral("读取文件列表: File.lst"),
                                    QStringLiteral("新增或修改文件：文件序号2: "),
                                    QStringLiteral("导入WAV文件: ")}))
        << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(QFile::exists(form->AppDir() + QStringLiteral("bin/t.bin")));
}

}  // namespace


namespace {

// The set's blocks against an empty module's 254 follow every change of the list, red when over.
TEST_F(FilePageTest, TheSetsBlocksFollowTheList) {
    const QString big = form->AppDir() + QStringLiteral("bin/big.bin");    // 253 blocks
    const QString small = form->AppDir() + QStringLiteral("bin/small.bin");  // 1 block
    ASSERT_TRUE(fixtures::WriteValidImage(big, 253 * 256));
    ASSERT_TRUE(fixtures::WriteValidImage(small, 3));
    const QLabel* label = form->LabelFileBlocks;
    EXPECT_EQ(label->text(), QStringLiteral("占用存储块：0/254"));
    const QRect count = form->LabelFileCount->geometry(), button = form->BtnFileConvert->geometry();
    EXPECT_FALSE(label->geometry().intersects(count) || label->geometry().intersects(button));

    const struct {
        int slot;
        QString image;  // empty: delete the slot
        QString text;
        bool red;
    } steps[] = {
        {1, big, QStringLiteral("占用存储块：253/254"), false},
        {7, small, QStringLiteral("占用存储块：254/254"), false},
        {240, small, QStringLiteral("占用存储块：255/254（超出1个）"), true},
        {7, QString(), QStringLiteral("占用存储块：254/254"), false},
    };
    for (const auto& step : steps) {
        Select(step.slot);
        if (step.image.isEmpty()) {
            form->FileDeleteSingle->trigger();
        } else {
            ui.openFiles.push_back(step.image);
            form->FileAddModify->trigger();
        }
        EXPECT_EQ(label->text(), step.text);
        EXPECT_EQ(label->styleSheet().contains(QStringLiteral("red")), step.red) << step.text.toStdString();
    }
    ui.answers = {true};
    form->FileDeleteAll->trigger();
    EXPECT_EQ(label->text(), QStringLiteral("占用存储块：0/254"));
}

// Several recordings at once go into the selected slot and those after it in the order of
// their names; a bad one among them leaves its slot as it was.
TEST_F(FilePageTest, SeveralRecordingsIntoSlotsFiveToNine) {
    const QString wave = form->AppDir() + QStringLiteral("wave/");
    QStringList chosen;
    // Each too short for any loudness, with no offset to take out.
    for (const char* name : {"p10.wav", "p2.wav", "p1.wav", "p3.wav"}) {
        chosen << wave + QLatin1String(name);
        ASSERT_TRUE(fixtures::WriteFile(chosen.last(), fixtures::Wav(fixtures::SpeechPcm(790))));
    }
    chosen << wave + QStringLiteral("p4.wav");  // sorts before p10, is no recording
    ASSERT_TRUE(fixtures::WriteFile(chosen.last(), QByteArray(3000, 'x')));
    const QString kept = form->AppDir() + QStringLiteral("kept.bin");
    ASSERT_TRUE(fixtures::WriteValidImage(kept, 3));
    Select(8);
    ui.openFiles.push_back(kept);
    form->FileAddModify->trigger();

    // Cancel at the question: nothing converted, nothing changed.
    Select(5);
    ui.openFileLists.push_back(chosen);
    form->FileImportAny->trigger();
    EXPECT_EQ(ui.questions, QStringList(QStringLiteral("替换已有的1个文件吗？")));
    EXPECT_TRUE(QDir(form->AppDir() + QStringLiteral("bin")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Count(), QStringLiteral("1"));

    ui.questions.clear();
    ui.events.clear();
    ui.answers = {true};
    ui.openFileLists.push_back(chosen);
    form->FileImportAny->trigger();
    EXPECT_EQ(ui.dialogs.back().title, QStringLiteral("导入任意录音文件：文件序号5"));
    EXPECT_EQ(ui.questions, QStringList(QStringLiteral("替换已有的1个文件吗？")));
    EXPECT_EQ(ui.events.first(), QStringLiteral("begin 500"));
    EXPECT_EQ(ui.events.filter(QStringLiteral("begin")).size(), 1);
    EXPECT_EQ(ui.events.last(), QStringLiteral("end"));
    const QString bin = form->AppDir() + QStringLiteral("bin/");
    const QStringList expected = {bin + "p1.bin", bin + "p2.bin", bin + "p3.bin", kept, bin + "p10.bin"};
    for (int slot = 5; slot <= 9; ++slot) EXPECT_EQ(Cell(slot, 1), expected[slot - 5]) << slot;
    EXPECT_EQ(Count(), QStringLiteral("5"));
    ASSERT_EQ(ui.messages.size(), 1);
    // Each file's report stays in the message, under its line, as orvelctl gives it: its format,
    // gain and trim, its warnings (these are too short to measure), its encoder.
    const QStringList all = ui.messages[0].split(QLatin1Char('\n'));
    const auto under = [&all](int at) {
        QStringList report;
        while (++at < all.size() && all[at].startsWith(QStringLiteral("    "))) report << all[at].mid(4);
        return report;
    };
    for (const char* name : {"p1.bin", "p2.bin", "p3.bin", "p10.bin"}) {
        const int at = static_cast<int>(all.indexOf(QRegularExpression(
            QStringLiteral("^文件序号\\d+：") + QRegularExpression::escape(bin + QLatin1String(name)) + '$')));
        ASSERT_GE(at, 0) << name;
        const QStringList report = under(at);
        ASSERT_GE(report.size(), 4) << ui.messages[0].toStdString();
        EXPECT_TRUE(report[0].startsWith(QStringLiteral("格式：pcm_s16le，16000Hz，单声道"))) << report[0].toStdString();
        EXPECT_TRUE(report[1].startsWith(QStringLiteral("增益："))) << report[1].toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("时长不足0.05秒，无法测量响度，按峰值调整")));
        EXPECT_EQ(report.last(), QStringLiteral("编码：搜索编码器"));
    }
    QStringList lines = all;
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("    ")); });
    ASSERT_EQ(lines.size(), 6) << ui.messages[0].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("导入5个录音文件：成功4个，失败1个，警告4条（见各文件下）"));
    EXPECT_EQ(lines[1], QStringLiteral("文件序号5：") + bin + "p1.bin");
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("文件序号8未改变：无法读取录音文件：") + wave + "p4.wav"))
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("文件序号9：") + bin + "p10.bin");
    EXPECT_TRUE(form->isEnabled());
}

// 取消 during the second of three: the first stays imported, the second and third write nothing
// and leave their slots as they were.
TEST_F(FilePageTest, CancelInARunStopsAtTheFileInHand) {
    const QString wave = form->AppDir() + QStringLiteral("wave/");
    QStringList chosen;
    for (const char* name : {"p1.wav", "p2.wav", "p3.wav"}) {
        chosen << wave + QLatin1String(name);
        ASSERT_TRUE(fixtures::WriteFile(chosen.last(), fixtures::Wav(fixtures::SpeechPcm(3000))));
    }
    Select(5);
    ui.openFileLists.push_back(chosen);
    ui.stopAtProgress = 110;  // while the second file is read
    form->FileImportAny->trigger();

    EXPECT_TRUE(ui.stoppable);
    const QString bin = form->AppDir() + QStringLiteral("bin/");
    EXPECT_EQ(QDir(bin).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("p1.bin")));
    EXPECT_EQ(Cell(5, 1), bin + "p1.bin");
    EXPECT_EQ(Cell(6, 1), QString());
    EXPECT_EQ(Cell(7, 1), QString());
    ASSERT_EQ(ui.messages.size(), 1);
    QStringList lines = ui.messages[0].split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("    ")); });
    ASSERT_EQ(lines.size(), 4) << ui.messages[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("导入3个录音文件：成功1个，失败2个")));
    EXPECT_EQ(lines[2], QStringLiteral("文件序号6未改变：转换已中断，未生成输出文件：") + wave + "p2.wav");
    EXPECT_EQ(lines[3], QStringLiteral("已取消，其余1个录音文件未转换，文件序号7未改变"));
}

// A full path typed into the name field is taken by the Open button wherever the image lies:
// beside bin/ in the start-up folder (which the window's first dialog listed under another
// filter), in bin/, in an unrelated folder and in one whose name has Chinese and a space.
TEST_F(FilePageTest, ATypedFullPathIsOpenedWhereverTheImageLies) {
    form->SetUi(nullptr);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QStringList images = {form->AppDir() + QStringLiteral("p70.bin"),
                                form->AppDir() + QStringLiteral("bin/p71.bin"),
                                elsewhere.path() + QStringLiteral("/p72.bin"),
                                elsewhere.path() + QStringLiteral("/语音 提示/p73.bin")};
    ASSERT_TRUE(QDir().mkpath(elsewhere.path() + QStringLiteral("/语音 提示")));
    for (int i = 0; i < images.size(); ++i) ASSERT_TRUE(fixtures::WriteValidImage(images[i], 70 + i));
    // The window idles a while first, as it does before a user gets to the menu.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    for (int i = 0; i < images.size(); ++i) {
        bool opened = false;
        ModalScript script({[&](QWidget* modal) { opened = TypeAndOpen(modal, images[i]); }});
        Select(i + 2);
        form->FileAddModify->trigger();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(opened) << images[i].toStdString();
        EXPECT_EQ(Cell(i + 2, 1), images[i]);
        EXPECT_EQ(Cell(i + 2, 2), QString::number(70 + i));
    }
}

// The real dialog of 导入任意录音文件 takes several files typed as the dialog quotes them.
TEST_F(FilePageTest, TheImportDialogTakesSeveralFiles) {
    form->SetUi(nullptr);
    const QString wave = form->AppDir() + QStringLiteral("wave/");
    for (const char* name : {"b.wav", "a.wav"})
        ASSERT_TRUE(fixtures::WriteFile(wave + QLatin1String(name), fixtures::Wav(fixtures::SpeechPcm(2000))));
    QString summary;
    ModalScript script({[](QWidget* modal) {
                            // Ctrl- and Shift-click select several only in this mode.
                            auto* dialog = qobject_cast<QFileDialog*>(modal);
                            EXPECT_TRUE(dialog && dialog->fileMode() == QFileDialog::ExistingFiles);
                            EXPECT_TRUE(TypeAndOpen(modal, QStringLiteral("\"b.wav\" \"a.wav\"")));
                        },
                        [&summary](QWidget* modal) {
                            if (auto* box = qobject_cast<QMessageBox*>(modal)) summary = box->text();
                            modal->close();
                        }});
    Select(3);
    form->FileImportAny->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(summary.startsWith(QStringLiteral("导入2个录音文件：成功2个，失败0个"))) << summary.toStdString();
    EXPECT_EQ(Cell(3, 1), form->AppDir() + QStringLiteral("bin/a.bin"));
    EXPECT_EQ(Cell(4, 1), form->AppDir() + QStringLiteral("bin/b.bin"));
}

}  // namespace
