#pragma once
// Storing and sending from one editor, headless: the editor window hands a document snapshot and acts
// on the outcome (close, stay open, restore). The user's text is never lost: a new copy is built and
// appended durably before the old one is deleted, and a draft is deleted after "Senden" only when the
// sending library answered success and the sent copy was filed.
#include "message/compose/MailDocument.h"
#include "message/compose/TWriteToMsg.h"
#include "platform/WindowMessages.h"
#include "store/MailFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class TTreeNode;
struct TSendShared;

enum class TStoreTarget { Outbox = 1, Drafts = 2 };

struct TStoreOutcome
{
    bool ok = false;
    QString error;           // German text, already shown through the service hook when not empty
    TTreeNode *folder = nullptr; // the folder the copy went to (for WM_MAINCOMMAND 413)
    qint32 position = -1;
    QStringList warnings;    // build warnings (characters the charset cannot hold)
};

// What the editor window does after a send reply.
enum class TSendReplyAction {
    None,    // nothing (code 0, or a log line)
    Close,   // sent (with or without a filed copy): the window closes
    Restore, // failed: show the window again with its text (WM_MAINCOMMAND 521 was posted for codes other than 12)
};

class TEditorStore
{
public:
    // editorWindow receives the library's reply (copy-data 100); mainWindow gets the busy and folder
    // messages. Both may be 0 in tests.
    TEditorStore(Platform::WindowHandle editorWindow, Platform::WindowHandle mainWindow);
    ~TEditorStore();

    // The message the editor was opened from: a stored copy (outbox or drafts) replaced by the next
    // store, or the answered/forwarded message (answerMode 1-3) marked when stored into the outbox.
    void SetOrigin(const TMailOrigin &origin, bool stored);
    // The Message-ID of a stored copy opened again ("<id>" or "id"): it is sent under that one, so that
    // the journal of an earlier try still applies.
    void SetMessageId(const QString &messageId);

    // "Ausgang", "Entwurf", "Speichern", autosave: build, append durably, then delete the previous copy
    // of this editor. Refused (ok false, nothing changed) while a send is running, for an invalid
    // snapshot, and for the outbox when S/MIME is asked for.
    TStoreOutcome SaveToFolder(const TMailDocument &doc, TStoreTarget target);

    // "Senden" after the window's checks: writes the hand-over files and starts the send thread, which
    // stores the message as a draft, builds it and sends it; the window then minimises until the reply.
    // A draft or a build that fails there ends the send before anything goes out: its error is shown
    // and the reply is Restore. Anything else: nothing was started, the reason was shown, the window
    // stays as it is. MissingCertificate: the window unchecks "Verschlüsseln (S/MIME)" (the user may
    // send again without).
    enum class SendStart { Started, NotStarted, MissingCertificate };
    SendStart StartSend(const TMailDocument &doc);
    // Called on the window's thread once the send thread has stored the draft (StoredCopy() names it).
    std::function<void()> onDraftStored;
    // Takes the stored draft from the send thread, once; the send thread calls it through the event loop.
    void takeDraft();
    // The library's reply (copy-data 100): code and its zero-terminated 8-bit text.
    TSendReplyAction HandleSendResult(int code, const QByteArray &text);
    // Called when the send thread has ended: no reply by then is a failure, logged and shown; Restore.
    // None when a reply came. The store watches the thread itself and calls onSendEnded with this
    // result when it is set.
    TSendReplyAction SendThreadEnded();
    std::function<void(TSendReplyAction)> onSendEnded;

    // A send is running: autosave and the window's actions wait.
    bool SendRunning() const { return m_sending; }
    bool SendThreadFinished() const;
    // The last copy this editor stored (drafts or outbox), invalid when none.
    const TMailOrigin &StoredCopy() const { return m_stored; }

private:
    // The main window goes to the folder stored into.
    TStoreOutcome storeCopy(const TMailDocument &doc, TStoreTarget target);
    bool deleteStoredCopy();
    void busyOff();
    void takeSharedFiles();

    Platform::WindowHandle m_editor = 0, m_main = 0;
    TMailOrigin m_stored;   // the copy to replace on the next store
    TMailOrigin m_answered; // the message answered or forwarded
    bool m_sending = false, m_replied = false, m_hasAttachments = false;
    QString m_accountName;
    QString m_sendFile;
    TTreeNode *m_draftsNode = nullptr, *m_previousNode = nullptr; // folders to count again once the draft is stored
    QString m_messageId; // the Message-ID of this editor's message once it was sent or stored for sending
    struct Watch;
    std::unique_ptr<Watch> m_watch;
    std::shared_ptr<TSendShared> m_shared;
    TWriteToMsg m_builder;
};

// Filings of sent copies still running (tests and the close guard wait for 0).
extern std::atomic<int> EditorFilingRunning;

// "CheckRecipientKeys": the first address of To, Cc and Bcc without a recipient certificate, empty when
// every one has one. verify is the library's check (SMIMECertVerify with flag false by default).
QString FirstAddressWithoutCertificate(const TMailDocument &doc, bool (*verify)(const QString &, bool) = nullptr);
