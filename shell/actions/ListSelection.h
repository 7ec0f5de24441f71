#pragma once
// What the message actions need to know of the list's selection.
#include <QPointer>

#include <functional>

class QItemSelectionModel;
class QObject;
class TMailListPane;
class TTreeNode;

// Calls `changed` on every selection change of the list; the view gets a new selection model with each
// model it shows, so `followed` is moved on to the current one whenever this is called.
void FollowListSelection(TMailListPane *list, QObject *receiver, QPointer<QItemSelectionModel> &followed,
                         const std::function<void()> &changed);
// Whether the node is a mail folder (not one of the view nodes) whose list has a selected message.
bool MessageSelectedInMailFolder(TMailListPane *list, TTreeNode *node);
