/*
 * Checks the caption tables by language number: 0 gives the German texts and 1 the English month
 * names, while a language that a table lacks comes back as an empty optional, as MonthCaptions(2)
 * does.
 */
#include "calendar/CalendarCaptions.h"

#include <gtest/gtest.h>

TEST(CalendarCaptions, LanguagesAndEnglishMonthNames)
{
    const auto german = MonthCaptions(0);
    const auto english = MonthCaptions(1);
    ASSERT_TRUE(german && english);
    EXPECT_EQ(german->monthNames[2], QString::fromUtf8("März"));
    EXPECT_EQ(english->monthNames.mid(0, 2), (QStringList{"January", "February"}));
    EXPECT_EQ(english->monthNames[4], "May");
    EXPECT_EQ(english->monthNames.size(), 12);
    EXPECT_EQ(german->dayNames.first(), "Mon");
    EXPECT_EQ(ToDoCaptions(0)->columns[5], QString::fromUtf8("Fällig"));
    EXPECT_FALSE(MonthCaptions(2).has_value());
    EXPECT_FALSE(RecurrenceEditorCaptions(1).has_value());
    EXPECT_EQ(RecurrenceEditorCaptions(0)->size(), 39);
}
