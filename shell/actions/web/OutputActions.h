#pragma once
// The main window's output actions: "Drucken" and "Druckvorschau" of the shown message, "Quelltext"
// (the raw message), reading aloud ("Text vorlesen", "Vorlesen pausieren", "Vorlesen beenden", the voice
// menu "Sprache", window-message codes 665 and 666) and the translation panel.
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TfmBrisel;
class TSpeechOutput;
class TSpeechEngine;
namespace Platform {
class WebView;
}

#include <memory>

class TOutputActions : public QObject
{
    Q_OBJECT
public:
    // engine null: the system's speech engine (none when the system has none).
    explicit TOutputActions(TfmBrisel *window, std::unique_ptr<TSpeechEngine> engine = nullptr);
    ~TOutputActions() override;

    void PrintShownMail(bool preview);
    void ShowRawMail();
    // The text to read: the trimmed selection of the shown view, else its whole text.
    QString GetTextToSpeak() const;
    void LoadVoices();
    // The voice menu from the voices read so far.
    void FillVoiceMenu();
    // The four voice actions enabled exactly when a message is shown.
    void SetVoiceActionsVisible(bool visible);
    void UpdateActions();
    void ShowTranslation();

    TSpeechOutput *speech() const { return m_speech; }
    QMenu *StickyPMVoice = nullptr;
    QAction *cVoiceStart = nullptr;
    QAction *cVoicePause = nullptr;
    QAction *cVoiceStop = nullptr;
    QAction *cVoiceGet = nullptr;
    QAction *cTranslate = nullptr;

private:
    // The message the actions work on: the message page in front, else the preview's message.
    bool messageShown() const;
    Platform::WebView *shownView() const;
    QAction *windowAction(const char *name) const;

    TfmBrisel *m_window;
    TSpeechOutput *m_speech = nullptr;
};

// Wires the actions into the main window (after the preview pane exists).
TOutputActions *InstallOutputActions(TfmBrisel *window);
