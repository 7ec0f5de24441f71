#include "calendar/editor/AppointmentEditing.h"
#include "calendar/editor/TfmXEDialogCalAdd.h"
#include "calendar/editor/TfmXEDialogCalAddToDo.h"

#include "core/CoreTestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QImage>
#include <QPixmap>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class AppointmentEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCalDM();
        CalDM->LoadCategories();
        StatesCal.HourDivider = 4;
        StatesCal.GapFromTo = 2;
    }
    void TearDown() override { FreeCalDM(); }

    // The editor filled for an existing item, then OK's store.
    TPlannerItem reopenAndStore(TPlannerItem item, const std::function<void(TfmXEDialogCalAdd &)> &change = {})
    {
        TfmXEDialogCalAdd e;
        e.FillForMode(1, &item);
        if (change)
            change(e);
        e.StoreToItem();
        return item;
    }
    CoreTestEnv env;
};

} // namespace

// The times of a new appointment from the selected slot.
TEST_F(AppointmentEditor, NewAppointmentTimes)
{
    struct Case { int gap; QTime slot; QString from, to; } cases[] = {
        {2, QTime(10, 30), "10:00", "11:00"},
        {0, QTime(10, 30), "10:00", "10:15"},
        {3, QTime(9, 0), "09:00", "10:30"},
        {2, QTime(23, 0), "23:00", "00:00"}, // the last entry: the end of the day
    };
    for (const Case &c : cases) {
        StatesCal.GapFromTo = c.gap;
        TPlannerItem item;
        item.Start = QDateTime(QDate(2030, 5, 6), c.slot);
        TfmXEDialogCalAdd e;
        e.FillForMode(0, &item);
        EXPECT_EQ(e.cbFromTime->currentText(), c.from) << c.gap;
        EXPECT_EQ(e.cbToTime->currentText(), c.to) << c.gap;
        EXPECT_FALSE(e.aOk->isEnabled()); // no subject yet
    }
    TfmXEDialogCalAdd e;
    EXPECT_EQ(e.cbFromTime->count(), 97);
    EXPECT_EQ(e.cbToTime->itemText(96), "00:00");
}

// "00:00" as the end is midnight at the end of the day: the appointment lasts into it, never ends
// before it starts, and reopens with the same entry.
TEST_F(AppointmentEditor, MidnightEndIsTheEndOfTheDay)
{
    TPlannerItem item;
    item.Start = at(2030, 5, 6, 22);
    item.End = at(2030, 5, 6, 23);
    item.Subject = "Nachtschicht";
    const TPlannerItem stored = reopenAndStore(item, [](TfmXEDialogCalAdd &e) { e.cbToTime->setCurrentIndex(96); });
    EXPECT_EQ(stored.Start, at(2030, 5, 6, 22));
    EXPECT_EQ(stored.End, at(2030, 5, 7, 0));
    TfmXEDialogCalAdd e;
    TPlannerItem again = stored;
    e.FillForMode(1, &again);
    EXPECT_EQ(e.cbToTime->currentIndex(), 96);
    EXPECT_FALSE(e.cbFulltime->isChecked());
    // Choosing a from time after the to time moves the end on by the gap.
    e.cbFromTime->setCurrentIndex(40);
    emit e.cbFromTime->activated(40);
    EXPECT_EQ(e.cbToTime->currentIndex(), 96); // 10:00 lies before the end of the day
    e.cbToTime->setCurrentIndex(30);
    emit e.cbToTime->activated(30);
    EXPECT_EQ(e.cbToTime->currentIndex(), 44);
}

TEST_F(AppointmentEditor, WholeDayIsMinutesNotFractions)
{
    TPlannerItem item;
    item.Start = at(2030, 5, 6, 9);
    item.End = at(2030, 5, 6, 10);
    item.Subject = "Urlaub";
    const TPlannerItem stored = reopenAndStore(item, [](TfmXEDialogCalAdd &e) { e.cbFulltime->setChecked(true); });
    EXPECT_EQ(stored.Start, at(2030, 5, 6, 0));
    EXPECT_EQ(stored.End, at(2030, 5, 6, 23, 59));
    TfmXEDialogCalAdd e;
    TPlannerItem again = stored;
    e.FillForMode(1, &again);
    EXPECT_TRUE(e.cbFulltime->isChecked());
    EXPECT_FALSE(e.cbFromTime->isVisibleTo(&e));
    // 23:59 and some seconds is still a whole day; 23:58 is not.
    EXPECT_TRUE(IsWholeDay(at(2030, 5, 6), at(2030, 5, 6, 23, 59).addSecs(30)));
    EXPECT_FALSE(IsWholeDay(at(2030, 5, 6), at(2030, 5, 6, 23, 58)));
}

// A lead the list does not have stays as it was unless the user picks one; a listed one round-trips.
TEST_F(AppointmentEditor, ReminderLeadKeptUnlessChanged)
{
    struct Case { int storedLead; int pick; int shownIndex; int expectedLead; } cases[] = {
        {20, -1, 0, 20},   // shown as "5 Minuten", kept at 20
        {20, 1, 0, 15},    // the user picks "15 Minuten"
        {60, -1, 3, 60},
        {5, -1, 0, 5},
        {2880, -1, 8, 2880},
    };
    for (const Case &c : cases) {
        TPlannerItem item;
        item.Subject = "Arzt";
        item.Start = at(2030, 5, 6, 10);
        item.End = at(2030, 5, 6, 11);
        item.Alarm = true;
        item.AlarmTime = item.Start.addSecs(-c.storedLead * 60);
        const TPlannerItem stored = reopenAndStore(item, [&](TfmXEDialogCalAdd &e) {
            EXPECT_EQ(e.cbAlarmIndex->currentIndex(), c.shownIndex) << c.storedLead;
            if (c.pick >= 0) {
                e.cbAlarmIndex->setCurrentIndex(c.pick);
                emit e.cbAlarmIndex->activated(c.pick);
            }
        });
        EXPECT_EQ(stored.AlarmTime.secsTo(stored.Start), c.expectedLead * 60) << c.storedLead;
    }
    // Opened from a reminder, "Alarm" is off, so OK switches the reminder off.
    TPlannerItem item;
    item.Subject = "Arzt";
    item.Start = at(2030, 5, 6, 10);
    item.End = at(2030, 5, 6, 11);
    item.Alarm = true;
    item.AlarmTime = item.Start.addSecs(-900);
    TfmXEDialogCalAdd e;
    e.FillForMode(2, &item);
    EXPECT_FALSE(e.cbAlarmChecked->isChecked());
    e.StoreToItem();
    EXPECT_FALSE(item.Alarm);
}

// The rule chosen with "Wiederholung" reaches the item only with OK.
TEST_F(AppointmentEditor, SeriesRuleStoredOnlyOnOk)
{
    TPlannerItem item;
    item.Subject = "Jour fixe";
    item.Start = at(2030, 5, 6, 10);
    item.End = at(2030, 5, 6, 11);
    {
        TfmXEDialogCalAdd e;
        e.editRecurrence = [](const QString &, const QDateTime &) { return std::optional<QString>("RRULE:FREQ=WEEKLY"); };
        e.FillForMode(1, &item);
        e.cRecurrency->click();
        EXPECT_EQ(e.pendingRecurrence(), "RRULE:FREQ=WEEKLY");
        e.aCancel->click();
    }
    EXPECT_TRUE(item.Recurrency.isEmpty());
    TfmXEDialogCalAdd e;
    e.editRecurrence = [](const QString &, const QDateTime &) { return std::optional<QString>("RRULE:FREQ=WEEKLY"); };
    e.FillForMode(1, &item);
    e.cRecurrency->click();
    e.aOk->click();
    EXPECT_EQ(item.Recurrency, "RRULE:FREQ=WEEKLY");
}

// Holiday names and the texts around them are escaped in the header line.
TEST_F(AppointmentEditor, HeaderEscapesTheHolidayName)
{
    CalDM->HolidayLines = {"<b>Tag</b> & <img src=x>,2030/5/6"};
    TPlannerItem item;
    item.Start = at(2030, 5, 6, 10);
    TfmXEDialogCalAdd e;
    e.FillForMode(0, &item);
    e.UpdateHeader();
    EXPECT_EQ(e.windowTitle(), "Neuer Termin");
    EXPECT_TRUE(e.headerHtml().contains("Feiertag: &lt;b&gt;Tag&lt;/b&gt; &amp; &lt;img src=x&gt;")) << e.headerHtml().toStdString();
    EXPECT_FALSE(e.HTMLStaticText1->text().contains("<b>"));
    const THeader past = AppointmentHeader(true, at(2020, 1, 1, 8), QString(), at(2026, 1, 1));
    EXPECT_TRUE(past.html.contains("Achtung: Dieser Termin liegt in der Vergangenheit"));
    EXPECT_EQ(past.caption, "Vorhandener Termin");
}

// A new appointment that starts earlier today is still "Neuer Termin"; choosing a later time drops the warning.
TEST_F(AppointmentEditor, PastWarningFollowsTheChosenTime)
{
    TPlannerItem item;
    item.Start = QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0));
    TfmXEDialogCalAdd e;
    e.FillForMode(0, &item);
    e.UpdateHeader();
    EXPECT_EQ(e.windowTitle(), "Neuer Termin");
    EXPECT_TRUE(e.headerHtml().contains("liegt in der Vergangenheit"));

    e.DTPBegin->setDate(QDate::currentDate().addDays(1)); // a user's date change
    EXPECT_FALSE(e.headerHtml().contains("liegt in der Vergangenheit"));
    e.DTPBegin->setDate(QDate::currentDate());
    // Today: the chosen start time decides, as a user picks it from the list.
    const int late = e.cbFromTime->count() - 2; // the last entry is the next midnight
    e.cbFromTime->setCurrentIndex(late);
    emit e.cbFromTime->activated(late);
    const QTime lateTime = QTime::fromString(e.cbFromTime->currentText(), QStringLiteral("HH:mm"));
    ASSERT_TRUE(lateTime.isValid()) << e.cbFromTime->currentText().toStdString();
    EXPECT_EQ(e.headerHtml().contains("liegt in der Vergangenheit"), QTime::currentTime() > lateTime)
        << e.headerHtml().toStdString();
    e.cbFromTime->setCurrentIndex(0);
    emit e.cbFromTime->activated(0);
    EXPECT_EQ(e.headerHtml().contains("liegt in der Vergangenheit"), QTime::currentTime() > QTime(0, 0));
    EXPECT_EQ(e.windowTitle(), "Neuer Termin");
}

TEST_F(AppointmentEditor, ToDoSubjectLimitAndOverdueLine)
{
    TfmXEDialogCalAddToDo d;
    TToDoItem t;
    t.Subject = QString(60, u'x');
    t.DueDate = QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0));
    d.fill(t, true);
    EXPECT_EQ(d.EdSubject->text().size(), ToDoSubjectLength);
    EXPECT_TRUE(d.headerHtml().contains("Ueberfällig seit 3 Tage(n)"));
    EXPECT_EQ(d.windowTitle(), "Vorhandene Aufgabe");
    t.DueDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    d.fill(t, false);
    EXPECT_FALSE(d.headerHtml().contains("Ueberfällig"));
    d.cbComplete->setChecked(true);
    EXPECT_EQ(d.SpinComplete->value(), 100);
    TToDoItem out;
    d.store(out);
    EXPECT_TRUE(out.Complete);
    EXPECT_EQ(out.CompletionDate.date(), QDate::currentDate());
    // The store keeps 40 characters whatever reaches it.
    out.Subject = QString(50, u'y');
    ASSERT_GE(StoreToDo(*CalDM, out), 0);
    EXPECT_EQ(ReadToDo(*CalDM, 0).Subject.size(), 40);
}

// The header lines show a picture of their own, not a symbol character a font may lack: one for a new
// to-do, one for an existing one and a warning for an overdue one, each drawn, each different.
TEST_F(AppointmentEditor, HeaderPicturesNeedNoSymbolFont)
{
    const auto symbolFree = [](const QString &text) {
        for (QChar c : text)
            if (c.unicode() >= 0x2000 || c.isSurrogate())
                return false;
        return true;
    };
    const auto ink = [](const QPixmap &pm) {
        const QImage image = pm.toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    QList<QImage> pictures;
    for (const auto &[days, existing] : {std::pair{0, false}, std::pair{0, true}, std::pair{-3, true}}) {
        TfmXEDialogCalAddToDo d;
        TToDoItem t;
        t.DueDate = QDateTime(QDate::currentDate().addDays(days), QTime(0, 0));
        d.fill(t, existing);
        EXPECT_TRUE(symbolFree(d.HTMLStaticText1->text())) << d.HTMLStaticText1->text().toStdString();
        EXPECT_FALSE(d.HTMLStaticText1->text().contains("IMG", Qt::CaseInsensitive));
        EXPECT_GT(ink(d.HeaderPicture->pixmap()), 40) << days << existing;
        pictures << d.HeaderPicture->pixmap().toImage();
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    TPlannerItem item;
    item.Start = QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0));
    TfmXEDialogCalAdd e;
    e.FillForMode(0, &item);
    e.UpdateHeader();
    EXPECT_TRUE(symbolFree(e.HTMLStaticText1->text())) << e.HTMLStaticText1->text().toStdString();
    EXPECT_EQ(e.HeaderPicture->pixmap().toImage(), pictures[2]) << "the warning picture";
}

// A start time typed into the box moves the appointment as well: the past warning follows it.
TEST_F(AppointmentEditor, PastWarningFollowsATypedTime)
{
    if (QTime::currentTime() >= QTime(23, 58))
        GTEST_SKIP() << "no later minute left today";
    TPlannerItem item;
    item.Start = QDateTime(QDate::currentDate(), QTime(0, 0));
    TfmXEDialogCalAdd e;
    e.FillForMode(0, &item);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    const auto retype = [&](const char *time) {
        e.cbFromTime->lineEdit()->selectAll();
        QTest::keyClicks(e.cbFromTime->lineEdit(), QLatin1String(time));
    };
    retype("00:00");
    EXPECT_TRUE(e.headerHtml().contains("liegt in der Vergangenheit")) << e.headerHtml().toStdString();
    retype("23:59");
    EXPECT_FALSE(e.headerHtml().contains("liegt in der Vergangenheit")) << e.headerHtml().toStdString();
    e.aCancel->click();
}

// The subject's and the notes' context menus: the six edit commands in the program's words, each on
// only when it can act, and acting on the field they were opened on.
TEST_F(AppointmentEditor, SubjectAndNotesHaveTheEditMenu)
{
    TPlannerItem item;
    item.Start = at(2030, 5, 6, 10);
    TfmXEDialogCalAdd e;
    e.FillForMode(0, &item);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // Opens the field's menu as a right click does and answers its entries: caption → enabled.
    const auto openMenu = [](QWidget *target, QMenu *&menu) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &click);
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList entries;
        for (QAction *a : menu ? menu->actions() : QList<QAction *>())
            if (!a->isSeparator())
                entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (aus)"));
        return entries;
    };
    const auto pick = [](QMenu *menu, const QString &caption) {
        for (QAction *a : menu->actions())
            if (a->text() == caption) {
                a->trigger();
                menu->close();
                return;
            }
        ADD_FAILURE() << "no entry " << caption.toStdString();
    };
    QApplication::clipboard()->setText(QStringLiteral("Praxis"));
    QMenu *menu = nullptr;
    EXPECT_EQ(openMenu(e.EdSubject, menu),
              (QStringList{"&Rückgängig (aus)", "&Ausschneiden (aus)", "&Kopieren (aus)", "&Einfügen", "Alles &markieren (aus)",
                           "&Löschen (aus)"}));
    ASSERT_TRUE(menu);
    menu->close();
    QTest::keyClicks(e.EdSubject, QStringLiteral("Zahnarzt"));
    openMenu(e.EdSubject, menu);
    ASSERT_TRUE(menu);
    pick(menu, QStringLiteral("Alles &markieren"));
    EXPECT_EQ(e.EdSubject->selectedText(), QStringLiteral("Zahnarzt"));
    EXPECT_EQ(openMenu(e.EdSubject, menu),
              (QStringList{"&Rückgängig", "&Ausschneiden", "&Kopieren", "&Einfügen", "Alles &markieren", "&Löschen"}));
    ASSERT_TRUE(menu);
    pick(menu, QStringLiteral("&Löschen"));
    EXPECT_TRUE(e.EdSubject->text().isEmpty());
    openMenu(e.EdSubject, menu);
    ASSERT_TRUE(menu);
    pick(menu, QStringLiteral("&Rückgängig"));
    EXPECT_EQ(e.EdSubject->text(), QStringLiteral("Zahnarzt"));

    // The notes: the menu of the page "Notiz" acts on the notes, not on the subject.
    e.Pages->setCurrentWidget(e.Notes);
    e.Notes->setPlainText(QStringLiteral("Karte mitbringen"));
    e.Notes->selectAll();
    const QStringList notes = openMenu(e.Notes->viewport(), menu);
    EXPECT_EQ(notes.size(), 6) << notes.join(u'|').toStdString();
    ASSERT_TRUE(menu);
    pick(menu, QStringLiteral("&Löschen"));
    EXPECT_TRUE(e.Notes->toPlainText().isEmpty());
    EXPECT_EQ(e.EdSubject->text(), QStringLiteral("Zahnarzt"));
    e.aCancel->click();
}
