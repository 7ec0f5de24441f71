// The message actions one after the other on a local folder, driven through the window: unread, read,
// follow-up mark, copy, move, delete and archive on a selection of "Posteingang". After each the live
// records of the folder files (Message-ID and status byte) are read back by Python.
#include "ActionsFixture.h"

#include "shell/actions/FlagActions.h"
#include "shell/app/MainTimers.h"
#include "store/TfmXEDialogFolderSelect.h"

#include <QTreeWidget>

using namespace actions_test;

namespace {

// "<id>=<status>" of every live record of a folder file, sorted; the id is the Message-ID's local part.
QString liveStates(const QString &path)
{
    static const char *code = R"(
import email, os, sys
b = open(sys.argv[1], 'rb').read() if os.path.exists(sys.argv[1]) else b''
out, pos = [], 0
while pos + 60 <= len(b):
    n = int.from_bytes(b[pos+1:pos+5], 'little')
    assert b[pos+5:pos+20] == b'\r\nBrisel----<\r\n'
    if b[pos] == 0:
        m = email.message_from_bytes(b[pos+45:pos+45+n])
        out.append('%s=%d' % (m['Message-ID'].strip('<>').split('@')[0], b[pos+44]))
    pos += n + 60
print(' '.join(sorted(out)))
)";
    return ShellTestEnv::python(QString::fromLatin1(code), path);
}

class LocalActionTable : public ActionsWindow
{
protected:
    void pickNext(const QString &caption)
    {
        onNextModal([caption](QWidget *modal) {
            auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(modal);
            ASSERT_TRUE(picker) << modal->metaObject()->className();
            const QList<QTreeWidgetItem *> found = picker->ChooseOrdner->findItems(caption, Qt::MatchRecursive | Qt::MatchStartsWith);
            ASSERT_FALSE(found.isEmpty());
            picker->ChooseOrdner->setCurrentItem(found.first());
            picker->accept();
        });
    }
    TTreeNode *archiveFolder()
    {
        for (TTreeNode *n = NodeAblage->getFirstChild(); n; n = n->getNextSibling())
            if (OrdnerDataOf(n) && OrdnerDataOf(n)->sOrgText == QLatin1String("Archivordner"))
                return n;
        return nullptr;
    }
    QString states(TTreeNode *node) { return node ? liveStates(path(node)) : QStringLiteral("(kein Ordner)"); }
};

} // namespace

TEST_F(LocalActionTable, EachActionOnASelectionShowsInTheFolderFiles)
{
    struct Case
    {
        const char *name;
        QList<int> selected; // indexes into the messages of "Posteingang" (Message-IDs 0, 1, 2)
        std::function<void()> run;
        const char *inbox, *project, *trash, *archive;
    };
    auto trigger = [this](const char *name) {
        return [this, name] {
            QAction *a = action(name);
            ASSERT_TRUE(a && a->isEnabled()) << name;
            a->trigger();
        };
    };
    // Status bits: 1 read, 0x10 follow-up.
    const Case cases[] = {
        {"Ungelesen", {0, 1}, trigger("cSetFlagReadNo"), "0=0 1=0 2=1", "3=1 4=1", "", ""},
        {"Gelesen", {0}, trigger("cSetFlagRead"), "0=1 1=0 2=1", "3=1 4=1", "", ""},
        {"Nachverfolgen", {1, 2}, [this] { w->flagActions()->SetFlag(MailList, FlagFollowUp, false); },
         "0=1 1=16 2=17", "3=1 4=1", "", ""},
        {"Kopieren", {0}, [this] { pickNext(QStringLiteral("Projekt")); action("cMailCopy")->trigger(); },
         "0=1 1=16 2=17", "0=1 3=1 4=1", "", ""},
        {"Verschieben", {1}, [this] { pickNext(QStringLiteral("Projekt")); action("cMailMove")->trigger(); },
         "0=1 2=17", "0=1 1=16 3=1 4=1", "", ""},
        {"Löschen", {2}, trigger("cDelete"), "0=1", "0=1 1=16 3=1 4=1", "2=17", ""},
        {"In Archivordner", {0}, trigger("cInFolderArchiv9"), "", "0=1 1=16 3=1 4=1", "2=17", "0=1"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(select(NodeInbox)) << c.name;
        QList<qint32> positions;
        for (const int i : c.selected)
            positions << inboxPositions[i];
        selectPositions(positions);
        c.run();
        waitForCopies();
        EXPECT_EQ(states(NodeInbox), QString::fromUtf8(c.inbox)) << c.name;
        EXPECT_EQ(states(project), QString::fromLatin1(c.project)) << c.name;
        EXPECT_EQ(states(NodeDeleted), QString::fromLatin1(c.trash)) << c.name;
        if (*c.archive) {
            EXPECT_EQ(states(archiveFolder()), QString::fromLatin1(c.archive)) << c.name;
        }
        // The list shows what is left in the file.
        if (MailList->folder() == NodeInbox) {
            EXPECT_EQ(MailList->count(), QString::fromLatin1(c.inbox).split(u' ', Qt::SkipEmptyParts).size()) << c.name;
        }
    }
}
