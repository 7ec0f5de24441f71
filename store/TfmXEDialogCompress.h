#pragma once
// "Komprimieren": asks whether the current folder or all folders are compacted, and the size check
// that offers a compaction when the program closes.
#include <QDialog>

class QButtonGroup;
class QPushButton;
class QRadioButton;
class TTreeNode;

class TfmXEDialogCompress : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCompress(QWidget *owner = nullptr);

    // The radio group "rg": 0 the current folder, 1 all folders.
    int itemIndex() const;
    void setItemIndex(int index);

    QRadioButton *rbCurrent;
    QRadioButton *rbAll;
    QPushButton *aOk;
    QPushButton *aCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *rg;
};

// The dialog, then the compaction the user chose, with its progress window. Without a node "all
// folders" is preselected; the node of the restored archives is never compacted.
void CompressOrdner(QWidget *owner, TTreeNode *node);

// At closing: offers to compact the node's folder when its plain folder file is larger than
// "Max FolderSize"; the do-not-ask-again box turns the offer off for good.
void CheckOrdnerSize(QWidget *mainWindow, TTreeNode *node);
