// The programs' side of the speech plug-in: loaded on the first text spoken.
#include "Plugin.h"
#include "Speech.h"

// Digits, spaces and punctuation do not count: "Room 5" is English, "5" alone Mandarin. One letter
// of another script decides for Mandarin at once.
QString VoiceForText(const QString& text) {
    bool anyLetter = false;
    for (const QChar c : text) {
        if (!c.isLetter()) continue;
        if (c.script() != QChar::Script_Latin) return kMandarinVoice;
        anyLetter = true;
    }
    return anyLetter ? kEnglishVoice : kMandarinVoice;
}

SpeechResult Speak(const QString& text, const QString& voice) {
    // Loaded once per process; a failed load is kept too, and each later call returns its error.
    static const LoadedPlugin<SpeechApi> loaded = LoadPlugin<SpeechApi>(kSpeechPluginName, ORVEL_SPEECH_ENTRY);
    if (!loaded.api) {
        SpeechResult none;
        none.error = SpeechError::kNoSpeech;
        none.detail = loaded.error;
        return none;
    }
    return loaded.api->speak(text, voice);
}
