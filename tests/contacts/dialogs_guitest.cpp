/*
 * Drives the contact dialogs the way a user would, by clicking their buttons and setting their
 * fields, then checks the widgets, the address book and the files that come out. A hook installed
 * by the fixture answers every question put through NkDlg, so no click waits for a person: a test
 * puts the reply into `answer` and then clicks. Messages to the user are read back from the
 * services of the test environment. Files are written and compared as raw bytes, and some results
 * are reread through a fresh object or a Python process, so that a dialog is not judged by its own
 * memory.
 */
#include "contacts/AddrDialogs.h"
#include "contacts/TfmXEDialogvCard.h"
#include "contacts/page/ContactDialogs.h"

#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "core/CoreTestEnv.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "support/TestTime.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Opened without QIODevice::Text, so "\r\n" and "\n" reach the disk as the test spells them. The
// file is flushed and closed when `f` goes out of scope, so a dialog can read it straight after
// the call.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The hook reads `answer` at the moment a dialog asks, not when it is installed, so one test can
// serve several questions by changing the string between clicks. Each question's kind is kept in
// `asked`, in order.
class AddrDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        States.GlobalAddressBook = false;
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            asked << q.kind;
            DialogAnswer a;
            a.result = mrOk;
            a.text = answer;
            return a;
        });
    }
    void TearDown() override
    {
        // The hook's lambda holds `this`, so it has to go before the fixture does. The book is
        // freed here while `env` still exists, because members are destroyed after TearDown.
        NkDlg::setTestHook({});
        FreeAddressBook();
    }
    CoreTestEnv env;
    QString answer;
    QList<DialogQuestion::Kind> asked;
};

} // namespace

TEST_F(AddrDialogs, VCardViewEditAndCopy)
{
    const QString card = env.rootPath() + "/karte.vcf";
    writeBytes(card, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Meier;Max\r\nFN:Max Meier\r\nADR;HOME:;;Weg 1;Ort;;12345;DE\r\n"
                     "TEL;WORK;CELL:0170\r\nTEL;HOME;VOICE;PREF:999\r\nEMAIL;INTERNET:m@x.de\r\n"
                     "NOTE;ENCODING=QUOTED-PRINTABLE:Zeile 1=0D=0AZeile 2\r\n\r\nEND:VCARD\r\n");
    {
        TfmXEDialogvCard view;
        view.SetReadOnly();
        ASSERT_TRUE(view.LoadFromFile(card));
        EXPECT_EQ(view.Vorname->text(), "Max");
        EXPECT_EQ(view.HomeStrasse->text(), "Weg 1");
        EXPECT_EQ(view.WORKCELLVOICE->text(), "0170");
        EXPECT_EQ(view.HOMEVOICE->text(), "999"); // PREF added: not an exact set, but the slot is free
        // The quoted-printable =0D=0A is a CR LF pair. QPlainTextEdit gives line breaks back as
        // "\n", while the stored contact is expected to have "\r\n" again.
        EXPECT_EQ(view.Note->toPlainText(), "Zeile 1\nZeile 2");
        EXPECT_TRUE(view.FN->isReadOnly());
        view.resize(900, 500);
        // Takes a picture of the form for looking at when the variable names a folder; the test's
        // outcome does not depend on it.
        if (qEnvironmentVariableIsSet("TOLVAR_SHOTS"))
            view.grab().save(qEnvironmentVariable("TOLVAR_SHOTS") + "/vcard.png");
        view.aCopyTo->click();
        EXPECT_EQ(view.result(), QDialog::Accepted);
    }
    EnsureAddressBook();
    // The copied card is the first contact written to this book, hence ID 1.
    auto copied = FindContactById(AddrDataBase, 1, false);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GROUP, "vCard");
    EXPECT_EQ(copied->NOTE, "Zeile 1\r\nZeile 2");

    TfmXEDialogvCard edit;
    EXPECT_FALSE(edit.LoadFromFile(env.rootPath() + "/fehlt.vcf"));
    edit.aOk->click();
    EXPECT_NE(edit.result(), QDialog::Accepted); // no name: stays open
    edit.Vorname->setText("Erika");
    edit.N->setText("Muster");
    // Notation 2 puts the surname first, and changing the index alone rebuilds FN from the two
    // name fields.
    edit.cbNotation->setCurrentIndex(2);
    EXPECT_EQ(edit.FN->text(), "Muster Erika");
    // The slash would make "Meine" a folder. The dialog drops it and appends the extension, so the
    // card lands directly in the mail folder as "MeineKarte.vcf".
    answer = "Meine/Karte";
    edit.aOk->click();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_TRUE(asked.contains(DialogQuestion::Kind::InputQuery));
    EXPECT_EQ(edit.CardFileName, GetMailFilePath("MeineKarte.vcf"));
    TmsVCard saved;
    ASSERT_TRUE(saved.LoadFromFile(edit.CardFileName));
    EXPECT_EQ(saved.Identification.FormattedName, "Muster Erika");
}

TEST_F(AddrDialogs, ExportWithChosenFileAndSeparator)
{
    EnsureAddressBook();
    TAddrItem a;
    a.GROUP = "Kunden";
    a.FN = "Max";
    a.EMAIL1 = "m@x.de";
    WriteContactRecord(AddrDataBase, &a, true, true);
    TfmXEDialogAddrExport dialog({"Kunden", "Kunden", "Familie"});
    EXPECT_EQ(dialog.cbGruppe->count(), 3);
    EXPECT_FALSE(dialog.aExport->isEnabled());
    // Stands for the path picked in the file chooser. The export button is disabled until a file
    // name is there.
    answer = env.rootPath() + "/aus.csv";
    dialog.aFileSearch->click();
    EXPECT_TRUE(dialog.aExport->isEnabled());
    EXPECT_EQ(dialog.eFileName->text(), answer);
    dialog.cbFormat->setCurrentIndex(1);
    dialog.cbOnlyAddress->setChecked(true);
    dialog.aExport->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows: joined up, the "A" of "Anzeige" would become part of \xBF.
    EXPECT_EQ(readBytes(answer), "\xEF\xBB\xBF" "Anzeige\tE-Mail-Adresse\r\nMax\tm@x.de\r\n");
    // Each letter is listed in both cases, so "Freunde.CSV" matches on a case-sensitive file
    // system too.
    EXPECT_EQ(CaseInsensitiveFilter("CSV-Datei", {"csv"}), "CSV-Datei (*.[cC][sS][vV])");
}

// In English the chooser's groups read as the person named them ("Geschäft" stays, though the catalogue
// knows the word), its own "(Alle)" reads "(All)"; choosing one lists that group's contacts.
TEST_F(AddrDialogs, MemberChooserFiltersByTheBooksGroupInEnglish)
{
    EnsureAddressBook();
    // The first pair is spelled out so that the list's element type can be deduced; the bare
    // braces after it convert to that type.
    for (const auto &[group, name] : {std::pair{"Geschäft", "Max"}, {"Geschäft", "Moritz"}, {"Familie", "Oma"}}) {
        TAddrItem a;
        a.GROUP = QString::fromUtf8(group);
        a.FN = QString::fromUtf8(name);
        a.EMAIL1 = a.FN.toLower() + QStringLiteral("@x.de");
        ASSERT_TRUE(WriteContactRecord(AddrDataBase, &a, true, true));
    }
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    LanguageIndex = 1;
    ApplyLanguage(1);
    {
        TfmXEDialogAddrList chooser;
        chooser.show();
        TranslateForm(&chooser);
        ASSERT_EQ(chooser.Source->rowCount(), 3);
        // Proves that the catalogue is loaded and knows the word. Without it, the next check would
        // also pass with no translations at all.
        ASSERT_EQ(Translated("Geschäft"), QStringLiteral("Business"));
        EXPECT_LT(chooser.cbGruppe->findText(QStringLiteral("Business")), 0) << "a group name is not translated";
        const int business = chooser.cbGruppe->findText(QStringLiteral("Geschäft"));
        ASSERT_GE(business, 0);
        chooser.cbGruppe->setCurrentIndex(business);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // test sends the signal that triggers the filter.
        emit chooser.cbGruppe->activated(business);
        EXPECT_EQ(chooser.Source->rowCount(), 2);
        const int all = chooser.cbGruppe->findText(QStringLiteral("(All)"));
        ASSERT_GE(all, 0);
        chooser.cbGruppe->setCurrentIndex(all);
        emit chooser.cbGruppe->activated(all);
        EXPECT_EQ(chooser.Source->rowCount(), 3);
    }
    // Language and catalogue are global to the process and would leak into later tests. The inner
    // block has destroyed the chooser by now, so no form is open during the switch back.
    LanguageIndex = 0;
    ApplyLanguage(0);
    SetCatalogueFolder({});
}

TEST_F(AddrDialogs, ImportWizardTextAndLdif)
{
    const QString csv = env.rootPath() + "/Freunde.CSV";
    writeBytes(csv, "Anna,Alt,,,,a@x.de\nBert,Bau,,,,b@x.de\n");
    TfmXEDialogAddrImport wizard;
    answer = csv;
    // The first step asks for the file, answered from `answer`, and moves on to the field page
    // with the group name taken from the file's base name.
    wizard.aForward->click();
    ASSERT_EQ(wizard.AdvOP->currentIndex(), 1);
    EXPECT_EQ(wizard.eGroupName->text(), "Freunde");
    ASSERT_EQ(wizard.LV->topLevelItemCount(), 28);
    EXPECT_EQ(wizard.LV->topLevelItem(5)->text(1), "a@x.de");
    EXPECT_TRUE(wizard.cForward->isEnabled());
    // Steps to the next record while staying on the same page: row 0 changes from "Anna" to
    // "Bert".
    wizard.cForward->click();
    EXPECT_EQ(wizard.LV->topLevelItem(0)->text(1), "Bert");
    EXPECT_EQ(wizard.LV->topLevelItem(2)->checkState(0), Qt::Unchecked);
    wizard.aForward->click();
    EXPECT_TRUE(wizard.aFinish->isEnabled());
    wizard.aFinish->click();
    EXPECT_EQ(wizard.importedCount(), 2);

    const QString ldif = env.rootPath() + "/tb.ldif";
    writeBytes(ldif, "dn: cn=Carl\ncn: Carl\nmail: c@x.de\n\ndn: cn=Dora\ncn: Dora\n");
    TfmXEDialogAddrImport second;
    second.rbLdif->setChecked(true);
    answer = ldif;
    second.aForward->click();
    second.aForward->click();
    second.aFinish->click();
    EXPECT_EQ(second.importedCount(), 2);
    // Four contacts were imported, but the expected count is 3, the number of those with a mail
    // address: Anna, Bert and Carl. Dora has none.
    EXPECT_EQ(CountContacts(AddrDataBase), 3);
}

TEST_F(AddrDialogs, OutlookConnectTwiceListsTwiceAndReportsWhatWasWritten)
{
    const QString csv = env.rootPath() + "/outlook.csv";
    writeBytes(csv, "First Name,Last Name,E-mail Address\r\nMax,Meier,m@x.de\r\nOhne,Mail,\r\n");
    TfmXEDialogContactsImportOutLook dialog;
    answer = csv;
    dialog.aConnect->click();
    // Connecting again appends to the list instead of replacing it: two records read twice make
    // four rows.
    dialog.aConnect->click();
    ASSERT_EQ(dialog.lvContacts->topLevelItemCount(), 4);
    EXPECT_EQ(dialog.lvContacts->topLevelItem(1)->text(1), "");
    EXPECT_FALSE(dialog.aImport->isEnabled());
    dialog.lvContacts->topLevelItem(0)->setSelected(true);
    dialog.lvContacts->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(dialog.aImport->isEnabled());
    // Forgets earlier messages, so that the one counted below must come from the import.
    env.services().clear();
    dialog.aImport->click();
    EXPECT_TRUE(dialog.Imported);
    ASSERT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(env.services().callsOf("msg")[0].text, "2 Kontakte übertragen.Import-Dialog wird geschlossen");
    // The message counts both selected rows, while this count is 1: "Ohne Mail" has no address.
    EXPECT_EQ(CountContacts(AddrDataBase), 1);
}

// A file that is no contacts export is refused with the reason, and the list stays as it was.
TEST_F(AddrDialogs, OutlookRefusesAFileThatIsNoExportAndSaysWhy)
{
    const QString csv = env.rootPath() + "/outlook.csv", other = env.rootPath() + "/kasse.csv";
    writeBytes(csv, "First Name,Last Name,E-mail Address\r\nMax,Meier,m@x.de\r\n");
    writeBytes(other, "Datum;Betrag\r\n01.02.2027;12,50\r\n");
    TfmXEDialogContactsImportOutLook dialog;
    // A good file goes first, so there is a row that the refusal could wrongly clear.
    answer = csv;
    dialog.aConnect->click();
    ASSERT_EQ(dialog.lvContacts->topLevelItemCount(), 1);
    env.services().clear();
    answer = other;
    dialog.aConnect->click();
    ASSERT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(env.services().callsOf("msg")[0].text, "Outlook kann nicht geöffnet werden\nDie Datei ist kein Kontakte-Export.");
    EXPECT_EQ(dialog.lvContacts->topLevelItemCount(), 1);
}

// A second import of the same LDIF file adds nobody, and each import says in one line what arrived where.
// The stored book is read by Python's ElementTree, not by the program.
TEST_F(AddrDialogs, LdifReimportAddsNoneAndEachImportSaysWhatArrived)
{
    const QString ldif = env.rootPath() + "/adressen.ldif";
    writeBytes(ldif, "dn: cn=Carl Cramer,mail=c@x.de\r\ncn: Carl Cramer\r\nmail: c@x.de\r\ntelephoneNumber: 030 1234\r\n\r\n"
                     "dn: cn=Dora\r\ncn: Dora\r\n\r\n");
    // Every run builds a new wizard, so the second can know of the first only through the address
    // book. The fixed group name sends both into the same group.
    auto importOnce = [&] {
        TfmXEDialogAddrImport wizard;
        wizard.rbLdif->setChecked(true);
        answer = ldif;
        wizard.aForward->click();
        wizard.aForward->click();
        wizard.eGroupName->setText("Freunde");
        wizard.aFinish->click();
    };
    // Yields an empty string when nothing was said, so the comparison fails readably instead of
    // calling last() on an empty list.
    auto lastSaid = [&] {
        const QList<HeadlessServices::Call> calls = env.services().callsOf("msg");
        return calls.isEmpty() ? QString() : calls.last().text;
    };
    importOnce();
    EXPECT_EQ(lastSaid(), "2 Kontakte in die Gruppe \"Freunde\" importiert.");
    importOnce();
    EXPECT_EQ(lastSaid(), "0 Kontakte in die Gruppe \"Freunde\" importiert. 2 Kontakte waren schon in der Gruppe und wurden "
                          "nicht noch einmal angelegt.");
    // Lets go of the book before another process reads its file. TearDown calls this again, so it
    // has to bear a repeated call.
    FreeAddressBook();

    QProcess py;
    // With -c, the path passed last arrives as sys.argv[1]. A missing attribute prints as empty,
    // so Dora becomes "Freunde|Dora||". Comparing the whole output also shows that the second
    // import left no extra row.
    py.start("/usr/bin/python3", {"-c",
                                  "import sys, xml.etree.ElementTree as E\n"
                                  "for r in E.parse(sys.argv[1]).getroot().iter('ROW'):\n"
                                  "    print('|'.join(r.get(k, '') for k in ('GROUP', 'FN', 'EMAIL1', 'WORKVOICE')))\n",
                                  GetOwnContactsFile()});
    ASSERT_TRUE(finishProcess(py, "the Python oracle"));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n'),
              (QStringList{"Freunde|Carl Cramer|c@x.de|030 1234", "Freunde|Dora||"}));
}
