#pragma once
// "Mailimport": single message files (".txt", ".eml", ".nws") filed into a chosen folder.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class TTreeNode;

class TfmXEDialogImportMessagesMails : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportMessagesMails(QWidget *owner = nullptr);

    // The open dialog: appends the chosen files; false when cancelled.
    bool ChooseMailFiles();
    TTreeNode *target() const { return m_target; }
    int importedCount() const { return m_imported; }
    void setTarget(TTreeNode *node);

    QListWidget *LBFiles;
    QLineEdit *eOrdner;
    QPushButton *btnFolder;
    QPushButton *cOpen;
    QPushButton *cApply;
    QPushButton *cCancel;

private:
    void apply();
    void updateButtons();

    TTreeNode *m_target = nullptr;
    int m_imported = 0;
};
