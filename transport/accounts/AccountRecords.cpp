/*
 * Adds, changes, deletes and exports the accounts in the global list Konten, and keeps what is
 * named after an account in step: files in the mail root, sections of the options file and the
 * IMAP settings. Adding, updating and deleting change the list in memory, save it, and put the
 * previous entry back when saving fails. An update checks the name first, then renames the files,
 * and stores the record last. The functions at the end write a found TLS kind or a trusted
 * fingerprint into matching accounts and save the same way.
 */
#include "transport/accounts/AccountRecords.h"

#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "transport/imap/IMAPSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

QString rootFile(const QString &name)
{
    return QDir(GetMailRootFolder()).filePath(name);
}

// Settings that are not loaded count as not existing.
bool imapSettingsExist(const QString &accountName)
{
    return IMAPXMLConfig && IMAPXMLConfig->SectionExists(accountName);
}

// Copies the keys one by one and then erases the source. Keys already in the target stay unless
// the source has the same key, whose value then wins. The caller writes the file with
// updateFile().
void moveIniSection(Platform::IniFile *ini, const QString &from, const QString &to)
{
    if (!ini || !ini->sectionExists(from))
        return;
    for (const QString &key : ini->readSection(from))
        ini->writeString(to, key, ini->readString(from, key));
    ini->eraseSection(from);
}

// Two names that would share a file, a settings section or an entry: equal ignoring case, the same
// element in the IMAP settings ("a b" and "a_b"), or equal but for blanks at the ends.
bool namesCollide(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0
        || TXMLConfig::MapSectionName(a).toLower() == TXMLConfig::MapSectionName(b).toLower();
}

} // namespace

// Returns the message for the person, or an empty string when the name can be used. The account at
// selfIndex is left out of the duplicate test, so an account being edited may keep its own name.
QString AccountNameProblem(const QString &name, int selfIndex)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Der Kontoname fehlt.");
    if (trimmed.at(0).isDigit())
        return QStringLiteral("KontoName: das erste Zeichen darf keine Zahl sein");
    // The name becomes part of file names and settings sections.
    bool control = false;
    // Format characters such as a zero-width joiner are invisible; refusing them keeps two names
    // from looking the same while being different.
    for (QChar c : name)
        control = control || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    // Two dots in a row are refused but single ones pass: "a..b" fails, "a.b" does not.
    if (control || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || trimmed != name)
        return QStringLiteral("Der Kontoname darf keine Zeichen \"/\", \"\\\", \"[\", \"]\", \"..\", keine Steuerzeichen und "
                              "keine Leerzeichen am Anfang oder Ende enthalten.");
    // The mapped form is tested because that is what becomes the XML element; a blank in "a b" is
    // therefore no obstacle, as it maps to "a_b".
    if (!TXMLConfig::IsValidXmlName(TXMLConfig::MapSectionName(name)))
        return QStringLiteral("Der Kontoname %1 kann nicht für die IMAP-Einstellungen verwendet werden.\nWählen Sie einen anderen Namen.")
            .arg(name);
    for (size_t i = 0; i < Konten.size(); ++i) {
        if (int(i) != selfIndex && namesCollide(Konten[i].AccountName, name))
            return QStringLiteral("Kontennamen schon vorhanden.\nWählen Sie einen anderen Namen.");
    }
    return QString();
}

// The next receive time is set to now, so a new account is due at once.
TKonto NewAccountRecord()
{
    TKonto k;
    k.Include = true;
    k.NextReceive = QDateTime::currentDateTime();
    return k;
}

bool AddAccount(const TKonto &account, QString *error)
{
    const QString problem = AccountNameProblem(account.AccountName);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    Konten.push_back(account);
    if (!SaveAccountsXML()) {
        Konten.pop_back();
        if (error)
            *error = QStringLiteral("Die Kontendatei kann nicht geschrieben werden.");
        return false;
    }
    return true;
}

// The order and number of entries must be the same for any name: RenameAccountFiles pairs the old
// and new lists by position.
QStringList AccountOwnFiles(const QString &name)
{
    const QString base = AccountFileBase(name);
    return {base + QStringLiteral(".log"), QStringLiteral("SMTP.") + base + QStringLiteral(".log"), base + QStringLiteral(".ids"),
            QFileInfo(SignatureFile(name)).fileName()};
}

// Either the existing files move together or the rename is refused: obstacles are looked for
// before the first move, and a failed move renames the earlier ones back. The settings follow
// last, when nothing can be refused any more.
bool RenameAccountFiles(const TKonto &account, const QString &newName, QString *error)
{
    const QString oldName = account.AccountName;
    if (oldName == newName)
        return true;
    auto refuse = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // An IMAP account's folders and mailbox files carry its name: they do not move with it.
    if (FindKontoFolderNode(FolderTree, oldName, 0) || imapSettingsExist(oldName))
        return refuse(QStringLiteral("Das Konto %1 hat schon Ordner und Einstellungen unter seinem Namen und kann nicht "
                                     "umbenannt werden.").arg(oldName));
    const QStringList from = AccountOwnFiles(oldName), to = AccountOwnFiles(newName);
    // A target blocks only when there is a source to move onto it; a leftover file under the new
    // name does not matter if the old one is absent.
    for (qsizetype i = 0; i < from.size(); ++i)
        if (QFile::exists(rootFile(from[i])) && QFile::exists(rootFile(to[i])))
            return refuse(QStringLiteral("Die Datei %1 gibt es schon. Das Konto wird nicht umbenannt.").arg(rootFile(to[i])));
    // Positions already renamed. If 0 and 1 moved and 3 fails while 2 did not exist, the list is 0
    // and 1, and just these go back.
    QList<qsizetype> moved;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (!QFile::exists(rootFile(from[i])))
            continue;
        if (!QFile::rename(rootFile(from[i]), rootFile(to[i]))) {
            for (qsizetype j : moved) // back as it was
                QFile::rename(rootFile(to[j]), rootFile(from[j]));
            return refuse(QStringLiteral("Die Datei %1 kann nicht umbenannt werden. Das Konto wird nicht umbenannt.")
                              .arg(rootFile(from[i])));
        }
        moved << i;
    }
    if (OptionsIni) {
        moveIniSection(OptionsIni, QStringLiteral("SPAM ") + oldName, QStringLiteral("SPAM ") + newName);
        if (OptionsIni->valueExists(QStringLiteral("vCard"), oldName)) {
            OptionsIni->writeString(QStringLiteral("vCard"), newName, OptionsIni->readString(QStringLiteral("vCard"), oldName));
            OptionsIni->deleteKey(QStringLiteral("vCard"), oldName);
        }
        OptionsIni->updateFile();
    }
    return true;
}

bool UpdateAccount(int index, const TKonto &account, QString *error)
{
    if (index < 0 || size_t(index) >= Konten.size()) {
        if (error)
            *error = QStringLiteral("Fehler: Kann Konto nicht finden.");
        return false;
    }
    const QString problem = AccountNameProblem(account.AccountName, index);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Must run while Konten still holds the old record, since the old name is taken from there. An
    // unchanged name returns true at once.
    if (!RenameAccountFiles(Konten[size_t(index)], account.AccountName, error))
        return false;
    const TKonto before = Konten[size_t(index)];
    Konten[size_t(index)] = account;
    if (!SaveAccountsXML()) {
        Konten[size_t(index)] = before;
        if (error)
            *error = QStringLiteral("Die Kontendatei kann nicht geschrieben werden.");
        return false;
    }
    return true;
}

bool DeleteAccount(int index, QString *error)
{
    if (index < 0 || size_t(index) >= Konten.size()) {
        if (error)
            *error = QStringLiteral("Fehler: Kann Konto nicht finden.");
        return false;
    }
    // The copy serves twice: to restore the entry at its old position if saving fails, and to
    // supply the name and server type for the clean-up once the entry is gone.
    const TKonto gone = Konten[size_t(index)];
    Konten.erase(Konten.begin() + index);
    if (!SaveAccountsXML()) {
        Konten.insert(Konten.begin() + index, gone);
        if (error)
            *error = QStringLiteral("Die Kontendatei kann nicht geschrieben werden.");
        return false;
    }
    // Settings that another account's name reaches too (a table from before names were kept apart)
    // are that account's as well: they stay.
    bool shared = false;
    // With "Mail" deleted and "mail" still in the list, the two reach the same sections, so the
    // erasing below is skipped.
    for (const TKonto &k : Konten)
        shared = shared || namesCollide(k.AccountName, gone.AccountName);
    // Its IMAP connection goes now, not at the next operation with stale settings.
    if (gone.ServerType == 1) {
        if (const Platform::WindowHandle main = Platform::findWindow(QStringLiteral("TfmBrisel")))
            Platform::sendMessage(main, Platform::WM_IMAPCOMMAND, 208, gone.AccountName);
        if (IMAPXMLConfig && !shared) {
            IMAPXMLConfig->EraseSection(gone.AccountName);
            IMAPXMLConfig->Flush();
        }
    }
    if (OptionsIni && !shared) {
        OptionsIni->eraseSection(QStringLiteral("SPAM ") + gone.AccountName);
        OptionsIni->deleteKey(QStringLiteral("vCard"), gone.AccountName);
        OptionsIni->updateFile();
    }
    return true;
}

// Works on a copy, so the live account keeps its passwords. The session password is dropped even
// when passwords are exported.
TKonto ExportRecord(const TKonto &account, bool withPasswords)
{
    TKonto k = account;
    if (!withPasswords) {
        k.Password.clear();
        k.AuthPassword.clear();
    }
    k.SessionPassword.clear();
    return k;
}

// Several accounts may use the same server, so the loop does not stop at the first match, and the
// file is saved once afterwards. The result tells whether at least one account changed.
bool TakeFoundTlsMode(const QString &host, quint16 port, bool smtp, const QString &mode)
{
    if (host.isEmpty() || mode.isEmpty())
        return false;
    bool changed = false;
    for (TKonto &k : Konten) {
        const bool imap = k.ServerType == 1;
        // These references pick the fields for the protocol without copying; assigning to kept
        // below writes straight into the account. POP3 and IMAP share TLSModeIn.
        const QString &h = smtp ? k.HostSMTP : imap ? k.HostIMAP : k.HostPop3;
        const QString &p = smtp ? k.HostSMTPPort : imap ? k.HostIMAPPort : k.HostPop3Port;
        QString &kept = smtp ? k.TLSModeSMTP : k.TLSModeIn;
        // The port is stored as text: " 993 " matches 993, while an empty or non-numeric one
        // becomes 0 and does not match a real port.
        const bool tls = smtp ? k.DoTLS_SMTP : k.DoTLS_POP;
        // Only a kind of TLS replaces another: an account without TLS is the user's choice to change.
        if (!tls || kept == mode || h.trimmed().compare(host.trimmed(), Qt::CaseInsensitive) != 0 || p.trimmed().toUInt() != port)
            continue;
        kept = mode;
        changed = true;
    }
    if (changed)
        SaveAccountsXML();
    return changed;
}

// Can be called from a connection's worker thread. Konten is changed without a lock here, so the
// change is handed to the application's thread, where it runs directly if that is already the
// current one.
void RememberTlsMode(const QString &host, quint16 port, bool smtp, const QString &mode)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        TakeFoundTlsMode(host, port, smtp, mode);
        return;
    }
    // The values are captured by copy because the queued call may run after this function has
    // returned.
    QMetaObject::invokeMethod(app, [host, port, smtp, mode] { TakeFoundTlsMode(host, port, smtp, mode); }, Qt::QueuedConnection);
}

// Keeps a blank-separated list without duplicates, ignoring case: "AA BB" with "bb" stays as it
// is, with "CC" it becomes "AA BB CC". An empty fingerprint adds nothing.
QString WithTrustedFingerprint(const QString &trusted, const QString &fingerprint)
{
    QStringList list = trusted.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!fingerprint.isEmpty() && !list.contains(fingerprint, Qt::CaseInsensitive))
        list << fingerprint;
    return list.join(QLatin1Char(' '));
}

// Looks for the exact name, case included. False means that no account matched or that saving
// failed, in which case the former list is restored.
bool TrustAccountCertificate(const QString &accountName, const QString &fingerprint)
{
    for (size_t i = 0; i < Konten.size(); ++i) {
        if (Konten[i].AccountName != accountName)
            continue;
        const QString before = Konten[i].TrustedCertificates;
        Konten[i].TrustedCertificates = WithTrustedFingerprint(before, fingerprint);
        if (!SaveAccountsXML()) {
            Konten[i].TrustedCertificates = before;
            return false;
        }
        // Sent only after the save succeeded, so the main window is not told of a trust that was
        // taken back.
        if (Konten[i].ServerType == 1)
            if (const Platform::WindowHandle main = Platform::findWindow(QStringLiteral("TfmBrisel")))
                Platform::postMessage(main, Platform::WM_IMAPCOMMAND, 208, accountName);
        return true;
    }
    return false;
}
