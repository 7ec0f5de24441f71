// The options dialog's binding table without widgets: every row's value goes into the option records
// and the file and comes back the same; the file is read back by Python's configparser; the reset
// keeps what is not the dialog's; the next backup date moves only with its interval.
#include "support/TestTime.h"
#include "calendar/CalDM.h"
#include "core/CoreTestEnv.h"
#include "core/FileTools.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "shell/settings/OptionsBinding.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>

namespace {

// key=value of one section as Python's configparser reads the file.
QString pythonValue(const QString &file, const QString &section, const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import configparser,sys\n"
                            "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                            "c.optionxform=str\n"
                            "c.read(sys.argv[1],encoding='cp1252')\n"
                            "print(c.get(sys.argv[2],sys.argv[3],fallback='<none>'))"),
             file, section, key});
    finishProcess(p, {}, 30000);
    // Trimming removes the newline that print adds, so callers can compare for equality.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A value different from what a fresh record holds, of the control's kind.
QVariant otherValue(const TOptionBinding &b, const QVariant &current)
{
    // The value has the form the control holds: a bool for a check box, a string for number, text
    // and font rows, an integer for colours and for positions in a list.
    switch (b.kind) {
    case TOptionKind::Check:
        return !current.toBool();
    case TOptionKind::Number:
        // Capped by the row's own maximum so that storing does not clip it and it can come back
        // unchanged: a maximum of 600 gives "13", a maximum of 7 gives "7".
        return QString::number(qMin(13, b.maximum));
    case TOptionKind::Text:
        // The key in the text makes rows with different keys distinguishable, and the ä puts the
        // file's encoding to the test. Key "2" gives "Wert 2 ä".
        return QStringLiteral("Wert %1 ä").arg(QString::fromLatin1(b.key));
    case TOptionKind::Font:
        return QStringLiteral("DejaVu Sans");
    case TOptionKind::FontSize:
        return 4;
    case TOptionKind::Color:
        return 0x123456;
    case TOptionKind::Choice:
    case TOptionKind::Radio:
        // Rows with this encoding get the fixed index 0 instead of the next entry; the caller
        // asserts that this differs from what the fresh record shows.
        if (b.encoding == TOptionEncoding::MonthStart)
            return 0;
        // Steps to the next entry and wraps at the end: in a list of four, 1 becomes 2 and 3
        // becomes 0. The list needs at least two entries, because with one the value would not
        // change and with none the remainder would divide by zero.
        return (current.toInt() + 1) % int(OptionItems(b).size());
    }
    return {};
}

} // namespace

TEST(OptionsBindingTable, EveryRowRoundTripsThroughRecordAndFile)
{
    CoreTestEnv env;
    const QString file = GetMailFilePath(QStringLiteral("Options9.ini"));
    // Remembers by control name what was stored, for the comparison after the file is read again.
    QHash<QString, QVariant> set;
    {
        Platform::IniFile ini(file);
        // The option record is global, so it is put back to its defaults before loading; otherwise
        // values left by an earlier test could show through.
        States = TStates{};
        LoadStates(ini);
        LoadCalendarSettings(&ini);
        for (const TOptionBinding &b : OptionBindings()) {
            // A control may own a second row with another key. Such rows are left out because the
            // map holds one value per control; the one for "Ask Empty" is stored separately below.
            if (b.secondKey)
                continue;
            const QVariant value = otherValue(b, OptionControlValue(b, &ini));
            // If the new value equalled the current one, the round trip would prove nothing and
            // the store below would report no change, so the test stops here.
            ASSERT_NE(value, OptionControlValue(b, &ini)) << b.control << " " << value.toString().toStdString();
            EXPECT_TRUE(StoreOptionControlValue(b, value, &ini)) << b.control;
            EXPECT_FALSE(StoreOptionControlValue(b, value, &ini)) << b.control << ": unchanged stores nothing";
            set.insert(QString::fromLatin1(b.control), value);
        }
        // The key selects the control's second row. It gets the same value as the first, which is
        // why AskEmpty and AskDelete must agree after reading back.
        StoreOptionControlValue(*FindOptionBinding(QStringLiteral("cbDoAskDelete"), "Ask Empty"),
                                set.value(QStringLiteral("cbDoAskDelete")), &ini);
        // The calendar settings have their own save step, and it has to come before updateFile for
        // the file to carry them.
        SaveCalendarSettings(&ini);
        ASSERT_TRUE(ini.updateFile());
    }

    // Everything read again from the file.
    Platform::IniFile again(file);
    // Both global records are cleared first, so that a value found below comes from the file and
    // is not left over from storing it.
    States = TStates{};
    StatesCal = TStatesCal{};
    LoadStates(again);
    LoadCalendarSettings(&again);
    for (const TOptionBinding &b : OptionBindings()) {
        if (!b.secondKey) {
            EXPECT_EQ(OptionControlValue(b, &again), set.value(QString::fromLatin1(b.control))) << b.control;
        }
    }
    EXPECT_EQ(States.AskEmpty, States.AskDelete);

    // The bytes as an outside reader sees them: encodings and sections.
    const QString me = CurrentUser;
    EXPECT_EQ(pythonValue(file, me, QStringLiteral("Line Length")), QStringLiteral("13"));
    EXPECT_EQ(pythonValue(file, me, QStringLiteral("WebBugBlock")), QStringLiteral("0")); // from its default on
    EXPECT_EQ(pythonValue(file, me, QStringLiteral("WebBugInfo")), QStringLiteral("0"));
    // A radio row is written as its number of days, not as the position of the chosen button.
    EXPECT_EQ(pythonValue(file, QStringLiteral("Backup"), QStringLiteral("Backup After Days")), QStringLiteral("7"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Calendar"), QStringLiteral("MonthStartDay")), QStringLiteral("0"));
    // The control's position 2 stands for 12 in the file. The fresh record showed position 1, and
    // the step to the next entry gave 2.
    EXPECT_EQ(pythonValue(file, QStringLiteral("Calendar"), QStringLiteral("HourDivider")), QStringLiteral("12"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Calendar"), QStringLiteral("NoAlarmWindow")), QStringLiteral("1"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Calendar"), QStringLiteral("SyncAppointAll")), QStringLiteral("1"));
    // Colours are written in decimal, so 0x123456 must appear as 1193046.
    EXPECT_EQ(pythonValue(file, QStringLiteral("HighLightColor"), QStringLiteral("3")), QString::number(0x123456));
    // The script decodes the file as cp1252, so the ä matches only if it was written as that code
    // page's single byte.
    EXPECT_EQ(pythonValue(file, QStringLiteral("HighLight"), QStringLiteral("2")), QStringLiteral("Wert 2 ä"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Style 2003"), QStringLiteral("Quot Replace")), QStringLiteral("0"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Font"), QStringLiteral("FontSizeNew")), QStringLiteral("4"));
}

TEST(OptionsBindingTable, EncodingsAndBoundsOfSingleRows)
{
    CoreTestEnv env;
    Platform::IniFile ini(GetMailFilePath(QStringLiteral("Options9.ini")));
    States = TStates{};
    LoadStates(ini);
    LoadCalendarSettings(&ini);
    // The cases run in order on the same records. The two for eMaxTimeOut depend on it: the later
    // one leaves the 0 that is checked after the loop.
    const struct
    {
        const char *control;
        QVariant shown;   // what the control holds
        QVariant written; // what ends in the record, read back as the control shows it
    } cases[] = {
        {"eMaxTimeOut", QStringLiteral("99999"), QStringLiteral("600")}, // bounded
        {"eMaxTimeOut", QStringLiteral("0"), QStringLiteral("0")},       // no time-out stays possible
        {"eSignMailReadTicks", QString(), QStringLiteral("0")},          // empty: its fallback 0
        {"eInterval", QStringLiteral("x"), QStringLiteral("5")},         // unreadable: fallback
        {"eTextWidth", QStringLiteral("5000"), QStringLiteral("998")},
        {"cbHourDivider", 2, 2},
        {"cbMonthStartDay", 1, 1},
        {"rbAfterXDays", 2, 2},
    };
    for (const auto &c : cases) {
        const TOptionBinding *b = FindOptionBinding(QString::fromLatin1(c.control));
        // An unknown control name gives a null pointer, which must end the test before the row is
        // dereferenced.
        ASSERT_TRUE(b) << c.control;
        // The result is not checked, since a case may store what the record already holds and then
        // reports no change.
        StoreOptionControlValue(*b, c.shown, &ini);
        EXPECT_EQ(OptionControlValue(*b, &ini), c.written) << c.control;
    }
    // Here the records themselves are read, without the conversion back to the control: position 2
    // became 12 hours, position 1 became day 7, and radio position 2 became 1 day.
    EXPECT_EQ(States.TimeOut, 0);
    EXPECT_EQ(StatesCal.HourDivider, 12);
    EXPECT_EQ(StatesCal.MonthStartDay, 7);
    EXPECT_EQ(States.BackupAfterDays, 1);

    // Stored values outside a choice's list.
    StatesCal.HourDivider = 3;
    EXPECT_EQ(OptionControlValue(*FindOptionBinding(QStringLiteral("cbHourDivider")), &ini), 1);
    StatesCal.MonthStartDay = 1; // written by older versions: Sunday
    EXPECT_EQ(OptionControlValue(*FindOptionBinding(QStringLiteral("cbMonthStartDay")), &ini), 1);
    // 5 days match none of the buttons with an interval, so the last one is shown.
    States.BackupAfterDays = 5;
    EXPECT_EQ(OptionControlValue(*FindOptionBinding(QStringLiteral("rbAfterXDays")), &ini), 3); // "keine"
    States.FontSizeNew = 9;
    EXPECT_EQ(OptionControlValue(*FindOptionBinding(QStringLiteral("FontSizeNew")), &ini), 2); // "12"
}

TEST(OptionsBindingTable, WebBugBlockingReadsTheOldSharedKeyUntilItHasItsOwn)
{
    CoreTestEnv env;
    Platform::IniFile ini(GetMailFilePath(QStringLiteral("Options9.ini")));
    // Nothing has been written yet, so this shows the default. The writes below reach LoadStates
    // through the same ini object, without updateFile.
    LoadStates(ini);
    EXPECT_TRUE(States.WebBugBlock) << "a new user's web bugs are blocked, as they were before the key of their own";
    ini.writeBool(CurrentUser, QStringLiteral("WebBugInfo"), true);
    LoadStates(ini);
    EXPECT_TRUE(States.WebBugBlock); // what the old program read for both
    EXPECT_TRUE(States.WebBugInfo);
    // Once its own key exists it decides alone: blocking goes off while WebBugInfo stays on.
    ini.writeBool(CurrentUser, QStringLiteral("WebBugBlock"), false);
    LoadStates(ini);
    EXPECT_FALSE(States.WebBugBlock);
    EXPECT_TRUE(States.WebBugInfo);
}

TEST(OptionsBindingTable, NextBackupDateMovesOnlyWithTheInterval)
{
    const QDate today(2026, 12, 15);
    const double stored = DayNumber(QDate(2027, 1, 2));
    // With the interval unchanged the stored number comes back as it is, so an exact comparison of
    // doubles is right here.
    EXPECT_EQ(NextBackupDate(28, 28, stored, today), stored);
    EXPECT_EQ(NextBackupDate(-1, -1, stored, today), stored);
    // A changed interval counts from today, and the stored date no longer matters: 15 December
    // plus 7 days is the 22nd, plus 1 the 16th. An interval of -1 is added the same way and gives
    // the 14th, the day before today.
    EXPECT_EQ(DateOfDayNumber(NextBackupDate(28, 7, stored, today)), QDate(2026, 12, 22));
    EXPECT_EQ(DateOfDayNumber(NextBackupDate(7, 1, stored, today)), QDate(2026, 12, 16));
    EXPECT_EQ(DateOfDayNumber(NextBackupDate(7, -1, stored, today)), QDate(2026, 12, 14));
}

TEST(OptionsBindingTable, ResetKeepsACopyAndWhatIsNotTheDialogs)
{
    CoreTestEnv env;
    const QString mail = GetMailRootFolder();
    const QString file = mail + QStringLiteral("Options9.ini");
    {
        // The inner block closes the file, and so flushes it, before the ini object reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content mixes entries the reset must remove with ones it must keep. "Style 2003"
        // holds one of each, and "Anderer" is another user's section with the same Interval key.
        f.write("[Hauptbenutzer]\r\nInterval=17\r\nSplitter Folder=300\r\n"
                "[JunkList]\r\nCount=4\r\n[vCard]\r\nOwn=1\r\n[Backup]\r\nBackUp Dir=/srv/sicherung\r\nBackup After Days=1\r\n"
                "[ToolbarPagerExpanded]\r\nfmMain=0\r\n"
                "[Font]\r\nFontNameNew=Arial\r\n[Calendar]\r\nActiveStart=3\r\n"
                "[Style 2003]\r\nQuot Replace=0\r\nGrouped=0\r\n[Anderer]\r\nInterval=9\r\n");
    }
    for (const char *layout : {"Columns7.ini", "FormSize9.ini"}) {
        QFile f(mail + QString::fromLatin1(layout));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[fmMain]\r\nWidth=800\r\n");
    }
    Platform::IniFile ini(file);
    ASSERT_TRUE(ResetOptionsFile(ini, mail));

    EXPECT_EQ(pythonValue(file, QStringLiteral("Hauptbenutzer"), QStringLiteral("Interval")), QStringLiteral("<none>"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Font"), QStringLiteral("FontNameNew")), QStringLiteral("<none>"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Calendar"), QStringLiteral("ActiveStart")), QStringLiteral("<none>"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Style 2003"), QStringLiteral("Quot Replace")), QStringLiteral("<none>"));
    // Within this section the reset works key by key: Quot Replace is gone, its neighbour Grouped
    // stays.
    EXPECT_EQ(pythonValue(file, QStringLiteral("Style 2003"), QStringLiteral("Grouped")), QStringLiteral("0"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("JunkList"), QStringLiteral("Count")), QStringLiteral("4"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("vCard"), QStringLiteral("Own")), QStringLiteral("1"));
    // The backup settings and the folded tool bars are the dialog's too ("Fenstergrössen, Symbolleisten etc.").
    EXPECT_EQ(pythonValue(file, QStringLiteral("Backup"), QStringLiteral("BackUp Dir")), QStringLiteral("<none>"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Backup"), QStringLiteral("Backup After Days")), QStringLiteral("<none>"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("ToolbarPagerExpanded"), QStringLiteral("fmMain")), QStringLiteral("<none>"));
    EXPECT_EQ(pythonValue(file, QStringLiteral("Anderer"), QStringLiteral("Interval")), QStringLiteral("9"));
    // The copy holds the whole old file; the layout files are gone with copies kept.
    EXPECT_EQ(pythonValue(NumberedFileName(file, 1), QStringLiteral("Hauptbenutzer"), QStringLiteral("Interval")),
              QStringLiteral("17"));
    for (const char *layout : {"Columns7.ini", "FormSize9.ini"}) {
        EXPECT_FALSE(QFileInfo::exists(mail + QString::fromLatin1(layout)));
        EXPECT_TRUE(QFileInfo::exists(NumberedFileName(mail + QString::fromLatin1(layout), 1)));
    }
}
