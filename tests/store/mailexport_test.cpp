// Export of messages, the mbox file checked with Python's mailbox module.
#include "support/TestTime.h"
#include "store/MailExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison with an expected content
// fails visibly instead of passing for an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE returns from this helper alone: the test that called it goes on after a failed open,
// with the failure recorded.
void exportWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QList<TMBOXLocalFile> sample()
{
    // Each body tries another case of "From" quoting. ">>From" and the last bare "From" have no
    // space after the word, so the reading script would not take a ">" away from them: the export
    // must leave those lines as they are.
    const QByteArray bodies[] = {"From x\r\n", "from y\r\n", ">From z\r\n", ">>From\r\n", "Ende\r\n\r\nFrom\r\n"};
    QList<TMBOXLocalFile> list;
    int i = 0;
    for (const QByteArray &body : bodies) {
        const QByteArray text = "Message-ID: <e" + QByteArray::number(i) + "@test>\r\nSubject: Betreff\r\n\r\n" + body;
        list.append({QStringLiteral("Betreff"), text, QDateTime(QDate(2026, 12, 13), QTime(18, 20, 1), Qt::UTC)});
        ++i;
    }
    return list;
}

// Python's view of an mbox file: the messages' ids and bytes, ">From" quoting undone as mboxrd does.
QJsonArray readWithPython(const QString &path)
{
    QProcess python;
    // The pattern takes one ">" off a quoted line: ">From x" becomes "From x", ">>From z" becomes
    // ">From z". The bytes travel as base64 because JSON text could not carry them unchanged.
    static const char *const script = R"py(
import base64, json, mailbox, re, sys
box = mailbox.mbox(sys.argv[1], create=False)
out = []
for key in box.keys():
    raw = box.get_bytes(key)
    if raw.endswith(b"\r\n\r\n"):
        raw = raw[:-2]  # the empty line before the next separator
    raw = re.sub(rb"(?m)^>(>*From )", rb"\1", raw)
    out.append({"id": box.get_message(key)["Message-ID"], "bytes": base64.b64encode(raw).decode()})
print(json.dumps(out))
)py";
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    EXPECT_TRUE(finishProcess(python, {}, 20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

TEST(MailExport, AnMboxFileThatPythonReadsBackWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Export");
    QDir().mkpath(target);
    exportWriteFile(target + "/Posteingang.mbx", "an older export\r\n");
    const QList<TMBOXLocalFile> list = sample();
    const MailExport::Result result = MailExport::ExportMessages(list, MailExport::Mbx, target, QStringLiteral("Posteingang"));
    EXPECT_FALSE(result.failed);
    // Five messages give one file under the plain name, although that name was taken: an mbox
    // export replaces the older file and does not number the new one.
    ASSERT_EQ(result.files, QStringList{target + "/Posteingang.mbx"});
    EXPECT_TRUE(fileBytes(result.files[0]).startsWith("From - Sun, 13 Dec 2026 "));

    const QJsonArray back = readWithPython(result.files[0]);
    ASSERT_EQ(back.size(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].toObject()["id"].toString(), QStringLiteral("<e%1@test>").arg(i));
        EXPECT_EQ(QByteArray::fromBase64(back[i].toObject()["bytes"].toString().toLatin1()), list[i].Lines);
    }
}

TEST(MailExport, AFailedMboxExportKeepsTheOlderFile)
{
    QTemporaryDir dir;
    // The older file has 12 + 1000 + 2 = 1014 bytes, which fits under the limit of 1500 set below.
    // The new export needs at least 20 * 216 = 4320 bytes, so its writing breaks off partway.
    const QByteArray older = QByteArray("From - old\r\n") + QByteArray(1000, 'a') + "\r\n";
    exportWriteFile(dir.filePath("Posteingang.mbx"), older);
    QList<TMBOXLocalFile> list;
    for (int i = 0; i < 20; ++i)
        list.append({QStringLiteral("x"), QByteArray("Subject: x\r\n\r\n") + QByteArray(200, 'b') + "\r\n", QDateTime::currentDateTime()});
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error that the export can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // The soft limit alone is lowered, so the process may raise it again afterwards. It holds for
    // the whole process and is therefore put back before the expectations run.
    limit.rlim_cur = 1500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const MailExport::Result result = MailExport::ExportMessages(list, MailExport::Mbx, dir.path(), QStringLiteral("Posteingang"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(fileBytes(dir.filePath("Posteingang.mbx")), older);
    // Hidden files are listed too, so a temporary file left behind by the failed export would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Posteingang.mbx"});
}

TEST(MailExport, OneFilePerMessageUnderSafeNewNames)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out");
    QDir().mkpath(target);
    exportWriteFile(target + "/Gleich.txt", "vorher");
    // 300 characters make 600 bytes in UTF-8, far over the 255 bytes a file name may have on the
    // usual Linux file systems.
    const QString longSubject = QString(300, QChar(0x00E4)); // two bytes each in a file name
    const QList<TMBOXLocalFile> list = {
        {QStringLiteral("Gleich"), "a\r\n", {}},
        {QStringLiteral("Gleich"), "b\r\n", {}},
        {QString(), "c\r\n", {}},
        {QStringLiteral("../../oben\tweg"), "d\r\n", {}},
        {QStringLiteral("a/b:c*d?e\"f<g>h|i"), "e\r\n", {}},
        {QStringLiteral("?"), "f\r\n", {}},
        {longSubject, "g\r\n", {}},
    };
    const MailExport::Result result = MailExport::ExportMessages(list, MailExport::Txt, target, QString());
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(result.files.size(), list.size());
    const QString expected[] = {"Gleich(1).txt", "Gleich(2).txt", "Kein Betreff.txt", "....obenweg.txt", "abcdefghi.txt",
                                ".txt"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(result.files[i], target + u'/' + expected[i]);
        EXPECT_EQ(fileBytes(result.files[i]), list[i].Lines);
    }
    EXPECT_EQ(fileBytes(target + "/Gleich.txt"), QByteArray("vorher"));
    // The long name is cut at whole characters within 255 bytes.
    const QByteArray longName = QFile::encodeName(QFileInfo(result.files[6]).fileName());
    EXPECT_LE(longName.size(), 255);
    EXPECT_TRUE(longName.endsWith(".txt"));
    // Half a character at the cut would decode to the replacement character, which encodes to
    // other bytes, so the round trip would differ.
    EXPECT_EQ(QString::fromUtf8(longName).toUtf8(), longName);
    EXPECT_EQ(longName.size() % 2, 0); // 2-byte characters and ".txt"
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()); // nothing outside the folder

    // The number depends on the whole file name: three "Gleich" files with .txt exist by now, yet
    // "Gleich.eml" is free and gets no number.
    const MailExport::Result eml = MailExport::ExportMessages({list[0]}, MailExport::Eml, target, QString());
    EXPECT_EQ(eml.files, QStringList{target + "/Gleich.eml"});
}
