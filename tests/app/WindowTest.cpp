/*
 * Checks the main window as a user first finds it and as it behaves under a few actions: start
 * state, list contents, geometry, popup menu, file dialog details and an error that escapes a
 * command. The WindowTest cases start from a new window that SetUp builds on a scripted port, then
 * read the form's widgets directly. The folder and file dialog cases do without that fixture and
 * work in temporary folders of their own. Expected captions are Chinese literals, so the program
 * must be speaking Chinese when these run. Where layout, the file system model or a modal box is
 * involved, events have to be processed before the result can be read.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QLocale>
#include <QMap>
#include <stdexcept>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "AppDir.h"
#include "ScriptedPort.h"
#include "ScriptedUi.h"
#include "WindowFixture.h"
#include "Unit1.h"

namespace {

// GoogleTest builds a new fixture for each test, so a tab switched or a dialog layer replaced in
// one case does not reach the next. No pointer to the port is kept, because these cases never look
// at the line itself.
class WindowTest : public WindowFixture {
protected:
    void SetUp() override { StartWindow(std::make_unique<ScriptedPort>()); }
};

// A root already ends in its separator and comes back unchanged, with the backslash counting as
// one too; a plain folder such as /home/ann/tools gains a single slash.
TEST(AppDirTest, EndsInExactlyOneSeparator) {
    EXPECT_EQ(AppDirFrom(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(AppDirFrom(QStringLiteral("C:\\")), QStringLiteral("C:\\"));
    EXPECT_EQ(AppDirFrom(QStringLiteral("/home/ann/tools")), QStringLiteral("/home/ann/tools/"));
}

// One call meets both situations: wave is there with a file in it, bin is missing. The file must
// survive, so an existing folder may not be emptied or made anew.
TEST(AppDirTest, CreatesMissingFoldersAndKeepsExistingOnes) {
    QTemporaryDir folder;
    const QString appDir = AppDirFrom(folder.path());
    ASSERT_TRUE(QDir().mkdir(appDir + QStringLiteral("wave")));
    QFile keep(appDir + QStringLiteral("wave/keep.wav"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    CreateAppFolders(appDir);
    EXPECT_TRUE(QDir(appDir + QStringLiteral("bin")).exists());
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("wave/keep.wav")));
}

TEST_F(WindowTest, StartsLikeThis) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ORVEL管理软件"));
    EXPECT_EQ(form->size(), QSize(1200, 700));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(QDir(form->AppDir() + QStringLiteral("bin")).exists());
    EXPECT_TRUE(QDir(form->AppDir() + QStringLiteral("wave")).exists());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabFile);
    EXPECT_FALSE(form->Link().IsOpen());

    // Each row gives a combo, its number of items and the item selected at the start. ComboTime
    // opens on 2.0 seconds, which is item 20 of its 256.
    const struct {
        QComboBox* combo;
        int count;
        QString shown;
    } combos[] = {
        {form->ComboUartPort, 16, QStringLiteral("COM1")},
        {form->ComboUartBaud, 4, QStringLiteral("115200")},
        {form->ComboBaudSetup, 4, QStringLiteral("115200")},
        {form->ComboVolumn, 4, QStringLiteral("0最大")},
        {form->ComboRepeat, 11, QStringLiteral("1次")},
        {form->ComboTime, 256, QStringLiteral("2.0秒")},
    };
    for (const auto& c : combos) {
        EXPECT_EQ(c.combo->count(), c.count) << c.combo->objectName().toStdString();
        EXPECT_EQ(c.combo->currentText(), c.shown) << c.combo->objectName().toStdString();
    }
    EXPECT_FALSE(form->ComboUartBaud->isEnabled());
    EXPECT_EQ(form->ComboUartPort->itemText(15), QStringLiteral("COM16"));
    EXPECT_EQ(form->ComboRepeat->itemText(10), QStringLiteral("无限次"));
    EXPECT_EQ(form->LabelProgress->text(), QStringLiteral("0%"));
    EXPECT_EQ(form->LabelFileCount->text(), QStringLiteral("0"));
    EXPECT_EQ(form->LabelUartMemory->text(), QStringLiteral("剩余：254个存储块"));
}

TEST_F(WindowTest, PlaybackTimesAndFileNumbers) {
    // The item index is the time in tenths of a second: item 10 reads 1.0 and item 255 reads 25.5.
    // Zero is the exception, written without a decimal.
    const struct {
        int item;
        const char* text;
    } times[] = {{0, "0秒"}, {1, "0.1秒"}, {10, "1.0秒"}, {20, "2.0秒"}, {255, "25.5秒"}};
    for (const auto& t : times)
        EXPECT_EQ(form->ComboTime->itemText(t.item), QString::fromUtf8(t.text)) << t.item;

    // Combo n starts on file n + 1, so the eight together preselect files 1 to 8. An item's index
    // is one less than its file number, which puts file 240 at index 239.
    for (int n = 0; n < 8; ++n) {
        QComboBox* combo = form->ComboFiles[n];
        EXPECT_EQ(combo->objectName(), QStringLiteral("ComboFile%1").arg(n + 1));
        EXPECT_EQ(combo->currentText(), QString::number(n + 1));
        // The first combo has the 240 file numbers only; the others have one more item, at index
        // 240, which reads "not played" and is checked below on the last combo.
        EXPECT_EQ(combo->count(), n == 0 ? 240 : 241);
        EXPECT_EQ(combo->itemText(239), QStringLiteral("240"));
    }
    EXPECT_EQ(form->ComboFiles[7]->itemText(240), QStringLiteral("不播放"));
}

TEST_F(WindowTest, BothListsHave240NumberedRows) {
    for (QTableWidget* list : {form->ListFile, form->ListUart}) {
        ASSERT_EQ(list->rowCount(), 240);
        EXPECT_EQ(list->columnCount(), 3);
        EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("文件序号"));
        EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("文件名"));
        EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("存储页"));
        // The first, a middle and the last row stand for all 240. Row indexes count from 0 and the
        // numbers shown from 1, so row 239 shows 240.
        for (int row : {0, 119, 239}) {
            EXPECT_EQ(list->item(row, 0)->text(), QString::number(row + 1));
            EXPECT_TRUE(list->item(row, 1)->text().isEmpty());
            EXPECT_TRUE(list->item(row, 2)->text().isEmpty());
        }
    }
    EXPECT_EQ(form->ListFile->horizontalHeader()->sectionSize(1), 700);
    EXPECT_EQ(form->ListUart->horizontalHeader()->sectionSize(1), 500);
    form->ListFile->horizontalHeader()->resizeSection(1, 300);  // held at its minimum
    EXPECT_EQ(form->ListFile->horizontalHeader()->sectionSize(1), 700);
}

// Where a part of `widget` lies in the coordinates of the tab page that holds it.
QRect OnPage(QWidget* widget, QWidget* page, const QRect& part) {
    // Only the corner needs mapping, since the size is the same in both coordinate systems. mapTo
    // requires the page to be an ancestor of the widget.
    return QRect(widget->mapTo(page, part.topLeft()), part.size());
}

TEST_F(WindowTest, EveryRowAndBothScrollArrowsFitTheTabPage) {
    // The rectangles are in the coordinates of each list's tab page. Position and width must match
    // exactly, while the height is an upper limit: a list may be shorter, so that it stays inside
    // the page.
    const struct {
        QTableWidget* list;
        QRect given;
    } lists[] = {{form->ListFile, {8, 40, 977, 545}}, {form->ListUart, {224, 38, 769, 547}}};
    for (const auto& l : lists) {
        const std::string name = l.list->objectName().toStdString();
        QWidget* page = l.list->parentWidget();
        // Widgets on a tab page that is not current are hidden, so the page is brought forward and
        // pending layout events are run before geometry and scroll bar are read.
        form->PageControl->setCurrentWidget(page);
        QApplication::processEvents();
        const QRect visible = page->rect();
        EXPECT_EQ(l.list->pos(), l.given.topLeft()) << name;
        EXPECT_EQ(l.list->width(), l.given.width()) << name;
        EXPECT_LE(l.list->height(), l.given.height()) << name;
        EXPECT_TRUE(visible.contains(l.list->geometry())) << name;

        // The two ends of the list are the rows most easily cut off. The cell must lie inside the
        // viewport and, mapped to the page, inside the page as well, because a viewport reaching
        // past the page would hide a row that it counts as shown.
        for (int row : {0, 239}) {
            const QModelIndex cell = l.list->model()->index(row, 2);
            l.list->scrollTo(cell);
            const QRect shown = l.list->visualRect(cell);
            EXPECT_TRUE(l.list->viewport()->rect().contains(shown)) << name << " row " << row + 1;
            EXPECT_TRUE(visible.contains(OnPage(l.list->viewport(), page, shown)))
                << name << " row " << row + 1;
        }

        QScrollBar* bar = l.list->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << name;
        // QScrollBar's own initStyleOption is protected, so the option is filled by hand from the
        // bar's state. The style works out the arrows' rectangles from it.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.subControls = QStyle::SC_All;
        for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect part = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
            // A style that draws no arrows gives empty rectangles, which would make the check of
            // their place meaningless.
            EXPECT_FALSE(part.isEmpty()) << name;
            EXPECT_TRUE(visible.contains(OnPage(bar, page, part))) << name << " arrow " << arrow;
        }
    }
}

TEST_F(WindowTest, ControlsCarryTheirNamesAndPlaces) {
    // Geometry is relative to each control's parent, not to the window, so controls on different
    // pages may have overlapping rectangles here.
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } controls[] = {
        {"BtnUartSearch", {11, 120, 150, 27}, "通信连接设备"},
        {"BtnBaudSetup", {11, 208, 150, 27}, "通信速率设置"},
        {"BtnFileConvert", {832, 8, 150, 27}, "导入WAV文件"},
        {"BtnUartInfo", {531, 8, 150, 27}, "串口读文件目录"},
        {"BtnUartDelete", {683, 8, 150, 27}, "串口删除文件"},
        {"BtnUartFormat", {835, 8, 150, 27}, "串口格式化设备"},
        {"BtnUartMemory", {43, 384, 150, 27}, "串口读存储信息"},
        {"BtnUartDirFat", {43, 544, 150, 27}, "串口读索引表"},
        {"BtnUartPlay", {30, 334, 150, 27}, "串口播放多文件"},
        {"LabelFileTitle", {8, 13, 304, 19}, "计算机音频文件（鼠标右键菜单）："},
        {"Label14", {224, 13, 247, 19}, "设备文件（双击串口播放）："},
        {"Label15", {24, 416, 163, 19}, "总计：254个存储块"},
        {"Label12", {11, 310, 86, 19}, "文件8序号"},
    };
    for (const auto& c : controls) {
        // The lookup goes by object name, so renaming a control's object fails here even if its
        // member keeps its name.
        auto* widget = form->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        // Reading the text as a property serves buttons and labels alike without a cast. A widget
        // that has no such property yields an empty string and fails the comparison.
        EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(form->PageControl->tabText(0), QStringLiteral("计算机文件管理"));
    EXPECT_EQ(form->PageControl->tabText(1), QStringLiteral("串口通信管理设备"));
    EXPECT_FALSE(form->ListFileError->isVisible());
    ASSERT_EQ(form->ListFileError->count(), 5);
    EXPECT_EQ(form->ListFileError->item(4)->text(), QStringLiteral("通信失败！"));
}

TEST_F(WindowTest, PopupMenuInOrder) {
    QStringList items;
    // Separators are written as "-", so the comparison covers the grouping as well as the order of
    // the commands.
    for (QAction* action : form->PopupFile->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items.join(QLatin1Char(',')),
              QStringLiteral("新增或修改文件,删除一个文件,删除全部文件,-,读取文件列表,保存文件列表,-,"
                             "下载一个文件,下载全部文件,-,快速下载一个文件,快速下载全部文件,-,导入任意录音文件,导入设置…,试听与波形"));
    // Index 3 is the first separator, right after the three commands that add and delete files.
    EXPECT_EQ(form->PopupFile->actions().at(3)->objectName(), QStringLiteral("N2"));
    EXPECT_EQ(NameFilters(form->SaveDialog.filter),
              (QStringList{QStringLiteral("List Files(*.ini)"), QStringLiteral("All Files(*)")}));
}

// The file dialogs' detail view in the program's Chinese locale, whatever the system's, with
// room for a size, a type and a date.
TEST(FileDialogTest, DetailsSpeakChineseAndFitTheirColumns) {
    // Sets the default locale for this test and puts the old one back on every way out, a failed
    // ASSERT included. The member is initialised before the constructor body runs, so it holds the
    // locale from before the change. Declared first, it is destroyed last, after the form and the
    // dialog.
    struct ChineseLocale {
        QLocale before;
        ChineseLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
        ~ChineseLocale() { QLocale::setDefault(before); }
    } chinese;
    QTemporaryDir folder;
    const QString appDir = AppDirFrom(folder.path());
    ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("wave/子目录")));
    QFile file(appDir + QStringLiteral("wave/a.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300, 0));
    // Closing writes the 300 bytes out, so that the size and date read from disk below are final.
    file.close();
    TForm1 form(appDir, std::make_unique<ScriptedPort>());

    const auto dialog = NewFileDialog(
        &form, form.OpenDialog,
        {QString(), appDir + QStringLiteral("wave"), QStringLiteral("All Files(*.*)|*.*"), QString()});
    // Qt's own file dialog has its detail view as a child QTreeView; a native dialog would offer
    // no such widget to find.
    auto* details = dialog->findChild<QTreeView*>();
    ASSERT_NE(details, nullptr);
    QAbstractItemModel* model = details->model();
    // Waits for the folder and the file to be listed, for at most 500 rounds of 10 ms or about
    // five seconds. The assert after the loop reports a listing that never arrived.
    for (int wait = 0; wait < 500 && model->rowCount(details->rootIndex()) < 2; ++wait) {
        QCoreApplication::processEvents();  // the file system model lists on its own thread
        QThread::msleep(10);
    }
    ASSERT_EQ(model->rowCount(details->rootIndex()), 2);

    QMap<QString, QStringList> rows;  // name -> size, type, date
    for (int row = 0; row < 2; ++row) {
        QStringList cells;
        // Column 0 is the name, used below as the key so that the order of the two rows does not
        // matter.
        for (int column = 1; column <= 3; ++column) {
            const QString text = model->index(row, column, details->rootIndex()).data().toString();
            cells << text;
            EXPECT_LE(details->fontMetrics().horizontalAdvance(text) + 8,
                      details->header()->sectionSize(column))
                << text.toStdString();
        }
        rows[model->index(row, 0, details->rootIndex()).data().toString()] = cells;
    }
    const QLocale zh(QLocale::Chinese, QLocale::China);
    // The expected date comes from the file itself, in the same locale and short format, so the
    // test holds whenever it is run.
    const auto date = [&zh](const QString& path) {
        return zh.toString(QFileInfo(path).lastModified(), QLocale::ShortFormat);
    };
    // mid(1) leaves out the size cell, so for the folder only type and date are compared. For the
    // file it is the size and the date, not the type.
    EXPECT_EQ(rows.value(QStringLiteral("子目录")).mid(1),
              (QStringList{QStringLiteral("文件夹"), date(appDir + QStringLiteral("wave/子目录"))}));
    EXPECT_EQ(rows.value(QStringLiteral("a.wav")).first(), QStringLiteral("300 字节"));
    EXPECT_EQ(rows.value(QStringLiteral("a.wav")).last(), date(file.fileName()));
}

// A dialog layer that fails the moment a command asks it for a file.
class FailingUi : public ScriptedUi {
public:
    QString ChooseOpenFile(const FileDialogRequest&) override {
        throw std::runtime_error("disk on fire");
    }
};

TEST_F(WindowTest, AnEscapingErrorIsShownAndTheWindowGoesOn) {
    FailingUi ui;
    form->SetUi(&ui);
    QString shown;
    // Has to be armed before the click: the message box runs its own event loop inside click(),
    // and this timer fires there, reads the text and closes the box. Without it click() would not
    // return. If no box is up when it fires, shown stays empty and the comparison fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->close();
        }
    });
    // This command asks for a file to open, which is where FailingUi throws.
    form->BtnFileConvert->click();
    EXPECT_EQ(shown, QStringLiteral("disk on fire"));
    // A command that ended in an exception must not leave the window disabled or hidden.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
