// "Archivordner einrichten" offscreen: what it shows for an account, what OK stores (in the account and
// in the accounts file), what Abbrechen leaves, and the run-long "do not ask again".
#include "store/TfmDialogArchive9.h"

#include "MailRootFixture.h"
#include "core/AccountsFile.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

class ArchiveDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TKonto k;
        k.AccountName = QStringLiteral("Imap");
        k.Address = QStringLiteral("anna@tolvar.test");
        k.ServerType = 1;
        k.ArchiveDest = 7; // damaged
        k.ArchiveMove = true;
        Konten = {k};
        States.NoArchiveOptions9 = false;
    }
    void TearDown() override
    {
        Konten.clear();
        States.NoArchiveOptions9 = false;
    }
    // The account's two values as the accounts file holds them.
    std::pair<QString, QString> stored()
    {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(QFile::encodeName(mail.root + QStringLiteral("accounts.xml")).constData()));
        const auto node = doc.find_node([](pugi::xml_node n) { return n.attribute("ArchiveDest"); });
        return {QString::fromUtf8(node.attribute("ArchiveDest").value()), QString::fromUtf8(node.attribute("ArchiveMove").value())};
    }
    ScopedMailRoot mail;
};

TEST_F(ArchiveDialog, OkStoresTheChoiceAndCancelKeepsIt)
{
    {
        TfmDialogArchive9 dialog(0);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Archivordner einrichten"));
        EXPECT_EQ(dialog.ORGDest->checkedId(), 0) << "an index outside 0 to 2 shows the first entry";
        EXPECT_EQ(dialog.ORGMove->checkedId(), 0);
        dialog.ORGDest->button(2)->click();
        dialog.ORGMove->button(1)->click();
        dialog.aCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(Konten[0].ArchiveDest, 7);
        EXPECT_TRUE(Konten[0].ArchiveMove);
    }
    TfmDialogArchive9 dialog(0);
    dialog.ORGDest->button(2)->click();
    dialog.ORGMove->button(1)->click();
    dialog.cbNoOptionsChange->setChecked(true);
    dialog.aOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Konten[0].ArchiveDest, 2);
    EXPECT_FALSE(Konten[0].ArchiveMove);
    EXPECT_TRUE(States.NoArchiveOptions9);
    const auto [dest, move] = stored();
    EXPECT_EQ(dest, QStringLiteral("2"));
    EXPECT_TRUE(move == QStringLiteral("false") || move == QStringLiteral("0") || move == QStringLiteral("False")) << move.toStdString();

    // Not asked again in this run: the stored settings apply at once.
    EXPECT_TRUE(ShowArchiveFolderDialog(0));
}

} // namespace
