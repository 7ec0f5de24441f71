// The language switch of the main window's menu reaches the texts the code fills in itself: the list's
// dates, the preview's header lines, the title of a content page, the program's view folders, the folder
// picker, the rule list and the rule wizard's page titles; and "Deutsch" brings each German text back
// without a restart.
#include "ActionsFixture.h"

#include "core/FolderNodes.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "shell/frame/web/PreviewInstall.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/settings/SettingsPage.h"
#include "store/TfmXEDialogFolderSelect.h"
#include "transport/HRules.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/rules/RuleDialogs.h"
#include "transport/rules/RuleFiles.h"
#include "support/Eventually.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

using namespace actions_test;

namespace {

// Builds a minimal raw message with CRLF line ends and an empty line between header and body. The
// subject doubles as the left part of the Message-ID, so differing subjects give differing IDs; it
// should therefore be one word without spaces.
QByteArray mailOf(const QByteArray &subject, const QDateTime &date)
{
    return "From: Anna <anna@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject
        + "@example.org>\r\nDate: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n\r\nText\r\n";
}

// Lets a QTextDocument drop the markup; simplified() then turns line breaks and runs of blanks
// into single spaces, so that a label laid out in HTML can be compared with a text like "Date:
// Today 00:01".
QString plainText(const QString &html)
{
    QTextDocument d;
    d.setHtml(html);
    return d.toPlainText().simplified();
}

// The list, the preview and the tree live through a language switch and must change in place,
// whereas the folder picker and the rule windows are built anew on each call and show the language
// in force at that moment.
class EnglishSwitch : public ActionsWindow
{
protected:
    void language(const char *name)
    {
        action(name)->trigger();
        QCoreApplication::processEvents();
    }
    // The list's row of the message at that position, as the view shows it.
    QModelIndex rowOf(qint32 position)
    {
        // The position is first turned into a source row, then mapped through the proxy, whose
        // rows sit below date groups; the result's parent is the group heading.
        return list()->proxy()->mapFromSource(MailList->model().index(MailList->model().rowOfPosition(position), 0));
    }
    // Every cell the list shows of that row.
    QString row(qint32 position)
    {
        // An invalid index yields no cells and so an empty string, which makes the caller's
        // contains() fail instead of reading a missing row.
        const QModelIndex at = rowOf(position);
        QStringList cells;
        for (int c = 0; at.isValid() && c < at.model()->columnCount(at.parent()); ++c)
            cells << at.siblingAtColumn(c).data().toString();
        return cells.join(u'|');
    }
    QStringList pickerFolders()
    {
        // The picker is only constructed, not shown. Top-level folders and their direct children
        // are collected; deeper levels are left out.
        TfmXEDialogFolderSelect picker(w.get(), false);
        QStringList out;
        for (int i = 0; i < picker.ChooseOrdner->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = picker.ChooseOrdner->topLevelItem(i);
            out << top->text(0);
            for (int j = 0; j < top->childCount(); ++j)
                out << top->child(j)->text(0);
        }
        return out;
    }
    // The rule list's kind and action of the first rule, and the wizard's title of its second page.
    QStringList rulePages()
    {
        TfmXESettingsRules rules(w.get());
        QStringList out;
        // With an empty rule list nothing is added, so the comparison with three strings in
        // check() fails without a null access.
        if (QTreeWidgetItem *first = rules.lvRules->topLevelItem(0))
            out << first->text(1) << first->text(3);
        TfmXEDialogRuleAdd wizard(0, true, QString(), w.get());
        wizard.show();
        wizard.lbFilter->addItem(QStringLiteral("Rechnung"));
        wizard.bNext->click();
        if (auto *heading = wizard.findChild<QLabel *>(QStringLiteral("LPage")))
            out << heading->text();
        wizard.close();
        return out;
    }
};

} // namespace

TEST_F(EnglishSwitch, TextsTheCodeFillsInFollowTheLanguageBothWays)
{
    // Comes first because the first check expects German texts, and the later switch needs the
    // catalogue for its English ones.
    ASSERT_TRUE(startInGermanWithTheCatalogue());
    ASSERT_TRUE(InstallPreviewPane(w.get()));
    InstallSettingsPage(w.get());
    auto *preview = w->findChild<TPreviewPane *>();
    ASSERT_TRUE(preview);

    // Today just after midnight, yesterday, and four days back (named by its weekday).
    const QDate today = QDate::currentDate();
    // The dates are reckoned from the day of the run, so the expected "Heute", "Gest." and weekday
    // forms hold whenever the test runs.
    const QDate back = today.addDays(-4);
    const qint32 heutig = AddMailToOrdner(OrdnerDataOf(project), mailOf("Heutig", QDateTime(today, QTime(0, 1))),
                                          QStringLiteral("K"), 0, nullptr, 1);
    const qint32 gestrig = AddMailToOrdner(OrdnerDataOf(project), mailOf("Gestrig", QDateTime(today.addDays(-1), QTime(12, 0))),
                                           QStringLiteral("K"), 0, nullptr, 1);
    const qint32 vorig = AddMailToOrdner(OrdnerDataOf(project), mailOf("Vorig", QDateTime(back, QTime(9, 30))),
                                         QStringLiteral("K"), 0, nullptr, 1);
    // Stored at index 0, the rule is the one rulePages() reads first. Its Kind 2 must show as
    // "Betreff" or "Subject", its Action 0 as "kopieren" or "copy".
    TRules rule;
    rule.Kind = 2;
    rule.Text = QStringLiteral("Rechnung");
    rule.Action = 0;
    rule.FolderName = QStringLiteral("Projekt");
    QString error;
    ASSERT_TRUE(StoreRule(0, rule, &error)) << error.toStdString();
    ASSERT_TRUE(w->treePane()->ShowArchivedFoldersNode());
    ASSERT_TRUE(select(project));
    // The three messages added above and two the folder held before.
    ASSERT_EQ(MailList->count(), 5);
    // The first row shows in the preview.
    ASSERT_TRUE(rowOf(heutig).isValid());
    // The row is searched by position, since the order of the list need not be the order of
    // adding.
    for (int r = 0; r < MailList->count(); ++r)
        if (MailList->item(r)->Position == heutig)
            list()->SelectMailItem(r);
    // The preview fills with a delay; header() is meaningful only once the subject has arrived.
    EXPECT_EVENTUALLY_EQ(preview->HeaderLSubject->text(), QStringLiteral("Heutig"));
    auto header = [preview] { return plainText(preview->HeaderLTo->text()); };

    // Indexed with dayOfWeek() - 1, as Qt counts Monday as 1 and Sunday as 7. For a Wednesday, 12
    // March, the index is 2, giving "Mi 12.03" and "Wed 12.03".
    static const char *const germanDays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    static const char *const englishDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QString dayMonth = back.toString(QStringLiteral("dd.MM"));
    struct Expected
    {
        // Both tables below are filled by place, and every field is a QString, so a changed order
        // here would go unnoticed by the compiler.
        QString today, yesterday, weekday, recipients, date, title, archived, inbox, ruleKind, ruleAction, rulePage, accounts;
    };
    const Expected german{QStringLiteral("Heute 00:01"), QStringLiteral("Gest. 12:00"),
                          QString::fromLatin1(germanDays[back.dayOfWeek() - 1]) + u' ' + dayMonth,
                          QStringLiteral("Empfänger: "), QStringLiteral("Datum: Heute 00:01"), QStringLiteral("Extras"),
                          QStringLiteral("Archiverte Ordner"), QStringLiteral("Posteingang"), QStringLiteral("Betreff"),
                          QStringLiteral("kopieren"), QStringLiteral("Bedingung"), QStringLiteral("e-Mail-Konten")};
    const Expected english{QStringLiteral("Today 00:01"), QStringLiteral("Yest. 12:00"),
                           QString::fromLatin1(englishDays[back.dayOfWeek() - 1]) + u' ' + dayMonth,
                           QStringLiteral("Recipients: "), QStringLiteral("Date: Today 00:01"), QStringLiteral("Tools"),
                           QStringLiteral("Archived Folders"), QStringLiteral("Inbox"), QStringLiteral("Subject"),
                           QStringLiteral("copy"), QStringLiteral("Condition"), QStringLiteral("E-Mail Accounts")};

    // Reads everything afresh and compares it with one table. It needs the mail message in the
    // preview on entry and leaves the window on page 4, where switchTo() begins.
    auto check = [&](const Expected &e, const char *when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(row(heutig).contains(e.today)) << row(heutig).toStdString();
        // The group heading is the first word of the date cell: "Today 00:01" gives "Today".
        EXPECT_EQ(rowOf(heutig).parent().data().toString(), e.today.section(u' ', 0, 0)); // its date group
        EXPECT_TRUE(row(gestrig).contains(e.yesterday)) << row(gestrig).toStdString();
        EXPECT_TRUE(row(vorig).contains(e.weekday)) << row(vorig).toStdString();
        EXPECT_TRUE(header().startsWith(e.recipients) && header().contains(e.date)) << header().toStdString();
        EXPECT_EQ(NodeArchivedFolders->text(), e.archived);
        EXPECT_TRUE(pickerFolders().contains(e.inbox)) << pickerFolders().join(u',').toStdString();
        EXPECT_EQ(rulePages(), QStringList({e.ruleKind, e.ruleAction, e.rulePage}));
        {
            TfmXESettingsAccount7 accounts(w.get());
            accounts.show();
            EXPECT_EQ(accounts.lCaption->text(), e.accounts);
            accounts.close();
        }
        // The page "Extras" names itself in the title, shown after the switch and while it is shown.
        w->findChild<QToolButton *>(QStringLiteral("NavPanel4"))->click();
        EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 4);
        EXPECT_EQ(w->windowTitle(), QCoreApplication::applicationName() + QStringLiteral(" - ") + e.title);
    };
    check(german, "German at the start");

    // The switch while "Extras" is shown, then back to the mail page.
    auto switchTo = [&](const char *name, int index, const Expected &e, const char *when) {
        // The title is compared right after this call without waiting, so it must have changed by
        // the time language() has processed the pending events.
        language(name);
        // A failed ASSERT leaves only this lambda; the test body goes on with its next statement.
        ASSERT_EQ(LanguageIndex, index);
        EXPECT_EQ(w->windowTitle(), QCoreApplication::applicationName() + QStringLiteral(" - ") + e.title);
        w->findChild<QToolButton *>(QStringLiteral("NavPanel0"))->click();
        EXPECT_EVENTUALLY_EQ(w->currentContentPage(), 0);
        // Waits for the header lines to be refilled, because check() reads them once without
        // waiting.
        EXPECT_EVENTUALLY(header().contains(e.date));
        check(e, when);
    };
    switchTo("aLanguageEnglish", 1, english, "after English");
    // Uses the same table as the check at the start, so each text must return exactly as it was.
    switchTo("aLanguageGerman", 0, german, "back in German");
}
