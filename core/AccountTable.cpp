/*
 * Finds accounts in the global table Konten by linear scans in which the first match wins, and
 * maps the recipients of a message to an account name. Names compare exactly, logins and addresses
 * ignoring case. An index returned here holds only until ReloadKonten or another load refills the
 * table. EnsureKontoPassword keeps a typed password in the table entry, and ReloadKonten compares
 * the refilled table with FolderTree to add the folder nodes still needed.
 */
#include "core/AccountTable.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"

#include <QRegularExpression>
#include <QThread>

namespace {

// The address inside angle brackets when there are any, else the trimmed text.
QString bareAddress(const QString &text)
{
    // The last "<" counts, so one inside the display name does no harm: "a<b <c@d>" gives "c@d".
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) {
        // The search starts at the "<", so a ">" further left is ignored; without a closing one
        // the whole trimmed text is returned.
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        if (close > open)
            return text.mid(open + 1, close - open - 1).trimmed();
    }
    return text.trimmed();
}

// Letters and digits of any script count, and so do "." and "@", so a hit next to a dot is taken
// as a piece of a longer address.
bool isAddressChar(QChar ch)
{
    return ch.isLetterOrNumber() || QStringView(u"._%+-!#$&'*/=?^`{|}~@").contains(ch);
}

// needle occurs in haystack as a whole address: what stands around it cannot be part of an address.
bool containsWholeAddress(const QString &haystack, const QString &needle)
{
    // indexOf finds an empty text at once, so without this an account without an address would
    // match everything.
    if (needle.isEmpty())
        return false;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        const bool startOk = at == 0 || !isAddressChar(haystack.at(at - 1));
        const bool endOk = end == haystack.size() || !isAddressChar(haystack.at(end));
        if (startOk && endOk)
            return true;
    }
    return false;
}

// The unfolded value of the first header line of that name in the header block; empty when none.
QString headerValue(const QByteArray &lines, const QByteArray &name)
{
    const QList<QByteArray> rows = lines.split('\n');
    QByteArray value;
    bool inHeader = false;
    for (QByteArray row : rows) {
        // Splitting at the line feed leaves the carriage return of a CRLF line behind; without
        // removing it the empty line that ends the header would not be seen as empty.
        if (row.endsWith('\r'))
            row.chop(1);
        if (row.isEmpty())
            break; // end of the header block
        if (inHeader) {
            // A folded row starts with a blank or tab; its trimmed text is joined with one space,
            // so "a," followed by a row "<tab>b" becomes "a, b".
            if (row.startsWith(' ') || row.startsWith('\t')) {
                value += ' ' + row.trimmed();
                continue;
            }
            // The first row that is no continuation ends the value, so a second header of the same
            // name is not looked at.
            break;
        }
        const qsizetype colon = row.indexOf(':');
        if (colon > 0 && row.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            value = row.mid(colon + 1).trimmed();
            inHeader = true;
        }
    }
    // Latin-1 maps each byte to one character and cannot fail; encoded words in the header stay
    // encoded.
    return QString::fromLatin1(value);
}

} // namespace

int KontoIndex(const QString &accountName)
{
    for (size_t i = 0; i < Konten.size(); ++i) {
        if (Konten[i].AccountName == accountName)
            return int(i);
    }
    return -1;
}

QString KontoAddress(const QString &accountName)
{
    const int i = KontoIndex(accountName);
    return i >= 0 ? Konten[size_t(i)].Address : QString();
}

QString KontoNameByUser(const QString &login)
{
    for (const TKonto &k : Konten) {
        if (k.Username.compare(login, Qt::CaseInsensitive) == 0)
            return k.AccountName;
    }
    return {};
}

// Hands out a copy: changes to it do not reach Konten, and it is left untouched when the result is
// -1.
int GetKontoByAddress(const QString &address, TKonto &account)
{
    for (size_t i = 0; i < Konten.size(); ++i) {
        if (Konten[i].Address.compare(address, Qt::CaseInsensitive) == 0) {
            account = Konten[i];
            return int(i);
        }
    }
    return -1;
}

bool KontoLeaveOnServer(const QString &accountName)
{
    const int i = KontoIndex(accountName);
    return i >= 0 && Konten[size_t(i)].LeaveOnServer;
}

// The Include flag alone is not enough; the account must also have its node in FolderTree.
bool KontoIncluded(const TKonto &account)
{
    return account.Include && FindKontoFolderNode(FolderTree, account.AccountName, 0);
}

void ClearStandardKonto()
{
    for (TKonto &k : Konten)
        k.Standard = false;
}

bool HasStandardKonto()
{
    for (const TKonto &k : Konten) {
        if (k.Standard)
            return true;
    }
    return false;
}

// Full form is name and address without a space between them, such as "Work<a@b>"; empty when no
// account carries the Standard flag.
QString StandardKontoAddress(bool addressOnly)
{
    for (const TKonto &k : Konten) {
        if (k.Standard)
            return addressOnly ? k.Address : k.AccountName + QLatin1Char('<') + k.Address + QLatin1Char('>');
    }
    return {};
}

bool IsOwnAddress(const QString &address)
{
    const QString bare = bareAddress(address);
    for (const TKonto &k : Konten) {
        if (k.Address.compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Only the first entry of the list is compared; the others are ignored.
int KontoIndexFromList(const QStringList &addresses)
{
    if (addresses.isEmpty())
        return -1;
    const QString bare = bareAddress(addresses.first());
    for (size_t i = 0; i < Konten.size(); ++i) {
        if (Konten[i].Address.compare(bare, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString KontoByRecipient(const QString &recipient)
{
    const QString address = bareAddress(recipient);
    const QString lower = address.toLower();
    for (const TKonto &k : Konten) {
        // A missing header arrives here as an empty recipient, which would equal the empty address
        // of such an account.
        if (k.Address.isEmpty())
            continue;
        if (k.Address == address || containsWholeAddress(lower, k.Address.toLower()))
            return k.AccountName;
    }
    return {};
}

QString GetEnvelopeRecipient(const QByteArray &messageLines)
{
    // Each step runs only while the previous one found no account. The sender comes last, which
    // still finds the account of a message the user sent.
    QString account;
    if (messageLines.contains("Envelope-to"))
        account = KontoByRecipient(headerValue(messageLines, "Envelope-to"));
    if (account.isEmpty())
        account = KontoByRecipient(headerValue(messageLines, "To"));
    if (account.isEmpty())
        account = KontoByRecipient(headerValue(messageLines, "FROM"));
    return account;
}

bool EnsureKontoPassword(const QString &accountName, bool smtp)
{
    const int i = KontoIndex(accountName);
    if (i < 0)
        return false;
    TKonto &k = Konten[size_t(i)];
    // The separate SMTP password counts only when authentication is on and one is stored;
    // otherwise the receiving password serves both ways. The value chosen only decides whether to
    // ask and is not returned.
    QString password = smtp && k.DoAuth && !k.AuthPassword.isEmpty() ? k.AuthPassword : k.Password;
    if (password.isEmpty())
        password = k.SessionPassword;
    if (!password.isEmpty())
        return true;
    const auto typed = Services().askAccountPassword(Translated("Passwort für Konto: ") + accountName);
    if (!typed)
        return false;
    // Kept apart from Password, so later calls in this run find it without asking again.
    k.SessionPassword = *typed;
    return true;
}

void TestKontoConnection(const QString &accountName)
{
    const int i = KontoIndex(accountName);
    if (i < 0)
        return;
    const TKonto &k = Konten[size_t(i)];
    const bool imap = k.ServerType == 1;
    ServiceHook::AccountTest test;
    test.smtpHost = k.HostSMTP;
    test.username = k.Username;
    test.password = k.Password;
    test.imap = imap;
    test.tlsReceive = k.DoTLS_POP;
    test.tlsSmtp = k.DoTLS_SMTP;
    test.auth = k.DoAuth;
    test.apop = k.DoAPOP;
    bool ok = false;
    // Ports are kept as text; an empty or non-numeric one leaves ok false and takes the usual
    // port, 143 for IMAP or 110 for POP3.
    test.receivePort = (imap ? k.HostIMAPPort : k.HostPop3Port).toInt(&ok);
    if (!ok)
        test.receivePort = imap ? 143 : 110;
    test.smtpPort = k.HostSMTPPort.toInt(&ok);
    if (!ok)
        test.smtpPort = 25; // SMTP's own port: the old fallback 110 was POP3's
    test.receiveHost = imap ? k.HostIMAP : k.HostPop3;
    test.address = k.Address;
    Services().testAccount(test);
}

bool ReloadKonten()
{
    if (!LoadKonten())
        return false;
    for (const TKonto &k : Konten) {
        // A POP3 account's mail goes to the local inbox: an account folder would show the IMAP page.
        if (!k.Include || k.ServerType != 1 || FindKontoFolderNode(FolderTree, k.AccountName, 0))
            continue;
        // The account name serves as the node's text and as its key under NodeLocalFolders.
        TTreeNode *node = FindOrAddChildNode(FolderTree, NodeLocalFolders, k.AccountName, true, k.AccountName);
        if (!node)
            continue;
        if (FolderTree)
            FolderTree->setSelected(node);
        Services().mainCommand(129, reinterpret_cast<qintptr>(node), true);
        QThread::msleep(500);
    }
    return true;
}
