#include "calendar/TfmXEDialogCalAlarm.h"

#include "core/CoreTestEnv.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class CalAlarm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCalDM();
        StatesCal.CalendarSoundPlay = 0;
        const QDateTime now = QDateTime::currentDateTime();
        TPlannerItem a;
        a.Key = "{A}";
        a.Subject = "Zahnarzt\r\nmit Karte";
        a.Start = now.addDays(1);
        a.End = a.Start.addSecs(1800);
        a.Alarm = true;
        a.AlarmTime = a.Start.addSecs(-900);
        CalDM->StoreAppointment(a);
        const int t = CalDM->CDSToDo.appendRow();
        CalDM->CDSToDo.setValue(t, "KEY", "{T}");
        CalDM->CDSToDo.setValue(t, "SUBJECT", "Steuer");
        CalDM->CDSToDo.setValue(t, "DUEDATE", now.addDays(-1));
    }
    void TearDown() override
    {
        delete fmXEDialogCalAlarm;
        FreeCalDM();
    }
    CoreTestEnv env;
};

} // namespace

TEST_F(CalAlarm, PassListsDueEntriesAndRemovingEmptiesTheWindow)
{
    CheckAlarms(*CalDM);
    TfmXEDialogCalAlarm *w = fmXEDialogCalAlarm;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(w->LV->topLevelItemCount(), 2);
    EXPECT_EQ(w->LV->topLevelItem(0)->text(0), "Zahnarzt");
    EXPECT_TRUE(w->LV->topLevelItem(0)->text(1).startsWith("In "));
    EXPECT_TRUE(w->LV->topLevelItem(1)->text(1).startsWith("Seit 1 Tag"));
    // Each row is marked as an appointment or a to-do, the two kinds apart.
    const QImage appointmentMark = w->LV->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
    const QImage toDoMark = w->LV->topLevelItem(1)->icon(0).pixmap(16, 16).toImage();
    EXPECT_FALSE(appointmentMark.isNull());
    EXPECT_FALSE(toDoMark.isNull());
    EXPECT_NE(appointmentMark, toDoMark);
    // The temporary box is the user's: a check never ticks it, so the timer's next check runs a pass.
    EXPECT_FALSE(w->cbNoAlarmWindowTemp->isChecked());
    CalDM->Modified = false;
    CheckAlarms(*CalDM);
    EXPECT_EQ(w->LV->topLevelItemCount(), 2);
    EXPECT_TRUE(w->isVisible());

    w->LV->setCurrentItem(w->LV->topLevelItem(0));
    EXPECT_TRUE(w->LStart->text().startsWith("Beginn: "));
    EXPECT_TRUE(w->cRememberAgain->isEnabled());
    EXPECT_TRUE(w->cbNextTime->isEnabled());
    w->cRemove->click();
    EXPECT_TRUE(CalDM->Modified);
    ASSERT_EQ(w->LV->topLevelItemCount(), 1);
    w->LV->setCurrentItem(w->LV->topLevelItem(0));
    EXPECT_FALSE(w->cRememberAgain->isEnabled());
    EXPECT_FALSE(w->cbNextTime->isEnabled()); // no later reminder for a to-do
    w->cRemove->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(CalDM->CDSToDo.boolean(0, "COMPLETE"));

    env.services().clear();
    cCalRemember(*CalDM);
    ASSERT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_EQ(env.services().callsOf("msg")[0].text, "Es sind keine Erinnerungen für die nächsten 7 Tage vorhanden");
    EXPECT_FALSE(StatesCal.RememberBtnPressed);
}

TEST_F(CalAlarm, RememberAgainComesBackAfterTheInterval)
{
    CheckAlarms(*CalDM);
    TfmXEDialogCalAlarm *w = fmXEDialogCalAlarm;
    w->LV->setCurrentItem(w->LV->topLevelItem(0));
    w->cbNextTime->setCurrentIndex(3); // 1 Stunde
    const QDateTime before = QDateTime::currentDateTime();
    w->cRememberAgain->click();
    const QDateTime moment = CalDM->ReadAppointment(CalDM->FindAppointment("{A}")).AlarmTime;
    EXPECT_GE(moment, before.addSecs(3600 - 1));
    EXPECT_LE(moment, QDateTime::currentDateTime().addSecs(3600 + 1));
    // The next pass leaves it out until then, and lists it again afterwards.
    w->runPass(*CalDM);
    ASSERT_EQ(w->LV->topLevelItemCount(), 1);
    EXPECT_EQ(w->LV->topLevelItem(0)->text(0), "Steuer");
    w->runPass(*CalDM, QDateTime::currentDateTime().addSecs(3700));
    EXPECT_EQ(w->LV->topLevelItemCount(), 2);
}

TEST_F(CalAlarm, ListShowsSubjectAndDueTextWhole)
{
    TPlannerItem a;
    a.Key = "{B}";
    a.Subject = "Zahnarzt Dr. Wiedemann, Kontrolle";
    a.Start = QDateTime::currentDateTime().addSecs(-(2 * 86400 + 3 * 3600 + 25 * 60));
    a.End = a.Start.addSecs(1800);
    a.Alarm = true;
    a.AlarmTime = a.Start.addSecs(-900);
    CalDM->StoreAppointment(a);
    CheckAlarms(*CalDM);
    TfmXEDialogCalAlarm *w = fmXEDialogCalAlarm;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->LV->topLevelItemCount(), 3);
    QCoreApplication::processEvents();
    // Qt's own measure of what a column needs (text and cell margins) against what it has: no "Zahnarzt …",
    // no "Erinneru…", no cut "Seit".
    for (int column = 0; column < 2; ++column) {
        EXPECT_GE(w->LV->columnWidth(column), static_cast<QAbstractItemView *>(w->LV)->sizeHintForColumn(column)) << column;
        EXPECT_GE(w->LV->columnWidth(column), w->LV->header()->sectionSizeHint(column)) << column;
    }
}

// "Erinnerung nicht mehr anzeigen" is taken however the window closes: Escape, or the frame's close box.
TEST_F(CalAlarm, NotAgainIsKeptOnEscapeAndOnTheCloseBox)
{
    StatesCal.NoAlarmWindow = false;
    CheckAlarms(*CalDM);
    TfmXEDialogCalAlarm *w = fmXEDialogCalAlarm;
    ASSERT_TRUE(w && w->isVisible());
    QTest::mouseClick(w->cbNoAlarmWindow, Qt::LeftButton, {}, QPoint(5, w->cbNoAlarmWindow->height() / 2));
    ASSERT_TRUE(w->cbNoAlarmWindow->isChecked());
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(StatesCal.NoAlarmWindow);

    cCalRemember(*CalDM); // "Erinnerung": on again, the window back
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(StatesCal.NoAlarmWindow);
    w->cbNoAlarmWindow->setChecked(true);
    w->close(); // what the frame's close box does
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(StatesCal.NoAlarmWindow);
    StatesCal.NoAlarmWindow = false;
}

// A tick in "Erinnerung nicht mehr anzeigen" stands while the window is open: the main timer's check and
// "Erneut erinnern" leave it, and closing takes it.
TEST_F(CalAlarm, ATickInNotAgainStandsThroughLaterChecks)
{
    StatesCal.NoAlarmWindow = false;
    CheckAlarms(*CalDM);
    TfmXEDialogCalAlarm *w = fmXEDialogCalAlarm;
    ASSERT_TRUE(w && w->isVisible());
    QTest::mouseClick(w->cbNoAlarmWindow, Qt::LeftButton, {}, QPoint(5, w->cbNoAlarmWindow->height() / 2));
    ASSERT_TRUE(w->cbNoAlarmWindow->isChecked());

    CheckAlarms(*CalDM); // the main window's timer
    EXPECT_TRUE(w->cbNoAlarmWindow->isChecked());
    ASSERT_GE(w->LV->topLevelItemCount(), 1);
    w->LV->setCurrentItem(w->LV->topLevelItem(0)); // the appointment
    ASSERT_TRUE(w->cRememberAgain->isEnabled());
    w->cRememberAgain->click();
    ASSERT_TRUE(w->isVisible()); // the to-do keeps it open
    EXPECT_TRUE(w->cbNoAlarmWindow->isChecked());

    w->cClose->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(StatesCal.NoAlarmWindow);
    StatesCal.NoAlarmWindow = false;
}
