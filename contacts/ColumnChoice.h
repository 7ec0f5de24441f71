#pragma once
// The column chooser's logic ("Spaltenanzeige"): which columns it offers and the widths its "Ok" gives.
// Entries and columns are paired by the column's logical index, so a column that is not offered never
// shifts the others.
#include <QList>
#include <QString>

struct TColumnEntry
{
    int column = 0; // logical index
    QString caption;
    bool shown = true;
};

// One entry per column whose maximum width is not negative (maxWidths may be empty: all offered);
// shown when the width is not 0.
QList<TColumnEntry> OfferedColumns(const QStringList &captions, const QList<int> &widths,
                                   const QList<int> &maxWidths = {});
// The widths after "Ok": a hidden entry 0, a shown one whose width is 0 or less 100, others unchanged.
QList<int> ChosenColumnWidths(const QList<int> &widths, const QList<TColumnEntry> &entries);
