#pragma once
// Leave-on-server id lists: per POP3 account that keeps its mail on the server, the ids of the
// messages already fetched, in the file "<account>.ids" of the mail root (one id per line, 8-bit
// code page, CRLF). The POP3 receive threads and the main window share one instance.
//
// An id goes into the file only once its message is stored (ConfirmStored). Until then it is held
// as pending, so the same id is not fetched twice in one run, but a message whose download or
// storing fails is never skipped for good.
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class TIdMessage;

class TServerId
{
public:
    QStringList Ids;      // in the order they were added; compared without regard to case
    bool Changed = false;
    bool LeaveOnServer = false;
    QString FileName;
    QString AccountName;
    QSet<QString> Pending; // upper-cased ids fetched in this run but not yet stored
    QSet<QString> Known;   // upper-cased ids of the file, loaded once per receive run (BeginRun)

    bool contains(const QString &id) const { return Ids.contains(id, Qt::CaseInsensitive); }
    bool LoadFromFile();
    bool SaveToFile() const;
};

class THandleLeaveOnServer
{
public:
    THandleLeaveOnServer();
    // Saves every changed entry.
    ~THandleLeaveOnServer();
    THandleLeaveOnServer(const THandleLeaveOnServer &) = delete;
    THandleLeaveOnServer &operator=(const THandleLeaveOnServer &) = delete;

    // The id of a message: its Message-ID, else its date in the user's format, a blank and the subject.
    static QString MessageId(const TIdMessage &header);

    void Select(const QString &accountName);
    // True when the message must be fetched. A new id is held as pending until ConfirmStored.
    bool IsNew(const QString &accountName, bool leaveOnServer, const TIdMessage &header);
    // The message is stored: its id goes into the account's file. False when the file could not be written.
    bool ConfirmStored(const QString &accountName, const TIdMessage &header);
    // The message could not be fetched or stored: it is fetched again next time.
    void Withdraw(const QString &accountName, const TIdMessage &header);
    void AddId(const QString &id);

    // The receive run's form: the account's file is read once per run into a set, and the ids of a
    // whole batch are confirmed with one write.
    void BeginRun(const QString &accountName);
    // The run has settled every batch: ids still pending were never stored (a dropped connection, a
    // failed filing) and are withdrawn, so the next run fetches those messages.
    void EndRun(const QString &accountName);
    bool IsNewId(const QString &accountName, const QString &id);
    // With save false, the ids are taken as known without writing the file (the filer has
    // appended them).
    bool ConfirmStoredIds(const QString &accountName, const QStringList &ids, bool save = true);
    void WithdrawId(const QString &accountName, const QString &id);
    // A mail of the account was deleted locally: its id goes, so the next run fetches it again.
    bool RemoveMessage(const QString &accountName, const TIdMessage &message);
    bool SaveCurrent();
    bool SaveAll();

    // For checks: the current entry.
    const TServerId &current() const { return *m_current; }

private:
    void selectLocked(const QString &accountName);
    TServerId *entryOf(const QString &accountName);
    bool saveCurrentLocked();

    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<TServerId>> m_entries;
    std::unique_ptr<TServerId> m_unnamed; // the current entry before the first Select
    TServerId *m_current = nullptr;
};

// The one instance, created on first use.
THandleLeaveOnServer &HandleLeaveOnServer();
// Frees it at program end (saving changed entries).
void FreeHandleLeaveOnServer();
