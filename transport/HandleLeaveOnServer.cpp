/*
 * Decides, account by account, whether a message on a POP3 server still has to be fetched, and
 * remembers the ones already stored. One set of calls works from message headers: IsNew reserves
 * an id as pending, and ConfirmStored or Withdraw settles it; IsNew and ConfirmStored select the
 * account first, which reads its file again. The receive run's set goes from BeginRun through
 * IsNewId and ConfirmStoredIds or WithdrawId to EndRun and works on sets in memory. All of them
 * share the entries and the current entry under one recursive lock, so locked methods may call
 * each other.
 */
#include "transport/HandleLeaveOnServer.h"

#include "core/AccountsFile.h"
#include "core/Protocol.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"
#include "store/IdMessage.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>

namespace {

// The name must match exactly, case included. The result points into Konten, so it holds only as
// long as that list is not changed.
const TKonto *findAccount(const QString &accountName)
{
    for (const TKonto &konto : Konten)
        if (konto.AccountName == accountName)
            return &konto;
    return nullptr;
}

// Guards only the creation and release of the instance; the lists inside have their own lock.
std::mutex instanceLock;
std::unique_ptr<THandleLeaveOnServer> instance;

} // namespace

// Replaces Ids with the lines of the file. When the file cannot be opened, Ids stays as it was and
// the result is false.
bool TServerId::LoadFromFile()
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = Platform::fromAnsi(file.readAll());
    // CRLF has to go first: replacing the single CR before it would turn each CRLF into two breaks
    // and put an empty id between the lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Ids = text.split(QLatin1Char('\n'));
    // The break after the last id leaves an empty piece: "a\r\nb\r\n" splits into "a", "b" and "".
    // An empty file gives one empty piece and so ends as an empty list.
    if (!Ids.isEmpty() && Ids.last().isEmpty())
        Ids.removeLast();
    return true;
}

bool TServerId::SaveToFile() const
{
    QByteArray bytes;
    for (const QString &id : Ids)
        bytes += Platform::toAnsi(id) + "\r\n";
    // Written whole under another name, then renamed over the old file: a kill leaves one or the
    // other. No flush: a lost write only fetches a message again.
    const QString temp = FileName + QStringLiteral(".tmp");
    QFile file(temp);
    // This flush only hands Qt's buffer to the system, so that a failed write, such as on a full
    // disk, shows before the old file is replaced.
    if (!Platform::openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(temp);
        return false;
    }
    file.close();
    // The C function replaces an existing target in one step, whereas QFile::rename refuses when
    // the target exists.
    return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(FileName).constData()) == 0;
}

// m_current is never null: it starts at an unnamed entry without file name or leave-on-server
// flag, for which saving writes nothing. m_unnamed must stay declared before m_current, which is
// initialised from it.
THandleLeaveOnServer::THandleLeaveOnServer()
    : m_unnamed(std::make_unique<TServerId>()), m_current(m_unnamed.get())
{
}

THandleLeaveOnServer::~THandleLeaveOnServer()
{
    SaveAll();
}

// The same message must give the same id at every call, or a stored one is not recognised. Without
// a Message-ID the result depends on the user's date format and time zone; a date that cannot be
// parsed goes in as its trimmed text.
QString THandleLeaveOnServer::MessageId(const TIdMessage &header)
{
    const QString id = header.MsgId().trimmed();
    if (!id.isEmpty())
        return id;
    const QString dateText = header.Date().trimmed();
    QDateTime date = QDateTime::fromString(dateText, Qt::RFC2822Date);
    const QString when = date.isValid()
        ? UserFormatSettings.locale.toString(date.toLocalTime(), UserFormatSettings.shortDateFormat + QLatin1Char(' ')
                                                                      + UserFormatSettings.longTimeFormat)
        : dateText;
    return when + QLatin1Char(' ') + header.Subject();
}

void THandleLeaveOnServer::Select(const QString &accountName)
{
    std::lock_guard guard(m_lock);
    selectLocked(accountName);
}

// The caller holds m_lock. Selecting empties Ids and reads them from the file again, so additions
// not yet saved are lost; Pending and Known survive.
void THandleLeaveOnServer::selectLocked(const QString &accountName)
{
    TServerId *found = nullptr;
    for (const auto &entry : m_entries)
        if (entry->AccountName == accountName)
            found = entry.get();
    if (!found) {
        auto entry = std::make_unique<TServerId>();
        entry->AccountName = accountName;
        entry->FileName = AccountFilePath(QString(), accountName, QStringLiteral(".ids"));
        found = entry.get();
        // The vector holds pointers, so found and m_current stay valid when it grows.
        m_entries.push_back(std::move(entry));
    }
    // A new entry takes the account's flag and id file at once, like a known one.
    m_current = found;
    found->Ids.clear();
    // The flag is read afresh at each selection, so a changed account setting takes effect here.
    // An account that is not in the list counts as not leaving mail on the server.
    const TKonto *konto = findAccount(accountName);
    found->LeaveOnServer = konto && konto->LeaveOnServer;
    if (found->LeaveOnServer && QFile::exists(found->FileName)) {
        found->LoadFromFile();
        found->Changed = false;
    }
}

// Both the caller's flag and the account's own must be set; otherwise every message counts as new
// and nothing is reserved.
bool THandleLeaveOnServer::IsNew(const QString &accountName, bool leaveOnServer, const TIdMessage &header)
{
    if (!leaveOnServer)
        return true;
    std::lock_guard guard(m_lock);
    selectLocked(accountName);
    if (!m_current->LeaveOnServer)
        return true;
    const QString id = MessageId(header);
    if (m_current->contains(id) || m_current->Pending.contains(id.toUpper())) {
        WriteLog(LogGeneral, accountName, QStringLiteral("lokal verfügbar. Id: ") + id);
        return false;
    }
    m_current->Pending.insert(id.toUpper());
    WriteLog(LogGeneral, accountName, QStringLiteral("Neu vom Server. Id: ") + id);
    return true;
}

// The order matters: selecting reloads the file's ids, then the new one is appended and the whole
// list written. The pending mark goes even when the account no longer leaves mail on the server.
bool THandleLeaveOnServer::ConfirmStored(const QString &accountName, const TIdMessage &header)
{
    std::lock_guard guard(m_lock);
    selectLocked(accountName);
    const QString id = MessageId(header);
    m_current->Pending.remove(id.toUpper());
    if (!m_current->LeaveOnServer)
        return true;
    AddId(id);
    m_current->Changed = true;
    return saveCurrentLocked();
}

// Looks the entry up without selecting it, so the current entry and its ids stay untouched.
void THandleLeaveOnServer::Withdraw(const QString &accountName, const TIdMessage &header)
{
    std::lock_guard guard(m_lock);
    for (const auto &entry : m_entries)
        if (entry->AccountName == accountName)
            entry->Pending.remove(MessageId(header).toUpper());
}

// Works on whichever entry is current and changes memory only; empty ids and ids already there in
// another case are dropped.
void THandleLeaveOnServer::AddId(const QString &id)
{
    std::lock_guard guard(m_lock);
    if (!id.isEmpty() && !m_current->contains(id))
        m_current->Ids.append(id);
}

// The current entry is saved first because the selection that follows empties and reloads Ids.
bool THandleLeaveOnServer::RemoveMessage(const QString &accountName, const TIdMessage &message)
{
    std::lock_guard guard(m_lock);
    bool ok = saveCurrentLocked();
    selectLocked(accountName);
    const QString id = MessageId(message);
    m_current->Pending.remove(id.toUpper());
    if (!m_current->LeaveOnServer)
        return ok;
    // Every line of the id goes: a list that holds it twice (written so by an older version) would
    // otherwise keep the message from being fetched again.
    const qsizetype before = m_current->Ids.size();
    m_current->Ids.removeIf([&id](const QString &known) { return known.compare(id, Qt::CaseInsensitive) == 0; });
    if (m_current->Ids.size() != before) {
        // The save stands before "&& ok" so that an earlier failure does not skip it.
        ok = saveCurrentLocked() && ok;
        m_current->Changed = true;
    }
    return ok;
}

// Never creates an entry: null means the account has not been selected yet. The caller holds
// m_lock.
TServerId *THandleLeaveOnServer::entryOf(const QString &accountName)
{
    for (const auto &entry : m_entries)
        if (entry->AccountName == accountName)
            return entry.get();
    return nullptr;
}

// Has to run before IsNewId, which finds no entry for an account never selected and then calls
// every message new.
void THandleLeaveOnServer::BeginRun(const QString &accountName)
{
    std::lock_guard guard(m_lock);
    // A new entry takes its flag and file only at its second selection.
    selectLocked(accountName);
    selectLocked(accountName);
    // Nothing of an earlier run is on its way any more: what it did not store is fetched again.
    m_current->Pending.clear();
    m_current->Known.clear();
    for (const QString &id : std::as_const(m_current->Ids))
        m_current->Known.insert(id.toUpper());
}

bool THandleLeaveOnServer::IsNewId(const QString &accountName, const QString &id)
{
    std::lock_guard guard(m_lock);
    TServerId *entry = entryOf(accountName);
    if (!entry || !entry->LeaveOnServer)
        return true;
    const QString key = id.toUpper();
    if (entry->Known.contains(key) || entry->Pending.contains(key)) {
        WriteLog(LogGeneral, accountName, QStringLiteral("lokal verfügbar. Id: ") + id);
        return false;
    }
    entry->Pending.insert(key);
    WriteLog(LogGeneral, accountName, QStringLiteral("Neu vom Server. Id: ") + id);
    return true;
}

bool THandleLeaveOnServer::ConfirmStoredIds(const QString &accountName, const QStringList &ids, bool save)
{
    std::lock_guard guard(m_lock);
    TServerId *entry = entryOf(accountName);
    if (!entry || !entry->LeaveOnServer || ids.isEmpty())
        return true;
    for (const QString &id : ids) {
        const QString key = id.toUpper();
        entry->Pending.remove(key);
        // Known grows inside the loop, so an id repeated in the batch is appended once: "a1" and
        // "A1" add only "a1". Ids keeps the spelling received, Known the upper-cased key.
        if (!id.isEmpty() && !entry->Known.contains(key)) {
            entry->Known.insert(key);
            entry->Ids.append(id);
        }
    }
    entry->Changed = false;
    return !save || entry->SaveToFile();
}

void THandleLeaveOnServer::WithdrawId(const QString &accountName, const QString &id)
{
    std::lock_guard guard(m_lock);
    if (TServerId *entry = entryOf(accountName))
        entry->Pending.remove(id.toUpper());
}

bool THandleLeaveOnServer::SaveCurrent()
{
    std::lock_guard guard(m_lock);
    return saveCurrentLocked();
}

// An entry without the flag or without a file name counts as saved although nothing is written.
bool THandleLeaveOnServer::saveCurrentLocked()
{
    bool ok = true;
    if (m_current->LeaveOnServer && !m_current->FileName.isEmpty())
        ok = m_current->SaveToFile();
    m_current->Changed = false;
    return ok;
}

bool THandleLeaveOnServer::SaveAll()
{
    std::lock_guard guard(m_lock);
    bool ok = true;
    for (const auto &entry : m_entries) {
        if (!entry->Changed)
            continue;
        // A changed list that is now empty removes its file; selectLocked takes a missing file as
        // an empty list.
        if (entry->Ids.isEmpty())
            QFile::remove(entry->FileName);
        else
            ok = entry->SaveToFile() && ok;
        entry->Changed = false;
    }
    return ok;
}

// The reference holds only until FreeHandleLeaveOnServer; a call after that creates a new
// instance.
THandleLeaveOnServer &HandleLeaveOnServer()
{
    std::lock_guard guard(instanceLock);
    if (!instance)
        instance = std::make_unique<THandleLeaveOnServer>();
    return *instance;
}

void FreeHandleLeaveOnServer()
{
    std::lock_guard guard(instanceLock);
    instance.reset();
}

void THandleLeaveOnServer::EndRun(const QString &accountName)
{
    std::lock_guard guard(m_lock);
    if (TServerId *entry = entryOf(accountName))
        entry->Pending.clear();
}
