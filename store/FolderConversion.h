#pragma once
// Whole-folder maintenance besides compaction: converting a folder between the plain (".ms1") and the
// encrypted (".msc") form, restoring the messages of a plain folder that are marked deleted, and
// finding folder files that no tree node names. The rewrites go through a checked part file (see
// FolderRewrite.h) and read the records from the file itself under the folder's busy mark, so that a
// message appended meanwhile waits and is kept.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TTreeNode;
class TFolderTree;

struct RewriteOutcome
{
    bool ok = false;
    qint64 written = 0; // records in the new file
    QString error;
    qint64 damagedStretches = 0; // damaged stretches passed over, their bytes kept in damagedFile
    QString damagedFile;
};

enum class ConvertStep { Read, Write };

// Converts basePath + ".ms1" into basePath + ".msc" (encrypt, with newPassword) or back (with
// oldPassword); the live records keep their status and account; the old form is removed only after
// the new one is complete. No mark, no message, no widget: the caller holds the busy mark, and may run
// it on a worker. progress(Read, n) after the n-th record was read and converted; progress(Write, n)
// once, before the new file with its n records is made durable and checked.
RewriteOutcome ConvertFolderFile(const QString &basePath, bool encrypt, const QString &oldPassword,
                                 const QString &newPassword,
                                 const std::function<void(ConvertStep, qint64)> &progress = {});

// The folder command "Sperren" / "Entsperren": asks for the new password when encrypting (a
// decrypted folder needs its kept password), converts under the busy mark on a worker while the window
// shows "Bitte warten.... lese Mail %d" / "schreibe Mail %d" and the hourglass (clicks and keys wait
// for the end), sets the node's images and flag, and has the index rebuilt. True when the folder was
// converted.
bool ConvertOrdnerCrypt(TTreeNode *node, bool encrypt);

// Rewrites a plain folder file with every message found between start and end marker lines as a
// live record, deleted ones included. No mark, no message.
RewriteOutcome RestoreFolderFile(const QString &ms1Path);
// The folder command "Restaurieren", under the busy mark; "Kann Nachrichten nicht restaurieren." on
// failure.
bool RestoreOrdnerFile(TTreeNode *node);

// Appends one live plain record (text: the lines joined by CR LF) to the file, created when missing;
// the position, or -1.
qint64 WriteRepairRecord(int status, const QList<QByteArray> &lines, const QString &path,
                         const QString &accountName);
qint64 WriteRepairRecord(int status, const QStringList &lines, const QString &path, const QString &accountName);

// Folder files in the mail root that no node names (the special folders' files never count).
QStringList FindLostFolderFiles(const QString &mailRoot, TFolderTree *tree);
// At start, before any folder is read: a folder whose file exists in one form only takes its flag and
// images from that form (a conversion killed before the tree file was written), and an index made from
// the other form goes. The number of folders corrected: the caller writes the tree file.
int SettleFolderForms(TFolderTree *tree);
// The caption with "1" appended for every node in tree order whose own name equals it (ignoring case).
QString UniqueFolderCaption(TFolderTree *tree, const QString &caption);
// New child nodes of parent for the files; returns them.
QList<TTreeNode *> AttachLostFolders(TFolderTree *tree, TTreeNode *parent, const QStringList &files);
// At start: asks whether the lost folders are to be attached below "Ablage" or deleted. True when
// folders were attached: the caller writes the tree file.
bool CheckLostFolders(TFolderTree *tree);
