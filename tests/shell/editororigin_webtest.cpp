// An answer editor outlives the folder of the message it answers: the folder removed while the editor is
// open, the answer is still stored, and nothing is written through the folder that is gone. Freed memory
// is filled with a pattern meanwhile (glibc's M_PERTURB), so that a read through a freed folder crashes
// at once instead of reading what happens to be left there.
#include "support/TestTime.h"
#include "../message/EditorWindows.h"
#include "ActionsFixture.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/write/web/TfmMainWrite7.h"
#include "shell/actions/MessageRefs.h"
#include "shell/actions/web/EditorOpeners.h"
#include "store/OrdnerFile.h"

#include <QAction>
#include <QTest>

#include <malloc.h>

using namespace actions_test;

namespace {

class EditorOriginWindow : public ActionsWindow
{
protected:
    void SetUp() override
    {
        ActionsWindow::SetUp();
        if (HasFatalFailure())
            return;
        answer = mrYes;
        TfmMainWrite7::MailWriteCount = 0;
        resetEditorSettings(QStringLiteral("Ich"));
        InstallEditorOpeners(w.get());
        mallopt(M_PERTURB, 0xA5);
    }
    void TearDown() override
    {
        mallopt(M_PERTURB, 0);
        closeEditorWindows();
        ActionsWindow::TearDown();
        States = TStates{};
        Konten.clear();
    }

    // "Antworten" on the message of "Projekt" at that position; the editor once its body has loaded.
    TfmMainWrite7 *answerIn(qint32 position)
    {
        EXPECT_TRUE(select(project));
        selectPositions({position});
        TfmMainWrite7 *before = LastOpenedEditor();
        action("cAnswer")->trigger();
        TfmMainWrite7 *e = LastOpenedEditor();
        if (!e || e == before || !e->waitForBody(scaledMs(30000)))
            return nullptr;
        return e;
    }
    // "Ordner löschen" on "Projekt", every question answered "Ja"; true once the folder is gone.
    bool removeProject()
    {
        const QString base = OrdnerDataOf(project)->sFileName;
        if (!select(project))
            return false;
        action("cRemoveNode")->trigger();
        waitForCopies();
        return waitScaled([&] { return NodeOfFolderBase(base) == nullptr; }, 5000);
    }
    void click(TfmMainWrite7 *e, const char *name)
    {
        QAction *a = e->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
    }
    // What the program asked or said, for a failure's message.
    std::string said() const
    {
        QStringList texts;
        for (const DialogQuestion &q : questions)
            texts << q.text;
        return texts.join(QStringLiteral(" / ")).toStdString();
    }
    // The live records of a folder whose text holds the answer's subject.
    int answersIn(TTreeNode *node)
    {
        int n = 0;
        for (const FolderFileRecord &r : records(node))
            n += r.deleted == 0 && r.text.contains("Subject: Re: Vier");
        return n;
    }
};

} // namespace

// Each row: whether the answer is stored as a draft ("Speichern") before the folder goes, and whether the
// folder goes at all (the last row shows that the original is marked "Beantwortet" while it is there).
TEST_F(EditorOriginWindow, AnAnswerWhoseFolderWasRemovedIsStoredAndMarksNothing)
{
    const struct {
        const char *name;
        bool draftFirst;
        bool removeFolder;
    } rows[] = {
        {"removed, then Ausgang", false, true},
        {"Speichern, removed, then Ausgang", true, true},
        {"folder kept: the original is marked", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (!project) { // a row before removed it: "Projekt" again with its message
            project = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Projekt"));
            ASSERT_TRUE(project);
            projectPositions = {AddMailToOrdner(OrdnerDataOf(project), datedMessage("Vier", 3), QStringLiteral("K"), 0,
                                                nullptr, 1)};
            SaveTreeToXml(FolderTree);
        }
        const qint32 original = projectPositions[0];
        TfmMainWrite7 *e = answerIn(original);
        ASSERT_TRUE(e) << "no answer editor";
        const int inOutbox = answersIn(NodeOutbox);
        if (row.draftFirst) {
            e->SetModified(true);
            click(e, "cSave");
            ASSERT_EQ(answersIn(NodeDrafts), 1) << "the draft; said: " << said();
        }
        if (row.removeFolder) {
            ASSERT_TRUE(removeProject());
            project = nullptr;
        }
        QPointer<TfmMainWrite7> editor(e);
        click(e, "cSaveInAusgang");
        EXPECT_TRUE(waitScaled([&] { return editor.isNull() || !editor->isVisible(); }, 5000)) << "the editor closed";
        EXPECT_EQ(answersIn(NodeOutbox), inOutbox + 1) << "the answer in \"Postausgang\"; said: " << said();
        EXPECT_EQ(answersIn(NodeDrafts), 0) << "the draft replaced";
        if (!row.removeFolder) {
            int status = -1;
            for (const FolderFileRecord &r : records(project))
                if (r.text.contains("Subject: Vier"))
                    status = r.status;
            EXPECT_TRUE(status >= 0 && (status & msAnswered)) << status;
        }
        closeEditorWindows();
    }
}
