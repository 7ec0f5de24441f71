#pragma once
// "Erweiterte Suche": the search window, created once per run by the main window. The search itself is
// TAdvancedSearch; the window gathers the criteria, shows progress and lets the user stop a search.
#include "store/AdvancedSearch.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TfmXEDialogSearchAdvanced : public QWidget
{
    Q_OBJECT
public:
    explicit TfmXEDialogSearchAdvanced(QWidget *owner = nullptr);
    ~TfmXEDialogSearchAdvanced() override;

    void cStartExecute();     // "Starten"
    void cNewSearchExecute(); // "Neue Suche"
    void cBreakExecute();     // "Anhalten"
    // Adds a folder of the main tree to "In Ordner:" (refused for an encrypted one) and selects it.
    void addFolder(TTreeNode *node);
    void updateActions();

    TAdvancedSearch &search() { return m_search; }

    QComboBox *cbFrom, *cbTo, *cbSubject, *cbBody, *cbHeader;
    QCheckBox *cbMarked, *cbAttach, *cbUnRead;
    QCheckBox *chkFrom, *chkTo;
    QDateEdit *DTP_From, *DTP_To;
    QComboBox *cbHighlight;
    QComboBox *cbFolder;
    QCheckBox *cbFolderSelect;
    QPushButton *spFolder;
    QPushButton *btnStart, *btnNewSearch, *btnBreak, *btnHelp;
    QProgressBar *progress;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillLabels();
    TSearchCriteria criteria() const;
    void startFind();

    TAdvancedSearch m_search;
    QTimer *m_timer;
};
