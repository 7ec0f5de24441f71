// "Outlook importieren" with real Outlook data files (fetched by tests/store/fetch_pst_fixture.sh):
// the dialog lists the folders, imports the marked ones as import spool files, and the filed messages
// are compared with what readpst -M writes for the same file, read by Python's email and mailbox.
#include "support/TestTime.h"
#include "KilledImport.h"
#include "StoreTestTree.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "platform/Folders.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/OutlookImport.h"
#include "store/OutlookReader.h"
#include "store/SpoolStore.h"
#include "store/TfmXEDialogImportMessagesOutlook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <csignal>
#include <map>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOLVAR_PST_FIXTURES
#define TOLVAR_PST_FIXTURES ""
#endif

namespace {

QString pstFixture(const QString &name)
{
    return QStringLiteral(TOLVAR_PST_FIXTURES "/") + name;
}

#define REQUIRE_PST_FIXTURE(name)                                                                                   \
    if (!QFileInfo(pstFixture(name)).isFile())                                                                     \
        GTEST_SKIP() << "Outlook test file missing (run tests/store/fetch_pst_fixture.sh): "                       \
                     << qPrintable(pstFixture(name));                                                              \
    if (!QFileInfo(QStringLiteral("/usr/bin/readpst")).isExecutable())                                             \
        GTEST_SKIP() << "readpst (pst-utils) missing: the oracle of these tests";

QByteArray pstRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void pstWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class OutlookImportTest : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        for (const QString &f : QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files))
            QFile::remove(GetTempDir() + f);
    }

    // The dialog with the file's folders listed; fails the test when the list does not come.
    void openInDialog(TfmXEDialogImportMessagesOutlook &dialog, const QString &file)
    {
        dialog.show();
        dialog.OpenFile(file);
        ASSERT_TRUE(waitScaled([&] { return !dialog.busy(); }, 60000, "the folder list of " + file));
        QCoreApplication::sendPostedEvents();
        waitScaled([&] { return dialog.listed() || !services->callsOf("msg").isEmpty(); }, 5000);
    }

    QTreeWidgetItem *folderItem(TfmXEDialogImportMessagesOutlook &dialog, const QString &name)
    {
        for (QTreeWidgetItemIterator it(dialog.tvFolders); *it; ++it)
            if ((*it)->text(0) == name)
                return *it;
        return nullptr;
    }

    // Imports what is marked and files it as the main window does; the dialog's result.
    int importAndFile(TfmXEDialogImportMessagesOutlook &dialog)
    {
        EXPECT_TRUE(dialog.btnImport->isEnabled());
        dialog.btnImport->click();
        EXPECT_TRUE(waitScaled([&] { return !dialog.isVisible(); }, 120000, "the import to end"));
        const QStringList read = dialog.readFiles();
        StoreImportFiles(&tree, QSet<QString>(read.cbegin(), read.cend()));
        return dialog.QDialog::result();
    }

    // The local folders made by the import, each message with its index status and date, for the oracle.
    int exportImported(const QString &out)
    {
        int folders = 0;
        for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext()) {
            if (!n->text().startsWith("Outlook "))
                continue;
            ++folders;
            TOrdnerData *data = OrdnerDataOf(n);
            std::map<qint32, const TMIdx *> byPosition;
            TMailIndex *index = MailIndexOf(data);
            index->forEachEntry([&](const TMIdx &e) { byPosition[e.Position] = &e; });
            int i = 0;
            for (const MailRecord &r : records(n)) {
                const QString base = out + "/" + n->text() + "/" + QString::number(++i);
                pstWrite(base + ".eml", r.text);
                const TMIdx *e = byPosition.count(r.position) ? byPosition[r.position] : nullptr;
                EXPECT_TRUE(e) << "no index entry for a record of " << qPrintable(n->text());
                const QString date = e ? DaysToDateTime(e->Date).toUTC().toString(Qt::ISODate) : QString();
                pstWrite(base + ".meta", QStringLiteral("status %1\ndate %2\n").arg(r.status).arg(date).toUtf8());
            }
        }
        return folders;
    }

    // readpst -M of the file against the imported folders; the oracle's summary on success.
    void compareWithReadpst(const QString &file, bool subset = false)
    {
        QTemporaryDir work;
        ASSERT_GT(exportImported(work.filePath("ours")), 0);
        QDir().mkpath(work.filePath("readpst"));
        QProcess readpst;
        readpst.start("/usr/bin/readpst", {"-M", "-D", "-j", "0", "-q", "-o", work.filePath("readpst"), file});
        ASSERT_TRUE(finishProcess(readpst, "readpst", 120000));
        ASSERT_EQ(readpst.exitCode(), 0) << readpst.readAllStandardError().constData();
        QProcess py;
        QStringList args{TOLVAR_TEST_DATA "/compare_pst.py", work.filePath("ours"), work.filePath("readpst")};
        if (subset)
            args << "--subset";
        py.start("/usr/bin/python3", args);
        ASSERT_TRUE(finishProcess(py, "the Python comparison", 120000));
        const QByteArray report = py.readAllStandardOutput() + py.readAllStandardError();
        EXPECT_EQ(py.exitCode(), 0) << report.constData() << "\n(kept in " << qPrintable(work.path()) << ")";
        if (py.exitCode() != 0)
            work.setAutoRemove(false);
        summary = QString::fromUtf8(report).trimmed();
    }

    std::map<QString, QByteArray> folderFiles() const
    {
        std::map<QString, QByteArray> files;
        for (const QString &f : QDir(root).entryList({"*.ms1", "*.idx"}, QDir::Files))
            files[f] = pstRead(QDir(root).filePath(f));
        return files;
    }

    QString summary;
};

TEST_F(OutlookImportTest, EnronFileMatchesReadpstMessageByMessage)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    TfmXEDialogImportMessagesOutlook dialog;
    openInDialog(dialog, pstFixture("enron.pst"));
    ASSERT_TRUE(dialog.listed());
    // The folders as the file holds them, with their counts; the empty ones are not marked.
    const struct
    {
        const char *name;
        int count;
        bool marked;
    } expected[] = {{"Deleted Items", 0, false}, {"lokay-m", 0, false},  {"MLOKAY (Non-Privileged)", 1, true},
                    {"TW-Commercial Group", 14, true}, {"Systems", 7, true}, {"Sent Items", 2, true},
                    {"Personal", 47, true}};
    for (const auto &e : expected) {
        QTreeWidgetItem *item = folderItem(dialog, e.name);
        ASSERT_TRUE(item) << e.name;
        EXPECT_EQ(item->text(1), QString::number(e.count)) << e.name;
        EXPECT_EQ(item->checkState(0) == Qt::Checked, e.marked) << e.name;
    }
    EXPECT_EQ(folderItem(dialog, "TW-Commercial Group")->parent(), folderItem(dialog, "MLOKAY (Non-Privileged)"));

    const QByteArray inboxBefore = pstRead(GetFolderFilePath(NodeInbox));
    ASSERT_EQ(importAndFile(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.importResult().written, 71);
    EXPECT_EQ(dialog.LMailCount->text(), "Mail 71 von 71");
    EXPECT_EQ(dialog.ProgressBar1->value(), 71);
    EXPECT_TRUE(QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files).isEmpty());
    EXPECT_EQ(pstRead(GetFolderFilePath(NodeInbox)), inboxBefore);
    compareWithReadpst(pstFixture("enron.pst"));
    EXPECT_TRUE(summary.startsWith("messages 71 ")) << qPrintable(summary);
}

// A copy cut short is refused with its reason before anything is written; what an earlier import
// filed stays as it is.
TEST_F(OutlookImportTest, TruncatedCopyIsRefusedAndKeepsWhatWasFiled)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    {
        TfmXEDialogImportMessagesOutlook dialog;
        openInDialog(dialog, pstFixture("enron.pst"));
        for (QTreeWidgetItemIterator it(dialog.tvFolders); *it; ++it)
            (*it)->setCheckState(0, (*it)->text(0) == "Systems" ? Qt::Checked : Qt::Unchecked);
        ASSERT_EQ(importAndFile(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.importResult().written, 7);
    }
    const auto before = folderFiles();
    ASSERT_TRUE(before.count("Outlook Systems.ms1"));

    QTemporaryDir work;
    const QByteArray whole = pstRead(pstFixture("enron.pst"));
    for (const qsizetype size : {qsizetype(600), whole.size() / 2, whole.size() - 1}) {
        const QString cut = work.filePath(QStringLiteral("cut%1.pst").arg(size));
        pstWrite(cut, whole.left(size));
        services->clear();
        TfmXEDialogImportMessagesOutlook dialog;
        openInDialog(dialog, cut);
        EXPECT_FALSE(dialog.listed()) << size;
        EXPECT_EQ(dialog.tvFolders->topLevelItemCount(), 0) << size;
        EXPECT_FALSE(dialog.btnImport->isEnabled()) << size;
        const auto calls = services->callsOf("msg");
        ASSERT_EQ(calls.size(), 1) << size;
        EXPECT_TRUE(calls[0].text.contains("unvollständig oder beschädigt")) << qPrintable(calls[0].text);
        const QStringList read = dialog.readFiles();
        StoreImportFiles(&tree, QSet<QString>(read.cbegin(), read.cend()));
    }
    EXPECT_EQ(folderFiles(), before);
}

// A file damaged inside: the messages that cannot be read are counted and named, the others are
// imported as readpst reads them from the same file.
TEST_F(OutlookImportTest, DamagedMessagesAreNamedAndTheOthersImported)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    QTemporaryDir work;
    QByteArray bytes = pstRead(pstFixture("enron.pst"));
    const qsizetype at = (bytes.size() / 5) & ~qsizetype(511); // a block of one message's data
    bytes.replace(at, 4096, QByteArray(4096, '\0'));
    const QString damaged = work.filePath("damaged.pst");
    pstWrite(damaged, bytes);
    TfmXEDialogImportMessagesOutlook dialog;
    openInDialog(dialog, damaged);
    ASSERT_TRUE(dialog.listed());
    ASSERT_EQ(importAndFile(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.importResult().unreadable, 1);
    EXPECT_EQ(dialog.importResult().written, 70);
    const auto calls = services->callsOf("msg");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].text.startsWith("Die Outlook-Datendatei ist beschädigt: 1 Nachricht(en)")) << qPrintable(calls[0].text);
    compareWithReadpst(damaged);
    EXPECT_TRUE(summary.startsWith("messages 70 ")) << qPrintable(summary);
}

// Files that are no Outlook data file, or one of a kind the reader cannot read: a German message each,
// no folder list, nothing written.
TEST_F(OutlookImportTest, FilesItCannotReadAreNamedWithTheirReason)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    QTemporaryDir work;
    const QByteArray pst = pstRead(pstFixture("enron.pst"));
    const auto patched = [&](int offset, QByteArray bytes) {
        QByteArray b = pst;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"notes.pst", "From: a@example.de\r\nSubject: kein PST\r\n\r\nText\r\n", "keine Outlook-Datendatei"},
        {"empty.pst", "", "keine Outlook-Datendatei"},
        {"mailbox.ost", patched(8, "XY"), "keine Outlook-Datendatei"},
        // A format version the reader does not know (newer offline files).
        {"newer.ost", patched(10, QByteArray("\x25\x00", 2)), "nicht gelesen werden kann (Version 37)"},
        // A cipher other than the two the format always had.
        {"secret.pst", patched(0x201, QByteArray("\x10", 1)), "verschlüsselt"},
        // The root of its index pointing at something else.
        {"broken.pst", patched(0xE0, QByteArray("\x00\x10\x00\x00\x00\x00\x00\x00", 8)), "Verzeichnis der Ordner"},
    };
    for (const auto &c : cases) {
        const QString path = work.filePath(c.name);
        pstWrite(path, c.bytes);
        services->clear();
        TfmXEDialogImportMessagesOutlook dialog;
        openInDialog(dialog, path);
        EXPECT_FALSE(dialog.listed()) << c.name;
        const auto calls = services->callsOf("msg");
        ASSERT_EQ(calls.size(), 1) << c.name;
        EXPECT_TRUE(calls[0].text.contains(QString::fromUtf8(c.reason))) << c.name << ": " << qPrintable(calls[0].text);
    }
    EXPECT_TRUE(QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files).isEmpty());
}

// Stopped after a few messages: the messages written until then are whole and filed, no others.
TEST_F(OutlookImportTest, StoppedImportFilesWholeMessagesOnly)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    Outlook::Reader reader;
    QString error;
    ASSERT_TRUE(reader.open(pstFixture("enron.pst"), &error)) << qPrintable(error);
    QList<quint64> all;
    for (const Outlook::FolderInfo &f : reader.folders())
        all << f.id;
    std::atomic<bool> cancel{false};
    const OutlookImport::Result result = OutlookImport::ImportFolders(reader, all, QString(), &cancel, [&](int done, int) {
        if (done == 20)
            cancel = true;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.written, 20);
    StoreImportFiles(&tree, QSet<QString>(result.readFiles.cbegin(), result.readFiles.cend()));
    compareWithReadpst(pstFixture("enron.pst"), true);
    EXPECT_TRUE(summary.startsWith("messages 20 ")) << qPrintable(summary);
}

// The import ended by kill -9 while it files, at several points, and once more after the person
// imported the file again: the program's starts file what it left, and in the end every message of
// the file is there once, in its folder, with its read mark, as readpst reads the file.
TEST_F(OutlookImportTest, KilledFilingIsSettledAtTheNextStartsAndMatchesReadpst)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    ASSERT_TRUE(SaveTreeToXml(&tree));
    const auto spool = [&] {
        Outlook::Reader reader;
        QString error;
        EXPECT_TRUE(reader.open(pstFixture("enron.pst"), &error)) << qPrintable(error);
        QList<quint64> all;
        for (const Outlook::FolderInfo &f : reader.folders())
            all << f.id;
        const OutlookImport::Result r = OutlookImport::ImportFolders(reader, all, QString(), nullptr, {});
        EXPECT_EQ(r.written, 71);
        return QSet<QString>(r.readFiles.cbegin(), r.readFiles.cend());
    };
    const auto filedBytes = [&] {
        qint64 bytes = 0;
        for (const QFileInfo &f : QDir(root).entryInfoList({"*.ms1"}, QDir::Files))
            bytes += f.size();
        return bytes;
    };
    // One program run in a child, killed at a point of its filing (see KilledImport::runFiling).
    int kills = 0;
    const auto run = [&](qint64 killAfterBytes, const QSet<QString> *importRead) {
        const int status = KilledImport::runFiling(killAfterBytes, importRead, filedBytes);
        if (WIFSIGNALED(status))
            ++kills;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    };
    const QSet<QString> read1 = spool();
    run(0, &read1);
    run(4000, nullptr);
    run(-1, nullptr);
    // The person imports the file again, and that run is killed too.
    const QSet<QString> read2 = spool();
    run(2000, &read2);
    run(-1, nullptr);
    EXPECT_GE(kills, 2) << "the runs ended before the kills";
    EXPECT_TRUE(QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files).isEmpty());

    // What the next start shows: the tree and the folders from their files.
    ASSERT_EQ(LoadTreeFromXml(&tree, GetFolderTreeFile(false), true), TreeLoadResult::Loaded);
    NodeInbox = tree.getFirstNode()->getNext();
    compareWithReadpst(pstFixture("enron.pst"));
    EXPECT_TRUE(summary.startsWith("messages 71 ")) << qPrintable(summary);
}

// The same file imported twice files nothing the second time: also not its messages without a
// Message-ID (the offline file's synchronisation log), which the reader builds the same each time. The
// folder files the import makes are the user's alone, as every mail file.
TEST_F(OutlookImportTest, SecondImportOfTheSameFileFilesNothing)
{
    const QString file = QStringLiteral("pstextractortest@outlook.com.ost");
    REQUIRE_PST_FIXTURE(file);
    const auto importAll = [&] {
        Outlook::Reader reader;
        QString error;
        EXPECT_TRUE(reader.open(pstFixture(file), &error)) << qPrintable(error);
        QList<quint64> all;
        for (const Outlook::FolderInfo &f : reader.folders())
            all << f.id;
        const OutlookImport::Result r = OutlookImport::ImportFolders(reader, all, QString(), nullptr, {});
        EXPECT_EQ(r.error, QString());
        StoreImportFiles(&tree, QSet<QString>(r.readFiles.cbegin(), r.readFiles.cend()));
        return r.written;
    };
    const mode_t umaskBefore = ::umask(022);
    EXPECT_EQ(importAll(), 14);
    ::umask(umaskBefore);
    std::map<QString, QByteArray> first;
    int withoutId = 0;
    for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext()) {
        if (!n->text().startsWith("Outlook "))
            continue;
        const QString path = GetFolderFilePath(n);
        first[path] = pstRead(path);
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser) << qPrintable(path);
        for (const MailRecord &r : records(n)) {
            const QByteArray head = r.text.left(r.text.indexOf("\r\n\r\n") + 2).toLower();
            withoutId += !head.startsWith("message-id:") && !head.contains("\r\nmessage-id:");
        }
    }
    EXPECT_EQ(first.size(), 4u);
    EXPECT_GE(withoutId, 1) << "the file has no message without a Message-ID any more";

    EXPECT_EQ(importAll(), 14); // read again, and found filed
    for (const auto &[path, bytes] : first)
        EXPECT_EQ(pstRead(path), bytes) << qPrintable(path) << " changed by the second import";
    EXPECT_TRUE(QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files).isEmpty());
}

// "Abbrechen" while the file is read: the dialog closes once the worker has stopped between two
// messages, and what was written until then is filed whole.
TEST_F(OutlookImportTest, CancelClosesAndFilesWhatWasWritten)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    TfmXEDialogImportMessagesOutlook dialog;
    openInDialog(dialog, pstFixture("enron.pst"));
    ASSERT_TRUE(dialog.listed());
    dialog.btnImport->click();
    EXPECT_FALSE(dialog.btnImport->isEnabled());
    EXPECT_FALSE(dialog.btnOpen->isEnabled());
    // Stopped after its first message, when the worker has not read all of them by then.
    ASSERT_TRUE(waitScaled([&] { return dialog.ProgressBar1->value() >= 1 || !dialog.isVisible(); }, 120000,
                           "the first message to be written"));
    dialog.btnCancel->click();
    ASSERT_TRUE(waitScaled([&] { return !dialog.isVisible(); }, 120000, "the stopped import to close the dialog"));
    const OutlookImport::Result &r = dialog.importResult();
    EXPECT_EQ(dialog.QDialog::result(), r.cancelled ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_GE(r.written, 1);
    const QStringList read = dialog.readFiles();
    StoreImportFiles(&tree, QSet<QString>(read.cbegin(), read.cend()));
    compareWithReadpst(pstFixture("enron.pst"), true);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("messages %1 ").arg(r.written))) << qPrintable(summary);
}

// A disk that takes no more: the dialog says so, removes what it wrote, and no folder changes.
TEST_F(OutlookImportTest, FullDiskLeavesEveryFolderAsItWas)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    const auto before = folderFiles();
    TfmXEDialogImportMessagesOutlook dialog;
    openInDialog(dialog, pstFixture("enron.pst"));
    ASSERT_TRUE(dialog.listed());
    // Files of this process cannot grow beyond 64 KB from here on: a larger spool file fails as on a
    // full disk (the attachments of several messages are larger).
    struct rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    dialog.btnImport->click();
    const bool ended = waitScaled([&] { return !dialog.isVisible(); }, 120000, "the import to end");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended);
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Rejected);
    const auto calls = services->callsOf("msg");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].text.contains("Ist der Datenträger voll? Es wurde nichts importiert.")) << qPrintable(calls[0].text);
    EXPECT_TRUE(QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files).isEmpty());
    StoreImportFiles(&tree, {});
    EXPECT_EQ(folderFiles(), before);
    for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext())
        EXPECT_FALSE(n->text().startsWith("Outlook ")) << qPrintable(n->text());
}

// A file whose damage behind a sound header crashes the reading library (cut short with its length
// field made to match; an attachment's block changed): the crash ends only the reader process, the
// dialog says the file is damaged and that nothing was imported, and every folder stays as it was.
// The same program then imports the sound file.
TEST_F(OutlookImportTest, DamagedFileEndsOnlyItsReaderAndFilesNothing)
{
    const QString name = QStringLiteral("pstextractortest@outlook.com.ost");
    REQUIRE_PST_FIXTURE(name);
    const QByteArray whole = pstRead(pstFixture(name));
    ASSERT_EQ(whole.mid(0x291700, 10), QByteArray::fromHex("73ab8db0e48a9710823f")) << "not the expected test file";
    QByteArray cut = whole.left(2587411);
    char length[8];
    qToLittleEndian<quint64>(quint64(cut.size()), length);
    cut.replace(0xB8, 8, QByteArray(length, 8));
    QByteArray attachment = whole;
    attachment.replace(0x291700, 10, QByteArray::fromHex("efe63c20cc865dfe8aaa"));
    QTemporaryDir work;
    const auto before = folderFiles();
    for (const auto &[file, bytes] : {std::pair{QStringLiteral("cut.ost"), cut}, std::pair{QStringLiteral("attachment.ost"), attachment}}) {
        SCOPED_TRACE(qPrintable(file));
        const QString path = work.filePath(file);
        pstWrite(path, bytes);
        services->clear();
        TfmXEDialogImportMessagesOutlook dialog;
        openInDialog(dialog, path);
        ASSERT_TRUE(dialog.listed()); // the folder list is read before the damage
        dialog.btnImport->click();
        ASSERT_TRUE(waitScaled([&] { return !dialog.isVisible(); }, 120000, "the import to end"));
        EXPECT_EQ(dialog.QDialog::result(), QDialog::Rejected);
        EXPECT_EQ(dialog.importResult().written, 0);
        const auto calls = services->callsOf("msg");
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls[0].text.startsWith(QStringLiteral("Die Outlook-Datendatei %1 ist beschädigt: ").arg(path)))
            << qPrintable(calls[0].text);
        EXPECT_TRUE(calls[0].text.endsWith("Es wurde nichts aus dieser Datei importiert.")) << qPrintable(calls[0].text);
        EXPECT_TRUE(QDir(GetTempDir()).entryList({"Import*.txt"}, QDir::Files).isEmpty());
        const QStringList read = dialog.readFiles();
        StoreImportFiles(&tree, QSet<QString>(read.cbegin(), read.cend()));
        EXPECT_EQ(folderFiles(), before);
        for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext())
            EXPECT_FALSE(n->text().startsWith("Outlook ")) << qPrintable(n->text());
    }
    services->clear();
    TfmXEDialogImportMessagesOutlook dialog;
    openInDialog(dialog, pstFixture(name));
    ASSERT_TRUE(dialog.listed());
    ASSERT_EQ(importAndFile(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.importResult().written, 14);
}

// The space check asks for what the chosen folder's messages take, on a real small disk as the temp
// folder: the offline file's inbox (under 1 MB of mail in a 16 MB file, most of it empty) is imported on
// a 4 MB disk; enron.pst's "Personal" (15 MB of mail) is refused before anything is written.
TEST_F(OutlookImportTest, SpaceCheckFollowsTheBytesOfTheChosenFolders)
{
    REQUIRE_PST_FIXTURE("enron.pst");
    REQUIRE_PST_FIXTURE("pstextractortest@outlook.com.ost");
    const QString temp = Platform::privateTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=4m,mode=0700", "tmpfs", temp});
    finishProcess(mount, {}, 10000);
    if (mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << mount.readAllStandardError().trimmed().toStdString()
                     << "): the space check is not tested on a small disk";
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {temp}); });
    ASSERT_EQ(Platform::privateTempFolder(), temp); // still the private folder, now on the small disk

    const struct
    {
        const char *file;
        const char *folder;
        int written; // -1: refused for want of space
    } cases[] = {{"pstextractortest@outlook.com.ost", "Inbox", 10}, {"enron.pst", "Personal", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        services->clear();
        const auto before = folderFiles();
        TfmXEDialogImportMessagesOutlook dialog;
        openInDialog(dialog, pstFixture(c.file));
        ASSERT_TRUE(dialog.listed());
        for (QTreeWidgetItemIterator it(dialog.tvFolders); *it; ++it)
            (*it)->setCheckState(0, (*it)->text(0) == c.folder ? Qt::Checked : Qt::Unchecked);
        const int result = importAndFile(dialog);
        const auto calls = services->callsOf("msg");
        if (c.written < 0) {
            EXPECT_EQ(result, QDialog::Rejected);
            ASSERT_EQ(calls.size(), 1);
            EXPECT_TRUE(calls[0].text.startsWith("Auf dem Datenträger ist nicht genug Platz für den Import.")) << qPrintable(calls[0].text);
            EXPECT_EQ(folderFiles(), before);
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_TRUE(calls.isEmpty()) << qPrintable(calls.value(0).text);
            EXPECT_EQ(dialog.importResult().written, c.written);
        }
        EXPECT_TRUE(QDir(temp).entryList({"Import*.txt"}, QDir::Files).isEmpty());
    }
}

// The offline files of a newer mail service account: the reader takes their mail folders (HTML mail,
// meeting requests, attachments), which must match readpst's reading of them too.
class OutlookOfflineFile : public OutlookImportTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(OutlookOfflineFile, IsReadLikeReadpstReadsIt)
{
    const QString name = QString::fromLatin1(GetParam());
    REQUIRE_PST_FIXTURE(name);
    TfmXEDialogImportMessagesOutlook dialog;
    openInDialog(dialog, pstFixture(name));
    ASSERT_TRUE(dialog.listed());
    ASSERT_TRUE(folderItem(dialog, "Inbox"));
    EXPECT_FALSE(folderItem(dialog, "Calendar")); // not a mail folder
    ASSERT_EQ(importAndFile(dialog), QDialog::Accepted);
    EXPECT_GT(dialog.importResult().written, 0);
    compareWithReadpst(pstFixture(name));
    EXPECT_FALSE(summary.startsWith("messages 0 ")) << qPrintable(summary);
}

INSTANTIATE_TEST_SUITE_P(Files, OutlookOfflineFile,
                         ::testing::Values("pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"));

} // namespace

// A path typed into the file field and ended with Enter is read as one chosen by "Durchsuchen...";
// a name that is not there is said and nothing is read.
TEST_F(OutlookImportTest, TypedPathIsReadLikeAChosenOne)
{
    QTemporaryDir work;
    const QString path = work.filePath("notiz.pst");
    pstWrite(path, "From: a@example.de\r\nSubject: kein PST\r\n\r\nText\r\n");
    TfmXEDialogImportMessagesOutlook dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    services->clear();
    dialog.eFileName->setFocus();
    QTest::keyClicks(dialog.eFileName, work.filePath("fehlt.pst"));
    QTest::keyClick(dialog.eFileName, Qt::Key_Return);
    auto calls = services->callsOf("msg");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].text, QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(work.filePath("fehlt.pst")));
    EXPECT_FALSE(dialog.busy());

    services->clear();
    dialog.eFileName->clear();
    QTest::keyClicks(dialog.eFileName, path);
    QTest::keyClick(dialog.eFileName, Qt::Key_Return);
    ASSERT_TRUE(waitScaled([&] { return !services->callsOf("msg").isEmpty(); }, 60000, "the file's answer"));
    calls = services->callsOf("msg");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].text.contains(QStringLiteral("keine Outlook-Datendatei"))) << qPrintable(calls[0].text);
    EXPECT_FALSE(dialog.listed());
}
