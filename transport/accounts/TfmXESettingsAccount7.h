#pragma once
// "Konteneinstellungen": the accounts of the account table with new (express or detailed), edit,
// delete, standard, leave-on-server, test, export and import, and the signatures per account. Rows
// carry their table index; every change is written to the accounts file at once and announced to the
// main window (1153/128), which rebuilds its account menus and makes the folders of new IMAP
// accounts. One instance, created on first use.
#include <QWidget>

#include <functional>

class QAction;
struct TKonto;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// Set when an IMAP account taking part in receiving was created, edited or imported here; the main
// window reads and clears it when it rebuilds its account menus.
extern bool NewImapAccountPending;

// Dialogs of other parts the window opens for an account (spam settings, business card, signature);
// an action without its dialog is not offered. Each returns true on OK.
struct TAccountListServices
{
    std::function<bool(const QString &accountName, QWidget *parent)> spamSettings;
    std::function<bool(const QString &accountName, QWidget *parent)> businessCard;
    std::function<bool(const QString &accountName, QWidget *parent)> editSignature;
};
TAccountListServices &AccountListServices();

class TfmXESettingsAccount7 : public QWidget
{
    Q_OBJECT
public:
    explicit TfmXESettingsAccount7(QWidget *parent = nullptr);
    ~TfmXESettingsAccount7() override;

    void FillAccountList();
    void RefreshAccounts(bool save);
    void SelectAccountByName(const QString &name);
    void FillSignatureList();

    // The handlers, as the actions run them.
    void NewExpress();
    void NewDetailed();
    void EditAccount();
    void DeleteAccount();
    void SetStandard();
    void ToggleLeaveOnServer();
    void TestAccount();
    void ExportAccount();
    void ImportAccount();
    void DeleteSignature();
    void UpdateActions();
    // The help context of the page shown ("Hilfe Online").
    int helpContext() const;

    QTabWidget *pcPages = nullptr;
    QLabel *lCaption = nullptr;
    QLabel *lHint = nullptr;
    QTreeWidget *lvAccounts = nullptr;
    QTreeWidget *lvSignature = nullptr;
    QToolBar *tbAccounts = nullptr;
    QToolBar *tbSignature = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &caption);
    QAction *action(const char *name) const;
    int selectedIndex() const; // the selected row's table index, -1 when none or stale
    void itemChanged(QTreeWidgetItem *item, int column);
    void importLineFormat(const QString &path);
    QString importedName(const QString &given) const;
    void announce();
    // After a change of the account: its connections take up the new settings.
    void announceChanged(const TKonto &account);
    bool m_filling = false;
};

// The window, created on first use and kept; null before.
extern TfmXESettingsAccount7 *fmXESettingsAccount7;
TfmXESettingsAccount7 *AccountListWindow();

// True at once when there are accounts (or the hint was switched off for this run); otherwise offers
// the wizard, runs it on Yes, and returns false: the caller does not go on.
bool CheckAccountsExist();
// The hint is on again (a new start, or tests).
void ResetAccountsHint();
