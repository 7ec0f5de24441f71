// The whole road of a message, as a user takes it, against the test servers: the program starts with a
// POP3 and an IMAP account from its accounts file, "Alle empfangen" lists both accounts in the receive
// window and the new mail in bold; a POP3 message clicked in the list shows in the preview and is read
// in its folder file; the IMAP mailbox lists its messages without local copies, one clicked is fetched,
// shown and \Seen on the server (offline, or gone from the server, a notice says so); the outbox goes
// out and its copy lies in "gesendete Mails".
// The folder files and the server are read by Python, apart from the program's own code.
#include "support/TestTime.h"
#include "RoadWebFixture.h"
#include "shell/frame/web/PreviewInstall.h"
#include "shell/actions/web/ViewerCommands.h"
#include "shell/pages/web/MessagePages.h"

#include <QScopeGuard>

#include <QMenu>
#include <QTimer>

namespace {

// Subjects of the messages of the user's INBOX that carry \Seen, asked with a session of its own.
QStringList seenOnServer(const TestServers::Info *srv, const QString &user)
{
    static const QString code = QStringLiteral(R"(
m.select('INBOX', readonly=True)
out = []
for num in m.search(None, 'SEEN')[1][0].split():
    data = m.fetch(num, '(BODY.PEEK[HEADER.FIELDS (SUBJECT)])')[1][0][1]
    out.append(email.message_from_bytes(data)['Subject'])
m.logout()
print('\n'.join(sorted(out)))
)");
    const QString out = imapPython(srv->address, user, srv->password, code);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

// Deletes the user's INBOX messages of that subject with a session of its own; how many went.
int deleteOnServer(const TestServers::Info *srv, const QString &user, const QString &subject)
{
    static const QString code = QStringLiteral(R"(
m.select('INBOX')
nums = m.search(None, 'SUBJECT', '"%s"' % sys.argv[4])[1][0].split()
for num in nums:
    m.store(num, '+FLAGS', '\\Deleted')
m.expunge()
m.logout()
print(len(nums))
)");
    return imapPython(srv->address, user, srv->password, code, {subject}).toInt();
}

class Road : public RoadWebFixture
{
};

} // namespace

TEST_F(Road, ReceiveReadFetchAndSendFromTheMainWindow)
{
    SERVERS_OR_SKIP();
    const QString popUser = TestServers::reserveUser(), imapUser = TestServers::reserveUser();
    ASSERT_FALSE(popUser.isEmpty() || imapUser.isEmpty());
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(popUser, mail(popUser + "@tolvar.test", "Neu POP " + QByteArray::number(i),
                                                          "Hallo aus dem Postfach " + QByteArray::number(i))));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser + "@tolvar.test", "Neu IMAP " + QByteArray::number(i),
                                                           "Gruss vom Server " + QByteArray::number(i))));
    writeAccountsAndTree(popUser, imapUser);

    // The start, as the program makes it, and "Alle empfangen": both accounts in the receive window, the
    // POP3 mail listed in bold.
    TTreeNode *mailbox = nullptr;
    ASSERT_NO_FATAL_FAILURE(startAndReceiveAll(mailbox));
    ASSERT_EQ(Konten.size(), 2u);
    ASSERT_TRUE(NodeInbox && NodeOutbox && NodeSent);
    QStringList accounts;
    for (int i = 0; i < fmMainReceiptWindow->AdvLVReceipt->topLevelItemCount(); ++i)
        accounts << fmMainReceiptWindow->AdvLVReceipt->topLevelItem(i)->text(0);
    EXPECT_EQ(accounts, (QStringList{"Privat", "Imap Konto"}));
    // The empty inbox gave way to "Ablage" before the run; the user goes back to it.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 2; }, 5000)) << listed().join(u'|').toStdString();
    EXPECT_EQ(listed(), (QStringList{"*Neu POP 1", "*Neu POP 2"}));

    // A POP3 message clicked: its text in the preview, read in the folder file at once, the other not.
    ASSERT_TRUE(clickRow(QStringLiteral("Neu POP 2")));
    EXPECT_TRUE(showsText(QStringLiteral("Hallo aus dem Postfach 2"))) << shownText().toStdString();
    EXPECT_EQ(folderRecords(GetFolderFilePath(NodeInbox)), (QStringList{"0 Neu POP 1", "1 Neu POP 2"}));
    EXPECT_EQ(listed(), (QStringList{"*Neu POP 1", "Neu POP 2"}));

    // The IMAP mailbox, synchronised by the run: its messages listed, none held locally yet.
    ASSERT_TRUE(w->treePane()->selectNode(mailbox));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 3; }, 20000)) << listed().join(u'|').toStdString();
    EXPECT_EQ(listed(), (QStringList{"*Neu IMAP 1", "*Neu IMAP 2", "*Neu IMAP 3"}));
    EXPECT_TRUE(folderRecords(GetFolderFilePath(mailbox)).isEmpty());
    TIMAPConnection *c = OrdnerDataOf(GetRootNode(mailbox))->Connection;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));

    // Offline, a message without a local copy says so and stays unread.
    SetSystemOnlineOverride(false);
    ASSERT_TRUE(clickRow(QStringLiteral("Neu IMAP 2")));
    EXPECT_TRUE(showsText(QStringLiteral("Diese Nachricht steht lokal nicht zur Verfügung."))) << shownText().toStdString();
    SetSystemOnlineOverride(std::nullopt);

    // One clicked and, before it came, another: the other is fetched and shown, \Seen on the server
    // (and only there), read in the cache file; the first one is held locally, still unread.
    ASSERT_TRUE(clickRow(QStringLiteral("Neu IMAP 3")));
    ASSERT_TRUE(clickRow(QStringLiteral("Neu IMAP 1")));
    ASSERT_TRUE(waitScaled([this] { return w->Preview->EWBText->property("tag").toInt() > 0; }, 15000));
    EXPECT_TRUE(showsText(QStringLiteral("Gruss vom Server 1"))) << shownText().toStdString();
    QStringList seen;
    waitScaled([&] { return !(seen = seenOnServer(srv, imapUser)).isEmpty(); }, 10000);
    EXPECT_EQ(seen, QStringList{QStringLiteral("Neu IMAP 1")});
    EXPECT_EQ(folderRecords(GetFolderFilePath(mailbox)), (QStringList{"0 Neu IMAP 3", "1 Neu IMAP 1"}));
    EXPECT_EQ(listed(), (QStringList{"*Neu IMAP 2", "*Neu IMAP 3", "Neu IMAP 1"}));

    // The one held locally shows at once, without a second copy, and is marked on the server too.
    ASSERT_TRUE(clickRow(QStringLiteral("Neu IMAP 3")));
    EXPECT_TRUE(showsText(QStringLiteral("Gruss vom Server 3"))) << shownText().toStdString();
    waitScaled([&] { return (seen = seenOnServer(srv, imapUser)).size() == 2; }, 10000);
    EXPECT_EQ(seen, (QStringList{"Neu IMAP 1", "Neu IMAP 3"}));
    // The cache file gets the byte with the store's result.
    const QStringList cached{"1 Neu IMAP 1", "1 Neu IMAP 3"};
    waitScaled([&] { return folderRecords(GetFolderFilePath(mailbox)) == cached; }, 5000);
    EXPECT_EQ(folderRecords(GetFolderFilePath(mailbox)), cached);

    // One gone from the server meanwhile: the notice with the link that takes it out of the list.
    ASSERT_EQ(deleteOnServer(srv, imapUser, QStringLiteral("Neu IMAP 2")), 1);
    ASSERT_TRUE(clickRow(QStringLiteral("Neu IMAP 2")));
    ASSERT_TRUE(waitScaled([this] { return w->Preview->notice() == PreviewNotice::MissingOnServer; }, 15000));
    // The notice's page is shown once its load has ended.
    QString gone;
    ASSERT_TRUE(waitScaled(
        [&] { return (gone = shownText()).contains(QStringLiteral("Diese Nachricht ist nicht auf dem Server vorhanden.")); },
        15000, QStringLiteral("the notice that the message is not on the server")))
        << gone.toStdString();
    EXPECT_TRUE(gone.contains(QStringLiteral("Eintrag aus Nachrichtenliste entfernen"))) << gone.toStdString();
    EXPECT_EQ(seenOnServer(srv, imapUser), (QStringList{"Neu IMAP 1", "Neu IMAP 3"}));

    // "Alle senden": the outbox goes out and its copy is listed in "gesendete Mails".
    const QString to = TestServers::uniqueRecipient(QStringLiteral("strasse"));
    AddMailToOrdner(OrdnerDataOf(NodeOutbox), mail(to, "Neu Antwort", "Auf dem Weg"), QStringLiteral("Privat"), 0, nullptr, 0);
    action("cSendMailOutAll")->trigger();
    ASSERT_TRUE(waitScaled([] { return SharpSMTPThreadRunning.load() == 0; }, 30000));
    ASSERT_TRUE(waitScaled([] { return !folderRecords(GetFolderFilePath(NodeSent)).isEmpty(); }, 10000))
        << "outbox: " << folderRecords(GetFolderFilePath(NodeOutbox)).join(u'|').toStdString();
    EXPECT_EQ(TestServers::receivedMails(to).size(), 1);
    EXPECT_TRUE(folderRecords(GetFolderFilePath(NodeOutbox)).isEmpty());
    ASSERT_TRUE(w->treePane()->selectNode(NodeSent));
    ASSERT_TRUE(waitScaled([this] { return rows().contains(QStringLiteral("Neu Antwort")); }, 5000))
        << listed().join(u'|').toStdString();

    // A look at the window with a message shown.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(clickRow(QStringLiteral("Neu POP 1")));
    EXPECT_TRUE(showsText(QStringLiteral("Hallo aus dem Postfach 1")));
    if (const QByteArray shot = qgetenv("TOLVAR_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(scaledMs(500)); // the views paint their last frame
        w->grab().save(QString::fromLocal8Bit(shot));
    }
}

// The message's popup ends with the window's "Beenden": in the started program it closes as the close
// button does, so "Wollen Sie das Programm beenden?" comes first and "Nein" keeps the program open.
TEST_F(Road, ThePreviewPopupsBeendenAsksAsTheCloseButtonDoes)
{
    SERVERS_OR_SKIP();
    const QString popUser = TestServers::reserveUser(), imapUser = TestServers::reserveUser();
    ASSERT_FALSE(popUser.isEmpty() || imapUser.isEmpty());
    writeAccountsAndTree(popUser, imapUser);
    w = std::make_unique<TfmBrisel>();
    ASSERT_TRUE(startProgram(*w, {1200, 800}));
    ASSERT_TRUE(InstallPreviewPane(w.get()));
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), mail(QStringLiteral("b@tolvar.test"), "Neu Ende", "Ein Text."),
                              QStringLiteral("Lokal"), 0, nullptr, 1),
              0);
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(clickRow(QStringLiteral("Neu Ende")));
    ASSERT_TRUE(showsText(QStringLiteral("Ein Text.")));

    const bool askBefore = States.AskClose;
    States.AskClose = true;
    w->SkipCloseConfirm = false;
    QStringList asked;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        asked << q.text;
        return DialogAnswer{mrNo, false, {}};
    });
    TPreviewPane *pane = w->Preview;
    auto *view = qobject_cast<Platform::WebView *>(pane->pctext->currentWidget());
    ASSERT_TRUE(view);
    QString last;
    QTimer::singleShot(0, [&] {
        QAction *end = pane->PMBody->actions().last();
        last = end->text();
        if (const QString folder = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !folder.isEmpty())
            pane->PMBody->grab().save(QDir(folder).filePath(QStringLiteral("messagepopup.png")));
        pane->PMBody->close();
        end->trigger();
    });
    emit view->customContextMenuRequested(view->rect().center());
    const bool came = waitScaled([&] { return !last.isEmpty(); }, 5000, QStringLiteral("the message's popup"));
    States.AskClose = askBefore;
    w->SkipCloseConfirm = true;
    ASSERT_TRUE(came);
    EXPECT_EQ(last, QStringLiteral("Beenden"));
    ASSERT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Wollen Sie das Programm beenden?"))) << asked[0].toStdString();
    EXPECT_TRUE(w->isVisible());
}

// With the preview switched off, a double click on a mailbox message without a local copy marks it
// \Seen on the server at once and fetches it; once it is held, a double click opens it in a page.
TEST_F(Road, MailboxMessageOpenedInAPageIsSeenAtOnce)
{
    SERVERS_OR_SKIP();
    const QString popUser = TestServers::reserveUser(), imapUser = TestServers::reserveUser();
    ASSERT_FALSE(popUser.isEmpty() || imapUser.isEmpty());
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(TestServers::putMessage(imapUser, mail(imapUser + "@tolvar.test", "Neu IMAP " + QByteArray::number(i),
                                                           "Gruss vom Server " + QByteArray::number(i))));
    writeAccountsAndTree(popUser, imapUser);
    TTreeNode *mailbox = nullptr;
    ASSERT_NO_FATAL_FAILURE(startAndReceiveAll(mailbox));
    InstallMessagePages(w.get());
    InstallViewerCommands(w.get());
    ASSERT_TRUE(w->treePane()->selectNode(mailbox));
    ASSERT_TRUE(waitScaled([this] { return listed().size() == 2; }, 20000)) << listed().join(u'|').toStdString();
    TIMAPConnection *c = OrdnerDataOf(GetRootNode(mailbox))->Connection;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));

    const auto previewBack = qScopeGuard([preview = States.PreviewWindow] { States.PreviewWindow = preview; });
    States.PreviewWindow = false;
    const auto doubleClick = [this](const QString &subject) {
        const QModelIndex index = rows().value(subject);
        ASSERT_TRUE(index.isValid()) << subject.toStdString();
        QTreeView *view = w->listPane()->view();
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(QStringLiteral("Neu IMAP 1"));
    QStringList seen;
    waitScaled([&] { return !(seen = seenOnServer(srv, imapUser)).isEmpty(); }, 10000);
    EXPECT_EQ(seen, QStringList{QStringLiteral("Neu IMAP 1")});
    EXPECT_EQ(listed(), (QStringList{"*Neu IMAP 2", "Neu IMAP 1"}));
    // Fetched meanwhile: held locally, read in the cache file.
    const QStringList cached{"1 Neu IMAP 1"};
    EXPECT_TRUE(waitScaled([&] { return folderRecords(GetFolderFilePath(mailbox)) == cached; }, 15000))
        << folderRecords(GetFolderFilePath(mailbox)).join(u'|').toStdString();
    ASSERT_TRUE(waitScaled([c] { return c->BusyCount == 0; }, 10000));
    EXPECT_EQ(w->PagerShow->count(), 1) << "a message without a local copy opens no page";
    doubleClick(QStringLiteral("Neu IMAP 1"));
    ASSERT_TRUE(waitScaled([this] { return w->PagerShow->count() == 2; }, 15000));
    EXPECT_EQ(w->PagerShow->tabText(1), QStringLiteral("Neu IMAP 1"));
}
