/*
 * Builds the address book's modal dialogs in code: editing a distribution list, choosing its
 * members, assigning a contact to groups, picking a target group, finding contacts and choosing
 * visible columns. Each constructor creates the widgets, connects them and ends by setting up the
 * button states or the preselection. The dialogs hold their working state in the list widgets
 * themselves, and callers read it back after OK. The list editor opens the member chooser and
 * takes over its result, while the group, finder and chooser dialogs read the book through the
 * global AddrDataBase.
 */
#include "contacts/page/ContactDialogs.h"

#include "contacts/ContactFill.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// A QPointer turns null by itself when the dialog is destroyed, so test it before each use.
QPointer<TfmXEDialogAddrBookFinder> fmXEDialogAddrBookFinder;

namespace {

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Column 0 holds the shown name and column 1 the address. hasAddress(), Members() and Chosen()
// read the columns by these numbers, so the order must not change. The parent widget owns the
// list.
QTreeWidget *memberList(QWidget *parent, const char *name)
{
    auto *lv = new QTreeWidget(parent);
    lv->setObjectName(QLatin1String(name));
    lv->setHeaderLabels({QStringLiteral("Anzeige"), QStringLiteral("Adresse")});
    lv->setRootIsDecorated(false);
    lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return lv;
}

// Compares addresses only; two entries with different names but the same address count as one.
bool hasAddress(const QTreeWidget *lv, const QString &address)
{
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (SameMailAddress(lv->topLevelItem(i)->text(1), address))
            return true;
    return false;
}

void warnMissingAddress(QWidget *owner)
{
    NkDlg::Msg(QStringLiteral("Die E-Mail-Adresse fehlt. Kein Eintrag."), MsgKind::Warning, mbOK, 0, owner);
}

// The first row whose caption contains the text (case ignored) becomes the only selected row.
void selectFirstContaining(QTreeView *view, const QString &text)
{
    // An emptied search field leaves the present selection alone, as does a text that matches no
    // row.
    if (text.isEmpty() || !view->model())
        return;
    QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        if (i.data().toString().contains(text, Qt::CaseInsensitive)) {
            // The selection drives the buttons, while the current index is where the keyboard
            // carries on, so both are moved to the match.
            view->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->setCurrentIndex(i);
            view->scrollTo(i);
            return;
        }
    }
}

} // namespace

// Changes only the colour, by giving the text background the button colour. The field still
// accepts input unless the caller also makes it read-only, as SetReadOnlyView() does.
void GreyAsReadOnly(QWidget *field)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    field->setPalette(p);
}

// ---- "Verteilerliste bearbeiten"

TfmXEDialogAddrListAdd::TfmXEDialogAddrListAdd(QWidget *parent) : QDialog(parent)
{
    // The name field comes first in importance: updateActions() keeps adding members and OK
    // disabled until it holds more than blanks.
    setObjectName(QStringLiteral("fmXEDialogAddrListAdd"));
    setWindowTitle(QStringLiteral("Verteilerliste bearbeiten"));
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    eListName = new QLineEdit(this);
    eListName->setObjectName(QStringLiteral("eListName"));
    form->addRow(QStringLiteral("Name der Liste:"), eListName);
    auto *groupRow = new QHBoxLayout;
    cbGruppe = new QComboBox(this);
    cbGruppe->setObjectName(QStringLiteral("cbGruppe"));
    cbGruppe->setEditable(true);
    cbGruppe->addItems({QStringLiteral("Allgemein"), QStringLiteral("Geschäft"), QStringLiteral("Privat")});
    NewBtn = button(this, QStringLiteral("Neu"), "NewBtn");
    groupRow->addWidget(cbGruppe, 1);
    groupRow->addWidget(NewBtn);
    form->addRow(QStringLiteral("Gruppe:"), groupRow);
    column->addLayout(form);
    auto *hint = new QLabel(
        QStringLiteral("Legen Sie Verteilerlisten an, wenn Sie eine Nachricht an einen Empfängerkreis versenden wollen."), this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addWidget(new QLabel(QStringLiteral("Mitglieder:"), this));
    auto *row = new QHBoxLayout;
    lvAddrList = memberList(this, "lvAddrList");
    // With sorting on, rows move to their place by name as they are added, so Members() returns
    // them in displayed order and not in the order SetMembers() received them.
    lvAddrList->setSortingEnabled(true);
    lvAddrList->sortByColumn(0, Qt::AscendingOrder);
    row->addWidget(lvAddrList, 1);
    auto *side = new QVBoxLayout;
    ButtonAdd = button(this, QStringLiteral("Hinzufügen"), "ButtonAdd");
    ButtonRemove = button(this, QStringLiteral("Entfernen"), "ButtonRemove");
    side->addWidget(ButtonAdd);
    side->addWidget(ButtonRemove);
    side->addStretch();
    row->addLayout(side);
    column->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = button(this, QStringLiteral("OK"), "aOk");
    OkBtn->setDefault(true);
    ButtonCancel = button(this, QStringLiteral("Abbrechen"), "ButtonCancel");
    buttons->addWidget(OkBtn);
    buttons->addWidget(ButtonCancel);
    column->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(eListName, &QLineEdit::textChanged, this, &TfmXEDialogAddrListAdd::updateActions);
    connect(lvAddrList, &QTreeWidget::itemSelectionChanged, this, &TfmXEDialogAddrListAdd::updateActions);
    connect(ButtonAdd, &QPushButton::clicked, this, &TfmXEDialogAddrListAdd::ButtonAddClick);
    connect(ButtonRemove, &QPushButton::clicked, this, [this] {
        // Deleting a tree item also takes it out of the tree. selectedItems() returns its own
        // list, so the deletions don't disturb the loop.
        qDeleteAll(lvAddrList->selectedItems());
        updateActions();
    });
    connect(NewBtn, &QPushButton::clicked, this, [this] {
        // A blank answer changes nothing; a name that already exists is merely selected, because
        // SetGroup() looks for it first.
        const QString name = InputQueryStyled(QStringLiteral("Neue Gruppe"), QStringLiteral("Gruppe:"), QString()).trimmed();
        if (!name.isEmpty())
            SetGroup(name);
    });
    updateActions();
}

// Selects the group and adds it first if the box lacks it, so a contact list keeps a group that is
// not among the three built-in ones.
void TfmXEDialogAddrListAdd::SetGroup(const QString &group)
{
    // MatchFixedString ignores case, so "privat" selects the existing "Privat" instead of adding a
    // second entry.
    int i = cbGruppe->findText(group, Qt::MatchFixedString);
    if (i < 0 && !group.isEmpty()) {
        cbGruppe->addItem(group);
        i = cbGruppe->count() - 1;
    }
    // An empty group is not found and not added, which leaves i at -1; qMax turns that into the
    // first entry.
    cbGruppe->setCurrentIndex(qMax(0, i));
}

// Leaves out the entry that stands for all groups, since a list has to be filed under a real one,
// and names that differ from an existing entry only in case.
void TfmXEDialogAddrListAdd::AddGroups(const QStringList &groups)
{
    for (const QString &g : groups)
        if (!IsAllGroups(g) && cbGruppe->findText(g, Qt::MatchFixedString) < 0)
            cbGruppe->addItem(g);
}

// Replaces the whole list and takes the members as given, without looking for duplicates; the
// chooser does that check while adding.
void TfmXEDialogAddrListAdd::SetMembers(const MailAddressList &members)
{
    lvAddrList->clear();
    for (const MailAddress &m : members)
        lvAddrList->addTopLevelItem(new QTreeWidgetItem({m.name, m.address}));
    // Adding rows sends no selection signal, yet OK depends on the row count, so the states are
    // refreshed by hand.
    updateActions();
}

MailAddressList TfmXEDialogAddrListAdd::Members() const
{
    MailAddressList out;
    for (int i = 0; i < lvAddrList->topLevelItemCount(); ++i)
        out.append({lvAddrList->topLevelItem(i)->text(0), lvAddrList->topLevelItem(i)->text(1)});
    return out;
}

// A read-only name field serves as the mark for the whole dialog being read-only. OK needs a name
// and at least one member: a name of blanks with three members keeps it disabled.
void TfmXEDialogAddrListAdd::updateActions()
{
    const bool named = !eListName->text().trimmed().isEmpty();
    ButtonAdd->setEnabled(named && !eListName->isReadOnly());
    ButtonRemove->setEnabled(!lvAddrList->selectedItems().isEmpty() && !eListName->isReadOnly());
    OkBtn->setEnabled(named && lvAddrList->topLevelItemCount() > 0);
}

// The chooser starts with the present members and its result replaces them, so members taken out
// there disappear here as well. Cancelling it leaves the list untouched.
void TfmXEDialogAddrListAdd::ButtonAddClick()
{
    TfmXEDialogAddrList chooser(this);
    chooser.SetChosen(Members());
    if (chooser.exec() == QDialog::Accepted)
        SetMembers(chooser.Chosen());
}

// Turns the editor into a plain display. Call it after the dialog is built, as it changes existing
// widgets and connections; nothing here switches back to editing.
void TfmXEDialogAddrListAdd::SetReadOnlyView()
{
    eListName->setReadOnly(true);
    GreyAsReadOnly(eListName);
    cbGruppe->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(NewBtn), static_cast<QWidget *>(ButtonCancel),
                       static_cast<QWidget *>(ButtonAdd), static_cast<QWidget *>(ButtonRemove)})
        w->hide();
    // Drops the link from OK to accept() before the new one is made; the other way round, this
    // line would remove both. From here on OK ends the dialog as rejected, so a caller testing for
    // Accepted stores nothing.
    disconnect(OkBtn, nullptr, nullptr, nullptr);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::reject);
    updateActions();
}

void TfmXEDialogAddrListAdd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Covers a group box left without a selection. The focus goes to the name only when it is
    // empty, so an existing list opens with the usual focus.
    if (cbGruppe->currentIndex() < 0)
        cbGruppe->setCurrentIndex(0);
    if (eListName->text().isEmpty())
        eListName->setFocus();
}

// ---- "Mitglieder auswählen"

TfmXEDialogAddrList::TfmXEDialogAddrList(QWidget *parent) : QDialog(parent)
{
    // Rows are chosen on the left from the book and collected on the right. The right-hand list is
    // the result, and nothing is written to the book here.
    setObjectName(QStringLiteral("fmXEDialogAddrList"));
    setWindowTitle(QStringLiteral("Mitglieder auswählen"));
    resize(640, 420);
    auto *column = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    eSearch = new QLineEdit(this);
    eSearch->setObjectName(QStringLiteral("eSearch"));
    cbGruppe = new QComboBox(this);
    cbGruppe->setObjectName(QStringLiteral("cbGruppe"));
    KeepUntranslated(cbGruppe, "itemText"); // the person's group names; "(Alle)" is shown in the language
    top->addRow(QStringLiteral("Suchen"), eSearch);
    top->addRow(QStringLiteral("Gruppe"), cbGruppe);
    column->addLayout(top);
    auto *row = new QHBoxLayout;
    lvSource = new QTreeView(this);
    lvSource->setObjectName(QStringLiteral("lvSource"));
    lvSource->setRootIsDecorated(false);
    lvSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    Source = new TContactListModel(TContactLayout::MemberChooser, this);
    lvSource->setModel(Source);
    row->addWidget(lvSource, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    AddBtn = button(this, QStringLiteral(">"), "AddBtn");
    RemoveBtn = button(this, QStringLiteral("<"), "RemoveBtn");
    middle->addWidget(AddBtn);
    middle->addWidget(RemoveBtn);
    middle->addStretch();
    row->addLayout(middle);
    lvDest = memberList(this, "lvDest");
    row->addWidget(lvDest, 1);
    column->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = button(this, QStringLiteral("OK"), "aOk");
    CancelBtn = button(this, QStringLiteral("Abbrechen"), "aCancel");
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddBtn, &QPushButton::clicked, this, &TfmXEDialogAddrList::AddSelected);
    connect(lvSource, &QTreeView::doubleClicked, this, &TfmXEDialogAddrList::AddSelected);
    connect(RemoveBtn, &QPushButton::clicked, this, &TfmXEDialogAddrList::RemoveSelected);
    connect(eSearch, &QLineEdit::textChanged, this, &TfmXEDialogAddrList::SearchChanged);
    // Has to follow setModel(), because the view gets a new selection model there and a connection
    // to the earlier one would stay silent.
    connect(lvSource->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmXEDialogAddrList::updateActions);
    connect(lvDest, &QTreeWidget::itemSelectionChanged, this, &TfmXEDialogAddrList::updateActions);
    // activated is sent for a choice by the user only, so refill() can rebuild the box without
    // calling itself again.
    connect(cbGruppe, &QComboBox::activated, this, [this] { refill(); });
    // The group box is still empty at this point, so its data reads as an empty name; this first
    // call loads all groups and fills the box.
    refill();
}

void TfmXEDialogAddrList::refill()
{
    // The shown text may be translated ("Geschäft" reads "Business" in English): the book's own group
    // name rides along as the item's data, empty for all groups.
    const QString group = cbGruppe->currentData().toString();
    Source->fill(AddrDataBase, group, 0, Qt::AscendingOrder, true);
    // The box is rebuilt only after a fill across all groups. When a single group is chosen its
    // entries stay, and with them the user's choice.
    if (IsAllGroups(group)) {
        const QSignalBlocker block(cbGruppe);
        cbGruppe->clear();
        // The first item added to an empty box becomes the current one, so the entry for all
        // groups is selected again after the rebuild.
        cbGruppe->addItem(ShownText(AllGroupsText()), QString());
        for (const QString &g : Source->groups())
            cbGruppe->addItem(g, g);
    }
    updateActions();
}

// Sets the starting content of the right-hand list, replacing what was there; call it before
// exec(), as ButtonAddClick() does.
void TfmXEDialogAddrList::SetChosen(const MailAddressList &members)
{
    lvDest->clear();
    for (const MailAddress &m : members)
        lvDest->addTopLevelItem(new QTreeWidgetItem({m.name, m.address}));
    updateActions();
}

// This list is not sorted, so the members come back in the order in which they were set or added.
MailAddressList TfmXEDialogAddrList::Chosen() const
{
    MailAddressList out;
    for (int i = 0; i < lvDest->topLevelItemCount(); ++i)
        out.append({lvDest->topLevelItem(i)->text(0), lvDest->topLevelItem(i)->text(1)});
    return out;
}

void TfmXEDialogAddrList::AddSelected()
{
    QModelIndexList rows = lvSource->selectionModel()->selectedRows();
    // The selection can list its rows in the order they were clicked. Indexes compare by row
    // first, so sorting adds the members from top to bottom.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex &i : rows) {
        const TContactRow &r = Source->row(i.row());
        if (r.address.trimmed().isEmpty()) {
            warnMissingAddress(this);
            // Only this row is skipped after the warning; the remaining selected rows are still
            // added.
            continue;
        }
        // Each row is added before the next is tested, so two selected contacts with the same
        // address give a single member too.
        if (hasAddress(lvDest, r.address))
            continue;
        lvDest->addTopLevelItem(new QTreeWidgetItem({r.caption, r.address}));
    }
    lvSource->clearSelection();
    updateActions();
}

void TfmXEDialogAddrList::RemoveSelected()
{
    qDeleteAll(lvDest->selectedItems());
    updateActions();
}

// Searching moves the selection to the first match in the first column and doesn't filter, so all
// rows stay visible.
void TfmXEDialogAddrList::SearchChanged(const QString &text)
{
    selectFirstContaining(lvSource, text);
}

void TfmXEDialogAddrList::updateActions()
{
    AddBtn->setEnabled(lvSource->selectionModel()->hasSelection());
    RemoveBtn->setEnabled(!lvDest->selectedItems().isEmpty());
    // An empty list can't be confirmed with OK, so removing the last member leaves only cancelling
    // or adding another.
    OkBtn->setEnabled(lvDest->topLevelItemCount() > 0);
}

// ---- "Gruppen zuordnen"

TfmXEDialogAddrBookGroup::TfmXEDialogAddrBookGroup(const TAddrItem &contact, const QStringList &groups, QWidget *parent)
    : QDialog(parent), m_contact(contact)
{
    // The right-hand list shows the groups the contact has now. Moves and new names change just
    // the two lists until OK calls Apply().
    setObjectName(QStringLiteral("fmXEDialogAddrBookGroup"));
    setWindowTitle(QStringLiteral("Gruppen zuordnen ") + contact.EMAIL1);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Standardgruppen"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("zugeordnete Gruppen"), this), 0, 2);
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the left list sorts itself. Groups moved to the right are appended at the end, while
    // groups moved back fall into alphabetical place.
    SrcList->setSortingEnabled(true);
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(SrcList, 1, 0);
    grid->addWidget(DstList, 1, 2);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    ToDst = button(this, QStringLiteral(">"), "ToDst");
    AllToDst = button(this, QStringLiteral(">>"), "AllToDst");
    ToSrc = button(this, QStringLiteral("<"), "ToSrc");
    AllToSrc = button(this, QStringLiteral("<<"), "AllToSrc");
    for (QPushButton *b : {ToDst, AllToDst, ToSrc, AllToSrc})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    auto *insertRow = new QHBoxLayout;
    insertRow->addWidget(new QLabel(QStringLiteral("Neue Gruppe:"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    insertRow->addWidget(Edit1, 1);
    InsertBtn = button(this, QStringLiteral("&Einfügen"), "InsertBtn");
    insertRow->addWidget(InsertBtn);
    grid->addLayout(insertRow, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = button(this, QStringLiteral("Ok"), "aOk");
    CancelBtn = button(this, QStringLiteral("Abbrechen"), "aCancel");
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);

    // The assignment as shown is the former one.
    m_former = GroupsOfContact(AddrDataBase, m_contact);
    DstList->addItems(m_former);
    // Offers only groups not yet assigned, so a group starts on one side only, and leaves out the
    // entry for all groups.
    for (const QString &g : groups)
        if (!IsAllGroups(g) && !m_former.contains(g))
            SrcList->addItem(g);

    connect(ToDst, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(ToSrc, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(AllToDst, &QPushButton::clicked, this, [this] { MoveAll(true); });
    connect(AllToSrc, &QPushButton::clicked, this, [this] { MoveAll(false); });
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(true); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(false); });
    connect(InsertBtn, &QPushButton::clicked, this, &TfmXEDialogAddrBookGroup::InsertGroup);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // When the assignment fails the dialog stays open with both lists as they are, so the user
        // can try again or cancel.
        if (Apply())
            accept();
    });
    updateActions();
}

// Serves all four arrow buttons and both double clicks. With all set it takes every row, otherwise
// the selected ones; with nothing to move it returns without changing focus or selection.
void TfmXEDialogAddrBookGroup::move(QListWidget *from, QListWidget *to, bool all)
{
    QList<QListWidgetItem *> items = all ? from->findItems(QStringLiteral("*"), Qt::MatchWildcard) : from->selectedItems();
    if (items.isEmpty())
        return;
    // Finds the topmost moved row, so the selection can stay near it. If rows 2 and 4 of six move,
    // four remain and row 2, formerly row 3, becomes current; if the last rows move, the new last
    // row does.
    int first = from->count();
    for (QListWidgetItem *i : items)
        first = qMin(first, from->row(i));
    // Keeps the displayed order, whatever order the selection has. It must run before items are
    // taken, since row() works only while they are still in the list.
    std::sort(items.begin(), items.end(), [from](QListWidgetItem *a, QListWidgetItem *b) { return from->row(a) < from->row(b); });
    // takeItem() gives up ownership and the target list takes it over, so items are neither copied
    // nor deleted. The row is looked up anew each time because every removal shifts the rows
    // below.
    for (QListWidgetItem *i : items)
        to->addItem(from->takeItem(from->row(i)));
    from->setFocus();
    if (from->count() > 0)
        from->setCurrentRow(all ? 0 : qMin(first, from->count() - 1));
    updateActions();
}

void TfmXEDialogAddrBookGroup::MoveSelected(bool toAssigned)
{
    toAssigned ? move(SrcList, DstList, false) : move(DstList, SrcList, false);
}

void TfmXEDialogAddrBookGroup::MoveAll(bool toAssigned)
{
    toAssigned ? move(SrcList, DstList, true) : move(DstList, SrcList, true);
}

// Puts a typed name straight into the assigned groups. If it is there already, ignoring case, the
// method returns and leaves the text in the field; it is cleared only after an insertion.
void TfmXEDialogAddrBookGroup::InsertGroup()
{
    const QString name = Edit1->text().trimmed();
    if (name.isEmpty())
        return;
    for (int i = 0; i < DstList->count(); ++i)
        if (DstList->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return;
    DstList->addItem(name);
    Edit1->clear();
    updateActions();
}

QStringList TfmXEDialogAddrBookGroup::Assigned() const
{
    QStringList out;
    for (int i = 0; i < DstList->count(); ++i)
        out << DstList->item(i)->text();
    return out;
}

// Passes the groups found when the dialog opened along with the present ones, which is why
// m_former must stay unchanged while the user edits.
bool TfmXEDialogAddrBookGroup::Apply()
{
    return AssignContactGroups(AddrDataBase, m_contact, m_former, Assigned());
}

// Goes by the number of rows and not by the selection, so a single arrow can be clicked with
// nothing selected; move() then simply returns.
void TfmXEDialogAddrBookGroup::updateActions()
{
    ToDst->setEnabled(SrcList->count() > 0);
    AllToDst->setEnabled(SrcList->count() > 0);
    ToSrc->setEnabled(DstList->count() > 0);
    AllToSrc->setEnabled(DstList->count() > 0);
}

// ---- "Adresse in Gruppe"

TfmXEAdvAddressCopyOrMove::TfmXEAdvAddressCopyOrMove(const QStringList &candidates, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEAdvAddressCopyOrMove"));
    setWindowTitle(QStringLiteral("Adresse in Gruppe"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Neue Gruppe"), this));
    eGroup = new QLineEdit(this);
    eGroup->setObjectName(QStringLiteral("eGroup"));
    column->addWidget(eGroup);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(candidates);
    // Preselects the first candidate so that OK works at once; with no candidates a name has to be
    // typed.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    column->addWidget(ListBox1, 1);
    const OkCancelButtons b = AddOkCancelRow(this, column);
    // accept() is virtual, so the connections to QDialog::accept here reach the override below and
    // its check for an empty result.
    connect(b.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(b.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// A typed name wins over the list, even though a list row is usually selected as well. An empty
// result means there is no usable choice.
QString TfmXEAdvAddressCopyOrMove::Result() const
{
    if (!eGroup->text().trimmed().isEmpty())
        return eGroup->text().trimmed();
    // A row can remain current after it was deselected, so being current is not enough to count as
    // chosen.
    return ListBox1->currentItem() && ListBox1->currentItem()->isSelected() ? ListBox1->currentItem()->text() : QString();
}

// Ignores OK and double clicks without a group, which keeps the dialog open.
void TfmXEAdvAddressCopyOrMove::accept()
{
    if (!Result().isEmpty())
        QDialog::accept();
}

// An empty return means the user cancelled, because accept() does not let an empty choice through.
QString SelectTargetGroup(const QStringList &candidates, QWidget *owner)
{
    TfmXEAdvAddressCopyOrMove dialog(candidates, owner);
    return dialog.exec() == QDialog::Accepted ? dialog.Result() : QString();
}

// ---- "im Adressbuch suchen"

TfmXEDialogAddrBookFinder::TfmXEDialogAddrBookFinder(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAddrBookFinder"));
    setWindowTitle(QStringLiteral("im Adressbuch suchen"));
    resize(720, 460);
    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        // Pressing Enter adds nothing to the drop-down list; aStartExecute() adds the terms once
        // they have been searched for.
        c->setInsertPolicy(QComboBox::NoInsert);
        // updateActions() uses the buttons and the result list, which are created further down, so
        // no text may be put into these boxes before that.
        connect(c, &QComboBox::editTextChanged, this, &TfmXEDialogAddrBookFinder::updateActions);
        return c;
    };
    cbAnzeige = combo("cbAnzeige");
    cbName = combo("cbName");
    cbAddress = combo("cbAddress");
    cbVoice = combo("cbVoice");
    grid->addWidget(new QLabel(QStringLiteral("Anzeige"), this), 0, 0);
    grid->addWidget(cbAnzeige, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    grid->addWidget(cbName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Adresse"), this), 2, 0);
    grid->addWidget(cbAddress, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Telefon"), this), 3, 0);
    grid->addWidget(cbVoice, 3, 1);
    auto *side = new QVBoxLayout;
    aStart = button(this, QStringLiteral("&Starten"), "aStart");
    aStart->setToolTip(QStringLiteral("Suche starten"));
    aStop = button(this, QStringLiteral("Anhalten"), "aStop");
    aNeu = button(this, QStringLiteral("&Neue Suche"), "aNeu");
    aNeu->setToolTip(QStringLiteral("Neue Suche beginnen"));
    aOpen = button(this, QStringLiteral("Öffnen"), "aOpen");
    aClose = button(this, QStringLiteral("Schliessen"), "aClose");
    for (QPushButton *b : {aStart, aStop, aNeu, aOpen, aClose})
        side->addWidget(b);
    side->addStretch();
    grid->addLayout(side, 0, 2, 5, 1);
    column->addLayout(grid);
    lOrdner = new QLabel(this);
    lOrdner->setObjectName(QStringLiteral("lOrdner"));
    column->addWidget(lOrdner);
    lvFindAdr = new QTreeWidget(this);
    lvFindAdr->setObjectName(QStringLiteral("lvFindAdr"));
    lvFindAdr->setHeaderLabels({QStringLiteral("Gruppe"), QStringLiteral("Anzeige"), QStringLiteral("Name"),
                                QStringLiteral("Adresse"), QStringLiteral("Telefon"), QStringLiteral("ID")});
    // aOpenExecute() reads the group from column 0 and the address from column 3, so columns may
    // be hidden but not moved without changing it.
    lvFindAdr->setColumnHidden(5, true);
    lvFindAdr->setRootIsDecorated(false);
    lvFindAdr->setSelectionMode(QAbstractItemView::ExtendedSelection);
    column->addWidget(lvFindAdr, 1);

    connect(aStart, &QPushButton::clicked, this, &TfmXEDialogAddrBookFinder::aStartExecute);
    connect(aStop, &QPushButton::clicked, this, &TfmXEDialogAddrBookFinder::aStopExecute);
    connect(aNeu, &QPushButton::clicked, this, &TfmXEDialogAddrBookFinder::aNeuExecute);
    connect(aOpen, &QPushButton::clicked, this, &TfmXEDialogAddrBookFinder::aOpenExecute);
    connect(lvFindAdr, &QTreeWidget::itemDoubleClicked, this, &TfmXEDialogAddrBookFinder::aOpenExecute);
    connect(aClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvFindAdr, &QTreeWidget::itemSelectionChanged, this, &TfmXEDialogAddrBookFinder::updateActions);
    updateActions();
}

void TfmXEDialogAddrBookFinder::updateActions()
{
    // One filled field is enough to start a search.
    aStart->setEnabled(!cbAnzeige->currentText().isEmpty() || !cbName->currentText().isEmpty()
                       || !cbAddress->currentText().isEmpty() || !cbVoice->currentText().isEmpty());
    aOpen->setEnabled(!lvFindAdr->selectedItems().isEmpty());
}

void TfmXEDialogAddrBookFinder::aStartExecute()
{
    Stop = false; // each search starts afresh, so its count is shown again
    // Override cursors are stacked and each needs its own restore, so don't leave the method
    // between this line and restoreOverrideCursor().
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lvFindAdr->clear();
    TFindCriteria c;
    c.display = cbAnzeige->currentText();
    c.name = cbName->currentText();
    c.address = cbAddress->currentText();
    c.phone = cbVoice->currentText();
    // The search gets a pointer to the flag and not its value, so a change made while it runs can
    // be seen. Rows it returns are listed even if it was stopped.
    const QList<TFindRow> rows = FindContacts(AddrDataBase, c, &Stop);
    for (const TFindRow &r : rows)
        lvFindAdr->addTopLevelItem(new QTreeWidgetItem({r.group, r.fn, r.n, r.address, r.phone, QString::number(r.id)}));
    QApplication::restoreOverrideCursor();
    // Offers the terms just used for another search in the drop-down lists; empty fields are
    // passed over.
    for (QComboBox *box : {cbAnzeige, cbName, cbAddress, cbVoice})
        if (!box->currentText().isEmpty())
            box->addItem(box->currentText());
    // After a stop the label keeps the text set by aStopExecute() and no count is shown.
    if (!Stop)
        lOrdner->setText(QStringLiteral("Suche beendet. Adressen gefunden: %1").arg(rows.size()));
    updateActions();
}

// Only raises the flag and changes the label; rows already listed stay until the next search or
// aNeuExecute().
void TfmXEDialogAddrBookFinder::aStopExecute()
{
    Stop = true;
    lOrdner->setText(QStringLiteral("abgebrochen"));
}

// Empties the terms, results and status text, but keeps the earlier terms in the drop-down lists.
void TfmXEDialogAddrBookFinder::aNeuExecute()
{
    for (QComboBox *box : {cbAnzeige, cbName, cbAddress, cbVoice})
        box->setEditText(QString());
    lvFindAdr->clear();
    lOrdner->clear();
    Stop = false;
    updateActions();
}

// Returns the hit through CurrentGroup and FoundId, and both are set before accept() so that they
// are ready when the caller learns of the result. The contact is looked up again by its address
// within that group.
void TfmXEDialogAddrBookFinder::aOpenExecute()
{
    QTreeWidgetItem *item = lvFindAdr->currentItem();
    // The current row may have been deselected, so without this test a row the user no longer has
    // marked could be opened.
    if (!item || !item->isSelected())
        return;
    // An empty name stands for all groups, so the shown text for that entry is turned into one.
    CurrentGroup = IsAllGroups(item->text(0)) ? QString() : item->text(0);
    FoundId = FindContactIdInGroup(AddrDataBase, CurrentGroup, item->text(3));
    accept();
}

// ---- "Spaltenanzeige"

QList<int> HeaderWidths(QTreeView *view)
{
    // A width of 0 marks a hidden column, the same convention SetHeaderWidths() reads, so the two
    // can save and restore a view's layout.
    QList<int> widths;
    QHeaderView *h = view->header();
    for (int i = 0; i < h->count(); ++i)
        widths << (h->isSectionHidden(i) ? 0 : h->sectionSize(i));
    return widths;
}

void SetHeaderWidths(QTreeView *view, const QList<int> &widths)
{
    QHeaderView *h = view->header();
    // Stops at the shorter of the two. With widths 120, 0, 80 on a header of four columns, the
    // first gets 120, the second is hidden, the third gets 80 and the fourth stays as it is.
    for (int i = 0; i < h->count() && i < widths.size(); ++i) {
        if (widths[i] <= 0) {
            h->hideSection(i);
        } else {
            h->showSection(i);
            h->resizeSection(i, widths[i]);
        }
    }
}

// Lists the view's columns with a check mark for the visible ones. The view is left alone until
// OK, and it must outlive the dialog because m_view is a plain pointer.
TfmColumns::TfmColumns(QTreeView *view, QWidget *parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("fmColumns"));
    setWindowTitle(QStringLiteral("Spaltenanzeige"));
    auto *column = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Markieren Sie die Spalten, die in dieser Ansicht angezeigt werden soll"), this);
    label->setWordWrap(true);
    column->addWidget(label);
    auto *row = new QHBoxLayout;
    clb = new QListWidget(this);
    clb->setObjectName(QStringLiteral("clb"));
    row->addWidget(clb, 1);
    auto *side = new QVBoxLayout;
    aListShow = button(this, QStringLiteral("A&nzeigen"), "aListShow");
    aListHide = button(this, QStringLiteral("&Ausblenden"), "aListHide");
    aReset = button(this, QStringLiteral("&Zurücksetzen"), "aReset");
    side->addWidget(aListShow);
    side->addWidget(aListHide);
    side->addWidget(aReset);
    side->addStretch();
    row->addLayout(side);
    column->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    aOk = button(this, QStringLiteral("Ok"), "aOk");
    aOk->setDefault(true);
    aCancel = button(this, QStringLiteral("Abbrechen"), "aCancel");
    buttons->addWidget(aOk);
    buttons->addWidget(aCancel);
    column->addLayout(buttons);

    QStringList captions;
    for (int i = 0; i < view->model()->columnCount(); ++i)
        captions << view->model()->headerData(i, Qt::Horizontal).toString();
    m_entries = OfferedColumns(captions, HeaderWidths(view));
    // Row i of the list belongs to entry i of m_entries. Apply() relies on that, so the list must
    // not be sorted or rearranged.
    for (const TColumnEntry &e : m_entries) {
        auto *item = new QListWidgetItem(e.caption, clb);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.shown ? Qt::Checked : Qt::Unchecked);
    }
    connect(aListShow, &QPushButton::clicked, this, &TfmColumns::aListShowExecute);
    connect(aListHide, &QPushButton::clicked, this, &TfmColumns::aListHideExecute);
    connect(aReset, &QPushButton::clicked, this, &TfmColumns::aResetExecute);
    connect(aOk, &QPushButton::clicked, this, [this] {
        // The view is changed before the dialog closes, so a caller that sees Accepted finds the
        // new columns in place.
        Apply();
        accept();
    });
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clb, &QListWidget::currentRowChanged, this, &TfmColumns::updateActions);
    // Covers clicks on a check box as well as changes made by the buttons, so the button methods
    // don't call updateActions() themselves.
    connect(clb, &QListWidget::itemChanged, this, &TfmColumns::updateActions);
    updateActions();
}

// Only the button that would change the current row is enabled; with no current row both are off.
void TfmColumns::updateActions()
{
    QListWidgetItem *item = clb->currentItem();
    aListShow->setEnabled(item && item->checkState() == Qt::Unchecked);
    aListHide->setEnabled(item && item->checkState() == Qt::Checked);
}

void TfmColumns::aListShowExecute()
{
    if (QListWidgetItem *item = clb->currentItem())
        item->setCheckState(Qt::Checked);
}

void TfmColumns::aListHideExecute()
{
    if (QListWidgetItem *item = clb->currentItem())
        item->setCheckState(Qt::Unchecked);
}

// Checks every column again but touches neither the widths nor the view, so the reset can still be
// cancelled.
void TfmColumns::aResetExecute()
{
    for (int i = 0; i < clb->count(); ++i)
        clb->item(i)->setCheckState(Qt::Checked);
}

void TfmColumns::Apply()
{
    for (int i = 0; i < m_entries.size() && i < clb->count(); ++i)
        m_entries[i].shown = clb->item(i)->checkState() == Qt::Checked;
    // Reads the widths from the view at this moment, combines them with the check marks, and
    // writes the result back in one go.
    SetHeaderWidths(m_view, ChosenColumnWidths(HeaderWidths(m_view), m_entries));
}

// Returns true only if the user confirmed, which is also the only case in which the view's columns
// were set.
bool ShowColumnsDialog(QTreeView *view, QWidget *owner)
{
    TfmColumns dialog(view, owner);
    return dialog.exec() == QDialog::Accepted;
}
