// The speech plug-in: espeak-ng behind one exported function.
#include <espeak-ng/speak_lib.h>

#include <QtGlobal>
#include <mutex>

#include "Speech.h"

namespace {

// espeak-ng keeps its voice, buffers and callback in globals: one synthesis at a time.
std::mutex speaking;

// Called by espeak-ng with one block of sound after another while espeak_Synth runs. `user_data`
// is the pointer given to espeak_Synth, here the samples of the result being built. The closing
// call has no `wav` and adds nothing; returning 0 lets the synthesis go on.
int KeepSamples(short* wav, int count, espeak_EVENT* events) {
    auto* samples = static_cast<std::vector<int16_t>*>(events && events->user_data ? events->user_data : nullptr);
    if (samples && wav && count > 0) samples->insert(samples->end(), wav, wav + count);
    return 0;
}

// The library once per process; its rate, or a negative number when it cannot be had.
int Initialise() {
    // A failure is kept like a success: later calls get the same negative number without another
    // try.
    static const int rate = [] {
        // Without the DONT_EXIT flag espeak-ng would end the whole process when its data is
        // missing. Synchronous output means that espeak_Synth returns after the callback has had
        // all the sound.
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r > 0) espeak_SetSynthCallback(KeepSamples);
        return r;
    }();
    return rate;
}

SpeechResult SpeakWithEspeak(const QString& text, const QString& voice) {
    // Held until the return, since the voice set below must still be the current one during the
    // synthesis.
    const std::lock_guard<std::mutex> lock(speaking);
    SpeechResult result;
    result.rate = Initialise();
    if (result.rate <= 0) {
        result.error = SpeechError::kNoSpeech;
        result.detail = QStringLiteral("espeak-ng could not be initialised");
        return result;
    }
    const QByteArray name = voice.toUtf8();
    if (espeak_SetVoiceByName(name.constData()) != EE_OK) {
        result.error = SpeechError::kNoVoice;
        return result;
    }
    const QByteArray utf8 = text.toUtf8();
    // The size includes the terminating zero, hence the + 1.
    const espeak_ERROR status = espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER,
                                             0, espeakCHARS_UTF8, nullptr, &result.samples);
    if (status != EE_OK) {
        result.error = SpeechError::kFailed;
        result.detail = QStringLiteral("espeak_Synth failed (%1)").arg(static_cast<int>(status));
    } else if (result.samples.empty()) {
        result.error = SpeechError::kNothing;
    }
    return result;
}

}  // namespace

extern "C" Q_DECL_EXPORT const SpeechApi* OrvelSpeechApi() {
    // Static, so the pointer stays valid after the return. The defaults of SpeechApi fill in the
    // ABI number and result size this plug-in was built with, for IsOfThisBuild to compare.
    static const SpeechApi api = [] {
        SpeechApi table;
        table.speak = &SpeakWithEspeak;
        return table;
    }();
    return &api;
}
