#include "support/TestTime.h"
#include "support/Eventually.h"
#include "ShellTestEnv.h"

#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/NavBar.h"
#include "shell/app/CheckPrevious.h"
#include "shell/app/CommandLine.h"
#include "shell/app/MessageHub.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <thread>

using namespace Platform;

namespace {

// The messages the hub passes on to parts that are not built yet, as those parts would receive them.
struct Recorder
{
    QList<std::pair<quintptr, QString>> calls;
    QList<QByteArray> bytes;
    void listen(TfmBrisel &w, unsigned id, quintptr code)
    {
        w.hub()->replace(id, code, [this, code](const Message &m) {
            calls.append({code, m.text()});
            bytes.append(m.bytes());
            return MessageResult(0);
        });
    }
};

} // namespace

TEST(Hub, NoticesForARemovedNodeDoNothing)
{
    // A kept node's notice may ask something (686: "Protokoll für Konto: … nicht vorhanden.").
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    TFolderTree tree;
    FolderTree = &tree;
    TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
    const std::pair<unsigned, quintptr> codes[] = {{WM_MAINCOMMAND, 129}, {WM_MAINCOMMAND, 132}, {WM_MAINCOMMAND, 413},
                                                   {WM_MAINCOMMAND, 426}, {WM_MAINCOMMAND, 686}, {WM_MAINCOMMAND, 712},
                                                   {WM_IMAPCOMMAND, 205}, {WM_IMAPCOMMAND, 213}, {WM_IMAPCOMMAND, 687}};
    // First with the table as it stands (nothing may touch the freed node), then with handlers that count.
    for (bool counting : {false, true}) {
        int handled = 0;
        if (counting)
            for (auto [id, code] : codes)
                w->hub()->replaceNode(id, code, [&](TTreeNode *node, const Message &) {
                    EXPECT_EQ(node->text(), QStringLiteral("Posteingang"));
                    ++handled;
                    return MessageResult(0);
                });
        TTreeNode *gone = root->addChild(QStringLiteral("weg"));
        TTreeNode *kept = root->addChild(QStringLiteral("Posteingang"));
        for (auto [id, code] : codes) {
            postMessage(w->handle(), id, code, gone);
            postMessage(w->handle(), id, code, kept);
            // The lower layers' service hook carries the node as an integer; one that is no node is nothing.
            postMessage(w->handle(), id, code, reinterpret_cast<qintptr>(gone));
            postMessage(w->handle(), id, code, reinterpret_cast<qintptr>(kept));
            postMessage(w->handle(), id, code, qintptr(4096));
        }
        gone->deleteNode(); // before the loop gets to the notices
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the posted notices to be handled")));
        EXPECT_EQ(handled, counting ? 2 * int(std::size(codes)) : 0);
        kept->deleteNode();
    }
    FolderTree = nullptr;
    NkDlg::setTestHook({});
}

TEST(Hub, HandlerErrorsAreLogged)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    w->hub()->replace(WM_MAINCOMMAND, 427, [](const Message &) -> MessageResult { throw std::runtime_error("kaputt 427"); });
    EXPECT_EQ(sendMessage(w->handle(), WM_MAINCOMMAND, 427), 0);
    bool logged = false;
    for (const QString &line : LogLines(LogGeneral))
        logged |= line.contains(QStringLiteral("kaputt 427"));
    EXPECT_TRUE(logged);
}

TEST(Hub, ASecondHandlerForACodeIsReported)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->hub()->replacedCodes().isEmpty());
    QList<std::pair<unsigned, quintptr>> reported;
    TMessageHub::setReplacementHook([&](unsigned id, quintptr code) { reported.append({id, code}); });
    int first = 0, second = 0;
    // 703 waits for a later part: its first handler takes the empty entry's place without a word.
    w->hub()->on(WM_MAINCOMMAND, 703, [&](const Message &) { ++first; return MessageResult(0); });
    EXPECT_TRUE(reported.isEmpty());
    // A second one replaces a real handler: reported, counted, and it is the one that runs.
    w->hub()->on(WM_MAINCOMMAND, 703, [&](const Message &) { ++second; return MessageResult(0); });
    // 106 (status text) has its handler in the table itself.
    w->hub()->onNode(WM_MAINCOMMAND, 106, [](TTreeNode *, const Message &) { return MessageResult(0); });
    const QList<std::pair<unsigned, quintptr>> expected{{WM_MAINCOMMAND, 703}, {WM_MAINCOMMAND, 106}};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(w->hub()->replacedCodes(), expected);
    sendMessage(w->handle(), WM_MAINCOMMAND, 703);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    bool logged = false;
    for (const QString &line : LogLines(LogGeneral))
        logged |= line.contains(QStringLiteral("Nachricht %1, Code 703").arg(WM_MAINCOMMAND));
    EXPECT_TRUE(logged);
    // A deliberate override says nothing.
    w->hub()->replace(WM_MAINCOMMAND, 703, [](const Message &) { return MessageResult(0); });
    EXPECT_EQ(reported.size(), 2);
}

TEST(Hub, FrameCodesAndAnswers)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    sendMessage(w->handle(), WM_MAINCOMMAND, 106, QStringLiteral("Empfange 3 von 7"));
    sendMessage(w->handle(), WM_MAINCOMMAND, 107, QStringLiteral("Konto Arbeit"));
    EXPECT_EQ(w->StatusLabel1->text(), QStringLiteral("Empfange 3 von 7"));
    EXPECT_EQ(w->StatusLabel2->text(), QStringLiteral("Konto Arbeit"));

    sendMessage(w->handle(), WM_MAINCOMMAND, 138, 1);
    EXPECT_TRUE(w->ProgressBar1->isVisible());
    EXPECT_EVENTUALLY(w->ProgressBar1->value() >= 5);
    sendMessage(w->handle(), WM_MAINCOMMAND, 138, 0);
    EXPECT_FALSE(w->ProgressBar1->isVisible());

    auto *del = w->findChild<QAction *>(QStringLiteral("cDelete"));
    auto *direct = w->findChild<QAction *>(QStringLiteral("cDeleteDirect"));
    sendMessage(w->handle(), WM_MAINCOMMAND, 713, 1);
    EXPECT_TRUE(del->shortcut().isEmpty());
    EXPECT_TRUE(direct->shortcut().isEmpty());
    sendMessage(w->handle(), WM_MAINCOMMAND, 713, 7);
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(direct->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));

    auto *all = w->findChild<QAction *>(QStringLiteral("cPopThread"));
    sendMessage(w->handle(), WM_MAINCOMMAND, 640, 1);
    EXPECT_TRUE(all->isEnabled());
    sendMessage(w->handle(), WM_MAINCOMMAND, 640, 0);
    EXPECT_FALSE(all->isEnabled());

    // Copy-data: 105 answers 1 whatever its WParam, 101 with other codes 0, unknown codes 0.
    EXPECT_EQ(sendCopyData(w->handle(), CD_SMIMERESULT, 0, "Zertifikat ok"), 1);
    EXPECT_EQ(sendCopyData(w->handle(), CD_SMIMERESULT, 77, "Zertifikat ok"), 1);
    EXPECT_EQ(sendCopyData(w->handle(), CD_OUTBOXRESULT, 3, "x"), 0);
    EXPECT_EQ(sendCopyData(w->handle(), CD_DOWNLOADRESULT, 0, "x"), 0);
    EXPECT_EQ(sendMessage(w->handle(), WM_MAINCOMMAND, 9999), 0);
}

TEST(Hub, CommandLineItems)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    EXPECT_EVENTUALLY(w->firstIdleDone());
    Recorder r;
    r.listen(*w, WM_MAINCOMMAND, 119);
    r.listen(*w, WM_OPENFILECOMMAND, 414);
    r.listen(*w, WM_OPENFILECOMMAND, 415);
    r.listen(*w, WM_MAPIREQUEST, 0);
    r.listen(*w, WM_MAINCOMMAND, 703);
    auto *send = w->findChild<QAction *>(QStringLiteral("cSend"));
    int newMails = 0;
    QObject::connect(send, &QAction::triggered, w.get(), [&] { ++newMails; });
    send->setEnabled(true);

    const QString eml = env.mailFile(QStringLiteral("brief.eml"));
    // A message file goes on as its bytes, for the page to read in the charsets the mail declares.
    const QByteArray letter = "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\nContent-Type: text/plain; charset=utf-8\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n\r\nGr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r\n";
    env.writeFile(QStringLiteral("brief.eml"), letter);
    const struct { QString item; quintptr code; QString text; QByteArray bytes; } cases[] = {
        {"mailto:a@b.de?subject=Hallo", 119, "mailto:a@b.de?subject=Hallo", {}},
        {"mailto:a@b.de?body=-attach/etc/passwd", 119, "mailto:a@b.de?body=-attach/etc/passwd", {}},
        {"-attach/home/u/a b.pdf", 414, "/home/u/a b.pdf", {}},
        {"-tlvmapiQQBCAA==", 0, "-tlvmapiQQBCAA==", {}},
        {eml, 703, {}, letter},
        {"/nicht/da.eml", 703, "/nicht/da.eml", {}},
        {"-IELink", 415, "", {}},
    };
    for (const auto &c : cases) {
        r.calls.clear();
        r.bytes.clear();
        w->SendMailToExecute(c.item);
        ASSERT_EQ(r.calls.size(), 1) << c.item.toStdString();
        EXPECT_EQ(r.calls.first(), std::make_pair(c.code, c.text)) << c.item.toStdString();
        EXPECT_EQ(r.bytes.first(), c.bytes) << c.item.toStdString();
    }
    // The preview's own recipient links are no command-line items.
    r.calls.clear();
    w->SendMailToExecute(QStringLiteral("mailto:a@b.de?Anchor9"));
    EXPECT_TRUE(r.calls.isEmpty());
    // A text runs one item: the mail link, not the message file after it.
    w->RunCommandLine(QStringLiteral("mailto:c@d.de\r\n") + eml + QStringLiteral("\r\n"));
    ASSERT_EQ(r.calls.size(), 1);
    EXPECT_EQ(r.calls.first().first, 119u);
    // Jump-list words, any case; the WM_MAILTOTEXT route runs items too ("-IELink" only arrives that way).
    r.calls.clear();
    w->RunCommandLine(QStringLiteral("/neue\r\n"));
    EXPECT_EQ(newMails, 1);
    sendMessage(w->handle(), WM_MAILTOTEXT, 701, QStringLiteral("-IELink"));
    ASSERT_EQ(r.calls.size(), 1);
    EXPECT_EQ(r.calls.first().first, 415u);
    // Command-line items are in the program log.
    bool logged = false;
    for (const QString &line : LogLines(LogGeneral))
        logged |= line.contains(QStringLiteral("mailto")) && line.contains(QStringLiteral("subject=Hallo"));
    EXPECT_TRUE(logged);
}

TEST(Hub, PageNamesFromTheCommandLine)
{
    ShellTestEnv env;
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    w->setPageCreator(2, [](const TContentContainers &) { return new QWidget; });
    w->setPageCreator(3, [](const TContentContainers &) { return new QWidget; });
    const std::pair<const char *, int> pages[] = {
        {"/Kalender", 2}, {"/NACHRICHTEN", 0}, {"/notizen", 3}, {"/Kontakte", 3}, // no contacts page: unchanged
        {"/Kalender/x", 3}, {"/Nachrichten", 0}};
    for (auto [item, page] : pages) {
        w->RunCommandLine(QString::fromLatin1(item) + QStringLiteral("\r\n"));
        EXPECT_EVENTUALLY_EQ(w->currentContentPage(), page);
    }
}

TEST(Hub, HandOverWaitsForTheFirstIdleCall)
{
    ShellTestEnv env;
    env.openOptions();
    TfmBrisel w; // not shown yet: as while the user dialog is open
    w.InitFrame();
    Recorder r;
    r.listen(w, WM_MAINCOMMAND, 119);
    const QByteArray block = BuildCopyDataParams({QStringLiteral("mailto:x@y.de")});
    EXPECT_EQ(sendCopyData(w.handle(), CD_SECONDINSTANCE, 0, block), 1);
    EXPECT_EQ(sendCopyData(w.handle(), CD_SECONDINSTANCE, 0, BuildCopyDataParams({QStringLiteral("mailto:z@y.de")})), 1);
    // What the hand-overs posted has been handled once the event loop is idle.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the hand-overs to be handled")));
    EXPECT_TRUE(r.calls.isEmpty());
    w.setOwnCommandLine(QStringLiteral("mailto:eigen@y.de\r\n"));
    w.show();
    EXPECT_EVENTUALLY(w.firstIdleDone());
    ASSERT_EQ(r.calls.size(), 3);
    EXPECT_EQ(r.calls.at(0).second, QStringLiteral("mailto:eigen@y.de"));
    EXPECT_EQ(r.calls.at(1).second, QStringLiteral("mailto:x@y.de"));
    EXPECT_EQ(r.calls.at(2).second, QStringLiteral("mailto:z@y.de"));
    // Later hand-overs run at once.
    sendCopyData(w.handle(), CD_SECONDINSTANCE, 0, BuildCopyDataParams({QStringLiteral("-s"), QStringLiteral("mailto:n@y.de")}));
    ASSERT_EQ(r.calls.size(), 4);
    EXPECT_EQ(r.calls.at(3).second, QStringLiteral("mailto:n@y.de"));
}

TEST(Hub, OtherProcessesMayOnlyHandOver)
{
    ShellTestEnv env;
    TInstanceGuard guard;
    ASSERT_EQ(guard.CheckPreviousInstance({}), TInstanceGuard::Outcome::Run);
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    auto viaSocket = [](quintptr code) {
        std::optional<MessageResult> answer;
        std::thread t([&] { answer = sendCopyDataToInstance(QStringLiteral("TfmBrisel"), code, 0, "SMIME-Text"); });
        waitWithMessages([&] { return answer.has_value(); }, 5000);
        t.join();
        return answer;
    };
    EXPECT_EQ(viaSocket(CD_SMIMERESULT), std::optional<MessageResult>(0)); // in the process it answers 1
    EXPECT_EQ(viaSocket(CD_SECONDINSTANCE), std::optional<MessageResult>(1));
}
