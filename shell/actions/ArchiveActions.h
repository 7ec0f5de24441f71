#pragma once
// "In Archivordner" of the main window: the selected messages of a local folder move in the background
// into the local folder "Archivordner"; those of an IMAP mailbox go, as the account's archive settings
// say, into its archive mailbox on the server, into "Archivordner", or both.
#include <QObject>
#include <QPointer>
#include <QItemSelectionModel>

#include "transport/imap/IMAPConnection.h"

#include <vector>

class TfmBrisel;
class TTreeNode;

class TArchiveActions : public QObject
{
    Q_OBJECT
public:
    explicit TArchiveActions(TfmBrisel *window); // a child of the window
    ~TArchiveActions() override;

    void cInFolderArchiv9Execute();
    // The first folder below "Ablage" with this name (ignoring case); else a new, empty one there.
    static TTreeNode *FindOrAddArchiveFolder(const QString &name);
    // Enabled for a selected message of a mail folder.
    void UpdateActions();

private:
    void archiveImap(TTreeNode *node);
    // The rows of the messages a server archive move took away leave the list.
    void serverArchiveDone(TTreeNode *node, const std::vector<TImapTempRecord9> &records);

    TfmBrisel *m_window;
    QPointer<QItemSelectionModel> m_selection;
};
