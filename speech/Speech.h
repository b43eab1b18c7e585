#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

// Text spoken by espeak-ng, for a prompt that has no recording yet. The library lives in a
// plug-in loaded on first use, so programs that never speak never map it; it keeps global state,
// so one synthesis runs at a time.

enum class SpeechError {
    kNone,
    kNoSpeech,  // the speech plug-in or its library could not be loaded; `detail` says why
    kNoVoice,   // the library has no such voice
    kNothing,   // the text gave no sound
    kFailed,    // the library failed; `detail` says how
};

struct SpeechResult {
    SpeechError error = SpeechError::kNone;
    QString detail;
    int rate = 0;  // samples per second
    std::vector<int16_t> samples;  // mono
};

// The voices offered: Mandarin (the default), Cantonese, American English.
inline const QString kMandarinVoice = QStringLiteral("cmn");
inline const QString kCantoneseVoice = QStringLiteral("yue");
inline const QString kEnglishVoice = QStringLiteral("en-us");
inline const QStringList kSpeechVoices{kMandarinVoice, kCantoneseVoice, kEnglishVoice};

// The voice for a text when none is asked for: English where every letter is a Latin one,
// Mandarin otherwise.
QString VoiceForText(const QString& text);

// Speaks `text` (UTF-8 inside) in `voice`, one of kSpeechVoices.
SpeechResult Speak(const QString& text, const QString& voice);

// What the plug-in exports: one function returning this table.
constexpr int kSpeechAbi = 1;
struct SpeechApi {
    int abi = kSpeechAbi;
    size_t resultSize = sizeof(SpeechResult);
    SpeechResult (*speak)(const QString& text, const QString& voice) = nullptr;

    bool IsOfThisBuild() const { return abi == kSpeechAbi && resultSize == sizeof(SpeechResult); }
};
#define ORVEL_SPEECH_ENTRY "OrvelSpeechApi"
inline const QString kSpeechPluginName = QStringLiteral("orvel-speech");
