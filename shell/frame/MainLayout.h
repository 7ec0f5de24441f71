#pragma once
// The main window's stored layout values and the bounds that keep them usable: list and preview
// sizes and the window geometry of FormSize9.ini (the list's column layouts: shell/list/ListLayout.h).
#include "platform/FormSize.h"

#include <QList>
#include <QRect>
#include <QString>

#include "shell/list/ListLayout.h"

// The list panel's width in the compact layout (list left of the preview).
int CompactListWidth(int stored);
// The list panel's height in the classic layout (list above the preview) within a mail panel.
int ClassicListHeight(int stored, int mailPanelHeight);
// A moved splitter: a list panel of no size gets its default back.
int SplitterListWidth(int width);
int SplitterListHeight(int height);

// TFormSize, ReadFormSize, WriteFormSize and BoundedGeometry: platform/FormSize.h.
