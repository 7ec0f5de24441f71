// The start after sends that a kill or a full disk cut short, read from the boxes the started program
// shows: a message every reader got whose copy could not be filed is named once, as sent; readers whose
// copy's text went to the server without its answer are named as perhaps served, those whose copy never
// began as not served; an earlier copy that a newer one replaces is gone. The drafts and send journals are
// written here by hand, as a killed send leaves them.
#include "support/TestShots.h"
#include "support/TestTime.h"
#include "support/XFrame.h"
#include "support/XTestInput.h"
#include "core/CoreTestEnv.h"
#include "ShellRoadFixture.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "core/UnitStates.h"
#include "shell/app/ShellServices.h"
#include "shell/frame/TfmBrisel.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QAction>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QByteArray kId = "<start-1@tolvar.test>";
const char *const kAllSendChild = "TOLVAR_SENDSTART_CHILD";
const QByteArray kOptions = "[Hauptbenutzer]\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n";

// The draft the send stored: Bcc first, as the editor writes it; RFC 2047 subject, 8-bit body.
QByteArray draft(const QByteArray &id, const QByteArray &subject)
{
    return "Bcc: c@beispiel.test\r\nFrom: Anna <anna@tolvar.test>\r\nTo: =?UTF-8?Q?Bob_B=C3=A4cker?= <a@beispiel.test>\r\n"
           "Cc: b@beispiel.test\r\nSubject: " + subject + "\r\n" + (id.isEmpty() ? QByteArray() : "Message-ID: " + id + "\r\n")
        + "\r\nGr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r\n";
}

class SendStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        mails = base + QStringLiteral("/Mails/");
        ASSERT_TRUE(writeSingleUserRoot(base, kOptions));
        TFolderTree tree;
        addLocalFolders(tree);
        ASSERT_TRUE(SaveTreeToXml(&tree, mails + QStringLiteral("Folder7.xml")));
        NkDlg::setTestHook({});
    }
    void TearDown() override { leaveStartedProgram(); }

    // Appends a record to a folder file; its position.
    qint32 store(const QString &folder, const QByteArray &text)
    {
        auto file = OpenOrdnerFileForAppend(mails + folder + QStringLiteral(".ms1"));
        EXPECT_TRUE(file);
        if (!file)
            return -1;
        const qint32 position = qint32(file->size());
        EXPECT_TRUE(WriteMailRecord(*file, nullptr, text, 0, QStringLiteral("Versand"), false));
        return position;
    }
    // The journal of the message with that Message-ID, named as the program names it.
    void journal(const QByteArray &id, const QByteArray &bytes)
    {
        const QString name = QStringLiteral("sendjournal-%1.sdj")
                                 .arg(QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(24)));
        QFile f(mails + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList journals() const { return QDir(mails).entryList({QStringLiteral("sendjournal-*")}, QDir::Files); }

    // Starts the program as main() does and takes every box it shows until the start has settled: the box's
    // first line and the rest as it shows them, each whole, answered with "OK".
    QStringList start(TfmBrisel &w)
    {
        QStringList said;
        QTimer boxes;
        boxes.setInterval(10);
        QObject::connect(&boxes, &QTimer::timeout, [&said] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || box->objectName() != QLatin1String("NkDlgTaskDialog") || !box->isVisible())
                return;
            auto *instruction = box->findChild<QLabel *>(QStringLiteral("lblInstruction"));
            auto *content = box->findChild<QLabel *>(QStringLiteral("lblContent"));
            said << (instruction ? instruction->text() : QString())
                        + (content && !content->text().isEmpty() ? u'\n' + content->text() : QString());
            // Read whole: the text is not cut at its ends.
            if (content) {
                EXPECT_GE(content->height(), content->heightForWidth(content->width())) << content->text().toStdString();
            }
            box->grab().save(TestShots::path(QStringLiteral("sendstart-%1.png").arg(said.size())));
            if (auto *ok = box->findChild<QPushButton *>(QStringLiteral("btnOK")))
                ok->click();
        });
        boxes.start();
        EXPECT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
        w.show();
        EXPECT_TRUE(waitScaled([&w] { return w.firstIdleDone(); }, 20000, QStringLiteral("the start's first idle call")));
        return said;
    }
    static size_t live(TTreeNode *node)
    {
        TMailIndex *index = node && node->data() ? MailIndexOf(node->data()) : nullptr;
        return index ? index->liveRecords().size() : 0;
    }

    CoreTestEnv core;
    ScopedShellServices services; // as main() installs them
    QString base, mails;
};

const QString kUnsentHead = QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:");
const QString kUnsentTail =
    QStringLiteral("\"Senden\" schickt eine solche Nachricht nur an die Empfänger, die sie noch nicht erhalten haben.");

} // namespace

// Every reader got it and "gesendete Mails" cannot take the copy: said once, as sent; not again as sent
// in part. The draft stays for the next start to file.
TEST_F(SendStart, AMessageEveryReaderGotIsNamedOnceAsSent)
{
    store(QStringLiteral("Entwurf"), draft(kId, "=?UTF-8?B?w5xiZXJnYWJl?="));
    journal(kId, "+ c@beispiel.test\n+ a@beispiel.test\n+ b@beispiel.test\n");
    ASSERT_TRUE(QDir().mkpath(mails + QStringLiteral("gesendete Mails.ms1"))) << "a folder where the folder file should be";
    TfmBrisel w;
    const QStringList said = start(w);
    EXPECT_EQ(said, QStringList{QStringLiteral("Die Nachricht \"Übergabe\" wurde versendet, konnte aber nicht unter \"gesendete "
                                               "Mails\" gespeichert werden.\nSie bleibt unter \"Entwurf\" und wird nicht noch "
                                               "einmal gesendet.")});
    EXPECT_EQ(live(NodeDrafts), 1u);
    EXPECT_EQ(journals().size(), 1);
    w.SkipCloseConfirm = true;
    EXPECT_TRUE(w.close());
}

// Killed inside DATA of the first copy (encrypted with Bcc: the Bcc reader's copy comes second): the To and
// Cc readers may have it, the Bcc reader does not.
TEST_F(SendStart, ReadersWhoseCopyWentWithoutAnAnswerMayHaveIt)
{
    store(QStringLiteral("Entwurf"), draft(kId, "=?UTF-8?B?w5xiZXJnYWJl?="));
    journal(kId, "- c@beispiel.test\n? a@beispiel.test\n? b@beispiel.test\n");
    TfmBrisel w;
    const QStringList said = start(w);
    EXPECT_EQ(said, QStringList{kUnsentHead + u'\n'
                                + QStringLiteral("Die Nachricht \"Übergabe\" war für a@beispiel.test, b@beispiel.test schon ganz "
                                                 "beim Server, als das Programm endete; ob er sie angenommen hat, ist nicht "
                                                 "bekannt. Diese Empfänger haben sie vielleicht schon, und \"Senden\" kann sie ein "
                                                 "zweites Mal erreichen. Nicht gesendet wurde sie an: c@beispiel.test. Sie liegt "
                                                 "unter \"Entwurf\".\n")
                                + kUnsentTail});
    EXPECT_EQ(live(NodeDrafts), 1u);
    w.SkipCloseConfirm = true;
    EXPECT_TRUE(w.close());
}

// Killed after "Senden" stored the new copy and before the editor's earlier copy went: the start keeps the
// new one only and names the send; a journal written in the older form ("- " lines) still counts.
TEST_F(SendStart, TheEarlierCopyGoesAndTheSendIsNamed)
{
    const qint32 earlier = store(QStringLiteral("Entwurf"), draft(QByteArray(), "Alte Fassung"));
    store(QStringLiteral("Entwurf"), draft(kId, "=?UTF-8?B?w5xiZXJnYWJl?="));
    journal(kId, "= " + QByteArray::number(earlier) + " - Entwurf\n- c@beispiel.test\n- a@beispiel.test\n- b@beispiel.test\n");
    TfmBrisel w;
    const QStringList said = start(w);
    EXPECT_EQ(said, QStringList{kUnsentHead + u'\n'
                                + QStringLiteral("Die Nachricht \"Übergabe\" wurde nicht gesendet; sie liegt unter \"Entwurf\".\n")
                                + kUnsentTail});
    ASSERT_EQ(live(NodeDrafts), 1u);
    const QByteArray kept = ReadMailTextLocked(NodeDrafts->data(), MailIndexOf(NodeDrafts->data())->liveRecords()[0].position);
    EXPECT_TRUE(kept.contains("Message-ID: " + kId)) << kept.toStdString();
    w.SkipCloseConfirm = true;
    EXPECT_TRUE(w.close());
}

// The child of EveryMessageARunLeftIsNamed: the program started on the parent's mail folder, "Alle
// senden" to the parent's SMTP port, held until the parent kills it.
TEST_F(SendStart, AllSendChild)
{
    const QStringList args = qEnvironmentVariable(kAllSendChild).split(u'|');
    if (args.size() != 2)
        GTEST_SKIP() << "started by SendStart.EveryMessageARunLeftIsNamed only";
    ASSERT_TRUE(writeSingleUserRoot(args[0], kOptions));
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    w.show();
    ASSERT_TRUE(waitScaled([&w] { return w.firstIdleDone(); }, 20000, QStringLiteral("the start's first idle call")));
    TKonto k;
    k.AccountName = QStringLiteral("Versand");
    k.Address = QStringLiteral("anna@tolvar.test");
    k.Username = QStringLiteral("anna");
    k.Password = QStringLiteral("geheim");
    k.HostSMTP = QStringLiteral("127.0.0.1");
    k.HostSMTPPort = args[1];
    Konten = {k};
    States.TestOnline = false;
    auto *all = w.findChild<QAction *>(QStringLiteral("cSendMailOutAll"));
    ASSERT_TRUE(all && all->isEnabled());
    all->trigger();
    waitScaled([] { return false; }, 120000);
    ADD_FAILURE() << "the parent did not end the run";
}

// "Alle senden" over three outbox messages, the first held by an SMTP server that takes the connection and
// never answers (a listening socket that never speaks), and the program killed (SIGKILL) there: before the
// first message's answer the two others have their journals on the disk, each listing its readers as not
// served; the next start names all three as not sent, and the outbox still holds them.
TEST_F(SendStart, EveryMessageARunLeftIsNamed)
{
    if (qEnvironmentVariableIsSet(kAllSendChild))
        GTEST_SKIP();
    const QByteArray ids[] = {"<alle-1@tolvar.test>", "<alle-2@tolvar.test>", "<alle-3@tolvar.test>"};
    const QByteArray subjects[] = {"=?ISO-8859-1?Q?Pr=FCfbericht?=", "Rechnung", "=?UTF-8?B?w5xiZXJnYWJl?="};
    for (int i = 0; i < 3; ++i)
        store(QStringLiteral("Postausgang"), draft(ids[i], subjects[i]));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *c = silent.nextPendingConnection())
            held.emplace_back(c);
    });
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kAllSendChild), base + u'|' + QString::number(silent.serverPort()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SendStart.AllSendChild")});
    ASSERT_TRUE(child.waitForStarted());
    const auto killChild = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(-1);
        }
    });
    // The journal of each message as the disk holds it: its lines, sorted.
    const auto onDisk = [this](const QByteArray &id) {
        QFile f(mails + QStringLiteral("sendjournal-%1.sdj")
                            .arg(QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(24))));
        if (!f.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const QList<QByteArray> notServed = {"- a@beispiel.test", "- b@beispiel.test", "- c@beispiel.test"};
    ASSERT_TRUE(waitScaled([&] { return !held.empty(); }, 60000, QStringLiteral("the first message's connection")));
    const bool listed = waitScaled([&] {
        return held.size() == 1 && onDisk(ids[0]) == notServed && onDisk(ids[1]) == notServed && onDisk(ids[2]) == notServed;
    }, 20000);
    EXPECT_TRUE(listed) << "connections " << held.size() << "; journals " << onDisk(ids[0]).join('|').constData() << " / "
                        << onDisk(ids[1]).join('|').constData() << " / " << onDisk(ids[2]).join('|').constData();
    EXPECT_EQ(held.size(), 1u) << "the first message had an answer before the check";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(scaledMs(30000)));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    TfmBrisel w;
    const QStringList said = start(w);
    EXPECT_EQ(said, QStringList{kUnsentHead + u'\n'
                                + QStringLiteral("Die Nachricht \"Prüfbericht\" wurde nicht gesendet; sie liegt unter \"Postausgang\".\n"
                                                 "Die Nachricht \"Rechnung\" wurde nicht gesendet; sie liegt unter \"Postausgang\".\n"
                                                 "Die Nachricht \"Übergabe\" wurde nicht gesendet; sie liegt unter \"Postausgang\".\n")
                                + kUnsentTail});
    EXPECT_EQ(live(NodeOutbox), 3u);
    EXPECT_EQ(journals().size(), 3);
    w.SkipCloseConfirm = true;
    EXPECT_TRUE(w.close());
}

// Dozens of messages left unsent, on a small screen under a window manager: the box lies on the screen with
// its title bar, its "OK" takes a real click, and its whole text can be read by scrolling.
TEST_F(SendStart, ABoxForDozensOfMessagesStaysOnTheScreenAndScrolls)
{
    XTestInput input;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !input.ok() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs a real X screen, X input (XTEST) and a window manager";
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "<viele-" + QByteArray::number(i) + "@tolvar.test>";
        store(QStringLiteral("Postausgang"), draft(id, "=?UTF-8?Q?Pr=C3=BCfbericht_Nr=2E_?=" + QByteArray::number(i + 1)));
        journal(id, "- c@beispiel.test\n- a@beispiel.test\n- b@beispiel.test\n");
    }
    TfmBrisel w;
    bool seen = false, clicked = false;
    QTimer boxes;
    boxes.setInterval(10);
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (seen || !box || box->objectName() != QLatin1String("NkDlgTaskDialog") || !box->isVisible())
            return;
        seen = true;
        boxes.stop();
        const QString id = QString::number(box->winId());
        QRect frame;
        EXPECT_TRUE(waitScaled([&] { return (frame = XFrame::managedFrame(id)).isValid(); }, 10000,
                               QStringLiteral("the window manager's frame of the box")));
        const QRect screen = box->screen()->geometry();
        EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
                                            << frame.height() << " on a screen of " << screen.width() << 'x' << screen.height();
        auto *content = box->findChild<QLabel *>(QStringLiteral("lblContent"));
        auto *area = box->findChild<QScrollArea *>();
        EXPECT_TRUE(content && content->text().count(QStringLiteral("Prüfbericht Nr. ")) == count);
        EXPECT_TRUE(area && content && area->isAncestorOf(content)) << "the text is not in a scroll area";
        if (area && content) {
            // Every line reaches the view at some position of the scroll bar.
            EXPECT_GE(content->height(), content->heightForWidth(content->width()));
            QScrollBar *bar = area->verticalScrollBar();
            EXPECT_TRUE(bar->isVisible());
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            const QPoint bottom = content->mapTo(area->viewport(), QPoint(0, content->height()));
            EXPECT_LE(bottom.y(), area->viewport()->height()) << "the text's end cannot be scrolled into view";
        }
        box->grab().save(TestShots::path(QStringLiteral("sendstart-many.png")));
        if (auto *ok = box->findChild<QPushButton *>(QStringLiteral("btnOK"))) {
            input.click(ok->mapToGlobal(ok->rect().center()));
            clicked = waitScaled([&] { return !box->isVisible(); }, 5000, QStringLiteral("the box to close on the click"));
            if (!clicked)
                ok->click();
        }
    });
    boxes.start();
    EXPECT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    w.show();
    EXPECT_TRUE(waitScaled([&w] { return w.firstIdleDone(); }, 20000, QStringLiteral("the start's first idle call")));
    EXPECT_TRUE(seen) << "no box";
    EXPECT_TRUE(clicked) << "\"OK\" took no click";
    w.SkipCloseConfirm = true;
    EXPECT_TRUE(w.close());
}
