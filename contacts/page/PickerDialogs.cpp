/*
 * Builds three dialogs over the address book: one collects recipients into three target lists, one
 * picks a single match for a typed name, and one files addresses under checked groups. In the
 * first, showing the dialog runs Refill, which loads Book and the group combo; Move then copies
 * rows into a target list, while SetList and setAdress exchange those lists with the caller as
 * text. The chosen group and the sort order live in States, shared with the rest of the program,
 * and are also written as contact options. The second keeps its matches beside the tree rows and
 * hands its answer to CheckNames through Picked. The third takes its rows from FillGroups and
 * writes to the book when OK runs Store.
 */
#include "contacts/page/PickerDialogs.h"

#include "contacts/ContactFill.h"
#include "contacts/ContactGroups.h"
#include "contacts/page/ContactEditor.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"

#include "platform/FormSize.h"
#include "core/UnitMainIni.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The object name is more than a label here: the pop-up menus copy it from the button to the
// matching action. The parent owns the button.
QPushButton *pickerButton(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Passed by Move as a callback to AddPickedRecipients, so the code that merges the picks needs no
// knowledge of the dialog that owns the message.
void warnMissing(QWidget *owner)
{
    NkDlg::Msg(QStringLiteral("Die E-Mail-Adresse fehlt. Kein Eintrag."), MsgKind::Warning, mbOK, 0, owner);
}

} // namespace

// ---- "Empfänger auswählen"

TfmXEDialogAddrFromBook::TfmXEDialogAddrFromBook(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAddrFromBook"));
    setWindowTitle(QStringLiteral("Empfänger auswählen"));
    resize(820, 520);
    // The book is made ready here, but no rows are loaded yet: that waits for showEvent, so a
    // dialog that has not been shown has an empty list.
    EnsureAddressBook();
    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Suchen:"), this));
    eSearch = new QLineEdit(this);
    eSearch->setObjectName(QStringLiteral("eSearch"));
    top->addWidget(eSearch, 1);
    top->addWidget(new QLabel(QStringLiteral("Gruppe"), this));
    cbGruppe = new QComboBox(this);
    cbGruppe->setObjectName(QStringLiteral("cbGruppe"));
    KeepUntranslated(cbGruppe, "itemText"); // the person's group names; "(Alle)" is shown in the language
    top->addWidget(cbGruppe, 1);
    spGruppe = new QToolButton(this);
    spGruppe->setObjectName(QStringLiteral("spGruppe"));
    spGruppe->setCheckable(true);
    spGruppe->setText(QStringLiteral("Gruppe"));
    spGruppe->setToolTip(QStringLiteral("Auswählen: Gruppe in Empfänger übernehmen"));
    top->addWidget(spGruppe);
    grid->addLayout(top, 0, 0, 1, 3);

    lv0 = new QTreeView(this);
    lv0->setObjectName(QStringLiteral("lv0"));
    lv0->setRootIsDecorated(false);
    lv0->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv0->setSelectionBehavior(QAbstractItemView::SelectRows);
    Book = new TContactListModel(TContactLayout::Picker, this);
    // The model must be set before anything connects to lv0->selectionModel(), because setModel
    // gives the view a new selection model and connections to an earlier one would no longer hear
    // the selection.
    lv0->setModel(Book);
    for (int c : {1, 3, 4})
        lv0->header()->hideSection(c);
    BindListViewColumns(lv0, QStringLiteral("AddrFromBookColumns"), false);
    lv0->header()->setSectionsClickable(true);
    // The book spans grid rows 1 to 3 in column 0, so the three move buttons (column 1) and their
    // target lists (column 2) stack up beside it, one pair per row.
    grid->addWidget(lv0, 1, 0, 3, 1);

    aAn = pickerButton(this, QStringLiteral("&An -->"), "aAn");
    aCC = pickerButton(this, QStringLiteral("&CC -->"), "aCC");
    aBCC = pickerButton(this, QStringLiteral("&BCC -->"), "aBCC");
    const char *names[3] = {"lv1", "lv2", "lv3"};
    QPushButton *movers[3] = {aAn, aCC, aBCC};
    // The loop index is the target number used by Move, rows, setRows, SetList and setAdress: 0 is
    // An, 1 is CC, 2 is BCC. Reordering names or movers alone would pair a button with the wrong
    // list.
    for (int i = 0; i < 3; ++i) {
        lv[i] = new QTreeWidget(this);
        lv[i]->setObjectName(QLatin1String(names[i]));
        lv[i]->setHeaderLabels({QStringLiteral("Adresse")});
        lv[i]->setRootIsDecorated(false);
        grid->addWidget(movers[i], 1 + i, 1, Qt::AlignTop);
        grid->addWidget(lv[i], 1 + i, 2);
        connect(movers[i], &QPushButton::clicked, this, [this, i] { Move(i); });
        connect(lv[i], &QTreeWidget::itemDoubleClicked, this, &TfmXEDialogAddrFromBook::Remove);
        connect(lv[i], &QTreeWidget::itemSelectionChanged, this, &TfmXEDialogAddrFromBook::updateActions);
    }
    auto *buttons = new QHBoxLayout;
    aNew = pickerButton(this, QStringLiteral("&Neu"), "aNew");
    aNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    aProperty = pickerButton(this, QStringLiteral("&Bearbeiten"), "aProperty");
    aProperty->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    aShowProperty = pickerButton(this, QStringLiteral("Eigenschaften"), "aShowProperty");
    aRemove = pickerButton(this, QStringLiteral("&Entfernen"), "aRemove");
    aOk = pickerButton(this, QStringLiteral("Ok"), "aOk");
    aOk->setDefault(true);
    aCancel = pickerButton(this, QStringLiteral("Abbrechen"), "aCancel");
    buttons->addWidget(aNew);
    buttons->addWidget(aProperty);
    buttons->addWidget(aShowProperty);
    buttons->addWidget(aRemove);
    buttons->addStretch();
    buttons->addWidget(aOk);
    buttons->addWidget(aCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);

    auto *selectAll = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), lv0);
    connect(selectAll, &QShortcut::activated, lv0, &QTreeView::selectAll);
    connect(aRemove, &QPushButton::clicked, this, &TfmXEDialogAddrFromBook::Remove);
    // The shown group is remembered on OK, not on Cancel. "All groups" is stored as an empty
    // string, and the option is written only when the value differs from the one in States.
    connect(aOk, &QPushButton::clicked, this, [this] {
        const QString shown = IsAllGroups(cbGruppe->currentData().toString()) ? QString() : cbGruppe->currentData().toString();
        if (shown != States.ContactGroup) {
            States.ContactGroup = shown;
            WriteContactOption(QStringLiteral("Contact Group"), shown);
        }
        accept();
    });
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The double-clicked row is already selected by then, so Move finds it through the selection.
    // With spGruppe pressed, a double-click adds the whole shown list instead.
    connect(lv0, &QTreeView::doubleClicked, this, [this] { Move(0); });
    connect(lv0->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmXEDialogAddrFromBook::updateActions);
    connect(spGruppe, &QToolButton::toggled, this, &TfmXEDialogAddrFromBook::updateActions);
    connect(cbGruppe, &QComboBox::activated, this, [this] { fillGroup(cbGruppe->currentData().toString()); });
    // Jumps to the first row whose caption contains the text, ignoring case; it does not filter.
    // Empty text or no match leaves the selection as it was.
    connect(eSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        for (int r = 0; r < Book->rowCount() && !text.isEmpty(); ++r)
            if (Book->captionAt(r).contains(text, Qt::CaseInsensitive)) {
                const QModelIndex i = Book->index(r, 0);
                lv0->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                lv0->setCurrentIndex(i);
                lv0->scrollTo(i);
                break;
            }
    });
    connect(lv0->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The direction flips on every header click, even when another column is clicked. Sorted
        // ascending by column 0, a click on column 2 gives descending by column 2.
        States.SortAddrDirectionTo = !States.SortAddrDirectionTo;
        States.SortAddrColumnTo = column;
        lv0->header()->setSortIndicatorShown(true);
        lv0->header()->setSortIndicator(column, States.SortAddrDirectionTo ? Qt::AscendingOrder : Qt::DescendingOrder);
        Book->sort(column, States.SortAddrDirectionTo ? Qt::AscendingOrder : Qt::DescendingOrder);
        WriteContactOption(QStringLiteral("Sort Addr Column To"), column);
        WriteContactOption(QStringLiteral("Sort Addr Direction To"), States.SortAddrDirectionTo);
    });
    // Connected after the BindListViewColumns call with false above, so width changes made by that
    // call do not come back through this handler.
    connect(lv0->header(), &QHeaderView::sectionResized, this,
            [this] { BindListViewColumns(lv0, QStringLiteral("AddrFromBookColumns"), true); });
    connect(aNew, &QPushButton::clicked, this, [this] {
        QStringList groups = Book->groups();
        // EditNewContact returns an optional, so this tests whether the editor was confirmed, not
        // whether the group name is empty. A contact stored without a group still refreshes the
        // list.
        if (EditNewContact(this, groups))
            Refill();
    });
    // Works on the current row, which can be missing although the button is enabled, since
    // spGruppe alone enables it too. A distribution list opens no editor here, and the list is
    // refilled in either case, also after a cancelled edit.
    connect(aProperty, &QPushButton::clicked, this, [this] {
        const QModelIndex current = lv0->currentIndex();
        if (!current.isValid())
            return;
        const TContactRow &r = Book->row(current.row());
        if (!r.isList)
            EditContact(this, r.id, Book->groups());
        Refill();
    });
    connect(aShowProperty, &QPushButton::clicked, this, [this] {
        const QModelIndex current = lv0->currentIndex();
        // A current row can remain after its selection was cleared, for example by Move, so both
        // are checked before anything is shown.
        if (current.isValid() && lv0->selectionModel()->isRowSelected(current.row()))
            ShowContactProperties(Book->idAt(current.row()), Book->groups(), this);
    });
    // The pop-up menus run the buttons' commands.
    const auto menuItem = [](QMenu *menu, const QString &text, QPushButton *button) {
        QAction *a = menu->addAction(text, button, &QPushButton::click);
        a->setObjectName(button->objectName());
        connect(menu, &QMenu::aboutToShow, a, [a, button] { a->setEnabled(button->isEnabled()); });
    };
    menuBook = new QMenu(this);
    menuBook->setObjectName(QStringLiteral("menuBook"));
    menuItem(menuBook, QStringLiteral("&Neu"), aNew);
    menuItem(menuBook, QStringLiteral("&Bearbeiten"), aProperty);
    menuBook->addAction(QStringLiteral("Alle auswählen"), lv0, &QTreeView::selectAll)->setObjectName(QStringLiteral("aSelectAll"));
    menuItem(menuBook, QStringLiteral("Eigenschaften"), aShowProperty);
    menuTo = new QMenu(this);
    menuTo->setObjectName(QStringLiteral("menuTo"));
    menuItem(menuTo, QStringLiteral("&Entfernen"), aRemove);
    lv0->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lv0, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menuBook->popup(lv0->viewport()->mapToGlobal(at)); });
    lv[0]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lv[0], &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menuTo->popup(lv[0]->viewport()->mapToGlobal(at)); });
    updateActions();
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogAddrFromBook"));
}

// Loads one group into Book in the sort order held in States; an empty name loads all groups. The
// button states are recomputed because the selection may have gone with the old rows.
void TfmXEDialogAddrFromBook::fillGroup(const QString &group)
{
    Book->fill(AddrDataBase, group, States.SortAddrColumnTo,
               States.SortAddrDirectionTo ? Qt::AscendingOrder : Qt::DescendingOrder, true);
    updateActions();
}

// Reloads the book and rebuilds the group combo, then returns to the group in States.ContactGroup.
// As that value changes in this dialog only on OK, a group picked in the combo but not yet
// confirmed is dropped by a refill.
void TfmXEDialogAddrFromBook::Refill()
{
    // The whole book comes first, since the combo below is built from Book->groups(). It also
    // serves as the final content when no stored group applies.
    fillGroup({});
    const QSignalBlocker block(cbGruppe);
    cbGruppe->clear();
    // The text is what the person sees in their language; the data keeps the untranslated name,
    // which IsAllGroups tests. Code must therefore read currentData, not currentText.
    cbGruppe->addItem(ShownText(AllGroupsText()), AllGroupsText());
    for (const QString &g : Book->groups())
        cbGruppe->addItem(g, g);
    // findData gives -1 for a group that no longer exists, and qMax turns that into entry 0, all
    // groups. MatchFixedString ignores case, so a stored "Team" still finds "team".
    const int i = States.ContactGroup.isEmpty() ? 0 : cbGruppe->findData(States.ContactGroup, Qt::UserRole, Qt::MatchFixedString);
    cbGruppe->setCurrentIndex(qMax(0, i));
    if (i > 0)
        fillGroup(cbGruppe->currentData().toString());
    ContactsChanged = false; // the list shows the book as it is
}

// Runs on each show, so a reused dialog starts with current contacts and the group button
// released. The three target lists are left untouched.
void TfmXEDialogAddrFromBook::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    spGruppe->setChecked(false);
    Refill();
}

// Reads a target list back from its tree items, the reverse of setRows. The roles must match
// there: UserRole holds the address, +1 the name, +2 the list flag.
QList<TRecipientRow> TfmXEDialogAddrFromBook::rows(int target) const
{
    QList<TRecipientRow> out;
    for (int i = 0; i < lv[target]->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lv[target]->topLevelItem(i);
        out.append({it->text(0), it->data(0, Qt::UserRole).toString(), it->data(0, Qt::UserRole + 1).toString(),
                    it->data(0, Qt::UserRole + 2).toBool()});
    }
    return out;
}

// Replaces the whole target list, so callers that want to add must first read rows and pass the
// combined result, as SetList and Move do.
void TfmXEDialogAddrFromBook::setRows(int target, const QList<TRecipientRow> &rows)
{
    lv[target]->clear();
    for (const TRecipientRow &r : rows) {
        auto *it = new QTreeWidgetItem({r.text});
        it->setData(0, Qt::UserRole, r.address);
        it->setData(0, Qt::UserRole + 1, r.name);
        it->setData(0, Qt::UserRole + 2, r.isList);
        lv[target]->addTopLevelItem(it);
    }
    updateActions();
}

// Appends the recipients parsed from the header text to those already in the list; it does not
// replace them, so calling it again for the same target adds to the earlier entries.
void TfmXEDialogAddrFromBook::SetList(int target, const QString &header)
{
    QList<TRecipientRow> r = rows(target);
    r += RecipientRowsFromText(header);
    setRows(target, r);
}

// Despite its name it changes nothing: it returns the target list as recipient text, the
// counterpart of SetList.
QString TfmXEDialogAddrFromBook::setAdress(int target) const
{
    return RecipientRowsText(rows(target));
}

// Copies contacts from the book to a target list; the book rows stay. With spGruppe pressed it
// takes every row currently shown and ignores the selection.
void TfmXEDialogAddrFromBook::Move(int target)
{
    QList<int> chosen;
    if (spGruppe->isChecked()) {
        for (int r = 0; r < Book->rowCount(); ++r)
            chosen << r;
    } else {
        for (const QModelIndex &i : lv0->selectionModel()->selectedRows())
            chosen << i.row();
        // selectedRows gives no promise of visual order. Rows clicked as 5, 2, 3 are added as 2,
        // 3, 5, the way they stand in the list.
        std::sort(chosen.begin(), chosen.end());
    }
    QList<TPickedContact> picks;
    for (int r : chosen) {
        const TContactRow &row = Book->row(r);
        // A distribution list goes in without a display name and is marked by the flag, so that
        // the merge can tell it from a single contact.
        picks.append({row.isList ? QString() : row.caption, row.address, row.isList});
    }
    QList<TRecipientRow> target_rows = rows(target);
    AddPickedRecipients(picks, target_rows, [this] { warnMissing(this); });
    setRows(target, target_rows);
    // Clearing the selection and releasing the group button ends the pick; otherwise the next
    // press of a move button would act on the same contacts again.
    lv0->clearSelection();
    spGruppe->setChecked(false);
    updateActions();
}

// Goes through all three target lists and deletes the current item in each where it is selected.
// With one row selected in An and one in CC, a single press removes both. Deleting a tree item
// also takes it out of its tree.
void TfmXEDialogAddrFromBook::Remove()
{
    for (QTreeWidget *list : lv)
        if (QTreeWidgetItem *it = list->currentItem(); it && it->isSelected())
            delete it;
    updateActions();
}

// Recomputes the buttons from the selections. Moving needs a selection or the pressed group
// button; showing properties needs a real selection, because it concerns one row.
void TfmXEDialogAddrFromBook::updateActions()
{
    const bool any = lv0->selectionModel()->hasSelection() || spGruppe->isChecked();
    for (QPushButton *b : {aAn, aCC, aBCC, aProperty})
        b->setEnabled(any);
    aShowProperty->setEnabled(lv0->selectionModel()->hasSelection());
    bool selected = false;
    for (QTreeWidget *list : lv)
        selected = selected || !list->selectedItems().isEmpty();
    aRemove->setEnabled(selected);
}

// ---- "Namen prüfen"

TfmXEDialogAddrSearch::TfmXEDialogAddrSearch(const QString &typed, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAddrSearch"));
    setWindowTitle(QStringLiteral("Namen prüfen"));
    resize(520, 360);
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Gefundene Einträge"), this));
    lvSuch = new QTreeWidget(this);
    lvSuch->setObjectName(QStringLiteral("lvSuch"));
    lvSuch->setHeaderLabels({QStringLiteral("Anzeige"), QStringLiteral("Adresse")});
    lvSuch->setRootIsDecorated(false);
    column->addWidget(lvSuch, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    aOk = pickerButton(this, QStringLiteral("Ok"), "aOk");
    aExtended = pickerButton(this, QStringLiteral("Erweiterte Suche"), "aExtended");
    aCancel = pickerButton(this, QStringLiteral("Abbrechen"), "aCancel");
    buttons->addWidget(aOk);
    buttons->addWidget(aExtended);
    buttons->addWidget(aCancel);
    column->addLayout(buttons);
    connect(aOk, &QPushButton::clicked, this, &TfmXEDialogAddrSearch::accept);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(aExtended, &QPushButton::clicked, this, &TfmXEDialogAddrSearch::ExtendedSearch);
    connect(lvSuch, &QTreeWidget::itemDoubleClicked, this, &TfmXEDialogAddrSearch::accept);
    // Must come before the search, which reads AddrDataBase.
    EnsureAddressBook();
    addMatches(CheckNamesMatches(AddrDataBase, typed, false));
    // Makes the first match current and thereby selected, so OK can be pressed at once for the
    // likely case.
    if (lvSuch->topLevelItemCount() > 0)
        lvSuch->setCurrentItem(lvSuch->topLevelItem(0));
}

// Appends matches to the tree and to m_matches. The index is taken before the append: with 3
// matches present, the next row stores 3, which is where it lands. Nothing may be removed from
// m_matches while rows point into it.
void TfmXEDialogAddrSearch::addMatches(const QList<TNameMatch> &matches)
{
    for (const TNameMatch &m : matches) {
        auto *it = new QTreeWidgetItem({m.caption, m.address});
        it->setData(0, Qt::UserRole, int(m_matches.size()));
        m_matches.append(m);
        lvSuch->addTopLevelItem(it);
    }
}

// Adds the results of the extended search, run without the typed text, below the present rows. The
// button is disabled once something was added, so a second press cannot append the same rows
// again; with no result it stays usable.
void TfmXEDialogAddrSearch::ExtendedSearch()
{
    const QList<TNameMatch> all = CheckNamesMatches(AddrDataBase, QString(), true);
    addMatches(all);
    if (!all.isEmpty())
        aExtended->setEnabled(false);
}

// Runs for OK and for a double-click. Picked is emptied first, and without a selected row the
// dialog stays open after the message; only a valid choice reaches QDialog::accept.
void TfmXEDialogAddrSearch::accept()
{
    Picked.clear();
    QTreeWidgetItem *it = lvSuch->currentItem();
    if (!it || !it->isSelected()) {
        NkDlg::Msg(QStringLiteral("Sie müssen eine Mailadresse auswählen"), MsgKind::Information, mbOK, 0, this);
        return;
    }
    Picked = CheckNamesAnswer(m_matches.value(it->data(0, Qt::UserRole).toInt()));
    QDialog::accept();
}

// Blocks until the dialog closes. An empty result means that it was cancelled.
QString CheckNames(const QString &typed, QWidget *owner)
{
    TfmXEDialogAddrSearch dialog(typed.trimmed(), owner);
    return dialog.exec() == QDialog::Accepted ? dialog.Picked : QString();
}

// ---- "Hinzufügen"

TfmXEDialogAddrToBook::TfmXEDialogAddrToBook(const MailAddressList &addresses, QWidget *parent)
    : QDialog(parent), m_addresses(addresses)
{
    setObjectName(QStringLiteral("fmXEDialogAddrToBook"));
    setWindowTitle(QStringLiteral("Hinzufügen"));
    auto *column = new QVBoxLayout(this);
    Label1 = new QLabel(FormatAddressList(addresses), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    column->addWidget(Label1);
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setHeaderLabels({QStringLiteral("Gruppe")});
    LV->setRootIsDecorated(false);
    column->addWidget(LV, 1);
    auto *buttons = new QHBoxLayout;
    aNewGroup = pickerButton(this, QStringLiteral("Neue Gruppe"), "aNewGroup");
    buttons->addWidget(aNewGroup);
    buttons->addStretch();
    aOk = pickerButton(this, QStringLiteral("OK"), "aOk");
    aCancel = pickerButton(this, QStringLiteral("Abbrechen"), "aCancel");
    buttons->addWidget(aOk);
    buttons->addWidget(aCancel);
    column->addLayout(buttons);
    connect(aOk, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LV, &QTreeWidget::itemChanged, this, &TfmXEDialogAddrToBook::updateActions);
    // A click on a selected row flips its check mark. The selection is then dropped, so the check
    // marks alone show which groups are chosen. The change of state reaches updateActions through
    // itemChanged.
    connect(LV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it, int column) {
        if (column == 0 && !it->isSelected())
            return;
        it->setCheckState(0, it->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        LV->clearSelection();
    });
    connect(aNewGroup, &QPushButton::clicked, this, [this] {
        const QString name = InputQueryStyled(QStringLiteral("Neue Gruppe"), QStringLiteral("Name"), QString()).trimmed();
        if (name.isEmpty())
            return;
        // The group exists only as a checked row until OK; cancelling leaves nothing behind. Blank
        // names were turned away after trimming.
        auto *it = new QTreeWidgetItem({name});
        it->setCheckState(0, Qt::Checked);
        LV->addTopLevelItem(it);
        // Needed because the check mark was set before the item joined the tree, so no itemChanged
        // was sent for it.
        updateActions();
    });
    updateActions();
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogAddrToBook"));
}

// Rebuilds the rows, with the all-groups entry first, and checks the one equal to
// States.ContactGroup. If none is equal, OK stays disabled until the person checks a row. Groups
// added by hand before this call are lost.
void TfmXEDialogAddrToBook::FillGroups(const QStringList &groups)
{
    LV->clear();
    QStringList all{AllGroupsText()};
    all += groups;
    for (const QString &g : all) {
        auto *it = new QTreeWidgetItem({g});
        it->setCheckState(0, g == States.ContactGroup ? Qt::Checked : Qt::Unchecked);
        LV->addTopLevelItem(it);
    }
    updateActions();
}

// OK needs at least one checked group; the loop stops at the first one found.
void TfmXEDialogAddrToBook::updateActions()
{
    bool checked = false;
    for (int i = 0; i < LV->topLevelItemCount() && !checked; ++i)
        checked = LV->topLevelItem(i)->checkState(0) == Qt::Checked;
    aOk->setEnabled(checked);
}

// Stores the addresses under the checked groups and returns how many contacts were added. An
// address the book already has is skipped and not counted, so its existing contact is not changed
// or moved.
int TfmXEDialogAddrToBook::Store()
{
    // Override cursors are stacked, so every way out must pass the restore below; an early return
    // added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int stored = 0;
    for (int i = 0; i < LV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = LV->topLevelItem(i);
        if (it->checkState(0) != Qt::Checked)
            continue;
        // The all-groups row is no real group; contacts filed under it get an empty group name.
        const QString group = IsAllGroups(it->text(0)) ? QString() : it->text(0);
        for (const MailAddress &m : m_addresses) {
            if (FindContactByAddress(m.address))
                continue;
            QString name = m.name;
            AddAddressAsContact(group, name, m.address, false);
            ++stored;
        }
    }
    QApplication::restoreOverrideCursor();
    return stored;
}
