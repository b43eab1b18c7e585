#pragma once

#include <QString>

// The caption of every command, named after the control that starts it in the window: the
// window's buttons and menu items carry these texts, every message a command shows starts with
// its caption, and orvelctl uses the same ones so that its messages are the window's.
namespace Caption {
inline const QString kBtnUartSearch = QStringLiteral("通信连接设备");
inline const QString kBtnBaudSetup = QStringLiteral("通信速率设置");
inline const QString kBtnFileConvert = QStringLiteral("导入WAV文件");
inline const QString kFileAddModify = QStringLiteral("新增或修改文件");
inline const QString kFileDeleteSingle = QStringLiteral("删除一个文件");
inline const QString kFileDeleteAll = QStringLiteral("删除全部文件");
inline const QString kFileListLoad = QStringLiteral("读取文件列表");
inline const QString kFileListSave = QStringLiteral("保存文件列表");
inline const QString kFileDownloadSingle = QStringLiteral("下载一个文件");
inline const QString kFileDownloadAll = QStringLiteral("下载全部文件");
inline const QString kFileRapidSingle = QStringLiteral("快速下载一个文件");
inline const QString kFileRapidAll = QStringLiteral("快速下载全部文件");
inline const QString kFileImportAny = QStringLiteral("导入任意录音文件");
inline const QString kBtnUartInfo = QStringLiteral("串口读文件目录");
inline const QString kBtnUartDelete = QStringLiteral("串口删除文件");
inline const QString kBtnUartFormat = QStringLiteral("串口格式化设备");
inline const QString kBtnUartPlay = QStringLiteral("串口播放多文件");
inline const QString kBtnUartMemory = QStringLiteral("串口读存储信息");
inline const QString kBtnUartDirFat = QStringLiteral("串口读索引表");
// The double click on ListUart has no control of its own to carry it.
inline const QString kListUartDblClick = QStringLiteral("串口播放单文件");
// orvelctl's download --verify.
inline const QString kVerify = QStringLiteral("校验模块文件");
// The slot list's preview: hear and see an image before it is downloaded.
inline const QString kFilePreview = QStringLiteral("试听与波形");
}  // namespace Caption
