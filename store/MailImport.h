#pragma once
// Import of messages from other mail programs: single message files and the message folders of the
// platform's mail program are filed directly; mbox files (also those of a mail program's profile)
// and the older program's ".dbx" folders go through import spool files "Import<n>.txt" in the private
// temp folder, which StoreImportFiles files after the wizard has closed.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class TTreeNode;

namespace MailImport {

struct NamedPath
{
    QString name;
    QString path;
};

// The account whose address equals (without regard to case) the text between the first "<" and the
// first ">" of the text (the whole text when it lacks either); empty when none.
QString AccountNameByAddress(const QString &address);
// The recipient list of the lines; false when they hold no header.
bool GetRecipientsText(const QByteArray &lines, QString &text);
// The trimmed text after the first colon of the first "Message-ID:" header line, else the hash of the
// header text.
QString GetImportMessageKey(const QByteArray &lines);

// Files every message file into target, from the last to the first; returns the files that hold no
// valid header (they are reported and stay). Each filed message is counted in the main window.
QStringList ImportMessageFiles(const QStringList &files, TTreeNode *target);

// Sub folders (and files) of a folder as (name, path + name + "/"), without "." and "..".
QList<NamedPath> ListSubEntries(const QString &folder);
// The profiles of a folder: its sub folders in which the folder sub exists (empty sub: every sub
// folder), as (name, path with sub + "/").
QList<NamedPath> ListProfiles(const QString &folder, const QString &sub);
// Regular files of the folder whose names match the pattern, sorted by name.
QStringList ListFilesByPattern(const QString &folder, const QString &pattern);

// Files the message files of a folder of the platform's mail program into target; a message whose
// key the target's loaded index already holds is skipped. progress(done, total); cancel between
// messages. The number filed.
int ImportWindowsMailFolder(TTreeNode *target, const QStringList &files, const std::atomic<bool> *cancel = nullptr,
                            const std::function<void(int, int)> &progress = {});

// Writes import spool files: line 1 the target folder's name in UTF-8, line 2 "Dummyname utf-8", the
// writer's "run=<id>" and " read" for a read message, then the message with CR LF lines. Each file is written under a
// temporary name and renamed, never replacing another. Older files hold "Dummyname" alone and the
// name in the system code page.
class SpoolWriter
{
public:
    explicit SpoolWriter(const QString &folder = QString()); // default: the private temp folder
    // "Import<number>.txt", or with "(n)" before the extension when taken. Empty when it failed.
    QString write(const QString &folderName, const QByteArray &message, int number, bool read = false);
    int written() const { return m_written; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    QByteArray m_run; // tells this import's files from another's
    QHash<int, int> m_nextCopy; // per number the next "(n)" to try
    int m_written = 0;
    QString m_error;
};

// Lines 1 and 2 of an import spool file, read.
struct ImportSpoolHead
{
    QString folderName;
    bool read = false;
    QByteArray run; // the import that wrote it (empty for older files)
};
ImportSpoolHead ParseImportSpoolHead(const QByteArray &line1, const QByteArray &line2);

// The places of a mail program's profiles on this system: "~/.thunderbird" and its flatpak and snap
// homes, those that exist.
QStringList ThunderbirdProfileRoots();
// Mailbox files of an account folder: files without an extension and with a size above 0.
QList<NamedPath> ListMozillaMailboxes(const QString &folder);
// Files of the folder with the extensions mbx, mbox and mbs (in this order) and a size above 0.
QStringList ListMboxFiles(const QString &folder);

QString ThunderbirdFolderName(const QString &mailboxFile); // "Thunderbird  " + base name
QString MboxFolderName(const QString &source, const QString &mailboxFile); // source + " " + base name

struct SplitResult
{
    int messages = 0;
    bool failed = false;
    QString error;
};
// Splits an mbox file, reading it line by line, at "From " lines at the start of the file or after an
// empty line, and writes each message as a spool file for folderName. number >= 0: every spool file
// gets that number; -1: the message's position in the file. progress(count) after each message.
SplitResult SplitMailboxToSpool(const QString &file, const QString &folderName, int number, SpoolWriter &writer,
                                const std::function<void(int)> &progress = {},
                                const std::atomic<bool> *cancel = nullptr);

} // namespace MailImport
