#pragma once
// "Kontakte": the address book's page in the main window. A group tree (list page) or group list (card
// page) on the left, the contacts of the chosen group as a table or as cards on the right (both views
// show one model, filled by queued fills), and a ribbon with the book's commands. Created once, on
// first use; the main window docks its left panel into the navigation column.
#include "core/TextHtml.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TContactCardDelegate;
class TContactListModel;

class TfmMainContacts8 : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMainContacts8(QWidget *parent = nullptr);
    // The page's topic in the online help.
    static constexpr int HelpContext = 2000;
    ~TfmMainContacts8() override;

    // Reloads list and cards for the group (empty or "(Alle)": all); runs after the caller returned.
    void XML_ReadAddresses(const QString &group, bool sort);
    void EnsureAddressesLoaded();
    // A new contact through the editor, pre-filled from the address when given.
    void AddContactFromAddress(const MailAddress *item);
    void cSearchExecute();
    void SelectGroup(const QString &group);
    void SetGlobalBook(bool global);
    bool DeleteSelected(); // false when neither view has the focus
    void CopyMove(bool copy);
    void updateActions();
    // Selected contact IDs of the shown page, in list order; the current one when none is selected.
    QList<qint32> selectedIds() const;
    qint32 currentId() const;
    bool currentIsList() const;
    // The groups of the book as the tree shows them (without "(Alle)").
    QStringList groups() const;
    bool cardPage() const;
    void setCardPage(bool cards);
    // Opens a vCard file (from disk or a message's attachment) and offers it for the book.
    void OpenVCard(const QString &file);

    QWidget *PanelLeft;
    QTreeWidget *tvGruppe;
    QListWidget *AdvPL;
    QTabWidget *pcList;
    QListView *CLAddresses;
    QTreeView *lvAddresses;
    QComboBox *AdvCBSort;
    QTabWidget *MenuPager;
    QToolButton *MainMenuButton; // "Menü": the ribbon's commands as a menu
    QToolButton *PagerToggle;    // folds the ribbon to its tab row and back
    QLabel *BookCaption;         // "Adressbuch" or "Globales Adressbuch"
    bool ribbonExpanded() const { return m_ribbonExpanded; }
    // Folds or unfolds the ribbon; a change by the user is kept in the options.
    void SetRibbonExpanded(bool expanded, bool store);
    QMenu *PMMainMenu;
    TContactListModel *Model;
    TContactCardDelegate *CardDelegate;

    QAction *cNeu, *cProperty, *cDelete, *cSearch, *cSelectAll, *cCopyAdress, *cExport, *cImportCVS, *cImportvCard,
        *cImportOutlook, *cPrint, *cPrintPreview, *cAddrCopy, *cAddrMove, *cBookOwn, *cBookGlobal, *cGroups,
        *cNeuAddrList, *cPropertyAddrList, *cShowProperty, *aViewStyle, *aEditColumns, *cNewMail, *cHelp,
        *aPreviewHelpFAQ, *cSyncGoogleContacts, *cSyncLiveContacts, *cSyncFaceBookContacts;

    // "Neue Mail": hands the recipient text to whoever opens the mail editor (the shell sets it).
    static void setNewMailHandler(std::function<void(const QString &to)> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The group an entry of the tree or the card list stands for (the entry shows it in the language).
    static QString groupOf(const QTreeWidgetItem *item);
    static QString groupOf(const QListWidgetItem *item);
    QListWidgetItem *cardGroupItem(const QString &group) const;
    bool m_ribbonExpanded = true;
    void buildRibbon();
    void buildMainMenu();
    bool newOnEnter(QEvent *event);
    void onFilled();
    void rebuildGroups();
    void headerClicked(int column);
    void cardSortChanged(int index);
    void editSelected();
    void editList(bool isNew);
    void groupsOfContact();
    void printTable(bool preview);
    void importVCards();
    void syncOnlineContacts(int service);
    void switchBook(bool global);
    void moveDropped(const QList<qint32> &ids, const QString &group);
    QString selectedGroupText() const;

    QString m_requestedGroup;
    bool m_sortedFill = false; // the cards follow the card sort box after a sorted fill
    qint32 m_selectAfterFill = -1;
    QTimer *m_columnSave;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_onlineDialog; // a Google or Windows Live dialog connecting or shown
};

extern TfmMainContacts8 *fmMainContacts8;

// The page: created (with the book) on first use. With show, docked into the containers given.
TfmMainContacts8 *ShowContactsWindow(bool show, QWidget *clientPanel = nullptr, QWidget *navPanel = nullptr);
