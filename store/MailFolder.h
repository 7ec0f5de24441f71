#pragma once
// Operations on folder files that the rest of the program calls: appending messages (the index kept
// up to date), reading one back, changing its status or deleted byte, and deleting a folder's files.
//
// Positions name a record only until the folder file is written anew. Every folder has a generation
// number that compaction, restore and conversion advance (AdvanceFolderGeneration); a position taken
// with an older generation (the undo record, an editor's origin) is refused by the byte writers, which
// also check that a record really starts at the position before they write.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TOrdnerData;
class TIdMessage;

// Folder generation: 0 for a folder never rewritten.
quint64 FolderGeneration(const TOrdnerData *node);
// Called by whoever writes a folder file anew, before its positions are used again.
void AdvanceFolderGeneration(TOrdnerData *node);
// Forgets a folder's generation (its node data is being freed).
void ForgetFolderGeneration(const TOrdnerData *node);

// The undo record of the last deletion. It holds its folder's data weakly: once the folder is gone (removed,
// its tree freed) there is nothing to undo.
struct TLastDeletedMail
{
    TLastDeletedMail() = default;
    TLastDeletedMail(TOrdnerData *node, qint32 position, quint64 generation);
    // Valid and its folder still there.
    bool live() const { return Valid && !Life.expired(); }

    bool Valid = false;
    qint32 Position = -1;
    TOrdnerData *Node = nullptr;
    quint64 Generation = 0;
    std::weak_ptr<const char> Life;
};
extern TLastDeletedMail LastDeletedMail;

// Where an editor's message came from. It outlives the user's action that made it (an answer stored or
// sent long after), so it holds its folder's data weakly: once the folder is gone (removed, archived,
// its tree freed) nothing is written through it, and Node is never read without the check.
struct TMailOrigin
{
    // Valid and its folder still there; hold LockFolderDataLife() (core/FolderLife.h) across the check
    // and the use of Node off the main thread.
    bool live() const { return Valid && !Life.expired(); }

    bool Valid = false;
    qint32 Position = -1;
    TOrdnerData *Node = nullptr;
    quint8 AnswerMode = 0; // 1 or 2 answer, 3 forward, 0 none
    quint64 Generation = 0;
    std::weak_ptr<const char> Life;
    QString FolderName; // the folder's own name when the origin was made, for messages
};
TMailOrigin MakeMailOrigin(TOrdnerData *node, qint32 position, quint8 answerMode);

struct TWriteFlagRec
{
    qint32 Position = -1;
    quint8 Status = 0;
    QString Uid;
};

// The folder file of a node as the readers name it (kept-out nodes carry a full path).
QString FolderFileOf(const TOrdnerData *node);

// Append family: the new record's position, or -1 when nothing was stored. Lines are the message as
// CR LF lines in the system code page.
qint32 AddMailToOrdner(TOrdnerData *node, const QByteArray &lines, const QString &account, int mark,
                       TIdMessage *msg, int status);
qint32 AddMailToOrdnerSized(TOrdnerData *node, const QByteArray &lines, const QString &account, qint32 size,
                            int status);
qint32 AddMailListToOrdner(TOrdnerData *node, const QStringList &lines, const QString &account, int status);
qint32 AddReceivedMailToOrdner(TOrdnerData *node, const QString &text, const QString &account, bool addHeader);

// Read family. A negative position, a missing file or no record starting there (a stale or damaged
// index position) give nothing.
std::optional<QByteArray> ReadMailRecordText(TOrdnerData *node, qint32 position);
QByteArray ReadMailText(TOrdnerData *node, qint32 position);       // text + ".\r\n"
QByteArray ReadMailTextLocked(TOrdnerData *node, qint32 position); // the text alone
// Empty for a deleted record unless readDeleted; nothing when the file does not exist.
std::optional<QByteArray> ReadMailToStream(TOrdnerData *node, qint32 position, bool readDeleted);
std::optional<QByteArray> ReadMailToStringStream(TOrdnerData *node, qint32 position, QString &account,
                                                 quint8 &status);
// False when no record starts at the position.
bool LoadMessageFromRecord(TOrdnerData *node, qint32 position, TIdMessage &msg);

// Status and deleted byte. Each takes the busy mark and writes only where a record starts.
// indexSet: the caller has given the index entries their status already.
void WriteMailFlags(TOrdnerData *node, const std::vector<TWriteFlagRec> &flags, bool indexSet = false);
bool SetMailStatusFlag(const TMailOrigin &origin); // refused once the origin's folder is gone
bool SetMailStatusFlagAt(TOrdnerData *node, qint32 position, quint8 answerMode);
// Marks the record deleted; remembers it as LastDeletedMail when asked. False when nothing was done.
bool DeleteMailItem(TOrdnerData *node, qint32 position, bool remember);
// The editor's form: also lowers the counts of the folder when it is the selected one. Refused once the
// origin's folder is gone.
bool DeleteMailRecord(const TMailOrigin &origin, TOrdnerData *selected, int oldStatus);
bool UndeleteMailRecord(const TLastDeletedMail &record);
void DeleteOrdnerFiles(TOrdnerData *node);

bool IsMailNew(int status);
