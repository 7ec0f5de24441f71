#include "store/TfmXEDialogFolderSelect.h"
#include "store/TfmXEDialogProperty.h"

#include "store/IdMessage.h"

#include "StoreTestTree.h"
#include "store/FolderTreeFile.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

class Picker : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        kunden = addNode(NodeAblage, "Kunden");
        geheim = addNode(NodeAblage, "Geheim");
        OrdnerDataOf(geheim)->bEnCrypted = true;
        TTreeNode *account = addNode(nullptr, "Konto IMAP");
        OrdnerDataOf(account)->bImap = true;
        addNode(account, "INBOX");
        ASSERT_TRUE(SaveTreeToXml(&tree));
    }

    // Runs SelectFolder while the given step drives the shown picker.
    TTreeNode *select(const std::function<void(TfmXEDialogFolderSelect *)> &drive)
    {
        QTimer::singleShot(0, [drive] {
            auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            drive(picker);
        });
        return SelectFolder("Zielordner wählen");
    }

    static void choose(TfmXEDialogFolderSelect *picker, const QString &caption)
    {
        const auto items = picker->ChooseOrdner->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        picker->ChooseOrdner->setCurrentItem(items.first());
        picker->findChild<QPushButton *>("aOk")->click();
    }

    TTreeNode *kunden = nullptr;
    TTreeNode *geheim = nullptr;
};

TEST_F(Picker, ReturnsTheChosenFolderOfTheMainTree)
{
    QString info;
    int rows = 0;
    TTreeNode *chosen = select([&](TfmXEDialogFolderSelect *picker) {
        info = picker->lInfo->text();
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Ordner auswählen"));
        EXPECT_EQ(picker->ChooseOrdner->currentItem()->text(0), QStringLiteral("Ablage")) << "preselected";
        EXPECT_TRUE(picker->ChooseOrdner->findItems("INBOX", Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
            << "account folders are left out";
        rows = picker->ChooseOrdner->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size();
        choose(picker, "Kunden");
    });
    EXPECT_EQ(info, QStringLiteral("Zielordner wählen"));
    EXPECT_EQ(rows, 9);
    EXPECT_EQ(chosen, kunden);
    EXPECT_TRUE(services->callsOf("msg").isEmpty());
}

TEST_F(Picker, EncryptedFolderGivesTheInboxWithAWarning)
{
    TTreeNode *chosen = select([](TfmXEDialogFolderSelect *picker) { choose(picker, "Geheim"); });
    EXPECT_EQ(chosen, NodeInbox);
    const auto shown = services->callsOf("msg");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Verschlüsselte Ordner können für diese Operation nicht genutzt werden."));
    EXPECT_EQ(shown[0].code, int(MsgKind::Warning));
}

TEST_F(Picker, CancelReturnsNothingAndAFolderTheMainTreeLacksGivesTheInbox)
{
    EXPECT_EQ(select([](TfmXEDialogFolderSelect *picker) { picker->findChild<QPushButton *>("aCancel")->click(); }),
              nullptr);
    kunden->deleteNode(); // the tree file still names it
    EXPECT_EQ(select([](TfmXEDialogFolderSelect *picker) { choose(picker, "Kunden"); }), NodeInbox);
}

TEST_F(Picker, PropertiesOfAnEncryptedFolderShowItsMscFile)
{
    QFile file(root + "Geheim.msc");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234567, 'x'));
    file.close();
    TfmXEDialogProperty dialog;
    dialog.SetPropertyOrdner("Geheim", 3);
    EXPECT_EQ(dialog.PageControl->count(), 1);
    EXPECT_EQ(dialog.LOrdnerIn->text(), (root + "Geheim.msc").toLower());
    EXPECT_EQ(dialog.LFileSize->text(), QStringLiteral("1.234.567 Byte"));
    EXPECT_EQ(dialog.lAnzahlMails->text(), QStringLiteral("3 Mail(s)"));
}

TEST_F(Picker, PropertiesOfAMessageLeaveHugeRawTextOut)
{
    TIdMessage msg;
    msg.setHeader("Subject", "Betreff");
    msg.setHeader("To", "a@example.de");
    msg.setHeader("X-Mailer", "Tolvar");
    TfmXEDialogProperty dialog;
    dialog.SetPropertyMail(msg, "Posteingang", "Subject: Betreff\r\n\r\nText\r\n");
    EXPECT_EQ(dialog.PageControl->count(), 3);
    EXPECT_EQ(dialog.PageControl->tabText(2), QStringLiteral("Gesendet an"));
    EXPECT_EQ(dialog.LMailer->text(), QStringLiteral("Tolvar"));
    EXPECT_TRUE(dialog.MemoRaw->toPlainText().startsWith("Subject: Betreff"));
    EXPECT_TRUE(dialog.MemoAn->toPlainText().startsWith("An: \na@example.de\n \nCopy:"));
    EXPECT_EQ(dialog.LSize->text(), QStringLiteral("26 Byte")); // the size in whole words

    dialog.SetPropertyMail(msg, "Posteingang", QByteArray(1000000, 'x'));
    EXPECT_TRUE(dialog.MemoRaw->toPlainText().isEmpty());
    EXPECT_EQ(dialog.LSize->text(), QStringLiteral("1.000.000 Byte"));
}

} // namespace
