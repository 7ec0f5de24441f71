/*
 * Unpacks chosen parts of a backup ZIP into a fresh private temporary folder and puts them over
 * the live files or, for mail folders, hangs them into the folder tree as extra nodes.
 * RestoreBackupPart drives each run: it confirms, extracts, replaces, then removes the extraction,
 * except that mail folders stay on disk while their nodes use them. All parts but the accounts and
 * mail folders go through a group replacement that stages the new files, commits a journal and
 * only then renames. SettleInterruptedRestore reads that same journal after an interruption, so it
 * must be given the mail root the restore ran with.
 */
#include "store/ZipRestore.h"
#include "platform/Durability.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/DataFilePaths.h"
#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/DataPacketTable.h"
#include "platform/Folders.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QCryptographicHash>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace ZipRestore {
namespace {

// Left free on the temporary volume when the caller sets no total limit: with 1024 MiB available,
// at most 960 MiB may be unpacked.
constexpr qint64 kFreeSpaceReserve = 64 * 1024 * 1024;

// Cuts at either separator, so "a\b/c.xml" gives "c.xml" and no folder part of an entry reaches
// the disk. Without a separator both searches give -1 and the whole name is kept; a folder entry
// ending in "/" gives an empty name, which the caller skips.
QString lastComponent(const QString &entryName)
{
    const qsizetype cut = std::max(entryName.lastIndexOf(u'/'), entryName.lastIndexOf(u'\\'));
    return entryName.mid(cut + 1);
}

// An entry that passed the checks of the first pass. The name is the bare file name, and the size
// is what the ZIP declares, which the second pass enforces as an upper bound while writing.
struct Candidate
{
    zip_uint64_t index;
    QString name;
    qint64 size;
};

QString readError(const QString &zipPath, const QString &why)
{
    return QStringLiteral("Die Datensicherung %1 kann nicht gelesen werden:\n%2").arg(zipPath, why);
}

void showInfo(const QString &text)
{
    Services().messageBox(text, MsgKind::Information, mbOK);
}

bool confirm(const QString &text)
{
    return Services().messageBox(text, MsgKind::Confirmation, mbOK | mbCancel) == mrOk;
}

// Asks for the ZIP and extracts; an error is shown. nullopt when there is nothing to restore.
std::optional<Extracted> extractChosen(const Ui &ui, const QString &pattern)
{
    // A missing callback counts like a cancelled choice: nothing is restored and no message
    // appears.
    const QString zip = ui.chooseZip ? ui.chooseZip() : QString();
    if (zip.isEmpty())
        return std::nullopt;
    Extracted extracted = ExtractBackupFiles(zip, pattern, {}, &ui.extracting);
    // Called for success and failure alike, and before the error message, so the progress is
    // already over when the message box opens.
    if (ui.extracting.ended)
        ui.extracting.ended(extracted.ok);
    if (!extracted.ok) {
        // Stopped by the user: that needs no message.
        if (!extracted.cancelled)
            Services().messageBox(extracted.error, MsgKind::Error, mbOK);
        return std::nullopt;
    }
    return extracted;
}

// Tests end the process here (kill -9) to see a restore cut short between its steps.
void restoreKillPoint(const QByteArray &step)
{
    // Without the variable this does nothing. Steps done per file carry a count from 1, as in
    // "restore-staged-2".
    const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

// A group of files (the calendar with its to-dos, the signatures, the templates) is restored whole or
// not at all: the new contents wait beside their targets, a journal names them, and only then are the
// live files replaced one by one. A start after a kill finishes a committed journal and undoes the rest.
constexpr qint64 kJournalLimit = 1024 * 1024;
// First line of every journal and checked on reading: after a change here, a journal still waiting
// on disk would be taken for a damaged one.
const QByteArray kJournalMagic = "TOLVAR-RESTORE 1";

// One fixed name per mail root, so only one group can be under way at a time; a second one would
// overwrite the journal of the first.
QString journalPath(const QString &mailRoot)
{
    return QDir(mailRoot).filePath(QStringLiteral("restore.journal"));
}

// Lies in the same folder as its target, so the later rename stays on one file system and can
// replace the target in a single step.
QString stagedPath(const QString &target)
{
    return target + QStringLiteral(".restore-new");
}

struct Journal
{
    // False: the staged files may be incomplete and are thrown away. True: all of them are fully
    // written, and the replacement must be carried to its end.
    bool committed = false;
    QString part;
    // The staged names are not stored; they are derived from the targets, so stagedPath has to
    // give the same result in the run that finishes the journal.
    QList<QPair<QString, int>> files; // target, data-file kind
};

// Lines in order: magic, state, part name, one "kind path" line per file, then the SHA-256 in hex
// over all lines before it. Percent-encoding keeps blanks and line breaks in names from upsetting
// this layout: "a b" is stored as "a%20b".
QByteArray journalBytes(const Journal &j)
{
    QByteArray body = kJournalMagic + '\n' + (j.committed ? "commit" : "prepare") + '\n' + j.part.toUtf8().toPercentEncoding() + '\n';
    for (const auto &f : j.files)
        body += QByteArray::number(f.second) + ' ' + f.first.toUtf8().toPercentEncoding() + '\n';
    return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
}

// nullopt for a journal whose check fails: it names nothing to trust.
std::optional<Journal> parseJournal(const QByteArray &bytes)
{
    // The search starts before the final line break and so finds the one in front of the checksum.
    // With a body of 40 bytes the journal has 105; the search starts at 103, finds 39, and
    // left(40) is the body again.
    const qsizetype cut = bytes.lastIndexOf('\n', bytes.size() - 2);
    if (cut < 0 || !bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray body = bytes.left(cut + 1);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != bytes.mid(cut + 1).trimmed())
        return std::nullopt;
    // The body ends with a line break, so the split yields an empty last piece, which the loop
    // skips. Even a journal without files therefore has four pieces.
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() < 4 || lines[0] != kJournalMagic || (lines[1] != "commit" && lines[1] != "prepare"))
        return std::nullopt;
    Journal j;
    j.committed = lines[1] == "commit";
    j.part = QString::fromUtf8(QByteArray::fromPercentEncoding(lines[2]));
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        // The first blank is the separator, since blanks within the path are encoded.
        const qsizetype blank = lines[i].indexOf(' ');
        bool ok = false;
        const int kind = lines[i].left(blank).toInt(&ok);
        // One bad line rejects the whole journal; finishing only the readable part would leave the
        // group half restored.
        if (blank < 0 || !ok || kind < 0 || kind >= DataFiles::KindCount)
            return std::nullopt;
        j.files << qMakePair(QString::fromUtf8(QByteArray::fromPercentEncoding(lines[i].mid(blank + 1))), kind);
    }
    return j;
}

// Both pointers must be valid. The reason is written only on failure, and the bytes may then hold
// a part of the file.
bool readBytes(const QString &path, QByteArray *bytes, QString *why)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    *bytes = in.readAll();
    // readAll returns whatever it got before an error, so without this check a truncated file
    // would pass as complete.
    if (in.error() != QFileDevice::NoError) {
        *why = in.errorString();
        return false;
    }
    return true;
}

// Puts every staged file over its target. Safe to run again after a kill: a target whose staged file is
// gone is done, and the live file is kept as "(1)" only when that copy does not hold it already.
bool applyJournal(const Journal &j, QString *why)
{
    int n = 0;
    for (const auto &f : j.files) {
        ++n;
        const QString &target = f.first;
        const QString staged = stagedPath(target);
        // No staged file means an earlier run already renamed it over the target.
        if (!QFileInfo::exists(staged))
            continue;
        QByteArray live, kept;
        QString ignored;
        // After a kill between keeping and renaming, the live file equals its "(1)" copy; rotating
        // again would store it twice and push out the oldest copy. If either file cannot be read,
        // the two count as different and the rotation is done.
        const bool keep = QFileInfo::exists(target)
            && !(readBytes(target, &live, &ignored) && readBytes(NumberedFileName(target, 1), &kept, &ignored) && live == kept);
        if (keep
            && !Platform::RotateFileCopies({target, NumberedFileName(target, 1), NumberedFileName(target, 2),
                                            NumberedFileName(target, 3)},
                                           why))
            return false;
        restoreKillPoint("restore-kept-" + QByteArray::number(n));
        // The permissions are set before the rename, so the file is already private when it
        // appears under its live name. The rename swaps it in whole: a reader finds the old
        // contents or the new, never a mixture.
        if (!QFile::setPermissions(staged, Platform::privateFilePermissions) || ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
            *why = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        // The rename changes the folder, not the file's contents, so it is the folder that is
        // synced before the next target is touched.
        Platform::syncFolder(QFileInfo(target).absolutePath());
        restoreKillPoint("restore-replaced-" + QByteArray::number(n));
    }
    return true;
}

// Staged files that were never written are passed over, so this fits any point of the staging.
void removeStaged(const Journal &j)
{
    for (const auto &f : j.files)
        QFile::remove(stagedPath(f.first));
}

// The files of sources over targets as one. False with the reason; the live files are then as before
// or, when the replacing itself failed half-way, the journal stays for the next start to finish.
bool replaceGroup(const QString &partName, const QList<QPair<QString, QString>> &sources, const QList<int> &kinds,
                  QString *why)
{
    // Each source is a pair of extracted file and live target; kinds runs parallel to it and must
    // have the same length.
    const QString path = journalPath(GetMailRootFolder());
    Journal j;
    j.part = partName;
    for (qsizetype i = 0; i < sources.size(); ++i)
        j.files << qMakePair(sources[i].second, kinds[i]);
    // Written as "prepare" before the first staged file exists, so that whatever a kill leaves
    // beside the targets is named by a journal and can be cleared away.
    if (!Platform::WriteFileAtomically(path, journalBytes(j), why))
        return false;
    restoreKillPoint("restore-prepared");
    int n = 0;
    for (const auto &f : sources) {
        ++n;
        QByteArray bytes;
        // All contents are written out beside their targets first. A read error or a full disk
        // shows up here, while the live files are still untouched.
        if (!readBytes(f.first, &bytes, why) || !Platform::makePrivateFolder(QFileInfo(f.second).absolutePath())
            || !Platform::WriteFileAtomically(stagedPath(f.second), bytes, why)) {
            // A folder that cannot be made gives no reason of its own, so the message would
            // otherwise end in nothing.
            if (why->isEmpty())
                *why = QStringLiteral("Der Ordner kann nicht angelegt werden.");
            // Staged files first, the journal last: after a kill in between, the journal still
            // names what is left over.
            removeStaged(j);
            QFile::remove(path);
            return false;
        }
        restoreKillPoint("restore-staged-" + QByteArray::number(n));
    }
    // The turning point: the atomic write swaps "prepare" for "commit". A kill before it undoes
    // the restore, a kill after it makes the next start finish it.
    j.committed = true;
    if (!Platform::WriteFileAtomically(path, journalBytes(j), why)) {
        removeStaged(j);
        QFile::remove(path);
        return false;
    }
    restoreKillPoint("restore-committed");
    if (!applyJournal(j, why))
        return false; // committed: the next start finishes it
    // Only now may the journal go; removed earlier, a kill would strand staged files that nothing
    // names.
    QFile::remove(path);
    return true;
}

// Restores the given targets from the extraction as one group; a target missing from the backup is
// named, the others are restored together.
void restoreGroup(const Extracted &extracted, const QList<QPair<QString, DataFiles::Kind>> &targets, const QString &partName)
{
    // Sources and kinds are filled together and stay parallel; targets missing from the backup
    // enter neither list.
    QList<QPair<QString, QString>> sources;
    QList<int> kinds;
    for (const auto &t : targets) {
        const QString source = FindExtracted(extracted, QFileInfo(t.first).fileName());
        if (!source.isEmpty()) {
            sources << qMakePair(source, t.first);
            kinds << int(t.second);
        }
    }
    QString why;
    // With no source at all this is false without an error; each target is then reported below as
    // not archived.
    const bool ok = !sources.isEmpty() && replaceGroup(partName, sources, kinds, &why);
    if (!sources.isEmpty() && !ok)
        Services().messageBox(QStringLiteral("\"%1\" konnte nicht wiederhergestellt werden:\n%2").arg(partName, why),
                              MsgKind::Error, mbOK);
    if (ok) {
        // Listeners hear of each kind once, after the whole group is in place: twenty templates
        // cause one notification, the calendar with its to-dos two.
        QSet<int> notified;
        for (const int kind : kinds)
            if (!notified.contains(kind)) {
                notified.insert(kind);
                DataFiles::NotifyReplaced(DataFiles::Kind(kind));
            }
    }
    // One success message stands for the whole group, while missing files are named one by one.
    bool told = false;
    for (const auto &t : targets) {
        const bool present = std::any_of(sources.cbegin(), sources.cend(), [&](const auto &s) { return s.second == t.first; });
        if (!present) {
            showInfo(QStringLiteral("Datensicherung: %1\nDie Datei: %2\nist nicht archiviert")
                         .arg(partName, QFileInfo(t.first).fileName()));
        } else if (ok && !told) {
            told = true;
            showInfo(QStringLiteral("Wiederherstellung: %1\nwurde erfolgreich wiederhergestellt").arg(partName));
        }
    }
}

// The targets are built from the extracted names, so none can be missing from the backup. Live
// files in the folder that the backup does not hold stay as they are, and without a match nothing
// is shown.
void restoreToFolder(const Extracted &extracted, const QString &folder, const QString &partName, DataFiles::Kind kind)
{
    QList<QPair<QString, DataFiles::Kind>> targets;
    for (const QString &file : extracted.files) {
        const QString name = QFileInfo(file).fileName();
        // The shared lists are restored on their own, never as templates.
        if (name.compare(QLatin1String("JunkList.txt"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("WhiteList.txt"), Qt::CaseInsensitive) == 0)
            continue;
        targets << qMakePair(QDir(folder).filePath(name), kind);
    }
    if (!targets.isEmpty())
        restoreGroup(extracted, targets, partName);
}

void restoreAccounts(const Extracted &extracted)
{
    const QString live = GetAccountsFile();
    // The plain file wins when the backup holds both forms; with neither, the restore ends without
    // a message.
    QString source = FindExtracted(extracted, QFileInfo(live).fileName());
    QString target = live;
    if (source.isEmpty()) { // a master-password user's backup holds the enciphered form
        source = FindExtracted(extracted, QFileInfo(live).fileName() + QStringLiteral(".cry"));
        target = live + QStringLiteral(".cry");
    }
    if (source.isEmpty())
        return;
    if (Services().messageBox(QStringLiteral("Soll das aktuelle Konten überschrieben werden?"), MsgKind::Warning,
                              mbYes | mbNo)
        != mrYes)
        return;
    QString why;
    // A plain file from the backup while the live accounts are enciphered: the loader reads the enciphered
    // file first, so the restored accounts are written in the user's form, not beside it.
    const bool adopt = target == live && QFileInfo::exists(live + QStringLiteral(".cry"));
    // Three cases: a plain file with no enciphered one beside the live accounts replaces them
    // directly, a plain file beside an enciphered one is adopted, and an enciphered file replaces
    // the live ".cry", since target then differs from live.
    if (adopt ? !AdoptAccountsFile(source, &why) : !ReplaceLiveFile(source, target, &why)) {
        Services().messageBox(QStringLiteral("Die Datei %1 kann nicht ersetzt werden:\n%2").arg(target, why),
                              MsgKind::Error, mbOK);
        return;
    }
    if (!adopt)
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The accounts are reloaded before the listeners are told, so that these find the new ones.
    ReloadKonten();
    DataFiles::NotifyReplaced(DataFiles::Accounts);
    showInfo(QStringLiteral("Die Konten aus dem Backup sind gespeichert"));
}

} // namespace

// Works in two passes: the first reads only the directory and checks count, names, types and
// sizes, the second writes. Nothing reaches the disk before the declared total is known to fit. On
// success the caller owns the folder and has to remove it; on failure it is already gone and the
// result names no files.
Extracted ExtractBackupFiles(const QString &zipPath, const QString &pattern, const Limits &limits,
                             const ExtractProgress *progress)
{
    Extracted result;
    int err = 0;
    // ZIP_CHECKCONS makes libzip test the archive's structure more strictly and refuse an
    // inconsistent one at this point.
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        result.error = readError(zipPath, QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return result;
    }
    // Callers build the reason before the call, because zip_strerror reads from the archive that
    // is discarded here. The folder name is cleared last, as RemoveExtracted needs it; before the
    // folder exists that call does nothing.
    const auto fail = [&](const QString &why) {
        result.error = readError(zipPath, why);
        result.files.clear();
        zip_discard(zip);
        RemoveExtracted(result);
        result.folder.clear();
        return result;
    };

    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > limits.maxEntries)
        return fail(QStringLiteral("Die Datei enthält zu viele Einträge (%1).").arg(count));

    // "*.xml;*.cry" becomes two expressions, each matching the whole name, so "a.xml.bak" fits
    // neither. An empty pattern selects no entry.
    QList<QRegularExpression> patterns;
    for (const QString &p : pattern.split(u';', Qt::SkipEmptyParts))
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<Candidate> candidates;
    QSet<QString> names;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // libzip guesses the stored encoding and hands the name over as UTF-8.
        const char *raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            return fail(QString::fromLocal8Bit(zip_strerror(zip)));
        const QString entryName = QString::fromUtf8(raw);
        const QString name = lastComponent(entryName);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
            continue;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper 16 bits: 0x81A40000 gives 0x81A4,
            // octal 100644, a regular file, while a link has 0120000 as its type. Type 0 means
            // none was recorded, and the entry is accepted.
            const mode_t type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG) // links, devices, folders
                continue;
        }
        if (!std::any_of(patterns.cbegin(), patterns.cend(),
                         [&](const QRegularExpression &re) { return re.match(name).hasMatch(); }))
            continue;
        // All entries land in one flat folder, so of "a/Info.eml" and "b/info.EML" only the first
        // in the archive is taken.
        if (names.contains(name.toLower()))
            continue;
        zip_stat_t st;
        // An entry without a declared size is refused, since both the space check and the limit
        // during writing rest on it.
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail(QString::fromLocal8Bit(zip_strerror(zip)));
        // Together with the check on the total this keeps the sum from overflowing: at most a
        // quarter of the range so far plus half for one entry makes three quarters.
        if (st.size > zip_uint64_t(std::numeric_limits<qint64>::max() / 2))
            return fail(QStringLiteral("Ein Eintrag ist zu groß."));
        names.insert(name.toLower());
        candidates << Candidate{zip_uint64_t(i), name, qint64(st.size)};
        total += qint64(st.size);
        if (total > std::numeric_limits<qint64>::max() / 4)
            return fail(QStringLiteral("Die Einträge sind zu groß."));
    }

    const QString base = Platform::privateTempFolder();
    if (base.isEmpty())
        return fail(QStringLiteral("Kein temporärer Ordner."));
    // A negative maxTotal means the free space decides, while 0 is a real limit. With less than
    // the reserve available the cap is negative, and even an empty selection is refused.
    const qint64 cap = limits.maxTotal >= 0 ? limits.maxTotal
                                            : QStorageInfo(base).bytesAvailable() - kFreeSpaceReserve;
    if (total > cap)
        return fail(QStringLiteral("Für die Wiederherstellung ist nicht genügend Speicherplatz frei."));
    QTemporaryDir fresh(QDir(base).filePath(QStringLiteral("TlvRestore-XXXXXX")));
    if (!fresh.isValid())
        return fail(fresh.errorString());
    // The folder must outlive this object; from here on result.folder is what leads to its
    // removal.
    fresh.setAutoRemove(false);
    result.folder = fresh.path() + u'/';

    if (progress && progress->started)
        progress->started(int(candidates.size()), total);
    // Without a callback this is always true; false from the callback cancels. It gets the bytes
    // of this entry and those of all entries.
    const auto step = [&](const Candidate &c, qint64 done, qint64 allDone) {
        return !progress || !progress->step || progress->step(c.name, done, c.size, allDone, total);
    };
    qint64 allWritten = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const Candidate &c : candidates) {
        // Reporting 0 first lets the user cancel before the file is created, and makes empty files
        // show up too.
        if (!step(c, 0, allWritten)) {
            result.cancelled = true;
            return fail(QStringLiteral("Abgebrochen."));
        }
        const QString target = result.folder + c.name;
        zip_file_t *entry = zip_fopen_index(zip, c.index, 0);
        if (!entry)
            return fail(QString::fromLocal8Bit(zip_strerror(zip)));
        // O_EXCL and O_NOFOLLOW make the open fail if anything, even a link, already bears this
        // name; 0600 leaves the file to its owner alone.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            zip_fclose(entry);
            return fail(QString::fromLocal8Bit(strerror(errno)));
        }
        result.files << target; // removed again on failure
        qint64 written = 0;
        bool ok = true;
        QString why;
        for (;;) {
            const zip_int64_t n = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                ok = false;
                why = QString::fromLocal8Bit(zip_file_strerror(entry));
                break;
            }
            if (n == 0)
                break;
            written += n;
            // Tested before the write, so an entry that unpacks to more than it declared cannot
            // use space beyond the total checked above.
            if (written > c.size) { // more than the entry declared
                ok = false;
                why = QStringLiteral("Ein Eintrag ist größer als angegeben.");
                break;
            }
            if (!Platform::writeWhole(fd, buffer.constData(), n)) {
                ok = false;
                why = QString::fromLocal8Bit(strerror(errno));
                break;
            }
            allWritten += n;
            if (!step(c, written, allWritten)) {
                ok = false;
                result.cancelled = true;
                why = QStringLiteral("Abgebrochen.");
                break;
            }
        }
        zip_fclose(entry);
        // A late write error may show only on closing. The descriptor is closed in every case, but
        // an earlier reason is kept.
        if (::close(fd) != 0 && ok) {
            ok = false;
            why = QString::fromLocal8Bit(strerror(errno));
        }
        if (!ok)
            return fail(why);
    }
    zip_discard(zip);
    result.ok = true;
    return result;
}

// Deletes recursively, hence the test that the folder lies inside the private temporary one; any
// other path is left alone.
void RemoveExtracted(const Extracted &extracted)
{
    if (extracted.folder.isEmpty())
        return;
    const QString base = Platform::privateTempFolder();
    if (!base.isEmpty() && Platform::isInsideFolder(extracted.folder, base))
        QDir(extracted.folder).removeRecursively();
}

// Compares bare file names without regard to case; extraction lets no two such names through, so
// there is at most one match. Empty when there is none.
QString FindExtracted(const Extracted &extracted, const QString &fileName)
{
    for (const QString &file : extracted.files)
        if (QFileInfo(file).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return file;
    return {};
}

// Replaces a single file without a journal: the source is read completely before anything live is
// touched, and the last step is one atomic write. The error pointer may be null.
bool ReplaceLiveFile(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = in.errorString();
        return false;
    }
    if (!Platform::makePrivateFolder(QFileInfo(target).absolutePath())) {
        if (error)
            *error = QStringLiteral("Der Ordner kann nicht angelegt werden.");
        return false;
    }
    // If the old contents cannot be kept as a numbered copy, the live file is not overwritten. A
    // target that does not exist yet needs no copy.
    if (QFileInfo::exists(target)
        && !Platform::RotateFileCopies({target, NumberedFileName(target, 1), NumberedFileName(target, 2),
                                        NumberedFileName(target, 3)},
                                       error))
        return false;
    return Platform::WriteFileAtomically(target, bytes, error);
}

// The table starts at type 3, so 6 reads names[3], "Junkliste", and 13 reads the last entry. A new
// type needs both a new entry and a higher upper bound.
QString PartName(int type)
{
    static const char *const names[] = {"Lokales Adressbuch", "Globales Adressbuch", "", "Junkliste", "Whiteliste", "",
                                        "Filterregeln", "Textbausteine", "Signaturen", "Kalender und Aufgaben",
                                        "Vorlagen"};
    return type >= 3 && type <= 13 ? QString::fromUtf8(names[type - 3]) : QString();
}

// Needs the "BackUp Ordner" node and returns null without it. The path is stored without its last
// suffix: "/t/a.b.ms1" becomes "/t/a.b".
TTreeNode *AddBackupFolderNode(TFolderTree *tree, const QString &caption, const QString &filePath)
{
    Q_UNUSED(tree);
    if (!NodeBackupFolders)
        return nullptr;
    TTreeNode *node = NodeBackupFolders->addChild(caption);
    TOrdnerData *data = NewOrdnerData();
    const QFileInfo info(filePath);
    data->sOrgText = caption;
    data->sFileName = info.absolutePath() + u'/' + info.completeBaseName();
    data->KeptOut = true;
    data->NotSaved = true;
    node->setData(data);
    node->setImageIndex(19);
    node->setSelectedIndex(19);
    if (!node->expanded())
        NodeBackupFolders->setExpanded(true);
    return node;
}

// Returns 1 on every path, so the result does not tell whether anything was restored; the user
// learns that from the messages.
int RestoreBackupPart(int type, const Ui &ui, TFolderTree *tree)
{
    if (type == MailFolders) {
        if (!confirm(QStringLiteral("Wählen Sie die gepackte (ZIP-Format) Backup-Datei aus.")))
            return 1;
        const std::optional<Extracted> extracted = extractChosen(ui, QStringLiteral("*.ms1"));
        if (!extracted)
            return 1;
        // The folders stay readable for the rest of the run and go at its end.
        if (TempFileList)
            for (const QString &file : extracted->files)
                *TempFileList << file << QFileInfo(file).absolutePath() + u'/' + QFileInfo(file).completeBaseName()
                                             + QStringLiteral(".idx");
        // Without a chooser all extracted folders are shown; nullopt means the user cancelled, and
        // no node is added.
        const std::optional<QStringList> chosen = ui.chooseFolders ? ui.chooseFolders(extracted->files)
                                                                   : std::optional<QStringList>(extracted->files);
        if (!chosen)
            return 1;
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_RESTOREDONE, 499);
        if (!NodeBackupFolders && tree) { // the node lives for this run only and is never saved
            NodeBackupFolders = tree->addTop(QStringLiteral("BackUp Ordner"));
            TOrdnerData *data = NewOrdnerData();
            data->sOrgText = NodeBackupFolders->text();
            data->KeptOut = true;
            data->NotSaved = true;
            NodeBackupFolders->setData(data);
            NodeBackupFolders->setImageIndex(19);
            NodeBackupFolders->setSelectedIndex(19);
        }
        // Only paths that came from this extraction become nodes, whatever the chooser returns.
        for (const QString &file : *chosen)
            if (extracted->files.contains(file))
                AddBackupFolderNode(tree, QFileInfo(file).completeBaseName(), file);
        return 1;
    }
    if (type == Accounts) {
        if (!confirm(QStringLiteral("Achtung!\nAlle vorhandenen Konten-Daten werden überschrieben. Nach dem "
                                    "Überschreiben wird das Programm neu gestartet.")))
            return 1;
        if (const std::optional<Extracted> extracted = extractChosen(ui, QStringLiteral("*.xml;*.cry"))) {
            restoreAccounts(*extracted);
            RemoveExtracted(*extracted);
        }
        return 1;
    }
    struct Row { int type; const char *pattern; DataFiles::Kind kind; };
    // The pattern only narrows what is unpacked: "*.xml" also brings the other XML files of the
    // backup, and restoreGroup then picks the right one by its file name.
    static const Row rows[] = {
        {OwnContacts, "*.xml", DataFiles::OwnContacts}, {GlobalContacts, "*.xml", DataFiles::GlobalContacts},
        {JunkList, "*.txt", DataFiles::JunkList},       {WhiteList, "*.txt", DataFiles::WhiteList},
        {Rules, "*.da1", DataFiles::Rules},             {TextBlocks, "*.da1", DataFiles::TextBlocks},
        {Signatures, "*.eml", DataFiles::Signatures},   {Calendar, "*.xml", DataFiles::Calendar},
        {Templates, "*.txt", DataFiles::Templates}};
    const Row *row = nullptr;
    for (const Row &r : rows)
        if (r.type == type)
            row = &r;
    if (!row)
        return 1;
    const QString partName = PartName(type);
    if (!confirm(QStringLiteral("Achtung!\nAlle vorhandenen Daten: \"%1\" werden überschrieben. Wollen Sie fortfahren?")
                     .arg(partName)))
        return 1;
    const std::optional<Extracted> extracted = extractChosen(ui, QString::fromLatin1(row->pattern));
    if (!extracted)
        return 1;
    // For these two kinds the path is used as a folder holding many files; for the others it is
    // the file itself.
    if (type == Signatures || type == Templates) {
        restoreToFolder(*extracted, DataFiles::PathOf(row->kind), partName, row->kind);
    } else {
        QList<QPair<QString, DataFiles::Kind>> targets{{DataFiles::PathOf(row->kind), row->kind}};
        if (type == Calendar) // the to-do file from the same extraction
            targets << qMakePair(DataFiles::PathOf(DataFiles::Todo), DataFiles::Todo);
        restoreGroup(*extracted, targets, partName);
    }
    // Can go even when a committed group is still unfinished, because its contents lie staged
    // beside their targets.
    RemoveExtracted(*extracted);
    return 1;
}

// Returns the text for the user, empty when no journal exists. It sends no notice of replaced
// files, so it has to run before the live data is loaded.
QString SettleInterruptedRestore(const QString &mailRoot)
{
    const QString path = journalPath(mailRoot);
    QByteArray bytes;
    // A journal that exists but cannot be read within the size limit is handled like one whose
    // check fails.
    const Platform::StateFileRead read = Platform::readStateFile(path, kJournalLimit, &bytes);
    if (read == Platform::StateFileRead::Missing)
        return {};
    const std::optional<Journal> j = read == Platform::StateFileRead::Read ? parseJournal(bytes) : std::nullopt;
    if (!j) {
        // Nothing is replaced or deleted on the word of a damaged journal. If it could not be
        // moved aside, the message names its old path.
        const QString aside = Platform::setStateFileAside(path);
        return QStringLiteral("Eine Wiederherstellung aus der Datensicherung wurde unterbrochen. Ihr Protokoll ist "
                              "beschädigt und wurde als %1 beiseitegelegt; prüfen Sie die wiederhergestellten Daten.")
            .arg(QDir::toNativeSeparators(aside.isEmpty() ? path : aside));
    }
    // Live files are replaced only after the commit, so dropping the staged ones restores the
    // state from before.
    if (!j->committed) {
        removeStaged(*j);
        QFile::remove(path);
        return QStringLiteral("Die Wiederherstellung \"%1\" wurde unterbrochen, bevor Daten ersetzt wurden. Sie wurde "
                              "rückgängig gemacht: Ihre bisherigen Daten sind unverändert. Starten Sie die "
                              "Wiederherstellung bei Bedarf erneut.")
            .arg(j->part);
    }
    QString why;
    // On failure the journal stays; the next attempt skips the targets already replaced and goes
    // on with the rest.
    if (!applyJournal(*j, &why))
        return QStringLiteral("Die Wiederherstellung \"%1\" wurde unterbrochen und konnte nicht abgeschlossen werden:\n%2\n"
                              "Beim nächsten Start wird es erneut versucht.")
            .arg(j->part, why);
    QFile::remove(path);
    return QStringLiteral("Die Wiederherstellung \"%1\" wurde unterbrochen und ist jetzt abgeschlossen: alle "
                          "Dateien sind wiederhergestellt.")
        .arg(j->part);
}

} // namespace ZipRestore
