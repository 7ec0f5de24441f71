// The start's recovery of moves cut short: folder files and journals written here by hand, the result
// read back by Python.
#include "support/TestTime.h"
#include "store/MoveJournal.h"

#include "MailRootFixture.h"
#include "store/MailIndex.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace {

// A record as the folder file format lays it out.
QByteArray journalRecord(const QByteArray &text, char deleted = 0)
{
    QByteArray r(1, deleted);
    char n[4];
    qToLittleEndian<qint32>(qint32(text.size()), n);
    r.append(n, 4);
    r += "\r\nBrisel----<\r\n";
    QByteArray account("Konto");
    account.resize(24, '\0');
    r += account;
    r += char(0);
    r += text;
    r += "\r\nBrisel---->\r\n";
    return r;
}

QByteArray journalMail(const char *id)
{
    return QByteArray("From: a@example.org\r\nMessage-ID: <") + id + "@example.org>\r\n\r\nText " + id + "\r\n";
}

struct JournalCensus
{
    QStringList live;    // Message-IDs of the live records, in file order
    QList<int> deleted;  // deleted byte of every record
    qint64 rest = 0;     // bytes after the last whole record
};

// Python's reading of a folder file.
JournalCensus journalCensus(const QString &path)
{
    static const char *const script = R"py(
import json, re, struct, sys
b = open(sys.argv[1], 'rb').read()
pos, live, deleted = 0, [], []
while pos + 60 <= len(b):
    n = struct.unpack('<i', b[pos+1:pos+5])[0]
    if n < 0 or pos + 60 + n > len(b) or b[pos+45+n:pos+60+n] != b'\r\nBrisel---->\r\n':
        break
    deleted.append(b[pos])
    if b[pos] == 0:
        m = re.search(rb'(?im)^message-id:\s*<([^@>]*)', b[pos+45:pos+45+n])
        live.append(m.group(1).decode() if m else '?')
    pos += 60 + n
print(json.dumps({'live': live, 'deleted': deleted, 'rest': len(b) - pos}))
)py";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    EXPECT_TRUE(finishProcess(python, {}, 20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    JournalCensus c;
    for (const QJsonValue &v : o["live"].toArray())
        c.live << v.toString();
    for (const QJsonValue &v : o["deleted"].toArray())
        c.deleted << v.toInt();
    c.rest = o["rest"].toInteger();
    return c;
}

quint64 journalInode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

class MoveRecoveryTest : public ::testing::Test
{
public: // the cases' lambdas prepare the files

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(mail.root));
        source = mail.root + QStringLiteral("Posteingang.ms1");
        target = mail.root + QStringLiteral("Ziel.ms1");
        // The source: a, b, c; the target holds one message of its own before the move.
        for (const char *id : {"a", "b", "c"}) {
            positions << qint32(sourceBytes.size());
            lengths << qint32(journalMail(id).size());
            sourceBytes += journalRecord(journalMail(id));
        }
        targetBytes = journalRecord(journalMail("alt"));
        oldLength = targetBytes.size();
        write(source, sourceBytes);
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The same bytes in a new file put in the old one's place, as a compaction does.
    static void replaceFile(const QString &path, const QByteArray &bytes)
    {
        write(path + QStringLiteral(".neu"), bytes);
        ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".neu")).constData(),
                           QFile::encodeName(path).constData()),
                  0);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The target with the copies of a and b (and a third cut short when torn) behind its own message.
    QList<qint32> writeTargetWithCopies(bool torn)
    {
        QByteArray bytes = targetBytes;
        QList<qint32> at;
        for (const char *id : {"a", "b"}) {
            at << qint32(bytes.size());
            bytes += journalRecord(journalMail(id));
        }
        if (torn)
            bytes += journalRecord(journalMail("c")).left(30);
        write(target, bytes);
        return at;
    }
    QByteArray head(qint64 records = 3, const QByteArray &sourceName = "Posteingang.ms1") const
    {
        return "Tolvar move 1\nsource " + sourceName + "\ntarget Ziel.ms1\ninodes "
            + QByteArray::number(journalInode(source)) + ' ' + QByteArray::number(journalInode(target))
            + "\ntarget-length " + QByteArray::number(oldLength) + "\nrecords " + QByteArray::number(records)
            + "\nbegun\n";
    }
    QByteArray copiedSection(const QList<qint32> &copies) const
    {
        QByteArray s;
        for (qsizetype i = 0; i < copies.size(); ++i)
            s += QByteArray::number(positions[i]) + ' ' + QByteArray::number(lengths[i]) + ' '
                + QByteArray::number(copies[i]) + '\n';
        return s + "copied " + QByteArray::number(copies.size()) + '\n';
    }
    // An index file listing every record of the folder file, all live.
    static void writeIndex(const QString &folderPath)
    {
        TMailIndex index(nullptr, false);
        const QByteArray bytes = read(folderPath);
        qint64 pos = 0;
        while (pos + 60 <= bytes.size()) {
            const qint32 n = qFromLittleEndian<qint32>(bytes.constData() + pos + 1);
            if (pos + 60 + n > bytes.size())
                break;
            index.AddRawEntry(qint32(pos), 0, n, bytes.mid(pos + 45, n), 0, QStringLiteral("Konto"));
            pos += 60 + n;
        }
        write(indexPath(folderPath), index.SaveToStream());
    }
    static QString indexPath(const QString &folderPath)
    {
        return folderPath.left(folderPath.size() - 4) + QStringLiteral(".idx");
    }
    static std::map<qint32, int> indexDeleted(const QString &folderPath)
    {
        TMailIndex index(nullptr, false);
        EXPECT_TRUE(index.LoadFromStream(read(indexPath(folderPath))));
        std::map<qint32, int> out;
        for (int i = 0; i < index.count(); ++i)
            out[index.entry(i)->Position] = index.entry(i)->Deleted;
        return out;
    }
    QStringList journals() const { return QDir(mail.root).entryList({QStringLiteral("*.mvj")}, QDir::Files); }

    ScopedMailRoot mail;
    QString source, target;
    QByteArray sourceBytes, targetBytes;
    QList<qint32> positions, lengths;
    qint64 oldLength = 0;
};

} // namespace

// Killed before the copies' section was whole: the copies (one cut short) go, and so do their index
// entries; the originals stay as they were.
TEST_F(MoveRecoveryTest, CopiesOfAMoveCutShortAreCutOffTheTarget)
{
    const struct
    {
        const char *name;
        QByteArray tail; // of the journal, after its head
    } cases[] = {
        {"no copies' section", ""},
        {"section without its closing line", "0 1 2\n"},
        {"closing line cut short", "copi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeTargetWithCopies(true);
        writeIndex(target);
        write(mail.root + QStringLiteral("move-1-1.mvj"), head() + c.tail);

        const MoveRecovery r = RecoverMoveJournals(mail.root);

        EXPECT_EQ(r.journals, 1);
        EXPECT_EQ(r.undone, 1);
        EXPECT_EQ(read(target), targetBytes);
        EXPECT_EQ(read(source), sourceBytes);
        EXPECT_EQ(journalCensus(target).live, QStringList{QStringLiteral("alt")});
        EXPECT_EQ(journalCensus(source).live, (QStringList{"a", "b", "c"}));
        EXPECT_EQ(indexDeleted(target), (std::map<qint32, int>{{0, 0}}));
        EXPECT_TRUE(journals().isEmpty());
    }
}

// Killed after the copies' section: every original whose copy stands whole is marked deleted (also in
// the index file); one marked before the kill stays so, the message not moved stays live.
TEST_F(MoveRecoveryTest, MoveKilledWhileMarkingIsFinished)
{
    const QList<qint32> copies = writeTargetWithCopies(false);
    sourceBytes[positions[0]] = 1; // the job had marked the first one
    write(source, sourceBytes);
    writeIndex(source);
    const QByteArray targetBefore = read(target);
    write(mail.root + QStringLiteral("move-7-2.mvj"), head(2) + copiedSection(copies));

    const MoveRecovery r = RecoverMoveJournals(mail.root);

    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.marked, 1);
    EXPECT_EQ(journalCensus(source).deleted, (QList<int>{1, 1, 0}));
    EXPECT_EQ(journalCensus(source).live, QStringList{QStringLiteral("c")});
    EXPECT_EQ(read(target), targetBefore);
    EXPECT_EQ(journalCensus(target).live, (QStringList{"alt", "a", "b"}));
    EXPECT_EQ(indexDeleted(source), (std::map<qint32, int>{{positions[0], 1}, {positions[1], 1}, {positions[2], 0}}));
    EXPECT_TRUE(journals().isEmpty());
}

// An original whose copy is not whole in the target stays live: a message is never left without a copy.
TEST_F(MoveRecoveryTest, OriginalWithoutAWholeCopyStaysLive)
{
    const QList<qint32> copies = writeTargetWithCopies(false);
    QByteArray cut = read(target);
    cut.chop(10); // b's copy lost its end
    write(target, cut);
    write(mail.root + QStringLiteral("move-7-3.mvj"), head(2) + copiedSection(copies));

    const MoveRecovery r = RecoverMoveJournals(mail.root);

    EXPECT_EQ(r.marked, 1);
    EXPECT_EQ(journalCensus(source).live, (QStringList{"b", "c"}));
    EXPECT_TRUE(journals().isEmpty());
}

// Whatever does not fit the journal is left as it is (both copies kept) and the journal dropped.
TEST_F(MoveRecoveryTest, FoldersThatChangedMeanwhileAreLeftAlone)
{
    const struct
    {
        const char *name;
        std::function<QByteArray(MoveRecoveryTest &)> prepare; // writes the files, gives the journal
    } cases[] = {
        {"target written anew (other inode)",
         [](MoveRecoveryTest &t) {
             t.writeTargetWithCopies(false);
             const QByteArray j = t.head();
             replaceFile(t.target, read(t.target));
             return j;
         }},
        {"more records past the old length than the job copies",
         [](MoveRecoveryTest &t) {
             t.writeTargetWithCopies(false);
             return t.head(1);
         }},
        {"bytes past the old length that are no record",
         [](MoveRecoveryTest &t) {
             write(t.target,
                   t.targetBytes + QByteArray("Dies ist kein Datensatz, sondern fremde Daten.\r\n").repeated(3));
             return t.head();
         }},
        {"target shorter than before the move",
         [](MoveRecoveryTest &t) {
             write(t.target, t.targetBytes.left(int(t.oldLength) - 1));
             return t.head();
         }},
        {"source written anew after the copies",
         [](MoveRecoveryTest &t) {
             const QList<qint32> copies = t.writeTargetWithCopies(false);
             const QByteArray j = t.head(2) + t.copiedSection(copies);
             replaceFile(t.source, t.sourceBytes);
             return j;
         }},
        {"a folder file outside the mail folder",
         [](MoveRecoveryTest &t) {
             const QList<qint32> copies = t.writeTargetWithCopies(false);
             return t.head(2, "../Mails/Posteingang.ms1") + t.copiedSection(copies);
         }},
        {"copies' section whole but damaged (marks may have begun)",
         [](MoveRecoveryTest &t) {
             const QList<qint32> copies = t.writeTargetWithCopies(false);
             QByteArray section = t.copiedSection(copies);
             section[0] = 'x';
             return t.head(2) + section;
         }},
        {"head of the journal cut short (before the first copy)",
         [](MoveRecoveryTest &t) {
             t.writeTargetWithCopies(false);
             return t.head().left(t.head().size() - 4);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(source, sourceBytes);
        const QByteArray journal = c.prepare(*this);
        const QByteArray sourceBefore = read(source), targetBefore = read(target);
        write(mail.root + QStringLiteral("move-3-9.mvj"), journal);

        const MoveRecovery r = RecoverMoveJournals(mail.root);

        EXPECT_EQ(r.journals, 1);
        EXPECT_EQ(r.undone + r.finished, 0);
        EXPECT_EQ(read(source), sourceBefore);
        EXPECT_EQ(read(target), targetBefore);
        EXPECT_EQ(journalCensus(source).live, (QStringList{"a", "b", "c"}));
        EXPECT_TRUE(journals().isEmpty());
    }
}

// The journal of a job still running in this process is not recovered; the job's end removes it.
TEST_F(MoveRecoveryTest, RunningJobsJournalIsLeftToTheJob)
{
    writeTargetWithCopies(false);
    QFile s(source), t(target);
    ASSERT_TRUE(s.open(QIODevice::ReadWrite));
    ASSERT_TRUE(t.open(QIODevice::ReadWrite));
    {
        const auto journal = MoveJournal::begin(mail.root, source, s.handle(), target, t.handle(), oldLength, 3);
        ASSERT_TRUE(journal);
        const MoveRecovery r = RecoverMoveJournals(mail.root);
        EXPECT_EQ(r.journals, 0);
        EXPECT_EQ(journals().size(), 1);
        EXPECT_EQ(journalCensus(target).live, (QStringList{"alt", "a", "b"}));
    }
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_FALSE(MoveJournal::begin(mail.root, source, s.handle(), QDir::tempPath() + QStringLiteral("/x.ms1"),
                                    t.handle(), 0, 1))
        << "a folder file outside the mail folder gets no journal";
}
