#pragma once
// The message list's two column layouts (compact and classic) and their stored column widths in
// Columns7.ini.
#include <QList>
#include <QString>

struct TListColumn
{
    QString caption;
    QString key;   // the width's key in Columns7.ini
    int width;     // default width
    bool fills;    // takes the rest of the list's width
    bool rightAligned;
};

struct TListLayout
{
    QList<TListColumn> columns;
    QString section;      // where the widths are kept
    int itemHeight;
    bool detailLine;      // a second, grey line under the subject
    int sortColumn, sortValue; // the list's two sort values
};
// The compact layout ("DetailView" true) or the classic one.
TListLayout ListLayout(bool detailView);

// Column widths of a layout from the given Columns7.ini, by the layout's keys; defaults for keys
// missing or of no width.
QList<int> ReadColumnWidths(const QString &iniFile, const TListLayout &layout);
void WriteColumnWidths(const QString &iniFile, const TListLayout &layout, const QList<int> &widths);
