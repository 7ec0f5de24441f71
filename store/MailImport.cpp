/*
 * Brings messages from outside into the program's mail folders by two paths. Message files are
 * read whole, turned into CR LF lines and appended with AddMailToOrdner, after a check against the
 * keys the target held when the import began. Mailbox files are cut into messages instead, and a
 * SpoolWriter gives each message a spool file of its own, headed by two lines that
 * ParseImportSpoolHead can read back. The listing functions find the folders and files to offer to
 * either path. A SpoolWriter keeps state between calls: files from one writer share a run id and
 * go on counting their copy numbers.
 */
#include "store/MailImport.h"

#include "core/AccountTable.h"
#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "core/SystemTools.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MboxCodec.h"
#include "store/OrdnerFile.h"
#include "store/MessageParts.h"
#include "store/SpoolStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace MailImport {
namespace {

QString withSlash(QString folder)
{
    // An empty folder stays empty: a slash added here would turn it into the root folder, and
    // SpoolWriter::write could no longer tell that it has none.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// ok is false when the file can't be opened or when reading breaks off. In the second case the
// bytes may be only part of the file, so callers must test ok, not the result. An empty file is
// ok.
QByteArray readFile(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    const QByteArray bytes = file.readAll();
    *ok = file.error() == QFileDevice::NoError;
    return bytes;
}

// CR LF lines, as the folder files keep them.
QByteArray crlf(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The look back is into the input, not into out, so "a\n\nb" becomes "a\r\n\r\nb" while an
        // existing "\r\n" stays as it is. A "\r" without "\n" is copied unchanged.
        if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

QString AccountNameByAddress(const QString &address)
{
    const QString bare = StripAngleBrackets(address).trimmed();
    // Without this an empty address would equal that of the first account that has none.
    if (bare.isEmpty())
        return {};
    for (const TKonto &k : Konten)
        if (k.Address.compare(bare, Qt::CaseInsensitive) == 0)
            return k.AccountName;
    return {};
}

// An exception while loading counts as no header. text is set only when the result is true.
bool GetRecipientsText(const QByteArray &lines, QString &text)
{
    TIdMessage msg;
    try {
        if (!LoadMessageFromStrings(msg, lines, 0))
            return false;
    } catch (...) {
        return false;
    }
    text = msg.Recipients();
    return true;
}

QString GetImportMessageKey(const QByteArray &lines)
{
    // Only the header is searched, so a Message-ID quoted in the body is not taken. The upper case
    // copy serves the comparison alone; the key keeps its letters as written.
    const QByteArray head = Mbox::headerBlock(lines);
    for (const QByteArray &line : head.split('\n')) {
        if (line.toUpper().startsWith("MESSAGE-ID:"))
            return QString::fromLatin1(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return GetHashId(QString::fromLatin1(head));
}

QStringList ImportMessageFiles(const QStringList &files, TTreeNode *target)
{
    QStringList left;
    TOrdnerData *data = target ? OrdnerDataOf(target) : nullptr;
    // A message the folder held before is not filed again (importing the same files twice); copies
    // within one import all count.
    const QSet<QByteArray> before = data ? LiveMessageKeys(data) : QSet<QByteArray>();
    // Going backwards, prepend keeps the callers' order: if a and c of a, b, c fail, c goes in
    // first, then a before it, giving a, c.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        bool ok = false;
        const QByteArray lines = crlf(readFile(files[i], &ok));
        QString recipients;
        // Without folder data every file ends here, reported and returned.
        if (!ok || !data || !GetRecipientsText(lines, recipients)) {
            Services().messageBox(
                QStringLiteral("\nKein gültiger Mailheader.\nDie Datei: %1\nkann nicht importiert werden.").arg(files[i]),
                MsgKind::Error, mbOK);
            left.prepend(files[i]);
            continue;
        }
        // Neither filed nor returned: for the caller a message already held counts as dealt with.
        if (before.contains(MessageMarkKey(lines)))
            continue;
        // When no account has the recipient's address, the folder's sOrgText stands in as the
        // account.
        QString account = AccountNameByAddress(recipients);
        if (account.isEmpty())
            account = data->sOrgText;
        // A message that could not be stored is returned too, but without a message box.
        if (AddMailToOrdner(data, lines, account, -1, nullptr, 0) < 0) {
            left.prepend(files[i]);
            continue;
        }
        Services().mainCommand(kMainOneMoreMail, reinterpret_cast<qintptr>(target), true);
    }
    return left;
}

QList<NamedPath> ListSubEntries(const QString &folder)
{
    QList<NamedPath> list;
    const QString dir = withSlash(folder);
    // Only the shown name loses its control characters; the path keeps the name as it is on disk,
    // or it would no longer lead to the entry.
    for (const QString &name : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        list.append({WithoutControlChars(name), dir + name + u'/'});
    return list;
}

QList<NamedPath> ListProfiles(const QString &folder, const QString &sub)
{
    QList<NamedPath> list;
    const QString dir = withSlash(folder);
    for (const QString &name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // With folder "/a", entry "x" and sub "Mail" the path is "/a/x/Mail/"; with an empty sub
        // it is "/a/x/", without a doubled slash.
        const QString path = dir + name + u'/' + (sub.isEmpty() ? QString() : sub + u'/');
        if (QFileInfo(path).isDir())
            list.append({name, path});
    }
    return list;
}

QStringList ListFilesByPattern(const QString &folder, const QString &pattern)
{
    QStringList files;
    // The converted pattern is anchored, so the whole name must match: "*.eml" takes "A.EML" but
    // not "a.eml.bak".
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    const QString dir = withSlash(folder);
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (!info.isSymLink() && match.match(info.fileName()).hasMatch())
            files << dir + info.fileName();
    return files;
}

int ImportWindowsMailFolder(TTreeNode *target, const QStringList &files, const std::atomic<bool> *cancel,
                            const std::function<void(int, int)> &progress)
{
    TOrdnerData *data = target ? OrdnerDataOf(target) : nullptr;
    if (!data)
        return 0;
    int filed = 0;
    const QSet<QByteArray> before = LiveMessageKeys(data); // as for every import
    // Cancelling is looked at before each file, so a message is filed whole or not at all, and
    // those already filed stay.
    for (int i = 0; i < files.size() && !(cancel && cancel->load()); ++i) {
        bool ok = false;
        const QByteArray lines = crlf(readFile(files[i], &ok));
        if (ok) { // files that vanished meanwhile are skipped
            if (!before.contains(MessageMarkKey(lines))) {
                const int status = MessageHasAttachments(lines) ? msAttachments : 0;
                if (AddMailToOrdner(data, lines, GetEnvelopeRecipient(lines), -1, nullptr, status) >= 0)
                    ++filed;
            }
        }
        // Counts files gone through, not messages filed: with one known message among three files
        // the last call is progress(3, 3), yet the result is at most 2.
        if (progress)
            progress(i + 1, int(files.size()));
    }
    // Sent once after the loop, also when it was cancelled or filed nothing, where
    // ImportMessageFiles notifies for each message.
    Services().mainCommand(413, reinterpret_cast<qintptr>(target), false);
    return filed;
}

SpoolWriter::SpoolWriter(const QString &folder)
    : m_folder(withSlash(folder.isEmpty() ? Platform::privateTempFolder() : folder)),
      m_run(QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '-'
            + QByteArray::number(QRandomGenerator::global()->generate(), 36))
{
}

ImportSpoolHead ParseImportSpoolHead(const QByteArray &line1, const QByteArray &line2)
{
    // Line 2 is "Dummyname" and words that tell how to read the rest.
    const QList<QByteArray> words = line2.simplified().split(' ');
    // "Dummyname utf-8 run=k3-9z read" gives a UTF-8 name, the run "k3-9z" and read true.
    // "Dummyname" alone gives a name in the system code page, no run and read false.
    ImportSpoolHead head;
    head.folderName = WithoutControlChars(words.contains("utf-8") ? QString::fromUtf8(line1) : Platform::fromAnsi(line1));
    head.read = words.contains("read");
    for (const QByteArray &w : words)
        if (w.startsWith("run="))
            head.run = w.mid(4);
    return head;
}

QString SpoolWriter::write(const QString &folderName, const QByteArray &message, int number, bool read)
{
    if (m_folder.isEmpty()) {
        m_error = QStringLiteral("Kein temporärer Ordner.");
        return {};
    }
    // The name in UTF-8: the code page would turn the letters of other scripts into "?". Without line
    // breaks: a name from a file must not write the lines that follow it.
    QByteArray bytes = WithoutControlChars(folderName).toUtf8() + "\r\nDummyname utf-8 run=" + m_run + (read ? " read" : "") + "\r\n" + crlf(message);
    // Written under a name the filer does not take, then renamed: it never sees half a message.
    QTemporaryFile temp(m_folder + QStringLiteral("TlvSpool-XXXXXX.tmp"));
    temp.setAutoRemove(true);
    // The flush brings out write errors that buffering would hide until later. On this return the
    // temporary file is removed with temp.
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) {
        m_error = temp.errorString();
        return {};
    }
    temp.close();
    // Kept per number across calls, so the search does not start over: the first file for 5 is
    // "Import5.txt", the next tries "Import5(1).txt". The reference stays valid because nothing is
    // added to the hash while it is used.
    int &copy = m_nextCopy[number];
    // The limit ends the search with an error in a folder where every rename fails.
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        const QString name = copy == 0 ? QStringLiteral("Import%1.txt").arg(number)
                                       : QStringLiteral("Import%1(%2).txt").arg(number).arg(copy);
        ++copy;
        // rename never replaces an existing file.
        if (!QFileInfo::exists(m_folder + name) && QFile::rename(temp.fileName(), m_folder + name)) {
            temp.setAutoRemove(false);
            ++m_written;
            return m_folder + name;
        }
    }
    m_error = QStringLiteral("Kein freier Dateiname.");
    return {};
}

QStringList ThunderbirdProfileRoots()
{
    const QString home = QDir::homePath();
    QStringList roots;
    for (const QString &place : {QStringLiteral("/.thunderbird/"), QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird/"),
                                 QStringLiteral("/snap/thunderbird/common/.thunderbird/")})
        if (QFileInfo(home + place).isDir())
            roots << home + place;
    return roots;
}

QList<NamedPath> ListMozillaMailboxes(const QString &folder)
{
    QList<NamedPath> list;
    const QString dir = withSlash(folder);
    // Leaving out names with a dot drops companions such as "Inbox.msf" and keeps "Inbox"; hidden
    // files, whose names begin with a dot, drop out as well.
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (!info.isSymLink() && !info.fileName().contains(u'.') && info.size() > 0)
            list.append({WithoutControlChars(info.fileName()), dir + info.fileName()});
    return list;
}

QStringList ListMboxFiles(const QString &folder)
{
    QStringList files;
    const QString dir = withSlash(folder);
    // The result is grouped by extension and sorted by name within each group. It holds bare file
    // names, not paths as ListFilesByPattern gives.
    for (const char *ext : {"mbx", "mbox", "mbs"}) {
        for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.") + QLatin1String(ext)},
                                                             QDir::Files | QDir::Hidden, QDir::Name))
            if (!info.isSymLink() && info.size() > 0 && info.suffix().compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
                files << info.fileName();
    }
    return files;
}

QString ThunderbirdFolderName(const QString &mailboxFile)
{
    // Only the last extension is cut off: "a.b.mbox" gives "a.b".
    return QStringLiteral("Thunderbird  ") + WithoutControlChars(QFileInfo(mailboxFile).completeBaseName());
}

QString MboxFolderName(const QString &source, const QString &mailboxFile)
{
    return source + u' ' + WithoutControlChars(QFileInfo(mailboxFile).completeBaseName());
}

SplitResult SplitMailboxToSpool(const QString &file, const QString &folderName, int number, SpoolWriter &writer,
                                const std::function<void(int)> &progress, const std::atomic<bool> *cancel)
{
    SplitResult result;
    QFile in(file);
    // A missing file is no failure: the result is 0 messages with failed false.
    if (!in.exists())
        return result;
    if (!in.open(QIODevice::ReadOnly)) {
        result.failed = true;
        result.error = in.errorString();
        return result;
    }
    Mbox::Reader reader(in, Mbox::StandardFormat);
    Mbox::Message message;
    while (!(cancel && cancel->load()) && reader.next(message)) {
        // Skipped before counting, so empty messages leave no gap in the numbers.
        if (message.text.isEmpty())
            continue;
        // The count is raised only after the write, so with -1 the files are "Import0.txt",
        // "Import1.txt" and so on. With a fixed number the writer tells them apart by "(n)". A
        // failed write ends the split; the spool files written before it stay and remain counted.
        if (writer.write(folderName, message.text, number >= 0 ? number : result.messages).isEmpty()) {
            result.failed = true;
            result.error = writer.error();
            break;
        }
        ++result.messages;
        if (progress)
            progress(result.messages);
    }
    // The loop also ends when reading fails, which would otherwise look like the end of the
    // mailbox. A cancelled split is not marked as failed; its count covers what was written so
    // far.
    if (in.error() != QFileDevice::NoError) {
        result.failed = true;
        result.error = in.errorString();
    }
    return result;
}

} // namespace MailImport
