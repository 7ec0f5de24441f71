#pragma once
// "Filterregeln" (the rule list and the rule options), the rule wizard "Filterregel" and
// "Filterregeln sortieren". They change "Rules.da1" only through RuleFiles.h.
#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

class TfmXEDialogRuleAdd : public QDialog
{
    Q_OBJECT
public:
    // recordNo -2 (or any number below 1) for a new rule.
    TfmXEDialogRuleAdd(int recordNo, bool enabled, const QString &presetText = QString(), QWidget *owner = nullptr);

    enum Page { PageText, PageCondition, PageAction, PageConfirm };
    void setPage(int page);
    int page() const;
    void next();
    void back();
    // Checks and saves; false (with the message shown and its page chosen) when something is missing.
    bool finish();
    int kind() const;   // the rgFilter item, 5 for "Oder...", -1 for none
    int action() const; // the rgAction item

    QStackedWidget *AdvOP;
    QLineEdit *eFilter;
    QListWidget *lbFilter;
    QPushButton *bInsert;
    QPushButton *bChange;
    QPushButton *bRemove;
    QPushButton *bImport;
    QPushButton *bSaveAs;
    QButtonGroup *rgFilter;
    QLineEdit *eSize;
    QRadioButton *rgfilterEigene;
    QButtonGroup *rgAction;
    QLineEdit *eOrdner;
    QPushButton *spOrdner;
    QPushButton *bBack;
    QPushButton *bNext;
    QPushButton *bFinish;
    QPushButton *bCancel;
    QString FolderName; // the chosen folder's stored name; the field shows it in the interface language
    QString FolderFile;

private:
    void insertText();
    void conditionChanged();
    void actionChanged();
    void pickFolder();
    void updateButtons();
    void load();
    bool canLeave(int from) const;
    int m_recordNo;
    bool m_enabled;
};

class TfmXEDialogRulesSort : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogRulesSort(QWidget *owner = nullptr);
    QListWidget *lb;
    QPushButton *bUp;
    QPushButton *bDown;
    QPushButton *bOk;
    QPushButton *bCancel;
    void moveSelected(int step);
    void accept() override;

private:
    void updateButtons();
};

class TfmXESettingsRules : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsRules(QWidget *owner = nullptr);

    void FillList();
    void NewRule();
    void EditRule();
    void DeleteRules();
    void SortRules();
    // Stores the options and the check states (also when the window closes).
    void StoreSettings();

    QTreeWidget *lvRules;
    QCheckBox *cbDoFilter;
    QCheckBox *cbDoFilterProt;
    QCheckBox *cbWhiteListWithAddrBook;
    QCheckBox *cbDoFilterJunkList;
    QGroupBox *rgDoRulesJunkDeleteOnServer;
    QRadioButton *rbJunkToTrash;
    QRadioButton *rbJunkDeleteOnServer;
    QPushButton *cNeu;
    QPushButton *cProperty;
    QPushButton *cDelete;
    QPushButton *cSort;
    QPushButton *cPrint;
    QPushButton *cProtocol;
    QPushButton *cPropertyWhiteList;
    QPushButton *cPropertyJunkList;
    QPushButton *chelp;
    QPushButton *bClose;

    // The page's topic in the online help.
    static constexpr int HelpContext = 4070;

    // Set by the shell: prints an HTML text; shows a text file in a window of owner's (so that it can be
    // used while owner is modal).
    static std::function<void(const QString &html)> PrintHtml;
    static std::function<void(QWidget *owner, const QString &path)> ShowTextFile;

protected:
    void done(int result) override;

private:
    void updateButtons();
    void writeChecks();
    void print();
    bool m_stored = false;
};
