// Damaged folder files: a torn tail is cut before the next append, the index rebuild skips a damaged
// record without losing the ones behind it, and a file past 2 GiB never yields wrapped positions.
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include "StoreFixture.h"

#include "store/Compaction.h"

#include <cerrno>
#include <cstring>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FolderDamage : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        node = addFolder(nullptr, "Ablage", "Ablage");
        path = root + "Ablage.ms1";
    }
    void TearDown() override
    {
        FreeFolderIndex(node->data());
        ForgetFolderGeneration(node->data());
        StoreFixture::TearDown();
    }
    static QList<StoredMail> mailsOf(int count, int size)
    {
        QList<StoredMail> mails = sampleMails(count, size);
        for (StoredMail &m : mails)
            m.deleted = false;
        return mails;
    }
    // Positions of the records as writeFolder lays them out, counted by hand.
    static QList<qint64> positionsOf(const QList<StoredMail> &mails)
    {
        QList<qint64> out;
        qint64 pos = 0;
        for (const StoredMail &m : mails) {
            out << pos;
            pos += 60 + m.text.size();
        }
        return out;
    }
    QByteArray bytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setBytes(const QByteArray &b) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    bool logHas(const QString &part) const
    {
        for (const QString &line : LogLines(LogGeneral))
            if (line.contains(part))
                return true;
        return false;
    }
    QMap<qint32, QByteArray> entries(TMailIndex &index) const
    {
        QMap<qint32, QByteArray> out;
        index.forEachEntry([&](const TMIdx &e) { out.insert(e.Position, e.text(TMIdx::Subject)); });
        return out;
    }

    TTreeNode *node = nullptr;
    QString path;
};

} // namespace

// A kill during an append leaves a record whose length promises more than was written; the next
// append cuts it off and lands where the last whole record ends.
TEST_F(FolderDamage, TornTailIsCutBeforeTheNextAppend)
{
    const QList<StoredMail> mails = mailsOf(5, 200);
    writeFolder(path, mails);
    const QByteArray whole = bytes();
    QByteArray torn(45, '\0');
    qToLittleEndian<qint32>(5000, torn.data() + 1);
    torn.replace(5, 15, OrdnerFile::StartMarker);
    setBytes(whole + torn + QByteArray(700, 'x'));

    const QByteArray text = "Subject: danach\r\n\r\nText\r\n";
    const qint32 position = AddMailToOrdner(node->data(), text, QStringLiteral("k"), -1, nullptr, 0);
    EXPECT_EQ(position, whole.size());
    const QByteArray after = bytes();
    EXPECT_EQ(after.left(whole.size()), whole);
    ASSERT_EQ(after.size(), whole.size() + 60 + text.size());
    EXPECT_EQ(after.mid(whole.size() + 45, text.size()), text);
    EXPECT_TRUE(after.endsWith(OrdnerFile::EndMarker));
    EXPECT_TRUE(logHas(QStringLiteral("unvollständiger Datensatz am Dateiende abgeschnitten")));

    TMailIndex index(node->data(), true);
    EXPECT_EQ(entries(index).size(), 6);
    EXPECT_EQ(entries(index).value(position), "danach");
    EXPECT_EQ(index.SkippedRecords(), 0);
}

// A kill can cut a record inside its first bytes, before the start marker is whole: those few bytes hold no
// mail and go too. Bytes that do not begin a record stay, since readers resynchronise past them.
TEST_F(FolderDamage, RecordCutInsideItsFirstBytesIsCutToo)
{
    const QList<StoredMail> mails = mailsOf(3, 200);
    writeFolder(path, mails);
    const QByteArray whole = bytes();
    QByteArray head(5, '\0');
    head[0] = 1;
    qToLittleEndian<qint32>(5000, head.data() + 1);
    const struct
    {
        const char *name;
        QByteArray tail;
        bool cut;
    } cases[] = {
        {"status byte only", head.left(1), true},
        {"status and part of the length", head.left(3), true},
        {"length and part of the marker", head + OrdnerFile::StartMarker.left(6), true},
        {"foreign bytes", QByteArray("xyz"), false},
        {"a status byte before foreign bytes", QByteArray(1, '\0') + "abcdefghijklmnopqrs", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setBytes(whole + c.tail);
        const QByteArray text = "Subject: danach\r\n\r\nText\r\n";
        const qint32 position = AddMailToOrdner(node->data(), text, QStringLiteral("k"), -1, nullptr, 0);
        EXPECT_EQ(position, whole.size() + (c.cut ? 0 : c.tail.size()));
        const QByteArray after = bytes();
        EXPECT_EQ(after.left(whole.size()), whole);
        EXPECT_EQ(after.size(), whole.size() + (c.cut ? 0 : c.tail.size()) + 60 + text.size());
    }
}

// One damage each; the rebuild lists every whole record and nothing at a position where no record
// starts, and reports what it skipped.
TEST_F(FolderDamage, RebuildSkipsOnlyTheDamagedRecord)
{
    const QList<StoredMail> mails = mailsOf(120, 300);
    const QList<qint64> positions = positionsOf(mails);
    const qint64 recordSize = 60 + mails[0].text.size();
    struct Case
    {
        const char *name;
        qint64 from, to; // the damaged bytes
    };
    const qint64 page = 4096 * 6;
    const Case cases[] = {
        {"length byte", positions[3] + 2, positions[3] + 3},
        {"zeroed page", page, page + 4096},
        {"torn record in the middle", positions[50] + 100, positions[51]},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreeFolderIndex(node->data());
        writeFolder(path, mails);
        QByteArray b = bytes();
        if (QByteArray(c.name) == "torn record in the middle") {
            b.remove(c.from, c.to - c.from); // the rest of record 50 was never written
        } else if (QByteArray(c.name) == "length byte") {
            b[c.from] = char(b[c.from] + 1);
        } else {
            b.replace(c.from, c.to - c.from, QByteArray(c.to - c.from, '\0'));
        }
        setBytes(b);

        TMailIndex index(node->data(), true);
        const QMap<qint32, QByteArray> got = entries(index);
        QSet<qint64> expected;
        const qint64 shift = QByteArray(c.name) == "torn record in the middle" ? c.to - c.from : 0;
        for (int i = 0; i < mails.size(); ++i) {
            const qint64 start = positions[i], end = start + recordSize;
            if (end <= c.from)
                expected << start;
            else if (start >= c.to)
                expected << start - shift;
            else if (start + 20 <= c.from && end - 15 >= c.to)
                expected << start; // only its text was hit: still a whole record
        }
        QSet<qint64> gotPositions;
        for (auto it = got.begin(); it != got.end(); ++it)
            gotPositions << it.key();
        EXPECT_EQ(gotPositions, expected);
        EXPECT_GE(expected.size(), mails.size() - 4096 / recordSize - 2);
        EXPECT_GE(index.SkippedRecords(), 1);
        EXPECT_TRUE(logHas(QStringLiteral("beschädigte Datensätze beim Indizieren übersprungen")));
        // The index written now matches the file: the next open does not rebuild.
        FreeFolderIndex(node->data());
        TMailIndex again(node->data(), false);
        EXPECT_FALSE(again.wasRebuilt());
    }
}

// A folder file past 2 GiB (sparse here): the records up to the limit are listed, the one past it is
// not listed under a wrapped position, the file is not rebuilt on every open, and no append is made.
TEST_F(FolderDamage, FileBeyondTwoGigabytes)
{
    const QByteArray first = "Subject: vorne\r\n\r\nx\r\n";
    const QByteArray bigHead = "Subject: gross\r\n\r\n";
    const qint32 bigLength = std::numeric_limits<qint32>::max() - 20;
    auto header = [](qint32 n) {
        QByteArray h(45, '\0');
        qToLittleEndian<qint32>(n, h.data() + 1);
        h.replace(5, 15, OrdnerFile::StartMarker);
        return h;
    };
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(header(first.size()) + first + OrdnerFile::EndMarker);
        const qint64 big = f.pos();
        f.write(header(bigLength) + bigHead);
        ASSERT_TRUE(f.seek(big + 45 + bigLength));
        f.write(OrdnerFile::EndMarker);
        const QByteArray last = "Subject: hinten\r\n\r\nx\r\n";
        f.write(header(last.size()) + last + OrdnerFile::EndMarker);
        ASSERT_GT(f.size(), qint64(std::numeric_limits<qint32>::max()) + 60);
    }
    {
        TMailIndex index(node->data(), true);
        const QMap<qint32, QByteArray> got = entries(index);
        EXPECT_EQ(got.size(), 2);
        EXPECT_EQ(got.value(0), "vorne");
        for (auto it = got.begin(); it != got.end(); ++it)
            EXPECT_GE(it.key(), 0);
        EXPECT_TRUE(logHas(QStringLiteral("größer als 2 GB")));
    }
    FreeFolderIndex(node->data());
    TMailIndex again(node->data(), false);
    EXPECT_FALSE(again.wasRebuilt());
    const qint64 size = QFileInfo(path).size();
    EXPECT_EQ(AddMailToOrdner(node->data(), "Subject: neu\r\n\r\nx\r\n", QStringLiteral("k"), -1, nullptr, 0), -1);
    EXPECT_EQ(QFileInfo(path).size(), size);
    QFile::remove(path);
}

namespace {

QByteArray tortureMessage(int i)
{
    // 256 KB to 8 MB, so that a kill often falls inside a write.
    const qsizetype size = qsizetype(256 * 1024) << (i % 6);
    QByteArray m = "Subject: Nachricht " + QByteArray::number(i) + "\r\n\r\n";
    m += QByteArray(size, char('a' + i % 26));
    m += "\r\n";
    return m;
}

// Walks the file by hand: the texts of the whole records from the start, and where they end.
QList<QByteArray> wholeRecords(const QByteArray &file, qint64 *end)
{
    QList<QByteArray> texts;
    qint64 pos = 0;
    while (pos + 60 <= file.size()) {
        const qint32 n = qFromLittleEndian<qint32>(file.constData() + pos + 1);
        if (n < 0 || pos + 60 + n > file.size() || file.mid(pos + 5, 15) != OrdnerFile::StartMarker
            || file.mid(pos + 45 + n, 15) != OrdnerFile::EndMarker)
            break;
        texts << file.mid(pos + 45, n);
        pos += 60 + n;
    }
    *end = pos;
    return texts;
}

} // namespace

// A child process appends large messages and is killed at random moments. After each kill the next
// append leaves a clean file: every message the child was told is stored is there exactly once, whole,
// a fresh index lists exactly the records, and compaction takes the folder.
TEST_F(FolderDamage, KilledAppendsHideNoMail)
{
    QRandomGenerator random(1907);
    QSet<int> reported; // appends that returned a position in a child
    QSet<int> small;    // the parent's own appends
    int next = 0;
    int torn = 0;
    int killed = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        if (run % 6 == 0) { // keeps the file small
            QFile::remove(path);
            QFile::remove(root + "Ablage.idx");
            reported.clear();
            small.clear();
        }
        FreeFolderIndex(node->data());
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const int first = next;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno); // never a kill of -1
        if (pid == 0) {
            ::close(fds[0]);
            for (int i = first; i < first + 12; ++i) {
                if (AddMailToOrdner(node->data(), tortureMessage(i), QStringLiteral("k"), -1, nullptr, 0) < 0)
                    ::_exit(2);
                if (::write(fds[1], &i, sizeof i) != sizeof i)
                    ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        ::usleep(useconds_t(random.bounded(2000, 60000)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status))
            ++killed;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0);
        int i = 0;
        while (::read(fds[0], &i, sizeof i) == sizeof i)
            reported << i;
        ::close(fds[0]);
        next = first + 12;

        qint64 end = 0;
        wholeRecords(bytes(), &end);
        if (end != bytes().size())
            ++torn;

        // The next append cuts a torn tail off.
        const QByteArray after = "Subject: Nachricht " + QByteArray::number(next) + "\r\n\r\nx\r\n";
        ASSERT_GE(AddMailToOrdner(node->data(), after, QStringLiteral("k"), -1, nullptr, 0), 0);
        small << next;
        ++next;
        const QByteArray file = bytes();
        const QList<QByteArray> texts = wholeRecords(file, &end);
        ASSERT_EQ(end, file.size()) << "not a clean sequence of records";
        QSet<int> present;
        for (const QByteArray &t : texts) {
            const int n = t.mid(19, t.indexOf('\r') - 19).toInt();
            const QByteArray want = small.contains(n) ? "Subject: Nachricht " + QByteArray::number(n) + "\r\n\r\nx\r\n"
                                                      : tortureMessage(n);
            ASSERT_TRUE(t == want) << "damaged text of " << n;
            ASSERT_FALSE(present.contains(n)) << n << " stored twice";
            present << n;
        }
        for (const int r : std::as_const(reported))
            ASSERT_TRUE(present.contains(r)) << "message " << r << " was stored and is gone";

        FreeFolderIndex(node->data());
        TMailIndex index(node->data(), true);
        ASSERT_EQ(index.count(), texts.size());
        ASSERT_EQ(index.SkippedRecords(), 0);
    }
    EXPECT_GT(killed, 0) << "no run was cut off";
    RecordProperty("torn_tails", torn);
    EXPECT_EQ(CompactFolderFile(path).result, CompactResult::Done);
}

// A fresh mail folder, its folder and index files, their rewrites and the logs are the user's alone.
TEST_F(FolderDamage, FreshMailDataIsTheOwnersAlone)
{
    const auto mode = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(root), 0700);
    ASSERT_GE(AddMailToOrdner(node->data(), "Subject: a\r\n\r\nx\r\n", QStringLiteral("k"), -1, nullptr, 0), 0);
    DeleteMailItem(node->data(), 0, false);
    FreeFolderIndex(node->data()); // writes the index file
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(root + "Ablage.idx"), 0600);
    ASSERT_GE(AddMailToOrdner(node->data(), "Subject: b\r\n\r\nx\r\n", QStringLiteral("k"), -1, nullptr, 0), 0);
    EXPECT_EQ(CompactFolderFile(path).result, CompactResult::Done);
    EXPECT_EQ(mode(path), 0600) << "after compaction";
    WriteLog(LogGeneral, QStringLiteral("Test"), QStringLiteral("Zeile"));
    FlushLogs();
    const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("*.txt"), QStringLiteral("*.log")}, QDir::Files);
    ASSERT_FALSE(logs.isEmpty());
    for (const QString &log : logs)
        EXPECT_EQ(mode(dir.filePath(log)), 0600) << log.toStdString();
}
