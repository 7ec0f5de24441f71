#pragma once
// Message pages of the content pager: a message opened in a page of its own (double click in the list,
// code 703 with a message text), Escape and "Alle Register schliessen", and the services the message
// windows use in the main window.
#include <QByteArray>

class TfmBrisel;
class TfmMainFormEML;
class THeadersData;
class TTreeNode;

void InstallMessagePages(TfmBrisel *window);

// Opens the message in a page (an open page of the same stored record is activated instead); item null
// shows the text. Null when nothing could be shown.
TfmMainFormEML *ShowMailInPage(TfmBrisel *window, TTreeNode *node, THeadersData *item, const QByteArray &text = {});
// The message window of the active message page; null on the mail page.
TfmMainFormEML *ActiveMessagePage(TfmBrisel *window);
// Closes the active message page; false on the mail page.
bool CloseActiveMessagePage(TfmBrisel *window);
void CloseAllMessagePages(TfmBrisel *window);
