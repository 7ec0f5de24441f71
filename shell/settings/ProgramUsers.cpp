/*
 * Keeps the list of program users with their data folders, and sets or removes the master password
 * of the accounts file. Folder work goes through UserDataFolder, which answers with an empty
 * string unless the folder lies inside its base, and the callers stop on that. Deleting and moving
 * change only the disk: the rows are passed in as constants, and the caller has to update and save
 * them. The password functions share the global MasterPassword and follow one order: stage the
 * private keys, save the accounts, then settle the keys with whichever password holds.
 */
#include "shell/settings/ProgramUsers.h"

#include "core/AccountsFile.h"
#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/unitdynRecords.h"
#include "platform/Durability.h"
#include "platform/Folders.h"
#include "transport/SharpLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString noSlash(const QString &folder)
{
    return QDir::cleanPath(folder);
}

// "/data/Anna" becomes "/data/Anna/", while the root stays "/". An empty folder would also become
// "/", so CheckNewUserName tests for that before it builds a path.
QString withSlash(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

// Also true for an empty name, so the callers refuse "", ".." and " . " with one test.
bool onlyBlanksAndDots(const QString &name)
{
    for (const QChar c : name)
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    return true;
}

// The folder's real path when it exists, else its clean path.
QString realOf(const QString &path)
{
    // Empty for a path that does not exist; the fallback then only tidies the text and resolves no
    // links.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

// Compares two trees file by file (names, sizes, bytes).
bool sameTree(const QString &a, const QString &b, QString *why)
{
    // Links are listed but not followed, so the walk stays inside the tree.
    QDirIterator it(a, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo src = it.fileInfo();
        const QString rel = QDir(a).relativeFilePath(src.filePath());
        const QFileInfo dst(b + QLatin1Char('/') + rel);
        // Folders and links are checked for presence only; the files in a folder come up later in
        // the same walk.
        if (src.isSymLink() || src.isDir()) {
            // exists() follows a link and is false when its target is missing, so such a link is
            // accepted through isSymLink().
            if (!dst.exists() && !dst.isSymLink()) {
                *why = QStringLiteral("\"%1\" fehlt in der Kopie.").arg(rel);
                return false;
            }
            continue;
        }
        QFile f1(src.filePath()), f2(dst.filePath());
        // The equal size matters for the loop below: it stops at the end of the first file and
        // would not notice extra bytes in the second.
        if (!dst.isFile() || dst.size() != src.size() || !f1.open(QIODevice::ReadOnly) || !f2.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("\"%1\" wurde nicht vollständig kopiert.").arg(rel);
            return false;
        }
        // Reads blocks of 1 << 20 = 1048576 bytes, so large files are not held in memory whole; a
        // file of 2.5 such blocks takes three rounds.
        while (!f1.atEnd()) {
            if (f1.read(1 << 20) != f2.read(1 << 20)) {
                *why = QStringLiteral("\"%1\" weicht in der Kopie ab.").arg(rel);
                return false;
            }
        }
    }
    return true;
}

// Copies depth first and stops at the first failure with the reason in why. What was copied so far
// stays behind for the caller to remove.
bool copyTree(const QString &source, const QString &target, QString *why)
{
    if (!QDir().mkpath(target)) {
        *why = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(target);
        return false;
    }
    QFile::setPermissions(target, QFileInfo(source).permissions());
    const QDir src(source);
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString dest = target + QLatin1Char('/') + fi.fileName();
        // Links must be tested before folders: isDir() follows a link, and the linked folder's
        // contents would be copied instead of the link.
        if (fi.isSymLink()) {
            if (!QFile::link(fi.symLinkTarget(), dest)) {
                *why = QStringLiteral("Die Verknüpfung \"%1\" kann nicht angelegt werden.").arg(dest);
                return false;
            }
        } else if (fi.isDir()) {
            if (!copyTree(fi.filePath(), dest, why))
                return false;
        } else {
            QFile in(fi.filePath());
            // QFile::copy does not overwrite; a file already present at the destination counts as
            // a failure.
            if (!in.copy(dest)) {
                *why = QStringLiteral("\"%1\" kann nicht kopiert werden: %2").arg(fi.filePath(), in.errorString());
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Name and folder are read at index 2 and 3, so a record with three fields is skipped. The result
// has at least one row: without a usable record the default user stands in.
QList<TUserRow> LoadUserRows()
{
    QList<TUserRow> rows;
    for (const QStringList &record : ReadUsersFileRecords(GetUsersFileName()))
        if (record.size() >= 4)
            rows.append({record.at(2), record.at(3)});
    if (rows.isEmpty())
        rows.append({QStringLiteral("Hauptbenutzer"), QStringLiteral("Mails")});
    return rows;
}

// An empty list is refused before the file or its numbered copies are touched. The order of the
// rows is kept, and it matters: DeleteUserData protects the row at index 0.
bool SaveUserRows(const QList<TUserRow> &rows)
{
    if (rows.isEmpty())
        return false;
    const QString file = GetUsersFileName();
    RotateNumberedFiles(file, 2);
    TdyRecords store(file);
    // Whatever the store holds after construction is dropped, so the file ends up with exactly the
    // given rows.
    store.Records.clear();
    for (const TUserRow &row : rows) {
        store.NewRecord();
        store.AddField(row.name);
        store.AddField(row.folder);
        store.PostRecord();
    }
    return store.SaveToFile();
}

// Looks at the records in the file and not at LoadUserRows, so the default row does not count; no
// file or a single record gives false.
bool HasSeveralUsers()
{
    return QFileInfo::exists(GetUsersFileName()) && ReadUsersFileRecords(GetUsersFileName()).size() > 1;
}

QString CleanUserName(const QString &typed)
{
    return MakeValidFileName(typed);
}

// Returns the message to show, or an empty string when the name can be used. The name becomes the
// folder name too, which is why it is checked as both.
QString CheckNewUserName(const QString &name, const QList<TUserRow> &rows, const QString &baseFolder)
{
    // A name that the folder rules would alter is refused rather than corrected, so user name and
    // folder name stay the same text.
    if (onlyBlanksAndDots(name) || name != name.trimmed() || SafeUserFolderName(name) != name)
        return QStringLiteral("Dieser Benutzername ist nicht erlaubt. Wählen Sie einen anderen\nNamen für den neuen Benutzer.\n");
    for (const TUserRow &row : rows)
        if (row.name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Dieser Benutzername ist schon vorhanden. Wählen Sie einen anderen\nNamen für den neuen Benutzer.\n");
    // A user's folder can differ from the name: with the default row "Hauptbenutzer" in "Mails", a
    // new user "mails" passes the name test and is stopped here.
    for (const TUserRow &row : rows)
        if (row.folder.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Der Datenordner \"%1\" gehört schon einem anderen Benutzer. Wählen Sie einen anderen\nNamen für den neuen Benutzer.\n")
                .arg(name);
    if (!baseFolder.isEmpty() && QFileInfo::exists(withSlash(baseFolder) + name))
        return QStringLiteral("Es existiert an dieser Stelle schon ein Datenordner mit dem Namen %1 .").arg(name);
    return QString();
}

// Joins base and folder name, for example "/data/" and "Anna" to "/data/Anna". An empty result
// means the pair is unusable, so callers must test for it before touching the disk.
QString UserDataFolder(const QString &baseFolder, const QString &folderName)
{
    if (baseFolder.isEmpty() || onlyBlanksAndDots(folderName) || SafeUserFolderName(folderName) != folderName)
        return QString();
    const QString base = noSlash(baseFolder);
    // The text comparison alone would miss a folder that is a link back to its base; the
    // comparison of the real paths below catches that.
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + folderName);
    // Strictly inside: never the base folder itself, never above it.
    if (folder == base || !Platform::isInsideFolder(folder, base) || realOf(folder) == realOf(base))
        return QString();
    return folder;
}

QString UserBaseOf(const QString &userName)
{
    return ReadUserFolder(userName);
}

// Refusals come first and the disk is changed only at the end, so a result of false leaves the
// data where it was. The caller removes the row after a true result.
TUserResult DeleteUserData(const QList<TUserRow> &rows, int index, const QString &currentUser)
{
    if (index <= 0 || index >= rows.size())
        return {false, QStringLiteral("Der erste Benutzer kann nicht gelöscht werden.")};
    const TUserRow &row = rows.at(index);
    if (row.name.compare(currentUser, Qt::CaseInsensitive) == 0)
        return {false, QStringLiteral("Der aktuelle Benutzer kann nicht gelöscht werden.")};
    const QString folder = UserDataFolder(UserBaseOf(row.name), row.folder);
    if (folder.isEmpty())
        return {false, QStringLiteral("Der Datenordner des Benutzers \"%1\" liegt nicht in seinem Basisordner.").arg(row.name)};
    // Links are resolved before comparing, so one folder reached by two paths is recognised as the
    // same.
    const QString real = realOf(folder);
    for (int i = 0; i < rows.size(); ++i) {
        if (i == index)
            continue;
        const QString other = UserDataFolder(UserBaseOf(rows.at(i).name), rows.at(i).folder);
        if (other.isEmpty())
            continue;
        const QString otherReal = realOf(other);
        // Nesting is refused both ways: a folder inside this one would be deleted with it, and a
        // folder around this one would lose part of its contents.
        if (otherReal == real || Platform::isInsideFolder(otherReal, real) || Platform::isInsideFolder(real, otherReal))
            return {false, QStringLiteral("Der Datenordner \"%1\" gehört auch dem Benutzer \"%2\".").arg(folder, rows.at(i).name)};
    }
    // Refused when the mail folder in use is this folder or lies below it. A mail folder above it
    // is no obstacle.
    const QString mailRoot = realOf(GetMailRootFolder());
    if (!mailRoot.isEmpty() && (mailRoot == real || Platform::isInsideFolder(mailRoot, real)))
        return {false, QStringLiteral("Der Datenordner \"%1\" wird gerade benutzt.").arg(folder)};
    if (!QFileInfo(folder).exists())
        return {true, QString()}; // nothing on disk: the row alone goes
    // isDir() follows links, so a link to a folder has to be ruled out separately.
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir())
        return {false, QStringLiteral("\"%1\" ist kein Datenordner.").arg(folder)};
    // Aside first: a failing rename changes nothing, and the removal cannot reach a re-created folder.
    const QString aside = UniqueFileName(QFileInfo(folder).path() + QStringLiteral("/.") + QFileInfo(folder).fileName()
                                         + QStringLiteral(".deleted"));
    if (!QDir().rename(folder, aside))
        return {false, QStringLiteral("Der Datenordner \"%1\" kann nicht gelöscht werden.").arg(folder)};
    // The outcome does not depend on this removal: the user's folder has already left its old
    // name.
    QDir(aside).removeRecursively();
    return {true, QString()};
}

// A true result may still carry a text: the move is done, but the old folder could not be removed
// completely. A false result means the data is still at the source.
TUserResult MoveUserData(const QString &baseFolder, const QString &folderName, const QString &newBaseFolder)
{
    const QString source = UserDataFolder(baseFolder, folderName);
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return {false, QStringLiteral("Der Datenordner \"%1\" wurde nicht gefunden.").arg(withSlash(baseFolder) + folderName)};
    // The new base has to exist before the target is checked, so that its real path can be
    // resolved.
    if (!QDir().mkpath(newBaseFolder))
        return {false, QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(newBaseFolder)};
    const QString target = UserDataFolder(newBaseFolder, folderName);
    if (target.isEmpty())
        return {false, QStringLiteral("Der Zielordner ist ungültig.")};
    // exists() is false for a link whose target is missing, so the link itself is tested as well.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return {false, QStringLiteral("Es existiert an dieser Stelle schon ein Datenordner mit dem Namen %1 .").arg(folderName)};
    // Moving "/data/Anna" to the base "/data/Anna/x" would give "/data/Anna/x/Anna", a folder
    // inside itself.
    const QString realSource = realOf(source), realTarget = realOf(target);
    if (Platform::isInsideFolder(realTarget, realSource) || Platform::isInsideFolder(realSource, realTarget))
        return {false, QStringLiteral("Ein Datenordner kann nicht in sich selbst verschoben werden.")};

    // A rename moves the tree in one step. Both parent folders are synced because one loses the
    // entry and the other gains it.
    if (QDir().rename(source, target)) {
        Platform::syncFolder(noSlash(newBaseFolder));
        Platform::syncFolder(noSlash(baseFolder));
        return {true, QString()};
    }
    // Another file system: copy beside the target, compare, make durable, then rename into place.
    const QString partial = UniqueFileName(target + QStringLiteral(".verschieben"));
    QString why;
    // The comparison runs only after a complete copy, and why keeps the reason of the step that
    // failed.
    bool ok = copyTree(source, partial, &why) && sameTree(source, partial, &why);
    if (ok && !Platform::syncFileSystemOf(partial)) {
        why = QStringLiteral("Die Kopie konnte nicht auf den Datenträger geschrieben werden.");
        ok = false;
    }
    // The final name appears only now, so a copy that was cut off is never found under the user's
    // folder name.
    if (ok && !QDir().rename(partial, target)) {
        why = QStringLiteral("Die Kopie kann nicht in \"%1\" umbenannt werden.").arg(target);
        ok = false;
    }
    // The source has not been touched up to here, so removing the partial copy restores the
    // earlier state.
    if (!ok) {
        QDir(partial).removeRecursively();
        return {false, QStringLiteral("Der Datenordner wurde nicht verschoben. %1").arg(why)};
    }
    // Makes the new name durable before the source is removed; otherwise a crash could leave
    // neither name on the disk.
    Platform::syncFolder(noSlash(newBaseFolder));
    // The copy is complete and durable: only now the original goes.
    if (!QDir(source).removeRecursively())
        return {true, QStringLiteral("Der alte Datenordner \"%1\" konnte nicht ganz entfernt werden.").arg(source)};
    return {true, QString()};
}

// Decides whether an existing folder can become a user, and splits its path into user name and
// base folder. It only reads; adding the row is left to the caller.
TImportCheck CheckImportFolder(const QString &folder, const QList<TUserRow> &rows)
{
    TImportCheck check;
    const QString clean = QDir::cleanPath(folder);
    const QDir dir(clean);
    bool hasMailFile = false;
    // One file directly in the folder is enough. Subfolders are not searched, and the ending must
    // be in lower case.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (fi.fileName().endsWith(QStringLiteral(".ms1"), Qt::CaseSensitive)) {
            hasMailFile = true;
            break;
        }
    if (!hasMailFile) {
        check.reason = QStringLiteral("Dieser Ordner ist kein Datenordner von Brisel.");
        return check;
    }
    // "/data/Anna/" gives the user "Anna" and the base "/data/". Without the cleaned path the
    // trailing slash would leave the name empty.
    check.userName = QFileInfo(clean).fileName();
    check.baseFolder = withSlash(QFileInfo(clean).path());
    if (onlyBlanksAndDots(check.userName) || SafeUserFolderName(check.userName) != check.userName
        || MakeValidFileName(check.userName) != check.userName) {
        check.reason = QStringLiteral("Datenordner können nicht importiert werden.\nDer Ordnername ist als Benutzername nicht erlaubt.");
        return check;
    }
    for (const TUserRow &row : rows)
        if (row.name.compare(check.userName, Qt::CaseInsensitive) == 0) {
            check.reason = QStringLiteral("Datenordner können nicht importiert werden.\nDieser Benutzername ist schon vorhanden.");
            return check;
        }
    check.ok = true;
    return check;
}

// Changes the password in the order stage, save, settle. An empty password is refused here, since
// taking the password away is the task of RemoveAccountsPassword.
bool SetAccountsPassword(const QString &password)
{
    if (password.isEmpty())
        return false;
    const QString old = MasterPassword;
    // The private S/MIME keys are kept under the master password: they move with it, or they would no
    // longer open. Their new forms wait beside them; the accounts file under the new password commits.
    if (!SMIMEStageKeySecret(old, password))
        return false;
    // SaveAccountsXML takes no argument, so the new password has to be in the global before the
    // call.
    MasterPassword = password;
    // The enciphered file is written first; the plain file and its copies go only after that.
    if (!SaveAccountsXML()) {
        // The old password is put back before the keys are settled with it, so accounts and keys
        // agree again.
        MasterPassword = old;
        SMIMESettleKeySecret(old);
        return false;
    }
    SMIMESettleKeySecret(password);
    return true;
}

// Makes the settling call that also ends a password change, with the master password now in force.
// It lets a change that stopped before that call be brought to an end.
void SettlePasswordChange()
{
    SMIMESettleKeySecret(MasterPassword);
}

void SettlePasswordChangeBeforeUse()
{
    SMIMESettleKeySecretBeforeUse(MasterPassword);
}

// The accounts are loaded again first, and the password is dropped only if that succeeds.
// notWritten is filled only when writing fails, so false with the text untouched means the load
// was refused.
bool RemoveAccountsPassword(QString *notWritten)
{
    const QString old = MasterPassword;
    MasterPassword.clear();
    if (!LoadKonten()) {
        MasterPassword = old;
        return false;
    }
    // The password that the load left in the global, not the earlier copy, is the one the keys are
    // staged from and the one restored on failure.
    const QString checked = MasterPassword;
    if (!SMIMEStageKeySecret(checked, QString())) {
        if (notWritten)
            *notWritten = QStringLiteral("Die privaten Schlüssel der Zertifikate konnten nicht neu geschrieben werden.");
        return false;
    }
    // Cleared a second time, because the load may have set it; the save has to run without a
    // password.
    MasterPassword.clear();
    // The plain file is written first; the enciphered one goes only after that (its removal commits).
    if (!SaveAccountsXML()) {
        if (notWritten)
            *notWritten = LastAccountsWriteError();
        // Same way back as in SetAccountsPassword: first the global, then the keys.
        MasterPassword = checked;
        SMIMESettleKeySecret(checked);
        return false;
    }
    SMIMESettleKeySecret(QString());
    return true;
}
