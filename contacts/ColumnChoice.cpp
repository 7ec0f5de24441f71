/*
 * Turns column captions and widths into chooser entries and the edited entries back into widths,
 * matched by column index both ways.
 */
#include "contacts/ColumnChoice.h"

QList<TColumnEntry> OfferedColumns(const QStringList &captions, const QList<int> &widths, const QList<int> &maxWidths)
{
    QList<TColumnEntry> out;
    for (int i = 0; i < captions.size(); ++i)
        if (maxWidths.value(i, 0) >= 0)
            out.append({i, captions[i], widths.value(i, 0) != 0});
    return out;
}

QList<int> ChosenColumnWidths(const QList<int> &widths, const QList<TColumnEntry> &entries)
{
    // Columns without an entry keep their width: {80, 0, 50} with column 1 shown becomes {80, 100,
    // 50}.
    QList<int> out = widths;
    for (const TColumnEntry &e : entries) {
        if (e.column < 0 || e.column >= out.size())
            continue;
        if (!e.shown)
            out[e.column] = 0;
        else if (out[e.column] <= 0)
            out[e.column] = 100;
    }
    return out;
}
