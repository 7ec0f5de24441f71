#pragma once
// "Anhang speichern": saves the selected attachment under a chosen name, or several (all when none is
// selected) into a chosen folder, never over an existing file.
#include <QDialog>

class QListWidget;
class QPushButton;
class TAttachmentListView;

class TfmXEDialogAttachSaveAll : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAttachSaveAll(QWidget *parent = nullptr);
    // The list whose attachments are offered; all of them come selected.
    void setAttachmentList(TAttachmentListView *list);

    QListWidget *ListBox1 = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    void okClicked();

private:
    TAttachmentListView *m_list = nullptr;
};

// The files written: each entry copied into the folder under its caption, made unique when a file of
// that name is there.
QStringList SaveAttachmentsToFolder(TAttachmentListView *list, const QList<int> &rows, const QString &folder);
