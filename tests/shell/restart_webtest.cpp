// The program used briefly as a person uses it, ended as a person ends it and started again on the same
// mail folder: what was read stays read, the imported and the new folder are there, the search starts
// afresh and the changed option holds. The folder files, the tree file and the options are read by
// Python, apart from the program's own code.
#include "support/TestTime.h"
#include "support/TestShots.h"
#include "core/CoreTestEnv.h"
#include "ActionsFixture.h"
#include "ShellRoadFixture.h"
#include "../message/EditorWindows.h"
#include "shell/actions/web/EditorOpeners.h"
#include "shell/actions/web/ViewerCommands.h"
#include "shell/pages/web/MessagePages.h"
#include "shell/base/SearchHits.h"

#include "core/FolderNodes.h"
#include "core/UnitStates.h"
#include "shell/app/ShellServices.h"
#include "shell/base/TfmDataModule.h"
#include "shell/frame/web/PreviewInstall.h"
#include "shell/settings/OptionsBinding.h"
#include "shell/settings/TfmXESettingsOptions.h"
#include "store/TfmXEDialogImportMessages.h"
#include "store/TfmXEDialogImportMessagesMBOX.h"
#include "store/AdvancedSearch.h"
#include "store/TfmXEDialogSearchAdvanced.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace actions_test;

namespace {

// "status subject" of every live record of a folder file, read from its bytes: deleted byte, length
// (int32 LE), start marker, account name, status byte at 44, text from 45, end marker.
QStringList liveRecordsOf(const QString &path)
{
    static const QString code = QStringLiteral(R"(
import sys, os, struct, email, email.header
b = open(sys.argv[1], 'rb').read() if os.path.exists(sys.argv[1]) else b''
pos, out = 0, []
while pos + 60 <= len(b):
    n = struct.unpack('<i', b[pos + 1:pos + 5])[0]
    if b[pos] == 0:
        m = email.message_from_bytes(b[pos + 45:pos + 45 + n])
        subject = str(email.header.make_header(email.header.decode_header(m['Subject'] or '')))
        out.append('%d %s' % (b[pos + 44], subject))
    pos += n + 60
print('\n'.join(sorted(out)))
)");
    const QString out = runPython(code, {path});
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

QString optionOf(const QString &file, const QString &section, const QString &key)
{
    return ShellTestEnv::python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                                               "strict=False)\nc.optionxform=str\nc.read(sys.argv[1],encoding='cp1252')\n"
                                               "print(c.get('%1','%2',fallback='<none>'))")
                                    .arg(section, key),
                                file);
}

QByteArray letter(const QByteArray &encodedSubject, int n)
{
    return "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@tolvar.test>\r\nTo: ich@tolvar.test\r\nSubject: " + encodedSubject
        + "\r\nMessage-ID: <brief" + QByteArray::number(n) + "@tolvar.test>\r\nDate: Mon, 14 Dec 2026 1" + QByteArray::number(n)
        + ":00:00 +0100\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
          "Grüße aus dem Brief " + QByteArray::number(n) + "\r\n";
}

class Restart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureDataModule();
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{mrNo, false, {}};
        });
        base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
        ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nActivate Interval=0\r\nAskClose=0\r\n"
                                              "[Backup]\r\nBackup After Days=-1\r\n"));
        UserBaseFolder = base + QLatin1Char('/');
        mails = base + QStringLiteral("/Mails/");
    }
    void TearDown() override
    {
        waitScaled([] { return CopyThreadRunning.load() <= 0; }, 10000);
        w.reset();
        leaveStartedProgram();
    }

    // The program's start as main() makes it, with the browser module's preview.
    void start(const QStringList &arguments = {})
    {
        w = std::make_unique<TfmBrisel>();
        ASSERT_EQ(w->FormCreate(arguments), TfmBrisel::StartResult::Run);
        w->resize(1200, 800);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(waitScaled([this] { return w->firstIdleDone(); }, 10000)) << "the first idle call";
        ASSERT_TRUE(InstallPreviewPane(w.get()));
        ASSERT_TRUE(NodeInbox && NodeAblage);
    }
    // "Beenden", and the window goes as main() lets it go after its loop.
    void end()
    {
        action("cClose")->trigger();
        ASSERT_TRUE(waitScaled([this] { return !w->isVisible(); }, 10000)) << "the window did not close";
        w.reset();
        ASSERT_EQ(FolderTree, nullptr);
    }
    QAction *action(const char *name) const { return w->findChild<QAction *>(QString::fromLatin1(name)); }
    // The list's rows whose text starts with the prefix: "*" before those in bold.
    QStringList shown(const QString &prefix) const
    {
        QStringList out;
        forEachListRow(w->listPane(), prefix, [&](const QModelIndex &i, const QString &text) {
            if (!text.isEmpty())
                out << (rowIsBold(w->listPane(), i) ? QStringLiteral("*") : QString()) + text;
        });
        out.sort();
        return out;
    }
    bool click(const QString &text)
    {
        QModelIndex found;
        forEachListRow(w->listPane(), text, [&](const QModelIndex &i, const QString &t) {
            if (t == text)
                found = i;
        });
        if (!found.isValid())
            return false;
        QTreeView *view = w->listPane()->view();
        view->scrollTo(found);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found).center());
        return true;
    }
    TTreeNode *nodeNamed(const QString &name) const
    {
        for (TTreeNode *n = FolderTree ? FolderTree->getFirstNode() : nullptr; n; n = n->getNext())
            if (OrdnerDataOf(n) && OrdnerDataOf(n)->sOrgText == name)
                return n;
        return nullptr;
    }
    int nodesNamed(const QString &name) const
    {
        int count = 0;
        for (TTreeNode *n = FolderTree ? FolderTree->getFirstNode() : nullptr; n; n = n->getNext())
            count += OrdnerDataOf(n) && OrdnerDataOf(n)->sOrgText == name;
        return count;
    }
    // The search dialog for that text in the subject, started as a person starts it; true once the hit
    // list holds that many messages.
    bool searchSubjects(const QString &text, int hits)
    {
        action("cSearchAdvanced")->trigger();
        auto *search = w->findChild<TfmXEDialogSearchAdvanced *>();
        if (!search) {
            ADD_FAILURE() << "no search dialog";
            return false;
        }
        search->cbSubject->setEditText(text);
        search->cStartExecute();
        const bool listed = SearchRootNode && waitScaled([hits] { return MailList->count() == hits; }, 5000);
        search->close();
        return listed;
    }
    // "Neu" in the folder tree, the name typed into its dialog.
    void newFolder(const QString &name)
    {
        onNextModal([name](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("eOrdner"));
            auto *ok = modal->findChild<QPushButton *>(QStringLiteral("aOk"));
            ASSERT_TRUE(edit && ok) << modal->metaObject()->className();
            edit->setText(name);
            ok->click();
        });
        action("cAddnode")->trigger();
    }

    CoreTestEnv core;
    ScopedShellServices shellServices; // the store's questions and commands reach the window, as in the program
    QString base, mails;
    QStringList questions;
    std::unique_ptr<TfmBrisel> w;
};

} // namespace

TEST_F(Restart, WhatAPersonDidIsThereAfterTheProgramStartsAgain)
{
    // An mbox file among the documents, as another program left it.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    {
        QFile mbox(documents + QStringLiteral("/Altpost.mbox"));
        ASSERT_TRUE(mbox.open(QIODevice::WriteOnly));
        mbox.write("From anna@tolvar.test Mon Dec 14 08:00:00 2026\nFrom: anna@tolvar.test\nSubject: Archiv eins\n"
                   "Message-ID: <a1@tolvar.test>\n\nErster Text\n\n"
                   "From anna@tolvar.test Mon Dec 14 09:00:00 2026\nFrom: anna@tolvar.test\n"
                   "Subject: =?UTF-8?B?QXJjaGl2IHp3ZWkgw7w=?=\nMessage-ID: <a2@tolvar.test>\n\nZweiter Text\n");
    }

    start();
    // Four letters came in, as the receive run files them.
    const QByteArray subjects[] = {"=?UTF-8?Q?Brief_Gr=C3=BC=C3=9Fe?=", "=?ISO-8859-1?Q?Brief_K=F6ln?=", "Brief drei",
                                   "=?UTF-8?B?QnJpZWYgdmllcg==?="};
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), letter(subjects[i], i), QStringLiteral("Privat"), -1, nullptr, 0), 0);
        Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 132, NodeInbox);
        Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 129, NodeInbox);
    }

    // Import: "Nachrichten importieren", "Format MBX und MBOX", the wizard on the documents folder.
    onNextModal([](QWidget *modal) {
        auto *chooser = qobject_cast<TfmXEDialogImportMessages *>(modal);
        ASSERT_TRUE(chooser) << modal->metaObject()->className();
        chooser->RadioGroup1[2]->setChecked(true);
        onNextModal([](QWidget *next) {
            auto *wizard = qobject_cast<TfmXEDialogImportMessagesMBOX *>(next);
            ASSERT_TRUE(wizard) << next->metaObject()->className();
            ASSERT_EQ(wizard->lbFiles->count(), 1);
            wizard->btnNext->click();
            wizard->btnNext->click();
            ASSERT_TRUE(wizard->btnFinish->isEnabled());
            wizard->btnFinish->click();
        });
        chooser->btnOk->click();
    });
    action("cImportMails")->trigger();
    TTreeNode *imported = nullptr;
    for (TTreeNode *n = FolderTree->getFirstNode(); n && !imported; n = n->getNext())
        if (OrdnerDataOf(n) && OrdnerDataOf(n)->sOrgText.contains(QStringLiteral("Altpost")))
            imported = n;
    ASSERT_TRUE(imported) << "no folder for the mbox file";
    const QString importedName = OrdnerDataOf(imported)->sOrgText;
    const QString importedFile = GetFolderFilePath(imported);
    EXPECT_TRUE(waitScaled([&] { return imported->text() == importedName + QStringLiteral("(2)"); }, 5000))
        << imported->text().toStdString();

    // A folder of one's own.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    newFolder(QStringLiteral("Steuer 2026"));
    ASSERT_EQ(nodesNamed(QStringLiteral("Steuer 2026")), 1);

    // One option: the time-out on connecting.
    onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TfmXESettingsOptions *>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        dialog->setControlValue(*FindOptionBinding(QStringLiteral("eMaxTimeOut")), QStringLiteral("45"));
        dialog->BtnU->click();
    });
    ShowOptionsDialog(w.get());
    EXPECT_EQ(States.TimeOut, 45);

    // One search: every letter by its subject.
    ASSERT_TRUE(searchSubjects(QStringLiteral("Brief"), 4)) << "hits listed: " << MailList->count();

    // Two letters read, the last thing before the end.
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    ASSERT_TRUE(waitScaled([this] { return shown(QStringLiteral("Brief ")).size() == 4; }, 5000));
    for (const char *text : {"Brief Grüße", "Brief Köln"}) {
        ASSERT_TRUE(click(QString::fromUtf8(text))) << text;
        ASSERT_TRUE(waitScaled([&] { return !shown(QStringLiteral("Brief ")).contains(QStringLiteral("*") + QString::fromUtf8(text)); },
                               10000))
            << text << " stays unread";
    }
    const QStringList inboxBefore = liveRecordsOf(GetFolderFilePath(NodeInbox));
    // The tree counts what the folder file holds unread (the greeting of a program without accounts too).
    const QString unreadCaption = QStringLiteral("Posteingang(%1)").arg(inboxBefore.filter(QRegularExpression(QStringLiteral("^0 "))).size());
    EXPECT_EQ(inboxBefore.filter(QRegularExpression(QStringLiteral("^1 Brief"))).size(), 2) << inboxBefore.join(u'|').toStdString();
    EXPECT_TRUE(waitScaled([&] { return NodeInbox->text() == unreadCaption; }, 5000)) << NodeInbox->text().toStdString();
    end();

    // The files as the program left them.
    EXPECT_EQ(QDir(mails).entryList({QStringLiteral("_Advanced_Search_7*")}, QDir::Files), QStringList());
    QStringList treeNames;
    for (const TreeItem &i : treeFileItems(mails + QStringLiteral("Folder7.xml")))
        treeNames << i.text;
    EXPECT_TRUE(treeNames.contains(QStringLiteral("Steuer 2026"))) << treeNames.join(u',').toStdString();
    EXPECT_EQ(optionOf(mails + QStringLiteral("Options9.ini"), QStringLiteral("Hauptbenutzer"), QStringLiteral("TimeOut")),
              QStringLiteral("45"));

    // The next start on the same folder.
    questions.clear();
    States = TStates{};
    start();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();
    EXPECT_EQ(States.TimeOut, 45);
    EXPECT_EQ(nodesNamed(QStringLiteral("Steuer 2026")), 1);
    EXPECT_EQ(nodesNamed(importedName), 1);
    EXPECT_EQ(nodeNamed(importedName)->text(), importedName + QStringLiteral("(2)"));
    for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
        EXPECT_FALSE(OrdnerDataOf(n) && OrdnerDataOf(n)->NotSaved) << n->text().toStdString() << " came back";
    EXPECT_EQ(liveRecordsOf(GetFolderFilePath(NodeInbox)), inboxBefore);
    EXPECT_EQ(NodeInbox->text(), unreadCaption);
    ASSERT_TRUE(w->treePane()->selectNode(NodeInbox));
    EXPECT_EQ(shown(QStringLiteral("Brief ")),
              (QStringList{"*Brief drei", "*Brief vier", "Brief Grüße", "Brief Köln"}));
    QDir().mkpath(TestShots::path(QStringLiteral("tolvar_shots")));
    w->grab().save(TestShots::path(QStringLiteral("tolvar_shots/restart_inbox.png")));
    ASSERT_TRUE(w->treePane()->selectNode(nodeNamed(importedName)));
    EXPECT_EQ(shown(QStringLiteral("Archiv ")), (QStringList{"*Archiv eins", "*Archiv zwei ü"}));
    EXPECT_EQ(liveRecordsOf(importedFile), (QStringList{"0 Archiv eins", "0 Archiv zwei ü"}));

    // A new search lists its own hits only.
    EXPECT_TRUE(searchSubjects(QStringLiteral("Archiv"), 2)) << "hits listed: " << MailList->count();
    end();
}

// A draft found by a search opens in the editor on a double click in the hit list, as a double click
// in "Entwurf" itself opens it: the draft's own recipients, subject and text, kept as the draft of
// "Entwurf" (no message page opens).
TEST_F(Restart, ADraftFoundBySearchOpensInTheEditorOnADoubleClick)
{
    start();
    // What the browser module wires besides the preview.
    InstallEditorOpeners(w.get());
    ConnectEditorOpenersToPreview(w.get());
    InstallMessagePages(w.get());
    InstallViewerCommands(w.get());
    ASSERT_TRUE(NodeDrafts);
    const QByteArray draft = "From: ich@tolvar.test\r\nTo: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@tolvar.test>\r\n"
                             "Subject: =?UTF-8?Q?Angebot_f=C3=BCr_K=C3=B6ln?=\r\nMessage-ID: <entwurf1@tolvar.test>\r\n"
                             "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n\r\nNoch nicht fertig: Grüße\r\n";
    const qint32 position = AddMailToOrdner(OrdnerDataOf(NodeDrafts), draft, QString(), -1, nullptr, 0);
    ASSERT_GE(position, 0);
    ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeInbox), letter("=?UTF-8?Q?Angebot_erhalten?=", 1), QStringLiteral("Privat"), -1, nullptr, 0), 0);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 132, NodeInbox);
    QTreeView *view = w->listPane()->view();
    // Double click on the row whose text starts so; the editor it opened, once its body is there.
    const auto openByDoubleClick = [&](const QString &text) -> TfmMainWrite7 * {
        QModelIndex found;
        forEachListRow(w->listPane(), text, [&](const QModelIndex &i, const QString &t) {
            if (!t.isEmpty())
                found = i;
        });
        if (!found.isValid()) {
            ADD_FAILURE() << "no row " << text.toStdString();
            return nullptr;
        }
        view->scrollTo(found);
        const QPoint at = view->visualRect(found).center();
        TfmMainWrite7 *before = LastOpenedEditor();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        if (!waitScaled([&] { return LastOpenedEditor() != before; }, 5000, QStringLiteral("an editor for ") + text))
            return nullptr;
        TfmMainWrite7 *editor = LastOpenedEditor();
        return editor->waitForBody(scaledMs(30000)) ? editor : nullptr;
    };
    const auto expectTheDraft = [&](TfmMainWrite7 *editor) {
        ASSERT_TRUE(editor);
        const TMailDocument doc = editor->Snapshot();
        EXPECT_EQ(doc.subject, QStringLiteral("Angebot für Köln"));
        EXPECT_EQ(doc.to, QStringLiteral("Jörg Müller <joerg@tolvar.test>"));
        EXPECT_TRUE(doc.plainText.contains(QStringLiteral("Noch nicht fertig: Grüße"))) << doc.plainText.toStdString();
        EXPECT_TRUE(editor->SourceRef.stored);
        EXPECT_EQ(editor->SourceRef.folder(), NodeDrafts);
        EXPECT_EQ(editor->SourceRef.recordPosition, position);
        EXPECT_EQ(w->PagerShow->count(), 1) << "a message page opened";
    };

    ASSERT_TRUE(w->treePane()->selectNode(NodeDrafts));
    ASSERT_TRUE(waitScaled([&] { return MailList->count() == 1; }, 5000));
    expectTheDraft(openByDoubleClick(QStringLiteral("Angebot für")));
    closeEditorWindows();

    ASSERT_TRUE(searchSubjects(QStringLiteral("Angebot"), 2)) << "hits listed: " << MailList->count();
    ASSERT_TRUE(IsSearchResultFolder(MailList->folder()));
    TfmMainWrite7 *editor = openByDoubleClick(QStringLiteral("Angebot für"));
    expectTheDraft(editor);
    ASSERT_TRUE(editor);
    // Stored again under a new subject, it takes the place of the draft in "Entwurf": one draft, not two.
    editor->edtSubject->setText(QStringLiteral("Angebot für Köln, zweite Fassung"));
    editor->findChild<QAction *>(QStringLiteral("cSaveEntWurf"))->trigger();
    const QString drafts = GetFolderFilePath(NodeDrafts);
    EXPECT_TRUE(waitScaled([&] { return liveRecordsOf(drafts).size() == 1 && liveRecordsOf(drafts).first().endsWith(QStringLiteral("zweite Fassung")); },
                           15000, QStringLiteral("the draft stored again")))
        << liveRecordsOf(drafts).join(u'|').toStdString();
    closeEditorWindows();
    end();
}
