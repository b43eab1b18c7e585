#pragma once

#include <QString>

#include "AudioImage.h"
#include "CommandResult.h"

class Ui;

// Texts the import ends with.
namespace WavImportText {
inline const QString kSuccess = QStringLiteral("成功导入WAV文件！");
inline const QString kOpenFailed = QStringLiteral("打开WAV文件失败，请检查文件是否存在或正被使用！");
inline const QString kNotWav = QStringLiteral("不是有效的WAV文件！");
inline const QString kNotPcm = QStringLiteral("不是PCM格式的WAV文件！");
inline const QString kNotMono = QStringLiteral("不是单声道的WAV文件！");
inline const QString kBadRate = QStringLiteral("不支持的采样频率！");
inline const QString kNot16Bit = QStringLiteral("不是16bit的采样数据！");
inline const QString kTooShort = QStringLiteral("音频数据不能低于256个字节！");
inline const QString kTooLong = QStringLiteral("音频数据不能超过67107584个字节（约35分钟）！");
inline const QString kCreateFailed = QStringLiteral("创建输出文件失败，请检查bin子目录或磁盘空间！");
inline const QString kReadFailed = QStringLiteral("读取WAV文件失败，未生成输出文件！");
inline const QString kWriteFailed = QStringLiteral("写入输出文件失败，请检查bin子目录或磁盘空间！");
}  // namespace WavImportText

constexpr int kMinPcmBytes = 256;
constexpr qint64 kMaxPcmBytes = kMaxImageData * 4;  // the most that fits the largest valid image
constexpr int kProgressBytes = 65536;      // PCM bytes per progress step

// Whether the import takes the recording: kGoOn, or a file failure with the import's refusal.
CommandResult CheckWavRecording(const QString& wavPath);

// Converts the recording into AppDir + "bin/" + ImageNameFor(wavPath). Asks before replacing
// an image and shows progress through `ui`. Returns how it ended with the text to show (a file
// failure for a refused recording), or kNothing without text when the user kept the old image.
// The image appears only when complete; on failure an old one stays.
CommandResult ConvertWavFile(const QString& wavPath, const QString& appDir, Ui& ui);
// The same into another folder (ending in a separator).
CommandResult ConvertWavFileInto(const QString& wavPath, const QString& imageFolder, Ui& ui);

// The import button: chooses a recording, converts it, shows the result.
CommandResult ImportWavCommand(Ui& ui, const QString& appDir, const QString& caption);
