#pragma once
// Reading aloud: the main window's voice, its voice list and the paused and speaking marks. The engine
// sits behind a small interface so that the logic runs without a speech system; the real one is Qt
// TextToSpeech (speech-dispatcher with espeak-ng on Linux).
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

class TSpeechEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Descriptions of the installed voices, in the engine's order.
    virtual QStringList voices() const = 0;
    virtual void setVoice(int index) = 0;
    // Starts reading asynchronously (returns at once).
    virtual void say(const QString &text) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;

signals:
    // The engine started (true) or ended (false) reading a text.
    void speakingChanged(bool speaking);
};

// The engine of Qt TextToSpeech, or null when the system has none (no plug-in, no speech service, the
// late parts' module missing). Its library is loaded with the first call.
std::unique_ptr<TSpeechEngine> CreateSystemSpeechEngine(QObject *parent = nullptr);
inline constexpr const char *kSystemSpeechEngineName = "SystemSpeechEngine";

class TSpeechOutput : public QObject
{
    Q_OBJECT
public:
    // The longest text read at once (characters); longer texts are cut.
    static constexpr qsizetype kMaxChars = 200000;

    using EngineFactory = std::function<std::unique_ptr<TSpeechEngine>()>;

    explicit TSpeechOutput(std::unique_ptr<TSpeechEngine> engine, QObject *parent = nullptr);
    // The engine is made by the factory at the first use (reading, the voice list): the system's speech
    // service starts only for a user who has something read aloud.
    explicit TSpeechOutput(EngineFactory factory, QObject *parent = nullptr);
    explicit TSpeechOutput(std::nullptr_t, QObject *parent = nullptr)
        : TSpeechOutput(std::unique_ptr<TSpeechEngine>(), parent)
    {
    }
    ~TSpeechOutput() override;

    // False until the engine has been asked for (no speech service started yet).
    bool engineMade() const { return !m_factory; }
    // Voices may be there: before the first use that is not known yet.
    bool mayHaveVoices() const { return m_factory || hasVoices(); }

    // The voices, the first one chosen (the engine made now if it was not yet); empty without engine.
    QStringList LoadVoices();
    QStringList voiceList() const { return m_voices; }
    int currentVoice() const { return m_voice; }
    void SelectVoice(int index);
    bool hasVoices() const { return !m_voices.isEmpty(); }

    // Resumes when paused or when text is empty; else reads the text (plain, bounded) asynchronously.
    void Speak(const QString &text);
    void Pause();
    void Stop();

    bool paused() const { return m_paused; }
    bool speaking() const { return m_speaking; }
    TSpeechEngine *engine() const { return m_engine.get(); }

    // The text as it is read: controls other than line ends removed, at most kMaxChars.
    static QString PlainSpeechText(const QString &text);

signals:
    void stateChanged();
    // The engine made at the first use has read its voices.
    void voicesChanged();

private:
    // Makes the engine once and loads its voices.
    void ensureEngine();
    void readVoices();
    void adoptEngine(std::unique_ptr<TSpeechEngine> engine);

    EngineFactory m_factory;
    std::unique_ptr<TSpeechEngine> m_engine;
    QStringList m_voices;
    int m_voice = -1;
    bool m_paused = false;
    bool m_speaking = false;
};
