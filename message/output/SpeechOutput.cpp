/*
 * Reads texts aloud through a replaceable engine and keeps the voice list, the chosen voice and
 * the paused and speaking marks. An engine is either handed over at once or made by a factory on
 * first use; both ways end in adoptEngine, which ties the engine's signal to the marks. Every use
 * has to cope with a null engine.
 */
#include "message/output/SpeechOutput.h"

#include "platform/LateParts.h"

using CreateEngine = TSpeechEngine *(QObject *parent);

std::unique_ptr<TSpeechEngine> CreateSystemSpeechEngine(QObject *parent)
{
    // The engine and its library come with the late parts' module (message/output/media/).
    CreateEngine *create = LateParts::find<CreateEngine>(kSystemSpeechEngineName);
    return std::unique_ptr<TSpeechEngine>(create ? create(parent) : nullptr);
}

TSpeechOutput::TSpeechOutput(std::unique_ptr<TSpeechEngine> engine, QObject *parent) : QObject(parent)
{
    adoptEngine(std::move(engine));
}

TSpeechOutput::TSpeechOutput(EngineFactory factory, QObject *parent) : QObject(parent), m_factory(std::move(factory)) {}

TSpeechOutput::~TSpeechOutput() = default;

void TSpeechOutput::adoptEngine(std::unique_ptr<TSpeechEngine> engine)
{
    m_engine = std::move(engine);
    if (m_engine)
        connect(m_engine.get(), &TSpeechEngine::speakingChanged, this, [this](bool speaking) {
            // The marks are updated before stateChanged, so listeners read the new state. The end
            // of a text also clears a pause.
            m_speaking = speaking;
            if (!speaking)
                m_paused = false;
            emit stateChanged();
        });
}

void TSpeechOutput::ensureEngine()
{
    if (!m_factory)
        return;
    // The factory is emptied before it is called: readVoices leads through SelectVoice back into
    // this method, which must then return at once. The explicit null is needed because a
    // moved-from std::function has no specified content.
    const EngineFactory factory = std::move(m_factory);
    m_factory = nullptr;
    adoptEngine(factory());
    readVoices();
    emit voicesChanged();
}

// Reading the list again drops the user's choice and goes back to voice 0, or -1 without voices.
void TSpeechOutput::readVoices()
{
    m_voices = m_engine ? m_engine->voices() : QStringList();
    m_voice = -1;
    if (!m_voices.isEmpty())
        SelectVoice(0);
}

QStringList TSpeechOutput::LoadVoices()
{
    if (m_factory)
        ensureEngine();
    else
        readVoices();
    return m_voices;
}

void TSpeechOutput::SelectVoice(int index)
{
    ensureEngine();
    if (!m_engine || index < 0 || index >= m_voices.size())
        return;
    m_voice = index;
    m_engine->setVoice(index);
}

QString TSpeechOutput::PlainSpeechText(const QString &text)
{
    QString out;
    // The cut comes before the filter, so dropped characters count towards the limit. "a\r\nb"
    // becomes "a\nb"; invisible format characters such as the soft hyphen go too.
    const QStringView in = QStringView(text).left(kMaxChars);
    out.reserve(in.size());
    for (QChar c : in) {
        if (c == u'\n' || c == u'\t')
            out += c;
        else if (c == u'\r' || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        else
            out += c;
    }
    return out;
}

void TSpeechOutput::Speak(const QString &text)
{
    ensureEngine();
    if (!m_engine)
        return;
    const QString plain = PlainSpeechText(text).trimmed();
    // While paused, a new text is not read: the call only continues the old one.
    if (plain.isEmpty() || m_paused) {
        if (m_paused)
            m_engine->resume();
        m_paused = false;
        emit stateChanged();
        return;
    }
    m_engine->say(plain);
}

void TSpeechOutput::Pause()
{
    if (!m_engine || m_paused)
        return;
    m_engine->pause();
    // Set here because the engine's signal reports only the start and end of a text, not a pause.
    m_paused = true;
    emit stateChanged();
}

void TSpeechOutput::Stop()
{
    if (!m_engine || !m_speaking)
        return;
    m_engine->stop();
    m_paused = false;
    emit stateChanged();
}
