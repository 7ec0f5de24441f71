/*
 * Collects the user's mail and settings files and writes them into one ZIP archive with a log
 * beside it. RunBackup leads: it asks before overwriting, gathers a FileSet through
 * CollectBackupFiles, has WriteZip build the archive, writes the log and, after success only,
 * prunes old backups and remembers the folder. WriteZip merely registers a source per file; the
 * bytes are read later, inside zip_close, through fileSourceCallback. A Reporter shared by all
 * sources carries progress out and the cancel request back in.
 */
#include "store/ZipBackup.h"
#include "platform/Folders.h"

#include "core/DataFilePaths.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/DataPacketTable.h"
#include "platform/IniFile.h"
#include "store/OrdnerFile.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace ZipBackup {
namespace {

// An empty path stays empty; a slash added to it would turn it into the root folder.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// What the ZIP reports while it is written: the file whose bytes are being read and the whole, by bytes.
// Reported from the reads themselves, so a report always names the file in hand (libzip's own progress
// comes between two entries too, and then names the one before).
struct Reporter
{
    const Progress *progress = nullptr;
    const FileProgress *fileProgress = nullptr;
    // Set when the progress callback returns false. The next read and libzip's cancel callback
    // both look at it.
    bool cancelled = false;
    qint64 total = 0;    // bytes of every file, as they stood when the run began
    qint64 finished = 0; // bytes of the files read to their end
    int lastPercent = -1;

    // With total 1000, finished 400 and a file of 200 bytes read up to 50, the file stands at 25
    // percent and the whole at 0.45. An empty file counts as 100 percent.
    void report(const QString &path, qint64 done, qint64 size)
    {
        // One report a percent of the file: a large file moves the bar, a small one does not flood it.
        const int percent = size > 0 ? int(100 * done / size) : 100;
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        if (fileProgress && *fileProgress)
            (*fileProgress)(path, done, size);
        // A file may have grown since total was summed, so the share is held within 0 and 1.
        const double whole = total > 0 ? std::clamp(double(finished + done) / double(total), 0.0, 1.0) : 0.0;
        if (progress && *progress && !(*progress)(whole))
            cancelled = true;
    }
};

// One file read for the ZIP: opened only when libzip asks for it, and its length fixed at that
// moment (for a folder file under its busy mark), so an append that runs meanwhile is never half in.
struct FileSource
{
    QByteArray path;
    Reporter *reporter = nullptr;
    // Null for a file that belongs to no known folder node; it is then opened without the lock.
    TOrdnerData *folder = nullptr;
    int fd = -1;
    qint64 size = 0;
    qint64 pos = 0;
    zip_error_t error;
};

// libzip drives each file through this one function: open, reads until 0 comes back, close, and
// finally free. -1 signals failure, with the reason kept in error until libzip asks for it.
zip_int64_t fileSourceCallback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *s = static_cast<FileSource *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: {
        // The lock lives to the end of this case only. It covers the open and the size query, not
        // the reading, so a long archive run does not block the folder.
        std::optional<OrdnerLock> lock;
        if (s->folder)
            lock.emplace(s->folder);
        // O_NOFOLLOW makes the open fail when the path has become a symbolic link since the files
        // were collected.
        s->fd = ::open(s->path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        if (s->fd < 0 || ::fstat(s->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // The error is recorded before the close, which could change errno.
            zip_error_set(&s->error, ZIP_ER_OPEN, errno);
            if (s->fd >= 0)
                ::close(s->fd);
            s->fd = -1;
            return -1;
        }
        s->size = st.st_size;
        s->pos = 0;
        if (s->reporter) {
            // The percentage belongs to the former file; without the reset, a new file starting at
            // the same value would not be announced.
            s->reporter->lastPercent = -1;
            s->reporter->report(QFile::decodeName(s->path), 0, s->size);
        }
        return 0;
    }
    case ZIP_SOURCE_READ: {
        if (s->reporter && s->reporter->cancelled) {
            zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        // Reading never passes the size fixed at the open. With 10000 bytes and a buffer of 8192,
        // the reads give 8192, 1808 and then 0, which tells libzip that the file has ended.
        const qint64 want = std::min<qint64>(qint64(len), s->size - s->pos);
        qint64 done = 0;
        while (done < want) {
            const ssize_t n = ::pread(s->fd, static_cast<char *>(data) + done, size_t(want - done), s->pos + done);
            // A signal interrupted the call before any byte came; the same range is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) { // the file shrank under us: the capture would be torn
                zip_error_set(&s->error, ZIP_ER_READ, n < 0 ? errno : EIO);
                return -1;
            }
            done += n;
        }
        s->pos += done;
        // The closing read of 0 bytes brings no news and is not reported.
        if (s->reporter && done > 0)
            s->reporter->report(QFile::decodeName(s->path), s->pos, s->size);
        return done;
    }
    case ZIP_SOURCE_CLOSE:
        if (s->fd >= 0) {
            ::close(s->fd);
            // From here the file counts through finished and no longer through its position, so
            // the overall share does not jump between two files.
            if (s->reporter)
                s->reporter->finished += s->size;
        }
        s->fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        // The size lets libzip pick the entry's format up front (no forced ZIP64); the bytes written
        // are those read after the open, which fixes the length.
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        struct stat info {};
        // An open file answers with its fixed size; before the open the size on disk serves as a
        // forecast. If neither is to be had, the size stays marked as unknown.
        if (s->fd >= 0) {
            st->size = zip_uint64_t(s->size);
            st->valid |= ZIP_STAT_SIZE;
        } else if (::lstat(s->path.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            st->size = zip_uint64_t(info.st_size);
            st->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        // Covers a source dropped while still open. Its bytes are not added to finished.
        if (s->fd >= 0)
            ::close(s->fd);
        zip_error_fini(&s->error);
        // The state belongs to the source from its creation on and ends here, so WriteZip must not
        // delete it once the source exists.
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seek command is offered, so libzip has to read the file from front to back. The -1
        // ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

QString zipErrorText(zip_t *zip)
{
    return QString::fromLocal8Bit(zip_strerror(zip));
}

// A nonzero return makes zip_close give up. This catches a cancel that falls between two reads.
int cancelCallback(zip_t *, void *state)
{
    return static_cast<Reporter *>(state)->cancelled ? 1 : 0;
}

// The folder node whose file this is, for its busy mark.
TOrdnerData *folderDataOf(TFolderTree *tree, const QFileInfo &info)
{
    if (!tree)
        return nullptr;
    const QString ext = info.suffix().toLower();
    if (ext != QLatin1String("ms1") && ext != QLatin1String("msc"))
        return nullptr;
    // The node is looked up by the name without its last suffix: "a.b.ms1" is searched as "a.b".
    TTreeNode *node = FindNodeByFileName(tree, info.completeBaseName(), false);
    return node ? OrdnerDataOf(node) : nullptr;
}

// Below the base folder "/m", "/m/sub/a.ms1" becomes "sub/a.ms1". A file elsewhere keeps its bare
// name, numbered when that is taken: a second "x.ini" becomes "x(1).ini".
QString entryNameOf(const QString &file, bool storeDirs, const QString &baseDir, QSet<QString> &taken)
{
    const QFileInfo info(file);
    QString name;
    const QString abs = QDir::cleanPath(info.absoluteFilePath());
    const QString base = withSlash(QDir::cleanPath(baseDir));
    // base ends in a slash, so "/mail2/a" is not taken for a file below "/mail".
    const bool below = !baseDir.isEmpty() && abs.startsWith(base);
    // A file outside the base folder (the lists and books of the data folder) goes in under its name, as
    // the files beside it do: never under its absolute path.
    if (!storeDirs || !below) {
        name = info.fileName();
        const QString base = info.completeBaseName();
        const QString ext = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
        // Names are compared in lower case, so that two entries do not fall onto one file when
        // unpacked where case is ignored.
        for (int n = 1; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1(%2)%3").arg(base, QString::number(n), ext);
    } else {
        name = abs.mid(base.size());
        while (name.startsWith(u'/'))
            name.remove(0, 1);
    }
    taken.insert(name.toLower());
    return name;
}

} // namespace

QString BaseName(const QString &user, const QDate &date)
{
    // PruneOldBackups recognises backups by exactly this shape, so the two must change together.
    return QStringLiteral("Tolvar Backup ") + user + u' ' + date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The index is the value of Selection::mail; one outside 0 to 2 gives an empty text.
QString MailItemText(int index)
{
    static const char *const items[] = {"Alle Nachrichten", "Alle Nachrichten ohne \"gelöschte Mails\"",
                                        "keine Nachrichten"};
    return index >= 0 && index < 3 ? QString::fromUtf8(items[index]) : QString();
}

// Appends the matching files of one folder, without its subfolders, to the set and the log. The
// header is logged even when nothing matches; an empty header continues the section before it.
void AddFiles(FileSet &set, const QString &folder, const QString &pattern, const QString &header)
{
    if (!header.isEmpty()) {
        set.log << QString() << QStringLiteral("--> saved: ") + header;
    }
    const QString dir = withSlash(folder);
    // QDir would take an empty path for the current directory and list that.
    if (dir.isEmpty())
        return;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : entries) {
        // Links and empty files are left out, so an optional file that is missing or blank simply
        // does not appear.
        if (info.isSymLink() || !info.isFile() || info.size() <= 0 || !match.match(info.fileName()).hasMatch())
            continue;
        const QString path = dir + info.fileName();
        // Patterns of different sections may overlap; a file goes into the archive once.
        if (set.files.contains(path))
            continue;
        set.files << path;
        set.log << info.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + u' ' + path;
    }
}

FileSet CollectBackupFiles(const Selection &selection, const QString &mailRoot, TFolderTree *tree)
{
    FileSet set;
    const QString root = withSlash(mailRoot);
    // Any other value, such as 2 for "keine Nachrichten", saves no mail and skips the removals
    // below as well.
    if (selection.mail == 0 || selection.mail == 1) {
        AddFiles(set, root, QStringLiteral("*.ms1"), MailItemText(selection.mail));
        AddFiles(set, root, QStringLiteral("*.msc"), QString());
        AddFiles(set, root, QStringLiteral("Folder7.xml"), QStringLiteral("Archivierung"));
        if (selection.mail == 1) {
            // The path is put together just as AddFiles does it, root with slash plus file name,
            // because removeAll compares the strings exactly.
            const QString deleted = root + SpecialFolderTable[4].Caption.toString() + QStringLiteral(".ms1");
            set.files.removeAll(deleted);
        }
        // Account folders live on their server; only the local folders are saved.
        for (qsizetype i = set.files.size() - 1; i >= 0; --i) {
            // The loop runs from the end, so a removal shifts only entries already looked at.
            const QFileInfo info(set.files[i]);
            if (info.suffix().compare(QLatin1String("ms1"), Qt::CaseInsensitive) != 0 || !tree)
                continue;
            TTreeNode *node = FindNodeByFileName(tree, info.completeBaseName(), false);
            // A file without a node or without node data stays in: only a folder known to be an
            // account's is dropped. Without a tree nothing is dropped.
            if (node && OrdnerDataOf(node) && OrdnerDataOf(node)->bImap)
                set.files.removeAt(i);
        }
    }
    if (selection.accounts) {
        AddFiles(set, root, QStringLiteral("Account*.xml"), QStringLiteral("Konteneinstellungen"));
        // A user with a master password keeps the accounts enciphered.
        AddFiles(set, root, QStringLiteral("accounts.xml.cry"), QString());
    }
    if (selection.filter) {
        const QString header = QStringLiteral("Filterregeln, Junk-und Whiteliste");
        AddFiles(set, root, QStringLiteral("Rules.da1"), header);
        AddFiles(set, QFileInfo(DataFiles::PathOf(DataFiles::JunkList)).absolutePath(), QStringLiteral("JunkList.txt"),
                 QString());
        AddFiles(set, QFileInfo(DataFiles::PathOf(DataFiles::WhiteList)).absolutePath(),
                 QStringLiteral("WhiteList.txt"), QString());
    }
    // The file's own name serves as the pattern, so a single file passes the same checks as the
    // others.
    const auto addOne = [&](DataFiles::Kind kind, const QString &header) {
        const QFileInfo info(DataFiles::PathOf(kind));
        AddFiles(set, info.absolutePath(), info.fileName(), header);
    };
    if (selection.books) {
        const QString header = QStringLiteral("Globales und lokales Adressbuch, Textbausteine");
        addOne(DataFiles::OwnContacts, header);
        addOne(DataFiles::GlobalContacts, QString());
        addOne(DataFiles::TextBlocks, QString());
    }
    if (selection.calendar) {
        addOne(DataFiles::Calendar, QStringLiteral("Kalender und Aufgaben"));
        addOne(DataFiles::Todo, QStringLiteral("Kalender und Aufgaben"));
    }
    if (selection.templates) {
        const QString dir = DataFiles::PathOf(DataFiles::Templates);
        AddFiles(set, dir, QStringLiteral("*.ini"), QStringLiteral("Vorlagen"));
        AddFiles(set, dir, QStringLiteral("*.txt"), QString());
    }
    if (selection.signatures)
        AddFiles(set, root, QStringLiteral("*.eml"), QStringLiteral("Signaturen"));
    return set;
}

// Nothing is read while the files are added. The reporter sits on this stack frame and every
// source points to it, which holds because each way out closes or discards the archive first.
ZipResult WriteZip(const QString &zipPath, const QStringList &files, bool storeDirs, const QString &baseDir,
                   TFolderTree *tree, const Progress &progress, const FileProgress &fileProgress)
{
    Reporter reporter{&progress, &fileProgress};
    ZipResult result;
    if (files.isEmpty()) {
        // libzip would delete an existing archive when the new one has no entries.
        result.error = QStringLiteral("Keine Dateien zum Sichern gefunden.");
        return result;
    }
    int err = 0;
    // ZIP_TRUNCATE ignores what an existing archive holds, but the file on disk is replaced only
    // when zip_close succeeds. A discarded run leaves the former archive in place.
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        result.error = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return result;
    }
    QSet<QString> taken;
    for (const QString &file : files) {
        const QFileInfo info(file);
        auto *state = new FileSource;
        state->path = QFile::encodeName(info.absoluteFilePath());
        state->reporter = &reporter;
        // The sum is complete before the first read, so the overall share is measured against a
        // fixed total.
        reporter.total += std::max<qint64>(0, info.size());
        state->folder = folderDataOf(tree, info);
        zip_error_init(&state->error);
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t *source = zip_source_function_create(fileSourceCallback, state, &ze);
        if (!source) {
            // Without a source no free command will ever come, so the state is released by hand
            // here.
            zip_error_fini(&state->error);
            delete state;
            result.error = QString::fromLocal8Bit(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            zip_discard(zip);
            return result;
        }
        zip_error_fini(&ze);
        const QByteArray name = entryNameOf(file, storeDirs, baseDir, taken).toUtf8();
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes over the source only when the add succeeds. After a failure it is freed
            // here, and that deletes the state too.
            zip_source_free(source);
            result.error = zipErrorText(zip);
            zip_discard(zip);
            return result;
        }
        if (info.lastModified().isValid())
            zip_file_set_mtime(zip, zip_uint64_t(index), time_t(info.lastModified().toSecsSinceEpoch()), 0);
        ++result.files;
    }
    zip_register_cancel_callback_with_state(zip, cancelCallback, nullptr, &reporter);
    // The reading, packing and cancelling all happen in this call. On failure the archive is still
    // open, and zip_discard must release it.
    if (zip_close(zip) != 0) {
        result.error = reporter.cancelled ? QStringLiteral("Abgebrochen") : zipErrorText(zip);
        zip_discard(zip);
        result.files = 0;
        return result;
    }
    result.ok = true;
    return result;
}

QStringList PruneOldBackups(const QString &folder, const QString &user, const QString &ext)
{
    // The user name is escaped, so a dot in it matches only a dot. The anchors keep a user "Ann"
    // from matching the backups of "Ann B".
    const QRegularExpression exact(QStringLiteral("^") + QRegularExpression::escape(QStringLiteral("Tolvar Backup ") + user)
                                   + QStringLiteral(" \\d{4}-\\d{2}-\\d{2}\\.") + QRegularExpression::escape(ext)
                                   + QStringLiteral("$"),
                                   QRegularExpression::CaseInsensitiveOption);
    QFileInfoList mine;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (!info.isSymLink() && exact.match(info.fileName()).hasMatch())
            mine << info;
    // Oldest first, by the time of the last change and not by the date in the name.
    std::sort(mine.begin(), mine.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    QStringList deleted;
    // The newest three stay. With five files, 0 and 1 are removed; with three or fewer, none. A
    // file that cannot be removed is missing from the result.
    for (qsizetype i = 0; i + 3 < mine.size(); ++i)
        if (QFile::remove(mine[i].absoluteFilePath()))
            deleted << mine[i].absoluteFilePath();
    return deleted;
}

QString BackupFolder(const QString &mailRoot)
{
    // A remembered folder that no longer exists, such as an unplugged drive, is passed over for
    // the defaults below.
    if (!States.BackUpDir.isEmpty() && QFileInfo(States.BackUpDir).isDir())
        return withSlash(States.BackUpDir);
    // Outside the data it saves: a backup in the mail folder goes down with it.
    const QString documents = Platform::documentsFolder();
    if (!documents.isEmpty() && !Platform::isInsideFolder(documents, mailRoot))
        return withSlash(documents) + QStringLiteral("Tolvar Backup/");
    // The last resort when there is no documents folder or it lies inside the mail folder.
    return withSlash(mailRoot) + QStringLiteral("Tolvar Backup/");
}

BackupResult RunBackup(const QString &fileWithoutExt, const Selection &selection, const QString &user,
                       const QString &mailRoot, TFolderTree *tree, const Progress &progress,
                       const FileProgress &fileProgress)
{
    BackupResult result;
    // The name is used whole and the extension appended, so a dot in the user name cuts nothing
    // off.
    const QFileInfo target(fileWithoutExt);
    const QString folder = withSlash(target.absolutePath());
    result.zipPath = folder + target.fileName() + QStringLiteral(".zip");
    const QString logPath = folder + target.fileName() + QStringLiteral(".log");
    // The question comes before anything is written, so a refusal leaves both archive and log as
    // they were. declined tells it apart from a failure.
    if (QFileInfo::exists(result.zipPath)
        && Services().messageBox(QStringLiteral("Die Datei %1 existiert schon.\nSoll die Datei überschrieben werden?")
                                     .arg(result.zipPath),
                                 MsgKind::Confirmation, mbYes | mbNo)
            != mrYes) {
        result.declined = true;
        return result;
    }
    // The log grows over several runs to the same name: the old lines are read first and written
    // back with the new ones.
    QStringList log;
    {
        QFile old(logPath);
        if (old.open(QIODevice::ReadOnly | QIODevice::Text))
            log = QString::fromUtf8(old.readAll()).split(u'\n');
        // The file's last line break yields an empty entry. Taking it off leaves the one blank
        // line that separates two runs.
        if (!log.isEmpty() && log.last().isEmpty())
            log.removeLast();
    }
    log << QStringLiteral("Datensicherung vom %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
        << QStringLiteral("Changed             Files");
    const FileSet set = CollectBackupFiles(selection, mailRoot, tree);
    log << set.log;

    if (!Platform::makePrivateFolder(folder)) {
        result.error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder);
    } else {
        const ZipResult zip = WriteZip(result.zipPath, set.files, true, mailRoot, tree, progress, fileProgress);
        // The zip library gives a new archive the umask's rights; a backup of mail is the user's alone.
        if (zip.ok)
            QFile::setPermissions(result.zipPath, Platform::privateFilePermissions);
        result.ok = zip.ok;
        result.error = zip.error;
    }
    // A failed run is logged too, so the log is written below whatever the outcome.
    if (!result.ok)
        log << QStringLiteral("ERROR ") + result.error + u' ' + result.zipPath;
    log << QString();
    QString why;
    // The order of the conditions matters: the log is written before result.ok is looked at. A log
    // that cannot be written turns a good run into a failed one, but does not replace an earlier
    // error.
    if (QDir(folder).exists() && !Platform::WriteFileAtomically(logPath, log.join(u'\n').toUtf8() + '\n', &why) && result.ok) {
        result.ok = false;
        result.error = why;
    }
    // A failed run must not cost an older backup or change the remembered folder.
    if (!result.ok)
        return result;
    if (States.BackUpThreeTimes) {
        // Archives and logs are counted separately, three of each, and the ones just written count
        // among them.
        PruneOldBackups(folder, user, QStringLiteral("zip"));
        PruneOldBackups(folder, user, QStringLiteral("log"));
    }
    const QString chosen = QDir::cleanPath(folder);
    // Both paths are cleaned first, so a trailing slash alone does not count as a new folder.
    // BackupFolder offers the stored one next time.
    if (chosen != QDir::cleanPath(States.BackUpDir)) {
        States.BackUpDir = withSlash(chosen);
        // Without an open options file the choice holds only in memory.
        if (OptionsIni) {
            OptionsIni->writeString(QStringLiteral("Backup"), QStringLiteral("BackUp Dir"), States.BackUpDir);
            OptionsIni->updateFile();
        }
    }
    return result;
}

} // namespace ZipBackup
