#pragma once
// The quick search box above the message list: Enter marks the text in the message shown and selects
// the next message of the shown folder (as the list shows it, after the selected one) whose subject,
// sender or recipients contain it, case-insensitively in any script; "Text in Liste nicht gefunden" when
// no later message does. Only the index is read, never a message file.
#include <QList>
#include <QString>

#include <functional>

class TfmBrisel;
class TMailListModel;

// The first of order[start..] (rows of the model) whose subject, sender or recipients contain text;
// -1 when none does.
int QuickSearchRows(const TMailListModel &model, const QList<int> &order, qsizetype start, const QString &text);

// Selects, scrolls to and shows the next hit after the selected message; false (after the message box)
// when there is none.
bool QuickSearchList(TfmBrisel *window, const QString &text);

// Marks every hit in the view shown of the current message page or the preview. The browser module
// installs the marker; before it is in there is no browser view to mark.
using TMessageHighlighter = std::function<void(TfmBrisel *window, const QString &text)>;
void SetMessageHighlighter(TMessageHighlighter marker);
void HighlightSearchInMessage(TfmBrisel *window, const QString &text);

void InstallQuickSearch(TfmBrisel *window);
