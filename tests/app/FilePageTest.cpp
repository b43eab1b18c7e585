#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "AppDir.h"
#include "AudioFixtures.h"
#include "ScriptedPort.h"
#include "ScriptedUi.h"
#include "Unit1.h"
#include "WavImport.h"

namespace {

// The file page's handlers driven through the window, with scripted dialogs.
class FilePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm1>(AppDirFrom(folder.path()), std::make_unique<ScriptedPort>());
        form->SetUi(&ui);
        form->show();
    }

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

    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
    ScriptedUi ui;
};

TEST_F(FilePageTest, ImportAssignSaveClearAndLoad) {
    const QString image = Import(QStringLiteral("hello"), 100000);
    EXPECT_EQ(ui.messages, QStringList(WavImportText::kSuccess));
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
    form->ListFile->clearSelection();
    form->FileAddModify->trigger();
    form->ListFileDblClick();
    form->FileDeleteSingle->trigger();
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(ui.messages.isEmpty());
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

}  // namespace
