/*
 * Exercises the mail filter engine with rules built in memory and with rule, junk and white-list
 * files in a temporary folder. Input reaches the engine through the globals States and Konten,
 * through those files and through its own Rules list; the fixture resets the globals around each
 * test and creates a new engine. Where files are involved, a test writes them, sets the switches
 * in States, calls LoadRules and then asks for a match. Results are read from return values and,
 * for the junk counters, also from what the engine writes back to disk.
 */
#include "transport/HRules.h"

#include "core/AddressBookService.h"
#include "core/MsgDlgTypes.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/unitdynRecords.h"
#include "platform/CodePage.h"
#include "store/IdMessage.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

class Rules : public testing::Test
{
protected:
    // The user folder globals are set before the engine is created, because the rule file test
    // takes RulesPath as the engine has it; just the two list paths are set by hand afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserBaseFolder = m_dir.path();
        UserFolderName = QStringLiteral("Mails");
        const QString logFolder = m_dir.path();
        // The callback captures the folder by value, since it is kept after SetUp has returned and
        // a local reference would dangle.
        setLogEnvironment({[logFolder](const QString &name) { return logFolder + QLatin1Char('/') + name; }, {}, {}, {}});
        States = TStates();
        Konten.clear();
        m_rules = std::make_unique<THRules>();
        m_rules->JunkListPath = m_dir.filePath(QStringLiteral("JunkList.txt"));
        m_rules->WhiteListPath = m_dir.filePath(QStringLiteral("WhiteList.txt"));
    }
    void TearDown() override
    {
        Konten.clear();
        States = TStates();
        FreeLogs(); // while Qt is still up
    }

    static TRules rule(const char *text, int kind, int action, int sizeKB = 0)
    {
        TRules r;
        r.Text = QString::fromUtf8(text);
        r.Kind = quint8(kind);
        r.Action = quint8(action);
        r.SizeKB = sizeKB;
        r.RecordNo = 1;
        return r;
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a missing file makes the startsWith and
    // contains checks of the tests fail instead of crashing.
    QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the engine writes its junk counters when it
    // ends, and the folder must still exist then.
    std::unique_ptr<THRules> m_rules;
};

} // namespace

TEST_F(Rules, MatcherTable)
{
    TKonto own;
    own.AccountName = QStringLiteral("k");
    own.Address = QStringLiteral("me@example.org");
    Konten = {own};
    struct Case
    {
        std::vector<TRules> rules;
        THRules::Pass pass;
        qint64 size;
        const char *subject, *from, *to;
        // Index into rules of the first rule that applies in this pass, or -1 for none.
        int expected;
    };
    // A leading "!" negates, so "Hallo" matches "!werbung" and "WERBUNG heute" does not. An empty
    // text of kind 2 fits just an empty subject, and the blank line in "a\r\n\r\nb" is no entry
    // that fits everything. The size limit is exclusive: 100 KB is 102400 bytes, so 102401 matches
    // and 102400 does not. In the pairs with equal text the first rule wins unless its action
    // belongs to the other pass: the local pass skips 4, the server pass skips 1 and 5 but takes 3
    // and 6.
    const Case cases[] = {
        {{rule("!werbung", 2, 1)}, THRules::LocalPass, 10, "Hallo", "a@b.de", "", 0},
        {{rule("!werbung", 2, 1)}, THRules::LocalPass, 10, "WERBUNG heute", "a@b.de", "", -1},
        {{rule("", 2, 1)}, THRules::LocalPass, 10, "", "a@b.de", "", 0},
        {{rule("", 2, 1)}, THRules::LocalPass, 10, "irgendwas", "a@b.de", "", -1},
        {{rule("a\r\n\r\nb", 2, 1)}, THRules::LocalPass, 10, "xyz", "", "", -1},
        {{rule("rechnung", 2, 0)}, THRules::LocalPass, 10, "Ihre RECHNUNG", "", "", 0},
        {{rule("*", 4, 4, 100)}, THRules::ServerPass, 102401, "", "x@y.de", "", 0},
        {{rule("*", 4, 4, 100)}, THRules::ServerPass, 102400, "", "x@y.de", "", -1},
        {{rule("spam", 4, 4, 1)}, THRules::ServerPass, 5000, "", "ham@y.de", "", -1},
        {{rule("spam", 4, 4, 1)}, THRules::ServerPass, 5000, "", "spam@y.de", "", 0},
        {{rule("spam", 4, 4, 1)}, THRules::ServerPass, 5000, "", "", "", 0},
        {{rule("x", 2, 1), rule("x", 2, 0)}, THRules::LocalPass, 1, "x", "", "", 0},
        {{rule("x", 2, 4), rule("x", 2, 1)}, THRules::LocalPass, 1, "x", "", "", 1},
        {{rule("x", 2, 1), rule("x", 2, 3)}, THRules::ServerPass, 1, "x", "", "", 1},
        {{rule("x", 2, 5), rule("x", 2, 6)}, THRules::ServerPass, 1, "x", "", "", 1},
        {{rule("", 5, 1)}, THRules::LocalPass, 1, "", "", "Me <ME@example.org>", -1},
        {{rule("", 5, 1)}, THRules::LocalPass, 1, "", "", "other@example.org", 0},
        {{rule("x", 6, 1), rule("x", 7, 1)}, THRules::LocalPass, 1, "x", "x", "x", -1},
        // Encoded words are compared as the text they stand for.
        {{rule("grüße aus", 2, 1)}, THRules::LocalPass, 1, "=?utf-8?q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=", "", "", 0},
        {{rule("jörg müller", 1, 1)}, THRules::LocalPass, 1, "", "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@x.de>", "", 0},
        {{rule("bär", 0, 1)}, THRules::LocalPass, 1, "", "", "=?UTF-8?B?QW5uYSBCw6Ry?= <ab@x.de>", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        m_rules->Rules = c.rules;
        EXPECT_EQ(m_rules->FindMatchingRule(c.pass, c.size, QString(), QString::fromUtf8(c.subject),
                                            QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                  c.expected)
            << "case " << n;
        ++n;
    }
}

TEST_F(Rules, JunkMasksEntriesAndHitCounters)
{
    // The first entry carries a hit count of 3 and a time after the "="; the other two have none.
    // Loading joins the masks, without these counters, into the text of a single rule.
    writeFile(m_rules->JunkListPath, "@spam.de=3 01.01.2026 10:00\r\nwerbung\r\n*@*.example\r\n");
    States.FilterJunkList = true;
    States.FilterJunkListDelete = true;
    m_rules->LoadRules(false, true);
    ASSERT_EQ(m_rules->Rules.size(), 1u);
    EXPECT_EQ(m_rules->Rules[0].Text, QStringLiteral("@spam.de\r\nwerbung\r\n*@*.example"));
    EXPECT_EQ(m_rules->Rules[0].JunkEntryCount, 3);
    EXPECT_TRUE(m_rules->HasServerRules);

    TIdMessage mail;
    mail.setHeader(QStringLiteral("From"), QStringLiteral("Bob <bob@host.example>"));
    // The mask that fits is the third, *@*.example, so the 0 returned here is not its position in
    // the list.
    EXPECT_EQ(m_rules->MatchJunkMask(mail.From()), 0);
    EXPECT_EQ(m_rules->ApplyServerRules(QStringLiteral("k"), mail, 10), 4);

    mail.setHeader(QStringLiteral("From"), QStringLiteral("Bob <bob@spam.de>"));
    // IsJunk also counts the hit, raising 3 to 4 in JunkList in memory; the file follows with
    // SaveJunkList.
    EXPECT_EQ(m_rules->IsJunk(mail), THRules::ActionJunk);
    EXPECT_TRUE(m_rules->JunkList[0].startsWith(QStringLiteral("@spam.de=4 ")));
    ASSERT_TRUE(m_rules->SaveJunkList());
    EXPECT_TRUE(readFile(m_rules->JunkListPath).startsWith("@spam.de=4 "));

    // The white list protects a sender from deletion and from the junk folder.
    writeFile(m_rules->WhiteListPath, "spam.de\r\n");
    m_rules->LoadRules(false, true);
    EXPECT_TRUE(m_rules->IsWhiteListed(mail));
    EXPECT_EQ(m_rules->IsJunk(mail), THRules::ActionNone);
    EXPECT_EQ(m_rules->ApplyServerRules(QStringLiteral("k"), mail, 10), THRules::ActionNone);

    mail.setHeader(QStringLiteral("From"), QStringLiteral("ok@friend.de"));
    EXPECT_EQ(m_rules->IsJunk(mail), THRules::ActionNone);
}

// "WhiteList With Book": the senders of the address book in use count as white-listed, not the members
// of its distribution lists.
TEST_F(Rules, AddressBookSendersAreWhiteListedWhenAsked)
{
    // One contact and one distribution list, told apart by the flag that is true for the list.
    // Since find returns nothing, the engine can learn of Bob's address just through entries.
    struct Book : AddressBookService
    {
        QList<TBookEntry> entries() override
        {
            return {{QStringLiteral("1"), QStringLiteral("Bob"), {QStringLiteral("bob@spam.de")}, {}, false, {}},
                    {QStringLiteral("2"), QStringLiteral("Liste"), {QStringLiteral("eve@spam.de")}, {}, true, {}}};
        }
        QList<TBookEntry> find(const QString &, int) override { return {}; }
        bool pickRecipients(QWidget *, QString &, QString &, QString &) override { return false; }
        bool addContact(const QString &, const QString &) override { return false; }
    } book;
    SetAddressBookService(&book);
    writeFile(m_rules->JunkListPath, "@spam.de\r\n");
    States.FilterJunkList = true;
    TIdMessage bob, eve;
    bob.setHeader(QStringLiteral("From"), QStringLiteral("Bob <bob@spam.de>"));
    eve.setHeader(QStringLiteral("From"), QStringLiteral("Eve <eve@spam.de>"));
    for (const bool withBook : {false, true}) {
        States.WhiteListWithBook = withBook;
        m_rules->LoadRules(false, true);
        EXPECT_EQ(m_rules->IsJunk(bob), withBook ? THRules::ActionNone : THRules::ActionJunk) << withBook;
        EXPECT_EQ(m_rules->IsJunk(eve), THRules::ActionJunk) << withBook;
    }
    // The service was registered by the address of a local object, and TearDown does not clear it,
    // so it must be taken out before book goes out of scope. The checks above are EXPECTs, as a
    // failed ASSERT would return before this line.
    SetAddressBookService(nullptr);
}

TEST_F(Rules, RuleFileRoundTripsAndSkipsDamagedRecords)
{
    TRules first = rule("chef@firma.de", 1, 1);
    first.FolderName = QStringLiteral("Chef");
    first.FolderFile = QStringLiteral("Chef");
    TRules second = rule("gross", 4, 4, 500);
    second.Enabled = false;
    {
        TdyRecords records(m_rules->RulesPath);
        for (const TRules &r : {first, second}) {
            records.NewRecord();
            for (const QString &field : THRules::RuleFields(r))
                records.AddField(field);
            records.PostRecord();
        }
        // A record with four fields, far short of a full one. Loading drops it, but it keeps its
        // place in the file: the rule added later gets record number 4, not 3.
        records.NewRecord();
        for (const char *field : {"1.0", "x", "zwei", "1"})
            records.AddField(QString::fromLatin1(field));
        records.PostRecord();
        ASSERT_TRUE(records.SaveToFile());
    }
    TdyRecords check(m_rules->RulesPath);
    ASSERT_TRUE(check.LoadFromFile());
    EXPECT_EQ(check.Records.at(0).size(), 19); // count, key and the 17 data fields

    m_rules->LoadRules(true, false);
    ASSERT_EQ(m_rules->Rules.size(), 2u);
    EXPECT_EQ(m_rules->Rules[0].RecordNo, 1);
    EXPECT_EQ(m_rules->Rules[1].RecordNo, 2);
    // Comparing the field lists covers the 17 data fields at once. The record number is not among
    // them: second was built with number 1, is loaded as 2, and the lists are still equal.
    EXPECT_EQ(THRules::RuleFields(m_rules->Rules[0]), THRules::RuleFields(first));
    EXPECT_EQ(THRules::RuleFields(m_rules->Rules[1]), THRules::RuleFields(second));
    EXPECT_EQ(THRules::RuleFields(second).value(6), QStringLiteral("500"));
    EXPECT_EQ(THRules::RuleFields(second).value(7), QStringLiteral("false"));

    // With false as first argument the disabled rule is left out. It was the one with action 4, so
    // no server rule remains.
    m_rules->LoadRules(false, false);
    ASSERT_EQ(m_rules->Rules.size(), 1u);
    EXPECT_FALSE(m_rules->HasServerRules);

    TIdMessage mail;
    mail.setHeader(QStringLiteral("From"), QStringLiteral("Der Chef <CHEF@firma.de>"));
    EXPECT_EQ(m_rules->FindSentMessageRule(mail), 0);
    EXPECT_EQ(m_rules->FindMatchingRule(THRules::LocalPass, 1, QString(), QString(), mail.From(), QString()), 0);
    EXPECT_EQ(m_rules->GetRuleDescription(0),
              QStringLiteral("TEXT IN:Von INHALT:chef@firma.de AKTION:verschieben ORDNER:Chef"));

    m_rules->AddSenderRule(QStringLiteral("boese@spam.de"));
    ASSERT_EQ(m_rules->Rules.size(), 2u);
    EXPECT_EQ(m_rules->Rules[1].RecordNo, 4);
    EXPECT_EQ(m_rules->Rules[1].Action, 2);
    EXPECT_EQ(m_rules->Rules[1].FolderName, QStringLiteral("gelöschte Mails"));

    // With the filter switched off the list ends up empty, although the file still holds records
    // and disabled rules are asked for.
    States.Filter = false;
    m_rules->LoadRules(true, true);
    EXPECT_TRUE(m_rules->Rules.empty());
}

// Hits counted in a run survive the reload before the next run and the end of the program, and an entry
// added from a message takes part in the next run; entries added to the file meanwhile stay.
TEST_F(Rules, JunkCountersAreKeptAndAnAddedDomainActsAtTheNextRun)
{
    ScopedHeadlessServices services;
    writeFile(m_rules->JunkListPath, "@spam.de=3 01.01.2026 10:00\r\n");
    States.Filter = true;
    States.FilterJunkList = true;
    m_rules->LoadRules(false, true);
    TIdMessage spam, shop;
    spam.setHeader(QStringLiteral("From"), QStringLiteral("Bob <bob@spam.de>"));
    shop.setHeader(QStringLiteral("From"), QStringLiteral("Laden <info@laden.example>"));
    ASSERT_EQ(m_rules->IsJunk(spam), THRules::ActionJunk);
    EXPECT_EQ(m_rules->IsJunk(shop), THRules::ActionNone);

    // The person adds a line by hand meanwhile, then the next run reloads.
    writeFile(m_rules->JunkListPath, "@spam.de=3 01.01.2026 10:00\r\nwerbung\r\n");
    // The reload has to merge both sides: the count of 4 held in memory since the last hit, and
    // the line "werbung" that so far exists just in the file.
    m_rules->LoadRules(false, true);
    EXPECT_TRUE(readFile(m_rules->JunkListPath).startsWith("@spam.de=4 ")) << readFile(m_rules->JunkListPath).constData();
    EXPECT_TRUE(readFile(m_rules->JunkListPath).contains("\r\nwerbung"));
    ASSERT_EQ(m_rules->IsJunk(spam), THRules::ActionJunk);

    // "Domain zur Junkliste" from a message: the next run's rules hold it.
    RulesChanged = false;
    // The answer is queued first, because AddToJunkList asks before it adds the domain and nobody
    // is there to click.
    services->addMessageAnswer(mrYes);
    m_rules->AddToJunkList(shop.From());
    EXPECT_TRUE(RulesChanged.load());
    m_rules->LoadRules(false, true);
    EXPECT_EQ(m_rules->IsJunk(shop), THRules::ActionJunk);

    // The counters of the last run are written when the engine ends with the program.
    m_rules.reset();
    const QByteArray saved = readFile(m_dir.filePath(QStringLiteral("JunkList.txt")));
    EXPECT_TRUE(saved.startsWith("@spam.de=5 ")) << saved.constData();
    EXPECT_TRUE(saved.contains("\r\n@laden.example=1 ")) << saved.constData();
}
