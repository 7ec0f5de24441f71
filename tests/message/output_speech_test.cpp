/*
 * Runs TSpeechOutput against a scripted engine that logs its calls and reports the reading state
 * by signal, and, on request, once against the system's speech service. The tests hand the engine
 * over by unique_ptr and keep a raw pointer to read its log afterwards. The log is compared as a
 * whole, so a superfluous call fails a test just as a missing one does. State reaches
 * TSpeechOutput through speakingChanged, which is sent from inside say() and stop(), so the
 * scripted tests need no event loop.
 */
#include "support/TestTime.h"
#include "message/output/SpeechOutput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextToSpeech>
#include <QThread>

namespace {

// An engine that records what it is asked to do; reading "starts" at once and ends on finish().
class RecordingEngine : public TSpeechEngine
{
public:
    explicit RecordingEngine(QStringList names) : m_names(std::move(names)) {}
    QStringList voices() const override { return m_names; }
    void setVoice(int index) override { calls << QStringLiteral("voice %1").arg(index); }
    void say(const QString &text) override
    {
        calls << QStringLiteral("say ") + text;
        emit speakingChanged(true);
    }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    void stop() override
    {
        calls << QStringLiteral("stop");
        emit speakingChanged(false);
    }
    void finish() { emit speakingChanged(false); }
    QStringList calls;

private:
    QStringList m_names;
};

} // namespace

TEST(OutputSpeech, StartPauseResumeStop)
{
    auto owned = std::make_unique<RecordingEngine>(QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")});
    // Taken before the move, which empties owned; it stays valid only while speech holds the
    // engine.
    RecordingEngine *engine = owned.get();
    TSpeechOutput speech(std::move(owned));
    EXPECT_EQ(speech.LoadVoices().size(), 2);
    EXPECT_EQ(speech.currentVoice(), 0);

    speech.Stop(); // nothing is read: nothing happens
    // The control character U+0001 and the zero-width space U+200B are dropped before the engine
    // gets the text: the log below has "say Hallo Welt".
    speech.Speak(QStringLiteral("Hallo\x01 Welt\u200B"));
    EXPECT_TRUE(speech.speaking());
    speech.Pause();
    speech.Pause(); // already paused
    EXPECT_TRUE(speech.paused());
    speech.Speak(QStringLiteral("anderer Text")); // "Start" while paused continues
    EXPECT_FALSE(speech.paused());
    speech.Stop();
    EXPECT_FALSE(speech.speaking());
    speech.SelectVoice(1);
    speech.Speak(QStringLiteral("   ")); // nothing to read: only a resume
    // The early Stop, the second Pause and the blank Speak leave no entry here, and SelectVoice(1)
    // reaches the engine at once, without waiting for another reading.
    EXPECT_EQ(engine->calls, (QStringList{QStringLiteral("voice 0"), QStringLiteral("say Hallo Welt"),
                                          QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("stop"),
                                          QStringLiteral("voice 1")}));
}

TEST(OutputSpeech, NoVoicesAndBoundedText)
{
    TSpeechOutput none(std::make_unique<RecordingEngine>(QStringList{}));
    EXPECT_TRUE(none.LoadVoices().isEmpty());
    EXPECT_FALSE(none.hasVoices());
    EXPECT_EQ(none.currentVoice(), -1);
    TSpeechOutput noEngine(nullptr);
    EXPECT_TRUE(noEngine.LoadVoices().isEmpty());
    noEngine.Speak(QStringLiteral("x")); // no crash, nothing read
    EXPECT_FALSE(noEngine.speaking());

    auto owned = std::make_unique<RecordingEngine>(QStringList{QStringLiteral("v")});
    RecordingEngine *engine = owned.get();
    TSpeechOutput speech(std::move(owned));
    speech.Speak(QString(TSpeechOutput::kMaxChars + 500, u'a'));
    ASSERT_EQ(engine->calls.size(), 1);
    // The 4 is the length of "say ", so exactly kMaxChars of the kMaxChars + 500 characters
    // arrive.
    EXPECT_EQ(engine->calls.first().size(), 4 + TSpeechOutput::kMaxChars);
}

// One real run through Qt TextToSpeech with speech-dispatcher and espeak-ng, when they are installed.
TEST(OutputSpeech, SystemEngineReadsWithEspeak)
{
    // The speech service starts a daemon of its own that outlives the test: run by hand, not in every run.
    if (qEnvironmentVariable("TOLVAR_TEST_REAL_SPEECH") != QLatin1String("1"))
        GTEST_SKIP() << "set TOLVAR_TEST_REAL_SPEECH=1 for the run through speech-dispatcher and espeak-ng";
    if (QTextToSpeech::availableEngines().isEmpty())
        GTEST_SKIP() << "no speech engine plug-in installed";
    std::unique_ptr<TSpeechEngine> engine = CreateSystemSpeechEngine();
    if (!engine)
        GTEST_SKIP() << "the speech service does not answer";
    TSpeechOutput speech(std::move(engine));
    const QStringList voices = speech.LoadVoices();
    ASSERT_FALSE(voices.isEmpty());
    bool started = false;
    // Latches the state, since a short reading could start and end between two looks of the loop
    // below.
    QObject::connect(&speech, &TSpeechOutput::stateChanged, [&] { started = started || speech.speaking(); });
    speech.Speak(QStringLiteral("Guten Tag"));
    QElapsedTimer t;
    t.start();
    // The loop has to turn the event loop itself, so that a start reported through queued events
    // can arrive.
    while (!started && t.elapsed() < scaledMs(15000)) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_TRUE(started);
    speech.Stop();
}
