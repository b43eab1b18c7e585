#pragma once

#include "Text.h"

// The caption of every command, named after the control that starts it in the window: the
// window's buttons and menu items carry these texts, every message a command shows starts with
// its caption, and orvelctl uses the same ones so that its messages are the window's.
namespace Caption {
inline const Text kBtnUartSearch = TextOf("Caption", "Connect");
inline const Text kBtnBaudSetup = TextOf("Caption", "Set rate");
inline const Text kBtnFileConvert = TextOf("Caption", "Import WAV");
inline const Text kFileAddModify = TextOf("Caption", "Add or change file");
inline const Text kFileDeleteSingle = TextOf("Caption", "Remove file");
inline const Text kFileDeleteAll = TextOf("Caption", "Remove all files");
inline const Text kFileListLoad = TextOf("Caption", "Load list file");
inline const Text kFileListSave = TextOf("Caption", "Save list file");
inline const Text kFileDownloadSingle = TextOf("Caption", "Download file");
inline const Text kFileDownloadAll = TextOf("Caption", "Download all files");
inline const Text kFileRapidSingle = TextOf("Caption", "Rapid download file");
inline const Text kFileRapidAll = TextOf("Caption", "Rapid download all files");
inline const Text kFileImportAny = TextOf("Caption", "Import any recording");
inline const Text kBtnUartInfo = TextOf("Caption", "Read directory");
inline const Text kBtnUartDelete = TextOf("Caption", "Delete file");
inline const Text kBtnUartFormat = TextOf("Caption", "Format");
inline const Text kBtnUartPlay = TextOf("Caption", "Play files");
inline const Text kBtnUartMemory = TextOf("Caption", "Storage info");
inline const Text kBtnUartDirFat = TextOf("Caption", "Index table");
// The double click on ListUart has no control of its own to carry it.
inline const Text kListUartDblClick = TextOf("Caption", "Play file");
// orvelctl's download --verify.
inline const Text kVerify = TextOf("Caption", "Verify module files");
// The slot list's preview: hear and see an image before it is downloaded.
inline const Text kFilePreview = TextOf("Caption", "Preview");
}  // namespace Caption
