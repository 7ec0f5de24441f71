#pragma once
// "Ordner archivieren": which folders, to disk or disc, then the run with one row per folder and the
// protocol.
#include "store/WizardFrame.h"

#include <QList>
#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QTreeWidget;
class TFolderTree;
class TTreeNode;

class TfmXEDialogArchiveFolder : public WizardFrame
{
    Q_OBJECT
public:
    TfmXEDialogArchiveFolder(QWidget *owner, TFolderTree *tree, TTreeNode *selected);

    // Marks the folders of the source choice and lists them.
    void ApplySource();
    void SetArchiveDir(const QString &dir);
    QString archiveDir() const { return m_dir; }
    QList<TTreeNode *> markedNodes() const { return m_marked; }
    void aStartExecute();
    // "Eigenschaften CD-Laufwerk": the recorders and their properties; the one chosen there is used.
    void ShowRecorderProperties();
    bool running() const { return m_running; }

    QRadioButton *AdvORG[3];
    QCheckBox *AdvOCB;
    QRadioButton *RGDest[2];
    QLineEdit *AdvDEPathname;
    QTreeWidget *LV;
    QPlainTextEdit *RE;
    QLabel *LOne;
    QLabel *LAll;
    QProgressBar *AdvPBOne;
    QProgressBar *AdvPBAll;
    QString cdAddress; // the recorder; when empty the one chosen before, else the first one found

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void report(int row, const QString &text, int image);
    void protocolLine(const QString &name, const QString &text);
    void runToDisk();
    void runToDisc();

    TFolderTree *m_tree;
    TTreeNode *m_selected;
    QList<TTreeNode *> m_marked;
    QString m_dir;
    bool m_running = false;
    QString m_handOver; // the staged folder the burn dialog is to burn
    std::atomic<bool> m_abort{false};
};
