#pragma once
// The accounts in the main window: "Konten" (Extras) opens the account list, new IMAP accounts get
// their folder in the tree, the provider list that comes with the program is put into the data
// folder, a start without any account offers the wizard, and a changed account table (code 128) renews
// the menus that list the accounts.
#include <QObject>

class TfmBrisel;

class TAccountActions : public QObject
{
    Q_OBJECT
public:
    explicit TAccountActions(TfmBrisel *window); // a child of the window
    ~TAccountActions() override;

    // The account list window, shown and raised.
    static void ShowAccountList();
    // 1153/128: the IMAP accounts created meanwhile get their folder node (when they take part).
    static void CreatePendingImapAccountNodes();
    // 1153/128: the branch of an account that is POP3 now leaves the tree (its files stay).
    static void DropBranchesOfPop3Accounts(TfmBrisel *window);
    // 1151/672: the account's folder node, found or made below the tree's top, selected.
    static void EnsureAccountNode(const QString &accountName);

private:
    TfmBrisel *m_window;
};

// The provider list of the program, written into the data folder unless one is there.
void InstallProviderList();
// What main() does once the window shows: with no account at all, the wizard is offered.
void OfferAccountWizardAtStart(TfmBrisel *window);
