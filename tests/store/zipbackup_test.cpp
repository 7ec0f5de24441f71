// ZIP backup and restore: what goes in (checked with unzip and Python's zipfile), pruning of exactly
// one user's backups, a failed write that keeps the old ZIP, and hostile ZIPs that must write nothing
// outside the restore's own folder.
#include "support/TestTime.h"
#include "StoreFixture.h"
#include "core/DataFilePaths.h"
#include "core/FileTools.h"
#include "core/UnitStates.h"
#include "platform/Folders.h"
#include "store/ZipBackup.h"
#include "core/AccountsFile.h"
#include "store/ZipRestore.h"

#include <QDirIterator>
#include <QProcess>
#include <QSet>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

// Returns only the standard output; the exit code goes to the caller if a pointer is given.
// Callers that compare output alone notice a failed program by its missing bytes.
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    // unzip reads the names marked UTF-8 through the locale: outside a UTF-8 one (a login without LANG) it
    // warns about a consistent name with an umlaut and ends with 1.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    finishProcess(p, {}, 60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

QSet<QString> zipNames(const QString &zip)
{
    QSet<QString> names;
    // The option -Z1 prints one bare name per line. The output ends with a line end, so splitting
    // gives an empty last piece, which is skipped.
    for (const QByteArray &line : run("/usr/bin/unzip", {"-Z1", zip}).split('\n'))
        if (!line.isEmpty())
            names.insert(QString::fromUtf8(line));
    return names;
}

// Python's zipfile reads the entry as the independent reader.
QByteArray pyEntry(const QString &zip, const QString &name)
{
    return run("/usr/bin/python3", {"-c", "import sys,zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                                    zip, name});
}

// Creates the missing parent folders and replaces what was there, so a test can write into a tree
// that does not exist yet. The file is closed on return, so it can be read at once.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker text keeps a file that is missing apart from one that is empty, and it shows up
// readably in a failed comparison.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ZipBackupTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The options are global, so they are saved here and put back in TearDown. An empty backup
        // folder and no pruning are the starting point; tests that need something else set it
        // themselves.
        savedStates = States;
        States.BackUpDir.clear();
        States.BackUpThreeTimes = false;
        const QString data = dir.filePath("data/");
        // The shared files are redirected into the test's own folder. The lambdas keep their copy
        // of the path, because they are called long after this method has returned.
        DataFiles::SetPathProvider(DataFiles::GlobalContacts, [data] { return data + "Contacts/ContactsG.xml"; });
        DataFiles::SetPathProvider(DataFiles::JunkList, [data] { return data + "JunkList.txt"; });
        DataFiles::SetPathProvider(DataFiles::WhiteList, [data] { return data + "WhiteList.txt"; });
        DataFiles::SetPathProvider(DataFiles::Templates, [data] { return data + "templates/german/"; });
    }
    void TearDown() override
    {
        // Every kind is reset, not only the four set in SetUp, because tests add handlers of their
        // own. Such a handler may refer to a local of the test, so it must not outlive it.
        for (int k = 0; k < DataFiles::KindCount; ++k) {
            DataFiles::SetPathProvider(DataFiles::Kind(k), {});
            DataFiles::SetReloadHandler(DataFiles::Kind(k), {});
        }
        States = savedStates;
        StoreFixture::TearDown();
    }
    // Besides the files a backup should take, this lays out ones it must leave out: an empty
    // folder file, the folder file of an IMAP account, and a link that leads to a file outside the
    // mail folder.
    void fillMailRoot()
    {
        writeFolder(root + "Posteingang.ms1", sampleMails(3));
        writeFolder(root + "gelöschte Mails.ms1", sampleMails(2));
        writeFolder(root + "Konto.ms1", sampleMails(2));
        writeFolder(root + "Geheim.msc", sampleMails(1), "pw");
        put(root + "leer.ms1", "");
        put(root + "Folder7.xml", "<tree/>");
        put(root + "accounts.xml", "<accounts/>");
        put(root + "accounts.xml.cry", "enciphered");
        put(root + "Rules.da1", "rules");
        put(root + "Signature.Konto.EML", "sig");
        put(root + "Contact/Contacts.xml", "<own/>");
        put(root + "Calendar/Calendar4.xml", "<cal/>");
        put(root + "Calendar/Todo4.xml", "<todo/>");
        put(dir.filePath("data/Contacts/ContactsG.xml"), "<global/>");
        put(dir.filePath("data/JunkList.txt"), "junk");
        put(dir.filePath("data/WhiteList.txt"), "white");
        put(dir.filePath("data/templates/german/Brief.txt"), "Vorlage");
        put(dir.filePath("outside.ms1"), "not mine");
        // The link has the name of a folder file, so a search by name alone would find it and pack
        // bytes from outside the mail folder.
        QFile::link(dir.filePath("outside.ms1"), root + "link.ms1");
        addFolder(nullptr, "Posteingang", "Posteingang");
        // Its file Konto.ms1 exists on disk, but the flag on this node marks it as an account
        // folder, so none of the expected lists has it.
        TTreeNode *account = addFolder(nullptr, "Konto", "Konto");
        account->data()->bImap = true;
    }
    // Copy of the global options from before the test.
    TStates savedStates;
};

TEST_F(ZipBackupTest, BackupHoldsTheChosenGroupsUnderRelativeNames)
{
    fillMailRoot();
    const QSet<QString> common = {"accounts.xml", "accounts.xml.cry", "Rules.da1", "Signature.Konto.EML",
                                  "Contact/Contacts.xml", "Calendar/Calendar4.xml", "Calendar/Todo4.xml"};
    // The files of the data folder go in under their names, never under their absolute paths.
    const QSet<QString> shared = {"ContactsG.xml", "JunkList.txt", "WhiteList.txt", "Brief.txt"};
    // Each row pairs a value of the mail choice with the folder files expected: 0 takes them all,
    // 1 leaves out the deleted messages, and 2 takes none, not even the folder tree. The settings
    // and shared files go in every time.
    const struct { int mail; QSet<QString> folders; } cases[] = {
        {0, {"Posteingang.ms1", "gelöschte Mails.ms1", "Geheim.msc", "Folder7.xml"}},
        {1, {"Posteingang.ms1", "Geheim.msc", "Folder7.xml"}},
        {2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mail);
        ZipBackup::Selection selection;
        selection.mail = c.mail;
        // The choice is appended to the name, so each of the three runs writes a ZIP of its own
        // and none has to ask about replacing an earlier one.
        const QString base = root + "Tolvar Backup/" + ZipBackup::BaseName("Anna", QDate(2026, 12, 14)) + QString::number(c.mail);
        const ZipBackup::BackupResult result = ZipBackup::RunBackup(base, selection, "Anna", root, &tree);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        int code = -1;
        run("/usr/bin/unzip", {"-tq", result.zipPath}, &code);
        EXPECT_EQ(code, 0);
        // Comparing whole sets finds surplus files as well as missing ones, so the link, the empty
        // file and the account folder need no checks of their own.
        EXPECT_EQ(zipNames(result.zipPath), c.folders + common + shared);
        if (c.mail == 0) {
            EXPECT_EQ(pyEntry(result.zipPath, "Posteingang.ms1"), get(root + "Posteingang.ms1"));
        }
        const QString log = QString::fromUtf8(get(base + ".log"));
        EXPECT_TRUE(log.contains("Changed             Files"));
        EXPECT_TRUE(log.contains("--> saved: Konteneinstellungen"));
        // The log must not claim a file that was not packed.
        EXPECT_FALSE(log.contains("leer.ms1"));
    }
    // A choice in another folder becomes the backup folder.
    EXPECT_EQ(QDir::cleanPath(States.BackUpDir), QDir::cleanPath(root + "Tolvar Backup"));
    // Without a folder of the person's choice the proposal lies outside the mail folder it saves.
    States.BackUpDir.clear();
    const QString proposed = ZipBackup::BackupFolder(root);
    EXPECT_FALSE(proposed.startsWith(root)) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith("/Tolvar Backup/")) << proposed.toStdString();
}

TEST_F(ZipBackupTest, PruningKeepsTheThreeNewestOfThisUserOnly)
{
    fillMailRoot();
    // With this option on, a finished backup is followed by pruning. The new backup counts among
    // the three that stay, so of the five old ones only two survive.
    States.BackUpThreeTimes = true;
    const QString folder = root + "Tolvar Backup/";
    QDir().mkpath(folder);
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    // One name begins with the other, so a match on "Tolvar Backup Anna" alone would also hit the
    // files of Anna Berg and delete them.
    for (const QString &user : {QStringLiteral("Anna"), QStringLiteral("Anna Berg")}) {
        for (int i = 1; i <= 5; ++i) {
            for (const char *ext : {".zip", ".log"}) {
                const QString path = folder + ZipBackup::BaseName(user, QDate(2026, 1, i)) + ext;
                put(path, "old");
                QFile f(path);
                f.open(QIODevice::ReadWrite);
                // The times are set so that the order by modification time agrees with the order
                // by the date in the name. With i from 1 to 5 they lie 29 to 25 days back, all
                // older than the new backup.
                f.setFileTime(start.addDays(i), QFileDevice::FileModificationTime);
            }
        }
    }
    const ZipBackup::BackupResult result = ZipBackup::RunBackup(
        folder + ZipBackup::BaseName("Anna", QDate::currentDate()), {}, "Anna", root, &tree);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QStringList anna, berg;
    for (const QString &name : QDir(folder).entryList({"*.zip"}, QDir::Files, QDir::Name))
        (name.startsWith("Tolvar Backup Anna Berg") ? berg : anna) << name;
    EXPECT_EQ(anna, QStringList({"Tolvar Backup Anna 2026-01-04.zip", "Tolvar Backup Anna 2026-01-05.zip",
                                 "Tolvar Backup Anna " + QDate::currentDate().toString("yyyy-MM-dd") + ".zip"}));
    EXPECT_EQ(berg.size(), 5);
    // The 2 that starts the year keeps the logs of Anna Berg out of the count. Logs are pruned
    // along with their ZIPs, so three remain as well.
    EXPECT_EQ(QDir(folder).entryList({"Tolvar Backup Anna 2*.log"}, QDir::Files).size(), 3);
}

// The backup window learns which file is packed and how far: every file is named, ending read whole.
// The file libzip has open at this moment, among the given ones, read from the kernel's table.
static QString openAmong(const QStringList &files)
{
    // Each entry is a link from an open descriptor to its file. The answer holds only for the
    // moment of the call, so it has to be asked from inside the progress callback. An empty result
    // means none of the given files is open.
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (files.contains(target))
            return QFileInfo(target).fileName();
    }
    return QString();
}

TEST_F(ZipBackupTest, ProgressNamesTheFileInHand)
{
    constexpr qint64 big = 3 * 1024 * 1024;
    QByteArray text;
    // Numbered lines are added until the size is reached, and the rest is cut off, so the file has
    // exactly 3,145,728 bytes.
    for (int i = 0; text.size() < big; ++i)
        text += "Zeile " + QByteArray::number(i) + " der Nachricht\r\n";
    text.truncate(big);
    put(root + "gross.ms1", text);
    put(root + "klein.ms1", QByteArray(2000, 'y'));
    put(root + "mittel.ms1", text.left(400000));
    const QStringList files{root + "gross.ms1", root + "klein.ms1", root + "mittel.ms1"};
    const QHash<QString, qint64> sizes{{"gross.ms1", big}, {"klein.ms1", 2000}, {"mittel.ms1", 400000}};
    // One progress call: the file it named, the file found open at that moment, and the bytes done
    // and in total. The overall fraction comes from the other callback and is filled in later, so
    // it starts at -1.
    struct Report
    {
        QString name, open;
        qint64 done, size;
        double whole;
    };
    QList<Report> reports;
    double lastWhole = -1;
    const ZipBackup::ZipResult r = ZipBackup::WriteZip(
        dir.filePath("p.zip"), files, true, root, nullptr,
        [&](double f) {
            // The fraction belongs to the latest report of a file, so it is stored there. A call
            // that comes before the first report has no place to go and is kept only in lastWhole.
            lastWhole = f;
            if (!reports.isEmpty())
                reports.last().whole = f;
            return true;
        },
        [&](const QString &file, qint64 done, qint64 size) {
            reports << Report{QFileInfo(file).fileName(), openAmong(files), done, size, -1};
        });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(pyEntry(dir.filePath("p.zip"), "gross.ms1"), text);
    ASSERT_FALSE(reports.isEmpty());

    // A change of name opens a new entry, so a file that was reported, left and taken up again
    // would appear twice and fail the comparison of the order.
    QStringList order;
    QHash<QString, QList<qint64>> within; // bytes done strictly inside each file
    QList<double> wholeInBig;
    qint64 lastDone = -1;
    for (const Report &rep : reports) {
        SCOPED_TRACE((rep.name + " " + QString::number(rep.done)).toStdString());
        // The name is the file whose bytes are being read now, at its own size.
        EXPECT_EQ(rep.name.toStdString(), rep.open.toStdString());
        EXPECT_EQ(rep.size, sizes.value(rep.name, -1));
        if (order.isEmpty() || order.last() != rep.name) {
            order << rep.name;
            // Starting at -1 lets a first report of 0 bytes pass the strict comparison below. The
            // count begins anew with each file.
            lastDone = -1;
        }
        EXPECT_GT(rep.done, lastDone);
        lastDone = rep.done;
        // Reports at 0 and at the full size are left out, so only real progress inside a file
        // counts.
        if (rep.done > 0 && rep.done < rep.size)
            within[rep.name] << rep.done;
        if (rep.name == "gross.ms1")
            wholeInBig << rep.whole;
    }
    EXPECT_EQ(order, QStringList({"gross.ms1", "klein.ms1", "mittel.ms1"}));
    // The upper bar rises within the large file, and so does "Total".
    EXPECT_GE(within.value("gross.ms1").size(), 50);
    // This has to stop the test when it fails, because last() is called further down and needs a
    // list that is not empty. Fifty reports over 3,145,728 bytes mean steps of roughly 63,000
    // bytes or less on average.
    ASSERT_GE(wholeInBig.size(), 50);
    for (qsizetype i = 1; i < wholeInBig.size(); ++i)
        EXPECT_GT(wholeInBig[i], wholeInBig[i - 1]);
    // "Total" counts bytes: the large file is nearly nine tenths of the whole.
    EXPECT_NEAR(wholeInBig.last(), double(big) / double(big + 2000 + 400000), 0.01);
    EXPECT_DOUBLE_EQ(lastWhole, 1.0);
}

TEST_F(ZipBackupTest, FailedWriteKeepsTheOldZipAndPrunesNothing)
{
    fillMailRoot();
    States.BackUpThreeTimes = true;
    const QString folder = root + "Tolvar Backup/";
    const QString base = folder + ZipBackup::BaseName("Anna", QDate::currentDate());
    // This and the four below make five ZIPs. With pruning on, a successful run would reduce them
    // to three, so finding five afterwards shows that the failure came before any deletion.
    put(base + ".zip", "the old backup");
    for (int i = 1; i <= 4; ++i)
        put(folder + ZipBackup::BaseName("Anna", QDate(2026, 1, i)) + ".zip", "old");
    services->addMessageAnswer(mrYes); // replace the existing file
    // A file taken away while the ZIP is written makes the write fail.
    bool removed = false;
    // The progress callback runs while the ZIP is being written, which is the only way to take a
    // file away in between. The flag keeps it from trying again after the first success.
    const ZipBackup::BackupResult result = ZipBackup::RunBackup(
        base, {}, "Anna", root, &tree, [&](double) {
            if (!removed)
                removed = QFile::remove(root + "Signature.Konto.EML");
            return true;
        });
    EXPECT_TRUE(removed);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // The old bytes must still be under the final name, although the user agreed to replace them:
    // that consent takes effect only when the new ZIP is complete.
    EXPECT_EQ(get(base + ".zip"), "the old backup");
    EXPECT_EQ(QDir(folder).entryList({"*.zip"}, QDir::Files).size(), 5);
    EXPECT_TRUE(get(base + ".log").contains("ERROR"));
    EXPECT_TRUE(QDir(folder).entryList({"*.part", "*.zip.*"}, QDir::Files).isEmpty()); // no temporary left
}

TEST_F(ZipBackupTest, ExistingBackupIsKeptWhenTheUserSaysNo)
{
    fillMailRoot();
    const QString base = root + "B/" + ZipBackup::BaseName("Anna", QDate::currentDate());
    put(base + ".zip", "keep me");
    // The answer is queued before the call, which asks its question while it runs. A refusal is
    // reported as declined, so it can be told apart from a failed write.
    services->addMessageAnswer(mrNo);
    const ZipBackup::BackupResult result = ZipBackup::RunBackup(base, {}, "Anna", root, &tree);
    EXPECT_TRUE(result.declined);
    EXPECT_EQ(get(base + ".zip"), "keep me");
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_TRUE(services->callsOf("msg")[0].text.contains("existiert schon"));
}

TEST_F(ZipBackupTest, FolderFileBeingAppendedIsCapturedWhole)
{
    writeFolder(root + "Posteingang.ms1", sampleMails(2));
    TTreeNode *inbox = addFolder(nullptr, "Posteingang", "Posteingang");
    std::atomic<int> stage{0};
    // A writer holds the busy mark while it appends a record in two halves.
    std::thread writer([&] {
        // The mark is held until the thread's function ends, past both writes. WriteZip is given
        // the tree, through which it can find this folder and wait for it.
        OrdnerLock lock(inbox->data());
        QFile f(root + "Posteingang.ms1");
        f.open(QIODevice::Append);
        // The length is given because the bytes contain zeros, at which a plain string would end.
        // The flush brings this first part to disk before the other thread is let go, so a reader
        // that did not wait would really see half a record.
        f.write("\x00\x20\x00\x00\x00", 5);
        f.flush();
        stage = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        f.write(QByteArray(87, 'r'));
        f.close();
        stage = 2;
    });
    // The ZIP must not start before the first part is written, or it might pack the file before
    // the append and the test would show nothing.
    while (stage == 0)
        std::this_thread::yield();
    const QString zip = dir.filePath("torn.zip");
    const ZipBackup::ZipResult result =
        ZipBackup::WriteZip(zip, {root + "Posteingang.ms1"}, true, root, &tree);
    // Joining before the first assertion matters: a thread that is still joinable when its object
    // is destroyed ends the program. It also makes sure the file is complete before it is
    // compared.
    writer.join();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // A copy taken in the middle would lack the last 87 bytes and differ here.
    EXPECT_EQ(pyEntry(zip, "Posteingang.ms1"), get(root + "Posteingang.ms1"));
}

// ---------------------------------------------------------------------------------------------------
// Restore

class ZipRestoreTest : public ZipBackupTest
{
protected:
    // Writes a ZIP with Python: entries as (name, bytes, is-link).
    QString makeZip(const QString &name, const QString &script)
    {
        // The script runs between opening and closing the archive and refers to it as z. Lines are
        // separated by \n in the string, and the exit code check catches a script that Python
        // rejects.
        const QString path = dir.filePath(name);
        int code = -1;
        run("/usr/bin/python3", {"-c", "import sys,zipfile,stat\nz=zipfile.ZipFile(sys.argv[1],'w')\n" + script + "\nz.close()",
                                 path},
            &code);
        EXPECT_EQ(code, 0);
        return path;
    }
    ZipRestore::Ui ui(const QString &zip)
    {
        // Only the callback that names the ZIP is set. It stands in for the file dialog and keeps
        // its own copy of the path, and the other two stay empty.
        return {[zip] { return zip; }, {}, {}};
    }
    // Every file below the private temp folder's parent and the test folder, but not in restore folders.
    QSet<QString> strayFiles(const QStringList &names)
    {
        // Looks by file name only, so it finds a stray copy wherever below the two roots it
        // landed. Paths with "/TlvRestore-" are skipped because the extraction is meant to write
        // there.
        QSet<QString> found;
        for (const QString &top : {QFileInfo(Platform::privateTempFolder()).absolutePath(), dir.path()}) {
            QDirIterator it(top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (names.contains(it.fileName()) && !path.contains("/TlvRestore-"))
                    found.insert(path);
            }
        }
        return found;
    }
};

TEST_F(ZipRestoreTest, HostileEntryNamesStayInsideTheFreshFolder)
{
    // Backslashes are halved twice, once by C++ and once by Python, so the third entry is really
    // named a\..\b.txt. The link entry gets its type from the upper 16 bits of external_attr,
    // where Unix file modes are kept, and its content is the target of the link.
    const QString zip = makeZip("hostile.zip",
                                "z.writestr('../x.txt','x')\n"
                                "z.writestr('/abs.txt','abs')\n"
                                "z.writestr('a\\\\..\\\\b.txt','b')\n"
                                "z.writestr('sub/../../evil.txt','evil')\n"
                                "z.writestr('..','dots')\n"
                                "i=zipfile.ZipInfo('link.txt'); i.create_system=3; i.external_attr=(stat.S_IFLNK|0o777)<<16\n"
                                "z.writestr(i,'/etc/passwd')\n"
                                "z.writestr('dir/','')\n");
    const ZipRestore::Extracted extracted = ZipRestore::ExtractBackupFiles(zip, "*.txt");
    ASSERT_TRUE(extracted.ok) << extracted.error.toStdString();
    QStringList names;
    for (const QString &file : extracted.files) {
        EXPECT_TRUE(file.startsWith(extracted.folder));
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        names << QFileInfo(file).fileName();
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"abs.txt", "b.txt", "evil.txt", "x.txt"}));
    EXPECT_EQ(get(extracted.folder + "b.txt"), "b");
    EXPECT_TRUE(strayFiles({"x.txt", "abs.txt", "b.txt", "evil.txt", "link.txt"}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists("/abs.txt"));
    // The caller owns the extracted folder and has to remove it. Here the whole folder must go,
    // not just the files in it.
    ZipRestore::RemoveExtracted(extracted);
    EXPECT_FALSE(QFileInfo::exists(extracted.folder));
}

TEST_F(ZipRestoreTest, DamagedOrOversizedZipIsAnError)
{
    put(dir.filePath("junk.zip"), QByteArray(4096, 'Z'));
    // The entries are empty, so no limit on bytes can stop this one; it has to be refused with the
    // default limits all the same.
    const QString many = makeZip("many.zip", "for n in range(100000): z.writestr('f%d.txt'%n,'')");
    // 100,000 equal characters pack into a very small file, so the limit of 1,000 set below can
    // only work on the unpacked size.
    const QString big = makeZip("big.zip", "z.writestr('big.txt', b'0'*100000, compress_type=zipfile.ZIP_DEFLATED)");
    // A ZIP cut short: its directory is gone.
    QByteArray cut = get(big);
    // The end record of a ZIP without a comment has 22 bytes, so 30 removes it and a piece of the
    // directory before it, while the packed data stays whole.
    cut.chop(30);
    put(dir.filePath("cut.zip"), cut);
    ZipRestore::Limits small;
    small.maxTotal = 1000;
    const struct { QString zip; ZipRestore::Limits limits; } cases[] = {
        {dir.filePath("junk.zip"), {}}, {many, {}}, {big, small}, {dir.filePath("cut.zip"), {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zip.toStdString());
        const ZipRestore::Extracted extracted = ZipRestore::ExtractBackupFiles(c.zip, "*.txt", c.limits);
        // Every case must fail with a message and hand out no files, not even those unpacked
        // before the error came up.
        EXPECT_FALSE(extracted.ok);
        EXPECT_FALSE(extracted.error.isEmpty());
        EXPECT_TRUE(extracted.files.isEmpty());
    }
    EXPECT_TRUE(strayFiles({"f0.txt", "big.txt"}).isEmpty());
}

TEST_F(ZipRestoreTest, AccountsComeOnlyFromTheChosenZip)
{
    put(root + "accounts.xml", "<live/>");
    // A file planted where the restore once extracted to is never taken.
    put(Platform::privateTempFolder() + "/accounts.xml", "<planted/>");
    // This ZIP has no accounts file, so the restore must stop after its first question, with the
    // live file unchanged. The second question, whether to replace, is never reached.
    const QString without = makeZip("without.zip", "z.writestr('Contact/Contacts.xml','c')");
    services->addMessageAnswer(mrOk);
    ZipRestore::RestoreBackupPart(ZipRestore::Accounts, ui(without), &tree);
    EXPECT_EQ(get(root + "accounts.xml"), "<live/>");
    EXPECT_EQ(services->callsOf("msg").size(), 1); // only the first question

    // The name is in capitals to show that an entry is found whatever its case, and that it is
    // still written under the usual name.
    const QString with = makeZip("with.zip", "z.writestr('ACCOUNTS.XML','<backup/>')");
    // Clears the recorded calls of the first run. Two answers follow because this run gets as far
    // as the question about replacing.
    services->clear();
    services->addMessageAnswer(mrOk);
    services->addMessageAnswer(mrYes);
    ZipRestore::RestoreBackupPart(ZipRestore::Accounts, ui(with), &tree);
    EXPECT_EQ(get(root + "accounts.xml"), "<backup/>");
    // The replaced file is not lost: it moves to the first numbered name beside the new one.
    EXPECT_EQ(get(root + "accounts(1).xml"), "<live/>");
    EXPECT_EQ(QFile::permissions(root + "accounts.xml") & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Put there by hand above, so it is also taken away by hand.
    QFile::remove(Platform::privateTempFolder() + "/accounts.xml");
}

// A plain accounts file from the backup while the live accounts are enciphered: the restore must reach
// what the loader reads (the enciphered file), not land beside it and report success.
TEST_F(ZipRestoreTest, PlainAccountsBackupReplacesEncipheredAccounts)
{
    const QString savedPassword = MasterPassword;
    // With a master password set, saving the accounts writes the enciphered file, and that is the
    // state this test starts from. The password and the account list are global and are put back
    // at the end.
    MasterPassword = QStringLiteral("geheim");
    Konten.clear();
    TKonto live;
    live.AccountName = QStringLiteral("Lebend");
    live.Address = QStringLiteral("live@tolvar.test");
    Konten.push_back(live);
    ASSERT_TRUE(SaveAccountsXML());
    ASSERT_TRUE(QFileInfo::exists(root + "accounts.xml.cry"));
    const QString zip = makeZip("plain.zip", "z.writestr('accounts.xml','<?xml version=\"1.0\"?><Accounts>"
                                             "<item AccountName=\"Gesichert\" Address=\"backup@tolvar.test\"/></Accounts>')");
    services->addMessageAnswer(mrOk);
    services->addMessageAnswer(mrYes);
    ZipRestore::RestoreBackupPart(ZipRestore::Accounts, ui(zip), &tree);
    EXPECT_FALSE(QFileInfo::exists(root + "accounts.xml")) << "never kept in the clear beside the enciphered file";
    // The saved name must not be readable in the enciphered file, which a plain copy under the
    // .cry name would fail.
    EXPECT_FALSE(get(root + "accounts.xml.cry").contains("Gesichert"));
    // The list is emptied first, so the account found afterwards can only have come from the file
    // on disk.
    Konten.clear();
    ASSERT_EQ(LoadAccountsXML(), AccountsLoad::Loaded);
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].AccountName, QStringLiteral("Gesichert"));
    Konten.clear();
    MasterPassword = savedPassword;
}

TEST_F(ZipRestoreTest, SingleFilesAreReplacedAndTheirStoresReloaded)
{
    put(root + "Calendar/Calendar4.xml", "<live cal/>");
    put(root + "Calendar/Todo4.xml", "<live todo/>");
    int reloads = 0;
    // Counts how often the calendar is asked to read its files again. One restored file must give
    // exactly one call, and the missing one none.
    DataFiles::SetReloadHandler(DataFiles::Calendar, [&] { ++reloads; });
    const QString zip = makeZip("cal.zip", "z.writestr('Calendar/Calendar4.xml','<old cal/>')");
    services->addMessageAnswer(mrOk);
    ZipRestore::RestoreBackupPart(ZipRestore::Calendar, ui(zip), &tree);
    EXPECT_EQ(get(root + "Calendar/Calendar4.xml"), "<old cal/>");
    EXPECT_EQ(get(root + "Calendar/Todo4.xml"), "<live todo/>");
    EXPECT_EQ(reloads, 1);
    const QList<HeadlessServices::Call> msgs = services->callsOf("msg");
    // The first message is the question at the start, then one about the file restored and one
    // about the file the ZIP lacks. A missing part does not undo the part that was found.
    ASSERT_EQ(msgs.size(), 3);
    EXPECT_EQ(msgs[1].text, "Wiederherstellung: Kalender und Aufgaben\nwurde erfolgreich wiederhergestellt");
    EXPECT_EQ(msgs[2].text, "Datensicherung: Kalender und Aufgaben\nDie Datei: Todo4.xml\nist nicht archiviert");

    // Templates never take the junk or white list.
    const QString templates = makeZip("tpl.zip", "z.writestr('x/Brief.txt','neu')\nz.writestr('y/JunkList.txt','j')");
    services->clear();
    services->addMessageAnswer(mrOk);
    ZipRestore::RestoreBackupPart(ZipRestore::Templates, ui(templates), &tree);
    EXPECT_EQ(get(dir.filePath("data/templates/german/Brief.txt")), "neu");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/templates/german/JunkList.txt")));
}

TEST_F(ZipRestoreTest, BackupFoldersAreShownFromTheirExtractedFiles)
{
    fillMailRoot();
    ZipBackup::Selection selection;
    selection.mail = 0;
    const ZipBackup::BackupResult backup = ZipBackup::RunBackup(root + "B/x", selection, "Anna", root, &tree);
    ASSERT_TRUE(backup.ok);
    TTreeNode *backupNode = addFolder(nullptr, "BackUp Ordner", "");
    // Both globals are redirected to objects of this test and put back before the first assertion
    // that can leave it, so no later test finds a pointer to a local list.
    TTreeNode *saved = NodeBackupFolders;
    NodeBackupFolders = backupNode;
    QStringList temp;
    QStringList *savedTemp = TempFileList;
    TempFileList = &temp;
    // The second callback stands in for the choice of folders: it gets the extracted files and
    // returns those wanted, here the inbox alone. That is why each node ends up with a single
    // child although the backup has more folders.
    ZipRestore::Ui pick{[&] { return backup.zipPath; }, [](const QStringList &files) {
                            QStringList chosen;
                            for (const QString &f : files)
                                if (f.endsWith("/Posteingang.ms1"))
                                    chosen << f;
                            return std::optional<QStringList>(chosen);
                        },
                        {}};
    services->addMessageAnswer(mrOk);
    ZipRestore::RestoreBackupPart(ZipRestore::MailFolders, pick, &tree);
    // Without the node (the main window has not made it) the restore makes it.
    NodeBackupFolders = nullptr;
    services->addMessageAnswer(mrOk);
    ZipRestore::RestoreBackupPart(ZipRestore::MailFolders, pick, &tree);
    TTreeNode *made = NodeBackupFolders;
    NodeBackupFolders = saved;
    TempFileList = savedTemp;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text(), "BackUp Ordner");
    EXPECT_TRUE(made->data()->NotSaved);
    EXPECT_EQ(made->count(), 1);
    ASSERT_EQ(backupNode->count(), 1);
    const TOrdnerData *data = backupNode->item(0)->data();
    EXPECT_TRUE(data->KeptOut);
    EXPECT_NE(data->sFileName, "Posteingang"); // never the live folder
    // sFileName has no extension, so it is added to reach the extracted copy. Equal bytes show
    // that the node displays the content of the backup.
    EXPECT_EQ(get(data->sFileName + ".ms1"), get(root + "Posteingang.ms1"));
    EXPECT_TRUE(temp.contains(data->sFileName + ".ms1"));
    // The extracted files stay on disk for as long as the nodes show them and are only listed for
    // removal, so the test deletes them itself.
    for (const QString &f : temp)
        QFile::remove(f);
}

} // namespace

// A restore of a group of files killed at each of its steps: the next start has the group whole, either
// as before or as in the backup, says which, and leaves nothing of the restore behind.
TEST_F(ZipRestoreTest, AKilledRestoreOfAGroupIsFinishedOrUndoneAtTheStart)
{
    const QString templates = dir.filePath("data/templates/german/");
    // Each group has two files, so a kill can fall between them and leave one replaced and the
    // other not. The targets say where each entry of the ZIP ends up and what it should contain
    // there.
    const struct
    {
        int type;
        QString zipScript;
        QList<QPair<QString, QByteArray>> targets; // the live file, its bytes in the backup
    } groups[] = {
        {ZipRestore::Calendar, "z.writestr('Calendar/Calendar4.xml','<backup cal/>')\nz.writestr('Calendar/Todo4.xml','<backup todo/>')",
         {{root + "Calendar/Calendar4.xml", "<backup cal/>"}, {root + "Calendar/Todo4.xml", "<backup todo/>"}}},
        {ZipRestore::Signatures, "z.writestr('Signature.A.eml','backup A')\nz.writestr('Signature.B.eml','backup B')",
         {{root + "Signature.A.eml", "backup A"}, {root + "Signature.B.eml", "backup B"}}},
        {ZipRestore::Templates, "z.writestr('Brief.txt','backup Brief')\nz.writestr('Gruss.txt','backup Gruss')",
         {{templates + "Brief.txt", "backup Brief"}, {templates + "Gruss.txt", "backup Gruss"}}},
    };
    // The points at which the process is killed. Up to the staged ones the live files must come
    // back as they were; from restore-committed on the restore has to be completed.
    const char *const steps[] = {"restore-prepared", "restore-staged-1",   "restore-staged-2", "restore-committed",
                                 "restore-kept-1",   "restore-replaced-1", "restore-kept-2"};
    for (const auto &g : groups) {
        const QString zip = makeZip(QStringLiteral("group%1.zip").arg(g.type), g.zipScript);
        for (const char *step : steps) {
            // 14 is the length of "restore-staged", so both numbered staged steps are covered by
            // one comparison. For restore-kept-1 neither test matches, so it counts as committed.
            const bool committed = std::strcmp(step, "restore-prepared") != 0 && std::strncmp(step, "restore-staged", 14) != 0;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(g.type).arg(step).toStdString());
            // All steps share the same files, so each round starts by writing the live content
            // anew. The numbered copies of earlier rounds are removed, or the data replaced this
            // time would go to a higher number than the 1 checked below.
            for (const auto &[t, backup] : g.targets) {
                for (int n = 1; n <= 3; ++n)
                    QFile::remove(NumberedFileName(t, n));
                put(t, "live " + QFileInfo(t).fileName().toUtf8());
            }
            // The restore runs in a child because it gets killed. The child works on its own copy
            // of the memory, so the queued answer and the environment variable do not reach the
            // parent; only the changes on disk do.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                qputenv("TOLVAR_KILL_AT", step);
                services->addMessageAnswer(mrOk);
                // If the step is never reached, the child leaves through _exit with 0, without
                // running the rest of the tests a second time. The parent then sees a normal end
                // and fails the check for SIGKILL.
                ZipRestore::RestoreBackupPart(g.type, ui(zip), &tree);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the restore never reached its step";

            // Plays the part of the next program start: it works from what is on disk, then names
            // the group and says whether it was completed or undone.
            const QString said = ZipRestore::SettleInterruptedRestore(root);
            const QString part = ZipRestore::PartName(g.type);
            EXPECT_TRUE(said.contains("\"" + part + "\"")) << said.toStdString();
            EXPECT_TRUE(said.contains(committed ? "abgeschlossen" : "rückgängig")) << said.toStdString();
            for (const auto &[t, backup] : g.targets) {
                const QByteArray name = QFileInfo(t).fileName().toUtf8();
                if (committed) {
                    EXPECT_EQ(get(t), backup) << name.constData();
                    // Holds for a kill at any committed step, even right after the commit when no
                    // file had been replaced yet: settling makes the numbered copy as well, for
                    // example Calendar4(1).xml.
                    EXPECT_EQ(get(NumberedFileName(t, 1)), "live " + name) << "the data replaced is kept";
                } else {
                    EXPECT_EQ(get(t), "live " + name);
                }
            }
            // Covers the prepared new files and the journal in all subfolders, since the groups
            // lie in different places.
            QDirIterator left(dir.path(), {"*.restore-new", "restore.journal"}, QDir::Files, QDirIterator::Subdirectories);
            EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
            // With the journal gone there is nothing left to settle, so a second call must stay
            // silent.
            EXPECT_TRUE(ZipRestore::SettleInterruptedRestore(root).isEmpty()) << "said once";
        }
    }
}
