// An answer editor outlives the folder of the message it answers: the folder removed while the editor is
// open, the answer is still stored, and nothing is written through the folder that is gone. Freed memory
// is filled with a pattern meanwhile (glibc's M_PERTURB), so that a read through a freed folder crashes
// at once instead of reading what happens to be left there.
#include "support/TestTime.h"
#include "../message/EditorWindows.h"
#include "ActionsFixture.h"

#include "core/FolderTree.h"
#include "core/MessageCipher.h"
#include "core/ServiceHook.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/CodePage.h"
#include "shell/actions/MessageRefs.h"
#include "shell/actions/web/EditorOpeners.h"
#include "store/OrdnerFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <malloc.h>

#include <map>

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
    // The bytes of every file of every folder but "Postausgang" and "Entwurf", by file name: what storing
    // an answer has no business to touch.
    std::map<QString, QByteArray> otherFolderFiles()
    {
        QStringList bases;
        for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
            if (OrdnerDataOf(n) && n != NodeOutbox && n != NodeDrafts)
                bases << OrdnerDataOf(n)->sFileName + u'.';
        std::map<QString, QByteArray> out;
        for (const QFileInfo &fi : QDir(GetMailRootFolder()).entryInfoList(QDir::Files)) {
            for (const QString &base : std::as_const(bases)) {
                if (!fi.fileName().startsWith(base))
                    continue;
                QFile f(fi.filePath());
                out[fi.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
            }
        }
        return out;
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
        const std::map<QString, QByteArray> before = otherFolderFiles();
        ASSERT_FALSE(before.empty());
        QPointer<TfmMainWrite7> editor(e);
        click(e, "cSaveInAusgang");
        EXPECT_TRUE(waitScaled([&] { return editor.isNull() || !editor->isVisible(); }, 5000)) << "the editor closed";
        // Every other folder's files as they were, byte for byte (the kept folder's original only marked).
        const std::map<QString, QByteArray> after = otherFolderFiles();
        const QString marked = row.removeFolder ? QString() : OrdnerDataOf(project)->sFileName + u'.';
        for (const auto &[name, bytes] : before) {
            if (!marked.isEmpty() && name.startsWith(marked))
                continue;
            const auto now = after.find(name);
            EXPECT_TRUE(now != after.end() && now->second == bytes) << name.toStdString() << " changed";
        }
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

// An enciphered message in "Postausgang" opened with a wrong password that happens to give text-like
// characters (the cipher has no check value), typed into and stored again with "Ausgang": the stored
// cipher stays byte for byte unless the person says the new text replaces it, and the right password
// still opens it.
TEST_F(EditorOriginWindow, AnEncipheredMessageOpenedWithAnUnprovenPasswordKeepsItsCipher)
{
    const QString text = QStringLiteral("Zeile eins");
    QByteArray cipher = Platform::toAnsi(text);
    EncryptText(cipher, QStringLiteral("geheim"));
    const QByteArray stored = "From: ich@example.org\r\nTo: bob@example.org\r\nSubject: Geheim\r\n"
                              "Content-Type: text/plain; charset=windows-1252\r\n\r\n"
                              + QByteArray(kCipherFrameStart) + "\r\n\r\n" + cipher + "\r\n\r\n" + kCipherFrameEnd + "\r\n";
    // A wrong password under which the ten characters come out without control characters (about one
    // in four does).
    QString wrong;
    for (int n = 0; n < 500 && wrong.isEmpty(); ++n) {
        const QString guess = QStringLiteral("x%1").arg(n);
        if (LooksLikeDecipheredText(DecryptMarkedMessage(QString::fromLatin1(stored), guess)))
            wrong = guess;
    }
    ASSERT_FALSE(wrong.isEmpty());
    States.Automatic = false;
    const QString replaceQuestion = QStringLiteral("Soll diese Fassung die verschlüsselt gespeicherte Nachricht ersetzen?");
    const auto open = [&](qint32 position, const QString &password) -> TfmMainWrite7 * {
        ScopedHeadlessServices passwords;
        passwords->addPasswordAnswer(password);
        EXPECT_TRUE(select(NodeOutbox));
        list()->ReadMailsInFolder(); // the message added meanwhile listed
        selectPositions({position});
        TfmMainWrite7 *before = LastOpenedEditor();
        action("aEditStoredMail")->trigger();
        TfmMainWrite7 *e = LastOpenedEditor();
        return e && e != before ? e : nullptr;
    };
    const auto liveWithBytes = [&](const QByteArray &bytes) {
        int n = 0;
        for (const FolderFileRecord &r : records(NodeOutbox))
            n += r.deleted == 0 && r.text == bytes;
        return n;
    };
    const struct {
        const char *name;
        int answer;
        int originalsLeft;
    } rows[] = {{"Nein: the cipher stays beside the new copy", mrNo, 1}, {"Ja: the new copy replaces it", mrYes, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qint32 position = AddMailToOrdner(OrdnerDataOf(NodeOutbox), stored, QStringLiteral("Privat"), -1, nullptr, 0);
        ASSERT_GE(position, 0);
        const int before = liveWithBytes(stored);
        const int liveBefore = int(liveTexts(NodeOutbox).size());
        QPointer<TfmMainWrite7> e = open(position, wrong);
        ASSERT_TRUE(e) << "not opened under the wrong password; said: " << said();
        ASSERT_NE(e->PlainEdit->toPlainText(), text);
        e->PlainEdit->setFocus();
        QTest::keyClicks(e->PlainEdit, QStringLiteral(" Hallo"));
        questions.clear();
        answerFor = [&](const DialogQuestion &q) {
            return DialogAnswer{q.text.startsWith(replaceQuestion) ? row.answer : mrYes, false, {}};
        };
        QAction *outbox = e->findChild<QAction *>(QStringLiteral("cSaveInAusgang"));
        ASSERT_TRUE(outbox);
        outbox->trigger();
        answerFor = nullptr;
        EXPECT_TRUE(waitScaled([&] { return e.isNull() || !e->isVisible(); }, 5000)) << "the editor closed; said: " << said();
        ASSERT_EQ(questions.size(), 1u) << said();
        EXPECT_TRUE(questions[0].text.startsWith(replaceQuestion)) << said();
        // On the disk: the cipher as it was stored (or gone when the person said so), beside the new copy.
        EXPECT_EQ(liveWithBytes(stored), before - 1 + row.originalsLeft);
        EXPECT_EQ(int(liveTexts(NodeOutbox).size()), liveBefore + row.originalsLeft);
        closeEditorWindows();
        if (!row.originalsLeft)
            continue;
        // The right password opens the kept cipher.
        QPointer<TfmMainWrite7> right = open(position, QStringLiteral("geheim"));
        ASSERT_TRUE(right) << said();
        EXPECT_EQ(right->PlainEdit->toPlainText(), text);
        right->SetModified(false);
        closeEditorWindows();
    }
}
