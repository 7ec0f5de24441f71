/*
 * Checks three parts of the calendar exchange: the remembered export folder, the defaults of the
 * export choice, and the import of a CSV file through its modal preview. The folder test points
 * the global OptionsIni at a local ini object and clears the pointer before that object goes away.
 * The import test queues its clicks first, because ImportOutlookCalendar opens the preview before
 * it returns, and then reads the result from the shared CalDM between EnsureCalDM and FreeCalDM.
 */
#include "calendar/CalExchangeDialogs.h"

#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(CalExchange, ExportFolderFollowsTheChosenFile)
{
    CoreTestEnv env;
    Platform::IniFile ini(env.rootPath() + "/Options9.ini");
    OptionsIni = &ini;
    States.PathInsertCal = env.rootPath() + "/Docs";
    UpdateCalendarExportFolder(env.rootPath() + "/docs/Tolvar Calendar.vcs");
    EXPECT_EQ(ini.readString(CurrentUser, "Path Insert Cal"), ""); // same folder, other case
    UpdateCalendarExportFolder(env.rootPath() + "/Anders/Tolvar Calendar.vcs");
    EXPECT_EQ(States.PathInsertCal, env.rootPath() + "/Anders");
    EXPECT_EQ(ini.readString(CurrentUser, "Path Insert Cal"), env.rootPath() + "/Anders");
    OptionsIni = nullptr;
}

TEST(CalExchange, ExportChoiceDefaults)
{
    TfmXEDialogCalExportSelect dialog;
    EXPECT_FALSE(dialog.allEntries());
    EXPECT_FALSE(dialog.sendPerMail());
    dialog.rbAll->setChecked(true);
    dialog.cbSendPerMail->setChecked(true);
    EXPECT_TRUE(dialog.allEntries());
    EXPECT_TRUE(dialog.sendPerMail());
}

TEST(CalExchange, OtherProgramsCalendarTickedRowsOnly)
{
    CoreTestEnv env;
    EnsureCalDM();
    const QString csv = env.rootPath() + "/kalender.csv";
    QFile f(csv);
    f.open(QIODevice::WriteOnly);
    // The data starts with a UTF-8 byte order mark before the first quoted header and has a comma
    // inside a quoted field; neither may disturb the columns.
    f.write("\xEF\xBB\xBF\"Betreff\",\"Beginnt am\",\"Beginnt um\",\"Endet am\",\"Endet um\",\"Beschreibung\",\"Ort\"\r\n"
            "\"Eins\",\"14.12.2026\",\"09:00:00\",\"14.12.2026\",\"10:30:00\",\"Text, mit Komma\",\"Raum\"\r\n"
            "\"Zwei\",\"15.12.2026\",\"11:00:00\",\"15.12.2026\",\"12:00:00\",\"\",\"\"\r\n"
            "\"Drei\",\"16.12.2026\",\"08:00:00\",\"16.12.2026\",\"08:15:00\",\"\",\"\"\r\n");
    f.close();
    // The zero timer fires once the preview runs its event loop, so the dialog is already the
    // active modal widget.
    QTimer::singleShot(0, [] {
        auto *view = qobject_cast<TfmXECalDialogImportView *>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        // Column 4 shows the length in minutes: 09:00 to 10:30 gives 90.
        EXPECT_EQ(view->ListView1->topLevelItem(0)->text(4), "90");
        view->aNone->click();
        // Rows 0 and 2 are ticked and the one between is not, so importing a plain range would
        // fail too.
        view->ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        view->ListView1->topLevelItem(2)->setCheckState(0, Qt::Checked);
        view->aOk->click();
    });
    EXPECT_EQ(ImportOutlookCalendar(*CalDM, csv), 2);
    EXPECT_TRUE(CalDM->Modified);
    ASSERT_EQ(CalDM->CDSPlanner.rowCount(), 2);
    const TPlannerItem first = CalDM->ReadAppointment(0);
    EXPECT_EQ(first.Subject, "Eins");
    EXPECT_EQ(first.Notes, "Text, mit Komma");
    EXPECT_EQ(first.Start, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    EXPECT_EQ(first.End, QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
    EXPECT_EQ(CalDM->ReadAppointment(1).Subject, "Drei");
    EXPECT_EQ(env.services().callsOf("msg").last().text, "\"Outlook Import\" erfolgreich empfangen");
    FreeCalDM();
}
