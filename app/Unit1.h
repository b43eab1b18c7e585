#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "BaudCommand.h"
#include "Directory.h"
#include "Download.h"
#include "FileDialogs.h"
#include "ImportSettingsDialog.h"
#include "Playback.h"
#include "PreviewWindow.h"
#include "RecordingRun.h"
#include "SerialPort.h"
#include "SlotList.h"
#include "StorageInfo.h"
#include "Uart.h"
#include "Ui.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The main window. Controls carry the names the rest of the program and its tests use
// (also as objectName); handlers read the controls, call the core and write the controls.
class TForm1 : public QWidget, public Ui {
    Q_OBJECT

public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 700;
    static constexpr int kCancelWidth = 75;  // 取消 beside the progress bar

    // port: the serial device to use; the real one when none is given.
    explicit TForm1(const QString& appDir, std::unique_ptr<SerialPort> port = nullptr,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    static QString ApplicationTitle();

    const QString& AppDir() const { return appDir_; }
    Uart& Link() { return uart_; }
    // The 240 slots that ListFile shows.
    SlotList& FileSlots() { return fileSlots_; }
    // The module's directory that ListUart shows.
    const Directory& DeviceFiles() const { return deviceFiles_; }
    // The preview window, when it has been opened.
    PreviewWindow* PreviewForm() const { return preview_; }
    // How 导入任意录音文件 converts and where its dialog opens, as set for this run.
    RecordingImportSettings& ImportSettings() { return importSettings_; }
    // The import settings dialog while it is open.
    ImportSettingsDialog* ImportSettingsForm() const { return importSettingsForm_; }
    // Routes every message, question, dialog and progress step through `ui` (tests);
    // nullptr goes back to the window's own boxes.
    void SetUi(Ui* ui) { uiOverride_ = ui; }

    // Ui over Qt: message boxes titled with the application title, the two file dialogs,
    // ProgressBar and LabelProgress.
    void ShowMessage(const Text& text) override;
    bool AskOkCancel(const Text& text) override;
    QString ChooseOpenFile(const FileDialogRequest& request) override;
    QString ChooseSaveFile(const FileDialogRequest& request) override;
    QStringList ChooseOpenFiles(const FileDialogRequest& request) override;
    void BeginLongOperation(int steps) override;
    void ShowProgress(int position) override;
    void EndLongOperation() override;
    // The same, with BtnProgressCancel beside the bar; the preview window stays usable.
    void BeginStoppableOperation(int steps, const StopSource& stop) override;
    void KeepServed() override;

    // Left strip.
    QLabel* LabelUartPort;
    QComboBox* ComboUartPort;
    QLabel* LabelUartBaud;
    QComboBox* ComboUartBaud;
    QPushButton* BtnUartSearch;
    QLabel* Label1;
    QComboBox* ComboBaudSetup;
    QPushButton* BtnBaudSetup;
    QTabWidget* PageControl;
    QLabel* Label13;
    QProgressBar* ProgressBar;
    QLabel* LabelProgress;
    QPushButton* BtnProgressCancel;  // 取消, shown while work that can be stopped runs
    QListWidget* ListFileError;

    // Page 计算机文件管理.
    QWidget* TabFile;
    QLabel* LabelFileTitle;
    QLabel* LabelFileCount;
    QTableWidget* ListFile;
    QPushButton* BtnFileConvert;
    QLabel* LabelFileBlocks;  // the set's storage blocks against an empty module's, red when over

    // Page 串口通信管理设备.
    QWidget* TabUart;
    QLabel* Label14;
    QLabel* LabelUartCount;
    QPushButton* BtnUartInfo;
    QPushButton* BtnUartDelete;
    QPushButton* BtnUartFormat;
    QTableWidget* ListUart;
    QGroupBox* GroupBox1;
    QPushButton* BtnUartMemory;
    QLabel* Label15;
    QLabel* LabelUartMemory;
    QLabel* LabelUartFile;
    QPushButton* BtnUartDirFat;

    // Inside GroupBox1.
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    std::array<QLabel*, 8> FileLabels;  // Label5 .. Label12
    QComboBox* ComboVolumn;
    QComboBox* ComboRepeat;
    QComboBox* ComboTime;
    std::array<QComboBox*, 8> ComboFiles;  // ComboFile1 .. ComboFile8
    QPushButton* BtnUartPlay;

    // Pop-up menu of ListFile.
    QMenu* PopupFile;
    QAction* FileAddModify;
    QAction* FileDeleteSingle;
    QAction* FileDeleteAll;
    QAction* N2;
    QAction* FileListLoad;
    QAction* FileListSave;
    QAction* N1;
    QAction* FileDownloadSingle;
    QAction* FileDownloadAll;
    QAction* N3;
    QAction* FileRapidSingle;
    QAction* FileRapidAll;
    QAction* N4;
    QAction* FileImportAny;
    QAction* FileImportSettings;
    QAction* FilePreview;

    FileDialogKind OpenDialog;
    FileDialogKind SaveDialog;

public Q_SLOTS:
    void FormShow();
    void BtnUartSearchClick();
    void BtnBaudSetupClick();
    void BtnFileConvertClick();
    void ListFileDblClick();
    void FileAddModifyClick();
    void FileDeleteSingleClick();
    void FileDeleteAllClick();
    void FileListLoadClick();
    void FileListSaveClick();
    void FileDownloadSingleClick();
    void FileDownloadAllClick();
    void FileRapidSingleClick();
    void FileRapidAllClick();
    void FileImportAnyClick();
    void FileImportSettingsClick();
    void BtnUartInfoClick();
    void BtnUartDeleteClick();
    void BtnUartFormatClick();
    void ListUartDblClick();
    void BtnUartPlayClick();
    void BtnUartMemoryClick();
    void BtnUartDirFatClick();
    void FilePreviewClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Ui& ui() { return uiOverride_ ? *uiOverride_ : *this; }
    // Runs a handler; an exception that escapes it closes the line, is shown in an error box
    // and the window goes on, enabled again.
    void Guard(void (TForm1::*handler)());
    void CreateControls();
    void CreateFilePage();
    void CreateUartPage();
    void CreatePlaybackGroup();
    void CreatePopupMenu();
    void CreateDialogs();
    void ConnectHandlers();
    // Numbers 1..240 and empty cells in ListFile and ListUart.
    void FillRows();
    // The interval and file combos of the play group box, as at start-up.
    void FillPlayCombos();
    QString RunDialog(const FileDialogKind& kind, const FileDialogRequest& request);
    // The slot of the selected ListFile row (1..240), or 0 when none is selected.
    int SelectedFileSlot() const;
    // Shows the slots in ListFile and their count in LabelFileCount.
    void UpdateFileCount();
    void ShowSetBlocks();  // LabelFileBlocks
    QString PortName() const;
    int CurrentBaud() const;
    // The port and rate every device command uses.
    PortSettings Port() const;
    DownloadCommand Download(const QAction* item, DownloadMode mode) const;
    // A module command started by `button`: its caption and the port.
    DeviceCommand Device(const QPushButton* button) const;
    // The file number of the selected ListUart row (1..240), or 0 when none is selected.
    int SelectedDeviceFile() const;
    // Shows the directory in ListUart and its count in LabelUartCount.
    void UpdateUartCount();
    ShowDirectory ShowDeviceFiles();
    // Selects a rate the module was found at or switched to in ComboUartBaud.
    ShowRate ShowModuleRate();
    // What the play group box selects.
    PlaySelection PlayControls() const;
    void ShowStorageInfo(const StorageInfo& info);
    // The preview window, made on first use.
    PreviewWindow& Preview();
    void AcceptTake(int slot, const QString& take);

    // The controls work that can be stopped disabled, to be enabled again at its end; the window
    // itself stays enabled so that its child, the preview window, does too.
    void DisableForWork();
    void EnableAfterWork();

    QString appDir_;
    std::vector<QPointer<QWidget>> disabledForWork_;
    std::optional<StopSource> stop_;  // requested by BtnProgressCancel
    QElapsedTimer lastServed_;
    std::unique_ptr<SerialPort> port_;
    Uart uart_;
    SlotList fileSlots_;
    Directory deviceFiles_;
    Ui* uiOverride_ = nullptr;
    QPointer<PreviewWindow> preview_;
    RecordingImportSettings importSettings_;
    QPointer<ImportSettingsDialog> importSettingsForm_;
};
