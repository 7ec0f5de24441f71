#include "message/output/SpeechOutput.h"

#include <QTextToSpeech>
#include <QVoice>

namespace {

class QtSpeechEngine : public TSpeechEngine
{
public:
    QtSpeechEngine(QTextToSpeech *speech, QObject *parent) : TSpeechEngine(parent), m_speech(speech)
    {
        m_speech->setParent(this);
        m_voices = m_speech->availableVoices();
        connect(m_speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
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

} // namespace

std::unique_ptr<TSpeechEngine> CreateSystemSpeechEngine(QObject *parent)
{
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    auto *speech = new QTextToSpeech;
    if (speech->state() == QTextToSpeech::Error) {
        delete speech;
        return nullptr;
    }
    return std::make_unique<QtSpeechEngine>(speech, parent);
}

TSpeechOutput::TSpeechOutput(std::unique_ptr<TSpeechEngine> engine, QObject *parent)
    : QObject(parent), m_engine(std::move(engine))
{
    if (m_engine)
        connect(m_engine.get(), &TSpeechEngine::speakingChanged, this, [this](bool speaking) {
            m_speaking = speaking;
            if (!speaking)
                m_paused = false;
            emit stateChanged();
        });
}

TSpeechOutput::~TSpeechOutput() = default;

QStringList TSpeechOutput::LoadVoices()
{
    m_voices = m_engine ? m_engine->voices() : QStringList();
    m_voice = -1;
    if (!m_voices.isEmpty())
        SelectVoice(0);
    return m_voices;
}

void TSpeechOutput::SelectVoice(int index)
{
    if (!m_engine || index < 0 || index >= m_voices.size())
        return;
    m_voice = index;
    m_engine->setVoice(index);
}

QString TSpeechOutput::PlainSpeechText(const QString &text)
{
    QString out;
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
    if (!m_engine)
        return;
    const QString plain = PlainSpeechText(text).trimmed();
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
