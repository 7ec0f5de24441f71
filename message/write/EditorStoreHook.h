#pragma once
// Where an editor hands its document to be stored or sent. The editor window only takes the snapshot
// and reacts to the answer; building, the checks before sending, filing into "Entwurf" or "Ausgang"
// and the send itself belong to the message assembly, which installs its handler here at start-up.
#include "message/compose/MailDocument.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TTreeNode;

// Where the message came from and what storing it must do to that source. The editor lives on after
// the action that opened it: the folder is held weakly and is gone (null) once it was removed, archived
// or its tree freed.
struct TEditorSourceRef
{
    bool stored = false;          // a stored draft or outbox message, replaced when stored again or sent
    qint32 recordPosition = -1;
    int mode = 0;                 // 0 new, 1 answer, 2 answer to all, 3 forward, 4 answer with a template
    int listImage = -1;           // 36 answered (1, 2, 4), 49 forwarded (3)

    void setFolder(TTreeNode *node);
    // The folder while its data lives (main thread), else null.
    TTreeNode *folder() const;

private:
    TTreeNode *m_folder = nullptr;
    std::weak_ptr<const char> m_folderLife;
};

enum class TEditorTarget { Drafts, Outbox, Send };

enum class TEditorStoreResult {
    Done,     // stored (Drafts, Outbox) or handed to the sender (Send: the result arrives later)
    Refused,  // a check said no and told the user; nothing was written
    Failed,   // an error; nothing was written
};

struct TEditorStoreRequest
{
    TMailDocument document;
    TEditorSourceRef *source = nullptr; // the handler updates it (a stored copy's new position)
    TEditorTarget target = TEditorTarget::Drafts;
    QWidget *window = nullptr;          // owner of questions and messages
    bool askSubject = true;             // false for the close question's outbox store
    QString error;                      // set by the handler on Failed
};

using TEditorStoreHandler = std::function<TEditorStoreResult(TEditorStoreRequest &request)>;

// Installed by the message assembly at start-up; an empty handler removes it.
void SetEditorStoreHandler(TEditorStoreHandler handler);
bool HasEditorStoreHandler();
// Runs the installed handler; without one nothing is stored and the answer is Failed.
TEditorStoreResult StoreEditorDocument(TEditorStoreRequest &request);

// Sends in progress from any editor: an editor that closes takes back only its own.
int EditorSendsRunning();
void EditorSendStarted();
void EditorSendEnded();

// The template picker of the message assembly: a filled template for the source message lines (a new
// mail passes "From:" and the standard address), empty when cancelled or none. Without a picker the
// template actions say so and open nothing.
using TEditorTemplatePicker = std::function<QString(QWidget *owner, const QByteArray &sourceLines)>;
void SetEditorTemplatePicker(TEditorTemplatePicker picker);
TEditorTemplatePicker EditorTemplatePicker();
