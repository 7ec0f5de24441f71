#pragma once
// "Übersetzen": the translation panel, created once and kept for the run. It docks at the right edge of
// the panel its opener passes, translates the source text through the service (asynchronously, with
// "Abbrechen") and hands texts to the main window for reading aloud. Nothing is sent before the user has
// agreed once; without service address and key the panel stays disabled and says why.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolBar;
class TTranslatorClient;

class TfmXEDialogGoogleTranslate : public QWidget
{
    Q_OBJECT
public:
    // The panel of the run (created on first use); the service settings are read each time.
    static TfmXEDialogGoogleTranslate *instance();
    ~TfmXEDialogGoogleTranslate() override;

    // Puts text into "Sprachquelle", docks into host at its right edge (a row layout or a side-by-side
    // splitter; any other host gets it as a tool window), shows it and translates.
    void ShowWithText(const QString &text, QWidget *host);
    // "Start".
    void Translate();
    // "Sprechen": the selection of the active page's edit, else its whole text.
    QString TextToSpeak() const;
    // Stores the list indexes when they differ from the stored ones ("Speech" of the option file).
    void StoreLanguages();
    // Reads the service address and key of the installation and enables the panel accordingly.
    void ReadService();
    TTranslatorClient *client() const { return m_client; }

    QToolBar *ToolBar = nullptr;
    QComboBox *CBSource = nullptr;
    QComboBox *CBDest = nullptr;
    QPushButton *BtnStart = nullptr;
    QPushButton *BtnSpeak = nullptr;
    QPushButton *BtnStop = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *LInfo = nullptr;
    QTabWidget *AdvOP = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QTextEdit *RichEdit2 = nullptr;

signals:
    void translationEnded(bool ok);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    TfmXEDialogGoogleTranslate();
    bool askConsent();
    void setBusy(bool busy);
    QTextEdit *activeEdit() const;

    TTranslatorClient *m_client;
    QString m_disabledReason;
};

// Whether the user agreed to send texts to the translation service (stored in the option file).
bool TranslationConsentGiven();
void SetTranslationConsent(bool given);
