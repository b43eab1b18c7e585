#pragma once

#include <QString>

#include "Adpcm.h"
#include "AudioImage.h"
#include "CommandResult.h"

class Ui;

constexpr int kMinPcmBytes = 256;
// The most that fits the largest valid image.
constexpr qint64 kMaxPcmBytes = kMaxImageData * kPcmBytesPerAdpcmByte;
constexpr int kProgressBytes = 65536;  // PCM bytes per progress step

// Texts the import ends with; WavRefusalText picks the one for a refusal.
namespace WavImportText {
inline const QString kSuccess = QStringLiteral("成功导入WAV文件！");
inline const QString kOpenFailed = QStringLiteral("打开WAV文件失败，请检查文件是否存在或正被使用！");
inline const QString kNotWav = QStringLiteral("不是有效的WAV文件！");
inline const QString kNotPcm = QStringLiteral("不是PCM格式的WAV文件！");
inline const QString kNotMono = QStringLiteral("不是单声道的WAV文件！");
inline const QString kBadRate = QStringLiteral("不支持的采样频率！");
inline const QString kNot16Bit = QStringLiteral("不是16bit的采样数据！");
inline const QString kTooShort = QStringLiteral("音频数据不能低于%1个字节！").arg(kMinPcmBytes);
inline const QString kTooLong =
    QStringLiteral("音频数据不能超过%1个字节（约%2分钟）！")
        .arg(kMaxPcmBytes)
        .arg(qRound(kMaxPcmBytes / (kSampleRate * sizeof(int16_t) * 60.0)));
inline const QString kCreateFailed = QStringLiteral("创建输出文件失败，请检查bin子目录或磁盘空间！");
inline const QString kReadFailed = QStringLiteral("读取WAV文件失败，未生成输出文件！");
inline const QString kWriteFailed = QStringLiteral("写入输出文件失败，请检查bin子目录或磁盘空间！");
}  // namespace WavImportText

// Why the import refused a recording or made no image.
enum class WavRefusalKind {
    kNone,
    kOpenFailed,    // no regular file we may read
    kNotWav,        // no RIFF WAVE with a whole fmt and a data chunk
    kNotPcm,        // found: the format tag
    kNotMono,       // found: the channels
    kBadRate,       // found: the sample rate
    kNot16Bit,      // found: the bytes per sample frame
    kTooShort,      // found: the whole sample pairs' bytes
    kTooLong,       // found: as kTooShort
    kCreateFailed,  // the image could not be created
    kReadFailed,    // the recording failed part way
    kWriteFailed,   // the image could not be written whole
};

struct WavRefusal {
    WavRefusalKind kind = WavRefusalKind::kNone;
    qint64 found = 0;  // the field's value that failed its test
    QString detail{};  // the file's own reason, for logs and JSON
};

// How an import ended: kSuccess, kNothing (the user kept the old image), or kFileFailure with
// its refusal.
struct WavImportResult {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    WavRefusal refusal{};
};

// The user's text for a refusal.
QString WavRefusalText(WavRefusalKind kind);
// The result with its text, the refusal's detail beside it.
CommandResult WavImportMessage(const WavImportResult& result);

// Whether the import takes the recording: kNone, or the refusal it would end with.
WavRefusal CheckWavRecording(const QString& wavPath);

// Converts one recording into its image, imageFolder (ending in a separator) +
// ImageNameFor(wavPath). Asks before replacing an image and shows progress through `ui`. The
// image appears only when complete; on failure an old one stays. The refusal as a value.
WavImportResult ConvertWavToImage(const QString& wavPath, const QString& imageFolder, Ui& ui);

// The same with the text to show (none when the user kept the old image): into a folder
// (ending in a separator), or into AppDir + "bin/" as the window does.
CommandResult ConvertWavIntoFolder(const QString& wavPath, const QString& imageFolder, Ui& ui);
CommandResult ConvertWavIntoBin(const QString& wavPath, const QString& appDir, Ui& ui);

// The window's 导入WAV文件 command: the file dialog, the conversion into bin/, the message.
CommandResult ImportWavFileCommand(Ui& ui, const QString& appDir, const QString& caption);
