#pragma once
// The settings hub, content page 4 of the main window: a left list of the eight settings areas, task
// items on the page and its own ribbon; every action opens the dialog of its area. Dialogs of other
// parts of the program are reached through openers that those parts install.
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QListWidget;
class TToolbarPager;

// The areas of the hub in the order of its list.
enum class THubArea { Users = 0, Accounts, TextBlocks, Signatures, Rules, Templates, Options, Protocols };

class TfmXEMainSettings : public QWidget
{
    Q_OBJECT
public:
    explicit TfmXEMainSettings(QWidget *parent = nullptr);
    ~TfmXEMainSettings() override;

    // Account settings at the page (0 accounts, 1 signatures), through the accounts opener; code 654
    // follows an OK.
    void ShowAccountSettings(int page);
    void runArea(THubArea area);
    QAction *areaAction(THubArea area) const;

    QWidget *PanelLeft;
    QListWidget *AdvPL;
    TToolbarPager *MenuPager;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runEntry(int row);
    QAction *m_actions[8] = {};
};

// The hub page (one for the run), created on first use; docked into the containers when shown.
TfmXEMainSettings *SettingsHub();
// show false: only creates the page. Docks PanelLeft into navPanel, the pager into toolbarParent's
// layout and the page into clientPanel when they are not there yet, then shows the page.
TfmXEMainSettings *ShowSettingsHub(bool show, QWidget *clientPanel, QWidget *navPanel, QWidget *toolbarParent);
void FreeSettingsHub();

// Openers of dialogs that belong to other parts of the program; an area without an opener is
// disabled. The accounts opener gets the page (0 accounts, 1 signatures) and answers whether the
// dialog closed with OK.
using AccountSettingsOpener = std::function<bool(int page)>;
void SetAccountSettingsOpener(AccountSettingsOpener opener);
using SettingsDialogOpener = std::function<void(QWidget *parent)>;
void SetSettingsDialogOpener(THubArea area, SettingsDialogOpener opener);
