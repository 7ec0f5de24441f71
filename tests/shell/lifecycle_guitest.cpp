#include "ShellTestEnv.h"

#include "core/AccountsFile.h"
#include "core/FolderTree.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/Folders.h"
#include "shell/main/ShellServices.h"
#include "store/CopyThreads.h"
#include "store/FolderTreeFile.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

void whenShown(const QString &name, std::function<void(QDialog *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void typePassword(const QString &password)
{
    whenShown(QStringLiteral("fmXEDialogPassWord"), [password](QDialog *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("editPasswort")), password);
        d->findChild<QPushButton *>(QStringLiteral("aOk"))->click();
    });
}

// Two users ("Hauptbenutzer" in Mails, "Zweiter" in Zweiter) below one base folder, a folder tree for
// each, and for "Zweiter" an enciphered account table.
class LifeEnv
{
public:
    LifeEnv()
    {
        m_base = QDir(m_core.rootPath()).filePath(QStringLiteral("base"));
        for (const char *folder : {"Mails", "Zweiter"})
            QDir(m_base).mkpath(QString::fromLatin1(folder));
        QFile ini(GetMainIniName());
        QDir().mkpath(QFileInfo(ini).path());
        ini.open(QIODevice::WriteOnly);
        ini.write("[Benutzer]\r\nName=Hauptbenutzer\r\nOrdner=Mails\r\n[Benutzer Dateien]\r\nHauptbenutzer=" + m_base.toUtf8()
                  + "/\r\nZweiter=" + m_base.toUtf8() + "/\r\n");
        ini.close();
        ResetMainIniCache();
    }
    ~LifeEnv()
    {
        NkDlg::setTestHook({});
        Konten.clear();
        MasterPassword.clear();
        CopyThreadRunning = 0;
        ShuttingDown = false;
        FolderTree = nullptr;
    }
    void twoUsers()
    {
        CoreTestEnv::writeUsersFile(GetUsersFileName(), {{"1", "Hauptbenutzer", "Mails"}, {"2", "Zweiter", "Zweiter"}});
    }
    void encipheredAccounts(const QString &user, const QString &folder, const QString &password)
    {
        CurrentUser = user;
        UserFolderName = folder;
        UserBaseFolder = m_base + QLatin1Char('/');
        TKonto k;
        k.AccountName = QStringLiteral("Arbeit");
        k.Address = QStringLiteral("ich@example.org");
        Konten = {k};
        MasterPassword = password;
        ASSERT_TRUE(SaveAccountsXML());
        Konten.clear();
        MasterPassword.clear();
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
    }
    // A tree with the local folders, saved into the user's folder.
    void folderTree(const QString &folder)
    {
        TFolderTree tree;
        TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
        root->setData(NewOrdnerData());
        root->data()->sFileName = QStringLiteral("lokale Ordner");
        for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"}) {
            TTreeNode *n = root->addChild(QString::fromUtf8(name));
            n->setData(NewOrdnerData());
            n->data()->sFileName = QString::fromUtf8(name);
        }
        ASSERT_TRUE(SaveTreeToXml(&tree, QDir(m_base).filePath(folder + QStringLiteral("/Folder7.xml"))));
    }
    QString base() const { return m_base; }
    QStringList messages;
    void recordMessages()
    {
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            messages << q.text;
            return DialogAnswer{mrOk, false, {}};
        });
    }

private:
    CoreTestEnv m_core;
    QString m_base;
};

} // namespace

TEST(LifeCycle, TwoUsersAndTheMasterPassword)
{
    LifeEnv env;
    env.twoUsers();
    env.encipheredAccounts(QStringLiteral("Zweiter"), QStringLiteral("Zweiter"), QStringLiteral("richtig"));
    env.recordMessages();
    ScopedShellServices services;
    {
        // The user dialog lists both users; "Zweiter" is picked, then the right password.
        whenShown(QStringLiteral("fmXEDialogUserSelect"), [](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("ListView1"));
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Hauptbenutzer"));
            list->setCurrentRow(1);
            d->findChild<QPushButton *>(QStringLiteral("aOk"))->click();
        });
        typePassword(QStringLiteral("richtig"));
        TfmBrisel w;
        ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
        EXPECT_EQ(CurrentUser, QStringLiteral("Zweiter"));
        ASSERT_EQ(Konten.size(), 1u);
        EXPECT_EQ(Konten.front().AccountName, QStringLiteral("Arbeit"));
        EXPECT_TRUE(w.multiUser());
        EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("cUserChange"))->isVisible());
        EXPECT_TRUE(QFile::exists(env.base() + QStringLiteral("/Zweiter/Options9.ini")));
    }
    // A wrong password ends the start: the message, no window, no tree written.
    Konten.clear();
    MasterPassword.clear();
    env.messages.clear();
    typePassword(QStringLiteral("falsch"));
    {
        TfmBrisel w;
        EXPECT_EQ(w.FormCreate({QStringLiteral("-u"), QStringLiteral("Zweiter")}), TfmBrisel::StartResult::Failed);
        EXPECT_TRUE(w.startFailed());
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(env.messages.contains(QStringLiteral("Das Passwort ist falsch. Programmende.")));
    EXPECT_FALSE(QFile::exists(env.base() + QStringLiteral("/Zweiter/Folder7.xml")));
}

TEST(LifeCycle, LoginSwitchPicksTheUserWithoutTheDialog)
{
    LifeEnv env;
    env.twoUsers();
    for (auto [login, user, dialog] : {std::tuple{"user=zweiter", "Zweiter", false}, std::tuple{"user=Niemand", "Zweiter", true}}) {
        bool shown = false;
        if (dialog)
            whenShown(QStringLiteral("fmXEDialogUserSelect"), [&](QDialog *d) {
                shown = true;
                d->reject();
            });
        CurrentUser = QStringLiteral("Hauptbenutzer");
        TfmBrisel w;
        const auto result = w.FormCreate({QStringLiteral("-login"), QString::fromLatin1(login)});
        EXPECT_EQ(result, dialog ? TfmBrisel::StartResult::Cancelled : TfmBrisel::StartResult::Run) << login;
        EXPECT_EQ(shown, dialog) << login;
        EXPECT_EQ(CurrentUser, QString::fromLatin1(user)) << login; // an unknown name keeps the stored user
    }
}

TEST(LifeCycle, CloseWaitsForACopyThreadThatReportsMeanwhile)
{
    LifeEnv env;
    env.folderTree(QStringLiteral("Mails"));
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    w.show();
    QTRY_VERIFY(w.firstIdleDone());
    ASSERT_TRUE(NodeInbox);
    w.SkipCloseConfirm = true;

    // The worker sends to the main window every 10 ms and reads its folder's data until it ends.
    std::atomic<bool> stop{false};
    std::atomic<qint64> workerEnd{0};
    QElapsedTimer clock;
    clock.start();
    CopyThreadRunning = 1;
    TOrdnerData *data = OrdnerDataOf(NodeInbox);
    std::thread worker([&] {
        for (int i = 0; i < 40 && !stop; ++i) {
            Platform::sendMessage(w.handle(), Platform::WM_MAINCOMMAND, 106, QStringLiteral("Kopiere %1").arg(i));
            EXPECT_EQ(data->sFileName, QStringLiteral("Posteingang")); // still there
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        workerEnd = clock.elapsed();
        CopyThreadRunning = 0;
    });
    // With too short a limit the window stays open rather than freeing data under the worker.
    w.setCopyWaitLimit(50);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.setCopyWaitLimit(10000);
    EXPECT_TRUE(w.close());
    const qint64 closed = clock.elapsed();
    EXPECT_LT(closed, 8000);
    EXPECT_GE(closed, workerEnd.load());
    EXPECT_TRUE(w.StatusLabel1->text().startsWith(QStringLiteral("Kopiere")));
    stop = true;
    worker.join();
}

TEST(LifeCycle, EveryWayOutDeletesTempFilesAndSavesWhatItShould)
{
    enum class Way { Close, SessionEnd, QuietEnd, UserChange, MovedFolder };
    const struct { Way way; bool treeSaved; } ways[] = {
        {Way::Close, true}, {Way::SessionEnd, false}, {Way::QuietEnd, false}, {Way::UserChange, true}, {Way::MovedFolder, false}};
    for (const auto &c : ways) {
        LifeEnv env;
        env.twoUsers();
        env.folderTree(QStringLiteral("Mails"));
        const QString treeFile = env.base() + QStringLiteral("/Mails/Folder7.xml");
        const QString temp = Platform::createTempFile(QStringLiteral("anh"), QStringLiteral(".pdf"));
        ASSERT_FALSE(temp.isEmpty());
        // A listed file outside the private temp folder is never deleted.
        const QString users = env.base() + QStringLiteral("/Mails/eigene.txt");
        QFile(users).open(QIODevice::WriteOnly);
        {
            auto w = std::make_unique<TfmBrisel>();
            ASSERT_EQ(w->FormCreate({QStringLiteral("-u"), QStringLiteral("Hauptbenutzer")}), TfmBrisel::StartResult::Run);
            w->setRestartProgram(QStringLiteral("/bin/true"));
            w->setMultiUser(true);
            w->show();
            QTRY_VERIFY(w->firstIdleDone());
            TempFileList->append(QStringLiteral("a=") + temp);
            TempFileList->append(users);
            ASSERT_TRUE(QFile::remove(treeFile)); // read at start; written again only by a saving way out
            switch (c.way) {
            case Way::Close:
                w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
                break;
            case Way::SessionEnd:
                QTimer::singleShot(0, w.get(), [&] { w->SessionEnd(); });
                QApplication::exec();
                break;
            case Way::QuietEnd:
                QTimer::singleShot(0, w.get(), [&] { Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 115); });
                QApplication::exec();
                w.reset();
                break;
            case Way::UserChange:
                QTimer::singleShot(0, w.get(), [&] { w->findChild<QAction *>(QStringLiteral("cUserChange"))->trigger(); });
                QApplication::exec();
                break;
            case Way::MovedFolder:
                ASSERT_TRUE(QDir().rename(env.base() + QStringLiteral("/Mails"), env.base() + QStringLiteral("/Verschoben")));
                w->findChild<QAction *>(QStringLiteral("cClose"))->trigger();
                w.reset();
                break;
            }
        }
        const int way = int(c.way);
        EXPECT_FALSE(QFile::exists(temp)) << way;
        EXPECT_EQ(QFile::exists(treeFile), c.treeSaved) << way;
        if (c.way == Way::MovedFolder) {
            EXPECT_FALSE(QDir(env.base() + QStringLiteral("/Mails")).exists()); // not made again
            EXPECT_TRUE(QFile::exists(env.base() + QStringLiteral("/Verschoben/eigene.txt")));
        } else {
            EXPECT_TRUE(QFile::exists(users)) << way;
        }
        ShuttingDown = false;
    }
}

TEST(LifeCycle, SuspendAndResume)
{
    LifeEnv env;
    TfmBrisel w;
    ASSERT_EQ(w.FormCreate({}), TfmBrisel::StartResult::Run);
    ASSERT_TRUE(States.ActivateInterval);
    w.Suspend();
    EXPECT_FALSE(States.ActivateInterval);
    EXPECT_FALSE(States.Awake); // offline until the resume
    w.Resume();
    EXPECT_TRUE(States.ActivateInterval);
    EXPECT_TRUE(States.Awake);
    // A second resume without a suspend changes nothing.
    States.ActivateInterval = false;
    w.Resume();
    EXPECT_FALSE(States.ActivateInterval);
}
