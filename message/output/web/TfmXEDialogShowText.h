#pragma once
// "Rohmail": a plain-text window for a message's raw source, a log, a text file, a given text or a
// downloaded text, with search, word wrap, saving, printing, a DNS look-up and a blacklist check.
#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QTextEdit;
class TFindDialog;
class QToolBar;
template <typename T> class QFutureWatcher;
struct TBlacklistResult;

class TfmXEDialogShowText : public QWidget
{
    Q_OBJECT
public:
    explicit TfmXEDialogShowText(QWidget *owner);
    ~TfmXEDialogShowText() override;

    // The text and where it came from. original, when given, is what "Speichern unter..." writes while
    // the text is unedited; fileName is what "Text leeren" empties, and only when clearable.
    void setContent(const QString &text, const QByteArray &original, const QString &fileName, bool clearable);
    void setReadOnly(bool readOnly);
    bool isModified() const;
    QString fileName() const { return m_fileName; }

    // "Speichern unter..." without its dialog; false when the file could not be written.
    bool SaveToFile(const QString &path);
    // "Text leeren": true when the file was emptied (and the window closes).
    bool ClearText();
    // "Blacklist prüfen" against the zones of iniPath (default: "spam_default.ini" beside the program,
    // or the built-in list without it).
    void CheckBlacklist(const QString &iniPath = QString());
    void setBlacklistTimeout(int seconds) { m_blacklistTimeout = seconds; }
    QString lastBlacklistMessage() const { return m_blacklistMessage; }

    QTextEdit *MemoRaw = nullptr;
    QToolBar *ToolBar = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *aWordWrap = nullptr;
    QAction *aFind = nullptr;
    TFindDialog *FindDialog1 = nullptr; // made on first use, kept open between searches
    QAction *aPrint = nullptr;
    QAction *aPreview = nullptr;
    QAction *aSaveAs = nullptr;
    QAction *aClear = nullptr;
    QAction *aDnsQuery = nullptr;
    QAction *aBlacklist = nullptr;

signals:
    void blacklistChecked(const QString &message);

protected:
    // Keeps the size and position in FormSize9.ini of the mail folder.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void saveAs();
    void find();
    void print(bool preview);
    void dnsQuery();
    void blacklistDone();
    void openLinkAt(const QPoint &pos);

    QByteArray m_original;
    bool m_hasOriginal = false;
    QString m_fileName;
    bool m_clearable = false;
    QString m_lastFind;
    int m_blacklistTimeout = 10;
    QString m_blacklistMessage;
    QFutureWatcher<TBlacklistResult> *m_blacklistWatcher = nullptr;
};

// Entry functions; each returns the window or null (nothing shown).
// A file, read-only; null when it does not exist.
TfmXEDialogShowText *ShowTextFile(QWidget *owner, const QString &file);
// A text; when clearable the window's "Text leeren" may empty fileName.
TfmXEDialogShowText *ShowText(QWidget *owner, const QString &caption, const QString &text, bool readOnly,
                              const QString &fileName, bool clearable = false);
// Bytes such as a record's raw message, shown unmodified; saved as they are.
TfmXEDialogShowText *ShowTextStream(QWidget *owner, const QString &caption, const QByteArray &bytes);
// Downloads the address (basic authentication from the installation's settings "HistoryUser",
// "HistoryPassword") and shows it as "History" when the answer is below 400 and not empty.
void ShowDownloadedHistory(const QString &address);
// The same with the given credentials (the update server's).
void ShowDownloadedHistory(const QString &address, const QString &user, const QString &password);
