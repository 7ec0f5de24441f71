#pragma once
// "Löschen", "Sofort löschen" and "Widerrufen" of the main window: the selected messages of a local
// folder go to "gelöschte Mails" (for good there, or with "Sofort löschen"); an IMAP mailbox expunges.
//
// A message moved to "gelöschte Mails" is marked deleted in its folder only once its copy is on disk:
// the rows leave the list at once, and come back with a message when the copy fails.
#include <QObject>
#include <QPointer>
#include <QItemSelectionModel>

#include <vector>

class QAction;
class TfmBrisel;
class TTreeNode;

class TDeleteActions : public QObject
{
    Q_OBJECT
public:
    explicit TDeleteActions(TfmBrisel *window); // a child of the window
    ~TDeleteActions() override;

    void DeleteExecute();       // "Löschen"
    void DeleteDirectExecute(); // "Sofort löschen"
    void WiderrufenExecute();   // "Widerrufen"
    // The question before a delete; false when the user answered No.
    bool DeleteDlgExit();
    // Deletes the selected messages of the selected folder (direct: without a copy). True.
    bool DeleteSelectedMail(bool direct);
    // "Löschen" and "Sofort löschen" need a selected message of a mail folder ("Sofort löschen" not in
    // an IMAP mailbox).
    void UpdateActions();
    // "Widerrufen" enabled while there is something to undo, hidden in IMAP mailboxes.
    void UpdateUndoAction();

private:
    void runDelete(bool direct);
    bool screenBusy() const;

    TfmBrisel *m_window;
    QAction *m_undo = nullptr;
    QPointer<QItemSelectionModel> m_selection;
};
