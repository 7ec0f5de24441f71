#pragma once
// What a message action keeps of the list's selection while a question, a dialog or a job runs: the
// folder by its file base name and generation, each message by its record position and UID. Rows, list
// items and tree nodes are looked up again afterwards; a folder that was rewritten, removed or is no
// longer shown gives nothing.
#include <QList>
#include <QString>

#include <vector>

class TMailListPane;
class TTreeNode;
class THeadersData;

struct TSelectedMessage
{
    qint32 position = -1; // -1: a server message without a local copy
    QString uid;
};

struct TSelectionRefs
{
    QString folderBase;       // sFileName of the folder
    quint64 generation = 0;   // the folder file's generation when taken
    std::vector<TSelectedMessage> messages; // in list order
    TSelectedMessage current;      // the focused row's message
    bool empty() const { return messages.empty(); }
};

// The selected rows of the shown folder (all rows with `all`).
TSelectionRefs CaptureSelection(TMailListPane *list, bool all = false);
// The node of that folder file while it is in the tree; else null.
TTreeNode *NodeOfFolderBase(const QString &base);
// The folder of the references while it lies in the tree unchanged (same generation); else null.
TTreeNode *ResolveFolder(const TSelectionRefs &refs);
// The list's rows of the referenced messages that are still listed, in the references' order; empty
// when the list shows another folder or the folder was rewritten.
QList<int> ResolveRows(const TSelectionRefs &refs);
// The row of one message in the shown list, or -1.
int RowOfRef(const TSelectedMessage &ref);
// Makes those rows the list's selection again (the first one current); the number selected.
int ReselectRows(TMailListPane *list, const TSelectionRefs &refs);
