/*
 * Stores the account table Konten as XML, in plain form or enciphered under the master password,
 * and reads it back with numbered copies and an older record file as fallbacks. Loading runs from
 * LoadKonten through LoadAccountsXML and readAccountsDocument to kontoFromItem; saving runs
 * through fillItem and writeAccounts to writeFile. The global MasterPassword decides which form is
 * written, while the presence of the ".cry" file decides which is read. s_mainFormRead and
 * s_lastLoad carry the outcome of a read to the later steps. Other functions import and export
 * single accounts, derive file names from account names and look up servers in a separate provider
 * list.
 */
#include "core/AccountsFile.h"

#include "core/BlowfishCipher.h"
#include "core/FileTools.h"
#include "core/MessageCipher.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/unitdynRecords.h"

#include "platform/CodePage.h"
#include "platform/Durability.h"
#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <sstream>
#include <unistd.h>

TStandardProvider StandardProvider;

namespace {

// Paired by index with the list from attributeValues, so both must keep the same length and order:
// entry 13 is "Password" here and the scrambled password there. A new attribute needs a place in
// both, and a line in kontoFromItem to be read back.
const char *const kAttributes[] = {
    "AccountName", "HostIMAP",   "HostIMAPPort",   "CapabilitiesIMAP", "HostSMTP",       "HostSMTPPort",
    "CapabilitiesSMTP", "HostPop3", "HostPop3Port", "CapabilitiesPOP3", "Address",        "SignOn",
    "Username",    "Password",   "Standard",       "Include",          "DoAuth",         "DoAuthOther",
    "AuthUsername", "AuthPassword", "AddressReplyTo", "LeaveOnServer",  "DoAPOP",         "DoTLS_SMTP",
    "DoTLS_POP",   "ServerType", "DoProtocol",     "NextReceive",      "PermanentSign",  "PermanentEncrypt",
    "ArchiveDest", "ArchiveMove", "Idle", "TLSModeIn", "TLSModeSMTP",
    "TrustedCertificates"};

// Account files and their copies are readable and writable for the owner alone.
const auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString plainFile()
{
    return GetAccountsFile();
}

// The enciphered form lies beside the plain one under the same name with ".cry" added;
// readAccountsDocument prefers it whenever it exists.
QString cryFile()
{
    return GetAccountsFile() + QStringLiteral(".cry");
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString qs(const pugi::char_t *text)
{
    return QString::fromUtf8(text);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Used for both passwords of an account in the XML, whichever form the file has. unscramble must
// use the same key and the same code page conversion, or stored passwords no longer read back.
QString scramble(const QString &password)
{
    return EncodeAccountPassword(Platform::toAnsi(password), scramblerSettings().accountKey);
}

QString unscramble(const QString &text)
{
    return Platform::fromAnsi(DecodeAccountPassword(text, scramblerSettings().accountKey));
}

// An invalid time is written as a fixed placeholder day, which kontoFromItem turns back into an
// invalid one. A valid time gets its UTC offset spelled out, such as "+02:00", so it names the
// same moment after a change of time zone.
QString dateTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return QStringLiteral("1899-12-30T00:00:00.000Z");
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The attribute values of an account, in file order.
QStringList attributeValues(const TKonto &k)
{
    return {k.AccountName,   k.HostIMAP,      k.HostIMAPPort,           k.CapabilitiesIMAP,
            k.HostSMTP,      k.HostSMTPPort,  k.CapabilitiesSMTP,       k.HostPop3,
            k.HostPop3Port,  k.CapabilitiesPOP3, k.Address,             k.SignOn,
            k.Username,      scramble(k.Password), boolText(k.Standard), boolText(k.Include),
            boolText(k.DoAuth), boolText(k.DoAuthOther), k.AuthUsername, scramble(k.AuthPassword),
            k.AddressReplyTo, boolText(k.LeaveOnServer), boolText(k.DoAPOP), boolText(k.DoTLS_SMTP),
            boolText(k.DoTLS_POP), QString::number(k.ServerType), boolText(k.DoProtocol),
            dateTimeText(k.NextReceive), boolText(k.PermanentSign), boolText(k.PermanentEncrypt),
            QString::number(k.ArchiveDest), boolText(k.ArchiveMove), boolText(k.Idle),
            k.TLSModeIn, k.TLSModeSMTP, k.TrustedCertificates};
}

// Sets every attribute of the item; attributes already there keep their place.
void fillItem(pugi::xml_node item, const TKonto &k)
{
    // Attributes of the item that are not in kAttributes stay as they are, so an item edited in
    // place keeps what this code does not know.
    const QStringList values = attributeValues(k);
    for (int i = 0; i < values.size(); ++i) {
        pugi::xml_attribute a = item.attribute(kAttributes[i]);
        if (!a)
            a = item.append_attribute(kAttributes[i]);
        a.set_value(utf8(values.at(i)).c_str());
    }
}

// Starts from a default TKonto and overwrites only what the item has, so a file lacking an
// attribute leaves that field at its default.
TKonto kontoFromItem(const pugi::xml_node &item)
{
    TKonto k;
    auto text = [&](const char *name, QString &field) {
        if (pugi::xml_attribute a = item.attribute(name))
            field = qs(a.value());
    };
    // "true" in any case and "1" count as set; any other text that is present clears the field,
    // even when its default is true.
    auto flag = [&](const char *name, bool &field) {
        if (pugi::xml_attribute a = item.attribute(name))
            field = qs(a.value()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || qs(a.value()) == QLatin1String("1");
    };
    text("AccountName", k.AccountName);
    text("HostIMAP", k.HostIMAP);
    text("HostIMAPPort", k.HostIMAPPort);
    text("HostSMTP", k.HostSMTP);
    text("HostSMTPPort", k.HostSMTPPort);
    text("HostPop3", k.HostPop3);
    text("HostPop3Port", k.HostPop3Port);
    text("Address", k.Address);
    text("SignOn", k.SignOn);
    text("Username", k.Username);
    if (pugi::xml_attribute a = item.attribute("Password"))
        k.Password = unscramble(qs(a.value()));
    flag("Standard", k.Standard);
    flag("Include", k.Include);
    flag("DoAuth", k.DoAuth);
    flag("DoAuthOther", k.DoAuthOther);
    text("AuthUsername", k.AuthUsername);
    if (pugi::xml_attribute a = item.attribute("AuthPassword"))
        k.AuthPassword = unscramble(qs(a.value()));
    text("AddressReplyTo", k.AddressReplyTo);
    flag("LeaveOnServer", k.LeaveOnServer);
    flag("DoAPOP", k.DoAPOP);
    flag("DoTLS_SMTP", k.DoTLS_SMTP);
    flag("DoTLS_POP", k.DoTLS_POP);
    // Anything but "1" means 0, so the field holds only these two values; 1 is IMAP.
    if (pugi::xml_attribute a = item.attribute("ServerType"))
        k.ServerType = qs(a.value()) == QLatin1String("1") ? 1 : 0;
    flag("DoProtocol", k.DoProtocol);
    if (pugi::xml_attribute a = item.attribute("NextReceive")) {
        // The placeholder day written by dateTimeText and text that does not parse both become an
        // invalid time.
        const QDateTime when = QDateTime::fromString(qs(a.value()), Qt::ISODateWithMs);
        k.NextReceive = when.isValid() && when.date() != QDate(1899, 12, 30) ? when : QDateTime();
    }
    flag("PermanentSign", k.PermanentSign);
    flag("PermanentEncrypt", k.PermanentEncrypt);
    if (pugi::xml_attribute a = item.attribute("ArchiveDest"))
        k.ArchiveDest = qs(a.value()).toInt();
    flag("ArchiveMove", k.ArchiveMove);
    flag("Idle", k.Idle);
    text("TLSModeIn", k.TLSModeIn);
    text("TLSModeSMTP", k.TLSModeSMTP);
    text("TrustedCertificates", k.TrustedCertificates);
    k.OwnCertImported = false;
    return k;
}

// An unreadable file and an empty one both give an empty array; only ok tells them apart.
QByteArray readFile(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// Text of the last failed write, handed out by LastAccountsWriteError. Each writeFile clears it
// first, so a later successful write, also one of an export or a set-aside copy, wipes it.
QString s_writeError;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    s_writeError.clear();
    // The content is replaced in one step, so a write that fails leaves the previous file in
    // place.
    if (!Platform::saveFileAtomically(path, bytes, kOwnerOnly, &s_writeError)) {
        if (s_writeError.isEmpty())
            s_writeError = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path);
        return false;
    }
    // The result covers the mode as well: true means that both the bytes and the owner-only
    // permissions are in place.
    return QFile::setPermissions(path, kOwnerOnly);
}

// The 256-bit key of the enciphered form: 32 bytes of 0xFF led by the SHA-1 of the UTF-16LE password.
QByteArray cryKey(const QString &password)
{
    // Low byte first for each UTF-16 unit, so "A" becomes the bytes 41 00. The order is part of
    // the file format: swapping it gives another key and no existing file opens.
    QByteArray utf16;
    for (QChar ch : password) {
        utf16.append(char(ch.unicode() & 0xFF));
        utf16.append(char(ch.unicode() >> 8));
    }
    QByteArray key(32, '\xFF');
    // SHA-1 yields 20 bytes, which leaves the last 12 of the 32 at 0xFF.
    key.replace(0, 20, BlowfishCipher::sha1(utf16));
    return key;
}

// Result is a 32-byte check block followed by the enciphered document. The check block is the key
// enciphered with itself, so it depends on the password alone and can be compared without touching
// the body.
QByteArray encipher(const QByteArray &document, const QString &password)
{
    BlowfishCipher cipher;
    cipher.init(cryKey(password));
    QByteArray check = cryKey(password);
    cipher.encryptCbc(check);
    // The body starts a chain of its own instead of continuing the one of the check block;
    // decipher resets at the same point, and the two must stay in step.
    cipher.reset();
    QByteArray body = document;
    cipher.encryptCbc(body); // pieces of 8192 bytes chain on, so one pass gives the same bytes
    return check + body;
}

// False when the password does not match the check block.
bool decipher(const QByteArray &file, const QString &password, QByteArray *document)
{
    // Anything shorter than the check block cannot be judged, so it counts as not opened.
    if (file.size() < 32)
        return false;
    BlowfishCipher cipher;
    cipher.init(cryKey(password));
    // The expected check block is computed afresh and compared with the first 32 bytes. A match
    // speaks for the password only; whether the body is intact shows when the caller parses it.
    QByteArray check = cryKey(password);
    cipher.encryptCbc(check);
    if (check != file.left(32))
        return false;
    cipher.reset();
    *document = file.mid(32);
    cipher.decryptCbc(*document);
    return true;
}

QByteArray serialize(const pugi::xml_document &doc)
{
    std::ostringstream out;
    // The encoding must agree with the "UTF-8" that newDocument puts in the declaration.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Asks for a root element as well as a clean parse, because the callers go on to use
// document_element() without a further test. An empty buffer, as readFile returns on failure, is
// therefore refused.
bool parse(pugi::xml_document &doc, const QByteArray &bytes)
{
    return doc.load_buffer(bytes.constData(), size_t(bytes.size())).status == pugi::status_ok
           && doc.document_element();
}

void newDocument(pugi::xml_document &doc, const char *root)
{
    // Drops whatever the document held, so it starts with nothing but the declaration and the
    // root.
    doc.reset();
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(root).append_attribute("App") = "Tolvar";
}

// Copies 1 to 3 are gone through, and numbers that do not exist are skipped. The mode is set
// afterwards because a copy does not necessarily get it from writeFile.
void ownerOnlyCopies(const QString &file)
{
    for (int n = 1; n <= 3; ++n) {
        const QString copy = NumberedFileName(file, n);
        if (QFileInfo::exists(copy))
            QFile::setPermissions(copy, kOwnerOnly);
    }
}

// Whether an enciphered file was made under the password (its check block matches).
bool opensWith(const QString &path, const QString &password)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the check block is read; the body is neither deciphered nor parsed, so a copy with a
    // damaged body still counts as made under the password.
    const QByteArray head = file.read(32);
    QByteArray check = cryKey(password);
    BlowfishCipher cipher;
    cipher.init(check);
    cipher.encryptCbc(check);
    return head.size() == 32 && head == check;
}

// A replaced master password must open nothing: the numbered copies made under it go.
void dropCopiesNotUnder(const QString &password)
{
    // Unlike DeleteNumberedFiles this spares the copies that the current password opens, which
    // readAccountsDocument needs as fallbacks.
    for (int n = 1; n <= 3; ++n) {
        const QString copy = NumberedFileName(cryFile(), n);
        if (QFileInfo::exists(copy) && !opensWith(copy, password))
            QFile::remove(copy);
    }
}

// The older record-file accounts are read only while no accounts file exists; once one does, an
// enciphered record file that the password in force does not open was made under a replaced one.
void dropStaleRecordFile(const QString &password)
{
    const QString base = GetMailRootFolder() + SafeUserFolderName(UserFolderName) + QStringLiteral(".ktc");
    if (!QFileInfo::exists(base))
        return;
    QFile file(base);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(32) : QByteArray();
    file.close();
    // An empty password means that no enciphered file may remain, so the record file goes whatever
    // it contains. Otherwise it stays only when its first 32 bytes equal the check block of the
    // password in force.
    if (password.isEmpty() || head != BlowfishCipher::checkBlock(Platform::toAnsi(password)))
        QFile::remove(base);
}

// Keeps a damaged file under a second name before it is replaced: "<file>.beschaedigt", numbered when
// that exists. The path, or empty when it could not be kept.
QString setAsideDamaged(const QString &path)
{
    QString aside = path + QStringLiteral(".beschaedigt");
    // Tries the plain suffix, then 2 up to 99. exists() follows links and is false for a dangling
    // one, hence the extra test that keeps such a name from being used.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        if (n > 99)
            return QString();
        aside = path + QStringLiteral(".beschaedigt%1").arg(n);
    }
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(aside);
    // A second name of the same file: the file is whole under its own name until it is replaced.
    if (::link(from.constData(), to.constData()) == 0 && Platform::syncFolder(QFileInfo(aside).absolutePath()))
        return aside;
    // Reached where a hard link could not be made, as on file systems without them, or its folder
    // entry could not be synced; then the bytes are copied.
    bool ok = false;
    const QByteArray bytes = readFile(path, &ok);
    return ok && writeFile(aside, bytes) ? aside : QString();
}

// Writes the accounts document in the form the master password asks for, then the numbered copies.
bool writeAccounts(const pugi::xml_document &doc)
{
    const QByteArray bytes = serialize(doc);
    // The new file is written before the other form is removed. A kill in between leaves both
    // forms, never none, and settleAfterLoad clears the leftover at the next load.
    if (MasterPassword.isEmpty()) {
        if (!writeFile(plainFile(), bytes))
            return false;
        RotateNumberedFiles(plainFile(), 2);
        ownerOnlyCopies(plainFile());
        // Without a master password the enciphered form must not be read again.
        QFile::remove(cryFile());
        // Copies go together with the enciphered file, since they hold the same accounts under a
        // password no longer in force.
        DeleteNumberedFiles(cryFile(), 3);
        dropStaleRecordFile(QString());
        return true;
    }
    if (!writeFile(cryFile(), encipher(bytes, MasterPassword)))
        return false;
    // Once the enciphered file is in place, no plain form of the accounts may remain beside it,
    // and that includes the numbered copies.
    QFile::remove(plainFile());
    DeleteNumberedFiles(plainFile(), 3);
    RotateNumberedFiles(cryFile(), 2);
    // Comes after the rotation, so a file from before a password change that has just become a
    // numbered copy is caught as well.
    dropCopiesNotUnder(MasterPassword);
    ownerOnlyCopies(cryFile());
    dropStaleRecordFile(MasterPassword);
    return true;
}

// What a save cut short by a kill left beside the form just read (the form in force): the other form
// and its copies, copies under a replaced password, a record file under a replaced password. Each save
// removes the same.
void settleAfterLoad(bool enciphered)
{
    // A save killed before its rename leaves its temporary file (the name and six characters).
    const QFileInfo accounts(plainFile());
    // The file name is escaped because its dots would otherwise match any character. The pattern
    // takes the name, an optional ".cry" and exactly six letters or digits after a dot.
    const QRegularExpression partial(QStringLiteral("^%1(\\.cry)?\\.[A-Za-z0-9]{6}$")
                                         .arg(QRegularExpression::escape(accounts.fileName())));
    for (const QString &name : accounts.dir().entryList(QDir::Files | QDir::Hidden))
        if (partial.match(name).hasMatch())
            QFile::remove(accounts.dir().filePath(name));
    if (enciphered) {
        QFile::remove(plainFile());
        DeleteNumberedFiles(plainFile(), 3);
        dropCopiesNotUnder(MasterPassword);
        dropStaleRecordFile(MasterPassword);
    } else {
        // The ".cry" file itself needs no removal here: the plain form is read only when there is
        // none.
        DeleteNumberedFiles(cryFile(), 3);
        dropStaleRecordFile(QString());
    }
}

// Which form was read from the file itself (not from one of its numbered copies) by the last read.
enum class MainForm { None, Plain, Enciphered };
MainForm s_mainFormRead = MainForm::None;

// Missing means that neither form exists, Refused that the password was not given or does not fit,
// Damaged that no file or copy could be read. Only Missing lets LoadKonten turn to the older
// record file.
enum class DocState { Loaded, Missing, Refused, Damaged };

// Outcome of the last LoadAccountsXML, kept so that LoadKontenFailureText can name the cause after
// LoadKonten has reduced it to false.
AccountsLoad s_lastLoad = AccountsLoad::Loaded;

// Reads the accounts document of either form; a damaged plain file falls back to its newest good copy.
DocState readAccountsDocument(pugi::xml_document &doc)
{
    bool ok = false;
    // Cleared first and set only when the file itself reads; after a read from a copy it stays
    // None and LoadAccountsXML skips the clean-up.
    s_mainFormRead = MainForm::None;
    if (QFileInfo::exists(cryFile())) {
        if (MasterPassword.isEmpty()) {
            // Asked only while no password is known; the answer stays in the global, so later
            // reads and saves use it without asking.
            MasterPassword = Services().askPassword();
            if (MasterPassword.isEmpty()) {
                // No password given ends the program. quit() only asks the event loop to stop, so
                // the function still returns and the caller has to handle Refused.
                if (QCoreApplication::instance())
                    QCoreApplication::instance()->quit();
                return DocState::Refused;
            }
        }
        const QByteArray file = readFile(cryFile(), &ok);
        QByteArray plain;
        const bool opened = ok && decipher(file, MasterPassword, &plain);
        if (opened && parse(doc, plain)) {
            KontenEncrypted = true;
            s_mainFormRead = MainForm::Enciphered;
            return DocState::Loaded;
        }
        // The copies are made under the password in force: one that opens proves the password right, so
        // the file itself is damaged, whatever its check block says.
        bool copyJudged = false;
        for (int n = 1; n <= 3; ++n) {
            bool copyOk = false;
            const QString copyPath = NumberedFileName(cryFile(), n);
            const QByteArray copy = readFile(copyPath, &copyOk);
            // A copy shorter than the check block says nothing about the password and must not
            // count as judged.
            if (!copyOk || copy.size() < 32)
                continue;
            // Set before the attempt: from here on a copy that does not open is evidence against
            // the password.
            copyJudged = true;
            if (decipher(copy, MasterPassword, &plain) && parse(doc, plain)) {
                KontenEncrypted = true; // else the next save would write the accounts in clear
                // The proven copy takes the file's place, so the next start reads it without a word.
                const QString aside = setAsideDamaged(cryFile());
                // The damaged file is replaced only after it was kept under another name; if that
                // fails it stays where it is, and the message then mentions the copy alone. The
                // copy's bytes are written as they are, still enciphered.
                const bool restored = !aside.isEmpty() && writeFile(cryFile(), copy);
                const QString file = QDir::toNativeSeparators(cryFile()), from = QDir::toNativeSeparators(copyPath);
                Services().messageBox(restored ? QStringLiteral("Die Kontendatei %1 ist beschädigt. Die Konten wurden "
                                                                "aus der Kopie %2 gelesen. Die Kopie ist wieder die "
                                                                "Kontendatei, die beschädigte Datei liegt als %3 daneben.")
                                                     .arg(file, from, QDir::toNativeSeparators(aside))
                                               : QStringLiteral("Die Kontendatei %1 ist beschädigt. Die Konten wurden "
                                                                "aus der Kopie %2 gelesen.")
                                                     .arg(file, from),
                                      MsgKind::Warning, mbOK);
                return DocState::Loaded;
            }
        }
        // No password makes a file shorter than its check block; a whole check block under this password
        // with a body that does not read is damaged too. Else the password is the likelier fault.
        if (opened || (ok && file.size() < 32 && !copyJudged))
            return DocState::Damaged;
        // Said once, in German, by the caller that asked (the start ends with its own error).
        MasterPassword.clear();
        return DocState::Refused;
    }
    if (!QFileInfo::exists(plainFile()))
        return DocState::Missing;
    // A file that cannot be opened yields an empty buffer, fails to parse and so goes on to the
    // copies, just like a damaged one.
    if (parse(doc, readFile(plainFile(), &ok))) {
        s_mainFormRead = MainForm::Plain;
        return DocState::Loaded;
    }
    // Copy 1 is tried first and the first that parses is taken. The damaged file is not touched
    // here; it is replaced by the next save.
    for (int n = 1; n <= 3; ++n) {
        bool copyOk = false;
        const QByteArray copy = readFile(NumberedFileName(plainFile(), n), &copyOk);
        if (copyOk && parse(doc, copy))
            return DocState::Loaded;
    }
    return DocState::Damaged;
}

// Compares addresses ignoring case and returns the first hit; an item without the attribute counts
// as having an empty address.
pugi::xml_node findItem(const pugi::xml_document &doc, const QString &address)
{
    for (pugi::xml_node item : doc.document_element().children()) {
        if (qs(item.attribute("Address").value()).compare(address, Qt::CaseInsensitive) == 0)
            return item;
    }
    return {};
}

bool accountsFileExists()
{
    return QFileInfo::exists(plainFile()) || QFileInfo::exists(cryFile());
}

// The older record-file accounts file: true when read (the table is then filled).
bool loadRecordFile()
{
    const QString path = GetKontenFileName();
    // The extension alone tells the enciphered record file from the plain one.
    const bool enciphered = path.endsWith(QLatin1String(".ktc"));
    if (enciphered && MasterPassword.isEmpty()) {
        MasterPassword = Services().askPassword();
        if (MasterPassword.isEmpty())
            return false;
    }
    TdyRecords store(path);
    if (enciphered) {
        KontenEncrypted = true;
        store.Encrypted = true;
        store.Password = Platform::toAnsi(MasterPassword);
    }
    store.LoadFromFile();
    // A wrong password shows in the store's flag, which was set above and is off after loading.
    // Konten has not been cleared yet at this point, so it keeps its former content.
    if (enciphered && !store.Encrypted)
        return false; // wrong password
    Konten.clear();
    for (int r = 0; r < store.Records.size(); ++r) {
        auto f = [&](int i) { return store.fieldText(r, i); };
        TKonto k;
        k.LegacyText1 = f(2);
        k.LegacyText2 = f(3);
        // Fields 0 and 1 of a record are not used and 2 and 3 are kept as they are. The shared
        // reader counts from 0 at the account name, so its field 0 is record field 4 and its
        // password, field 8, is record field 12.
        ReadLegacyAccountFields(k, [&](int i) { return f(4 + i); }, [](const QString &s) { return DecodeIniPassword(s); });
        k.SessionPassword.clear();
        Konten.push_back(k);
    }
    // Converts to XML at once, so the next start finds an accounts file and does not come here. An
    // empty table is not written, which leaves the record file as the source.
    if (!Konten.empty())
        SaveAccountsXML();
    return true;
}

// Builds the document from Konten alone, so what the previous file held beyond the table is not
// carried over. Leaving an account out through keep changes the file, not the table.
bool writeTable(const std::function<bool(const TKonto &)> &keep)
{
    pugi::xml_document doc;
    newDocument(doc, "Accounts");
    for (const TKonto &k : Konten) {
        if (keep(k))
            fillItem(doc.document_element().append_child("item"), k);
    }
    return writeAccounts(doc);
}

// The provider list's root, or an empty node when the file is missing or unreadable.
bool loadProviders(pugi::xml_document &doc)
{
    const QString path = GetProviderFileName();
    if (!QFileInfo::exists(path))
        return false;
    bool ok = false;
    return parse(doc, readFile(path, &ok));
}

// Provider names compare ignoring case, and entries without the attribute are passed over even
// when the name sought is empty.
pugi::xml_node findProvider(const pugi::xml_document &doc, const char *element, const QString &name)
{
    for (pugi::xml_node n : doc.document_element().children(element)) {
        const pugi::xml_attribute p = n.attribute("Provider");
        if (p && qs(p.value()).compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

// The default stands in only for an absent attribute; one that is present but empty returns the
// empty text.
QString attr(const pugi::xml_node &n, const char *name, const QString &def)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? qs(a.value()) : def;
}

// Only "1" counts as set here; "true", which the account attributes accept, reads as false.
bool attrBool(const pugi::xml_node &n, const char *name, bool def)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? qs(a.value()).trimmed() == QLatin1String("1") : def;
}

} // namespace

// Works on numbered text fields through the two callbacks, so the source of the fields and the way
// passwords are encoded are up to the caller. Flags count as set only when the text is exactly
// "1".
void ReadLegacyAccountFields(TKonto &k, const std::function<QString(int)> &field,
                             const std::function<QString(const QString &)> &decodePassword)
{
    k.AccountName = field(0);
    k.HostSMTP = field(1);
    k.HostSMTPPort = field(2);
    k.HostPop3 = field(3);
    k.HostPop3Port = field(4);
    k.Address = field(5);
    k.SignOn = field(6);
    k.Username = field(7);
    k.Password = decodePassword(field(8));
    k.Standard = field(9) == QLatin1String("1");
    k.Include = field(10) == QLatin1String("1");
    k.DoAuth = field(11) == QLatin1String("1");
    k.DoAuthOther = field(12) == QLatin1String("1");
    k.AuthUsername = field(13);
    k.AuthPassword = decodePassword(field(14));
    k.AddressReplyTo = field(15);
    // One number holds five switches: 13 is 1 + 4 + 8 and turns on LeaveOnServer, DoTLS_SMTP and
    // DoTLS_POP. Text that is not a number gives 0, with all five off.
    const int bits = field(16).trimmed().toInt();
    k.LeaveOnServer = bits & 1;
    k.DoAPOP = bits & 2;
    k.DoTLS_SMTP = bits & 4;
    k.DoTLS_POP = bits & 8;
    k.DoProtocol = bits & 16;
    k.ServerType = field(17) == QLatin1String("1") ? 1 : 0;
    // The old fields have one receiving server for both protocols, so for an IMAP account the host
    // read as POP3 moves to the IMAP field. The port moves along only if no IMAP port is set.
    if (k.ServerType == 1 && k.HostIMAP.isEmpty()) {
        k.HostIMAP = k.HostPop3;
        k.HostPop3.clear();
        if (k.HostIMAPPort.isEmpty()) {
            k.HostIMAPPort = k.HostPop3Port;
            k.HostPop3Port.clear();
        }
    }
}

// Konten is replaced only after a successful read, so every failure leaves the table as it was. On
// success it is built anew: indexes and references into it become invalid, and passwords typed in
// this run are gone, as they are not stored in the file.
AccountsLoad LoadAccountsXML()
{
    pugi::xml_document doc;
    switch (readAccountsDocument(doc)) {
    case DocState::Missing:
        return s_lastLoad = AccountsLoad::Missing;
    case DocState::Refused:
        return s_lastLoad = AccountsLoad::Refused;
    case DocState::Damaged:
        return s_lastLoad = AccountsLoad::Damaged;
    case DocState::Loaded:
        break;
    }
    // Runs before the table is filled, while the document is already in memory and no longer
    // depends on the files.
    if (s_mainFormRead != MainForm::None)
        settleAfterLoad(s_mainFormRead == MainForm::Enciphered);
    s_lastLoad = AccountsLoad::Loaded;
    Konten.clear();
    for (pugi::xml_node item : doc.document_element().children())
        if (item.type() == pugi::node_element)
            Konten.push_back(kontoFromItem(item));
    return AccountsLoad::Loaded;
}

bool LoadKonten()
{
    // The readers only ever set this flag, so it has to be cleared here for a plain file to leave
    // it off.
    KontenEncrypted = false;
    switch (LoadAccountsXML()) {
    case AccountsLoad::Loaded:
        return true;
    case AccountsLoad::Refused:
    // A file that exists but cannot be read does not fall back to the record file, since older
    // accounts would then silently take its place.
    case AccountsLoad::Damaged:
        return false;
    case AccountsLoad::Missing:
        break;
    }
    return loadRecordFile();
}

// Meant for the moment after LoadKonten returned false. Everything but Damaged is put down to the
// password, which also fits a record file that did not open.
QString LoadKontenFailureText()
{
    if (s_lastLoad == AccountsLoad::Damaged)
        return QStringLiteral("Die Kontendatei %1 ist beschädigt und kann nicht gelesen werden; auch keine ältere "
                              "Kopie ist lesbar. Programmende.")
            .arg(QFileInfo::exists(cryFile()) ? cryFile() : plainFile());
    return QStringLiteral("Das Passwort ist falsch. Programmende.");
}

// Expects the plain XML form and writes it in the form the current master password asks for.
// Konten is not refilled, so the caller has to load afterwards.
bool AdoptAccountsFile(const QString &path, QString *why)
{
    bool ok = false;
    pugi::xml_document doc;
    if (!parse(doc, readFile(path, &ok)) || !ok) {
        if (why)
            *why = QStringLiteral("Die Datei ist keine lesbare Kontendatei.");
        return false;
    }
    // Without this test the empty password would make writeAccounts store the plain form and
    // delete the enciphered file.
    if (QFileInfo::exists(cryFile()) && MasterPassword.isEmpty()) {
        if (why)
            *why = QStringLiteral("Das Passwort des Benutzers ist nicht bekannt.");
        return false;
    }
    if (!writeAccounts(doc)) {
        if (why)
            *why = QStringLiteral("Die Kontendatei kann nicht geschrieben werden.");
        return false;
    }
    return true;
}

QString LastAccountsWriteError()
{
    return s_writeError;
}

bool SaveAccountsXML()
{
    return writeTable([](const TKonto &) { return true; });
}

// Leaves out the accounts with this address, and with a name given only the one that bears it too.
// Example: "Work" and "Private" share an address; the name "Work" drops just that one, an empty
// name drops both.
bool SaveAccountsXMLWithout(const QString &address, const QString &accountName)
{
    return writeTable([&](const TKonto &k) {
        const bool sameAddress = k.Address.compare(address, Qt::CaseInsensitive) == 0;
        return !sameAddress || (!accountName.isEmpty() && k.AccountName != accountName);
    });
}

// Changes one item in the stored document and leaves the others as the file has them, unlike
// SaveAccountsXML, which writes the whole table. It reads the file first, so it may ask for the
// master password.
bool SaveAccountXML(const TKonto &account)
{
    pugi::xml_document doc;
    if (accountsFileExists()) {
        if (readAccountsDocument(doc) != DocState::Loaded)
            return false;
    } else {
        newDocument(doc, "Accounts");
    }
    // The item of this account: same address and name; or same address when that item's name belongs
    // to no other account of the table (the account was renamed). Another account that shares the
    // address is never overwritten.
    pugi::xml_node target;
    for (pugi::xml_node item : doc.document_element().children("item")) {
        if (qs(item.attribute("Address").value()).compare(account.Address, Qt::CaseInsensitive) != 0)
            continue;
        const QString name = qs(item.attribute("AccountName").value());
        if (name == account.AccountName) {
            // The exact name ends the search and overrides a candidate found earlier by address
            // alone.
            target = item;
            break;
        }
        bool otherAccount = false;
        // A renamed account must already bear its new name in Konten. While the table still lists
        // the old name, the old item counts as another account's and a second item is added below.
        for (const TKonto &k : Konten)
            otherAccount = otherAccount || (k.AccountName == name && k.AccountName != account.AccountName);
        if (!otherAccount && !target)
            target = item;
    }
    if (!target)
        target = doc.document_element().append_child("item");
    fillItem(target, account);
    return writeAccounts(doc);
}

// Looks in the file and not in Konten, so it may ask for the password; a file that cannot be read
// gives false as well.
bool AccountXMLExists(const QString &address)
{
    if (!accountsFileExists())
        return false;
    pugi::xml_document doc;
    return readAccountsDocument(doc) == DocState::Loaded && findItem(doc, address);
}

// Writes one item of the same shape as in the accounts file, which is what ImportAccountXML looks
// for.
bool ExportAccountXML(const TKonto &account, const QString &filePath)
{
    pugi::xml_document doc;
    newDocument(doc, "ExportAccount");
    fillItem(doc.document_element().append_child("item"), account);
    return writeFile(filePath, serialize(doc));
}

// Adds the first item of the file to the accounts file. Konten is not changed, so the new account
// shows only after a reload. The result true also covers a cancelled or failed import, each
// failure being reported here.
bool ImportAccountXML(const QString &filePath, const std::function<QString(const QString &name)> &chooseName)
{
    pugi::xml_document source;
    bool ok = false;
    const QByteArray bytes = readFile(filePath, &ok);
    pugi::xml_node item;
    if (ok && parse(source, bytes))
        item = source.document_element().child("item");
    if (!item) {
        Services().messageBox(ResText(Translated("Diese Datei enthält keine Tolvar Konteninformationen\\nImport nicht möglich.")),
                              MsgKind::Information, mbOK);
        return true;
    }
    pugi::xml_document doc;
    // Only a known address gives false: an accounts file that cannot be read or written is said so
    // here, never taken for a duplicate.
    const QString accountsFile = QDir::toNativeSeparators(QFileInfo::exists(cryFile()) ? cryFile() : plainFile());
    // The document is read from disk and extended, so the accounts already stored stay in it.
    if (accountsFileExists()) {
        if (readAccountsDocument(doc) != DocState::Loaded) {
            Services().messageBox(QStringLiteral("Die Kontendatei %1 kann nicht gelesen werden.\nDieses Konto wird nicht importiert.")
                                      .arg(accountsFile),
                                  MsgKind::Error, mbOK);
            return true;
        }
    } else {
        newDocument(doc, "Accounts");
    }
    QString name = qs(item.attribute("AccountName").value());
    // Tested before the name is asked for, so the user does not choose one in vain.
    if (findItem(doc, qs(item.attribute("Address").value())))
        return false;
    // Without a callback the name from the file is kept; an empty answer cancels without a
    // message.
    if (chooseName) {
        name = chooseName(name);
        if (name.isEmpty())
            return true;
    }
    // Checked after the choice, so a name from the file and a typed one meet the same rule.
    if (const QString problem = AccountNameFileProblem(name); !problem.isEmpty()) {
        Services().messageBox(problem + QStringLiteral("\nImport nicht möglich."), MsgKind::Error, mbOK);
        return true;
    }
    // Copies the item with all its attributes, including any that fillItem does not know; the
    // changes below touch only the copy.
    pugi::xml_node added = doc.document_element().append_copy(item);
    pugi::xml_attribute nameAttribute = added.attribute("AccountName");
    if (!nameAttribute)
        nameAttribute = added.prepend_attribute("AccountName");
    nameAttribute.set_value(utf8(name).c_str());
    // Trust in a server certificate is given in the account window after its fingerprint was shown,
    // never by a file: what the file trusts is dropped.
    bool trustDropped = false;
    // A loop, because the parser accepts an attribute that occurs twice, and removing just the
    // first would leave the second in force. An empty list is removed too but is not worth a
    // message.
    while (pugi::xml_attribute trusted = added.attribute("TrustedCertificates")) {
        trustDropped = trustDropped || !qs(trusted.value()).trimmed().isEmpty();
        added.remove_attribute(trusted);
    }
    if (!writeAccounts(doc)) {
        Services().messageBox(QStringLiteral("Die Kontendatei %1 kann nicht geschrieben werden.\nDieses Konto wird nicht importiert.")
                                  .arg(accountsFile),
                              MsgKind::Error, mbOK);
        return true;
    }
    // Told only after the write succeeded, so the message speaks of an account that was really
    // imported.
    if (trustDropped)
        Services().messageBox(
            QStringLiteral("Die importierte Datei vertraut für das Konto \"%1\" Serverzertifikaten, die nicht geprüft werden "
                           "können. Dieses Vertrauen wird nicht übernommen: Einem solchen Zertifikat vertrauen Sie in den "
                           "Kontoeinstellungen, nachdem sein Fingerabdruck angezeigt wurde.")
                .arg(name),
            MsgKind::Information, mbOK);
    return true;
}

namespace {

// The category also covers the control characters from 0x80 to 0x9F, which the two comparisons do
// not.
bool accountNameControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

} // namespace

// Returns an empty text for a usable name. "v1.2" passes, "a/b" and "a..b" do not.
QString AccountNameFileProblem(const QString &name)
{
    bool control = false;
    for (const QChar c : name)
        control = control || accountNameControl(c);
    if (control || name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return QStringLiteral("Der Kontoname \"%1\" enthält \"/\", \"\\\", \"..\" oder Steuerzeichen und kann nicht als "
                              "Dateiname des Kontos dienen.")
            .arg(QString(name).replace(u'\0', u' '));
    return QString();
}

// Makes a usable name part out of any account name instead of refusing it, replacing one character
// by one so that the length stays the same.
QString AccountFileBase(const QString &accountName)
{
    QString base;
    base.reserve(accountName.size());
    for (const QChar c : accountName) {
        // Looks at the last character written, not at the last one read, so "a..b" becomes "a._b"
        // and "..." becomes "._."; no two dots ever stand together in the result.
        const bool dotPair = c == u'.' && !base.isEmpty() && base.back() == u'.';
        base += c == u'/' || c == u'\\' || accountNameControl(c) || dotPair ? QChar(u'_') : c;
    }
    return base;
}

QString AccountFilePath(const QString &prefix, const QString &accountName, const QString &suffix)
{
    // No separator is inserted, so the root folder has to end with one and the prefix and suffix
    // bring their own dots. The name "a/b" gives "Signature.a_b.EML" for the signature.
    return GetMailRootFolder() + prefix + AccountFileBase(accountName) + suffix;
}

QString SignatureFile(const QString &accountName)
{
    return AccountFilePath(QStringLiteral("Signature."), accountName, QStringLiteral(".EML"));
}

// ---------------------------------------------------------------------------------------------------
// Provider list

QString GetProviderFileName()
{
    return GetDataFolder(QStringLiteral("Tolvar"), true) + QStringLiteral("StandardProvider.xml");
}

// Appends to the list without clearing it and leaves it alone when the provider file cannot be
// read.
bool ListProviders(const QString &elementName, QStringList &list)
{
    pugi::xml_document doc;
    if (!loadProviders(doc))
        return false;
    const std::string element = utf8(elementName);
    for (pugi::xml_node n : doc.document_element().children(element.c_str())) {
        if (pugi::xml_attribute p = n.attribute("Provider"))
            list.append(qs(p.value()));
    }
    return true;
}

bool FindProviderByDomain(const QString &elementName, const QString &providerName, const QString &domain)
{
    // Reset before the first test, so a failed search leaves default values and not those of the
    // provider found before.
    StandardProvider = TStandardProvider{};
    const QString path = GetProviderFileName();
    if (!QFileInfo::exists(path)) {
        Services().messageBox(ResText(Translated("Fehler: kann Datei %s nicht finden")).replace(QLatin1String("%s"), path),
                              MsgKind::Error, mbOK);
        return false;
    }
    pugi::xml_document doc;
    if (!loadProviders(doc))
        return false;
    const std::string element = utf8(elementName);
    const pugi::xml_node n = findProvider(doc, element.c_str(), providerName);
    if (!n)
        return false;
    TStandardProvider &p = StandardProvider;
    p.Provider = qs(n.attribute("Provider").value());
    p.OnlySSL = attrBool(n, "OnlySSL", false);
    p.FoundAsDomain = elementName == QLatin1String("domain");
    p.sPOP3 = attr(n, "sPOP3", QString());
    p.sSMTP = attr(n, "sSMTP", QString());
    p.sIMAP = attr(n, "sIMAP", QString());
    // Server names without a dot are taken as host parts: "pop" with the domain "example.org"
    // becomes "pop.example.org". Only the POP3 name is tested, and the result applies to all
    // three.
    if (!domain.isEmpty() && !p.sPOP3.contains(QLatin1Char('.'))) {
        p.sPOP3 += QLatin1Char('.') + domain;
        p.sSMTP += QLatin1Char('.') + domain;
        p.sIMAP += QLatin1Char('.') + domain;
    }
    // The plain names default to the "s" names, so these must have their domain by now.
    p.POP3 = attr(n, "POP3", p.sPOP3);
    p.SMTP = attr(n, "SMTP", p.sSMTP);
    p.IMAP = attr(n, "IMAP", p.sIMAP);
    p.sPPort = attr(n, "sPPort", QStringLiteral("995"));
    p.sSPort = attr(n, "sSPort", QStringLiteral("587"));
    p.sIPort = attr(n, "sIPort", QStringLiteral("993"));
    p.PPort = attr(n, "PPort", QStringLiteral("110"));
    p.SPort = attr(n, "SPort", QStringLiteral("25"));
    p.IPort = attr(n, "IPort", QStringLiteral("143"));
    p.Auth = attrBool(n, "Auth", true);
    p.OnlyName = attrBool(n, "OnlyName", false);
    p.Other = attrBool(n, "Other", false);
    // Asks the attribute itself, because p.sSPort already holds the default 587 when the entry
    // names no port and would always look offered.
    p.SSLOffered = !attr(n, "sSPort", QString()).isEmpty() || p.OnlySSL;
    // Fills the gaps in the other direction: an entry that gives only the plain host uses it for
    // the encrypted connection too.
    if (p.SSLOffered) {
        if (p.sPOP3.isEmpty())
            p.sPOP3 = p.POP3;
        if (p.sSMTP.isEmpty())
            p.sSMTP = p.SMTP;
        if (p.sIMAP.isEmpty())
            p.sIMAP = p.IMAP;
    }
    p.IMAPOffered = !p.sIMAP.isEmpty() || !attr(n, "IMAP", QString()).isEmpty();
    return true;
}

// Kind 0 is IMAP, 1 is POP3 and 2 is SMTP. A provider without the attribute gets a name built from
// its own, so kind 1 for "example.org" gives "POP3.example.org"; def is returned when the list,
// the provider or the kind is unknown.
QString FillServersFromProvider(const QString &providerName, const QString &def, int kind)
{
    pugi::xml_document doc;
    if (!loadProviders(doc))
        return def;
    const pugi::xml_node n = findProvider(doc, "item", providerName);
    if (!n)
        return def;
    static const char *const names[] = {"IMAP", "POP3", "SMTP"};
    if (kind < 0 || kind > 2)
        return def;
    return attr(n, names[kind], QString::fromLatin1(names[kind]) + QLatin1Char('.') + providerName);
}

// Takes the same kinds as FillServersFromProvider and returns def when the list, the provider or
// the kind is unknown.
QString FillPortsFromProvider(const QString &providerName, const QString &def, int kind)
{
    pugi::xml_document doc;
    if (!loadProviders(doc))
        return def;
    const pugi::xml_node n = findProvider(doc, "item", providerName);
    if (!n)
        return def;
    const bool sOnly = attrBool(n, "sOnly", false);
    switch (kind) {
    case 0:
        // The encrypted port wins when the entry names one or has sOnly set: sOnly without
        // "sIPort" gives 993, an entry with neither gives its "IPort" or 143.
        return n.attribute("sIPort") || sOnly ? attr(n, "sIPort", QStringLiteral("993")) : attr(n, "IPort", QStringLiteral("143"));
    case 1:
        return n.attribute("sSPort") || sOnly ? attr(n, "sPPort", QStringLiteral("995")) : attr(n, "PPort", QStringLiteral("110"));
    case 2:
        // With sOnly set but no "sSPort" the caller's def is used here, not a fixed number.
        return n.attribute("sSPort") || sOnly ? attr(n, "sSPort", def) : attr(n, "SPort", QStringLiteral("25"));
    default:
        return def;
    }
}
