#pragma once
// What the previews (the interim view and the browser pane) need of the window around them. The window
// fills it (shell/frame/PaneHosts.h); the previews know nothing else of the window.
#include "platform/WindowMessages.h"

#include <functional>

class QLabel;
class QToolButton;
class QWidget;
class TFolderTreePane;
class TMailListPane;
class THeadersData;
class TTreeNode;

struct TPreviewHost
{
    QWidget *window = nullptr;       // owns the preview's actions
    QWidget *panel = nullptr;        // the panel the previews fill
    TMailListPane *list = nullptr;   // whose selection they show
    TFolderTreePane *tree = nullptr; // whose folder change clears them
    std::function<Platform::WindowHandle()> handle;
    // The mail page is in front and the list is not being filled: a message may be shown.
    std::function<bool()> mayShow;
    std::function<int()> zoom;       // the previews' shared zoom in percent
    std::function<void()> applyZoom; // the window follows a changed zoom
    std::function<QToolButton *()> zoomButton;
    std::function<QLabel *()> statusField; // the status bar's first field
    std::function<void()> refreshActions;  // the actions' states at the next idle time
    // Sets the handler of a window message code.
    std::function<void(unsigned id, quintptr code, Platform::MessageHandler handler)> onMessage;
    // The delayed read mark of the shown message switched on or off.
    std::function<void(bool on)> markReadTimer;
    std::function<void(TTreeNode *node, THeadersData *item)> markRead;
    std::function<void(TTreeNode *node, THeadersData *item)> mailShown;
};
