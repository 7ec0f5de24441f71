/*
 * Sets up a main window over real folder files, with each question answered by a rule of the test,
 * so that folder and message actions run unattended. SetUp installs the answer hook, opens the
 * window, files the messages, saves the tree and selects the inbox, in that order, because each
 * step builds on the one before. Tests then trigger actions and compare what the program wrote
 * with what the readers here get back from the files, after waitForCopies() has let background
 * copies end. The hook and several node and list pointers are process-wide state, which TearDown
 * has to leave clean for the next test.
 */
#pragma once
// The window the folder and message action tests drive: local folders with three dated messages in
// "Posteingang" and two in a user folder "Projekt" below "Ablage"; every question answered by a rule
// of the test; modal windows answered by a callback; the folder files and the tree file read by Python.
#include "support/TestTime.h"
#include "ShellTestEnv.h"
#include "ShellRoadFixture.h"
#include "../store/MailRootFixture.h"

#include "core/FolderNodes.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/OrdnerFile.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace actions_test {

// Calls `act` with the next modal window that opens (looked for every 20 ms, for up to 5 s).
inline void onNextModal(std::function<void(QWidget *)> act)
{
    // Call this before the code that opens the window: it only starts the timer and returns, and
    // the ticks then arrive inside the modal window's own event loop. When no window shows up
    // after 250 ticks of 20 ms, the timer ends without calling `act`, so a test should check for
    // an effect of `act`.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    // The count is shared because the lambda holds its captures as constants and outlives this
    // call.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 250)
            return;
        // Stopped before `act` runs: `act` may spin the event loop itself, and another tick would
        // then call it a second time.
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    timer->start();
}

// The tree file's items in order, read by Python: caption, level and file base name.
struct TreeItem
{
    QString text;
    int level;
    QString file;
};
// Python parses the file so that the check does not rest on the program's own reader. It prints
// one JSON array of [caption, level, file name] per item, in document order; output that is not a
// JSON array ends as an empty vector.
inline std::vector<TreeItem> treeFileItems(const QString &path)
{
    static const char *code = R"(
import json, sys, xml.etree.ElementTree as ET
out = [[e.get('sText'), int(e.get('iILevel')), e.get('sFileName')] for e in ET.parse(sys.argv[1]).iter('item')]
print(json.dumps(out))
)";
    std::vector<TreeItem> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(ShellTestEnv::python(QString::fromLatin1(code), path).toUtf8()).array()) {
        const QJsonArray r = v.toArray();
        out.push_back({r[0].toString(), r[1].toInt(), r[2].toString()});
    }
    return out;
}

// Whether the files exist, as Python sees them.
inline bool fileExists(const QString &path)
{
    return ShellTestEnv::python(QStringLiteral("import os, sys; print(os.path.exists(sys.argv[1]))"), path)
        == QLatin1String("True");
}

class ActionsWindow : public ::testing::Test
{
protected:
    // A failed ASSERT leaves SetUp at once, and the test body is then not run, though TearDown
    // still is.
    void SetUp() override
    {
        // Each question is recorded before it is answered, so asked() also finds those that
        // answerFor handled. The members are read when the question comes up, so a test may change
        // answer, savePath or answerFor between two actions.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions.push_back(q);
            return answerFor ? answerFor(q) : DialogAnswer{answer, false, savePath};
        });
        ASSERT_TRUE(openWindowOnTree(env, "DoLastNode=0\r\n", w, tree));
        ASSERT_TRUE(NodeInbox && NodeDeleted && NodeAblage);
        // The subject index runs on across both folders: 0 to 2 put "Eins", "Zwei" and "Drei"
        // here, 3 and 4 put "Vier" and "Fuenf" into the project folder. The returned positions are
        // kept because they are what selectPositions() takes.
        for (int i = 0; i < 3; ++i)
            inboxPositions << AddMailToOrdner(OrdnerDataOf(NodeInbox), datedMessage(kSubjects[i], i), QStringLiteral("K"), 0,
                                              nullptr, 1);
        project = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Projekt"));
        ASSERT_TRUE(project);
        for (int i = 3; i < 5; ++i)
            projectPositions << AddMailToOrdner(OrdnerDataOf(project), datedMessage(kSubjects[i], i), QStringLiteral("K"), 0,
                                                nullptr, 1);
        // Writes the new folder to the tree file now, so that treeFile() shows it before the
        // test's first action.
        SaveTreeToXml(FolderTree);
        // Selected only after filing, and the count check proves that the shown list holds the
        // three inbox messages.
        ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
        ASSERT_EQ(MailList->count(), 3);
    }
    // Copies must end first, since they may still work on the folders taken down below. The hook
    // goes after the window, so questions during its destruction are still answered, but it must
    // go, because it captures this fixture.
    void TearDown() override
    {
        waitForCopies();
        detachTree(w.get());
        tree.reset();
        w.reset();
        LastDeletedMail = {};
        NkDlg::setTestHook({});
        setFolderPasswordPrompt({});
    }

    QAction *action(const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    QMenu *menu(const char *name) { return w->findChild<QMenu *>(QString::fromLatin1(name)); }
    TMailListPane *list() { return w->listPane(); }
    bool select(TTreeNode *node) { return w->treePane()->selectNode(node); }
    // Selects the rows of those positions in the shown list.
    void selectPositions(const QList<qint32> &positions)
    {
        // Each step below adds a row to the selection, so the old one is cleared first. The last
        // position in the list ends as the current row. Positions name messages in the store, so
        // they pass through the model's row and then the proxy's, which may sort differently.
        QItemSelectionModel *sel = list()->view()->selectionModel();
        sel->clearSelection();
        for (const qint32 p : positions) {
            const QModelIndex idx = list()->proxy()->mapFromSource(MailList->model().index(MailList->model().rowOfPosition(p), 0));
            sel->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Joins the folder's file name straight to the mail root, so the root has to end with a
    // separator.
    QString path(TTreeNode *node, const char *ext = ".ms1") { return GetMailRootFolder() + OrdnerDataOf(node)->sFileName + QString::fromLatin1(ext); }
    std::vector<FolderFileRecord> records(TTreeNode *node) { return readFolderFileRecords(path(node)); }
    // Records marked deleted stay in the file and are skipped here. Sorting makes the result
    // independent of the order in the file.
    QList<QByteArray> liveTexts(TTreeNode *node)
    {
        QList<QByteArray> out;
        for (const FolderFileRecord &r : records(node))
            if (r.deleted == 0)
                out << r.text;
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<TreeItem> treeFile() { return treeFileItems(GetMailRootFolder() + QStringLiteral("Folder7.xml")); }
    // The captions of the tree file's folders right below "Ablage".
    QStringList ablageChildren()
    {
        QStringList out;
        const std::vector<TreeItem> items = treeFile();
        // The start test stands last in the loop, as otherwise the item of "Ablage", itself at
        // level 1, would end the walk at once. With levels 1 (Ablage), 2 (Projekt), 3, 1 the
        // result is just "Projekt": level 3 is passed over and the next level 1 stops.
        bool in = false;
        for (const TreeItem &i : items) {
            if (in && i.level <= 1)
                break;
            if (in && i.level == 2)
                out << i.text;
            if (i.level == 1 && i.file == OrdnerDataOf(NodeAblage)->sFileName)
                in = true;
        }
        return out;
    }
    // A thread count of zero is not enough, as a finished copy may have posted work to the main
    // thread that is still queued. EXPECT rather than ASSERT lets TearDown carry on after a
    // timeout.
    void waitForCopies()
    {
        EXPECT_TRUE(waitScaled([] { return CopyThreadRunning.load() == 0; }, 10000));
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the copies' end posted to be handled")));
    }
    bool asked(const QString &text) const
    {
        for (const DialogQuestion &q : questions)
            if (q.text == text)
                return true;
        return false;
    }

    static constexpr const char *kSubjects[5] = {"Eins", "Zwei", "Drei", "Vier", "Fuenf"};
    ShellTestEnv env;
    ScopedMailRoot root;
    // The tree is declared after the window and so is destroyed before it, the same order as in
    // TearDown.
    std::unique_ptr<TfmBrisel> w;
    std::unique_ptr<TFolderTree> tree;
    TTreeNode *project = nullptr;
    QList<qint32> inboxPositions, projectPositions;
    std::vector<DialogQuestion> questions;
    int answer = mrYes;
    QString savePath;
    // When set, it decides alone, and answer and savePath are ignored.
    std::function<DialogAnswer(const DialogQuestion &)> answerFor;
};

// A fresh user whose main settings file says German, with the program's English catalogue at hand.
inline bool startInGermanWithTheCatalogue()
{
    // Opening for writing empties an existing file, so the language is the only setting left in
    // it. Returns false when the folder or the file cannot be made, and the catalogue folder is
    // then left as it was.
    QFile ini(GetMainIniName());
    if (!QDir().mkpath(QFileInfo(ini).path()) || !ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[Language]\r\nLanguage=0\r\n");
    ini.close();
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    return true;
}

} // namespace actions_test
