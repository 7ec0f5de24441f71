// Index dates are local days since 30 Dec 1899; checked in Berlin's zone across both clock changes
// against values worked out with Python's zoneinfo.
#include "store/MailIndex.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <iterator>
#include <ctime>

TEST(IndexDates, LocalDaysAcrossClockChanges)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const struct
    {
        const char *utc;
        double days;
    } cases[] = {
        {"2026-03-29T00:59:59Z", 46110.08332175926},  // 01:59:59 CET
        {"2026-03-29T01:00:00Z", 46110.125},          // 03:00 CEST
        {"2026-10-25T00:30:00Z", 46320.104166666664}, // 02:30 CEST
        {"2026-10-25T01:30:00Z", 46320.104166666664}, // 02:30 CET, the second time
        {"1969-12-31T23:00:00Z", 25569.0},
        {"2026-12-14T23:30:00Z", 46371.020833333336}, // already the next local day
        {"2026-03-29T23:30:00Z", 46111.0625},         // 01:30 CEST on the day after
        {"2026-03-28T23:30:00Z", 46110.020833333336}, // 00:30 CET on the day of the change
    };
    // Twice, the second time backwards: a value kept for a day or an hour must not leak onto its
    // neighbours, above all across the clock changes.
    for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
        const QDateTime utc = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        ASSERT_TRUE(utc.isValid()) << c.utc;
        EXPECT_DOUBLE_EQ(DateTimeToDays(utc), c.days) << c.utc;
        // The same moment named with another offset gives the same day value.
        EXPECT_DOUBLE_EQ(DateTimeToDays(utc.toTimeZone(QTimeZone(-5 * 3600))), c.days) << c.utc;
    }
    // Mail dates as a header names them.
    EXPECT_DOUBLE_EQ(ParseMailDateDays("Sun, 29 Mar 2026 03:30:00 +0200"), 46110.145833333336);
    EXPECT_DOUBLE_EQ(ParseMailDateDays("Sun, 25 Oct 2026 02:30:00 +0100"), 46320.104166666664);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}
