/*
 * Keeps IMAP IDLE running for the accounts in the folder tree and leads the library's notices back
 * to a tree node. StartImapIdle picks the accounts and writes their files on the calling thread;
 * the worker thread then only makes the library call and deletes the files. CheckImapIdle starts
 * when the library is not loaded, RestartImapIdle only when it is loaded and not ending.
 * HandleImapIdleMessage goes the other way, from the user name in a notice to that account's inbox
 * node.
 */
#include "transport/SharpIDLEThread.h"

#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/imap/IMAPSettings.h"

#include <QFile>
#include <QMutex>

#include <exception>

void TSharpIDLEThread::execute()
{
    // Static, so it is shared by all thread objects: a second start waits until the first has
    // finished its library call and removed its files.
    static QMutex lock;
    QMutexLocker guard(&lock);
    // With no account taking part, the library is not called at all.
    if (FFiles.isEmpty())
        return;
    ImapIdleInit(FFiles);
    // The library has read them; they carry passwords.
    for (const QString &path : FFiles.split(u';', Qt::SkipEmptyParts))
        QFile::remove(path);
}

namespace {

// An account's top node takes part when it is an IMAP account of the table, its server offers IDLE and
// the account's IDLE option is on.
const TKonto *idleAccount(const TTreeNode *node, const CanIdleFn &canIdle)
{
    // The result points into the account table, so it must be used before the table changes. Null
    // means the node does not take part.
    const TOrdnerData *data = node ? node->data() : nullptr;
    if (!data || !data->bImap)
        return nullptr;
    // A top node carries the account name as its text; a negative index means no account has that
    // name.
    const int index = KontoIndex(node->text());
    if (index < 0)
        return nullptr;
    const TKonto &account = Konten[size_t(index)];
    if (account.ServerType != 1 || !account.Idle)
        return nullptr;
    // What the server said of IDLE at its last mailbox listing; the library asks again before IDLE.
    if (canIdle ? !canIdle(account.AccountName) : !IMAPReadCanIdle(account.AccountName, true))
        return nullptr;
    return &account;
}

} // namespace

// Returns true even when no account took part; the path list is then empty and the thread ends at
// once.
bool StartImapIdle(Platform::WindowHandle mainWindow, const CanIdleFn &canIdle, QStringList *files)
{
    auto *thread = new TSharpIDLEThread;
    QStringList paths;
    // A missing tree gives no rounds, so the thread still starts, with an empty list.
    for (int i = 0; FolderTree && i < FolderTree->topCount(); ++i) {
        const TKonto *account = idleAccount(FolderTree->topItem(i), canIdle);
        if (!account)
            continue;
        const QString path = GetTempFileNameExt(QStringLiteral(".xml"));
        if (path.isEmpty())
            continue;
        if (TempFileList)
            TempFileList->append(path);
        try {
            // Created owner-only before anything is written: the file carries the password.
            QFile f(path);
            // NewOnly refuses a path that already exists; the account is then skipped and the
            // others go on.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                continue;
            // The mode is narrowed while the file is still empty. It is closed before
            // SharpWriteIdleXml opens it again, truncating but keeping the mode.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            f.close();
            SharpWriteIdleXml(path, *account, mainWindow, Platform::windowClassOf(mainWindow));
            paths.append(path);
        } catch (const std::exception &) {
            // A file that failed halfway is removed and not listed, so one bad account does not
            // stop the rest.
            QFile::remove(path);
        }
    }
    // Must be set before start, as execute reads it on the other thread. It splits at ";" again,
    // so no path may contain that character.
    thread->FFiles = paths.join(u';');
    if (files)
        *files = paths;
    thread->start();
    return true;
}

void CheckImapIdle(Platform::WindowHandle mainWindow, const CanIdleFn &canIdle)
{
    if (!IdleLibraryLoaded())
        StartImapIdle(mainWindow, canIdle);
}

// An account change does not start IDLE that was not running. Unloading comes before the new
// start, which reads the tree and the account table afresh.
void RestartImapIdle(Platform::WindowHandle mainWindow, const CanIdleFn &canIdle)
{
    if (!IdleLibraryLoaded() || ImapIdleEnding())
        return;
    UnloadIdleLibrary();
    AllowImapIdleStart();
    StartImapIdle(mainWindow, canIdle);
}

// Both output strings are set only when an inbox is found; on nullptr they keep what they held.
TTreeNode *HandleImapIdleMessage(const QString &text, QString *accountName, QString *notice)
{
    if (ImapIdleEnding())
        return nullptr; // a notice sent while the program ends its connections
    // Only the first two lines count: "anna\n2 new\nmore" gives the user "anna" and the notice "2
    // new". Without a line break the whole text is the user and the notice is empty.
    const qsizetype lf = text.indexOf(u'\n');
    const QString user = lf < 0 ? text : text.left(lf);
    const QString rest = lf < 0 ? QString() : text.mid(lf + 1).section(u'\n', 0, 0);
    const QString account = KontoNameByUser(user);
    if (account.isEmpty() || !FolderTree)
        return nullptr;
    TTreeNode *top = nullptr;
    for (int i = 0; i < FolderTree->topCount() && !top; ++i) {
        TTreeNode *node = FolderTree->topItem(i);
        // The bImap test passes over a top node of the same name that is not an IMAP account.
        if (node->data() && node->data()->bImap && node->text() == account)
            top = node;
    }
    if (!top)
        return nullptr;
    for (int i = 0; i < top->count(); ++i) {
        TTreeNode *child = top->item(i);
        // IMAP treats the name INBOX without regard to case. Only direct children of the account
        // node are searched.
        if (child->data() && child->data()->Mailbox.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0) {
            if (accountName)
                *accountName = account;
            if (notice)
                *notice = rest;
            return child;
        }
    }
    return nullptr;
}
