/*
 * Builds the main window in code and turns each click into a call of a command function, handing
 * over the window's state: the local slot list, the module's directory, the serial line, the
 * import settings and the port and rate chosen. Handlers hold little logic of their own; a command
 * reports back through its return value or a callback, and the window then redraws from its lists.
 * The controls must exist before the handlers are connected, and the tables and play choices are
 * filled when the window is shown. Button, menu and double-click commands run through Guard, which
 * puts the window back in order after an exception. The preview window and the settings dialog are
 * created on first use.
 */
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <exception>

#include "AppDir.h"
#include "AudioImage.h"
#include "Baud.h"
#include "BaudCommand.h"
#include "Captions.h"
#include "Controls.h"
#include "DeleteFile.h"
#include "Download.h"
#include "FileDialogs.h"
#include "Format.h"
#include "ImportSettingsDialog.h"
#include "IndexTable.h"
#include "Language.h"
#include "Playback.h"
#include "PreviewWindow.h"
#include "QtSerialPort.h"
#include "RecordingImport.h"
#include "RecordingRun.h"
#include "Take.h"
#include "SlotCapacity.h"
#include "SlotListFile.h"
#include "StorageInfo.h"
#include "WaitCursorPort.h"
#include "WavImport.h"

namespace {

const QColor kFormColour(0xD0, 0xE0, 0xF0);
const QColor kDisabledComboColour(0xE3, 0xE3, 0xE3);  // the light 3-D face colour
// One entry for each tenth of a second, from index 0 (0 s) to index 255 (25.5 s). The preselected
// index 20 therefore reads 2.0 s.
constexpr int kTimeItems = 256;
constexpr int kTimeSelected = 20;

// The items keep the order of kModuleBaudRates, so a combo index is also a position in that table.
// ShowModuleRate and BtnBaudSetupClick pass such indices; sorting or filtering the items here
// would make them point at other rates.
QStringList BaudItems() {
    QStringList items;
    for (int rate : kModuleBaudRates) items << QString::number(rate);
    return items;
}

// A fixed list, COM1 to COM16, not the ports found on the computer. The chosen text itself is the
// port name the commands get.
QStringList PortItems() {
    QStringList items;
    for (int n = 1; n <= 16; ++n) items << QStringLiteral("COM%1").arg(n);
    return items;
}

}  // namespace

// A port passed in replaces the real one, and a null port means a QtSerialPort. Either is wrapped
// in WaitCursorPort, and uart_ works on that wrapper, so port_ has to be declared before uart_ in
// the class: members are built in the order of declaration.
TForm1::TForm1(const QString& appDir, std::unique_ptr<SerialPort> port, QWidget* parent)
    : QWidget(parent),
      appDir_(appDir),
      port_(std::make_unique<WaitCursorPort>(port ? std::move(port)
                                                   : std::make_unique<QtSerialPort>(appDir))),
      uart_(*port_) {
    // Connecting reads the control pointers, so the controls have to be created first.
    CreateControls();
    ConnectHandlers();

    CreateAppFolders(appDir_);
    QApplication::setApplicationDisplayName(ApplicationTitle());
    uart_.UartClose();
}

// Closing here, in the body, still finds uart_ and port_ alive; the members are destroyed only
// after it.
TForm1::~TForm1() {
    uart_.UartClose();
}

QString TForm1::ApplicationTitle() {
    return Say(TextOf("Window", "ORVEL Manager"));
}

// The layout is fixed: positions and sizes are in pixels, and so is the font, to keep the text in
// step with its boxes. The font is set before the controls are made because the progress caption
// is measured further down with the font it inherits.
void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ApplicationTitle());
    setFixedSize(kWidth, kHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kFormColour);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font;
    // The Song face where there is one (SimSun is also its Chinese name); elsewhere fontconfig
    // picks an installed CJK face.
    font.setFamilies({QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(kFontPixels);
    setFont(font);
    // The fixed size is already set, so rect() has its final measure and the window lands in the
    // middle of the usable screen area. With no screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    LabelUartPort = MakeLabel(this, "LabelUartPort", Say(TextOf("Window", "Port")), 29, 12, 76, 19);
    ComboUartPort = MakeCombo(this, "ComboUartPort", PortItems(), 0, 25, 32, 120, 27);
    LabelUartBaud = MakeLabel(this, "LabelUartBaud", Say(TextOf("Window", "Rate")), 29, 69, 76, 19);
    ComboUartBaud = MakeCombo(this, "ComboUartBaud", BaudItems(), 0, 25, 88, 120, 27);
    ComboUartBaud->setEnabled(false);  // only finding or setting the rate changes it
    QPalette baudPalette = ComboUartBaud->palette();
    // Only the colours of the disabled state are changed; if the combo were enabled it would look
    // like the others.
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base})
        baudPalette.setColor(QPalette::Disabled, role, kDisabledComboColour);
    ComboUartBaud->setPalette(baudPalette);
    BtnUartSearch =
        MakeButton(this, "BtnUartSearch", Say(Caption::kBtnUartSearch), 11, 120, 150, 27);
    Label1 = MakeLabel(this, "Label1", Say(TextOf("Window", "Set rate")), 29, 157, 76, 19);
    ComboBaudSetup = MakeCombo(this, "ComboBaudSetup", BaudItems(), 0, 25, 176, 120, 27);
    BtnBaudSetup =
        MakeButton(this, "BtnBaudSetup", Say(Caption::kBtnBaudSetup), 11, 208, 150, 27);

    PageControl = Place(new QTabWidget(this), "PageControl", 168, 8, 1001, 617);
    Label13 = MakeLabel(this, "Label13", Say(TextOf("Window", "Progress")), 8, 637, 38, 19);
    ProgressBar = Place(new QProgressBar(this), "ProgressBar", 48, 632, 1073, 25);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    // A caption wider than the box the layout has for it (English) moves the bar's start.
    const int progressCaption = Label13->fontMetrics().horizontalAdvance(Label13->text());
    // Only the bar's left edge moves; its right edge stays, so the percent label and the stop
    // button keep their places. With the label at 8, 38 wide, and the bar at 48, the gap is 2 and
    // the right edge 1121. A caption of 60 pixels moves the bar's start to 8 + 60 + 2 = 70 and
    // leaves it 1051 wide.
    if (progressCaption > Label13->width()) {
        const int gap = ProgressBar->x() - Label13->x() - Label13->width();
        const int right = ProgressBar->x() + ProgressBar->width();
        Label13->resize(progressCaption, Label13->height());
        const int left = Label13->x() + progressCaption + gap;
        ProgressBar->setGeometry(left, ProgressBar->y(), right - left, ProgressBar->height());
    }
    LabelProgress = MakeLabel(this, "LabelProgress", QStringLiteral("0%"), 1124, 637, 50, 19);
    LabelProgress->setMinimumWidth(50);
    // A copy of the window's font, so that only this label turns bold.
    QFont progressFont = font;
    progressFont.setBold(true);
    LabelProgress->setFont(progressFont);
    LabelProgress->setStyleSheet(QStringLiteral("color: blue;"));
    // Its right edge is the bar's, 48 + 1073 = 1121, so when visible it covers the bar's right
    // end. It must be created after the bar, as later siblings are drawn on top.
    BtnProgressCancel = MakeButton(this, "BtnProgressCancel", Say(TextOf("Window", "Stop")),
                                   48 + 1073 - kCancelWidth, 631, kCancelWidth, 27);
    BtnProgressCancel->setVisible(false);
    connect(BtnProgressCancel, &QPushButton::clicked, this, [this] {
        // stop_ is null while no work that can be stopped is running. The click only asks for the
        // stop and does not wait for it, and it is connected directly, not through Guard.
        if (stop_) stop_->RequestStop();
        BtnProgressCancel->setEnabled(false);  // once is enough; the work ends at its next block
    });
    ListFileError = Place(new QListWidget(this), "ListFileError", -160, 256, 193, 129);
    ListFileError->addItems(Say(DeviceStatusTexts()));
    ListFileError->setVisible(false);

    CreateFilePage();
    CreateUartPage();
    CreatePopupMenu();
    CreateDialogs();
}

void TForm1::CreateFilePage() {
    TabFile = new QWidget;
    TabFile->setObjectName(QStringLiteral("TabFile"));
    PageControl->addTab(TabFile, Say(TextOf("Window", "Files on this computer")));
    LabelFileTitle = MakeLabel(TabFile, "LabelFileTitle",
                               Say(TextOf("Window", "Images (right-click for menu):")), 8, 13, 304, 19);
    LabelFileCount = MakeLabel(TabFile, "LabelFileCount", QStringLiteral("0"), 316, 13, 50, 19);
    LabelFileCount->setMinimumWidth(50);
    ListFile = MakeReportList(TabFile, "ListFile", 700, 700, 2000, 8, 40, 977, 545);
    // With this policy a right click sends customContextMenuRequested, which ConnectHandlers
    // answers with the popup menu.
    ListFile->setContextMenuPolicy(Qt::CustomContextMenu);
    BtnFileConvert =
        MakeButton(TabFile, "BtnFileConvert", Say(Caption::kBtnFileConvert), 832, 8, 150, 27);
    // In the free stretch of the top row, between the count and the button; as high as the
    // button, for the slash of its numbers.
    LabelFileBlocks = MakeLabel(TabFile, "LabelFileBlocks", QString(), 380, 9, 440, 27);
    // Gives the label its first text from the slot list; it needs LabelFileBlocks, so it comes
    // last.
    ShowSetBlocks();
}

// The free blocks and the image count start with the figures of an empty module, not with values
// read from one; ShowStorageInfo replaces them once the module has answered.
void TForm1::CreateUartPage() {
    TabUart = new QWidget;
    TabUart->setObjectName(QStringLiteral("TabUart"));
    PageControl->addTab(TabUart, Say(TextOf("Window", "Module on the serial port")));
    Label14 = MakeLabel(TabUart, "Label14", Say(TextOf("Window", "Files (double-click plays):")), 224, 13,
                        247, 19);
    LabelUartCount = MakeLabel(TabUart, "LabelUartCount", QStringLiteral("0"), 476, 13, 50, 19);
    LabelUartCount->setMinimumWidth(50);
    BtnUartInfo =
        MakeButton(TabUart, "BtnUartInfo", Say(Caption::kBtnUartInfo), 531, 8, 150, 27);
    BtnUartDelete =
        MakeButton(TabUart, "BtnUartDelete", Say(Caption::kBtnUartDelete), 683, 8, 150, 27);
    BtnUartFormat =
        MakeButton(TabUart, "BtnUartFormat", Say(Caption::kBtnUartFormat), 835, 8, 150, 27);
    ListUart = MakeReportList(TabUart, "ListUart", 500, 500, 1000, 224, 38, 769, 547);
    GroupBox1 = Place(new QGroupBox(TabUart), "GroupBox1", 14, 2, 201, 367);
    // Places its controls inside GroupBox1, which therefore has to exist by now.
    CreatePlaybackGroup();
    BtnUartMemory =
        MakeButton(TabUart, "BtnUartMemory", Say(Caption::kBtnUartMemory), 43, 384, 150, 27);
    Label15 = MakeLabel(TabUart, "Label15", Say(TextOf("Window", "Total: %1 blocks").Arg(kEmptyModuleBlocks)), 24, 416,
                        163, 19);
    LabelUartMemory =
        MakeLabel(TabUart, "LabelUartMemory", Say(TextOf("Window", "Free: %1 blocks").Arg(kEmptyModuleBlocks)), 24, 440, 180, 19);
    LabelUartFile = MakeLabel(TabUart, "LabelUartFile", Say(TextOf("Window", "Images: %1").Arg(0)), 24, 464,
                              180, 19);
    BtnUartDirFat =
        MakeButton(TabUart, "BtnUartDirFat", Say(Caption::kBtnUartDirFat), 43, 544, 150, 27);
}

void TForm1::CreatePlaybackGroup() {
    Label2 = MakeLabel(GroupBox1, "Label2", Say(TextOf("Window", "Volume")), 13, 21, 76, 19);
    Label3 = MakeLabel(GroupBox1, "Label3", Say(TextOf("Window", "Repeats")), 13, 50, 76, 19);
    Label4 = MakeLabel(GroupBox1, "Label4", Say(TextOf("Window", "Interval")), 13, 79, 76, 19);
    // One top position for each play row. A larger kPlaySlots needs more entries in both tables,
    // since the missing ones would be 0 and put their rows at the top of the group.
    static const int labelTops[kPlaySlots] = {106, 134, 165, 194, 223, 252, 281, 310};
    static const int comboTops[kPlaySlots] = {103, 131, 159, 188, 217, 246, 275, 304};
    for (int i = 0; i < kPlaySlots; ++i) {
        // The object names go on from Label4: row 0 is Label5 and row 7 is Label12. The combos
        // below count from 1 instead, ComboFile1 to ComboFile8.
        const QByteArray labelName = "Label" + QByteArray::number(5 + i);
        FileLabels[i] = MakeLabel(GroupBox1, labelName.constData(),
                                  Say(TextOf("Window", "File %1").Arg(i + 1)), 11, labelTops[i], 86, 19);
    }
    ComboVolumn = MakeCombo(GroupBox1, "ComboVolumn",
                            {Say(TextOf("Window", "0 max")), QStringLiteral("1"), QStringLiteral("2"),
                             Say(TextOf("Window", "3 min"))},
                            0, 105, 16, 90, 27);
    // The index is the value handed on: 0 is off, 1 to 9 are that many times and 10 is the loop.
    // Inserting an item would shift the meaning of those after it. Index 1, a single play, is
    // preselected.
    QStringList repeats{Say(TextOf("Window", "0 off"))};
    for (int n = 1; n <= 9; ++n) repeats << Say(TextOf("Window", "%1x").Arg(n));
    repeats << Say(TextOf("Window", "loop"));
    ComboRepeat = MakeCombo(GroupBox1, "ComboRepeat", repeats, 1, 105, 45, 90, 27);
    // This combo and the file combos stay empty, with no choice, until FillPlayCombos runs when
    // the window is shown.
    ComboTime = MakeCombo(GroupBox1, "ComboTime", {}, -1, 105, 74, 90, 27);
    for (int i = 0; i < kPlaySlots; ++i) {
        const QByteArray comboName = "ComboFile" + QByteArray::number(i + 1);
        ComboFiles[i] = MakeCombo(GroupBox1, comboName.constData(), {}, -1, 105, comboTops[i], 90, 27);
    }
    BtnUartPlay =
        MakeButton(GroupBox1, "BtnUartPlay", Say(Caption::kBtnUartPlay), 30, 334, 150, 27);
}

// The order of the calls is the order in the menu. The captions matter beyond the menu: the
// handlers pass an action's text() to its command.
void TForm1::CreatePopupMenu() {
    PopupFile = new QMenu(this);
    PopupFile->setObjectName(QStringLiteral("PopupFile"));
    auto item = [this](const char* name, const Text& caption) {
        QAction* action = PopupFile->addAction(Say(caption));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    auto separator = [this](const char* name) {
        QAction* action = PopupFile->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };
    FileAddModify = item("FileAddModify", Say(Caption::kFileAddModify));
    FileDeleteSingle = item("FileDeleteSingle", Say(Caption::kFileDeleteSingle));
    FileDeleteAll = item("FileDeleteAll", Say(Caption::kFileDeleteAll));
    N2 = separator("N2");
    FileListLoad = item("FileListLoad", Say(Caption::kFileListLoad));
    FileListSave = item("FileListSave", Say(Caption::kFileListSave));
    N1 = separator("N1");
    FileDownloadSingle = item("FileDownloadSingle", Say(Caption::kFileDownloadSingle));
    FileDownloadAll = item("FileDownloadAll", Say(Caption::kFileDownloadAll));
    N3 = separator("N3");
    FileRapidSingle = item("FileRapidSingle", Say(Caption::kFileRapidSingle));
    FileRapidAll = item("FileRapidAll", Say(Caption::kFileRapidAll));
    N4 = separator("N4");
    FileImportAny = item("FileImportAny", Say(Caption::kFileImportAny));
    FileImportSettings = item("FileImportSettings", Say(TextOf("Window", "Import settings…")));
    FilePreview = item("FilePreview", Say(Caption::kFilePreview));
}

// Only the settings of the two file dialogs are kept here, each starting in appDir_; no dialog is
// opened. The filters are pairs of a description and a pattern, separated by bars.
void TForm1::CreateDialogs() {
    OpenDialog = {QStringLiteral("OpenDialog"), QFileDialog::AcceptOpen, {}, appDir_,
                  Say(TextOf("FileDialog", "Wave Files(*.wav)|*.wav|List Files(*.ini)|*.ini|All Files(*.*)|*.*"))};
    // The commands ask before replacing a file themselves.
    SaveDialog = {QStringLiteral("SaveDialog"), QFileDialog::AcceptSave,
                  QFileDialog::DontConfirmOverwrite, appDir_,
                  Say(TextOf("FileDialog", "List Files(*.ini)|*.ini|All Files(*.*)|*.*"))};
}

// Handlers are passed as member pointers so that each of them runs inside Guard; a new command
// should be connected through click or menu to get the same handling. The selection and context
// menu connections below run without it.
void TForm1::ConnectHandlers() {
    auto click = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Guard(handler); });
    };
    auto menu = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Guard(handler); });
    };
    click(BtnUartSearch, &TForm1::BtnUartSearchClick);
    click(BtnBaudSetup, &TForm1::BtnBaudSetupClick);
    click(BtnFileConvert, &TForm1::BtnFileConvertClick);
    click(BtnUartInfo, &TForm1::BtnUartInfoClick);
    click(BtnUartDelete, &TForm1::BtnUartDeleteClick);
    click(BtnUartFormat, &TForm1::BtnUartFormatClick);
    click(BtnUartPlay, &TForm1::BtnUartPlayClick);
    click(BtnUartMemory, &TForm1::BtnUartMemoryClick);
    click(BtnUartDirFat, &TForm1::BtnUartDirFatClick);
    menu(FileAddModify, &TForm1::FileAddModifyClick);
    menu(FileDeleteSingle, &TForm1::FileDeleteSingleClick);
    menu(FileDeleteAll, &TForm1::FileDeleteAllClick);
    menu(FileListLoad, &TForm1::FileListLoadClick);
    menu(FileListSave, &TForm1::FileListSaveClick);
    menu(FileDownloadSingle, &TForm1::FileDownloadSingleClick);
    menu(FileDownloadAll, &TForm1::FileDownloadAllClick);
    menu(FileRapidSingle, &TForm1::FileRapidSingleClick);
    menu(FileRapidAll, &TForm1::FileRapidAllClick);
    menu(FileImportAny, &TForm1::FileImportAnyClick);
    menu(FileImportSettings, &TForm1::FileImportSettingsClick);
    menu(FilePreview, &TForm1::FilePreviewClick);
    // The cell's row and column are dropped; the handler asks for the selected row itself, as the
    // menu commands do.
    connect(ListFile, &QTableWidget::cellDoubleClicked, this,
            [this] { Guard(&TForm1::ListFileDblClick); });
    connect(ListUart, &QTableWidget::cellDoubleClicked, this,
            [this] { Guard(&TForm1::ListUartDblClick); });
    connect(ListFile->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // There is no preview window until it is first asked for. A cleared selection is passed on
        // as slot 0.
        if (preview_) preview_->FollowSlot(SelectedFileSlot());
    });
    connect(ListFile, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scrolling view the position is relative to the viewport, not to the whole widget
        // with its header, so it is mapped from there. popup() returns at once, and the chosen
        // action comes in later through its triggered signal.
        PopupFile->popup(ListFile->viewport()->mapToGlobal(at));
    });
}

// Runs a handler and keeps its exceptions from reaching Qt's event loop, which is not made to pass
// them on. After a failure the line is closed, the long operation ended and the window enabled
// before the message appears, so that the user gets back a window that can be used. A handler that
// returns normally skips all of this.
void TForm1::Guard(void (TForm1::*handler)()) {
    QString error;
    try {
        (this->*handler)();
        return;
    } catch (const std::exception& e) {
        // what() is a plain byte string, read here in the system's local encoding.
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    uart_.UartClose();  // the line and its wait cursor go with the failed command
    EndLongOperation();
    setEnabled(true);
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), error, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They are skipped because FormShow empties both tables and resets the play choices.
    if (!event->spontaneous()) FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The stop is a request only: closing goes on without waiting for the work to end.
    if (stop_) stop_->RequestStop();  // work that can be stopped ends with the window
    if (preview_) preview_->close();  // and its sound with it
    QWidget::closeEvent(event);
}

// Gives each of the first three columns of every row an item, since UpdateFileCount and
// UpdateUartCount only change the text of items that exist. clearContents deletes the old items
// but keeps the headers, and the table owns the new ones.
void TForm1::FillRows() {
    for (QTableWidget* list : {ListFile, ListUart}) {
        list->clearContents();
        list->setRowCount(kSlotCount);
        for (int row = 0; row < kSlotCount; ++row) {
            list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            list->setItem(row, 1, new QTableWidgetItem(QString()));
            list->setItem(row, 2, new QTableWidgetItem(QString()));
        }
    }
}

void TForm1::FormShow() {
    PageControl->setCurrentWidget(TabFile);
    FillRows();
    FillPlayCombos();
}

// Runs at each showing by the program, so the combos are cleared first; otherwise the items would
// pile up.
void TForm1::FillPlayCombos() {
    ComboTime->clear();
    // The index counts tenths of a second, split into whole seconds and a remainder: 5 reads 0.5
    // s, 20 reads 2.0 s and 255 reads 25.5 s.
    for (int i = 0; i < kTimeItems; ++i)
        ComboTime->addItem(i == 0 ? Say(TextOf("Window", "0 s"))
                                  : Say(TextOf("Window", "%1.%2 s").Arg(i / 10).Arg(i % 10)));
    ComboTime->setCurrentIndex(kTimeSelected);

    QStringList numbers;
    for (int n = 1; n <= kSlotCount; ++n) numbers << QString::number(n);
    for (int i = 0; i < kPlaySlots; ++i) {
        QComboBox* combo = ComboFiles[i];
        combo->clear();
        combo->addItems(numbers);
        // The extra item gets index kSlotCount, just past the file numbers at 0 to kSlotCount - 1.
        // FilePreviewClick relies on this to tell it from a file.
        if (i > 0) combo->addItem(Say(TextOf("Window", "none")));  // the first file always plays
        // The rows start out as files 1, 2, 3 and so on, since index i shows the number i + 1.
        combo->setCurrentIndex(i);
    }
}

// Slots count from 1 and rows from 0, so the first row is slot 1, and 0 means that nothing is
// selected. selectedRows() lists only rows selected across all their columns.
int TForm1::SelectedFileSlot() const {
    const QList<QModelIndex> rows = ListFile->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

QString TForm1::PortName() const {
    return ComboUartPort->currentText();
}

// Reads the rate from the text shown, so it is the rate last found or set, or the first item
// before that.
int TForm1::CurrentBaud() const {
    return ComboUartBaud->currentText().toInt();
}

// Read anew for each command, so a change of port or rate counts from the next click.
PortSettings TForm1::Port() const {
    return {PortName(), CurrentBaud()};
}

// ---- Connection and baud rate ----

ShowRate TForm1::ShowModuleRate() {
    // Works although the combo is disabled, as that stops only the user. The next command then
    // picks up the new rate through CurrentBaud.
    return [this](int index) { ComboUartBaud->setCurrentIndex(index); };
}

void TForm1::BtnUartSearchClick() {
    DetectBaudCommand(ui(), uart_, Device(BtnUartSearch), ShowModuleRate());
}

void TForm1::BtnBaudSetupClick() {
    // Both rate combos are filled by BaudItems, so an index chosen in one stands for the same rate
    // in the other.
    SetBaudCommand(ui(), uart_, Device(BtnBaudSetup), ComboBaudSetup->currentIndex(), ShowModuleRate());
}

// ---- File page ----

void TForm1::BtnFileConvertClick() {
    // The slot list is not passed, so there is nothing to redraw afterwards.
    ImportWavFileCommand(ui(), appDir_, BtnFileConvert->text());
}

void TForm1::ListFileDblClick() {
    FileAddModifyClick();  // the same command, dialog title included
}

// The table, the counts and the preview are redrawn only when the command returns true; the other
// commands that edit the slot list follow the same pattern.
void TForm1::FileAddModifyClick() {
    if (AddOrModifySlotCommand(ui(), fileSlots_, appDir_, SelectedFileSlot(), FileAddModify->text()))
        UpdateFileCount();
}

void TForm1::FileDeleteSingleClick() {
    if (DeleteSingleSlotCommand(fileSlots_, SelectedFileSlot())) UpdateFileCount();
}

void TForm1::FileDeleteAllClick() {
    if (DeleteAllSlotsCommand(ui(), fileSlots_)) UpdateFileCount();
}

void TForm1::FileListLoadClick() {
    if (LoadSlotListCommand(ui(), fileSlots_, appDir_, FileListLoad->text())) UpdateFileCount();
}

void TForm1::FileListSaveClick() {
    SaveSlotListCommand(ui(), fileSlots_, appDir_, FileListSave->text());
}

void TForm1::FileImportAnyClick() {
    if (ImportRecordingsCommand(ui(), fileSlots_, appDir_, SelectedFileSlot(), FileImportAny->text(),
                                importSettings_))
        UpdateFileCount();
}

// At most one dialog exists at a time: while importSettingsForm_ is set, another call only brings
// that dialog forward.
void TForm1::FileImportSettingsClick() {
    if (importSettingsForm_) {
        importSettingsForm_->raise();
        importSettingsForm_->activateWindow();
        return;
    }
    // The dialog starts from the options in use. Only OK writes its options back to
    // importSettings_; a cancelled dialog leaves them as they were.
    importSettingsForm_ = new ImportSettingsDialog(importSettings_.options, this);
    importSettingsForm_->setAttribute(Qt::WA_DeleteOnClose);
    connect(importSettingsForm_, &QDialog::accepted, this,
            [this] { importSettings_.options = importSettingsForm_->Options(); });
    // Closed, it is deleted only later: the next click opens a new one.
    connect(importSettingsForm_, &QDialog::finished, this, [this] { importSettingsForm_ = nullptr; });
    // open() returns at once, unlike exec(), so the result comes in through the connections above
    // and they have to be made before it.
    importSettingsForm_->open();  // window-modal; OK takes the settings
}

// Copies the slot list into the table, the counts and the preview; it has to follow each change of
// fileSlots_. Rows or items that do not exist yet are passed over, so it may also run before the
// table is filled. An empty slot shows no page count instead of 0.
void TForm1::UpdateFileCount() {
    for (int slot = 1; slot <= kSlotCount && slot <= ListFile->rowCount(); ++slot) {
        const FileSlot& s = fileSlots_.Slot(slot);
        if (QTableWidgetItem* path = ListFile->item(slot - 1, 1)) path->setText(s.path);
        if (QTableWidgetItem* pages = ListFile->item(slot - 1, 2))
            pages->setText(s.IsEmpty() ? QString() : QString::number(s.pages));
    }
    LabelFileCount->setText(QString::number(fileSlots_.FilledCount()));
    ShowSetBlocks();
    if (preview_) preview_->Refresh();
}

// Compares what the whole set needs with the room of an empty module, not with the free space of
// the one connected. A set needing 90 blocks of 100 reads 90/100 in the normal colour.
void TForm1::ShowSetBlocks() {
    const SetRoom room = EmptyModuleRoom(fileSlots_);
    LabelFileBlocks->setText(
        room.Fits() ? Say(TextOf("Window", "Blocks used: %1/%2").Arg(room.needed).Arg(room.available))
                    : Say(TextOf("Window", "Blocks used: %1/%2 (%3 over)")
                              .Arg(room.needed)
                              .Arg(room.available)
                              .Arg(room.Over())));
    // The empty style sheet is needed to take the red away again once the set fits.
    LabelFileBlocks->setStyleSheet(room.Fits() ? QString() : QStringLiteral("color: red;"));
}

// ---- Preview ----

PreviewWindow& TForm1::Preview() {
    // Built at the first call and kept for later ones. The window holds a reference to fileSlots_,
    // so it sees later edits without being given the list again, but needs Refresh to show them.
    if (!preview_) {
        preview_ = new PreviewWindow(fileSlots_, [this](const Text& text) { ui().ShowMessage(text); }, this);
        // The options are read when a take is converted, not when this handler is set, so a change
        // in the settings dialog counts from the next take. The report is filled only because the
        // conversion asks for one, and is dropped.
        preview_->SetTakeHandling({[this](const std::vector<int16_t>& take, const QString& image) {
                                       RecordingReport report;
                                       return ConvertTakeInto(take, image, importSettings_.options, ui(), report);
                                   },
                                   [this](int slot, const QString& image) { AcceptTake(slot, image); }});
    }
    return *preview_;
}

// The take goes into bin/ beside the imports, in place of an earlier take for the slot.
void TForm1::AcceptTake(int slot, const QString& take) {
    // The folder is added without a separator, so appDir_ has to end in a slash.
    const QString folder = appDir_ + QStringLiteral("bin/");
    const QString image = folder + QFileInfo(take).fileName();
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a file of the same name has to go first. On the first
    // take there is none, and the failed removal does no harm.
    QFile::remove(image);
    // If the copy fails, the slot list stays as it was and the message names the file that could
    // not be written.
    if (!QFile::copy(take, image)) {
        ui().ShowMessage(RecordingRefusalText(RecordingRefusal::kWriteFailed, image));
        return;
    }
    // The slot is given the copy in bin/, not the take itself, which lies in the preview's
    // temporary folder and goes away with it.
    const CommandResult assigned = AssignImageToSlot(fileSlots_, slot, image);
    if (!assigned.text.IsEmpty()) ui().ShowMessage(assigned.text);
    UpdateFileCount();
}

void TForm1::FilePreviewClick() {
    // The sentence field starts as the 串口播放多文件 group's choices, 不播放 left out.
    if (Preview().EditPreviewSentence->text().isEmpty()) {
        // Done only while the field is empty, so a sentence the user has typed is kept. The combos
        // give indices: index 2 becomes file 3, while the extra item, at kSlotCount, would become
        // kSlotCount + 1 and is dropped. The order of the rows is kept.
        QList<int> numbers;
        for (const int index : PlayControls().files)
            if (index + 1 <= kSlotCount) numbers << index + 1;
        Preview().SetSentence(numbers);
    }
    Preview().Open(SelectedFileSlot());
}

// ---- Download ----

DownloadCommand TForm1::Download(const QAction* item, DownloadMode mode) const {
    // The normal and the rapid commands differ only in the menu item, whose caption goes along,
    // and in the mode; the port and rate are read at the click.
    return {item->text(), Port(), mode};
}

void TForm1::FileDownloadSingleClick() {
    DownloadSingleCommand(ui(), uart_, fileSlots_, SelectedFileSlot(),
                          Download(FileDownloadSingle, DownloadMode::kNormal));
}

void TForm1::FileDownloadAllClick() {
    DownloadAllCommand(ui(), uart_, fileSlots_, Download(FileDownloadAll, DownloadMode::kNormal));
}

void TForm1::FileRapidSingleClick() {
    DownloadSingleCommand(ui(), uart_, fileSlots_, SelectedFileSlot(),
                          Download(FileRapidSingle, DownloadMode::kRapid));
}

void TForm1::FileRapidAllClick() {
    DownloadAllCommand(ui(), uart_, fileSlots_, Download(FileRapidAll, DownloadMode::kRapid));
}

// ---- Module page ----

DeviceCommand TForm1::Device(const QPushButton* button) const {
    // The counterpart of Download for the module page, with the button's caption in place of a
    // menu item's.
    return {button->text(), Port()};
}

// The row gives the file number, as UpdateUartCount writes file n into row n - 1; 0 means that no
// file is selected.
int TForm1::SelectedDeviceFile() const {
    const QList<QModelIndex> rows = ListUart->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

// Shows deviceFiles_, the directory as last read, and does not ask the module itself.
void TForm1::UpdateUartCount() {
    for (int number = 1; number <= kSlotCount && number <= ListUart->rowCount(); ++number) {
        const DirectoryRow& row = deviceFiles_.Row(number);
        if (QTableWidgetItem* name = ListUart->item(number - 1, 1)) name->setText(row.NameText());
        if (QTableWidgetItem* pages = ListUart->item(number - 1, 2)) pages->setText(row.PagesText());
    }
    LabelUartCount->setText(QString::number(deviceFiles_.ShownCount()));
}

// The directory passed in is ignored and the table is drawn from deviceFiles_, so a command has to
// bring that up to date before it makes this call.
ShowDirectory TForm1::ShowDeviceFiles() {
    return [this](const Directory&) { UpdateUartCount(); };
}

void TForm1::BtnUartInfoClick() {
    ReadDirectoryCommand(ui(), uart_, deviceFiles_, Device(BtnUartInfo), ShowDeviceFiles());
}

void TForm1::BtnUartDeleteClick() {
    DeleteFileCommand(ui(), uart_, deviceFiles_, SelectedDeviceFile(), Device(BtnUartDelete),
                      ShowDeviceFiles());
}

void TForm1::BtnUartFormatClick() {
    FormatCommand(ui(), uart_, Device(BtnUartFormat));
}

// Collects plain combo indices, not the values shown: volume 0 is the loudest and 3 the quietest,
// the interval is in tenths of a second, and files count from 0, with kSlotCount for none.
PlaySelection TForm1::PlayControls() const {
    PlaySelection selection{ComboVolumn->currentIndex(), ComboRepeat->currentIndex(),
                            ComboTime->currentIndex(), {}};
    for (int i = 0; i < kPlaySlots; ++i) selection.files[i] = ComboFiles[i]->currentIndex();
    return selection;
}

void TForm1::ShowStorageInfo(const StorageInfo& info) {
    LabelUartMemory->setText(Say(FreeBlocksText(info)));
    LabelUartFile->setText(Say(FileCountText(info)));
}

void TForm1::ListUartDblClick() {
    // Only the volume is taken from the play group; the repeats, the interval and the file rows do
    // not count for a double click.
    PlaySingleFileCommand(ui(), uart_, SelectedDeviceFile(), ComboVolumn->currentIndex(), Port());
}

void TForm1::BtnUartPlayClick() {
    PlayCommand(ui(), uart_, MultiFilePlay(PlayControls()), Device(BtnUartPlay));
}

void TForm1::BtnUartMemoryClick() {
    // The callback writes both labels from the same answer, so the free blocks and the image count
    // belong together.
    ReadStorageInfoCommand(ui(), uart_, Device(BtnUartMemory),
                           [this](const StorageInfo& info) { ShowStorageInfo(info); });
}

void TForm1::BtnUartDirFatClick() {
    // The file's path is put together from appDir_ and a fixed name, so no file dialog is needed.
    DumpIndexTableCommand(ui(), uart_, appDir_ + IndexText::kFileName, Device(BtnUartDirFat));
}
