/*
 * Drives the folder picker, the properties window and the search window the way a user would, and
 * checks what they return, show and store. The fixture builds a folder tree and writes it to the
 * tree file before each test, because the picker lists the folders of that file while its result
 * is a node of the tree in memory. The modal picker is operated from a zero timer that is queued
 * before it opens. Message boxes are recorded by the services object, where the tests count and
 * read them. One test also checks the window sizes kept in FormSize9.ini.
 */
#include "store/TfmXEDialogFolderSelect.h"
#include "store/TfmXEDialogProperty.h"
#include "store/TfmXEDialogSearchAdvanced.h"

#include "store/IdMessage.h"

#include "StoreTestTree.h"
#include "store/FolderTreeFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include "platform/IniFile.h"
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

class Picker : public StoreTestTree
{
protected:
    // The base class has to build the standard tree first, since NodeAblage serves as a parent
    // here. Saving comes last, so that the tree file holds the added folders together with their
    // flags.
    void SetUp() override
    {
        StoreTestTree::SetUp();
        kunden = addNode(NodeAblage, "Kunden");
        geheim = addNode(NodeAblage, "Geheim");
        OrdnerDataOf(geheim)->bEnCrypted = true;
        // A null parent puts the account on the top level. The flag is set here on the account
        // only, not on INBOX, so a test that misses INBOX in the picker also shows that the
        // children of an account are left out with it.
        TTreeNode *account = addNode(nullptr, "Konto IMAP");
        OrdnerDataOf(account)->bImap = true;
        addNode(account, "INBOX");
        ASSERT_TRUE(SaveTreeToXml(&tree));
    }

    // Runs SelectFolder while the given step drives the shown picker.
    TTreeNode *select(const std::function<void(TfmXEDialogFolderSelect *)> &drive)
    {
        // SelectFolder does not return until the picker closes, so the step has to be queued
        // beforehand. The timer fires once the picker's own event loop runs, and by then the
        // picker is the active modal widget. The step may hold references to locals of the test,
        // because the test is still waiting inside this call.
        QTimer::singleShot(0, [drive] {
            auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            drive(picker);
        });
        return SelectFolder("Zielordner wählen");
    }

    // Picks by exact caption at any depth and insists on a single match, so a caption that occurs
    // twice fails instead of picking one at random. It returns void because the ASSERT macros need
    // that. The click on aOk closes the picker and lets the waiting call return.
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
        // The wildcard matches every item at any depth, so this counts all folders on offer, not
        // just the top level. A folder added to the fixture or to the base tree changes the
        // expected number below.
        rows = picker->ChooseOrdner->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size();
        choose(picker, "Kunden");
    });
    EXPECT_EQ(info, QStringLiteral("Zielordner wählen"));
    EXPECT_EQ(rows, 9);
    EXPECT_EQ(chosen, kunden);
    EXPECT_TRUE(services->callsOf("msg").isEmpty());
}

// The warning alone is not enough: the caller still receives a usable node, the inbox, instead of
// null. Null is kept for a cancelled picker, as the next test shows.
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
    // Cancel must stay distinguishable from a refused folder, which gives the inbox.
    EXPECT_EQ(select([](TfmXEDialogFolderSelect *picker) { picker->findChild<QPushButton *>("aCancel")->click(); }),
              nullptr);
    kunden->deleteNode(); // the tree file still names it
    // The picker still offers Kunden from the file, but the way back from the caption to a node of
    // the main tree finds nothing, so the inbox takes its place.
    EXPECT_EQ(select([](TfmXEDialogFolderSelect *picker) { choose(picker, "Kunden"); }), NodeInbox);
}

TEST_F(Picker, PropertiesOfAnEncryptedFolderShowItsMscFile)
{
    QFile file(root + "Geheim.msc");
    // The file must be written and closed before the dialog is filled, because the size shown is
    // that of the file on disk. 1234567 bytes also show the dots between the thousands.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234567, 'x'));
    file.close();
    TfmXEDialogProperty dialog;
    dialog.SetPropertyOrdner("Geheim", 3);
    EXPECT_EQ(dialog.PageControl->count(), 1);
    EXPECT_EQ(dialog.LOrdnerIn->text(), root + "Geheim.msc") << "the real path, in its own letters";
    EXPECT_TRUE(QFileInfo::exists(dialog.LOrdnerIn->text()));
    EXPECT_EQ(dialog.LFileSize->text(), QStringLiteral("1.234.567 Byte"));
    EXPECT_EQ(dialog.lAnzahlMails->text(), QStringLiteral("3 Mail(s)"));
}

TEST_F(Picker, PropertiesOfAMessageLeaveHugeRawTextOut)
{
    // With a message the dialog has three pages, with a folder only one. The header fields set
    // here feed the mailer and recipient texts, while the raw text is passed separately and gives
    // the size.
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
    // 16 characters of subject line, two line ends of 2 bytes each, 4 characters of text and a
    // last line end of 2 make 16 + 4 + 4 + 2 = 26.
    EXPECT_EQ(dialog.LSize->text(), QStringLiteral("26 Byte")); // the size in whole words

    // The same dialog is filled again, so the raw text of the first message must be cleared too
    // and not just left unfilled. The size is still reported in full.
    dialog.SetPropertyMail(msg, "Posteingang", QByteArray(1000000, 'x'));
    EXPECT_TRUE(dialog.MemoRaw->toPlainText().isEmpty());
    EXPECT_EQ(dialog.LSize->text(), QStringLiteral("1.000.000 Byte"));
}

// "Erweiterte Suche": its folder button adds nothing for an encrypted folder (not the inbox instead);
// a folder it may search is added and selected.
TEST_F(Picker, SearchWindowAddsNoFolderForAnEncryptedPick)
{
    TfmXEDialogSearchAdvanced search;
    search.show();
    // Here the picker is opened by the search window's button and not by SelectFolder in the test,
    // so the timer is set up separately. The caption is captured by value because the timer runs
    // after this statement has finished.
    const auto pickWith = [&](const QString &caption) {
        QTimer::singleShot(0, [caption] {
            auto *picker = qobject_cast<TfmXEDialogFolderSelect *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->lInfo->text(), QStringLiteral("Wählen Sie den Ordner aus:"));
            choose(picker, caption);
        });
        search.spFolder->click();
    };
    // The count stays at 1 because the list starts with "Alle" alone. An inbox entry added in
    // place of the refused folder would make it 2.
    pickWith("Geheim");
    EXPECT_EQ(search.cbFolder->count(), 1) << search.cbFolder->itemText(search.cbFolder->count() - 1).toStdString();
    EXPECT_EQ(search.cbFolder->currentText(), QStringLiteral("Alle"));
    const auto shown = services->callsOf("msg");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Verschlüsselte Ordner können für diese Operation nicht genutzt werden."));

    // The box is checked first so that the pick has something to clear: choosing a folder must
    // uncheck it.
    search.cbFolderSelect->setChecked(true);
    pickWith("Kunden");
    EXPECT_EQ(search.cbFolder->count(), 2);
    EXPECT_EQ(search.cbFolder->currentText(), QStringLiteral("Kunden"));
    EXPECT_FALSE(search.cbFolderSelect->isChecked());
    search.close();
}

// "Etikettiert:" shows each label's colour (from [HighLightColor], Windows BGR values) before its name.
TEST_F(Picker, SearchWindowDrawsTheLabelColours)
{
    // In BGR order the lowest byte is red, so 0x0000FF is red and 0xFF0000 is blue. Reading the
    // values as RGB would swap the two expectations below.
    Platform::IniFile options(root + "Options9.ini");
    options.writeInteger("HighLightColor", "0", 0x0000FF); // red
    options.writeInteger("HighLightColor", "3", 0xFF0000); // blue
    // The global points to a local object, so it is set only while the window is constructed and
    // reset at once. The colours must therefore be read in the constructor.
    OptionsIni = &options;
    TfmXEDialogSearchAdvanced search;
    OptionsIni = nullptr;
    ASSERT_EQ(search.cbHighlight->count(), 8);
    // A row without an icon gives an invalid colour. Otherwise the middle pixel of a 16 by 16
    // picture is taken, away from any border.
    const auto colourOf = [&](int row) {
        const QIcon icon = search.cbHighlight->itemIcon(row);
        return icon.isNull() ? QColor() : icon.pixmap(16, 16).toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(colourOf(0), QColor(Qt::red));
    EXPECT_EQ(colourOf(3), QColor(Qt::blue));
    EXPECT_TRUE(search.cbHighlight->itemIcon(7).isNull()) << "(Alle) has no colour";
    // Pictures are saved only when the variable names a folder, so a normal run writes none. The
    // events are processed first so that the popup is painted before it is grabbed.
    if (const QString shots = qEnvironmentVariable("TOLVAR_SCREENSHOTS"); !shots.isEmpty()) {
        search.show();
        search.cbHighlight->showPopup();
        QApplication::processEvents();
        search.cbHighlight->view()->window()->grab().save(shots + "/search-labels.png");
        search.cbHighlight->hidePopup();
    }
    EXPECT_EQ(search.cbHighlight->itemText(7), QStringLiteral("(Alle)"));
}

// The picker, "Eigenschaften" and the search window keep their size and place in FormSize9.ini.
TEST_F(Picker, WindowsKeepTheirSizeInFormSize9)
{
    QSize reopened;
    // The first picker only stores its size and the second must open with it. The chosen node does
    // not matter here, so both results are dropped.
    select([](TfmXEDialogFolderSelect *picker) {
        picker->resize(520, 420);
        picker->findChild<QPushButton *>("aCancel")->click();
    });
    select([&](TfmXEDialogFolderSelect *picker) {
        reopened = picker->size();
        picker->findChild<QPushButton *>("aCancel")->click();
    });
    EXPECT_EQ(reopened, QSize(520, 420));
    {
        TfmXEDialogProperty dialog;
        dialog.SetPropertyOrdner("Kunden", 0);
        dialog.show();
        dialog.resize(720, 430);
        dialog.accept();
    }
    {
        // This second dialog is shown without being filled, so its size can only come from what
        // the first one stored.
        TfmXEDialogProperty dialog;
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(720, 430));
    }
    {
        TfmXEDialogSearchAdvanced search;
        search.show();
        search.resize(700, 560);
        search.close();
    }
    TfmXEDialogSearchAdvanced search;
    search.show();
    EXPECT_EQ(search.size(), QSize(700, 560));
    search.close();
    // The file as it lies on disk: one section per window, under the form's key.
    QFile file(root + "FormSize9.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // One value is taken from each window: width 520 from the picker, height 430 from the
    // properties, width 700 from the search. The file was opened without text translation, so the
    // line ends are compared as they are on disk.
    for (const char *part : {"[fmXEDialogFolderSelect]", "[fmXEDialogProperty]", "[fmXEDialogSearchAdvanced]", "Width=520\r\n",
                             "Height=430\r\n", "Width=700\r\n"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
}

} // namespace

// Enter in a text criterion starts the search as "Starten" does; with nothing to search for it only beeps.
TEST_F(Picker, EnterInATextCriterionStartsTheSearch)
{
    TfmXEDialogSearchAdvanced search;
    search.show();
    QLineEdit *subject = search.cbSubject->lineEdit();
    ASSERT_NE(subject, nullptr);
    subject->setFocus();
    // The field is still empty at this point, so no message may appear; the one counted further
    // down then belongs to the second Enter alone.
    QTest::keyClick(subject, Qt::Key_Return);
    EXPECT_TRUE(services->callsOf("msg").isEmpty()) << "nothing to search for";

    QTest::keyClicks(subject, QStringLiteral("Gibt es nicht"));
    QTest::keyClick(subject, Qt::Key_Return);
    const auto shown = services->callsOf("msg");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Keine Nachrichten gefunden"))) << shown[0].text.toStdString();
    EXPECT_EQ(search.cbSubject->findText(QStringLiteral("Gibt es nicht")), 0) << "the searched text joins its list";
    search.close();
}
