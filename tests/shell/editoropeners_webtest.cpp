// Every way the main window opens a mail editor, driven from the window (its actions, message codes,
// drops and the preview), each checked on the editor's snapshot: recipients, subject prefix, quoted
// text, attachments.
#include "support/TestTime.h"
#include "../message/EditorWindows.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"
#include "../store/MailRootFixture.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/write/EditorStoreHook.h"
#include "message/write/EditorText.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/WindowMessages.h"
#include "platform/web/WebView.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/web/EditorOpeners.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/web/PreviewInstall.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AddressBookService.h"
#include "shell/pages/ContactsPage.h"
#include "shell/settings/SupportInfo.h"
#include "shell/settings/TfmXEDialogInfo.h"
#include "ActionsFixture.h"
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

using namespace Platform;

namespace {

// The test waits for the window's own events; the ceiling scales with the machine's load.
template <typename Done>
bool waitFor(Done done, int ms = 15000)
{
    return waitScaled(done, ms);
}

QByteArray sourceMail()
{
    return "From: Anna Berg <anna@example.org>\r\n"
           "To: Ich <ICH@example.org>, Bob <bob@example.org>\r\n"
           "Cc: carl@example.net\r\n"
           "Subject: Quartalsbericht\r\n"
           "Message-ID: <q1@example.org>\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
           "--XX\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nDer Bericht <liegt> bei.\r\n"
           "--XX\r\nContent-Type: application/pdf\r\n"
           "Content-Disposition: attachment; filename*=UTF-8''Q3%20%C3%9Cbersicht.pdf\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + QByteArray("%PDF-Q3").toBase64() + "\r\n--XX--\r\n";
}

QByteArray ownMail()
{
    return "From: Ich <ich@example.org>\r\nTo: Dora <dora@example.org>\r\nSubject: Einladung\r\n"
           "Message-ID: <own1@example.org>\r\nDate: Mon, 14 Dec 2026 11:00:00 +0100\r\n\r\nKommst du?\r\n";
}

QByteArray receiptMail()
{
    return "From: Eva <eva@example.org>\r\nTo: ich@example.org\r\nSubject: Bitte lesen\r\n"
           "Disposition-Notification-To: eva@example.org\r\n"
           "Message-ID: <r1@example.org>\r\nDate: Mon, 14 Dec 2026 12:00:00 +0100\r\n\r\nWichtig.\r\n";
}

class EditorOpeners : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test is a run of its own: no editor made yet, so the cascade counts from the first.
        TfmMainWrite7::MailWriteCount = 0;
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{answer, false, {}};
        });
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n", w, tree));
        ASSERT_TRUE(NodeInbox && NodeDrafts);
        TKonto k;
        k.AccountName = QStringLiteral("K");
        k.Address = QStringLiteral("ich@example.org");
        k.SignOn = QStringLiteral("Ich");
        k.Standard = true;
        Konten = {k};
        States.SendformatIndex = 1;
        States.HistoryTo = false;
        source = add(NodeInbox, sourceMail());
        own = add(NodeInbox, ownMail());
        InstallEditorOpeners(w.get());
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        SetEditorStoreHandler([this](TEditorStoreRequest &r) {
            stored.append({r.target, r.document});
            return TEditorStoreResult::Done;
        });
    }
    void TearDown() override
    {
        SetEditorStoreHandler({});
        SetReadReceiptQuestion({});
        closeEditorWindows();
        detachTree(w.get());
        tree.reset();
        w.reset();
        Konten.clear();
        NkDlg::setTestHook({});
    }

    qint32 add(TTreeNode *node, const QByteArray &mail)
    {
        return AddMailToOrdner(OrdnerDataOf(node), mail, QStringLiteral("K"), -1, nullptr, 0);
    }
    void select(qint32 position)
    {
        w->listPane()->ReadMailsInFolder();
        const int row = MailList->model().rowOfPosition(position);
        ASSERT_GE(row, 0);
        QItemSelectionModel *sel = w->listPane()->view()->selectionModel();
        sel->clearSelection();
        sel->setCurrentIndex(w->listPane()->proxy()->mapFromSource(MailList->model().index(row, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(w->listPane()->currentRow(), row);
    }
    QAction *action(const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    // "Neue Mail" with the editor's contact panel shown; null when no editor opened.
    TfmMainWrite7 *newEditorWithContactPanel()
    {
        TfmMainWrite7 *before = LastOpenedEditor();
        action("cSend")->trigger();
        if (!opened(before).valid)
            return nullptr;
        TfmMainWrite7 *e = LastOpenedEditor();
        if (QAction *panel = e->findChild<QAction *>(QStringLiteral("cContactWindow")); panel && !panel->isChecked())
            panel->trigger();
        return e;
    }
    // The editor the last opener made, once its body has loaded; its snapshot.
    TMailDocument opened(TfmMainWrite7 *before)
    {
        TfmMainWrite7 *e = LastOpenedEditor();
        EXPECT_TRUE(e && e != before) << "no new editor";
        if (!e || e == before)
            return TMailDocument{};
        EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the editor's fill after its body to be handled")));
        return e->Snapshot();
    }

    ShellTestEnv env;
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
public:
    qint32 source = -1, own = -1;

protected:
    QStringList questions;
    int answer = mrYes;
    QList<QPair<TEditorTarget, TMailDocument>> stored;
};

} // namespace

// The answer family and the other ribbon actions, one row each.
TEST_F(EditorOpeners, RibbonActionsFillTheEditor)
{
    struct Case {
        const char *action;
        qint32 EditorOpeners::*message;
        const char *to, *cc, *subject, *quoteHas;
        QStringList attachments;
    };
    const QList<Case> cases = {
        {"cAnswer", &EditorOpeners::source, "Anna Berg <anna@example.org>", "", "Re: Quartalsbericht",
         "Der Bericht &lt;liegt&gt; bei.", {}},
        {"cAnswerAll1", &EditorOpeners::source, "Anna Berg <anna@example.org>, Bob <bob@example.org>", "carl@example.net",
         "Re: Quartalsbericht", "&lt;&lt;&lt; Q3 Übersicht.pdf &gt;&gt;&gt;", {}},
        {"cWeiterleiten", &EditorOpeners::source, "", "", "Fw: Quartalsbericht", "Der Bericht", {QStringLiteral("Q3 Übersicht.pdf")}},
        {"aSendAsAttachment", &EditorOpeners::source, "", "", "", "", {QStringLiteral("Attach.eml")}},
        {"aReMail", &EditorOpeners::own, "Dora <dora@example.org>", "", "Einladung", "Kommst du?", {}},
        // One's own message answered to all goes to its reader, not back to oneself.
        {"cAnswerAll1", &EditorOpeners::own, "Dora <dora@example.org>", "", "Re: Einladung", "Kommst du?", {}},
        {"cSend", &EditorOpeners::source, "", "", "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        select(this->*c.message);
        TfmMainWrite7 *before = LastOpenedEditor();
        QAction *a = action(c.action);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        const TMailDocument doc = opened(before);
        ASSERT_TRUE(doc.valid);
        EXPECT_EQ(doc.to, QString::fromUtf8(c.to));
        EXPECT_EQ(doc.cc, QString::fromUtf8(c.cc));
        EXPECT_EQ(doc.subject, QString::fromUtf8(c.subject));
        EXPECT_TRUE((doc.html + doc.plainText).contains(QString::fromUtf8(c.quoteHas))) << doc.html.toStdString();
        EXPECT_EQ(doc.from, QStringLiteral("Ich <ich@example.org>"));
        QStringList names;
        for (const TMailAttachment &att : doc.attachments) {
            names << att.displayName;
            EXPECT_TRUE(QFileInfo(att.file).isFile());
        }
        EXPECT_EQ(names, c.attachments);
        if (QString::fromLatin1(c.action) == QLatin1String("cWeiterleiten")) {
            QFile f(doc.attachments.first().file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("%PDF-Q3"));
        }
        TfmMainWrite7 *e = LastOpenedEditor();
        EXPECT_EQ(e->SourceRef.mode, QString::fromLatin1(c.action) == QLatin1String("cAnswerAll1") ? 2
                                     : QString::fromLatin1(c.action).startsWith(QLatin1String("cAnswer")) ? 1
                                     : QString::fromLatin1(c.action) == QLatin1String("cWeiterleiten") ? 3 : 0);
        EXPECT_FALSE(e->SourceRef.stored);
    }

    // No message selected (the list keeps a current row without a selection): the answers and
    // "Löschen" are off, "Neue Mail" stays on.
    select(source);
    w->listPane()->view()->selectionModel()->clearSelection();
    QCoreApplication::processEvents();
    ASSERT_GE(w->listPane()->currentRow(), 0);
    for (const char *name : {"cAnswer", "cAnswerAll1", "cWeiterleiten", "cDelete"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("cSend")->isEnabled());
}

// An open editor's contact panel follows the book: a contact added meanwhile (here as "Adresse
// hinzufügen" does it) shows in the panel as in the picker, without closing the editor.
TEST_F(EditorOpeners, ContactPanelShowsAContactAddedMeanwhile)
{
    InstallContactsPage(w.get());
    AddressBookService *book = GetAddressBookService();
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->addContact(QStringLiteral("Erste Person"), QStringLiteral("erste@example.org")));
    TfmMainWrite7 *e = newEditorWithContactPanel();
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->LVSendContacts->isVisible());
    const auto listed = [e](const QString &address) {
        for (int i = 0; i < e->LVSendContacts->topLevelItemCount(); ++i)
            if (e->LVSendContacts->topLevelItem(i)->text(1) == address)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return listed(QStringLiteral("erste@example.org")); }));
    ASSERT_TRUE(book->addContact(QStringLiteral("Neue Person"), QStringLiteral("neu@example.org")));
    EXPECT_TRUE(waitFor([&] { return listed(QStringLiteral("neu@example.org")); }))
        << e->LVSendContacts->topLevelItemCount() << " rows";
    EXPECT_TRUE(listed(QStringLiteral("erste@example.org")));
    closeEditorWindows();
    SetAddressBookService(nullptr);
    FreeAddressBook();
}

// A contact deleted on the contacts page while an editor is open: a double click on its row, before the
// panel has heard of the change (a busy machine), adds nobody; the panel then drops the row.
TEST_F(EditorOpeners, ContactPanelAddsNoContactDeletedMeanwhile)
{
    InstallContactsPage(w.get());
    const auto bookGone = qScopeGuard([] {
        closeEditorWindows();
        SetAddressBookService(nullptr);
        FreeAddressBook();
    });
    AddressBookService *book = GetAddressBookService();
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->addContact(QStringLiteral("Bleibt Hier"), QStringLiteral("bleibt@example.org")));
    ASSERT_TRUE(book->addContact(QStringLiteral("Weg Person"), QStringLiteral("weg@example.org")));
    qint32 goneId = -1;
    for (const TBookEntry &entry : book->entries())
        if (entry.emails.contains(QStringLiteral("weg@example.org")))
            goneId = entry.id.toInt();
    ASSERT_GE(goneId, 0);
    TfmMainWrite7 *e = newEditorWithContactPanel();
    ASSERT_TRUE(e);
    QTreeWidget *panel = e->LVSendContacts;
    const auto row = [panel](const QString &address) -> QTreeWidgetItem * {
        for (int i = 0; i < panel->topLevelItemCount(); ++i)
            if (panel->topLevelItem(i)->text(1) == address)
                return panel->topLevelItem(i);
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return row(QStringLiteral("weg@example.org")) && row(QStringLiteral("bleibt@example.org")); }));

    // "Löschen" on the contacts page, the contact selected in its list, which has the focus.
    w->SetContentPage(1);
    TfmMainContacts8 *page = fmMainContacts8;
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return !page->Model->fillPending() && page->Model->rowOfId(goneId) >= 0; }));
    page->setCardPage(false); // the list, not the cards
    page->lvAddresses->selectionModel()->setCurrentIndex(page->Model->index(page->Model->rowOfId(goneId), 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), scaledMs(10000)));
    page->lvAddresses->setFocus();
    ASSERT_TRUE(waitFor([&] { return page->lvAddresses->hasFocus(); }));
    page->cDelete->trigger();
    ASSERT_TRUE(questions.contains(QStringLiteral("Soll der markierte Eintrag gelöscht werden?"))) << questions.join(" / ").toStdString();
    for (const TBookEntry &entry : book->entries())
        ASSERT_FALSE(entry.emails.contains(QStringLiteral("weg@example.org"))) << "the contact deleted";

    const auto doubleClick = [panel](QTreeWidgetItem *item) {
        panel->scrollToItem(item);
        const QPoint at = panel->visualItemRect(item).center();
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(panel->viewport(), Qt::LeftButton, {}, at);
    };
    // The editor's panel still shows the row: the book's news has not reached it yet.
    QTreeWidgetItem *gone = row(QStringLiteral("weg@example.org"));
    ASSERT_TRUE(gone);
    doubleClick(gone);
    EXPECT_FALSE(e->edtTo->currentText().contains(QStringLiteral("weg@example.org"))) << e->edtTo->currentText().toStdString();

    // Then the panel follows the book, and a contact still in it is added.
    EXPECT_TRUE(waitFor([&] { return !row(QStringLiteral("weg@example.org")); }));
    QTreeWidgetItem *kept = row(QStringLiteral("bleibt@example.org"));
    ASSERT_TRUE(kept);
    doubleClick(kept);
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("Bleibt Hier <bleibt@example.org>"));
    w->SetContentPage(0);
}

// The contact panel lists one row per address under the sort text; a double click on a distribution
// list puts its members into "An", a double click on a second address that address.
TEST_F(EditorOpeners, ContactPanelRowsPerAddressAndListsAddTheirMembers)
{
    InstallContactsPage(w.get());
    ASSERT_TRUE(GetAddressBookService());
    GetAddressBookService()->entries(); // the book is loaded
    ASSERT_TRUE(AddrDataBase);
    TAddrItem anna;
    anna.FN = QStringLiteral("Anna Berg");
    anna.SAVEAS = QStringLiteral("Berg Anna");
    anna.EMAIL1 = QStringLiteral("anna@example.org");
    anna.EMAIL2 = QStringLiteral("anna.privat@example.org");
    anna.GROUP = QStringLiteral("Allgemein");
    WriteContactRecord(AddrDataBase, &anna, true, true);
    TAddrItem team;
    team.FN = QStringLiteral("Büro-Team");
    team.EMAIL1 = QStringLiteral("Kärtner Vera <vera@example.org>, Özlem Äpfel <oezlem@example.org>");
    team.DLIST = 1;
    team.GROUP = QStringLiteral("Allgemein");
    WriteContactRecord(AddrDataBase, &team, true, true);
    TAddrItem nameless;
    nameless.EMAIL1 = QStringLiteral("ohne@example.org");
    WriteContactRecord(AddrDataBase, &nameless, true, true);
    AddrDataBase->closeTable();

    TfmMainWrite7 *e = newEditorWithContactPanel();
    ASSERT_TRUE(e);
    QTreeWidget *list = e->LVSendContacts;
    const auto rows = [list] {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + '|' + list->topLevelItem(i)->text(1);
        out.sort();
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return list->topLevelItemCount() == 4; })) << rows().join('\n').toStdString();
    EXPECT_EQ(rows(), (QStringList{"Berg Anna|anna.privat@example.org", "Berg Anna|anna@example.org",
                                   "Büro-Team|Kärtner Vera <vera@example.org>, Özlem Äpfel <oezlem@example.org>",
                                   "ohne@example.org|ohne@example.org"}));
    const auto doubleClick = [list](const QString &column1) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *item = list->topLevelItem(i); item->text(1) == column1) {
                list->scrollToItem(item);
                const QPoint at = list->visualItemRect(item).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(doubleClick(QStringLiteral("Kärtner Vera <vera@example.org>, Özlem Äpfel <oezlem@example.org>")));
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("Kärtner Vera <vera@example.org>, Özlem Äpfel <oezlem@example.org>"));
    ASSERT_TRUE(doubleClick(QStringLiteral("anna.privat@example.org")));
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("Kärtner Vera <vera@example.org>, Özlem Äpfel <oezlem@example.org>, "
                                                      "Anna Berg <anna.privat@example.org>"));
    // The list again adds nobody twice.
    ASSERT_TRUE(doubleClick(QStringLiteral("Kärtner Vera <vera@example.org>, Özlem Äpfel <oezlem@example.org>")));
    EXPECT_EQ(ParseAddressList(e->edtTo->currentText()).size(), 3);
    closeEditorWindows();
    SetAddressBookService(nullptr);
    FreeAddressBook();
}

// New mail filed into the shown folder (a receive run's spool filer) leaves the answers of the shown
// message on.
TEST_F(EditorOpeners, AnswersStayOnWhenNewMailIsFiledIntoTheShownFolder)
{
    select(source);
    ASSERT_TRUE(action("cAnswer")->isEnabled());
    for (int i = 0; i < 2; ++i) {
        add(NodeInbox, "From: neu@example.org\r\nTo: ich@example.org\r\nSubject: Neu " + QByteArray::number(i)
                           + "\r\nMessage-ID: <neu" + QByteArray::number(i) + "@example.org>\r\n\r\nHallo\r\n");
        // As the spool filer tells the window: one more in that folder, list it when shown.
        sendMessage(w->handle(), WM_MAINCOMMAND, 132, NodeInbox);
        sendMessage(w->handle(), WM_MAINCOMMAND, 129, NodeInbox);
    }
    ASSERT_TRUE(waitFor([] { return MailList->count() == 4; })) << MailList->count();
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the list's new rows to be handled")));
    ASSERT_GE(w->listPane()->currentRow(), 0);
    EXPECT_EQ(MailList->item(w->listPane()->currentRow())->Position, source);
    EXPECT_FALSE(w->listPane()->selectedRows().isEmpty());
    for (const char *name : {"cAnswer", "cAnswerAll1", "cWeiterleiten"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

// A draft opened from the list is the stored copy that storing replaces.
TEST_F(EditorOpeners, DraftOpensForEditing)
{
    const qint32 draft = add(NodeDrafts, "From: ich@example.org\r\nTo: bob@example.org\r\nBcc: geheim@example.org\r\n"
                                         "Subject: Halbfertig\r\nDisposition-Notification-To: ich@example.org\r\n\r\nNoch nicht fertig\r\n");
    ASSERT_TRUE(w->treePane()->selectNode(NodeDrafts));
    select(draft);
    TfmMainWrite7 *before = LastOpenedEditor();
    action("aEditStoredMail")->trigger();
    const TMailDocument doc = opened(before);
    ASSERT_TRUE(doc.valid);
    EXPECT_EQ(doc.to, QStringLiteral("bob@example.org"));
    EXPECT_EQ(doc.bcc, QStringLiteral("geheim@example.org"));
    EXPECT_TRUE(doc.requestReceipt);
    EXPECT_TRUE(doc.plainText.contains(QStringLiteral("Noch nicht fertig")));
    EXPECT_TRUE(LastOpenedEditor()->SourceRef.stored);
    EXPECT_EQ(LastOpenedEditor()->SourceRef.folder(), NodeDrafts);
    EXPECT_EQ(LastOpenedEditor()->SourceRef.recordPosition, draft);
    EXPECT_TRUE(LastOpenedEditor()->PnlBCCSend->isVisible());
}

// Answering needs exactly one received or sent message: not a draft, not what waits in the outbox, not two.
TEST_F(EditorOpeners, AnswersNeedOneMessageOutsideDraftsAndOutbox)
{
    const char *names[] = {"cAnswer", "cAnswerAll1", "cWeiterleiten", "cAnswerTemplate", "aSendAsAttachment", "aReMail"};
    const auto offered = [&](bool expected) {
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the selection to be handled")));
        for (const char *name : names)
            EXPECT_EQ(action(name)->isEnabled(), expected) << name;
    };
    select(source);
    offered(true);
    QItemSelectionModel *sel = w->listPane()->view()->selectionModel();
    sel->select(w->listPane()->proxy()->mapFromSource(MailList->model().index(MailList->model().rowOfPosition(own), 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(w->listPane()->selectedRows().size(), 2);
    offered(false);
    for (TTreeNode *folder : {NodeDrafts, NodeOutbox}) {
        SCOPED_TRACE(folder->text().toStdString());
        const qint32 kept = add(folder, ownMail());
        ASSERT_TRUE(w->treePane()->selectNode(folder));
        select(kept);
        offered(false);
    }
}

// Without the preview a click on a received message shows and marks nothing; a click on a draft opens it.
TEST_F(EditorOpeners, WithoutThePreviewOnlyADraftOpensOnOneClick)
{
    const qint32 draft = add(NodeDrafts, "From: ich@example.org\r\nTo: bob@example.org\r\nSubject: Halbfertig\r\n\r\nNoch nicht fertig\r\n");
    States.PreviewWindow = false;
    w->PnlPreview->hide();
    TPreviewPane *pane = InstallPreviewPane(w.get());
    const auto clickRow = [&](qint32 position) {
        w->listPane()->ReadMailsInFolder();
        QTreeView *view = w->listPane()->view();
        const QModelIndex at = w->listPane()->proxy()->mapFromSource(MailList->model().index(MailList->model().rowOfPosition(position), 0));
        ASSERT_TRUE(at.isValid());
        view->scrollTo(at);
        const QRect rect = view->visualRect(at);
        // The click is over once the view has said so (the openers hear it first) and the events it
        // queued have run: a turn of the event loop after the view's signal.
        QSignalSpy clicked(view, &QAbstractItemView::clicked);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
        ASSERT_TRUE(waitFor([&] { return clicked.count() == 1; })) << "the view took no click";
        bool turned = false;
        QTimer::singleShot(0, view, [&turned] { turned = true; });
        ASSERT_TRUE(waitFor([&] { return turned; })) << "the event loop did not turn";
    };
    const QString inboxText = NodeInbox->text();
    TfmMainWrite7 *before = LastOpenedEditor();
    clickRow(source);
    EXPECT_EQ(LastOpenedEditor(), before);
    EXPECT_EQ(pane->currentItem(), nullptr);
    const int row = MailList->model().rowOfPosition(source);
    ASSERT_GE(row, 0);
    EXPECT_EQ(MailList->item(row)->Flags & msRead, 0);
    EXPECT_EQ(NodeInbox->text(), inboxText);

    ASSERT_TRUE(w->treePane()->selectNode(NodeDrafts));
    clickRow(draft);
    const TMailDocument doc = opened(before);
    ASSERT_TRUE(doc.valid);
    EXPECT_TRUE(doc.plainText.contains(QStringLiteral("Noch nicht fertig")));
    EXPECT_EQ(pane->currentItem(), nullptr);
    States.PreviewWindow = true;
}

// A reopened HTML draft: when its window shows, the body shows the text or says that it is loading,
// never an empty page in its place; the word goes once the text is there.
TEST_F(EditorOpeners, ReopenedDraftNeverShowsAnEmptyBody)
{
    const qint32 draft = add(NodeDrafts, "From: ich@example.org\r\nTo: bob@example.org\r\nSubject: Entwurf in HTML\r\n"
                                         "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                         "<html><body><p>Sch\xc3\xb6ne Gr\xc3\xbc\xc3\x9f""e vom Entwurf</p></body></html>\r\n");
    ASSERT_TRUE(w->treePane()->selectNode(NodeDrafts));
    select(draft);
    TfmMainWrite7 *before = LastOpenedEditor();
    action("aEditStoredMail")->trigger();
    TfmMainWrite7 *e = LastOpenedEditor();
    ASSERT_TRUE(e && e != before);
    ASSERT_TRUE(e->isVisible());
    ASSERT_EQ(e->BodyPages->currentWidget(), e->EWB);
    const auto *loading = e->findChild<QLabel *>(QStringLiteral("LoadingLabel"));
    const bool wordShown = loading && loading->isVisible() && loading->text() == QStringLiteral("Der Text wird geladen...")
                           && loading->geometry() == e->BodyPages->rect();
    EXPECT_TRUE(e->bodyReady() || wordShown) << "an empty body where the draft's text belongs";
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    EXPECT_TRUE(waitFor([&] { return !loading || !loading->isVisible(); })) << "the word stays over the loaded text";
    EXPECT_TRUE(e->Snapshot().plainText.contains(QStringLiteral("Schöne Grüße vom Entwurf")));
}

// Codes other parts and other programs send: mail links, files to attach, Simple MAPI requests, drops.
TEST_F(EditorOpeners, MessageCodesAndDropsOpenEditors)
{
    const WindowHandle main = w->handle();
    // A mail link: decoded once, the body is text.
    TfmMainWrite7 *before = LastOpenedEditor();
    sendMessage(main, WM_MAINCOMMAND, 119, QStringLiteral("mailto:bob@example.org?subject=Gru%C3%9F&body=%3Cb%3Ex%3C%2Fb%3E%2540"));
    TMailDocument doc = opened(before);
    EXPECT_EQ(doc.to, QStringLiteral("bob@example.org"));
    EXPECT_EQ(doc.subject, QStringLiteral("Gruß"));
    EXPECT_TRUE(doc.plainText.contains(QStringLiteral("<b>x</b>%40")));

    // A file to attach ("-attach" of the command line).
    const QString users = QDir::temp().filePath(QStringLiteral("Vertrag.pdf"));
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    before = LastOpenedEditor();
    w->SendMailToExecute(QStringLiteral("-attach") + users);
    doc = opened(before);
    ASSERT_EQ(doc.attachments.size(), 1);
    EXPECT_EQ(doc.attachments.first().file, users);
    EXPECT_TRUE(QFile::exists(users)); // the user's file is attached where it lies, never deleted

    // A Simple MAPI request file: only one inside the hand-over folder is read, and then deleted.
    const QByteArray request = "To: Dora <dora@example.org>\r\nSubject: Von einem anderen Programm\r\n"
                               "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                               + QByteArray("Anbei die Datei.").toBase64() + "\r\n";
    auto item = [](const QString &path) {
        return QStringLiteral("-tlvmapi") + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(path.utf16()),
                                                                             path.size() * 2).toBase64());
    };
    const QString outside = QDir::temp().filePath(QStringLiteral("mapi-request.eml"));
    const QString inside = HandOverFolder() + QStringLiteral("/mapi-request.eml");
    for (const QString &path : {outside, inside}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(request);
    }
    before = LastOpenedEditor();
    w->SendMailToExecute(item(outside));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the request to be handled")));
    EXPECT_EQ(LastOpenedEditor(), before); // refused
    EXPECT_TRUE(QFile::exists(outside));   // and kept
    w->SendMailToExecute(item(inside));
    doc = opened(before);
    EXPECT_EQ(doc.to, QStringLiteral("Dora <dora@example.org>"));
    EXPECT_EQ(doc.subject, QStringLiteral("Von einem anderen Programm"));
    EXPECT_TRUE(doc.plainText.contains(QStringLiteral("Anbei die Datei.")));
    EXPECT_FALSE(QFile::exists(inside));

    // Files that are no messages dropped on the main window: a new mail with them; a move is answered as a copy.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(users)});
    w->setAcceptDrops(true); // as the window's start does
    // A file manager offers copy and move and proposes the move (Shift held).
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::ShiftModifier);
    before = LastOpenedEditor();
    QCoreApplication::sendEvent(w.get(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    doc = opened(before);
    ASSERT_EQ(doc.attachments.size(), 1);
    EXPECT_EQ(doc.attachments.first().displayName, QStringLiteral("Vertrag.pdf"));
    EXPECT_TRUE(QFile::exists(users));
    delete mime;
}

// A message asking for a read receipt: the question's answers, the receipt on the snapshot.
TEST_F(EditorOpeners, ReadReceiptsFromThePreview)
{
    TPreviewPane *pane = InstallPreviewPane(w.get());
    ConnectEditorOpenersToPreview(w.get());
    const qint32 asked = add(NodeInbox, receiptMail());
    w->listPane()->ReadMailsInFolder();
    QStringList senders;
    int choice = 2;
    SetReadReceiptQuestion([&](const QString &sender) {
        senders << sender;
        return choice;
    });
    THeadersData *item = MailList->item(MailList->model().rowOfPosition(asked));
    ASSERT_TRUE(item);
    ASSERT_TRUE(pane->ShowSelectedMail(NodeInbox, item));
    const bool got = waitFor([&] { return !stored.isEmpty(); });
    ASSERT_TRUE(got) << senders.size() << " questions; new " << IsMailNew(item) << " editor " << (LastOpenedEditor() != nullptr);
    ASSERT_EQ(senders, QStringList{QStringLiteral("eva@example.org")});
    EXPECT_EQ(stored.first().first, TEditorTarget::Outbox);
    EXPECT_EQ(stored.first().second.to, QStringLiteral("Eva <eva@example.org>"));
    EXPECT_EQ(stored.first().second.subject, QStringLiteral("Gelesen Bitte lesen"));
    EXPECT_FALSE(stored.first().second.requestReceipt);
    EXPECT_TRUE(waitFor([] { return !LastOpenedEditor(); })); // "Later": stored in the outbox and closed
    // A message without the header, or shown again, asks nothing.
    pane->ShowSelectedMail(NodeInbox, item, true);
    // The question would come once the message is shown, with the after-display message.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the after-display message to be handled")));
    ASSERT_TRUE(waitScaled([&] { return pane->isIdle() && !pane->EWBMSHTML->isLoading() && !pane->EWBText->isLoading(); },
                           15000, QStringLiteral("the message shown again")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the display set going to be handled")));
    EXPECT_EQ(senders.size(), 1);
}

// Templates go through the assembly's picker; without one the user is told.
TEST_F(EditorOpeners, TemplatesThroughThePicker)
{
    select(source);
    TfmMainWrite7 *before = LastOpenedEditor();
    action("cAnswerTemplate")->trigger();
    EXPECT_EQ(LastOpenedEditor(), before);
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions.last(), QStringLiteral("Es sind keine Vorlagen verfügbar."));
    QByteArray seen;
    SetEditorTemplatePicker([&](QWidget *, const QByteArray &lines) {
        seen = lines;
        return QStringLiteral("<p>Vorlage für Anna</p>");
    });
    action("cAnswerTemplate")->trigger();
    const TMailDocument doc = opened(before);
    EXPECT_TRUE(seen.contains("Quartalsbericht"));
    EXPECT_EQ(doc.subject, QStringLiteral("Re: Quartalsbericht"));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("Vorlage für Anna")));
    EXPECT_EQ(LastOpenedEditor()->SourceRef.mode, 4);
    before = LastOpenedEditor();
    action("cTemplateNewMail")->trigger();
    const TMailDocument fresh = opened(before);
    EXPECT_TRUE(seen.startsWith("From: ich@example.org"));
    EXPECT_TRUE(fresh.html.contains(QStringLiteral("Vorlage für Anna")));
    SetEditorTemplatePicker({});
}

// "Info über..." as the window offers it: "Support-Mail erzeugen" and the link "Fragen? ..." each end in
// a filled editor, not in a note that no editor is there.
TEST_F(EditorOpeners, InfoDialogSupportMailAndLinkOpenFilledEditors)
{
    QFile options(GetMailRootFolder() + QStringLiteral("Options9.ini"));
    ASSERT_TRUE(options.exists());
    const auto viaInfo = [this](const std::function<void(TfmXEDialogInfo *)> &act) {
        bool seen = false;
        actions_test::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfmXEDialogInfo *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            seen = true;
            act(dialog);
        });
        action("cInfo")->trigger();
        return seen;
    };

    TfmMainWrite7 *before = LastOpenedEditor();
    ASSERT_TRUE(viaInfo([](TfmXEDialogInfo *dialog) {
        ASSERT_TRUE(dialog->BtnSend->isVisible());
        QTest::mouseClick(dialog->BtnSend, Qt::LeftButton);
    }));
    EXPECT_FALSE(questions.contains(QStringLiteral("Es steht kein Editor für neue Nachrichten zur Verfügung.")));
    const TMailDocument mail = opened(before);
    EXPECT_EQ(mail.to, SupportAddress());
    EXPECT_TRUE(mail.subject.startsWith(QStringLiteral("Tolvar System-Info "))) << mail.subject.toStdString();
    EXPECT_TRUE(mail.html.contains(QStringLiteral("System/Exe-Info:"))) << mail.html.toStdString();
    EXPECT_TRUE(mail.html.contains(QStringLiteral("Nachrichten Index : "))) << mail.html.toStdString();
    QStringList names;
    for (const TMailAttachment &a : mail.attachments)
        names << QFileInfo(a.file).fileName();
    EXPECT_TRUE(names.contains(QStringLiteral("Options9.ini"))) << names.join(u' ').toStdString();
    ASSERT_TRUE(LastOpenedEditor());
    EXPECT_TRUE(LastOpenedEditor()->isVisible());
    EXPECT_TRUE(LastOpenedEditor()->IsModified()); // closing it unsent asks first

    before = LastOpenedEditor();
    ASSERT_TRUE(viaInfo([](TfmXEDialogInfo *dialog) {
        auto *link = dialog->findChild<QLabel *>(QStringLiteral("LinkSupport"));
        ASSERT_TRUE(link);
        emit link->linkActivated(QStringLiteral("mailto:") + SupportAddress());
        dialog->reject();
    }));
    const TMailDocument request = opened(before);
    EXPECT_EQ(request.to, SupportAddress());
    EXPECT_TRUE(request.subject.startsWith(QStringLiteral("Tolvar Anfrage "))) << request.subject.toStdString();
    EXPECT_TRUE(request.attachments.isEmpty());
    EXPECT_FALSE(questions.contains(QStringLiteral("Es steht kein Editor für neue Nachrichten zur Verfügung.")));
}

// "Neue Mail" twice: the second editor cascades 24 pixels from the first. Both closed, the next one
// opened alone takes the first one's free place, not a place further down the cascade.
TEST_F(EditorOpeners, AnEditorOpenedAloneTakesTheFirstPlace)
{
    auto newMail = [this]() -> QPointer<TfmMainWrite7> {
        TfmMainWrite7 *before = LastOpenedEditor();
        action("cSend")->trigger();
        TfmMainWrite7 *e = LastOpenedEditor();
        EXPECT_TRUE(e && e != before) << "no editor opened";
        if (e && e != before) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(e)) << "the editor was not shown";
        }
        return e != before ? e : nullptr;
    };
    QPointer<TfmMainWrite7> first = newMail();
    QPointer<TfmMainWrite7> second = newMail();
    ASSERT_TRUE(first && second);
    const QPoint place = first->pos();
    EXPECT_EQ(second->pos(), place + QPoint(24, 24));
    second->close();
    first->close();
    ASSERT_TRUE(waitScaled([&] { return !first && !second; }, 5000, QStringLiteral("both editors to close")));
    QPointer<TfmMainWrite7> alone = newMail();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->pos(), place);
}
