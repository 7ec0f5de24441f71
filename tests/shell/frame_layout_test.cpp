/*
 * Checks the functions that turn stored window settings into sizes the main window can use.
 * Widths, heights and rectangles go in as plain values, and the results are compared with fixed
 * expectations. Column widths make a round trip through a real ini file in a temporary folder,
 * where the later checks build on what the earlier steps wrote.
 */
#include "shell/frame/MainLayout.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

TEST(FrameLayout, ListSizesComeBackUsable)
{
    // stored width → compact list width
    const std::pair<int, int> widths[] = {{60, 380}, {99, 380}, {100, 100}, {0, 380}, {-20, 380}, {500, 500}};
    // The lower limit is inclusive: 99 falls back to 380, while 100 is kept.
    for (auto [stored, expected] : widths)
        EXPECT_EQ(CompactListWidth(stored), expected) << stored;
    // stored height, mail panel height → classic list height
    const std::tuple<int, int, int> heights[] = {{300, 600, 300}, {500, 600, 140}, {501, 600, 140},
                                                 {499, 600, 499}, {0, 600, 140},   {200, 250, 140}};
    // A list of 499 in a panel of 600 leaves 101 and is kept; 500 leaves exactly 100 and falls
    // back to 140.
    for (auto [stored, panel, expected] : heights)
        EXPECT_EQ(ClassicListHeight(stored, panel), expected) << stored << " in " << panel;
    EXPECT_EQ(SplitterListWidth(0), 380);
    EXPECT_EQ(SplitterListHeight(-3), 140);
    // 140 replaces unusable values but is no minimum, so 90 stays.
    EXPECT_EQ(SplitterListHeight(90), 90);
}

TEST(FrameLayout, WindowGeometryStaysOnAScreen)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    const QSize minimum(400, 300);
    struct Case { QRect stored; QRect expected; };
    // Centring gives (1920 - 800) / 2 = 560 and (1040 - 600) / 2 = 220. A window across both
    // screens is not moved.
    const Case cases[] = {
        {QRect(100, 50, 1000, 700), QRect(100, 50, 1000, 700)},         // as stored
        {QRect(2000, 100, 800, 600), QRect(2000, 100, 800, 600)},       // on the second screen
        {QRect(-5000, -5000, 800, 600), QRect(560, 220, 800, 600)},     // off every screen: centred on the first
        {QRect(100, 100, 5000, 4000), QRect(100, 100, 1920, 1040)},     // larger than the screen
        {QRect(100, 100, 10, 0), QRect(100, 100, 400, 300)},            // no size
        {QRect(1900, 100, 800, 600), QRect(1900, 100, 800, 600)},       // mostly on the second screen
    };
    for (const Case &c : cases) {
        const QRect r = BoundedGeometry(c.stored, screens, minimum);
        EXPECT_EQ(r, c.expected) << c.stored.x() << "," << c.stored.y();
    }
}

TEST(FrameLayout, ColumnWidthsUseTheirOwnKeys)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Columns7.ini"));
    {
        // The inner block destroys this file object, which flushes and closes it before the ini is
        // read.
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write("[MainDetailViewNone]\r\ncol0=71\r\ncol1=0\r\nco5=99\r\ncol5=55\r\n");
    }
    const TListLayout classic = ListLayout(false);
    // The size column reads "co5", not "col5"; a width of 0 keeps the default.
    EXPECT_EQ(ReadColumnWidths(ini, classic), (QList<int>{71, 100, 175, 200, 120, 99}));
    WriteColumnWidths(ini, classic, {1, 2, 3, 4, 5, 6});
    QFile f(ini);
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    for (const char *line : {"col0=1", "col1=2", "col2=3", "col3=4", "col4=5", "co5=6"})
        EXPECT_TRUE(text.contains(line)) << line;
    const TListLayout compact = ListLayout(true);
    EXPECT_EQ(compact.section, QStringLiteral("MainDetailView"));
    // The widths written above belong to another section, so the defaults come back; 276 + 104
    // make the 380 of the default list width.
    EXPECT_EQ(ReadColumnWidths(ini, compact), (QList<int>{276, 104}));
}
