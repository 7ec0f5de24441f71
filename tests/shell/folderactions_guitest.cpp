// The folder commands of the main window, driven through its actions, ribbon and tree popup; the folder
// files and the tree file are read back by Python.
#include "support/TestTime.h"
#include "ActionsFixture.h"

#include "core/ListViewGroups.h"
#include "shell/actions/FolderActions.h"
#include "shell/actions/MessageRefs.h"
#include "shell/app/ShellServices.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/settings/PasswordDialogs.h"
#include "shell/tree/FolderTreeModel.h"
#include "store/MailIndex.h"
#include "transport/imap/IMAPAccountPage.h"

#include <QToolButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeView>

using namespace actions_test;

namespace {

class FolderActionsWindow : public ActionsWindow
{
protected:
    // "Neu" / "Umbenennen": the name dialog gets the name and OK.
    void nameNext(const QString &name)
    {
        onNextModal([name](QWidget *modal) {
            auto *dialog = qobject_cast<TfmXEAdvNodeName *>(modal);
            ASSERT_TRUE(dialog) << modal->metaObject()->className();
            dialog->eOrdner->setText(name);
            dialog->aOk->click();
        });
    }
    // A search result folder "Suchergebnis" holding one hit.
    TTreeNode *searchResult(const QString &file)
    {
        TTreeNode *hits = FolderTree->addTop(QStringLiteral("Suchergebnis"));
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = file;
        data->sOrgText = QStringLiteral("Suchergebnis");
        data->NotSaved = true;
        hits->setData(data);
        AddMailToOrdner(data, datedMessage("Treffer", 6), QStringLiteral("K"), 0, nullptr, 1);
        return hits;
    }
    TTreeNode *child(TTreeNode *parent, const QString &caption)
    {
        for (TTreeNode *c = parent->getFirstChild(); c; c = c->getNextSibling())
            if (OrdnerDataOf(c)->sOrgText == caption)
                return c;
        return nullptr;
    }
};

} // namespace

TEST_F(FolderActionsWindow, NewFoldersGoBelowAblageSortedAndRenameMovesTheFile)
{
    // "Neu" with "Posteingang" selected makes the folder below "Ablage", with an empty folder file.
    nameNext(QStringLiteral("Zeta"));
    action("cAddnode")->trigger();
    TTreeNode *zeta = child(NodeAblage, QStringLiteral("Zeta"));
    ASSERT_TRUE(zeta);
    EXPECT_TRUE(fileExists(path(zeta)));
    nameNext(QStringLiteral("Alpha"));
    action("cAddnode")->trigger();
    // A new folder leaves its siblings ascending, in the tree file too.
    EXPECT_EQ(ablageChildren(), (QStringList{"Alpha", "Projekt", "Zeta"}));
    // Then "Sortieren" alternates: descending, ascending; its image (2 up, 3 down) says which comes next.
    EXPECT_EQ(action("cSortNode")->property("imageIndex").toInt(), 2);
    ASSERT_TRUE(select(NodeAblage));
    action("cSortNode")->trigger();
    EXPECT_EQ(ablageChildren(), (QStringList{"Zeta", "Projekt", "Alpha"}));
    EXPECT_EQ(action("cSortNode")->property("imageIndex").toInt(), 3);
    action("cSortNode")->trigger();
    EXPECT_EQ(ablageChildren(), (QStringList{"Alpha", "Projekt", "Zeta"}));
    EXPECT_EQ(action("cSortNode")->property("imageIndex").toInt(), 2);
    // Standard folders are not sorted.
    ASSERT_TRUE(select(NodeInbox));
    action("cSortNode")->trigger();
    EXPECT_TRUE(asked(QStringLiteral("Standardordner können nicht sortiert werden.")));

    // "Umbenennen" moves the folder file with its messages; a sibling's name renames the caption only.
    ASSERT_TRUE(select(project));
    const QString oldFile = path(project);
    nameNext(QStringLiteral("Omega"));
    action("cRenameNode")->trigger();
    EXPECT_EQ(OrdnerDataOf(project)->sOrgText, QStringLiteral("Omega"));
    EXPECT_FALSE(fileExists(oldFile));
    EXPECT_EQ(liveTexts(project), (QList<QByteArray>{datedMessage("Fuenf", 4), datedMessage("Vier", 3)}));
    EXPECT_EQ(MailList->count(), 2);
    const QString omegaFile = path(project);
    nameNext(QStringLiteral("Alpha"));
    action("cRenameNode")->trigger();
    EXPECT_TRUE(asked(QStringLiteral("Ein Ordner mit diesem Namen existiert schon.")));
    EXPECT_EQ(path(project), omegaFile);
    bool found = false;
    for (const TreeItem &i : treeFile())
        found = found || (i.text == QStringLiteral("Alpha") && i.file == OrdnerDataOf(project)->sFileName);
    EXPECT_TRUE(found);
}

TEST_F(FolderActionsWindow, DeleteMovesEveryMessageToTheTrashBeforeTheFilesGo)
{
    // From the tree's popup, opened over the folder: the click selects it first.
    const QModelIndex idx = w->treePane()->model()->indexOf(project);
    w->Ordner->scrollTo(idx);
    QMenu *popup = menu("PMFolder");
    ASSERT_TRUE(popup);
    emit w->Ordner->customContextMenuRequested(w->Ordner->visualRect(idx).center());
    EXPECT_EQ(FolderTree->selected(), project);
    ASSERT_TRUE(popup->actions().contains(action("cRemoveNode")));
    popup->hide();
    const QString base = OrdnerDataOf(project)->sFileName;
    const QString file = path(project);
    action("cRemoveNode")->trigger();
    waitForCopies();
    ASSERT_TRUE(waitScaled([&] { return NodeOfFolderBase(base) == nullptr; }, 5000));
    EXPECT_TRUE(asked(QStringLiteral("Nachrichten werden in den Ordner \"gelöschte Mails\" verschoben.\n\n"
                                     "Wollen Sie diesen Ordner löschen?")));
    // Its messages are deleted with the question of a message delete, and its box that switches it off.
    const auto messagesAsked = std::find_if(questions.begin(), questions.end(), [](const DialogQuestion &q) {
        return q.text.contains(QStringLiteral("Wollen Sie die Nachricht(en) löschen?"));
    });
    ASSERT_NE(messagesAsked, questions.end());
    EXPECT_EQ(messagesAsked->kind, DialogQuestion::Kind::MessageWithCheck);
    EXPECT_EQ(messagesAsked->title, QStringLiteral("Bestätigung"));
    EXPECT_FALSE(fileExists(file));
    EXPECT_FALSE(fileExists(GetMailRootFolder() + base + QStringLiteral(".idx")));
    EXPECT_EQ(liveTexts(NodeDeleted), (QList<QByteArray>{datedMessage("Fuenf", 4), datedMessage("Vier", 3)}));
    for (const TreeItem &i : treeFile())
        EXPECT_NE(i.file, base);
}

// A message deleted from a folder, then the folder removed: "Widerrufen" has nothing left to bring back,
// and neither has a window opened later on a tree read anew (the old folder's data is freed, its place
// in memory may hold another folder's).
TEST_F(FolderActionsWindow, NoUndoOfADeleteOnceItsFolderIsGone)
{
    ASSERT_TRUE(select(project));
    const QString base = OrdnerDataOf(project)->sFileName;
    selectPositions({projectPositions[0]});
    action("cDelete")->trigger();
    waitForCopies();
    ASSERT_TRUE(waitScaled([&] { return action("cWiderrufen")->isEnabled(); }, 5000)) << "the delete to undo";
    action("cRemoveNode")->trigger();
    waitForCopies();
    ASSERT_TRUE(waitScaled([&] { return NodeOfFolderBase(base) == nullptr; }, 5000)) << "the folder removed";
    EXPECT_TRUE(waitScaled([&] { return !action("cWiderrufen")->isEnabled(); }, 2000)) << "\"Widerrufen\" disabled";

    // A delete in "Posteingang", then the window and its tree closed and opened again.
    ASSERT_TRUE(select(NodeInbox));
    selectPositions({inboxPositions[0]});
    action("cDelete")->trigger();
    waitForCopies();
    ASSERT_TRUE(waitScaled([&] { return action("cWiderrufen")->isEnabled(); }, 5000)) << "the delete to undo";
    detachTree(w.get());
    tree.reset();
    w.reset();
    ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n", w, tree));
    ASSERT_TRUE(select(NodeInbox));
    EXPECT_FALSE(action("cWiderrufen")->isEnabled());
}

TEST_F(FolderActionsWindow, BusyFoldersAndFilesThatStayAreRefused)
{
    ASSERT_TRUE(select(project));
    const QString base = OrdnerDataOf(project)->sFileName;
    // A folder another job writes: no rename, no delete, no lock.
    {
        OrdnerLock busy(OrdnerDataOf(project));
        ASSERT_TRUE(busy.taken());
        for (const char *name : {"cRemoveNode", "cRenameNode", "cSperren"}) {
            questions.clear();
            action(name)->trigger();
            ASSERT_EQ(questions.size(), 1u) << name;
            EXPECT_TRUE(questions[0].text.contains(QStringLiteral("gerade bearbeitet"))) << name;
        }
    }
    EXPECT_EQ(NodeOfFolderBase(base), project);

    // A folder whose files cannot all be removed keeps its node (no lost folder at the next start).
    ASSERT_TRUE(select(NodeAblage));
    TTreeNode *empty = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Leer"));
    SaveTreeToXml(FolderTree);
    const QString emptyBase = OrdnerDataOf(empty)->sFileName;
    AddMailToOrdner(OrdnerDataOf(empty), datedMessage("Sieben", 7), QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(select(empty));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the folder's selection to be handled")));
    // Its index file's place is taken by a folder that cannot be removed like a file.
    FreeFolderIndex(OrdnerDataOf(empty));
    QFile::remove(path(empty, ".idx"));
    ASSERT_TRUE(QDir().mkpath(path(empty, ".idx") + QStringLiteral("/x")));
    ASSERT_TRUE(action("cRemoveNode")->isEnabled());
    questions.clear();
    action("cRemoveNode")->trigger();
    waitForCopies();
    EXPECT_EQ(NodeOfFolderBase(emptyBase), empty);
    ASSERT_GE(questions.size(), 2u);
    EXPECT_EQ(questions.back().type, MsgDlgType::Error);
    bool inFile = false;
    for (const TreeItem &i : treeFile())
        inFile = inFile || i.file == emptyBase;
    EXPECT_TRUE(inFile);
    QDir(path(empty, ".idx")).removeRecursively();
}

TEST_F(FolderActionsWindow, EmptyingActsOnlyOnYes)
{
    ASSERT_TRUE(select(project));
    ASSERT_TRUE(action("cOrdnerLeeren")->isVisible());
    EXPECT_FALSE(action("cLeerenDelete")->isVisible());
    // A box closed without an answer is no consent.
    answerFor = [](const DialogQuestion &q) {
        return DialogAnswer{q.kind == DialogQuestion::Kind::MessageWithCheck && q.title == QStringLiteral("Bestätigung")
                                    && q.text.startsWith(QStringLiteral("Sind Sie sicher"))
                                ? mrCancel
                                : mrYes,
                            false,
                            {}};
    };
    action("cOrdnerLeeren")->trigger();
    waitForCopies();
    EXPECT_EQ(liveTexts(project).size(), 2u);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Sind Sie sicher, dass Sie alle Nachrichten im Ordner\n\"Projekt\"\nlöschen wollen?"));

    answerFor = {};
    action("cOrdnerLeeren")->trigger();
    waitForCopies();
    EXPECT_TRUE(liveTexts(project).isEmpty());
    EXPECT_EQ(liveTexts(NodeDeleted).size(), 2u);
    EXPECT_EQ(MailList->count(), 0);

    // "gelöschte Mails": No deletes each message for good, Yes removes the folder file.
    ASSERT_TRUE(select(NodeDeleted));
    EXPECT_TRUE(action("cLeerenDelete")->isVisible());
    EXPECT_FALSE(action("cOrdnerLeeren")->isVisible());
    questions.clear();
    answerFor = [](const DialogQuestion &q) {
        return DialogAnswer{q.text.contains(QStringLiteral("permanent leeren")) ? mrNo : mrYes, false, {}};
    };
    action("cLeerenDelete")->trigger();
    waitForCopies();
    EXPECT_EQ(questions[0].text, QStringLiteral("Wollen Sie diesen Ordner \"Gelöschte Mails\"\npermanent leeren?"));
    EXPECT_TRUE(liveTexts(NodeDeleted).isEmpty());
    EXPECT_EQ(records(NodeDeleted).size(), 2u);
    answerFor = {};
    AddMailToOrdner(OrdnerDataOf(NodeDeleted), datedMessage("Sechs", 6), QStringLiteral("K"), 0, nullptr, 1);
    w->treePane()->OrdnerChange(NodeDeleted);
    ASSERT_TRUE(action("cLeerenDelete")->isEnabled());
    action("cLeerenDelete")->trigger();
    EXPECT_TRUE(records(NodeDeleted).empty());
    EXPECT_EQ(MailList->count(), 0);
}

// The tree's popup names the folder "Ordner leeren" would empty; the ribbon keeps its short caption.
TEST_F(FolderActionsWindow, TheTreePopupNamesTheFolderItEmpties)
{
    QMenu *popup = menu("PMFolder");
    ASSERT_TRUE(popup);
    const QModelIndex idx = w->treePane()->model()->indexOf(project);
    w->Ordner->scrollTo(idx);
    emit w->Ordner->customContextMenuRequested(w->Ordner->visualRect(idx).center());
    ASSERT_TRUE(waitScaled([&] { return popup->isVisible(); }, 3000));
    ASSERT_EQ(FolderTree->selected(), project);
    QAction *empty = action("cOrdnerLeeren");
    ASSERT_TRUE(popup->actions().contains(empty));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Ordner \"Projekt\" leeren"));
    popup->hide();
    EXPECT_EQ(empty->text(), QStringLiteral("Ordner leeren"));
}

// In a search result the list's popup offers no label, reminder or delete (its rows are copies of messages
// that live in their own folders) and the quick search box is hidden; elsewhere they are back.
TEST_F(FolderActionsWindow, ASearchResultHidesTheLabelReminderDeleteAndTheSearchBox)
{
    TTreeNode *hits = searchResult(QStringLiteral("_Advanced_Search_7_2"));
    QMenu *popup = menu("PMMails");
    ASSERT_TRUE(popup);
    auto shown = [popup] {
        QStringList out;
        for (QAction *a : popup->actions())
            if (!a->isSeparator() && a->isVisible())
                out << a->text();
        return out;
    };
    for (TTreeNode *node : {hits, project}) {
        ASSERT_TRUE(select(node));
        ASSERT_GT(MailList->count(), 0);
        selectPositions({MailList->item(0)->Position});
        const QModelIndex row = list()->view()->currentIndex();
        emit list()->view()->customContextMenuRequested(list()->view()->visualRect(row).center());
        ASSERT_TRUE(waitScaled([&] { return popup->isVisible(); }, 3000));
        const QStringList entries = shown();
        const bool inHits = node == hits;
        EXPECT_EQ(entries.contains(QStringLiteral("Etikett")), !inHits) << entries.join(u'|').toStdString();
        EXPECT_EQ(entries.contains(action("cMarked")->text()), !inHits) << entries.join(u'|').toStdString();
        EXPECT_EQ(entries.contains(action("cDelete")->text()), !inHits) << entries.join(u'|').toStdString();
        EXPECT_TRUE(entries.contains(action("cMailCopy")->text()));
        popup->hide();
        // The window's own actions stay as they were.
        EXPECT_TRUE(action("cDelete")->isVisible());
        EXPECT_EQ(w->EditBtnSearch->isHidden(), inHits);
        EXPECT_EQ(w->BtnSearch->isHidden(), inHits);
    }
}

TEST_F(FolderActionsWindow, LockAndUnlockRewriteTheFolderFile)
{
    ScopedHeadlessServices headless;
    NkDlgServiceHook adapter(&*headless);
    SetServiceHook(&adapter);
    headless->addPasswordAnswer(QStringLiteral("geheim"));
    int asks = 0;
    setFolderPasswordPrompt([&asks]() -> std::optional<FolderPasswordAnswer> {
        ++asks;
        return FolderPasswordAnswer{QStringLiteral("geheim"), false};
    });
    ASSERT_TRUE(select(project));
    ASSERT_TRUE(action("cSperren")->isEnabled());
    EXPECT_FALSE(action("cEntsperren")->isEnabled());
    const QString plain = path(project);
    action("cSperren")->trigger();
    EXPECT_TRUE(OrdnerDataOf(project)->bEnCrypted);
    EXPECT_FALSE(fileExists(plain));
    ASSERT_TRUE(fileExists(path(project, ".msc")));
    QFile msc(path(project, ".msc"));
    ASSERT_TRUE(msc.open(QIODevice::ReadOnly));
    EXPECT_FALSE(msc.readAll().contains("Text Vier"));
    msc.close();

    // Unlocking without the kept password asks for it instead of doing nothing.
    OrdnerDataOf(project)->FolderPassword.clear();
    asks = 0;
    ASSERT_TRUE(select(NodeInbox));
    ASSERT_TRUE(select(project));
    action("cEntsperren")->trigger();
    EXPECT_GE(asks, 1);
    EXPECT_FALSE(OrdnerDataOf(project)->bEnCrypted);
    EXPECT_EQ(liveTexts(project), (QList<QByteArray>{datedMessage("Fuenf", 4), datedMessage("Vier", 3)}));
    EXPECT_FALSE(fileExists(path(project, ".msc")));
    SetServiceHook(nullptr);

    // An unlocked folder: "Der Ordner ist schon entschlüsselt."
    questions.clear();
    action("cEntsperren")->setEnabled(true);
    action("cEntsperren")->trigger();
    EXPECT_TRUE(asked(QStringLiteral("Der Ordner ist schon entschlüsselt.")));
}

// "Sperren" and "Entsperren" as a person sees them: the status field counts the messages as they are
// read while the work goes on (the window takes its messages meanwhile: the folder is still in its old
// form), then names the writing, and shows what it showed before once the work is done. A message filed
// into the folder meanwhile waits for the work and lands in the folder's new form.
TEST_F(FolderActionsWindow, LockAndUnlockCountTheMessagesInTheStatusField)
{
    ScopedShellServices shell; // status texts and the password prompt as in the program
    // 43 messages: the count shows 0, 20, 40 and the last one, 42.
    const QByteArray body = QByteArray("Eine Zeile Text, die sich wiederholt.\r\n").repeated(200);
    for (int i = 0; i < 41; ++i)
        AddMailToOrdner(OrdnerDataOf(project), datedMessage("Nummer " + QByteArray::number(i), 10 + i) + body,
                        QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(select(project));
    ASSERT_EQ(MailList->count(), 43);

    // Every text the field takes, in order, with the folder's form at that moment: a text shows until
    // the window takes its next event.
    struct FieldWatch : QObject
    {
        QLabel *field = nullptr;
        TOrdnerData *data = nullptr;
        QStringList texts;
        QList<bool> encrypted;
        std::function<void()> atFirstCount;
        bool eventFilter(QObject *, QEvent *) override
        {
            if (texts.isEmpty() || field->text() != texts.last()) {
                texts << field->text();
                encrypted << data->bEnCrypted;
                if (field->text() == QStringLiteral("Bitte warten.... lese Mail 0") && atFirstCount)
                    std::exchange(atFirstCount, {})();
            }
            return false;
        }
    } watch;
    watch.field = w->StatusLabel1;
    watch.data = OrdnerDataOf(project);
    const auto run = [&](const char *command) {
        w->StatusLabel1->setText(QStringLiteral("Vorher"));
        watch.texts.clear();
        watch.encrypted.clear();
        qApp->installEventFilter(&watch);
        action(command)->trigger();
        ASSERT_TRUE(waitScaled([&] { return !FolderBusy(project) && w->StatusLabel1->text() == QStringLiteral("Vorher"); },
                               10000, QStringLiteral("the field to show its text from before")));
        qApp->removeEventFilter(&watch);
    };
    const auto expectCounted = [&](bool before) {
        const QStringList counted{QStringLiteral("Bitte warten.... lese Mail 0"), QStringLiteral("Bitte warten.... lese Mail 20"),
                                  QStringLiteral("Bitte warten.... lese Mail 40"), QStringLiteral("Bitte warten.... lese Mail 42"),
                                  QStringLiteral("Bitte warten.... schreibe Mail 42")};
        qsizetype at = -1;
        for (const QString &text : counted) {
            const qsizetype next = watch.texts.indexOf(text, at + 1);
            EXPECT_GT(next, at) << text.toStdString() << " not shown in order: " << watch.texts.join(u'|').toStdString();
            at = qMax(at, next);
        }
        const qsizetype first = watch.texts.indexOf(counted.first());
        ASSERT_GE(first, 0);
        EXPECT_EQ(watch.encrypted[first], before) << "the count was shown only after the work";
    };

    // The locked folder is shown again at once: its password is given and kept.
    setFolderPasswordPrompt([]() -> std::optional<FolderPasswordAnswer> {
        return FolderPasswordAnswer{QStringLiteral("geheim"), false};
    });
    onNextModal([](QWidget *modal) {
        ASSERT_EQ(modal->windowTitle(), QStringLiteral("Passworteingabe"));
        for (const char *name : {"EditPassword", "EditPasswordAgain"})
            modal->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(QStringLiteral("geheim"));
        static_cast<QDialog *>(modal)->accept();
    });
    run("cSperren");
    EXPECT_TRUE(OrdnerDataOf(project)->bEnCrypted);
    expectCounted(false);

    // The kept password unlocks; after that the folder is plain and asks for none (a message filed into
    // the old form would make it ask again).
    setFolderPasswordPrompt([]() -> std::optional<FolderPasswordAnswer> {
        ADD_FAILURE() << "a folder password was asked for";
        return std::nullopt;
    });
    qint32 lateComer = -1;
    watch.atFirstCount = [&] {
        lateComer = AddMailToOrdner(OrdnerDataOf(project), datedMessage("Nachzuegler", 99), QStringLiteral("K"), 0,
                                    nullptr, 1);
    };
    run("cEntsperren");
    EXPECT_FALSE(OrdnerDataOf(project)->bEnCrypted);
    expectCounted(true);
    EXPECT_GE(lateComer, 0);
    EXPECT_FALSE(fileExists(path(project, ".msc")));
    const QList<QByteArray> texts = liveTexts(project);
    EXPECT_EQ(texts.size(), 44);
    EXPECT_TRUE(texts.contains(datedMessage("Nachzuegler", 99)));
    EXPECT_EQ(MailList->count(), 44);
}

TEST_F(FolderActionsWindow, RepairReindexAndUndeleteBringMessagesBack)
{
    // "Restaurieren": records marked deleted come back.
    ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(NodeInbox), inboxPositions[1], false));
    w->treePane()->OrdnerChange(NodeInbox);
    ASSERT_EQ(MailList->count(), 2);
    selectPositions({inboxPositions[0]});
    ASSERT_TRUE(action("cRestore")->isEnabled());
    action("cRestore")->trigger();
    EXPECT_EQ(liveTexts(NodeInbox).size(), 3u);
    EXPECT_EQ(MailList->count(), 3);

    // "Neu Indizieren" builds the index file again from the folder file.
    const QString idx = path(NodeInbox, ".idx");
    action("cIdxRefresh")->trigger();
    EXPECT_TRUE(fileExists(idx));
    EXPECT_EQ(MailList->count(), 3);

    // "Gelöschte Mails wiederherstellen": the dialog's checked rows live again.
    ASSERT_TRUE(select(project));
    ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(project), projectPositions[0], false));
    w->treePane()->OrdnerChange(project);
    ASSERT_EQ(MailList->count(), 1);
    onNextModal([](QWidget *modal) {
        for (QPushButton *b : modal->findChildren<QPushButton *>())
            if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Übernehmen")) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no Übernehmen in " << modal->metaObject()->className();
        modal->close();
    });
    action("cUndeleteNode")->trigger();
    EXPECT_EQ(liveTexts(project).size(), 2u);
    EXPECT_EQ(MailList->count(), 2);
}

// A folder whose messages are all deleted, left and selected again: the undelete dialog still lists them
// (grouped by date or not), and the one checked lives again on disk.
TEST_F(FolderActionsWindow, UndeleteListsAFolderWhoseMessagesAreAllDeletedAfterItWasLeft)
{
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "flat");
        States.Grouped = grouped;
        // Every message the list shows ("Zwei" alone in the second round) is deleted.
        ASSERT_TRUE(select(NodeInbox));
        QList<qint32> live;
        for (const qint32 p : inboxPositions)
            if (MailList->model().rowOfPosition(p) >= 0)
                live << p;
        ASSERT_EQ(live.size(), grouped ? 3 : 1);
        selectPositions(live);
        action("cDeleteDirect")->trigger();
        waitForCopies();
        ASSERT_TRUE(liveTexts(NodeInbox).isEmpty());
        ASSERT_TRUE(select(project));
        // It stays selected (an empty folder would give way to "Ablage").
        ASSERT_TRUE(select(NodeInbox));
        ASSERT_EQ(FolderTree->selected(), NodeInbox);
        ASSERT_EQ(MailList->count(), 0);

        QStringList listed;
        onNextModal([&listed](QWidget *modal) {
            auto *view = modal->findChild<QTreeView *>(QStringLiteral("Mails"));
            ASSERT_TRUE(view);
            QAbstractItemModel *model = view->model();
            QModelIndex zwei;
            auto visit = [&](const QModelIndex &row) {
                const QString subject = row.siblingAtColumn(3).data().toString();
                listed << subject;
                if (subject == QLatin1String("Zwei"))
                    zwei = row;
            };
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex top = model->index(r, 0);
                if (!top.data(TGroupedListModel::GroupHeaderRole).toBool())
                    visit(top);
                for (int c = 0; c < model->rowCount(top); ++c)
                    visit(model->index(c, 0, top));
            }
            modal->findChild<QPushButton *>(QStringLiteral("btnNone"))->click();
            if (zwei.isValid()) {
                view->setCurrentIndex(zwei);
                QTest::keyClick(view, Qt::Key_Space);
            }
            modal->findChild<QPushButton *>(QStringLiteral("btnApply"))->click();
        });
        action("cUndeleteNode")->trigger();
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"Drei", "Eins", "Zwei"}));
        EXPECT_EQ(liveTexts(NodeInbox), QList<QByteArray>{datedMessage("Zwei", 1)});
        EXPECT_EQ(MailList->count(), 1);
        ASSERT_TRUE(select(project));
    }
}

TEST_F(FolderActionsWindow, RibbonPagesAndPopupsOfferTheCommands)
{
    QToolBar *folderPage = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageFolder")));
    ASSERT_TRUE(folderPage);
    for (const char *name : {"cAddnode", "cRenameNode", "cRemoveNode", "cSortNode", "cExpandnode", "cOrdnerRefresh",
                             "cOrdnerLeeren", "cCompressDlg", "cRestore", "cIdxRefresh", "cUndeleteNode", "cSperren",
                             "cEntsperren", "cProperty", "cExportMail"})
        EXPECT_TRUE(folderPage->actions().contains(action(name))) << name;
    // Every command of the page and the tree's popups shows a picture; "Sortieren" its own until it has sorted.
    for (QMenu *popup : {menu("PMFolder"), menu("PMFolderImap"), menu("PMFolderSearch")}) {
        ASSERT_TRUE(popup);
        for (QAction *a : folderPage->actions() + popup->actions())
            EXPECT_TRUE(a->isSeparator() || !a->icon().isNull()) << a->objectName().toStdString();
    }
    const int sortImage = action("cSortNode")->property("imageIndex").toInt();
    EXPECT_TRUE(sortImage != 2 && sortImage != 3 && sortImage > 0) << sortImage;
    QToolBar *archivePage = w->MenuPager->page(w->MenuPager->pageIndex(QStringLiteral("PageArchive")));
    ASSERT_TRUE(archivePage);
    for (const char *name : {"cStorageExport", "cStorageImport", "aArchiveFolder", "aArchiveFolderRestore", "cBackup",
                             "cImportMails", "aSyncFolder", "cSearchAdvanced"})
        EXPECT_TRUE(archivePage->actions().contains(action(name))) << name;
    ASSERT_TRUE(menu("PMRestore"));
    QStringList restore;
    for (QAction *a : menu("PMRestore")->actions())
        restore << a->text();
    EXPECT_EQ(restore, (QStringList{"Nachrichtenordner", "Konten", "Lokales Adressbuch", "Globales Adressbuch", "Junkliste",
                                    "Whiteliste", "Filterregeln", "Textbausteine", "Signaturen", "Kalender und Aufgaben",
                                    "Vorlagen"}));
    // Special folders are neither renamed, deleted nor locked.
    ASSERT_TRUE(select(NodeInbox));
    for (const char *name : {"cRenameNode", "cRemoveNode", "cSperren"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    ASSERT_TRUE(select(project));
    for (const char *name : {"cRenameNode", "cRemoveNode", "cSperren", "cCompressDlg", "cExportMail"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    if (const QString folder = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !folder.isEmpty()) {
        w->MenuPager->setCurrentPage(w->MenuPager->pageIndex(QStringLiteral("PageFolder")));
        w->grab().save(QDir(folder).filePath(QStringLiteral("folderpage.png")));
        menu("PMFolder")->popup(w->mapToGlobal(QPoint(40, 120)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu("PMFolder"), scaledMs(5000)));
        menu("PMFolder")->grab().save(QDir(folder).filePath(QStringLiteral("folderpopup.png")));
        menu("PMFolder")->hide();
    }
}

TEST_F(FolderActionsWindow, ViewNodesAndSearchResultsAreDroppedFromTheirPopups)
{
    // A restored backup's view: its message goes to "gelöschte Mails", the node and its files go.
    TTreeNode *backup = w->treePane()->ShowBackupFoldersNode();
    ASSERT_TRUE(backup && backup == NodeBackupFolders);
    AddMailToOrdner(OrdnerDataOf(backup), datedMessage("Gesichert", 5), QStringLiteral("K"), 0, nullptr, 1);
    const QString backupFile = path(backup);
    ASSERT_TRUE(fileExists(backupFile));
    ASSERT_TRUE(select(backup));
    EXPECT_EQ(w->treePane()->popupName(), QStringLiteral("PMFolder"));
    emit menu("PMFolder")->aboutToShow();
    ASSERT_TRUE(action("aRemoveArchiveFolder")->isVisible());
    ASSERT_TRUE(action("aRemoveArchiveFolder")->isEnabled());
    answer = mrNo;
    action("aRemoveArchiveFolder")->trigger();
    EXPECT_TRUE(asked(QStringLiteral("Nachrichten werden in den Ordner \"gelöschte Mails\" verschoben.\n\nWollen Sie diesen Ordner löschen?")));
    EXPECT_EQ(NodeBackupFolders, backup);
    answer = mrYes;
    action("aRemoveArchiveFolder")->trigger();
    EXPECT_EQ(NodeBackupFolders, nullptr);
    EXPECT_FALSE(fileExists(backupFile));
    EXPECT_TRUE(liveTexts(NodeDeleted).contains(datedMessage("Gesichert", 5)));
    for (const TreeItem &item : treeFileItems(GetMailRootFolder() + QStringLiteral("Folder7.xml")))
        EXPECT_NE(item.text, QStringLiteral("BackUp Ordner"));

    // Ordinary folders do not offer it.
    ASSERT_TRUE(select(project));
    emit menu("PMFolder")->aboutToShow();
    EXPECT_FALSE(action("aRemoveArchiveFolder")->isVisible());

    // A search result has a popup of its own; dropping it leaves "gelöschte Mails" as it was.
    TTreeNode *hits = searchResult(QStringLiteral("_Advanced_Search_7_1"));
    const size_t inDeleted = liveTexts(NodeDeleted).size();
    ASSERT_TRUE(select(hits));
    EXPECT_EQ(w->treePane()->popupName(), QStringLiteral("PMFolderSearch"));
    QMenu *popup = menu("PMFolderSearch");
    ASSERT_TRUE(popup);
    emit popup->aboutToShow();
    QStringList entries;
    for (QAction *a : popup->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Aktualisieren", "Expandieren", "In Textdatei", "Ordner entfernen"}));
    ASSERT_TRUE(action("aRemoveArchiveFolder")->isEnabled());
    const QString hitsFile = path(hits);
    action("aRemoveArchiveFolder")->trigger();
    EXPECT_FALSE(fileExists(hitsFile));
    EXPECT_EQ(liveTexts(NodeDeleted).size(), inDeleted);
    EXPECT_EQ(FolderTree->selected(), NodeAblage);
}

// A click on a folder: the title names it and its top folder, and the mail page's tab names it, each
// without its unread count; the ribbon offers the folder page, not the IMAP page, and an IMAP page in
// front gives way to the first page. A search result is laid out as a local folder.
TEST_F(FolderActionsWindow, AClickedFolderNamesItselfInTheTitleAndShowsTheFolderPage)
{
    TToolbarPager *pager = w->MenuPager;
    const int folderPage = pager->pageIndex(QStringLiteral("PageFolder"));
    const int imapPage = pager->pageIndex(QStringLiteral("PageImap"));
    ASSERT_GE(folderPage, 0);
    ASSERT_GE(imapPage, 0);
    TTreeNode *hits = searchResult(QStringLiteral("Suche1"));
    QTreeView *view = w->treePane()->view();
    view->expandAll();
    const auto click = [&](TTreeNode *node) {
        const QModelIndex at = w->treePane()->model()->indexOf(node);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the click to be handled")));
        return FolderTree->selected() == node;
    };
    w->treePane()->ShowCount(NodeInbox, 2);
    ASSERT_EQ(NodeInbox->text(), QStringLiteral("Posteingang(2)"));
    const QString app = QCoreApplication::applicationName();
    const struct
    {
        TTreeNode *node;
        const char *name, *top;
    } cases[] = {{project, "Projekt", "lokale Ordner"}, {NodeInbox, "Posteingang", "lokale Ordner"},
                 {hits, "Suchergebnis", "Suchergebnis"}, {NodeAblage, "Ablage", "lokale Ordner"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // As after an IMAP mailbox: its page shown and in front.
        pager->setPageVisible(imapPage, true);
        pager->setCurrentPage(imapPage);
        ASSERT_TRUE(click(c.node));
        EXPECT_EQ(w->windowTitle(), app + " - " + c.name + " - " + c.top);
        EXPECT_EQ(w->PagerShow->tabText(0), QString::fromUtf8(c.name));
        EXPECT_FALSE(pager->isPageVisible(imapPage));
        EXPECT_TRUE(pager->isPageVisible(folderPage));
        EXPECT_EQ(pager->currentPage(), 0);
        EXPECT_EQ(w->currentContentPage(), 0);
    }
}

// Folder icons indent the tree by 27 pixels a level, without them by 19: where a child's label starts.
TEST_F(FolderActionsWindow, TheTreeIndentsBy27PixelsWithFolderIconsAnd19Without)
{
    QTreeView *view = w->treePane()->view();
    view->expandAll();
    const auto iconsBack = qScopeGuard([icons = States.ShowFolderIcons, this] {
        States.ShowFolderIcons = icons;
        w->ApplyFolderIcons();
    });
    for (bool icons : {true, false}) {
        States.ShowFolderIcons = icons;
        w->ApplyFolderIcons();
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the tree to be laid out again")));
        const QRect parent = view->visualRect(w->treePane()->model()->indexOf(NodeAblage));
        const QRect child = view->visualRect(w->treePane()->model()->indexOf(project));
        EXPECT_EQ(child.left() - parent.left(), icons ? 27 : 19) << (icons ? "with icons" : "without");
    }
}
