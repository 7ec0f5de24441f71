// The message list's status pictures in an IMAP mailbox of the test Dovecot, as a person sees them: the
// flags are set on the server (by Python's imaplib), the mailbox is synchronised with its bodies, and each
// row is grabbed and searched for the picture its state asks for, as in a local folder.
#include "PictureSearch.h"
#include "ImapWindowFixture.h"

#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QAction>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>

#include <iterator>

namespace {

// Subject, flags on the server, the state's picture, the picture in the second cell (-1: none).
struct PictureCase { const char *subject; const char *flags; int first; int second; };

class ImapPictures : public ImapWindowFixture
{
protected:
    explicit ImapPictures(bool wholeMessages = true) : ImapWindowFixture(wholeMessages) {}

    // The part of a row's cell where its picture stands (the top line of the compact layout).
    QRect pictureArea(int row, int column) const
    {
        QTreeView *view = w->listPane()->view();
        QRect r = view->visualRect(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, column)));
        r.setHeight(r.height() / 2);
        r.setWidth(qMin(r.width(), 52));
        return r;
    }
    // Records of the mailbox's cache file.
    int cachedRecords() const
    {
        return ShellTestEnv::python(QStringLiteral("import sys\n"
                                                   "b=open(sys.argv[1],'rb').read();pos=0;n=0\n"
                                                   "while pos+60<=len(b):\n"
                                                   "  n+=b[pos]==0;pos+=60+int.from_bytes(b[pos+1:pos+5],'little')\n"
                                                   "print(n)"),
                                    GetFolderFilePath(inbox))
            .toInt();
    }
    // Every row with its stored copy in the index.
    static bool everyRowStored()
    {
        for (int row = 0; row < MailList->count(); ++row)
            if (MailList->model().index(row, 0).data(TMailListModel::PositionRole).toInt() < 0)
                return false;
        return true;
    }
    // The list as the screen shows it: what the view last painted, not painted anew for the look.
    QImage listOnScreen() const
    {
        QWidget *viewport = w->listPane()->view()->viewport();
        QWidget *top = viewport->window();
        const QPoint at = viewport->mapTo(top, QPoint(0, 0));
        return top->screen()
            ->grabWindow(top->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }
    // Whether the shot shows the row of that case with its state's picture (and its mark or clip).
    bool shows(const QImage &shot, const PictureCase &c) const;
    // Waits until the screen shows every case's row in its state; the last shot in `shot`.
    bool everyStateOnScreen(QImage &shot) const;
};

// Headers first; the bodies come by the list's own background fetch of the rows shown.
class ImapPicturesHeadersFirst : public ImapPictures
{
protected:
    ImapPicturesHeadersFirst() : ImapPictures(false) {}
    void SetUp() override
    {
        ImapPictures::SetUp();
        if (!ready())
            return;
        OrdnerDataOf(inbox)->FirstSync = true;
        IMAPWriteMailboxSettings(inbox);
    }
};

QImage shippedPicture(int number)
{
    return QImage(QStringLiteral(":/icons/list/16/%1.png").arg(number)).convertToFormat(QImage::Format_ARGB32);
}

const PictureCase kPictureCases[] = {
    {"neu", "", 159, -1},
    {"gelesen", "\\Seen", 160, -1},
    {"antwort", "\\Answered \\Seen", 36, -1},
    {"weiter", "$Forwarded \\Seen", 49, -1},
    {"flagge", "\\Flagged \\Seen", 160, 2},
    {"anhang", "\\Seen", 160, 8},
    {"markiert", "\\Flagged", 159, 2},
    {"anhangneu", "", 159, 8}, // its file named in RFC 2047 words
};
constexpr int kPictureRows = int(std::size(kPictureCases));

// The cases' messages put into the INBOX with their flags, by Python's imaplib; "ok" when done.
QString appendPictureCases(const TestServers::Info *srv, const QString &user)
{
    const QString script = QStringLiteral("import imaplib,sys\n"
                                          "a=sys.argv[1].split('|')\n"
                                          "m=imaplib.IMAP4(a[0],143);m.login(a[1],a[2])\n"
                                          "for i in range(3,len(a),2):\n"
                                          "  body=open(a[i+1],'rb').read()\n"
                                          "  t,_=m.append('INBOX','('+a[i]+')',None,body)\n"
                                          "  assert t=='OK'\n"
                                          "print('ok')\n");
    QStringList args{srv->addressNoTls, user, srv->password};
    QTemporaryDir dir;
    for (const PictureCase &c : kPictureCases) {
        QByteArray mail = "From: =?UTF-8?Q?J=C3=BCrgen_K=C3=B6hler?= <juergen@tolvar.test>\r\nTo: b@tolvar.test\r\nSubject: "
                          + QByteArray(c.subject) + "\r\nMessage-ID: <" + c.subject
                          + "@pictures.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n";
        if (QByteArray(c.subject) == "anhang")
            mail += "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                    "Anbei die Rechnung.\r\n--b1\r\nContent-Type: application/pdf; name=\"Rechnung.pdf\"\r\n"
                    "Content-Disposition: attachment; filename=\"Rechnung.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "JVBERi0xLjQKJcOkw7zDtsOfCg==\r\n--b1--\r\n";
        else if (QByteArray(c.subject) == "anhangneu")
            mail += "Content-Type: multipart/mixed;\r\n boundary=\"=_teil\"\r\n\r\n--=_teil\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n\r\nDer Pr\xc3\xbc" "fbericht f\xc3\xbcr M\xc3\xa4rz.\r\n--=_teil\r\n"
                    "Content-Type: application/pdf;\r\n name=\"=?UTF-8?Q?Pr=C3=BCfbericht_M=C3=A4rz=2Epdf?=\"\r\n"
                    "Content-Disposition: attachment;\r\n filename=\"=?UTF-8?Q?Pr=C3=BCfbericht_M=C3=A4rz=2Epdf?=\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcOkw7zDtsOfCg==\r\n--=_teil--\r\n";
        else
            mail += "Content-Type: text/plain; charset=utf-8\r\n\r\nText\r\n";
        const QString file = dir.filePath(QString::fromLatin1(c.subject) + QStringLiteral(".eml"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(mail) != mail.size())
            return QStringLiteral("cannot write ") + file;
        f.close();
        args << QString::fromLatin1(c.flags) << file;
    }
    return ShellTestEnv::python(script, args.join(u'|'));
}

bool ImapPictures::shows(const QImage &shot, const PictureCase &c) const
{
    const int row = rowOf(c.subject);
    return row >= 0 && drawnIn(shot, pictureArea(row, 0), shippedPicture(c.first))
        && (c.second < 0 || drawnIn(shot, pictureArea(row, 1), shippedPicture(c.second)));
}

bool ImapPictures::everyStateOnScreen(QImage &shot) const
{
    return waitScaled(
        [&] {
            shot = listOnScreen();
            for (const PictureCase &c : kPictureCases)
                if (!shows(shot, c))
                    return false;
            return true;
        },
        10000, QStringLiteral("every row's state on the screen"));
}

} // namespace

TEST_F(ImapPictures, EachServerStateShowsItsPictureAsInALocalFolder)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    ASSERT_EQ(appendPictureCases(srv, user), QStringLiteral("ok"));

    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == kPictureRows; }, 20000)) << "a row for each message";
    ASSERT_TRUE(waitScaled([this] { return cachedRecords() == kPictureRows; }, 20000)) << "every body stored";
    ASSERT_TRUE(waitScaled(everyRowStored, 20000)) << "every row with its stored copy";

    // The pictures of the states tell them apart.
    for (int a : {159, 160, 36, 49, 2, 8})
        for (int b : {159, 160, 36, 49, 2, 8})
            if (a != b) {
                ASSERT_NE(shippedPicture(a), shippedPicture(b)) << a << " " << b;
            }
    QTreeView *view = w->listPane()->view();
    view->selectionModel()->clear();
    for (const PictureCase &c : kPictureCases) {
        const int row = rowOf(c.subject);
        ASSERT_GE(row, 0) << c.subject;
        view->scrollTo(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)));
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect first = pictureArea(row, 0), second = pictureArea(row, 1);
        EXPECT_TRUE(drawnIn(shot, first, shippedPicture(c.first))) << c.subject << ": picture " << c.first;
        for (int other : {159, 160, 36, 49, 45, 108}) {
            if (other != c.first) {
                EXPECT_FALSE(drawnIn(shot, first, shippedPicture(other))) << c.subject << ": also " << other;
            }
        }
        if (c.second >= 0) {
            EXPECT_TRUE(drawnIn(shot, second, shippedPicture(c.second))) << c.subject << ": second picture " << c.second;
        }
        for (int mark : {2, 8}) { // the reminder mark (22) looks like the follow-up mark
            if (mark != c.second) {
                EXPECT_FALSE(drawnIn(shot, second, shippedPicture(mark))) << c.subject << ": second cell shows " << mark;
            }
        }
        if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
            shot.save(keep + QStringLiteral("-imap.png"));
    }
}

// A mailbox synchronised with headers only: the rows come first, the bodies after them by the list's own
// fetch of the rows shown. Without the folder being shown again, the screen then shows each row's state
// as the server has it: the flagged one keeps its mark, the one with an attachment shows its clip.
TEST_F(ImapPicturesHeadersFirst, EachRowShowsItsStateOnScreenOnceItsCopyCame)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    ASSERT_EQ(appendPictureCases(srv, user), QStringLiteral("ok"));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == kPictureRows; }, 20000, QStringLiteral("a row for each message")));
    ASSERT_TRUE(waitScaled(everyRowStored, 30000, QStringLiteral("every row with its stored copy")));
    QTreeView *view = w->listPane()->view();
    for (const PictureCase &c : kPictureCases) {
        const int row = rowOf(c.subject);
        ASSERT_GE(row, 0) << c.subject;
        ASSERT_TRUE(view->viewport()->rect().contains(pictureArea(row, 1))) << c.subject << ": row not in sight";
    }
    QImage shot;
    const bool all = everyStateOnScreen(shot);
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-imap-headers-first.png"));
    for (const PictureCase &c : kPictureCases)
        EXPECT_TRUE(shows(shot, c)) << c.subject << ": picture " << c.first << ", second " << c.second;
    EXPECT_TRUE(all);

    // The person marks the flagged new message read: it shows read and keeps its mark.
    ASSERT_TRUE(selectRows({"markiert"}));
    action("cSetFlagRead")->trigger();
    ASSERT_TRUE(waitScaled([this] { return serverSubjectsAndFlags().contains(QStringLiteral("markiert:\\Flagged,\\Seen")); },
                           20000, QStringLiteral("the server to take the read mark")))
        << serverSubjectsAndFlags().toStdString();
    view->selectionModel()->clear(); // the pictures are searched over the row's own background
    const PictureCase read{"markiert", "", 160, 2};
    EXPECT_TRUE(waitScaled([&] { return shows(shot = listOnScreen(), read); }, 10000,
                           QStringLiteral("the read picture and the mark of the flagged message")));
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-imap-flagged-read.png"));
}

// A mailbox synchronised with whole messages, shown while its synchronisation runs: the rows come with
// the listing, their copies after them. Each row then shows its state on the screen without the folder
// being shown again.
TEST_F(ImapPictures, RowsOfTheShownMailboxShowTheirStateOnceTheSyncStoredThem)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    ASSERT_EQ(appendPictureCases(srv, user), QStringLiteral("ok"));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == kPictureRows; }, 20000, QStringLiteral("a row for each message")));
    ASSERT_TRUE(waitScaled(everyRowStored, 30000, QStringLiteral("every row with its stored copy")));
    ASSERT_TRUE(idle());
    QImage shot;
    const bool all = everyStateOnScreen(shot);
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-imap-whole-sync.png"));
    for (const PictureCase &c : kPictureCases)
        EXPECT_TRUE(shows(shot, c)) << c.subject << ": picture " << c.first << ", second " << c.second;
    EXPECT_TRUE(all);
}

// New mail fetched whole into the mailbox on the screen, by the ways a person asks for it.
class ImapPicturesNewMail : public ImapPictures, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        ImapPictures::SetUp();
        if (ready())
            Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1); // the receive actions on, as at the start
    }
    void TearDown() override
    {
        if (fmMainReceiptWindow)
            waitScaled([] { return fmMainReceiptWindow->state().Ended(); }, 60000);
        delete fmMainReceiptWindow;
        ImapPictures::TearDown();
        SendReceiptRecords.clear();
    }
};

TEST_P(ImapPicturesNewMail, EachNewRowShowsItsStateOnScreenOnceItsCopyCame)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    TIMAPConnection *c = nullptr;
    ASSERT_TRUE(waitScaled([&] { return (c = OrdnerDataOf(account)->Connection) != nullptr; }, 20000,
                           QStringLiteral("the account's connection")));
    ASSERT_TRUE(waitScaled([this] { return !OrdnerDataOf(inbox)->FirstSync; }, 20000,
                           QStringLiteral("the first listing of the empty mailbox")));
    ASSERT_TRUE(idle());
    ASSERT_EQ(MailList->count(), 0);

    ASSERT_EQ(appendPictureCases(srv, user), QStringLiteral("ok"));
    QAction *ask = action(GetParam());
    ASSERT_TRUE(ask);
    ASSERT_TRUE(waitScaled([ask] { return ask->isEnabled(); }, 10000, QStringLiteral("the command to be enabled")));
    ask->trigger();
    ASSERT_TRUE(waitScaled([] { return MailList->count() == kPictureRows; }, 30000, QStringLiteral("a row for each message")));
    ASSERT_TRUE(waitScaled(everyRowStored, 30000, QStringLiteral("every row with its stored copy")));
    ASSERT_TRUE(idle());
    QImage shot;
    const bool all = everyStateOnScreen(shot);
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-imap-new-") + QString::fromLatin1(GetParam()) + QStringLiteral(".png"));
    for (const PictureCase &pc : kPictureCases)
        EXPECT_TRUE(shows(shot, pc)) << pc.subject << ": picture " << pc.first << ", second " << pc.second;
    EXPECT_TRUE(all);
}

// "Synchronisieren" of the mailbox, and "Alle empfangen" (the receive run, which must see the new mail
// although the mailbox shown is the one its connection has selected).
INSTANTIATE_TEST_SUITE_P(Ways, ImapPicturesNewMail, ::testing::Values("aImapReceive", "cPopThread"));

// Another client changes the flags on the server; the next synchronisation of the shown mailbox brings
// them, and each changed row shows its new state at once.
TEST_F(ImapPictures, RowsShowTheStateAnotherClientGaveThem)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    ASSERT_EQ(appendPictureCases(srv, user), QStringLiteral("ok"));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == kPictureRows; }, 20000, QStringLiteral("a row for each message")));
    ASSERT_TRUE(waitScaled(everyRowStored, 30000, QStringLiteral("every row with its stored copy")));
    ASSERT_TRUE(idle());
    QImage shot;
    ASSERT_TRUE(everyStateOnScreen(shot));

    // The subject, the flags the other client adds and takes, the pictures then, a mark gone (-1: none).
    struct Change { PictureCase now; const char *add; const char *take; int gone; };
    const Change changes[] = {
        {{"neu", "", 36, -1}, "\\Answered \\Seen", "", -1},
        {{"gelesen", "", 159, 2}, "\\Flagged", "\\Seen", -1},
        {{"flagge", "", 160, -1}, "", "\\Flagged", 2},
        {{"anhangneu", "", 49, 8}, "$Forwarded \\Seen", "", -1},
    };
    QStringList args{srv->addressNoTls, user, srv->password};
    for (const Change &c : changes)
        args << QString::fromLatin1(c.now.subject) << QString::fromLatin1(c.add) << QString::fromLatin1(c.take);
    ASSERT_EQ(ShellTestEnv::python(QStringLiteral("import imaplib,sys\n"
                                                  "a=sys.argv[1].split('|')\n"
                                                  "m=imaplib.IMAP4(a[0],143);m.login(a[1],a[2]);m.select('INBOX')\n"
                                                  "for i in range(3,len(a),3):\n"
                                                  "  u=m.uid('SEARCH',None,'HEADER','Message-ID','<'+a[i]+'@pictures.test>')[1][0].split()\n"
                                                  "  u=[x for x in u if x]\n"
                                                  "  assert u\n"
                                                  "  for x in u:\n"
                                                  "    if a[i+1]: assert m.uid('STORE',x,'+FLAGS','('+a[i+1]+')')[0]=='OK'\n"
                                                  "    if a[i+2]: assert m.uid('STORE',x,'-FLAGS','('+a[i+2]+')')[0]=='OK'\n"
                                                  "print('ok')\n"),
                                   args.join(u'|')),
              QStringLiteral("ok"));

    action("aImapReceive")->trigger();
    const auto showsChanges = [&] {
        shot = listOnScreen();
        for (const Change &c : changes)
            if (!shows(shot, c.now) || (c.gone >= 0 && drawnIn(shot, pictureArea(rowOf(c.now.subject), 1), shippedPicture(c.gone))))
                return false;
        return true;
    };
    const bool all = waitScaled(showsChanges, 20000, QStringLiteral("the changed states on the screen"));
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-imap-changed.png"));
    for (const Change &c : changes) {
        EXPECT_TRUE(shows(shot, c.now)) << c.now.subject << ": picture " << c.now.first << ", second " << c.now.second;
        if (c.gone >= 0) {
            EXPECT_FALSE(drawnIn(shot, pictureArea(rowOf(c.now.subject), 1), shippedPicture(c.gone))) << c.now.subject << ": still " << c.gone;
        }
    }
    EXPECT_TRUE(all);
}

// A row marked read before its copy came shows the picture of a message without copy; once the copy
// is there (fetched by the list after the next synchronisation) it shows read, as its state is.
TEST_F(ImapPicturesHeadersFirst, RowMarkedBeforeItsCopyShowsItsStateOnceTheCopyCame)
{
    SERVERS_OR_SKIP();
    ASSERT_TRUE(States.DetailView);
    auto message = [](int n) {
        const QByteArray s = "m" + QByteArray::number(n);
        return "From: =?UTF-8?B?SsO8cmdlbg==?= <juergen@tolvar.test>\r\nTo: b@tolvar.test\r\nSubject: " + s
            + "\r\nMessage-ID: <" + s + "@pictures.test>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\nText\r\n";
    };
    for (int n = 1; n <= 16; ++n)
        ASSERT_TRUE(TestServers::putMessage(user, message(n)));
    ASSERT_TRUE(w->treePane()->selectNode(inbox));
    ASSERT_TRUE(waitScaled([] { return MailList->count() == 16; }, 20000, QStringLiteral("a row for each message")));
    TMailListPane *list = w->listPane();
    const QList<int> shown = list->shownRows();
    ASSERT_EQ(shown.size(), 16);
    auto local = [&](int at) { return MailList->model().entryAt(shown[at])->Position >= 0; };
    ASSERT_TRUE(waitScaled([&] { return local(9); }, 20000, QStringLiteral("the first ten copies")));
    ASSERT_TRUE(idle());
    ASSERT_FALSE(local(12));
    const QByteArray subject = MailList->model().entryAt(shown[12])->Texts[TMIdx::Subject];

    QTreeView *view = w->listPane()->view();
    view->scrollTo(w->listPane()->proxy()->mapFromSource(MailList->model().index(shown[12], 0)));
    ASSERT_TRUE(view->viewport()->rect().contains(pictureArea(shown[12], 0)));
    ASSERT_TRUE(selectRows({subject}));
    action("cSetFlagRead")->trigger();
    ASSERT_TRUE(waitScaled([&] { return serverSubjectsAndFlags().contains(QString::fromLatin1(subject) + QStringLiteral(":\\Seen")); },
                           20000, QStringLiteral("the server to take the read mark")));
    ASSERT_TRUE(idle());
    view->selectionModel()->clear(); // the pictures are searched over the row's own background

    // New mail and "Synchronisieren": the list then fetches the rows without copy, this one among them.
    ASSERT_TRUE(TestServers::putMessage(user, message(17)));
    action("aImapReceive")->trigger();
    ASSERT_TRUE(waitScaled([&] { return local(12); }, 20000, QStringLiteral("the marked row's copy")));
    ASSERT_TRUE(idle());
    const int row = rowOf(subject);
    ASSERT_GE(row, 0);
    QImage shot;
    const bool read = waitScaled([&] { return drawnIn(shot = listOnScreen(), pictureArea(row, 0), shippedPicture(160)); }, 10000,
                                 QStringLiteral("the read picture"));
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep + QStringLiteral("-imap-marked-before-copy.png"));
    EXPECT_TRUE(read);
    for (int other : {159, 45, 108})
        EXPECT_FALSE(drawnIn(shot, pictureArea(row, 0), shippedPicture(other))) << "also " << other;
}
