/*
 * Runs the address book page: one contact model feeds a card view and a table view that share a
 * selection, while group panels, ribbon and menu act on it. Commands change AddrDataBase by record
 * id and then ask for a new fill through XML_ReadAddresses; when the model reports the rows,
 * onFilled rebuilds the groups, orders the cards and selects a contact that a search has found.
 * Sort settings and the choice between own and global book live in the shared States and are also
 * written as options. ShowContactsWindow creates the page on first use and docks it and its group
 * panel into the shell.
 */
#include "contacts/page/TfmMainContacts8.h"

#include "contacts/AddrDialogs.h"
#include "contacts/ContactFill.h"
#include "contacts/ContactGroups.h"
#include "contacts/ContactPrint.h"
#include "contacts/TfmXEDialogvCard.h"
#include "contacts/page/ContactCards.h"
#include "contacts/page/ContactDialogs.h"
#include "contacts/page/ContactEditor.h"
#include "contacts/online/TfmXESyncOnlineContacts.h"
#include "platform/IniFile.h"
#include "platform/OnlineAuth.h"
#include "core/OnlineHelp.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor. ShowContactsWindow tests it to decide
// whether a page has to be created.
TfmMainContacts8 *fmMainContacts8 = nullptr;

namespace {

// The function-local static is built on first use, so a handler can be set before a page exists
// and stays in place when a page is destroyed.
std::function<void(const QString &)> &newMailHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// One direction serves both the list and the cards: SortAddrDirection true means ascending.
Qt::SortOrder sortOrder()
{
    return States.SortAddrDirection ? Qt::AscendingOrder : Qt::DescendingOrder;
}

} // namespace

// A second call replaces the earlier handler. With an empty function cNewMail stays clickable but
// does nothing, because it tests the handler before calling it.
void TfmMainContacts8::setNewMailHandler(std::function<void(const QString &)> handler)
{
    newMailHandler() = std::move(handler);
}

TfmMainContacts8::TfmMainContacts8(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmMainContacts8"));
    setWindowTitle(QStringLiteral("Kontakte"));
    // Comes first because the rest of the constructor opens AddrDataBase and the model is filled
    // from the book.
    EnsureAddressBook();
    // ShowContactsWindow discards the result of new and reads this pointer on the next line, so it
    // has to be set in here.
    fmMainContacts8 = this;

    Model = new TContactListModel(TContactLayout::PageList, this);
    Model->setIcons(QIcon(ContactGlyph(false, 16)), QIcon(ContactGlyph(true, 16)));
    // Fills do not return their rows to the caller. What depends on the new rows belongs in
    // onFilled, not after a call to XML_ReadAddresses.
    connect(Model, &TContactListModel::filled, this, &TfmMainContacts8::onFilled);

    // Left panel: the shell docks it into the navigation column.
    PanelLeft = new QWidget;
    // The panel is created without a parent and may be given one outside the page, so Qt does not
    // free it with the page. The destructor deletes it through this second reference.
    m_panel = PanelLeft;
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto *left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    tvGruppe = new QTreeWidget(PanelLeft);
    tvGruppe->setObjectName(QStringLiteral("tvGruppe"));
    tvGruppe->setHeaderHidden(true);
    tvGruppe->setAcceptDrops(true);
    // Drag and drop events reach the viewport of an item view, not the view itself, so the filter
    // sits there. The filter on the views further down is for the Enter key.
    tvGruppe->viewport()->installEventFilter(this);
    AdvPL = new QListWidget(PanelLeft);
    AdvPL->setObjectName(QStringLiteral("AdvPL"));
    AdvPL->setAcceptDrops(true);
    AdvPL->viewport()->installEventFilter(this);
    left->addWidget(tvGruppe);
    left->addWidget(AdvPL);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Has to run before the views are set up: it creates the actions that are added to them below,
    // and updateActions uses them too.
    buildRibbon();
    column->addWidget(MenuPager);

    pcList = new QTabWidget(this);
    pcList->setObjectName(QStringLiteral("pcList"));
    pcList->setTabPosition(QTabWidget::South);

    auto *cardPage = new QWidget;
    cardPage->setObjectName(QStringLiteral("TSCardList"));
    auto *cardColumn = new QVBoxLayout(cardPage);
    cardColumn->setContentsMargins(2, 2, 2, 2);
    auto *sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(QStringLiteral("Sortieren nach"), cardPage));
    AdvCBSort = new QComboBox(cardPage);
    AdvCBSort->setObjectName(QStringLiteral("AdvCBSort"));
    AdvCBSort->addItems({QStringLiteral("Anzeige"), QStringLiteral("Telefon"), QStringLiteral("Mobile")});
    // Only 0 to 2 name a sort field. Any other stored value, such as 7, falls back to the first
    // entry.
    AdvCBSort->setCurrentIndex(States.SortContactsCardList >= 0 && States.SortContactsCardList < 3 ? States.SortContactsCardList : 0);
    // These two become entries 3 and 4 and choose a direction, not a field. cardSortChanged tells
    // them apart by their text, so a changed caption must be changed there as well.
    AdvCBSort->addItems({QStringLiteral("A-Z"), QStringLiteral("Z-A")});
    sortRow->addWidget(AdvCBSort);
    sortRow->addStretch();
    cardColumn->addLayout(sortRow);
    CLAddresses = new QListView(cardPage);
    CLAddresses->setObjectName(QStringLiteral("CLAddresses"));
    CLAddresses->setViewMode(QListView::IconMode);
    CLAddresses->setFlow(QListView::LeftToRight);
    CLAddresses->setWrapping(true);
    CLAddresses->setResizeMode(QListView::Adjust);
    CLAddresses->setMovement(QListView::Static);
    CLAddresses->setUniformItemSizes(true);
    CLAddresses->setSpacing(2);
    // The grid cell is 4 pixels wider and higher than a card, which leaves a gap between
    // neighbours.
    CLAddresses->setGridSize(TContactCardDelegate::cardSize() + QSize(4, 4));
    CLAddresses->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CLAddresses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CLAddresses->setDragEnabled(true);
    CLAddresses->setDragDropMode(QAbstractItemView::DragOnly);
    CLAddresses->setModel(Model);
    CardDelegate = new TContactCardDelegate(CLAddresses);
    CLAddresses->setItemDelegate(CardDelegate);
    cardColumn->addWidget(CLAddresses, 1);
    pcList->addTab(cardPage, QStringLiteral("Karte"));

    lvAddresses = new QTreeView;
    lvAddresses->setObjectName(QStringLiteral("lvAddresses"));
    lvAddresses->setRootIsDecorated(false);
    lvAddresses->setUniformRowHeights(true);
    lvAddresses->setAllColumnsShowFocus(true);
    lvAddresses->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAddresses->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAddresses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAddresses->setDragEnabled(true);
    lvAddresses->setDragDropMode(QAbstractItemView::DragOnly);
    lvAddresses->setModel(Model);
    // Both views show the same rows and share one selection.
    CLAddresses->setSelectionModel(lvAddresses->selectionModel());
    // Starting widths for columns 0 to 7. They are set before the columns are bound below and
    // before the save timer is connected, so they do not start a save.
    const int widths[] = {150, 150, 120, 200, 110, 110, 130, 130};
    for (int i = 0; i < 8; ++i)
        lvAddresses->header()->resizeSection(i, widths[i]);
    lvAddresses->header()->setSectionsClickable(true);
    lvAddresses->header()->setSortIndicatorShown(true);
    lvAddresses->header()->setSortIndicator(States.SortAddrColumn, sortOrder());
    FitColumnTitles(lvAddresses->header());
    // Called with false at the start; the save timer and the column dialog call it with true once
    // the user has changed something.
    BindListViewColumns(lvAddresses, QStringLiteral("ContactColumns"), false);
    pcList->addTab(lvAddresses, QStringLiteral("Liste"));
    column->addWidget(pcList, 1);

    // Both views take the same action objects, so a command disabled in updateActions is greyed in
    // either context menu. With ActionsContextMenu Qt builds the menu from this list in this
    // order.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(CLAddresses), static_cast<QAbstractItemView *>(lvAddresses)}) {
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        view->addActions({cNeu, cProperty, cDelete, cNewMail, cCopyAdress, cGroups, cAddrCopy, cAddrMove, cShowProperty,
                          cSelectAll});
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            if (!i.isValid())
                return;
            // A distribution list has its own editor; editSelected is for a single contact. The
            // clicked row decides here, while the ribbon's cProperty asks currentIsList.
            Model->isListAt(i.row()) ? editList(false) : editSelected();
        });
    }

    // Dragging a column edge sends a stream of resize signals. Each one restarts the 300 ms, so
    // the widths are stored once, after the last movement.
    m_columnSave = new QTimer(this);
    m_columnSave->setSingleShot(true);
    m_columnSave->setInterval(300);
    connect(m_columnSave, &QTimer::timeout, this, [this] { BindListViewColumns(lvAddresses, QStringLiteral("ContactColumns"), true); });
    // start has several overloads; qOverload<>() picks the one without arguments, so the section
    // sizes carried by the signal are not taken for an interval.
    connect(lvAddresses->header(), &QHeaderView::sectionResized, m_columnSave, qOverload<>(&QTimer::start));
    connect(lvAddresses->header(), &QHeaderView::sectionClicked, this, &TfmMainContacts8::headerClicked);
    connect(AdvCBSort, &QComboBox::activated, this, &TfmMainContacts8::cardSortChanged);
    // Also runs when the user clicks a tab. setCardPage blocks the signals of pcList while it sets
    // the index, so this does not call itself again.
    connect(pcList, &QTabWidget::currentChanged, this, [this] { setCardPage(pcList->currentIndex() == 0); });
    // itemClicked comes only from the user. Setting the current item in the other panel does not
    // raise it, so the two panels can follow each other without a loop.
    connect(tvGruppe, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QString text = groupOf(item);
        if (QListWidgetItem *same = cardGroupItem(text))
            AdvPL->setCurrentItem(same);
        // The entry for all groups is passed on as an empty group name, which is how the fill code
        // spells "no filter".
        XML_ReadAddresses(IsAllGroups(text) ? QString() : text, true);
    });
    // A click on the card side goes through SelectGroup, which moves the tree along and then
    // fills.
    connect(AdvPL, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { SelectGroup(groupOf(item)); });
    connect(lvAddresses->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmMainContacts8::updateActions);
    connect(lvAddresses->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmMainContacts8::updateActions);
    connect(qApp, &QApplication::focusChanged, this, [this] { updateActions(); });
    // Views and combo box may use Enter themselves before the page sees it. The filter lets
    // newOnEnter have the key first.
    for (QWidget *w : std::initializer_list<QWidget *>{tvGruppe, AdvPL, lvAddresses, CLAddresses, AdvCBSort})
        w->installEventFilter(this);

    // The page starts on the cards. The call also hides the group tree, because each page has its
    // own group panel.
    setCardPage(true);
    // Brings caption and check marks in line with the stored choice. It does not attach a book
    // file; switchBook does that.
    SetGlobalBook(States.GlobalAddressBook);
    AddrDataBase->Open();
    updateActions();
}

TfmMainContacts8::~TfmMainContacts8()
{
    // Focus moves while the children go: no updates into actions being freed.
    disconnect(qApp, nullptr, this, nullptr);
    // The tree may be gone already (it is docked elsewhere): the group shown is the model's.
    const QString stored = Model->group();
    // Writes the option only when the group differs from the stored one.
    if (stored != States.ContactGroup) {
        States.ContactGroup = stored;
        WriteContactOption(QStringLiteral("Contact Group"), stored);
    }
    // If another page has registered itself in the meantime, its pointer is left alone.
    if (fmMainContacts8 == this)
        fmMainContacts8 = nullptr;
    delete m_panel.data(); // docked elsewhere; it goes with the page
}

// Creates the actions, spreads them over the ribbon pages and connects them. Several handlers use
// views that do not exist yet; that works because they look them up when triggered, not here.
void TfmMainContacts8::buildRibbon()
{
    MenuPager = new QTabWidget(this);
    MenuPager->setObjectName(QStringLiteral("MenuPager"));
    MenuPager->setDocumentMode(true);
    MenuPager->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // SP_CustomBase stands for "no icon" here. The target is passed by reference, so the member
    // pointer is set in the same step that names the action.
    auto action = [this](QAction *&target, const char *name, const QString &caption, const QString &hint,
                         QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        target = new QAction(caption, this);
        target->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            target->setToolTip(hint);
        if (icon != QStyle::SP_CustomBase)
            target->setIcon(style()->standardIcon(icon));
        // A shortcut works only for an action that belongs to a widget. Adding it to the page lets
        // Ctrl+N work while any child of the page has the focus.
        addAction(target);
    };
    action(cNeu, "cNeu", QStringLiteral("Neu"), QStringLiteral("Neuer Eintrag"), QStyle::SP_FileIcon);
    action(cProperty, "cProperty", QStringLiteral("Bearbeiten"), QStringLiteral("Eintrag bearbeiten"), QStyle::SP_FileDialogDetailedView);
    action(cDelete, "cDelete", QStringLiteral("Löschen"), QStringLiteral("Eintrag löschen"), QStyle::SP_TrashIcon);
    action(cSearch, "cSearch", QStringLiteral("Suchen"), QStringLiteral("Adressbucheintrag suchen"), QStyle::SP_FileDialogContentsView);
    action(cSelectAll, "cSelectAll", QStringLiteral("Alles auswählen"), {});
    action(cCopyAdress, "cCopyAdress", QStringLiteral("In Zwischenablage kopieren"), {});
    action(cExport, "cExport", QStringLiteral("Exportieren "), {}, QStyle::SP_DialogSaveButton);
    action(cImportCVS, "cImportCVS", QStringLiteral("Importieren"), {}, QStyle::SP_DialogOpenButton);
    action(cImportvCard, "cImportvCard", QStringLiteral("Visitenkarte importieren"), {}, QStyle::SP_FileLinkIcon);
    action(cImportOutlook, "cImportOutlook", QStringLiteral("Outlook Kontakte"), {}, QStyle::SP_DriveNetIcon);
    action(cPrint, "cPrint", QStringLiteral("Drucken"), {}, QStyle::SP_FileDialogListView);
    action(cPrintPreview, "cPrintPreview", QStringLiteral("Vorschau"), {}, QStyle::SP_FileDialogInfoView);
    action(cAddrCopy, "cAddrCopy", QStringLiteral("In Gruppe kopieren"), {}, QStyle::SP_DialogApplyButton);
    action(cAddrMove, "cAddrMove", QStringLiteral("In Gruppe verschieben"), {}, QStyle::SP_ArrowRight);
    action(cBookOwn, "cBookOwn", QStringLiteral("Eigenes Adressbuch"), {}, QStyle::SP_DirHomeIcon);
    action(cBookGlobal, "cBookGlobal", QStringLiteral("Globales Adressbuch"), {}, QStyle::SP_DriveNetIcon);
    action(cGroups, "cGroups", QStringLiteral("Gruppen"), QStringLiteral("Adresse Gruppen zuordnen"), QStyle::SP_DirIcon);
    action(cNeuAddrList, "cNeuAddrList", QStringLiteral("Neue Liste"), QStringLiteral("Neu Verteilerliste"), QStyle::SP_FileDialogNewFolder);
    action(cPropertyAddrList, "cPropertyAddrList", QStringLiteral("Bearbeiten"), QStringLiteral("Bearbeiten Verteilerliste"),
           QStyle::SP_FileDialogDetailedView);
    action(cShowProperty, "cShowProperty", QStringLiteral("Eigenschaften"), QStringLiteral("Adresse Eigenschaften"),
           QStyle::SP_MessageBoxInformation);
    action(aViewStyle, "aViewStyle", QStringLiteral("Ansicht ändern"), {}, QStyle::SP_FileDialogListView);
    action(aEditColumns, "aEditColumns", QStringLiteral("Spalten editieren"), {}, QStyle::SP_FileDialogDetailedView);
    action(cNewMail, "cNewMail", QStringLiteral("Neue Mail"), QStringLiteral("Neue Mail an den Kontakt"), QStyle::SP_MessageBoxQuestion);
    action(cHelp, "cHelp", QStringLiteral("Hilfe Online"), {}, QStyle::SP_DialogHelpButton);
    action(aPreviewHelpFAQ, "aPreviewHelpFAQ", QStringLiteral("FAQ"), {}, QStyle::SP_DialogHelpButton);
    action(cSyncGoogleContacts, "cSyncGoogleContacts", QStringLiteral("Google Kontakte"), {}, QStyle::SP_DriveNetIcon);
    action(cSyncLiveContacts, "cSyncLiveContacts", QStringLiteral("Windows Live Kontakte"), {}, QStyle::SP_DriveNetIcon);
    action(cSyncFaceBookContacts, "cSyncFaceBookContacts", QStringLiteral("Facebook Kontakte"), {}, QStyle::SP_DriveNetIcon);
    // Checkable only to mark the book in use. SetGlobalBook sets both marks, and updateActions
    // leaves only the other book clickable.
    cBookOwn->setCheckable(true);
    cBookGlobal->setCheckable(true);
    cDelete->setShortcut(QKeySequence::Delete);
    // Limits the key to the page and its children, so that Delete in another part of the main
    // window is not taken for a contact command.
    cDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cNeu->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    cNeu->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cSelectAll->setShortcut(QKeySequence::SelectAll);
    cSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The name given to the bar is more than a label: buildMainMenu derives the submenu's object
    // name from it and recognises the "Import" page by it.
    auto page = [this](const char *name, const QString &caption, const QList<QAction *> &actions) {
        auto *bar = new QToolBar(MenuPager);
        bar->setObjectName(QLatin1String(name));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setIconSize(QSize(24, 24));
        bar->addActions(actions);
        MenuPager->addTab(bar, caption);
    };
    page("Datei", QStringLiteral("Datei"), {cPrint, cPrintPreview, cExport});
    page("Start", QStringLiteral("Start"), {cNeu, cProperty, cDelete, cNewMail, cSearch, cNeuAddrList, cPropertyAddrList});
    page("Kontakt", QStringLiteral("Kontakt"), {cGroups, cAddrCopy, cAddrMove, cCopyAdress, cShowProperty});
    page("Ansicht", QStringLiteral("Ansicht"), {aViewStyle, aEditColumns, cBookOwn, cBookGlobal});
    // Facebook has no ribbon button; the command is in the page's menu.
    page("Import", QStringLiteral("Import"), {cImportCVS, cImportvCard, cImportOutlook, cSyncGoogleContacts, cSyncLiveContacts});
    page("Extra", QStringLiteral("Extra"), {cHelp, aPreviewHelpFAQ});
    // Index 1 is the "Start" page, the second one added above.
    MenuPager->setCurrentIndex(1);

    connect(cNeu, &QAction::triggered, this, [this] { AddContactFromAddress(nullptr); });
    // The choice is made at the time of the click from the current row: a distribution list opens
    // the list editor, anything else the contact editor.
    connect(cProperty, &QAction::triggered, this, [this] { currentIsList() ? editList(false) : editSelected(); });
    connect(cDelete, &QAction::triggered, this, &TfmMainContacts8::DeleteSelected);
    connect(cSearch, &QAction::triggered, this, &TfmMainContacts8::cSearchExecute);
    // The views share one selection but select differently: the cards take only the first cell of
    // a row, the list the whole row. So the visible view has to do it.
    connect(cSelectAll, &QAction::triggered, this, [this] { cardPage() ? CLAddresses->selectAll() : lvAddresses->selectAll(); });
    connect(cCopyAdress, &QAction::triggered, this, [this] {
        // currentId gives 0 when nothing is selected; the row is tested before it is used.
        const int r = Model->rowOfId(currentId());
        // The first address: the list's address column runs several addresses together, which no mail
        // field would read as one recipient.
        if (r >= 0)
            QGuiApplication::clipboard()->setText(JoinNameAddress(Model->captionAt(r), Model->row(r).address));
    });
    connect(cExport, &QAction::triggered, this, [this] {
        TfmXEDialogAddrExport dialog(groups(), this);
        dialog.exec();
    });
    connect(cImportCVS, &QAction::triggered, this, [this] {
        // A completed import may have touched several groups, so the refill shows all of them.
        TfmXEDialogAddrImport dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            XML_ReadAddresses({}, true);
    });
    connect(cImportOutlook, &QAction::triggered, this, [this] {
        TfmXEDialogContactsImportOutLook dialog(this);
        dialog.exec();
        // Refills in either case: after an import with the group "OutLook", otherwise with all
        // contacts. If that group turns out to hold no rows and is not listed, onFilled falls back
        // to all.
        XML_ReadAddresses(dialog.Imported ? QStringLiteral("OutLook") : QString(), true);
    });
    connect(cImportvCard, &QAction::triggered, this, &TfmMainContacts8::importVCards);
    for (auto [a, service] : {std::pair{cSyncGoogleContacts, TOnlineContactService::Google},
                              std::pair{cSyncLiveContacts, TOnlineContactService::Live},
                              std::pair{cSyncFaceBookContacts, TOnlineContactService::Facebook}}) {
        // A service not set up for this installation leaves its action off, saying why.
        if (!TfmXESyncOnlineContacts::serviceConfigured(service)) {
            a->setEnabled(false);
            a->setToolTip(Platform::onlineNotConfiguredText());
            a->setStatusTip(Platform::onlineNotConfiguredText());
        }
        // Connected even when the action is off; syncOnlineContacts tests the configuration again.
        // The capture is written as service = service because a structured binding cannot be
        // captured by its plain name before C++20.
        connect(a, &QAction::triggered, this, [this, service = service] { syncOnlineContacts(int(service)); });
    }
    connect(cPrint, &QAction::triggered, this, [this] { printTable(false); });
    connect(cPrintPreview, &QAction::triggered, this, [this] { printTable(true); });
    connect(cAddrCopy, &QAction::triggered, this, [this] { CopyMove(true); });
    connect(cAddrMove, &QAction::triggered, this, [this] { CopyMove(false); });
    connect(cBookOwn, &QAction::triggered, this, [this] { switchBook(false); });
    connect(cBookGlobal, &QAction::triggered, this, [this] { switchBook(true); });
    connect(cGroups, &QAction::triggered, this, &TfmMainContacts8::groupsOfContact);
    connect(cNeuAddrList, &QAction::triggered, this, [this] { editList(true); });
    connect(cPropertyAddrList, &QAction::triggered, this, [this] { editList(false); });
    connect(cShowProperty, &QAction::triggered, this, [this] {
        // Zero means that no contact is chosen.
        if (const qint32 id = currentId(); id > 0)
            ShowContactProperties(id, groups(), this);
    });
    connect(aViewStyle, &QAction::triggered, this, [this] { setCardPage(!cardPage()); });
    connect(aEditColumns, &QAction::triggered, this, [this] {
        if (ShowColumnsDialog(lvAddresses, this))
            BindListViewColumns(lvAddresses, QStringLiteral("ContactColumns"), true);
    });
    // Collects the recipients of the whole selection into one mail. Rows without an address are
    // passed over, and if none is left the handler is not called.
    connect(cNewMail, &QAction::triggered, this, [this] {
        MailAddressList to;
        for (qint32 id : selectedIds()) {
            const int r = Model->rowOfId(id);
            if (r < 0 || Model->row(r).address.isEmpty())
                continue;
            const TContactRow &row = Model->row(r);
            // A list row keeps its members in one address text, so it is split into single
            // recipients. One contact plus a list of three members gives four recipients.
            if (row.isList)
                to += ParseAddressList(row.address);
            else
                to.append({row.name, row.address});
        }
        if (!to.isEmpty() && newMailHandler())
            newMailHandler()(FormatAddressList(to));
    });
    connect(cHelp, &QAction::triggered, this, [this] { ShowHelpTopic(HelpContext, this); });
    connect(aPreviewHelpFAQ, &QAction::triggered, this, [] { Services().mainCommand(650, 653, false); });
    // Comes last because the menu is built from the finished ribbon pages.
    buildMainMenu();
}

void TfmMainContacts8::buildMainMenu()
{
    // The ribbon's pages as submenus, in the ribbon's order; "Import" also holds Facebook.
    PMMainMenu = new QMenu(this);
    PMMainMenu->setObjectName(QStringLiteral("PMMainMenu"));
    for (int i = 0; i < MenuPager->count(); ++i) {
        auto *bar = qobject_cast<QToolBar *>(MenuPager->widget(i));
        if (!bar)
            continue;
        QMenu *sub = PMMainMenu->addMenu(MenuPager->tabText(i));
        sub->setObjectName(QStringLiteral("PMMain") + bar->objectName());
        // The submenu shares the action objects with the ribbon, so enabling, check marks and
        // captions need to be set only once.
        sub->addActions(bar->actions());
        if (bar->objectName() == QLatin1String("Import"))
            sub->addAction(cSyncFaceBookContacts);
    }
    // The tab row's right corner: "Menü" and the "?" of "Hilfe Online", then the arrow that folds the
    // ribbon; a click on a tab unfolds it again. The left corner names the book in use.
    MainMenuButton = AddPagerCorner(MenuPager, PMMainMenu, cHelp);
    // The fold arrow goes into the corner that AddPagerCorner has set up. Without a corner widget
    // the button becomes a child of the pager instead, and without a layout it is not placed in
    // one.
    QWidget *corner = MenuPager->cornerWidget(Qt::TopRightCorner);
    PagerToggle = new QToolButton(corner ? corner : MenuPager);
    PagerToggle->setObjectName(QStringLiteral("PagerToggle"));
    PagerToggle->setAutoRaise(true);
    if (corner && corner->layout())
        corner->layout()->addWidget(PagerToggle);
    connect(PagerToggle, &QToolButton::clicked, this, [this] { SetRibbonExpanded(!m_ribbonExpanded, true); });
    // tabBarClicked also comes for the tab that is already current, where currentChanged would
    // stay silent. That lets a click on the same tab unfold the ribbon.
    connect(MenuPager->tabBar(), &QTabBar::tabBarClicked, this, [this] {
        if (!m_ribbonExpanded)
            SetRibbonExpanded(true, true);
    });
    BookCaption = new QLabel(MenuPager);
    BookCaption->setObjectName(QStringLiteral("BookCaption"));
    BookCaption->setContentsMargins(6, 0, 12, 0);
    MenuPager->setCornerWidget(BookCaption, Qt::TopLeftCorner);
    // Without an options file, or without a stored value, the ribbon starts unfolded. The second
    // argument is false so that reading the state does not write it back. PagerToggle has to exist
    // by now, because the call sets its arrow.
    SetRibbonExpanded(!OptionsIni || OptionsIni->readBool(QStringLiteral("ToolbarPagerExpanded"), objectName(), true), false);
}

// Folds or unfolds the ribbon by hiding the pages and cutting the pager down to its tab row. The
// flag store is true for a user's click and false for the state read at the start.
void TfmMainContacts8::SetRibbonExpanded(bool expanded, bool store)
{
    m_ribbonExpanded = expanded;
    // QTabWidget keeps its pages in an inner stacked widget. Only direct children are searched, so
    // a stack inside one of the pages cannot be hit by mistake.
    if (auto *stack = MenuPager->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        stack->setVisible(expanded);
    if (expanded) {
        // Folding uses setFixedHeight, which sets minimum and maximum together. Both have to be
        // released, or the ribbon would stay at the height of its tabs.
        MenuPager->setMinimumHeight(0);
        MenuPager->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        MenuPager->setFixedHeight(MenuPager->tabBar()->sizeHint().height());
    }
    PagerToggle->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    PagerToggle->setToolTip(expanded ? QStringLiteral("Menüband minimieren") : QStringLiteral("Menüband anzeigen"));
    if (store && OptionsIni) {
        OptionsIni->writeBool(QStringLiteral("ToolbarPagerExpanded"), objectName(), expanded);
        OptionsIni->updateFile();
    }
}

// Enter without Shift, Ctrl or Alt anywhere on the page (its lists and group panel too) starts a new
// contact, as the page's own keyboard way to "Neu".
bool TfmMainContacts8::newOnEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // While a fill is pending cNeu is disabled. The key still counts as handled then, so Enter
    // does nothing instead of reaching the view and acting on an item.
    if (cNeu->isEnabled())
        cNeu->trigger();
    return true;
}

// Sees the keys that the children have not used. For the lists and panels the event filter has
// already dealt with Enter.
void TfmMainContacts8::keyPressEvent(QKeyEvent *event)
{
    if (!newOnEnter(event))
        QWidget::keyPressEvent(event);
}

// ---- fills

void TfmMainContacts8::XML_ReadAddresses(const QString &group, bool sort)
{
    // Each fill of the page comes through here. The request is remembered because the rows arrive
    // later: onFilled needs the group to mark it in the panels and the sort flag to order the
    // cards.
    m_requestedGroup = IsAllGroups(group) ? QString() : group;
    m_sortedFill = sort;
    // Column -1 asks for the rows unsorted. The search uses this when it changes to another group.
    Model->requestFill(m_requestedGroup, sort ? States.SortAddrColumn : -1, sortOrder());
    updateActions(); // new, print, search and new list wait for the fill
}

// Second half of a fill, run when the model has its rows. cSearchExecute also calls it directly
// when the wanted rows are already loaded. The groups are rebuilt first, because the test after
// that reads them from the tree.
void TfmMainContacts8::onFilled()
{
    CardDelegate->clearPictures();
    rebuildGroups();
    // A group that has no rows any more has gone from the tree: show all instead.
    if (!m_requestedGroup.isEmpty() && Model->rowCount() == 0 && !groups().contains(m_requestedGroup, Qt::CaseInsensitive)) {
        // This cannot go round in circles: the new request has an empty group, so the test above
        // fails next time. A contact waiting to be selected is kept for that second fill.
        XML_ReadAddresses({}, true);
        return;
    }
    // The list's own sort column has no say over the cards: they follow "ContactsSortIndex".
    if (cardPage() && Model->rowCount() > 0 && m_sortedFill)
        Model->sortCards(States.ContactsSortIndex, sortOrder());
    // Holds the id a search has found, or -1 for none. It is cleared before use, so it works for
    // one fill only; an id that is not among the rows is dropped.
    if (m_selectAfterFill >= 0) {
        const int r = Model->rowOfId(m_selectAfterFill);
        m_selectAfterFill = -1;
        if (r >= 0) {
            const QModelIndex i = Model->index(r, 0);
            // The Rows flag selects the whole row. That includes the first cell, which is the one
            // the cards show, so the contact is marked in both views.
            lvAddresses->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            lvAddresses->scrollTo(i);
            CLAddresses->scrollTo(i);
        }
    }
    updateActions();
}

// Fills both group panels from the model with the same entries in the same order. Item 0 is the
// entry for all groups; groups() and changeEvent rely on that place.
void TfmMainContacts8::rebuildGroups()
{
    // Clearing and refilling would send change signals from half-built panels. The blockers lift
    // themselves on each return path.
    const QSignalBlocker b1(tvGruppe), b2(AdvPL);
    tvGruppe->clear();
    AdvPL->clear();
    const QStringList names = Model->groups();
    if (names.isEmpty() && Model->rowCount() == 0)
        return; // an empty book shows an empty tree
    // "(Alle)" is the program's own entry and follows the language; the groups are the person's names.
    auto *root = new QTreeWidgetItem(tvGruppe, {ShownText(AllGroupsText())});
    // The shown text may be translated, so the untranslated key is kept in UserRole. groupOf reads
    // that key, and comparisons go on working in any language.
    root->setData(0, Qt::UserRole, AllGroupsText());
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    auto *all = new QListWidgetItem(ShownText(AllGroupsText()), AdvPL);
    all->setData(Qt::UserRole, AllGroupsText());
    // Stays on the entry for all groups unless the requested group is found among the names below.
    QTreeWidgetItem *chosen = root;
    for (const QString &g : names) {
        auto *node = new QTreeWidgetItem(tvGruppe, {g});
        node->setData(0, Qt::UserRole, g);
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        auto *item = new QListWidgetItem(g, AdvPL);
        item->setData(Qt::UserRole, g);
        if (!m_requestedGroup.isEmpty() && NameOrder().same(g, m_requestedGroup))
            chosen = node;
    }
    tvGruppe->setCurrentItem(chosen);
    if (QListWidgetItem *same = cardGroupItem(groupOf(chosen)))
        AdvPL->setCurrentItem(same);
}

// A null item gives an empty name. That happens without a current item or when the mouse is over
// an empty part of the tree; callers treat the empty name as "no group".
QString TfmMainContacts8::groupOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString TfmMainContacts8::groupOf(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Finds the entry of the card panel for a group, ignoring case as SelectGroup does for the tree.
// Returns null while the panel is empty or the group is not in it.
QListWidgetItem *TfmMainContacts8::cardGroupItem(const QString &group) const
{
    for (int i = 0; i < AdvPL->count(); ++i)
        if (groupOf(AdvPL->item(i)).compare(group, Qt::CaseInsensitive) == 0)
            return AdvPL->item(i);
    return nullptr;
}

// Changes only the shown text of the first entry in each panel. The key in UserRole stays as it
// is, so the current group is still recognised after a change of language.
void TfmMainContacts8::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The program's own entry and the cards' labels in the language now in force.
    if (QTreeWidgetItem *root = tvGruppe->topLevelItemCount() ? tvGruppe->topLevelItem(0) : nullptr)
        root->setText(0, ShownText(AllGroupsText()));
    if (QListWidgetItem *all = AdvPL->count() ? AdvPL->item(0) : nullptr)
        all->setText(ShownText(AllGroupsText()));
    // Repaints the visible cards; no new fill is needed because the rows themselves have not
    // changed.
    CLAddresses->viewport()->update();
}

// Fills when contacts were changed elsewhere or when nothing is loaded. The test for a pending
// fill keeps a second request from being made while the first is under way. The flag is cleared
// before the request, so a change reported later counts again.
void TfmMainContacts8::EnsureAddressesLoaded()
{
    if (ContactsChanged) {
        ContactsChanged = false;
        XML_ReadAddresses({}, true);
    } else if (Model->rowCount() == 0 && !Model->fillPending()) {
        XML_ReadAddresses({}, true);
    }
}

// The names that the dialogs offer as groups. Counting from 1 leaves out the entry for all groups;
// before the tree is filled the names come from the model.
QStringList TfmMainContacts8::groups() const
{
    QStringList out;
    for (int i = 1; i < tvGruppe->topLevelItemCount(); ++i)
        out << groupOf(tvGruppe->topLevelItem(i));
    if (out.isEmpty())
        out = Model->groups();
    return out;
}

// Reads the panel that belongs to the visible page. The result can be the key of the entry for all
// groups, so a caller that refills has to test it with IsAllGroups.
QString TfmMainContacts8::selectedGroupText() const
{
    if (cardPage())
        return groupOf(AdvPL->currentItem());
    return groupOf(tvGruppe->currentItem());
}

// Setting the current item does not load anything, so the fill is requested here. A group that is
// not in the tree leaves display and rows untouched.
void TfmMainContacts8::SelectGroup(const QString &group)
{
    for (int i = 0; i < tvGruppe->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tvGruppe->topLevelItem(i);
        if (groupOf(node).compare(group, Qt::CaseInsensitive) == 0) {
            tvGruppe->setCurrentItem(node);
            XML_ReadAddresses(IsAllGroups(group) ? QString() : group, true);
            return;
        }
    }
}

// Index 0 is the "Karte" tab, the first one added in the constructor.
bool TfmMainContacts8::cardPage() const
{
    return pcList->currentIndex() == 0;
}

// Keeps tab, group panel and actions together: the cards go with the flat list AdvPL, the table
// with the tree tvGruppe.
void TfmMainContacts8::setCardPage(bool cards)
{
    const QSignalBlocker block(pcList);
    pcList->setCurrentIndex(cards ? 0 : 1);
    tvGruppe->setVisible(!cards);
    AdvPL->setVisible(cards);
    updateActions();
}

// ---- selection and enabling

// The card view selects a row by its first cell only, the list by whole rows: a row counts as chosen when
// any of its cells is selected.
static QList<int> chosenRows(const QItemSelectionModel *selection)
{
    // std::unique removes only neighbouring duplicates, hence the sort before it. Two selected
    // rows with two cells each may arrive as 4, 4, 2, 2 and leave as 2, 4.
    QList<int> rows;
    for (const QModelIndex &i : selection->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Gives record ids, not rows, in the order shown from top to bottom. Ids still fit after a refill
// or a new sort, while row numbers do not.
QList<qint32> TfmMainContacts8::selectedIds() const
{
    QList<qint32> ids;
    for (int row : chosenRows(lvAddresses->selectionModel()))
        ids << Model->idAt(row);
    if (ids.isEmpty() && currentId() > 0)
        ids << currentId();
    return ids;
}

// The contact that single commands act on: the current row if it is selected, otherwise the
// topmost selected row, otherwise 0.
qint32 TfmMainContacts8::currentId() const
{
    const QItemSelectionModel *selection = lvAddresses->selectionModel();
    const QModelIndex i = selection->currentIndex();
    // The current cell can be deselected, for instance by Ctrl+click, so being current is not
    // enough. Column 0 is tested because a card selects only that cell, while the current cell may
    // lie in another column.
    if (i.isValid() && selection->isSelected(i.siblingAtColumn(0)))
        return Model->idAt(i.row());
    const QList<int> rows = chosenRows(selection);
    return rows.isEmpty() ? 0 : Model->idAt(rows.first());
}

// False as well when nothing is chosen.
bool TfmMainContacts8::currentIsList() const
{
    const int r = Model->rowOfId(currentId());
    return r >= 0 && Model->isListAt(r);
}

// Sets the enabled state from three things: the chosen contact, a pending fill and the visible
// page. It is called again after each of them changes, so a new command needs its rule only here.
void TfmMainContacts8::updateActions()
{
    const bool chosen = currentId() > 0;
    const bool idle = !Model->fillPending();
    cProperty->setEnabled(chosen);
    for (QAction *a : {cDelete, cAddrCopy, cAddrMove, cGroups, cShowProperty, cCopyAdress, cNewMail})
        a->setEnabled(chosen);
    // Takes back part of the loop above: groups are assigned to single contacts, not to
    // distribution lists. The order matters, since the loop would otherwise enable the action for
    // a list too.
    cGroups->setEnabled(chosen && !currentIsList());
    cPropertyAddrList->setEnabled(chosen && currentIsList());
    // These wait for the rows: printing reads the model's rows directly, and the page refills
    // after a new entry is saved.
    for (QAction *a : {cNeu, cPrint, cPrintPreview, cSearch, cNeuAddrList})
        a->setEnabled(idle);
    // Only the book that is not in use can be chosen. A click on the checked one could otherwise
    // remove its check mark.
    cBookOwn->setEnabled(States.GlobalAddressBook);
    cBookGlobal->setEnabled(!States.GlobalAddressBook);
    aEditColumns->setEnabled(!cardPage());
}

// ---- commands

void TfmMainContacts8::AddContactFromAddress(const MailAddress *item)
{
    // An empty optional means that nothing has to be reloaded. Otherwise it names the group to
    // show, which may differ from the one on display.
    if (const std::optional<QString> group = EditNewContact(this, groups(), item))
        XML_ReadAddresses(*group, true);
}

// The id is taken before the dialog opens, so a change of selection does not change which contact
// is edited.
void TfmMainContacts8::editSelected()
{
    const qint32 id = currentId();
    if (id <= 0)
        return;
    if (const std::optional<QString> group = EditContact(this, id, groups()))
        XML_ReadAddresses(*group, true);
}

// Creates a distribution list or edits the current one with the same dialog. For an existing list
// the record is read first, and if it is not found no dialog appears.
void TfmMainContacts8::editList(bool isNew)
{
    const qint32 id = isNew ? 0 : currentId();
    std::optional<TAddrItem> item;
    if (!isNew) {
        item = FindContactById(AddrDataBase, id, true);
        if (!item)
            return;
    }
    TfmXEDialogAddrListAdd dialog(this);
    dialog.AddGroups(groups());
    if (item) {
        dialog.eListName->setText(item->FN);
        dialog.SetGroup(item->GROUP);
        // The members are stored as one address text in EMAIL1. It is split for the dialog here,
        // and MemberText supplies it again as one text when saving.
        dialog.SetMembers(ParseAddressList(item->EMAIL1));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString group = dialog.cbGruppe->currentText();
    if (isNew) {
        QString name = dialog.eListName->text().trimmed();
        TAddrItem list;
        list.GROUP = group;
        // Name and sort name are set to the same trimmed text, here and in the edit branch below.
        list.FN = list.SAVEAS = name;
        list.EMAIL1 = dialog.MemberText();
        // Marks the record as a distribution list and not a single contact.
        list.DLIST = 1;
        WriteContactRecord(AddrDataBase, &list, true, true);
    } else {
        // Reads the record again after the dialog. The fields not edited here then come from the
        // book as it is now, and a record that has gone in the meantime is not written.
        item = FindContactById(AddrDataBase, id, true);
        if (!item)
            return;
        item->GROUP = group;
        item->SAVEAS = item->FN = dialog.eListName->text().trimmed();
        item->EMAIL1 = dialog.MemberText();
        item->DLIST = 1;
        WriteContactRecord(AddrDataBase, &*item, true, false);
    }
    XML_ReadAddresses(group, true);
}

// The result tells whether the command was meant for the contact views. It is false when the focus
// is elsewhere, and true when it was handled, even if nothing was selected or the user answered
// no.
bool TfmMainContacts8::DeleteSelected()
{
    // The focus may sit on an inner widget of a view, such as its viewport, so descendants count
    // as well.
    QWidget *focus = QApplication::focusWidget();
    const bool inView = focus && (focus == lvAddresses || focus == CLAddresses || lvAddresses->isAncestorOf(focus)
                                  || CLAddresses->isAncestorOf(focus));
    if (!inView)
        return false;
    const QList<qint32> ids = selectedIds();
    if (ids.isEmpty())
        return true;
    const QString question = ids.size() == 1 ? QStringLiteral("Soll der markierte Eintrag gelöscht werden?")
                                             : QStringLiteral("Sollen die %1 markierten Einträge gelöscht werden?").arg(ids.size());
    if (NkDlg::Msg(question, MsgKind::Confirmation, mbYesNo, 0, this) != mrYes)
        return true;
    // The group on display is kept for the refill. If the last contact of that group was deleted,
    // onFilled finds it empty and shows all contacts.
    const QString group = selectedGroupText();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TDeleteResult result = DeleteContactsByIds(AddrDataBase, ids);
    QApplication::restoreOverrideCursor();
    // A failed write has been reported by the save itself; the lists show the book as it is.
    Q_UNUSED(result);
    XML_ReadAddresses(IsAllGroups(group) ? QString() : group, true);
    // Makes the next EnsureAddressesLoaded fill again instead of relying on the rows already
    // loaded.
    ContactsChanged = true;
    return true;
}

// Copies or moves the selection into a group picked by the user. The group on display is not
// offered as a target; with all groups shown, each of them is.
void TfmMainContacts8::CopyMove(bool copy)
{
    const QList<qint32> ids = selectedIds();
    if (ids.isEmpty())
        return;
    const QString current = selectedGroupText();
    QStringList candidates;
    for (const QString &g : groups())
        if (g != current)
            candidates << g;
    const QString target = SelectTargetGroup(candidates, this);
    if (target.isEmpty())
        return;
    // A count of 0 leaves the display as it is. Otherwise the page changes to the target group, so
    // the user sees the contacts where they now are.
    if (CopyContactsToGroup(AddrDataBase, ids, target, copy) > 0)
        XML_ReadAddresses(target, true);
}

// End of a drag onto a group panel. The contacts are moved, not copied: the last argument
// corresponds to copy in CopyMove.
void TfmMainContacts8::moveDropped(const QList<qint32> &ids, const QString &group)
{
    if (ids.isEmpty() || group.isEmpty())
        return;
    if (CopyContactsToGroup(AddrDataBase, ids, group, false) > 0)
        XML_ReadAddresses(group, true);
}

bool TfmMainContacts8::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == tvGruppe || watched == AdvPL || watched == lvAddresses || watched == CLAddresses || watched == AdvCBSort)
        && newOnEnter(event))
        return true;
    // The viewport tells which panel is under the mouse. Both answer in the same way and differ
    // only in how the item at that point is found.
    const bool tree = watched == tvGruppe->viewport(), list = watched == AdvPL->viewport();
    if (tree || list) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events derive from QDropEvent, so one cast gives access to position
            // and data for both.
            auto *e = static_cast<QDropEvent *>(event);
            const bool ours = e->mimeData()->hasFormat(TContactListModel::idMimeType());
            const bool onItem = tree ? tvGruppe->itemAt(e->position().toPoint()) != nullptr
                                     : AdvPL->itemAt(e->position().toPoint()) != nullptr;
            if (ours && onItem)
                e->acceptProposedAction();
            else
                e->ignore();
            // Stops the event here, so that the panel's own drag handling cannot overrule the
            // answer just given.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            // With no item under the mouse the name is empty, and moveDropped returns without
            // touching the book.
            const QString group = tree ? groupOf(tvGruppe->itemAt(e->position().toPoint()))
                                       : groupOf(AdvPL->itemAt(e->position().toPoint()));
            moveDropped(TContactListModel::idsFromMime(e->mimeData()), group);
            e->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmMainContacts8::groupsOfContact()
{
    const qint32 id = currentId();
    // Gives an empty optional both for no selection and for an id that is no longer in the book.
    const std::optional<TAddrItem> item = id > 0 ? FindContactById(AddrDataBase, id, false) : std::nullopt;
    if (!item)
        return;
    TfmXEDialogAddrBookGroup dialog(*item, groups(), this);
    if (dialog.exec() == QDialog::Accepted)
        XML_ReadAddresses({}, true);
}

void TfmMainContacts8::cSearchExecute()
{
    // The finder is created once and reused, with the page as parent. Values from the last search
    // are still in it, so group and result are set before each run.
    if (!fmXEDialogAddrBookFinder)
        fmXEDialogAddrBookFinder = new TfmXEDialogAddrBookFinder(this);
    TfmXEDialogAddrBookFinder *finder = fmXEDialogAddrBookFinder;
    const QString remembered = Model->group();
    finder->CurrentGroup = remembered;
    finder->FoundId = -1;
    if (finder->exec() != QDialog::Accepted || finder->FoundId < 0)
        return;
    // Set before the fill is requested, because onFilled picks it up from there.
    m_selectAfterFill = finder->FoundId;
    // Three cases: a hit in another group loads that group; a hit in the present group with no
    // fill pending is selected at once; with a fill pending nothing is called, since onFilled will
    // run when it ends.
    if (!NameOrder().same(finder->CurrentGroup, remembered))
        XML_ReadAddresses(finder->CurrentGroup, false);
    else if (!Model->fillPending())
        onFilled();
}

void TfmMainContacts8::headerClicked(int column)
{
    // Each click turns the direction round, also when the column changes. If column 2 is sorted
    // ascending, a click on column 4 sorts that one descending.
    States.SortAddrDirection = !States.SortAddrDirection;
    States.SortAddrColumn = column;
    WriteContactOption(QStringLiteral("Sort Addr Column"), column);
    lvAddresses->header()->setSortIndicator(column, sortOrder());
    ShowStatusText(0, QStringLiteral("Sortiert nach : %1").arg(Model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()),
                   false);
    // Sorts the rows already loaded. The cards use the same model and change their order as well.
    Model->sort(column, sortOrder());
    WriteContactOption(QStringLiteral("Sort Addr Direction"), States.SortAddrDirection);
}

// One combo box holds two choices, field and direction, and each leaves the other as it was.
// "Telefon" followed by "Z-A" sorts by index 1 in descending order.
void TfmMainContacts8::cardSortChanged(int index)
{
    const QString text = AdvCBSort->itemText(index);
    if (text == QLatin1String("A-Z") || text == QLatin1String("Z-A")) {
        States.SortAddrDirection = text == QLatin1String("A-Z");
        WriteContactOption(QStringLiteral("Sort Addr Direction"), States.SortAddrDirection);
    } else {
        States.ContactsSortIndex = index;
    }
    Model->sortCards(States.ContactsSortIndex, sortOrder());
    CLAddresses->setFocus();
}

void TfmMainContacts8::printTable(bool preview)
{
    // Prints the rows of the model, which means the group on display in its present order, not the
    // selection. Columns 1 to 4 have to match the four titles below.
    QList<QStringList> rows;
    for (const TContactRow &r : Model->rows())
        rows << QStringList{r.columns.value(1), r.columns.value(2), r.columns.value(3), r.columns.value(4)};
    const QStringList header{QStringLiteral("Name"), QStringLiteral("Adresse"), QStringLiteral("Telefon privat"),
                             QStringLiteral("Telefon geschäftlich")};
    QTextDocument document;
    document.setHtml(ContactsTableHtml(header, rows));
    QPrinter printer;
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        LocalizePrintPreview(&dialog);
        // The preview may ask for the pages more than once, for instance after a change of paper.
        // The document is captured by reference, which works because exec returns before it goes
        // out of scope.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&document](QPrinter *p) { document.print(p); });
        dialog.exec();
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            document.print(&printer);
    }
}

// Refills only when ViewVCardFile returns true, so otherwise group and selection stay as they are.
void TfmMainContacts8::OpenVCard(const QString &file)
{
    if (!ViewVCardFile(this, file))
        return;
    XML_ReadAddresses({}, true);
}

void TfmMainContacts8::syncOnlineContacts(int which)
{
    // The ribbon passes the service as a plain int, and this turns it back.
    const auto service = TOnlineContactService(which);
    if (!TfmXESyncOnlineContacts::serviceConfigured(service)) {
        Services().messageBox(Platform::onlineNotConfiguredText(), MsgKind::Warning, mbOK, 0, this);
        return;
    }
    if (service == TOnlineContactService::Facebook) {
        TfmXESyncOnlineContacts dialog(service, this);
        dialog.exec();
        if (dialog.Imported)
            XML_ReadAddresses(TfmXESyncOnlineContacts::groupOf(service), true);
        return;
    }
    // Google and Windows Live: "Verbinden" first (a sign-in may wait for the browser); the dialog is shown
    // only once that has connected it.
    if (m_onlineDialog) {
        // While the dialog is open a second command does nothing, so there is one sign-in and one
        // import at a time.
        if (m_onlineDialog->isVisible())
            return;
        m_onlineDialog->deleteLater(); // a sign-in left unfinished in the browser: asked anew
    }
    // Created on the heap because the sign-in can go on after this method has returned. Each way
    // out of the handlers below has to release it.
    auto *dialog = new TfmXESyncOnlineContacts(service, this);
    m_onlineDialog = dialog;
    // Connected before Connect is called, so that a result that comes at once is not missed.
    connect(dialog, &TfmXESyncOnlineContacts::connectFinished, this, [this, dialog, service](bool connected) {
        if (dialog->isVisible())
            return; // a later "Verbinden" inside the shown dialog
        if (!connected) {
            dialog->deleteLater();
            return;
        }
        // Connected only when the dialog is about to be shown. Its end then triggers the refill if
        // something was imported, and releases the dialog.
        connect(dialog, &QDialog::finished, this, [this, dialog, service] {
            if (dialog->Imported)
                XML_ReadAddresses(TfmXESyncOnlineContacts::groupOf(service), true);
            dialog->deleteLater();
        });
        // open returns at once, unlike exec, so the result has to be handled in the finished
        // signal above.
        dialog->open();
    });
    dialog->Connect();
}

void TfmMainContacts8::importVCards()
{
    TMyOpenDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("vCard (*.vcf)"));
    if (!States.PathInsertText.isEmpty())
        dialog.setDirectory(States.PathInsertText);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The files are shown one after the other, and the page is refilled once after the last
    // instead of after each.
    for (const QString &file : dialog.fileNames())
        ViewVCardFile(this, file);
    XML_ReadAddresses({}, true);
}

// Records and shows which book is in use, without changing the file. Caption, check marks and
// enabled actions are set together here, so they cannot disagree.
void TfmMainContacts8::SetGlobalBook(bool global)
{
    States.GlobalAddressBook = global;
    WriteContactOption(QStringLiteral("Global Address Book"), global);
    MenuPager->setWindowTitle(global ? QStringLiteral("Globales Adressbuch") : QStringLiteral("Adressbuch"));
    BookCaption->setText(MenuPager->windowTitle());
    cBookOwn->setChecked(!global);
    cBookGlobal->setChecked(global);
    updateActions();
}

// Changes the attached book file. On the first change to the global book it also creates that file
// and can fill it from the own book.
void TfmMainContacts8::switchBook(bool global)
{
    if (!global) {
        SetGlobalBook(false);
        // The open table belongs to the book being left, so it is closed before the other file is
        // attached.
        AddrDataBase->closeTable();
        AddrDataBase->attach(GetOwnContactsFile());
        XML_ReadAddresses({}, true);
        return;
    }
    // Has to be asked before anything is created. Once the file exists, the question about taking
    // over the addresses does not come again.
    const bool first = !QFileInfo::exists(GetGlobalContactsFile());
    bool take = false;
    if (first)
        take = NkDlg::Msg(QStringLiteral("Sollen die Adressen des eigenen Adressbuches in das globale Adressbuch übernommen werden?"),
                          MsgKind::Confirmation, mbYesNo, 0, this)
               == mrYes;
    // The contacts go through memory because one AddrDataBase serves both books: the own one has
    // to be read completely before the new file takes its place.
    QList<TAddrItem> own;
    if (take && AddrDataBase->openTable()) {
        // ReadContactRecord takes no row number; it reads where AddrDataBase->Row points, so Row
        // itself is the loop counter.
        for (AddrDataBase->Row = 0; AddrDataBase->Row < AddrDataBase->table().rowCount(); ++AddrDataBase->Row) {
            TAddrItem item;
            ReadContactRecord(AddrDataBase, item, false, false);
            own << item;
        }
        AddrDataBase->closeTable();
    }
    SetGlobalBook(true);
    if (first) {
        AddrDataBase->CreateNewFile(GetGlobalContactsFile());
        // If the user answered no, own is empty and the new global book starts without contacts.
        for (const TAddrItem &item : own)
            WriteContactRecord(AddrDataBase, &item, false, true);
        AddrDataBase->closeTable();
    }
    AddrDataBase->closeTable();
    AddrDataBase->attach(GetGlobalContactsFile());
    XML_ReadAddresses({}, true);
}

// Entry point for the shell. It returns the page, creating it on the first call, or null while the
// application is closing.
TfmMainContacts8 *ShowContactsWindow(bool show, QWidget *clientPanel, QWidget *navPanel)
{
    if (QCoreApplication::closingDown())
        return nullptr;
    EnsureAddressBook();
    if (!fmMainContacts8) {
        new TfmMainContacts8(clientPanel);
        fmMainContacts8->EnsureAddressesLoaded();
    }
    // With show false the page is created and starts loading but is neither docked nor displayed.
    if (!show)
        return fmMainContacts8;
    // Moves the page only when its parent differs. setParent hides a widget, so show has to come
    // after it.
    if (clientPanel && fmMainContacts8->parentWidget() != clientPanel)
        fmMainContacts8->setParent(clientPanel);
    if (navPanel && fmMainContacts8->PanelLeft->parentWidget() != navPanel)
        fmMainContacts8->PanelLeft->setParent(navPanel);
    fmMainContacts8->show();
    return fmMainContacts8;
}
