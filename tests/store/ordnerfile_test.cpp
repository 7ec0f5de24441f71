/*
 * Checks how mail folder files are laid out, encrypted, found by name, appended to and guarded
 * against a second user. Records are written one behind the other and read back by position, where
 * the next value of one record is the start of the following one. An encrypted folder begins with
 * a 32-byte password check block, and its records follow. The folder data object ties the parts
 * together: it supplies the file name, keeps the password after a correct answer and carries the
 * busy mark. Password prompt and password flag are global, so the fixture resets them around each
 * test.
 */
#include "MailRootFixture.h"
#include "support/TestTime.h"
#include "store/OrdnerFile.h"

#include "core/BlowfishCipher.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"

#include <QBuffer>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <limits>
#include <stdexcept>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class FolderFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(root.isEmpty());
        data.reset(NewOrdnerData());
        data->sFileName = QStringLiteral("Posteingang");
        // Starts as true so that the encrypted round trip can see the answer's second value,
        // false, arrive here.
        ClearFolderPassword = true;
    }
    void TearDown() override
    {
        FreeLogs(); // an error line may have opened the program log in this test's mail folder
        // The prompts installed by the tests capture local variables by reference, so none may
        // outlive its test.
        setFolderPasswordPrompt({});
    }

    // Must stay ahead of dir and root, which are references into it: members are built in this
    // order and destroyed in reverse.
    ScopedMailRoot mailRoot;
    QTemporaryDir &dir = mailRoot.dir;
    QString &root = mailRoot.root;
    std::unique_ptr<TOrdnerData> data;
    ScopedHeadlessServices services;
};

TEST_F(FolderFiles, RecordLayout)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    // The status has a bit above the low byte on purpose. The record stores one byte for it, so
    // 0x100 is lost and msRead remains.
    ASSERT_TRUE(WriteMailRecord(buf, data.get(), QByteArray(), msRead | 0x100, "Konto", false));
    const QByteArray empty = buf.data();
    // An empty text leaves the bare frame: 1 flag byte, 4 length bytes, a 15-byte start marker, 24
    // bytes of account name, 1 status byte and a 15-byte end marker, 60 in all. The length field
    // counts the text alone and is 0 here.
    ASSERT_EQ(empty.size(), 60);
    EXPECT_EQ(empty[0], '\0');
    EXPECT_EQ(qFromLittleEndian<qint32>(empty.constData() + 1), 0);
    EXPECT_EQ(empty.mid(5, 15), QByteArray("\r\nBrisel----<\r\n"));
    EXPECT_EQ(empty.mid(20, 24), QByteArray("Konto").append(QByteArray(19, '\0')));
    EXPECT_EQ(quint8(empty[44]), msRead) << "low byte of the status";
    EXPECT_EQ(empty.mid(45, 15), QByteArray("\r\nBrisel---->\r\n"));

    const QString longName = QStringLiteral("ein-sehr-langer-kontoname-30ch");
    ASSERT_EQ(longName.size(), 30);
    ASSERT_TRUE(WriteMailRecord(buf, data.get(), QStringList{"Subject: Grüße", "", "Text"}, msAttachments, longName, false));
    // A name of 30 characters is cut to "ein-sehr-langer-kontonam". It fills the field without a
    // closing zero, so a reader has to stop after 24 bytes.
    EXPECT_EQ(buf.data().mid(60 + 20, 24), longName.left(24).toLatin1());

    auto first = ReadMailRecord(buf, 0, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length, 0);
    EXPECT_EQ(first->accountName, QStringLiteral("Konto"));
    EXPECT_EQ(first->next, 60);
    auto second = ReadMailRecord(buf, first->next, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accountName, longName.left(24));
    EXPECT_EQ(second->status, msAttachments);
    // Each list entry is written as a line with CRLF, and the umlauts take one byte each. The
    // literal is split because the "e" would otherwise be read as part of the hex escape.
    EXPECT_EQ(second->text, QByteArray("Subject: Gr\xfc\xdf" "e\r\n\r\nText\r\n"));
    // The text has 24 bytes, so this record runs from 60 to 144, the end of the buffer. Reading
    // there yields nothing, which is how a walk along next comes to its end.
    EXPECT_EQ(second->next, buf.size());
    EXPECT_FALSE(ReadMailRecord(buf, buf.size(), true)) << "a position at the file size reads nothing";
    EXPECT_FALSE(ReadMailRecord(buf, -1, true));

    QBuffer utf;
    utf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(WriteMailRecordUtf8(utf, data.get(), QStringList{QStringLiteral("Grüße €ŀ")}, 0, "K", false));
    // This variant stores the text as UTF-8, but its characters are still limited: the euro sign
    // survives and ŀ turns into a question mark.
    EXPECT_EQ(ReadMailRecord(utf, 0, true)->text, QStringLiteral("Grüße €?\r\n").toUtf8());
}

TEST_F(FolderFiles, DamagedLengthsAreNoRecords)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(WriteMailRecord(buf, data.get(), QByteArray("Hallo\r\n"), 0, "K", false));
    const QByteArray good = buf.data();
    // The true length is 6. A value of 8 puts the end marker two bytes past the end of the 66-byte
    // record, and 0x7fffffff would overflow 32 bits once the frame is added.
    for (qint32 bad : {-1, -100000, 8, 0x7fffffff}) {
        QByteArray bytes = good;
        qToLittleEndian<qint32>(bad, bytes.data() + 1);
        QBuffer damaged(&bytes);
        damaged.open(QIODevice::ReadOnly);
        EXPECT_FALSE(ReadMailRecord(damaged, 0, true)) << bad;
        // Loose reading still returns a record for a bad length. Its next must lie ahead, or a
        // caller walking the file would loop, and its text cannot be larger than the file.
        auto loose = ReadMailRecord(damaged, 0, false);
        ASSERT_TRUE(loose) << bad;
        EXPECT_GT(loose->next, 0) << "never a backward walk";
        EXPECT_LE(loose->text.size(), bytes.size());
    }
    QByteArray cut = good.left(good.size() - 1);
    QBuffer shortBuf(&cut);
    shortBuf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadMailRecord(shortBuf, 0, true)) << "the end marker must fit";
}

TEST_F(FolderFiles, CheckBlockAndCipher)
{
    const QString a = root + "a.msc", b = root + "b.msc";
    ASSERT_TRUE(WritePasswordCheckFile(a, "geheim"));
    ASSERT_TRUE(WritePasswordCheckFile(b, "geheim"));
    QFile fa(a), fb(b);
    fa.open(QIODevice::ReadOnly);
    fb.open(QIODevice::ReadOnly);
    const QByteArray blockA = fa.readAll();
    EXPECT_EQ(blockA.size(), 32);
    // The block depends on the password alone, so two files made with the same one are identical.
    EXPECT_EQ(blockA, fb.readAll());
    EXPECT_EQ(blockA, BlowfishCipher::checkBlock("geheim"));
    EXPECT_TRUE(VerifyPasswordCheckFile(a, "geheim"));
    EXPECT_FALSE(VerifyPasswordCheckFile(a, "Geheim"));
    EXPECT_FALSE(VerifyPasswordCheckFile(root + "fehlt.msc", "geheim"));
    QFile shortFile(root + "kurz.msc");
    shortFile.open(QIODevice::WriteOnly);
    // One byte short of a whole block, which must count as a failed check.
    shortFile.write(blockA.left(31));
    shortFile.close();
    EXPECT_FALSE(VerifyPasswordCheckFile(root + "kurz.msc", "geheim"));

    // A 7-byte text: XORed with the first 7 bytes of the enciphered IV.
    QByteArray seven = "Geheim!";
    EncryptData(seven, "geheim");
    // Rebuilds the key stream by hand: the key is the SHA-1 of the password, the IV is the
    // enciphered zero block, and the pad is the IV enciphered once more. The text is shorter than
    // the 8-byte block, so pad[7] goes unused and the length stays 7.
    BlowfishCipher c;
    c.init(BlowfishCipher::sha1("geheim"));
    const unsigned char zero[8] = {};
    unsigned char iv[8], pad[8];
    c.encryptBlock(zero, iv);
    c.encryptBlock(iv, pad);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(quint8(seven[i]), quint8("Geheim!"[i]) ^ pad[i]);
}

TEST_F(FolderFiles, EncryptedFolderRoundTrip)
{
    const QString msc = root + "Posteingang.msc";
    ASSERT_TRUE(WritePasswordCheckFile(msc, "geheim"));
    int prompts = 0;
    setFolderPasswordPrompt([&] {
        ++prompts;
        return std::optional<FolderPasswordAnswer>(FolderPasswordAnswer{"geheim", false});
    });
    bool encrypted = false;
    QString path;
    ASSERT_TRUE(ResolveOrdnerFile(data.get(), encrypted, path));
    EXPECT_TRUE(encrypted);
    EXPECT_EQ(path, msc);
    EXPECT_EQ(data->FolderPassword, QStringLiteral("geheim"));
    EXPECT_FALSE(ClearFolderPassword);

    auto file = OpenOrdnerFileForAppend(path);
    ASSERT_TRUE(file);
    // Lengths of 0, 4 and 40 bytes: nothing to encipher, less than one cipher block, and five full
    // blocks.
    const QByteArray texts[] = {"", "kurz", "Subject: x\r\n\r\nein etwas laengerer Text\r\n"};
    for (const QByteArray &t : texts)
        ASSERT_TRUE(WriteMailRecord(*file, data.get(), t, msRead, "Konto", true));
    // Closes the writer so that its bytes are in the file before it is read back.
    file.reset();

    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_FALSE(in.readAll().contains("laengerer"));
    // The first record starts behind the 32-byte check block.
    qint64 pos = 32;
    for (const QByteArray &t : texts) {
        auto rec = ReadMailRecord(in, pos, true, data->FolderPassword);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->text, t);
        EXPECT_EQ(rec->length, t.size());
        pos = rec->next;
    }
    EXPECT_EQ(pos, in.size());

    // The kept password serves the next operation without a prompt.
    ASSERT_TRUE(ResolveOrdnerFile(data.get(), encrypted, path));
    EXPECT_EQ(prompts, 1);
}

TEST_F(FolderFiles, WrongPasswordWorkerThreadAndHostileNames)
{
    ASSERT_TRUE(WritePasswordCheckFile(root + "Posteingang.msc", "geheim"));
    setFolderPasswordPrompt([] { return std::optional<FolderPasswordAnswer>(FolderPasswordAnswer{"falsch", true}); });
    // Set to true beforehand, so that the false expected below proves the failed call wrote it.
    bool encrypted = true;
    QString path;
    EXPECT_FALSE(ResolveOrdnerFile(data.get(), encrypted, path));
    EXPECT_FALSE(encrypted);
    EXPECT_TRUE(data->FolderPassword.isEmpty());
    const auto boxes = services->callsOf("msg");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Das Passwort ist falsch."));

    // A worker never opens the prompt: the operation fails.
    int prompts = 0;
    setFolderPasswordPrompt([&] { ++prompts; return std::optional<FolderPasswordAnswer>(); });
    bool result = true;
    // Joined at once, which keeps the captured locals alive and makes result readable without a
    // race. The wrong answer above left no password, so the worker has nothing to fall back on.
    std::thread([&] { bool e; QString p; result = ResolveOrdnerFile(data.get(), e, p); }).join();
    EXPECT_FALSE(result);
    EXPECT_EQ(prompts, 0);

    // Plain, IMAP and names leading out of the mail folder.
    std::unique_ptr<TOrdnerData> plain(NewOrdnerData());
    plain->sFileName = "Ablage";
    ASSERT_TRUE(ResolveOrdnerFile(plain.get(), encrypted, path));
    EXPECT_EQ(path, root + "Ablage.ms1");
    plain->sFileName = "Posteingang";
    // Posteingang.msc still exists from above, yet an IMAP folder resolves to the plain .ms1 file.
    plain->bImap = true;
    ASSERT_TRUE(ResolveOrdnerFile(plain.get(), encrypted, path));
    EXPECT_EQ(path, root + "Posteingang.ms1");
    for (const char *hostile : {"../ausserhalb", "../../etc/passwd", ""}) {
        plain->sFileName = QString::fromLatin1(hostile);
        EXPECT_FALSE(ResolveOrdnerFile(plain.get(), encrypted, path)) << hostile;
    }
}

TEST_F(FolderFiles, AppendPositionsAndSecondWriter)
{
    const QString path = root + "Ablage.ms1";
    EXPECT_EQ(AppendMailRecord(path, "eins\r\n", "K", nullptr, 0), 0);
    // The return value is where the record starts: 60 bytes of frame and 6 of text put the second
    // at 66 and the third at 132.
    EXPECT_EQ(AppendMailRecord(path, "zwei\r\n", "K", nullptr, 0), 66);
    auto writer = OpenOrdnerFileForAppend(path);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(OpenOrdnerFileForAppend(path)) << "a second writer is refused";
    EXPECT_EQ(services->callsOf("status").size(), 1);
    // While a writer is open, appending works by handing that writer in; opening the file again is
    // refused.
    EXPECT_EQ(AppendMailRecord(path, "drei\r\n", "K", writer.get(), 0), 132);
    writer.reset();
    EXPECT_TRUE(WaitForFolderFile(path));
    EXPECT_FALSE(WaitForFolderFile(root + "fehlt.ms1"));
}

TEST_F(FolderFiles, AppendPastTwoGigabytesIsRefused)
{
    QFile big(root + "Gross.ms1");
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    // Leaves exactly 100 bytes up to the largest signed 32-bit value. The first record takes 60 +
    // 40 and just fits; the next, 61 bytes long, must be refused whole.
    ASSERT_TRUE(big.resize(qint64(std::numeric_limits<qint32>::max()) - 100)); // sparse
    EXPECT_TRUE(WriteMailRecord(big, data.get(), QByteArray(40, 'x'), 0, "K", false));
    const qint64 size = big.size();
    EXPECT_FALSE(WriteMailRecord(big, data.get(), QByteArray(1, 'x'), 0, "K", false));
    EXPECT_EQ(big.size(), size) << "nothing written";
    big.close();
    QFile::remove(big.fileName());
}

// True while the thread sleeps in nanosleep, as its system call in /proc shows.
bool busyMarkWaiterSleeps(pid_t tid)
{
    // The thread has not stored its id yet.
    if (tid <= 0)
        return false;
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The first word is the number of the system call. For a thread that is not blocked the file
    // says "running", which converts to 0 and matches neither sleep call.
    const long number = f.readAll().split(' ').value(0).toLong();
    return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

TEST_F(FolderFiles, BusyMark)
{
    // Held by pointer so that the mark can be released at a chosen moment further down.
    auto holder = std::make_unique<OrdnerLock>(data.get());
    EXPECT_TRUE(holder->taken());
    EXPECT_EQ(holder->previous(), 0);
    {
        OrdnerLock nested(data.get()); // the holder's own nested work passes
        EXPECT_FALSE(nested.taken());
        EXPECT_EQ(nested.previous(), 1);
    }
    EXPECT_EQ(data->Busy.load(), 1) << "a nested caller does not release";

    std::atomic<bool> got{false};
    // -1 cannot be confused with the 0 or 1 that a lock reports.
    std::atomic<int> previous{-1};
    std::atomic<pid_t> secondTid{0};
    std::thread second([&] {
        // The kernel's thread id, as /proc uses it. It is stored before the lock is tried, since
        // the main thread needs it to watch the wait.
        secondTid = pid_t(::syscall(SYS_gettid));
        OrdnerLock lock(data.get());
        previous = lock.previous();
        got = lock.taken();
    });
    // The holder lets go only once the second thread sleeps in the lock's wait (the only sleep on its way):
    // released earlier, it would find the mark free.
    const int ceiling = scaledMs(30000);
    QDeadlineTimer deadline(ceiling);
    // Seen once is enough: the wait sleeps in short steps, so a second look may fall between two of them.
    bool sleeping = false;
    while (!(sleeping = busyMarkWaiterSleeps(secondTid.load())) && !got.load() && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(got.load()) << "the second thread waits";
    EXPECT_TRUE(sleeping)
        << timeoutText(ceiling, QStringLiteral("the second thread to wait for the mark")).toStdString();
    // Must come before the join: the second thread waits for this mark, and joining first would
    // block both.
    holder.reset();
    second.join();
    EXPECT_TRUE(got.load());
    // The second thread took the mark in the end but reports the 1 it found on arrival.
    EXPECT_EQ(previous.load(), 1);
    EXPECT_EQ(data->Busy.load(), 0);

    // Released also when the work fails.
    try {
        // The exception unwinds the block, and the lock's destructor clears the mark on the way
        // out.
        OrdnerLock lock(data.get());
        throw std::runtime_error("Fehler");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(data->Busy.load(), 0);
}

} // namespace
