// The registry of the parts loaded late: a part linked into the program is found without the module; a
// part nobody gives is null with a reason, and asking again does not try the load again.
#include "platform/LateParts.h"

#include <gtest/gtest.h>

namespace {

int g_latePartsTestValue = 7;
const LateParts::Registration g_latePartsTestEntry("LatePartsTestLinkedIn", &g_latePartsTestValue);

TEST(LatePartsRegistry, LinkedInPartNeedsNoModuleAndAMissingOneIsNullWithAReason)
{
    EXPECT_EQ(LateParts::find<int>("LatePartsTestLinkedIn"), &g_latePartsTestValue);
    EXPECT_FALSE(LateParts::moduleLoaded());

    // This program exports nothing for the module beside it (or there is none): no part, a reason.
    EXPECT_EQ(LateParts::find("LatePartsTestNobodyGivesThis"), nullptr);
    EXPECT_FALSE(LateParts::lastError().isEmpty());
    EXPECT_EQ(LateParts::find("LatePartsTestNobodyGivesThis"), nullptr);
    EXPECT_EQ(LateParts::find<int>("LatePartsTestLinkedIn"), &g_latePartsTestValue);
}

} // namespace
