#pragma once
// The main window's stored layout values and the bounds that keep them usable: list and preview
// sizes, the list's two column layouts and the window geometry of FormSize9.ini.
#include "platform/FormSize.h"

#include <QList>
#include <QRect>
#include <QString>

// The list panel's width in the compact layout (list left of the preview).
int CompactListWidth(int stored);
// The list panel's height in the classic layout (list above the preview) within a mail panel.
int ClassicListHeight(int stored, int mailPanelHeight);
// A moved splitter: a list panel of no size gets its default back.
int SplitterListWidth(int width);
int SplitterListHeight(int height);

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

// TFormSize, ReadFormSize, WriteFormSize and BoundedGeometry: platform/FormSize.h.
