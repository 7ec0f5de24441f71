#pragma once
// The main window's IMAP actions ("Synchronisieren", "Alle synchronisieren", "Synchronisieren und
// komprimieren", "Mail empfangen", "Eigenschaften", "Verbindung trennen", "IMAP Konto aktivieren"), the
// busy image of IMAP work, the expunge of the selected messages of a mailbox and the IMAP engine's
// results (synchronised, renamed, IDLE news).
#include "transport/imap/IMAPConnection.h"

#include <QObject>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class TfmBrisel;
class TTreeNode;

// The IMAP engine's ties to the window: the window and the shutdown's connection control handed to the
// engine, "IMAP Konto aktivieren" in the main menu, "Verbindung trennen", the short "Synchronisieren"
// and the synchronisation of a selected mailbox. Installed before the other action groups, so a folder
// change reaches the engine before their enabled states follow it.
void InstallImapRoutes(TfmBrisel *window);

class TImapActions : public QObject
{
    Q_OBJECT
public:
    explicit TImapActions(TfmBrisel *window);
    ~TImapActions() override;

    // Enables the actions for what is selected: a mailbox, an account root or neither.
    void UpdateActions();

    // "Synchronisieren" for the node: a mailbox is synchronised with the waiting page, an account root
    // runs "Alle synchronisieren".
    void Synchronise(TTreeNode *node);
    void SyncAll();
    // "Synchronisieren und  komprimieren": the mailbox's cache files go and it is loaded anew.
    bool NewSync();
    // "Mail empfangen": the selected message is fetched (IMAP) or read (local) again.
    void RetrieveComplete();
    // "Eigenschaften": the IMAP account panel, for a mailbox (1) or an account root (0).
    void Property();
    // Expunges the selected messages of the selected mailbox; false when none had a UID.
    bool IMAP_EXPUNGE_DIRECT();
    // "Verschieben" of the selected messages of the shown mailbox into a local folder: the same job as
    // the expunge, with the local copies going into the target instead of the trash (one disk barrier)
    // before the server removes them. False when nothing was started.
    bool MoveToLocalFolder(TTreeNode *source, TTreeNode *target);
    // The account table read anew: "IMAP Konto aktivieren" lists the IMAP accounts; the first build
    // activates the included ones.
    void BuildImapConnectMenu();
    void doActionMainIMAP(const QString &caption);
    // The busy display: 0 or more shows it, a negative value ends it.
    void SetBusy(int value);

    QLabel *busyImage() const { return m_busyImage; }

private:
    void install();
    void installHandlers();
    bool startExpunge(TTreeNode *node, const QString &moveTarget);
    void expungeResult();

    TfmBrisel *m_window;
    QLabel *m_busyImage = nullptr;
    struct Expunge
    {
        TTreeNode *node = nullptr;
        std::vector<TImapTempRecord9> records;
        QString moveTarget; // a move's local folder (file base name)
        bool movedOn = false; // the list moved on at the start; the next 705 is the result
        const TMIdx *movedTo = nullptr; // the entry it moved on to (compared, never read)
    };
    // The expunge whose result is still to come; set when it starts, taken by its result.
    std::optional<Expunge> m_expunge;
    bool m_expungeStarting = false;
    bool m_firstImapBuild = true;
};
