/*
 * Turns stored or dragged list sizes into usable ones, going back to a fixed default instead of
 * clamping to the nearest bound.
 */
#include "shell/frame/MainLayout.h"


namespace {
constexpr int kDefaultListWidth = 380;
constexpr int kDefaultListHeight = 140;
constexpr int kMinPreview = 100;
} // namespace

int CompactListWidth(int stored)
{
    return stored < 100 ? kDefaultListWidth : stored;
}

int ClassicListHeight(int stored, int mailPanelHeight)
{
    // With a mail panel of 500, a stored 399 is kept and 400 gives 140.
    if (stored <= 0 || stored >= mailPanelHeight - kMinPreview)
        return kDefaultListHeight;
    return stored;
}

int SplitterListWidth(int width)
{
    return width <= 0 ? kDefaultListWidth : width;
}

int SplitterListHeight(int height)
{
    return height <= 0 ? kDefaultListHeight : height;
}
