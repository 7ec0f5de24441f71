// The day view's reminder mark is a picture of the program's own: drawn in every appointment with a
// reminder, in none without, whatever fonts the desktop has; the subject still follows it.
#include "calendar/page/AppointmentQuery.h"
#include "calendar/page/PlannerViews.h"
#include "support/TestShots.h"

#include "core/CoreTestEnv.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels of the item's text area that are clearly red (the clock's bells and rim), and dark (text).
struct Marks
{
    int red = 0;
    int dark = 0;
};

Marks marksIn(const QImage &image, const QRect &area)
{
    Marks m;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            m.red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            m.dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    return m;
}

} // namespace

TEST(PlannerPictures, AReminderIsAClockOfItsOwn)
{
    CoreTestEnv env;
    const QDate day(2026, 12, 17);
    TPlannerItem withAlarm;
    withAlarm.Key = QStringLiteral("a");
    withAlarm.Subject = QStringLiteral("Zahnarzt");
    withAlarm.Start = QDateTime(day, QTime(9, 0));
    withAlarm.End = QDateTime(day, QTime(11, 0));
    withAlarm.Alarm = true;
    TPlannerItem without = withAlarm;
    without.Key = QStringLiteral("b");
    without.Alarm = false;
    without.Start = without.Start.addDays(1);
    without.End = without.End.addDays(1);
    TAppointmentQuery query;
    query.setItems({withAlarm, without});
    TPlannerDayView view;
    view.setQuery(&query);
    view.setDays(day, 2);
    view.setActiveHours(16, 40, false);
    view.resize(700, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.reload();
    ASSERT_EQ(view.dayOccurrences(0).size(), 1);
    ASSERT_EQ(view.dayOccurrences(1).size(), 1);
    const QRect alarmRect = view.itemRect(0, 0), plainRect = view.itemRect(1, 0);
    view.scrollArea()->ensureVisible(alarmRect.center().x(), alarmRect.top() + 20, 10, 40);
    QCoreApplication::processEvents();
    const QImage image = view.canvas()->grab().toImage();
    view.grab().save(TestShots::path(QStringLiteral("dayview_reminder.png")));
    // The first line of each item: where the mark and the subject stand.
    const int line = view.fontMetrics().height() + 4;
    image.copy(alarmRect.left(), alarmRect.top(), 90, line).scaled(540, 6 * line).save(TestShots::path(QStringLiteral("dayview_clock.png")));
    const Marks alarm = marksIn(image, QRect(alarmRect.left() + 7, alarmRect.top() + 1, alarmRect.width() - 9, line));
    const Marks plain = marksIn(image, QRect(plainRect.left() + 7, plainRect.top() + 1, plainRect.width() - 9, line));
    EXPECT_GE(alarm.red, 6) << "no clock before the subject";
    EXPECT_EQ(plain.red, 0) << "a clock without a reminder";
    EXPECT_GT(alarm.dark, 10) << "the subject is gone";
    EXPECT_GT(plain.dark, 10);
}
