#pragma once
// The records and the few globals that every subsystem shares: the account table, the folder-tree node
// data and its special folders, the data objects of the message and attachment lists, the files of the
// user's mail folder, list texts for dates and sizes, status texts for the main window and the message
// key made from a SHA-1 digest. Plain data and free functions: nothing here starts a thread or locks.
//
// Paths returned here use '/' and folders end with '/'.
//
// Threads: only the main thread writes these globals (Konten also by the account dialogs and loaders,
// which run on the main thread); workers read them without locks.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/FolderTree.h"

class QWidget;
class QThread;
class TMailList;       // the message list of the main window (store/shell)
class TMailIndex;      // folder index (store)
class TIMAPConnection; // IMAP connection shared by the nodes of one account (transport)
struct TMIdx;          // one folder-index entry (store)
typedef struct _GMimeMessage GMimeMessage;

// ---------------------------------------------------------------------------------------------------
// Accounts

// One mail account. The field names are the attribute names of the accounts file; port numbers are
// text, as stored.
struct TKonto
{
    QString LegacyText1;   // only from the older record-file accounts file (its field 2)
    QString LegacyText2;   // the same for its field 3
    QString AccountName;   // key of KontoIndex and of the account's folder node
    QString HostIMAP;
    QString HostIMAPPort;
    QString CapabilitiesIMAP; // written to the accounts file, never read back
    QString HostPop3;
    QString HostPop3Port;
    QString CapabilitiesPOP3;
    QString HostSMTP;
    QString HostSMTPPort;
    QString CapabilitiesSMTP;
    QString Address;       // the account's e-mail address
    QString SignOn;        // display name of the sender
    QString Username;
    QString Password;      // plain in memory, scrambled in the file
    bool Standard = false; // the default sending account
    bool Include = false;  // take part when all accounts are received
    bool DoAuth = false;
    bool DoAuthOther = false; // SMTP uses AuthUsername/AuthPassword instead of the login
    QString AuthUsername;
    QString AuthPassword;
    QString AddressReplyTo;
    bool LeaveOnServer = false;
    bool DoAPOP = false;
    bool DoTLS_SMTP = false;
    bool DoTLS_POP = false;   // also used for IMAP accounts
    quint8 ServerType = 0;    // 1 IMAP, 0 POP3
    QString SessionPassword;  // typed in for this run only; never written anywhere
    bool DoProtocol = false;
    QDateTime NextReceive;    // invalid = none (0)
    bool OwnCertImported = false; // set at run time, cleared on every load, never stored
    bool PermanentSign = false;
    bool PermanentEncrypt = false;
    qint32 ArchiveDest = 0;   // 0 to 2
    bool ArchiveMove = true;
    bool Idle = true;
    // How TLS begins when the TLS flag is on: "implicit" (on connecting) or "starttls" (STARTTLS/STLS,
    // required); set by the wizards, the detection and the account test. Empty in files written
    // before it was kept: then the port decides as it did then. Incoming server and SMTP.
    QString TLSModeIn;
    QString TLSModeSMTP;
    // SHA-256 fingerprints (hex pairs joined by ":"), separated by blanks, of server certificates the
    // user chose to trust for this account although the check refused them.
    QString TrustedCertificates;
};

using KontenTyp = std::vector<TKonto>;
// The account table of the current user, indexed from 0; rebuilt whole by the loaders, so keep no
// references to elements across a reload.
extern KontenTyp Konten;
// The master password of the encrypted accounts file for this run (empty until asked).
extern QString MasterPassword;
// The account table was read from an encrypted file.
extern bool KontenEncrypted;

// ---------------------------------------------------------------------------------------------------
// Folder tree

// One entry of the special folder table.
struct TNodesRec
{
    qint32 ImageIndex;
    qint32 SelectedIndex;
    QStringView Caption; // caption = store file base name
};
// "lokale Ordner" at the top, then "Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails",
// "Entwurf", "Ablage" as its children.
extern const std::array<TNodesRec, 7> SpecialFolderTable;

// Data object of every folder-tree node. Created only by NewOrdnerData; owned by its TTreeNode.
// The unnamed fields of the old layout carry names chosen by their users (store, IMAP).
class TOrdnerData
{
public:
    QString sFileName;         // store file base name in the mail root (kept-out nodes: full path)
    QString sOrgText;          // the folder's own name (the caption may be a translation)
    QDateTime Created;
    QDateTime Changed;         // creation and rename
    qint32 iRead = 0;          // messages that are not new
    qint32 iCount = 0;         // messages
    bool bEnCrypted = false;   // the store file is encrypted with a folder password
    bool bExpanded = true;
    QString Mailbox;           // IMAP mailbox name
    bool Active = true;        // IMAP: takes part in synchronisation
    bool FirstSync = false;    // IMAP: next synchronisation is the first
    quint8 SyncStatus = 0;     // IMAP: 0 headers only, 1 whole messages
    bool GetSize = false;      // IMAP: fetch message sizes
    TIMAPConnection *Connection = nullptr; // not owned
    bool NeedsSync = true;     // IMAP: mailbox list or messages must be fetched again
    bool bImap = false;        // node belongs to an account's folder tree
    QString FolderPassword;    // at most 30 characters; kept between operations
    QString SpareShort;        // at most 68 characters; cleared, no other use
    std::array<bool, 6> ViewSwitches{false, false, false, false, true, false};
    TMailIndex *MailIndex = nullptr; // while loaded; its owner is the store
    std::atomic<quint8> Busy{0};     // taken and released only through the store's folder lock
    bool Selected = false;     // chosen for an operation (archiving)
    bool ArchivedFolder = false;
    bool KeptOut = false;      // backup view: sFileName is a full path; not written to the tree file
    qint32 iISort = 0;         // sort column of the folder's list
    qint32 iIPeriod = 0;       // index into PeriodDays
    bool NotSaved = false;     // not written to the tree file, hides its mark menus
    QString LastShownUid;
    QString SpareText;
    QThread *Thread = nullptr; // the worker currently running on this folder
    bool ReadOnly = false;
    bool SentMark = false;     // an IMAP mailbox named like a sent folder: lists recipients (set on selection)
    // Lives as long as this data: a record that outlives its folder (the undo of a delete) holds it weakly
    // and so knows the folder is gone, even when new data takes the same address.
    const std::shared_ptr<const char> Life = std::make_shared<const char>(0);

private:
    TOrdnerData() = default;
    friend TOrdnerData *NewOrdnerData();
};

// The node data of a folder-tree node; null for none.
inline TOrdnerData *OrdnerDataOf(const TTreeNode *node)
{
    return node ? node->data() : nullptr;
}

// Special folders: nil until the main window has loaded the folder tree (tree positions 0 to 6).
extern TTreeNode *NodeLocalFolders;
extern TTreeNode *NodeInbox;
extern TTreeNode *NodeOutbox;
extern TTreeNode *NodeSent;
extern TTreeNode *NodeDeleted;
extern TTreeNode *NodeDrafts;
extern TTreeNode *NodeAblage;
// The top-level nodes of restored archives and of backups; nil until the main window adds them.
extern TTreeNode *NodeArchivedFolders;
extern TTreeNode *NodeBackupFolders;

// Published once by the main window at its creation.
extern TFolderTree *FolderTree; // the folder tree (the main window shows it)
extern TMailList *MailList;     // the message list (defined by its owner)
extern QWidget *MainPager;      // the tabbed content area

// ---------------------------------------------------------------------------------------------------
// List item data

// Data object of every message-list item.
class THeadersData
{
public:
    THeadersData();
    ~THeadersData(); // frees the parsed message
    THeadersData(const THeadersData &) = delete;
    THeadersData &operator=(const THeadersData &) = delete;

    QString Key;             // first ten characters of the subject, then the Message-ID
    QString Uid;             // IMAP UID of the index entry; empty for a message just filed by the editor
    QByteArray Lines;        // the raw message (CRLF lines), never decoded as a whole
    GMimeMessage *Message = nullptr; // the parsed message, owned (empty until loaded)
    qint32 Position = -1;    // record position in the folder file; -1 no stored record
    bool Loaded = false;     // the message lines have been read
    bool OpenInWindow = false;
    bool AttachListFilled = false;
    qint32 Mark = 0;         // 0 none, 1 to 6 colour label, -1 note mark
    QWidget *NoteWindow = nullptr; // the item's open note window
    TMIdx *IndexEntry = nullptr;
    std::array<quint8, 4> Bytes{0, 0, 2, 0};
    qint32 Value = 0;
    qint32 Serial = 0;       // position in the list plus one
    quint16 Flags = 0;       // status word; the low nine bits are the status byte

    void setMessage(GMimeMessage *message); // takes a reference's ownership, frees the previous one
};

// Data object of an attachment-list item.
struct TAttachData
{
    QString FilePath;  // the attachment on disk
    QString ContentId; // without angle brackets; empty for an ordinary attachment
};

// ---------------------------------------------------------------------------------------------------
// Constant tables

extern const std::array<qint32, 6> PeriodDays;        // -1 all, 0 today, else the last n days
extern const std::array<QStringView, 8> ReplyPrefixes;
extern const std::array<const char *, 5> TransferEncodings;
extern const std::array<const char *, 7> HtmlBlockTags;

// ---------------------------------------------------------------------------------------------------
// Other globals

// Temporary files deleted at exit: "name=path" or the path alone, one a line.
extern QStringList *TempFileList;
// Temporary image files of the editor and viewer (sorted, no duplicates: add through AddTempImageFile).
extern QStringList *TempImageFiles;
void AddTempImageFile(const QString &path);
// Set by the main window when the system shuts down or it aborts running work before closing.
extern std::atomic<bool> ShuttingDown;
// Set while the main window deletes or expunges messages (WM_MAINCOMMAND 713); a second delete waits.
extern std::atomic<bool> DeletingMails;

// ---------------------------------------------------------------------------------------------------
// Functions

// The status byte's flags: bit n of the word is member n of the set, for n = 0 to 8.
using TMailFlags = quint16;
TMailFlags FlagsFromWord(quint16 word);
quint16 FlagsToWord(TMailFlags flags);

TOrdnerData *NewOrdnerData();
TAttachData *NewAttachData();

QString GetFolderFileName(const TOrdnerData *data); // sFileName + ".msc" when that exists, else ".ms1"
QString GetFolderFilePath(const TOrdnerData *data); // in the mail root, ".msc" when that exists
QString GetFolderFileName(const TTreeNode *node);
QString GetFolderFilePath(const TTreeNode *node);
QString GetKontenFileName();
QString GetFolderTreeFile(bool oldFormat);
QString GetAccountsFile();
QString GetTextBlocksFile();
QString GetHistoryFile();
QString GetCalendarHistoryFile();
QString GetDataSubFile(const QString &subFolder, const QString &fileName, bool create);

QString FormatSizeKb(qint64 bytes);
qint64 ParseSize(const QString &text);
QString FormatMailDate(const QDateTime &d);
QString FormatMailDateLong(const QDateTime &d);
QString FormatLongDate(const QDateTime &d);
QString GetTitleText();

// Status texts for the main window (mode 0 left, 1 second); an empty text does nothing and gives 1.
// A posted text (wait clear) is copied, so a temporary text is safe either way.
qintptr ShowStatusText(int mode, const QString &text, bool wait);
qintptr ShowStatusInfo(bool skip, const QString &text);

// The progress texts of one piece of work in the main window's left status field. When the object
// ends, however the work ended, the field shows again what it showed before the first of them; a text
// shown meanwhile by anything else (an error, the work's closing word) stays. Usable in any thread.
class StatusProgress
{
public:
    StatusProgress();
    ~StatusProgress();
    StatusProgress(const StatusProgress &) = delete;
    StatusProgress &operator=(const StatusProgress &) = delete;
    void show(const QString &text);

private:
    const quint64 m_run;
    bool m_shown = false;
};

// The file a line of TempFileList or TempImageFiles names: the line itself when it is a path, else the
// part behind its first equals sign ("name=path").
QString ListedFilePath(const QString &line);
void DeleteListedFiles(QStringList &list);
void InitGlobalState();
void DoneGlobals();

bool IsBitSet(quint32 value, int bit);
quint32 SetBit(quint32 value, int bit);
quint32 ClearBit(quint32 value, int bit);

// "$" and the 40 upper-case hex digits of the SHA-1 of the text's UTF-16LE bytes.
QString GetHashId(const QString &text);
bool IsWindows8OrGreater();
