// The system's speech engine on Qt TextToSpeech, registered for CreateSystemSpeechEngine.
#include "message/output/SpeechOutput.h"
#include "platform/LateParts.h"

#include <QTextToSpeech>
#include <QVoice>

namespace {

// Wraps QTextToSpeech and reduces its states to one speaking flag; the voices are read once, so a
// setVoice index refers to the list that voices gave.
class QtSpeechEngine : public TSpeechEngine
{
public:
    QtSpeechEngine(QTextToSpeech *speech, QObject *parent) : TSpeechEngine(parent), m_speech(speech)
    {
        m_speech->setParent(this);
        m_voices = m_speech->availableVoices();
        connect(m_speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            // Paused still counts as speaking, so pause and resume emit nothing and
            // speakingChanged comes only when the flag flips.
            const bool speaking = state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused;
            if (speaking != m_speaking) {
                m_speaking = speaking;
                emit speakingChanged(speaking);
            }
        });
    }
    QStringList voices() const override
    {
        QStringList names;
        for (const QVoice &v : m_voices)
            names << QStringLiteral("%1 (%2)").arg(v.name(), QLocale::languageToString(v.locale().language()));
        return names;
    }
    void setVoice(int index) override
    {
        // An index outside the list, such as -1, leaves the current voice as it is.
        if (index >= 0 && index < m_voices.size())
            m_speech->setVoice(m_voices.at(index));
    }
    void say(const QString &text) override { m_speech->say(text); }
    void pause() override { m_speech->pause(); }
    void resume() override { m_speech->resume(); }
    void stop() override { m_speech->stop(); }

private:
    QTextToSpeech *m_speech;
    QList<QVoice> m_voices;
    bool m_speaking = false;
};

// Null when no engine is available or the one created starts in the error state; it has no parent
// until then and can simply be deleted.
TSpeechEngine *createSystemSpeechEngine(QObject *parent)
{
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    auto *speech = new QTextToSpeech;
    if (speech->state() == QTextToSpeech::Error) {
        delete speech;
        return nullptr;
    }
    return new QtSpeechEngine(speech, parent);
}

// The cast drops the function's type, so a changed signature is not noticed by the compiler here.
const LateParts::Registration g_speechRegistration(kSystemSpeechEngineName, reinterpret_cast<void *>(&createSystemSpeechEngine));

} // namespace
