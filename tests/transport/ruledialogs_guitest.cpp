// The rule dialogs, the junk and white list dialogs and the spam settings dialog, offscreen: rule
// edits read back from "Rules.da1" by a Python struct reader and then applied by a fresh engine;
// list edits racing the engine's own writes; the spam section as the options file holds it.
#include "transport/TestAccounts.h"
#include "support/TestShots.h"

#include "core/Protocol.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "store/IdMessage.h"
#include "transport/HRules.h"
#include "transport/rules/RuleDialogs.h"
#include "transport/rules/RuleFiles.h"
#include "transport/rules/SpamDialogs.h"

#include <QDate>
#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <thread>

namespace {

// Every record of a record file: fields from the third on (the rule's data fields), cp1252, "|"-joined.
const char kRecordReader[] = R"(
import sys, struct
b = open(sys.argv[1], 'rb').read()
pos = 0
while pos < len(b):
    length, n = struct.unpack('<ii', b[pos:pos + 8])
    p = pos + 8
    fields = []
    for i in range(1, n):
        size = struct.unpack('<i', b[p:p + 4])[0]
        fields.append(b[p + 4:p + 4 + size].decode('cp1252'))
        p += 4 + size
    assert p - pos == length, (p - pos, length)
    assert len(fields) == 18, len(fields)
    f = fields[1:]
    print('|'.join([f[0], f[1].replace('\r\n', '+'), f[2], f[3], f[4], f[5], f[6], f[7]]))
    pos += length
)";

// Gives each test a temporary user folder, options file and rule engine, and a hook that answers
// message boxes. The tests click through the dialogs, then read back what was stored: rules
// through a separate Python reader, lists as raw bytes, options through the ini file. The globals
// OptionsIni, HRules and States are shared with the program code, so SetUp replaces them and
// TearDown puts them back or clears them. The hook logs each question in order, and the tests
// check refusals by their place in that log.
class RuleDialogsGui : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserBaseFolder = m_dir.path();
        UserFolderName = QStringLiteral("Mails");
        CurrentUser = QStringLiteral("Hauptbenutzer");
        const QString folder = m_dir.path();
        // The folder is captured by value, because the function is kept and called after SetUp has
        // returned.
        setLogEnvironment({[folder](const QString &name) { return folder + QLatin1Char('/') + name; }, {}, {}, {}});
        States = TStates();
        m_ini = std::make_unique<Platform::IniFile>(m_dir.filePath(QStringLiteral("Options9.ini")));
        // The earlier pointer is kept and put back in TearDown, since m_ini is destroyed with the
        // fixture and OptionsIni must not go on pointing to it.
        m_savedIni = OptionsIni;
        OptionsIni = m_ini.get();
        // Drops the engine of an earlier test, so that none of its loaded rules or paths carry
        // over.
        HRules.reset();
        THRules &engine = RulesEngine();
        engine.JunkListPath = m_dir.filePath(QStringLiteral("JunkList.txt"));
        engine.WhiteListPath = m_dir.filePath(QStringLiteral("WhiteList.txt"));
        // Answers questions in place of a message box, which would wait for a user. The text and
        // title of each question are added together, so both lists have the same length and order.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            asked << q.text;
            titles << q.title;
            // An input question takes the next prepared text and answers OK, or Cancel when none
            // is left. Braces are evaluated from left to right, so isEmpty is read before
            // takeFirst removes the entry, and the last prepared text is still answered with OK.
            if (q.kind == DialogQuestion::Kind::InputQuery)
                return DialogAnswer{inputs.isEmpty() ? mrCancel : mrOk, false, inputs.isEmpty() ? QString() : inputs.takeFirst()};
            return DialogAnswer{answer, false, {}};
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be gone before the fixture is.
        NkDlg::setTestHook(nullptr);
        HRules.reset();
        OptionsIni = m_savedIni;
        States = TStates();
        FreeLogs();
    }

    QStringList records() const
    {
        // Reads the file with code that shares nothing with the program's writer, so an error made
        // alike in writing and reading would still show. A record reads
        // "1.0|text|kind|action|folder name|folder file|size|enabled", with "+" for the line
        // breaks in the text.
        const QString out = runPython(QString::fromLatin1(kRecordReader), {RulesEngine().RulesPath});
        // Splitting an empty string would give one empty entry, so no output is turned into an
        // empty list here.
        return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
    }
    // The wizard from its first page to "Fertigstellen", as a user clicks through it.
    void addRule(TfmXEDialogRuleAdd &w, const QStringList &lines, int kind, int action, const QString &folder = {},
                 const QString &size = {}, const QString &fileBase = {})
    {
        w.show();
        for (const QString &line : lines) {
            w.eFilter->setText(line);
            w.bInsert->click();
        }
        w.bNext->click();
        // Kind 5 has a radio button of its own outside the button group, so it cannot be reached
        // by its id.
        if (kind == 5)
            w.rgfilterEigene->click();
        else
            w.rgFilter->button(kind)->click();
        if (!size.isEmpty())
            w.eSize->setText(size);
        w.bNext->click();
        w.rgAction->button(action)->click();
        if (!folder.isEmpty()) {
            // What the folder picker puts there.
            w.FolderName = folder;
            // By default the file name differs from the folder name, as "Rechnungen_datei" from
            // "Rechnungen", so that swapping the two would show in the record.
            w.FolderFile = fileBase.isEmpty() ? folder + QStringLiteral("_datei") : fileBase;
            w.eOrdner->setText(folder);
        }
        w.bNext->click();
        // A failed ASSERT leaves just this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_EQ(w.page(), TfmXEDialogRuleAdd::PageConfirm);
        w.bFinish->click();
    }
    static void fill(TIdMessage &m, const char *from, const char *subject)
    {
        m.Headers.append({QStringLiteral("From"), QString::fromUtf8(from)});
        m.Headers.append({QStringLiteral("To"), QStringLiteral("ich@tolvar.test")});
        m.Headers.append({QStringLiteral("Subject"), QString::fromUtf8(subject)});
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // Written in binary mode, so the tests spell out each "\r\n" themselves.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A missing file and an empty one both give an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before m_ini and so destroyed after it: the ini object goes while its folder still
    // exists.
    QTemporaryDir m_dir;
    std::unique_ptr<Platform::IniFile> m_ini;
    Platform::IniFile *m_savedIni = nullptr;
    QStringList asked;
    QStringList titles;
    // Texts for coming input questions, used up from the front.
    QStringList inputs;
    int answer = mrYes;
};

} // namespace

// Takes one rule file through adding, editing, deleting, switching off and sorting. Each step
// builds on the records the step before left, so their order matters.
TEST_F(RuleDialogsGui, RuleEditsReachTheFileAndTheEngine)
{
    // Add three rules through the wizard.
    {
        // A new rule is opened with -2, while existing rules are counted from 1.
        TfmXEDialogRuleAdd w(-2, true);
        addRule(w, {QStringLiteral("rechnung"), QStringLiteral("Beleg")}, 2, 1, QStringLiteral("Rechnungen"));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    {
        TfmXEDialogRuleAdd w(-2, true);
        // No folder is given for action 2, yet the record below names "gelöschte Mails" as folder
        // and file: the program fills in both.
        addRule(w, {QStringLiteral("@werbung.test")}, 1, 2);
    }
    {
        TfmXEDialogRuleAdd w(-2, true);
        addRule(w, {QStringLiteral("*")}, 4, 3, {}, QStringLiteral("500"));
    }
    EXPECT_EQ(records(), (QStringList{"1.0|rechnung+Beleg|2|1|Rechnungen|Rechnungen_datei||",
                                      "1.0|@werbung.test|1|2|gelöschte Mails|gelöschte Mails||",
                                      "1.0|*|4|3|||500|"}));

    TfmXESettingsRules page;
    page.show();
    ASSERT_EQ(page.lvRules->topLevelItemCount(), 3);
    QTreeWidgetItem *first = page.lvRules->topLevelItem(0);
    EXPECT_EQ(first->text(1), QStringLiteral("Betreff"));
    // The list shows the first line of the text, and " ..." stands for the rest.
    EXPECT_EQ(first->text(2), QStringLiteral("rechnung ..."));
    EXPECT_EQ(first->text(3), QStringLiteral("verschieben"));
    EXPECT_EQ(first->text(4), QStringLiteral("Rechnungen"));

    // Edit the first rule: the wizard starts from its record; a new line is added.
    {
        TfmXEDialogRuleAdd w(1, true, QString(), &page);
        w.show();
        ASSERT_EQ(w.lbFilter->count(), 2);
        EXPECT_EQ(w.rgFilter->checkedId(), 2);
        EXPECT_EQ(w.eOrdner->text(), QStringLiteral("Rechnungen"));
        w.eFilter->setText(QStringLiteral("Mahnung"));
        w.bInsert->click();
        // Jumps over the pages between. Their fields already hold the values loaded from the
        // record, so finishing stores them unchanged.
        w.setPage(TfmXEDialogRuleAdd::PageConfirm);
        w.bFinish->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The wizard was opened by the test and not by the page, so the list has to be told to read
    // the rules again.
    page.FillList();
    // The stored lines were sorted on loading, which puts "Beleg" before "rechnung"; "Mahnung"
    // came later and stays at the end.
    EXPECT_EQ(records().value(0), QStringLiteral("1.0|Beleg+rechnung+Mahnung|2|1|Rechnungen|Rechnungen_datei||"));

    // Delete the second rule: Esc (cancel) and "Nein" keep it, only "Ja" deletes.
    for (int reply : {int(mrCancel), int(mrNo)}) {
        // Each pass selects the row afresh, so the outcome does not depend on what the refused
        // deletion left selected.
        page.lvRules->clearSelection();
        page.lvRules->topLevelItem(1)->setSelected(true);
        answer = reply;
        page.cDelete->click();
        EXPECT_EQ(records().size(), 3) << reply;
    }
    answer = mrYes;
    // The row selected in the last pass of the loop is still selected and is the one deleted.
    page.cDelete->click();
    EXPECT_EQ(records(), (QStringList{"1.0|Beleg+rechnung+Mahnung|2|1|Rechnungen|Rechnungen_datei||",
                                      "1.0|*|4|3|||500|"}));

    // Uncheck the size rule, then sort it first with the rules switched off: the check belongs to the
    // record, the file keeps every rule.
    ASSERT_EQ(page.lvRules->topLevelItemCount(), 2);
    // After the deletion the size rule has moved up to row 1.
    page.lvRules->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    page.cbDoFilter->setChecked(false);
    States.Filter = false;
    // Queued before the click on cSort, because that click opens the sort dialog and returns when
    // it is closed. The function runs inside the dialog's event loop and ends it with OK.
    QTimer::singleShot(0, &page, [&page] {
        auto *sort = page.findChild<TfmXEDialogRulesSort *>();
        ASSERT_TRUE(sort);
        ASSERT_EQ(sort->lb->count(), 2);
        // The numbers shown start at 1, so item 1 reads "2 - ".
        EXPECT_TRUE(sort->lb->item(1)->text().startsWith(QStringLiteral("2 - TEXT IN:Größe INHALT:* ...")))
            << sort->lb->item(1)->text().toStdString();
        sort->lb->setCurrentRow(1);
        // The last entry cannot go further down.
        EXPECT_FALSE(sort->bDown->isEnabled());
        sort->bUp->click();
        sort->bOk->click();
    });
    page.cSort->click();
    // The last field is "false" for a rule switched off and empty for one in use. It moves to the
    // front together with the size rule.
    EXPECT_EQ(records(), (QStringList{"1.0|*|4|3|||500|false",
                                      "1.0|Beleg+rechnung+Mahnung|2|1|Rechnungen|Rechnungen_datei||"}));
    ASSERT_EQ(page.lvRules->topLevelItemCount(), 2);
    EXPECT_EQ(page.lvRules->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(page.lvRules->topLevelItem(1)->checkState(0), Qt::Checked);

    // Closing stores the options in the user's section; the file keeps the rules.
    page.cbDoFilter->setChecked(true);
    page.bClose->click();
    EXPECT_TRUE(States.Filter);
    // A second reader on the same file shows that the option reached the disk and not just the
    // object in memory. The default is false, so a missing key would fail the check as well.
    Platform::IniFile reread(m_ini->fileName());
    EXPECT_TRUE(reread.readBool(QStringLiteral("Hauptbenutzer"), QStringLiteral("Filter"), false));
    EXPECT_EQ(records().size(), 2);

    // A fresh engine files by the edited rules.
    THRules engine;
    engine.RulesPath = RulesEngine().RulesPath;
    // No such file exists, so neither list can decide about the mails below and the result comes
    // from the rules alone.
    engine.JunkListPath = m_dir.filePath(QStringLiteral("none.txt"));
    engine.WhiteListPath = m_dir.filePath(QStringLiteral("none.txt"));
    engine.LoadRules(false, true);
    ASSERT_EQ(engine.Rules.size(), 1u); // the unchecked size rule is left out
    TIdMessage mahnung;
    fill(mahnung, "shop@example.test", "Ihre MAHNUNG");
    // The result is an index into engine.Rules, or -1 when nothing matches. "Ihre MAHNUNG" meets
    // the line "Mahnung", since case does not count, and gives 0.
    const int hit = engine.FindMatchingRule(THRules::LocalPass, 100, THRules::HeaderBlock(mahnung), mahnung.Subject(),
                                            mahnung.From(), mahnung.Recipients());
    ASSERT_EQ(hit, 0);
    EXPECT_EQ(engine.Rules[0].FolderFile, QStringLiteral("Rechnungen_datei"));
    TIdMessage other;
    // The subject contains none of the three lines, so the same rule must let this mail pass.
    fill(other, "shop@example.test", "Hallo");
    EXPECT_EQ(engine.FindMatchingRule(THRules::LocalPass, 100, THRules::HeaderBlock(other), other.Subject(), other.From(),
                                      other.Recipients()),
              -1);
}

// In English the program's own folders read in English in the rule list and the wizard, as the folder
// picker names them, while the rule file keeps the stored name; a folder a person named "Urlaub" keeps
// its name. The wizard's "Einfügen" adds a line: "Insert", not the clipboard's "Paste".
TEST_F(RuleDialogsGui, InEnglishTheSpecialFoldersReadInEnglishAndTheFileKeepsTheirNames)
{
    {
        TfmXEDialogRuleAdd w(-2, true);
        // Folder and file get the same name here, so the record shows whether either of them is
        // replaced by a translation.
        addRule(w, {QStringLiteral("rechnung")}, 2, 1, QStringLiteral("Ablage"), {}, QStringLiteral("Ablage"));
    }
    {
        TfmXEDialogRuleAdd w(-2, true);
        addRule(w, {QStringLiteral("ferien")}, 2, 1, QStringLiteral("Urlaub"), {}, QStringLiteral("Urlaub"));
    }
    const QStringList stored = records();
    // Taken while the program is still in German; the comparison at the end is against this state.
    ASSERT_EQ(stored, (QStringList{"1.0|rechnung|2|1|Ablage|Ablage||", "1.0|ferien|2|1|Urlaub|Urlaub||"}));

    // The folder has to be known before ApplyLanguage, which loads the catalogue from it.
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    ApplyLanguage(1);
    // Restores language and folder even when an ASSERT leaves the test early; later tests compare
    // German texts.
    const auto german = qScopeGuard([] {
        ApplyLanguage(0);
        SetCatalogueFolder({});
    });
    // Shows that the catalogue does have a translation for "Urlaub". Without it, the folder
    // keeping its name below would prove nothing.
    ASSERT_EQ(Translated("Urlaub"), QStringLiteral("Holiday"));
    {
        TfmXESettingsRules page;
        page.show();
        ASSERT_EQ(page.lvRules->topLevelItemCount(), 2);
        EXPECT_EQ(page.lvRules->headerItem()->text(4), QStringLiteral("to folder"));
        EXPECT_EQ(page.lvRules->topLevelItem(0)->text(4), QStringLiteral("Archive"));
        EXPECT_EQ(page.lvRules->topLevelItem(1)->text(4), QStringLiteral("Urlaub"));
    }
    // Opened and finished again in English: the field shows "Archive", the file keeps "Ablage".
    {
        TfmXEDialogRuleAdd w(1, true);
        w.show();
        EXPECT_EQ(w.bInsert->text(), QStringLiteral("Insert"));
        EXPECT_EQ(w.eOrdner->text(), QStringLiteral("Archive"));
        w.setPage(TfmXEDialogRuleAdd::PageConfirm);
        w.bFinish->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // Both records are compared, so the rule that was not opened must be unchanged too.
    EXPECT_EQ(records(), stored);
}

// Goes through the refusals one after another in a single wizard. Each adds one question, so
// asked.value(0) to asked.value(4) belong to the five cases in order. After a refusal the wizard
// turns to the page where the entry is missing.
TEST_F(RuleDialogsGui, WizardRefusesWhatItCannotStore)
{
    TfmXEDialogRuleAdd w(-2, true);
    w.show();
    // Nothing to filter.
    w.setPage(TfmXEDialogRuleAdd::PageConfirm);
    w.bFinish->click();
    EXPECT_EQ(asked.value(0), QStringLiteral("Sie haben keinen zu filternden Text eingegeben."));
    EXPECT_EQ(w.page(), TfmXEDialogRuleAdd::PageText);
    // A line twice.
    w.eFilter->setText(QStringLiteral("a"));
    // The first "a" is accepted without a question, so the second one brings the entry with index
    // 1.
    w.bInsert->click();
    w.eFilter->setText(QStringLiteral("a"));
    w.bInsert->click();
    EXPECT_EQ(asked.value(1), QStringLiteral("Der Text \"a\" existiert schon"));
    // Move without a folder.
    w.setPage(TfmXEDialogRuleAdd::PageConfirm);
    // Action 1 needs a folder. The filter text "a" is already there, so the check gets past the
    // first test and stops at this one.
    w.rgAction->button(1)->click();
    w.bFinish->click();
    EXPECT_EQ(asked.value(2), QStringLiteral("Sie haben noch keinen Ordner für diese Regel ausgewählt."));
    EXPECT_EQ(w.page(), TfmXEDialogRuleAdd::PageAction);
    // Size rule without a size.
    w.rgAction->button(3)->click();
    // Kind 4 filters by size. Action 3 was chosen before it because it needs no folder, which
    // would otherwise be refused first.
    w.rgFilter->button(4)->click();
    w.setPage(TfmXEDialogRuleAdd::PageConfirm);
    w.bFinish->click();
    EXPECT_EQ(asked.value(3), QStringLiteral("Sie haben keine Dateigröße angegeben."));
    EXPECT_EQ(w.page(), TfmXEDialogRuleAdd::PageCondition);
    // A text the 8-bit file cannot hold is refused, nothing written.
    w.rgFilter->button(2)->click();
    w.lbFilter->clear();
    // The sign "№" has no place in code page 1252, in which the rule file is written.
    w.eFilter->setText(QStringLiteral("Rechnung №"));
    w.bInsert->click();
    w.setPage(TfmXEDialogRuleAdd::PageConfirm);
    w.bFinish->click();
    EXPECT_EQ(asked.value(4), QStringLiteral("Das Zeichen \"№\" kann in den Filterregeln nicht gespeichert werden. Bitte "
                                             "ändern Sie den Text."));
    EXPECT_TRUE(w.isVisible());
    // Five attempts to finish or add were refused, and none of them left a record.
    EXPECT_TRUE(records().isEmpty());

    // A "does not contain" rule keeps its "!" line first when the lines are sorted on loading.
    QString error;
    TRules rule;
    // Lines in a rule's text are separated by "\r\n". Sorted by their letters alone, "alpha" would
    // come before "zeta".
    rule.Text = QStringLiteral("!zeta\r\nalpha");
    rule.Kind = 2;
    rule.Action = 3;
    ASSERT_TRUE(StoreRule(-2, rule, &error)) << error.toStdString();
    TfmXEDialogRuleAdd edit(1, true);
    ASSERT_EQ(edit.lbFilter->count(), 2);
    EXPECT_EQ(edit.lbFilter->item(0)->text(), QStringLiteral("!zeta"));
    edit.setPage(TfmXEDialogRuleAdd::PageConfirm);
    edit.bFinish->click();
    EXPECT_EQ(records(), QStringList{"1.0|!zeta+alpha|2|3||||"});
}

// Lets the dialog and the engine change the junk list at the same time. The engine's hit counts
// and the user's edits must both be in the file at the end.
TEST_F(RuleDialogsGui, JunkListEditsAndTheEngineLoseNothing)
{
    THRules &engine = RulesEngine();
    // An entry is "text=hits date". The three lines cover one with a hit, one without any counter
    // and one with zero hits.
    writeFile(engine.JunkListPath, "@spam.test=1 01.01.2026 10:00\r\nwerbung\r\n@alt.test=0 01.01.2026\r\n");
    States.Filter = true;
    States.FilterJunkList = true;
    engine.LoadRules(false, true);

    TfmXEDialogListJunk dialog;
    dialog.show();
    ASSERT_EQ(dialog.lvJunk->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.lvJunk->topLevelItem(0)->text(1), QStringLiteral("1"));
    EXPECT_EQ(dialog.lvJunk->topLevelItem(1)->text(0), QStringLiteral("werbung")); // no "=": whole line, no counters
    EXPECT_TRUE(dialog.lvJunk->topLevelItem(1)->text(1).isEmpty());

    // While the dialog is open a receive run counts a hit.
    TIdMessage spam;
    fill(spam, "x@spam.test", "a");
    // Raises the count of "@spam.test" from 1 to 2 in the engine, while the open dialog still
    // shows 1.
    EXPECT_EQ(engine.IsJunk(spam), int(THRules::ActionJunk));
    // The user adds one entry, deletes another (an empty answer is refused).
    inputs = {QStringLiteral(" ")};
    dialog.bAdd->click();
    EXPECT_EQ(asked.last(), QStringLiteral("Fehlerhafte Eingabe"));
    EXPECT_EQ(titles.last(), QStringLiteral("Eintrag"));
    inputs = {QStringLiteral("@neu.test")};
    dialog.bAdd->click();
    dialog.lvJunk->clearSelection();
    // Row 2 is "@alt.test"; the new entry was added behind it.
    dialog.lvJunk->topLevelItem(2)->setSelected(true);
    dialog.bDelete->click();

    // The engine saves its counter at the same time as the dialog is confirmed.
    std::thread run([&engine] {
        TIdMessage more;
        fill(more, "y@spam.test", "b");
        // Each round counts one hit and saves, so the file is being rewritten again and again
        // while the OK button stores the user's edits.
        for (int i = 0; i < 200; ++i) {
            engine.IsJunk(more);
            engine.SaveJunkList();
        }
    });
    dialog.bOk->click();
    // The thread has to end before the file is read, and it uses the engine by reference.
    run.join();
    // One more save after both are done: if the engine had missed the dialog's edits, it would
    // write its old list over them here.
    engine.SaveJunkList();

    const QStringList lines = Platform::fromAnsi(readFile(engine.JunkListPath)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u';').toStdString();
    // 1 from the file, 1 from the first mail and 200 from the thread make 202. The space after the
    // number keeps a longer one such as 2020 from passing.
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("@spam.test=202 "))) << lines.at(0).toStdString();
    // The last hit shows as a German date (a system without a locale of its own too), not "17 Dec 2026".
    TfmXEDialogListJunk reopened;
    const QString lastHit = reopened.lvJunk->topLevelItem(0)->text(2);
    EXPECT_EQ(lastHit.left(10), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))) << lastHit.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(lastHit).hasMatch())
        << lastHit.toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("werbung"));
    // The user's new entry starts with no hits and stands behind the entries kept from before.
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("@neu.test=0 ")));

    // Cancel writes nothing.
    const QByteArray before = readFile(engine.JunkListPath);
    TfmXEDialogListJunk cancelled;
    // The deletion changes the dialog's list; since it is closed with Cancel, the file must stay
    // the same byte for byte.
    cancelled.lvJunk->topLevelItem(0)->setSelected(true);
    cancelled.bDelete->click();
    cancelled.bCancel->click();
    EXPECT_EQ(readFile(engine.JunkListPath), before);
}

// The dialog shows two entries while the engine adds a third behind its back. Confirming must
// store the edit without dropping the address that the dialog never showed.
TEST_F(RuleDialogsGui, WhiteListDialogMergesWithEngineAdds)
{
    THRules &engine = RulesEngine();
    writeFile(engine.WhiteListPath, "freund@example.test\r\nalt@example.test\r\n");
    TfmXEDialogListWhite dialog;
    ASSERT_EQ(dialog.ListItems->count(), 2);
    // Meanwhile the main window adds an address.
    answer = mrYes;
    engine.AddToWhiteList(QStringLiteral("chef@example.test"));
    dialog.ListItems->setCurrentRow(1);
    inputs = {QString()}; // an emptied entry is refused and the line stays
    // The prepared list holds one empty string, so the hook answers OK with no text. An empty list
    // would have meant Cancel and brought no refusal.
    dialog.bEdit->click();
    EXPECT_EQ(asked.last(), QStringLiteral("Fehlerhafte Eingabe"));
    EXPECT_EQ(titles.last(), QStringLiteral("Eintrag"));
    EXPECT_EQ(dialog.ListItems->item(1)->text(), QStringLiteral("alt@example.test"));
    inputs = {QStringLiteral("neu@example.test")};
    dialog.bEdit->click();
    dialog.bOk->click();
    // The edited line keeps its place, and the address added meanwhile follows after it.
    EXPECT_EQ(Platform::fromAnsi(readFile(engine.WhiteListPath)),
              QStringLiteral("freund@example.test\r\nneu@example.test\r\nchef@example.test\r\n"));
}

// Opens the dialog three times on one account, each time reading what the last one stored:
// cancelled, confirmed with nothing checked, and confirmed with every zone.
TEST_F(RuleDialogsGui, SpamDialogDefaultsPresetsAndRanges)
{
    const QString services = m_dir.filePath(QStringLiteral("spam_default.ini"));
    // Stands in for the list of services. "\\n" puts a backslash and an "n" into the file, which
    // the dialog has to turn into a line break, and the last service has neither address nor
    // description.
    writeFile(services, "[Spamhaus SBL]\r\ndnsbl=sbl.test\r\nUrl=https://sbl.test/info\r\nDesc=Zeile 1\\nZeile <b>2</b>\r\n"
                        "[SpamCop]\r\ndnsbl=cop.test\r\nUrl=javascript:alert(1)\r\nDesc=x\r\n"
                        "[Other]\r\ndnsbl=other.test\r\n");
    // The settings of an account are kept in a section made of "SPAM " and its name.
    const QString section = QStringLiteral("SPAM Konto");
    {
        // No section: "Standard" and the default texts; Cancel writes nothing.
        TfmXEDialogSpamCheck d(QStringLiteral("Konto"), nullptr, services);
        EXPECT_EQ(d.cbBlackList->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(d.cbBlackList->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(d.cbBlackList->item(2)->checkState(), Qt::Unchecked);
        EXPECT_EQ(d.EIdentifier->text(), QStringLiteral("[SPAM]"));
        EXPECT_EQ(d.eCacheHour->text(), QStringLiteral("8"));
        EXPECT_EQ(d.eTimeOut->text(), QStringLiteral("20"));
        // The rule button follows the check box for the spam test, which is off while no section
        // exists.
        EXPECT_FALSE(d.bRule->isEnabled());
        d.showInfo(0);
        EXPECT_TRUE(d.Info->toHtml().contains(QStringLiteral("href=\"https://sbl.test/info\"")));
        EXPECT_TRUE(d.Info->toPlainText().contains(QStringLiteral("Zeile <b>2</b>"))); // text, not markup
        d.showInfo(1);
        EXPECT_FALSE(d.Info->toHtml().contains(QStringLiteral("href"))); // only http and https become links
        d.bCancel->click();
        EXPECT_FALSE(m_ini->sectionExists(section));
    }
    {
        // Out-of-range values are refused; nothing checked writes no zone list.
        TfmXEDialogSpamCheck d(QStringLiteral("Konto"), nullptr, services);
        for (int i = 0; i < d.cbBlackList->count(); ++i)
            d.cbBlackList->item(i)->setCheckState(Qt::Unchecked);
        // The final OK asks whether to switch the check on; "Nein" makes the dialog store it as
        // off.
        answer = mrNo; // "Spam-Prüfung aktivieren?"
        d.eTimeOut->setText(QStringLiteral("61"));
        d.bOk->click();
        EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted);
        // A refused value must keep the whole section from being written, not just its own key.
        EXPECT_FALSE(m_ini->sectionExists(section));
        d.eTimeOut->setText(QStringLiteral("5"));
        d.eCacheHour->setText(QStringLiteral("0"));
        d.bOk->click();
        EXPECT_FALSE(m_ini->sectionExists(section));
        // With the box off the hours no longer count, so the 0 still in the field does not stop
        // the third attempt.
        d.cbCacheHour->setChecked(false);
        d.bOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // One question for 61 seconds and one for 0 hours: the corrected values are not asked
        // about again.
        EXPECT_EQ(asked.filter(QStringLiteral("Sekunden")).size(), 1);
        EXPECT_EQ(asked.filter(QStringLiteral("Stunden")).size(), 1);
    }
    EXPECT_FALSE(m_ini->valueExists(section, QStringLiteral("DNSBLACKLIST")));
    // A cache switched off is stored as -1 hours.
    EXPECT_EQ(m_ini->readString(section, QStringLiteral("Cache Hour")), QStringLiteral("-1"));
    // The default is the opposite of what is expected, so a missing key would fail here.
    EXPECT_FALSE(m_ini->readBool(section, QStringLiteral("Check"), true));
    {
        // Cache hours "-1" open unchecked with "24"; "Sehr aggressiv" checks all.
        TfmXEDialogSpamCheck d(QStringLiteral("Konto"), nullptr, services);
        EXPECT_FALSE(d.cbCacheHour->isChecked());
        EXPECT_EQ(d.eCacheHour->text(), QStringLiteral("24"));
        // The preset checks each service, even "Other", which the default left out.
        d.rgServer->button(2)->click();
        d.cbDoCheck->setChecked(true);
        EXPECT_TRUE(d.bRule->isEnabled());
        d.bOk->click();
    }
    // The zones are the dnsbl values, joined with commas in the order of the services file.
    EXPECT_EQ(m_ini->readString(section, QStringLiteral("DNSBLACKLIST")), QStringLiteral("sbl.test,cop.test,other.test"));
    EXPECT_TRUE(m_ini->readBool(section, QStringLiteral("Check"), false));
}

// Saves pictures of the dialogs. Apart from the stored rules and one info text it checks just that
// each picture can be written.
TEST_F(RuleDialogsGui, ScreenshotOfTheRuleDialogs)
{
    TRules rule;
    rule.Text = QStringLiteral("rechnung\r\nbeleg");
    rule.Kind = 2;
    rule.Action = 1;
    rule.FolderName = QStringLiteral("Rechnungen");
    rule.FolderFile = QStringLiteral("Rechnungen");
    QString error;
    ASSERT_TRUE(StoreRule(-2, rule, &error));
    rule.Text = QStringLiteral("@werbung.test");
    rule.Kind = 1;
    rule.Action = 4;
    // The same variable is used for the second rule, so the folder of the first has to be cleared
    // or it would be stored again.
    rule.FolderName.clear();
    rule.FolderFile.clear();
    rule.Enabled = false;
    ASSERT_TRUE(StoreRule(-2, rule, &error));
    // Made after both rules are stored, so that it opens with them in its list: one in use, one
    // switched off.
    TfmXESettingsRules page;
    page.show();
    EXPECT_TRUE(page.grab().save(TestShots::path(QStringLiteral("tolvar_rules_page.png"))));
    TfmXEDialogRuleAdd wizard(1, true, QString(), &page);
    wizard.show();
    EXPECT_TRUE(wizard.grab().save(TestShots::path(QStringLiteral("tolvar_rule_wizard.png"))));
    wizard.setPage(TfmXEDialogRuleAdd::PageAction);
    EXPECT_TRUE(wizard.grab().save(TestShots::path(QStringLiteral("tolvar_rule_wizard_action.png"))));
    // No services file is passed, unlike in the test above, so the info text comes from the list
    // the dialog finds by itself.
    TfmXEDialogSpamCheck spam(QStringLiteral("Konto"));
    spam.show();
    spam.showInfo(0);
    EXPECT_TRUE(spam.Info->toPlainText().contains(QStringLiteral("geprüft"))) << spam.Info->toPlainText().toStdString();
    EXPECT_TRUE(spam.grab().save(TestShots::path(QStringLiteral("tolvar_spam_dialog.png"))));
}
