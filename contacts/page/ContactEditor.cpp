/*
 * Builds and runs the form in which one address book contact is created, changed or only viewed.
 * The free functions at the end drive it: they look up the record, fill the form, run it modally
 * and, after an accepted close, copy the fields into a record, commit the picture and write the
 * row. Three mail addresses share a single edit field, so the text on screen has to be put back
 * into its slot before the slots are read. A chosen or removed picture is only staged while the
 * form is open. The name dialog is a permanent child whose fields count as part of the contact.
 */
#include "contacts/page/ContactEditor.h"

#include "contacts/ContactFill.h"
#include "contacts/page/ContactCards.h"
#include "contacts/page/ContactDialogs.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"

#include "platform/FormSize.h"
#include "core/UnitMainIni.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The lowest date stands for "none" and shows as an empty field.
    d->setMinimumDate(QDate(1800, 1, 1));
    // Qt shows the special text in place of the minimum date, but an empty string would switch
    // that feature off, hence the single blank.
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(d->minimumDate());
    return d;
}

QPixmap defaultPicture()
{
    return ContactGlyph(false, 64);
}

// Pairs the address of an edit pointer with its object name, so that addressBox can create the
// widget and store it in the caller's member.
struct AddressField {
    QLineEdit **field;
    const char *name;
};

// Street, postcode, town, state, website, country: the same rows for the home and the work address.
QGroupBox *addressBox(QWidget *page, const QString &title, const AddressField (&fields)[6])
{
    auto *box = new QGroupBox(title, page);
    auto *form = new QFormLayout(box);
    // The position in the array decides the meaning: 0 street, 1 postcode, 2 town, 3 state, 4
    // website, 5 country. The edits exist only after this loop, so the pointers may be followed
    // only below it.
    for (const AddressField &f : fields)
        *f.field = edit(box, f.name);
    QLineEdit *plz = *fields[1].field;
    auto *town = new QHBoxLayout;
    plz->setMaximumWidth(80);
    town->addWidget(plz);
    town->addWidget(*fields[2].field, 1);
    form->addRow(QStringLiteral("Strasse"), *fields[0].field);
    form->addRow(QStringLiteral("Plz/Ort"), town);
    form->addRow(QStringLiteral("Bundesland"), *fields[3].field);
    form->addRow(QStringLiteral("Website"), *fields[4].field);
    form->addRow(QStringLiteral("Land"), *fields[5].field);
    return box;
}

} // namespace

// FirstName1 and N1 mirror fields of the editor and are copied in before and out after the dialog
// runs. Title, FirstName2 and NickName have no counterpart there, so the editor reads and writes
// them directly in this dialog, even when it was never opened.
TfmXEDialogAddrBookAddName::TfmXEDialogAddrBookAddName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAddrBookAddName"));
    setWindowTitle(QStringLiteral("Name"));
    auto *form = new QFormLayout(this);
    FirstName1 = edit(this, "FirstName1");
    FirstName2 = edit(this, "FirstName2");
    Title = edit(this, "Title");
    NickName = edit(this, "NickName");
    N1 = edit(this, "N1");
    form->addRow(QStringLiteral("Vorname"), FirstName1);
    form->addRow(QStringLiteral("2.Vorname"), FirstName2);
    form->addRow(QStringLiteral("Titel"), Title);
    form->addRow(QStringLiteral("Rufname"), NickName);
    form->addRow(QStringLiteral("Name"), N1);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("aOk"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("aCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Creates all widgets first, then the connections, and resets the form last, because the reset
// touches fields on every page.
TfmXEDialogAddrBookAdd::TfmXEDialogAddrBookAdd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAddrBookAdd"));
    setWindowTitle(QStringLiteral("Kontakt"));
    resize(580, 520);
    // Has to exist before the reset at the end of the constructor: ownEdits and BuildDisplayName
    // both follow this pointer.
    NameDialog = new TfmXEDialogAddrBookAddName(this);
    auto *column = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Gruppe"), this));
    cbGruppe = new QComboBox(this);
    cbGruppe->setObjectName(QStringLiteral("cbGruppe"));
    cbGruppe->setEditable(true);
    cbGruppe->addItems({QStringLiteral("Allgemein"), QStringLiteral("Geschäft"), QStringLiteral("Privat")});
    top->addWidget(cbGruppe, 1);
    NewBtn = new QPushButton(QStringLiteral("Neu"), this);
    NewBtn->setObjectName(QStringLiteral("NewBtn"));
    top->addWidget(NewBtn);
    column->addLayout(top);

    AdvOP = new QTabWidget(this);
    AdvOP->setObjectName(QStringLiteral("AdvOP"));
    column->addWidget(AdvOP, 1);

    // Page "Eintrag"
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("AdvOP1"));
    auto *grid1 = new QGridLayout(page1);
    Image1 = new QLabel(page1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 96);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setToolTip(QStringLiteral("Bild einfügen mit Maus Doppelklick"));
    // With this policy Qt builds the context menu from the actions added to the label, so enabling
    // or disabling an action is enough to change the menu.
    Image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    aChangePicture = new QAction(QStringLiteral("Bild ändern..."), Image1);
    aChangePicture->setObjectName(QStringLiteral("aChangePicture"));
    aRemovePicture = new QAction(QStringLiteral("Bild entfernen..."), Image1);
    aRemovePicture->setObjectName(QStringLiteral("aRemovePicture"));
    Image1->addAction(aChangePicture);
    Image1->addAction(aRemovePicture);
    // A QLabel has no double click signal, so the click is caught in eventFilter.
    Image1->installEventFilter(this);
    grid1->addWidget(Image1, 0, 0, 2, 1);
    auto *dates = new QFormLayout;
    DTPBirthday = dateEdit(page1, "DTPBirthday");
    DTPAnniversary = dateEdit(page1, "DTPAnniversary");
    dates->addRow(QStringLiteral("Geburtstag"), DTPBirthday);
    dates->addRow(QStringLiteral("Jahrestag"), DTPAnniversary);
    grid1->addLayout(dates, 0, 1);

    auto *nameBox = new QGroupBox(QStringLiteral("Name und E-Mail"), page1);
    auto *nameForm = new QFormLayout(nameBox);
    auto *mailRow = new QHBoxLayout;
    eMail = edit(nameBox, "eMail");
    MailSlotBtn = new QToolButton(nameBox);
    MailSlotBtn->setObjectName(QStringLiteral("MailSlotBtn"));
    MailSlotBtn->setText(QStringLiteral("Mail"));
    // The button has no action of its own; a press opens the slot menu at once.
    MailSlotBtn->setPopupMode(QToolButton::InstantPopup);
    MailSlotMenu = new QMenu(MailSlotBtn);
    const QStringList slotNames{QStringLiteral("Mail"), QStringLiteral("Mail 2"), QStringLiteral("Mail 3")};
    for (int i = 0; i < 3; ++i) {
        QAction *a = MailSlotMenu->addAction(slotNames[i]);
        a->setCheckable(true);
        a->setChecked(i == 0);
        // The index is captured by value, so each entry keeps its own slot number from 0 to 2.
        connect(a, &QAction::triggered, this, [this, i] { SelectSlot(i); });
    }
    MailSlotBtn->setMenu(MailSlotMenu);
    mailRow->addWidget(eMail, 1);
    mailRow->addWidget(MailSlotBtn);
    nameForm->addRow(QStringLiteral("E-Mail"), mailRow);
    FN = edit(nameBox, "FN");
    // A double click on the display name is handled in eventFilter as a press of NameBtn.
    FN->installEventFilter(this);
    FirstName = edit(nameBox, "FirstName");
    N1 = edit(nameBox, "N1");
    nameForm->addRow(QStringLiteral("Anzeige"), FN);
    nameForm->addRow(QStringLiteral("Vorname"), FirstName);
    nameForm->addRow(QStringLiteral("Name"), N1);
    auto *saveRow = new QHBoxLayout;
    cbSaveAs = new QComboBox(nameBox);
    cbSaveAs->setObjectName(QStringLiteral("cbSaveAs"));
    NameBtn = new QPushButton(QStringLiteral("Weitere..."), nameBox);
    NameBtn->setObjectName(QStringLiteral("NameBtn"));
    saveRow->addWidget(cbSaveAs, 1);
    saveRow->addWidget(NameBtn);
    nameForm->addRow(QStringLiteral("Sortieren nach"), saveRow);
    grid1->addWidget(nameBox, 1, 1);

    auto *homePhones = new QGroupBox(QStringLiteral("Telefon privat"), page1);
    auto *homeForm = new QFormLayout(homePhones);
    HOMECELLVOICE = edit(homePhones, "HOMECELLVOICE");
    HOMEVOICE = edit(homePhones, "HOMEVOICE");
    HOMEFAX = edit(homePhones, "HOMEFAX");
    homeForm->addRow(QStringLiteral("Handy"), HOMECELLVOICE);
    homeForm->addRow(QStringLiteral("Telefon"), HOMEVOICE);
    homeForm->addRow(QStringLiteral("Fax"), HOMEFAX);
    auto *workPhones = new QGroupBox(QStringLiteral("Telefon dienstlich"), page1);
    auto *workForm = new QFormLayout(workPhones);
    WORKFAX = edit(workPhones, "WORKFAX");
    WORKVOICE = edit(workPhones, "WORKVOICE");
    WORKCELLVOICE = edit(workPhones, "WORKCELLVOICE");
    workForm->addRow(QStringLiteral("Fax"), WORKFAX);
    workForm->addRow(QStringLiteral("Telefon"), WORKVOICE);
    workForm->addRow(QStringLiteral("Handy"), WORKCELLVOICE);
    auto *phones = new QHBoxLayout;
    phones->addWidget(homePhones);
    phones->addWidget(workPhones);
    grid1->addLayout(phones, 2, 0, 1, 2);
    AdvOP->addTab(page1, QStringLiteral("Eintrag"));

    // Page "Adressen"
    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("AdvOP2"));
    auto *col2 = new QVBoxLayout(page2);
    col2->addWidget(addressBox(page2, QStringLiteral("Privatadresse"),
                               {{&HomeStrasse, "HomeStrasse"}, {&HomePLZ, "HomePLZ"}, {&Homeort, "Homeort"},
                                {&HomeBundesLand, "HomeBundesLand"}, {&URL, "URL"}, {&HomeLand, "HomeLand"}}));
    QGroupBox *workBox = addressBox(page2, QStringLiteral("Informationen zum Kontakt"),
                                    {{&WorkStrasse, "WorkStrasse"}, {&WorkPLZ, "WorkPLZ"}, {&WorkOrt, "WorkOrt"},
                                     {&WorkBundesland, "WorkBundesland"}, {&WORKURL, "WORKURL"}, {&WorkLand, "WorkLand"}});
    ORG = edit(workBox, "ORG");
    // The cast relies on addressBox giving its box a QFormLayout; a different layout there would
    // make this call undefined.
    static_cast<QFormLayout *>(workBox->layout())->addRow(QStringLiteral("Firma"), ORG);
    col2->addWidget(workBox);
    col2->addStretch();
    AdvOP->addTab(page2, QStringLiteral("Adressen"));

    // Page "Notizen"
    auto *page3 = new QWidget;
    page3->setObjectName(QStringLiteral("AdvOP3"));
    auto *col3 = new QVBoxLayout(page3);
    Note = new QTextEdit(page3);
    Note->setObjectName(QStringLiteral("Note"));
    // Notes are stored through toPlainText, so formatting from pasted text is kept out from the
    // start.
    Note->setAcceptRichText(false);
    col3->addWidget(Note);
    AdvOP->addTab(page3, QStringLiteral("Notizen"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("aOk"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("aCancel"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);

    // Although the base class method is named, the call is virtual: the click ends in this class's
    // accept and therefore in CheckAccept.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Only leaving the family name composes the display name. Leaving the first name merely
    // refreshes the sort choices, else typing "Max" would fix the display name as "Max" before
    // "Muster" is entered.
    connect(N1, &QLineEdit::editingFinished, this, &TfmXEDialogAddrBookAdd::BuildDisplayName);
    connect(FirstName, &QLineEdit::editingFinished, this, &TfmXEDialogAddrBookAdd::FillSaveAs);
    // The two shared names go into the dialog before it opens and come back only on OK.
    // BuildDisplayName is called by hand because setText does not emit editingFinished.
    connect(NameBtn, &QPushButton::clicked, this, [this] {
        NameDialog->FirstName1->setText(FirstName->text());
        NameDialog->N1->setText(N1->text());
        if (NameDialog->exec() == QDialog::Accepted) {
            FirstName->setText(NameDialog->FirstName1->text());
            N1->setText(NameDialog->N1->text());
            BuildDisplayName();
        }
    });
    connect(NewBtn, &QPushButton::clicked, this, [this] {
        const QString name = InputQueryStyled(QStringLiteral("Neue Gruppe"), QStringLiteral("Gruppe"), QString()).trimmed();
        if (name.isEmpty())
            return;
        // MatchFixedString ignores case, so typing "privat" selects the existing "Privat" instead
        // of adding a second entry. A blank or cancelled input has already returned above.
        int i = cbGruppe->findText(name, Qt::MatchFixedString);
        if (i < 0) {
            cbGruppe->addItem(name);
            i = cbGruppe->count() - 1;
        }
        cbGruppe->setCurrentIndex(i);
    });
    connect(aChangePicture, &QAction::triggered, this, [this] {
        TMyOpenDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Bilder (*.jpg *.jpeg *.png *.bmp *.gif)"));
        if (dialog.exec() == QDialog::Accepted)
            ChangePicture(dialog.fileName());
    });
    connect(aRemovePicture, &QAction::triggered, this, &TfmXEDialogAddrBookAdd::RemovePicture);
    ResetDialogAddr({});
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogAddrBookAdd"));
}

void TfmXEDialogAddrBookAdd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A new contact starts with its address: what the user types first goes there, not into the
    // editable group box that comes first in the tab order.
    if (NewContact) {
        // The mail field lies on the first page, so that page must be in front before the field
        // can take the focus.
        AdvOP->setCurrentIndex(0);
        eMail->setFocus(Qt::OtherFocusReason);
    }
}

// Serves the two widgets that installed it, the picture and the display name. Returning true
// swallows the double click; in the read-only view neither condition holds, since the action is
// disabled and NameBtn hidden, and the event takes its normal course.
bool TfmXEDialogAddrBookAdd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Image1 && aChangePicture->isEnabled()) {
            aChangePicture->trigger();
            return true;
        }
        if (watched == FN && NameBtn->isVisible()) {
            NameBtn->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ResetDialogAddr clears these edits and SetReadOnlyView locks them. The inner edits of the
// editable group box and the date pickers must stay out, because their owners manage the text
// themselves.
QList<QLineEdit *> TfmXEDialogAddrBookAdd::ownEdits() const
{
    // The editor's own single-line edits: not those inside combos, date pickers or the name dialog.
    QList<QLineEdit *> out;
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(e->parent()) && !qobject_cast<QAbstractSpinBox *>(e->parent())
            && !NameDialog->isAncestorOf(e))
            out.append(e);
    return out;
}

// Brings the form to an empty state; also the way the caller's groups get into the group box. It
// runs once from the constructor without groups and again from the functions that open the editor
// for input.
void TfmXEDialogAddrBookAdd::ResetDialogAddr(const QStringList &groups)
{
    for (QLineEdit *e : ownEdits())
        e->clear();
    Note->clear();
    // Groups are added to those already there. The lookup ignores case, so a group that is present
    // is not listed twice, and the entry standing for all groups is left out because no contact
    // can be filed under it.
    for (const QString &g : groups)
        if (!IsAllGroups(g) && cbGruppe->findText(g, Qt::MatchFixedString) < 0)
            cbGruppe->addItem(g);
    cbGruppe->setCurrentIndex(0);
    for (QString &s : Slots)
        s.clear();
    Slot = 0;
    PicturePath.clear();
    Picture.reset();
    setDate(DTPBirthday, {});
    setDate(DTPAnniversary, {});
    AdvOP->setCurrentIndex(0);
    showPicture();
    FillSaveAs();
}

// An invalid date is shown as the picker's minimum, which is displayed as empty; dateOf turns it
// back into an invalid date.
void TfmXEDialogAddrBookAdd::setDate(QDateEdit *e, const QDateTime &date)
{
    e->setDate(date.isValid() ? date.date() : e->minimumDate());
}

// Counterpart of setDate: the minimum, 1 January 1800, means no date. Any other day is returned at
// midnight, so a time of day in the stored value does not survive the round trip.
QDateTime TfmXEDialogAddrBookAdd::dateOf(QDateEdit *e) const
{
    return e->date() == e->minimumDate() ? QDateTime() : QDateTime(e->date(), QTime(0, 0));
}

// Loads a record into the form. When the view is read-only, SetReadOnlyView has to run first,
// because it empties the group box and would discard the group selected here.
void TfmXEDialogAddrBookAdd::SetDialogAddr(const TAddrItem &item)
{
    NameDialog->Title->setText(item.TITLE);
    NameDialog->FirstName2->setText(item.FIRSTNAME2);
    NameDialog->NickName->setText(item.NICKNAME);
    // A group missing from the box is added, so that saving does not move the contact elsewhere;
    // an empty group falls back to the first entry.
    const int g = cbGruppe->findText(item.GROUP, Qt::MatchFixedString);
    if (g >= 0)
        cbGruppe->setCurrentIndex(g);
    else if (!item.GROUP.isEmpty()) {
        cbGruppe->addItem(item.GROUP);
        cbGruppe->setCurrentIndex(cbGruppe->count() - 1);
    } else
        cbGruppe->setCurrentIndex(0);
    Slots[0] = item.EMAIL1;
    Slots[1] = item.EMAIL2;
    Slots[2] = item.EMAIL3;
    // Slot and the edit must change together, since CheckAccept, SelectSlot and SetAdrBookString
    // write the edit's text into Slots[Slot].
    Slot = 0;
    eMail->setText(Slots[0]);
    FirstName->setText(item.FIRSTNAME);
    N1->setText(item.N);
    FN->setText(item.FN);
    SaveAsId = item.SAVEASID;
    // Title, names and FN have to be filled in by now: a stored display name is kept, and only an
    // empty one is composed from the parts.
    BuildDisplayName();
    Note->setPlainText(item.NOTE);
    HomeStrasse->setText(item.HOMESTREET);
    Homeort->setText(item.HOMETOWN);
    HomeBundesLand->setText(item.HOMECOUNTRY);
    URL->setText(item.HOMEURL);
    HomePLZ->setText(item.HOMEZIP);
    HomeLand->setText(item.HOMELAND);
    HOMEVOICE->setText(item.HOMEVOICE);
    HOMEFAX->setText(item.HOMEFAX);
    HOMECELLVOICE->setText(item.HOMECELL);
    WorkStrasse->setText(item.WORKSTREET);
    WorkOrt->setText(item.WORKTOWN);
    WorkBundesland->setText(item.WORKCOUNTRY);
    WORKURL->setText(item.WORKURL);
    WorkPLZ->setText(item.WORKZIP);
    WorkLand->setText(item.WORKLAND);
    WORKVOICE->setText(item.WORKVOICE);
    WORKFAX->setText(item.WORKFAX);
    WORKCELLVOICE->setText(item.WORKCELL);
    ORG->setText(item.ORG);
    ContactNumber = item.ID;
    PicturePath = item.IMAGELINK;
    // showPicture looks at both the path and the staged state, so both belong to the new contact
    // before it is called.
    Picture.reset();
    showPicture();
    setDate(DTPBirthday, item.BIRTHDAY);
    setDate(DTPAnniversary, item.ANNIVERSARY);
}

// Fills the display name only while it is empty, so a typed one is never overwritten. Empty parts
// are skipped: "Dr.", "Max" and "Muster" give "Dr. Max Muster", and without a title "Max Muster".
// The sort choices are refreshed in either case.
void TfmXEDialogAddrBookAdd::BuildDisplayName()
{
    if (FN->text().isEmpty()) {
        QStringList parts;
        for (const QString &p : {NameDialog->Title->text(), FirstName->text(), N1->text()})
            if (!p.isEmpty())
                parts << p;
        FN->setText(parts.join(QLatin1Char(' ')));
    }
    FillSaveAs();
}

// Rebuilds the two sort choices: row 0 is family name first, row 1 first name first, for example
// "Muster Max" and "Max Muster". The words "Name" and "Vorname" stand in for empty fields on
// screen only; SortText composes the stored text from the fields themselves.
void TfmXEDialogAddrBookAdd::FillSaveAs()
{
    // Must be read before clear(), which drops the current row.
    const int chosen = cbSaveAs->currentIndex() >= 0 ? cbSaveAs->currentIndex() : SaveAsId;
    const QString family = N1->text().isEmpty() ? QStringLiteral("Name") : N1->text();
    const QString first = FirstName->text().isEmpty() ? QStringLiteral("Vorname") : FirstName->text();
    // Clearing and refilling moves the current row several times; the blocker keeps these passing
    // states from reaching listeners of the box.
    const QSignalBlocker block(cbSaveAs);
    cbSaveAs->clear();
    cbSaveAs->addItem(QStringLiteral("%1 %2").arg(family, first));
    cbSaveAs->addItem(QStringLiteral("%1 %2").arg(first, family));
    // The box has exactly two rows, so any other number is pulled to the nearest one: -1 becomes 0
    // and 5 becomes 1.
    cbSaveAs->setCurrentIndex(qBound(0, chosen, 1));
}

// With both names the order follows cbSaveAs: row 1 gives "Max Muster", otherwise "Muster Max". A
// family name alone is used as it is, and without one the first mail address takes its place.
// Slots[0] must therefore be up to date before the call.
QString TfmXEDialogAddrBookAdd::SortText() const
{
    const QString first = FirstName->text(), family = N1->text();
    QString text;
    if (!first.isEmpty() && !family.isEmpty())
        text = cbSaveAs->currentIndex() == 1 ? QStringLiteral("%1 %2").arg(first, family)
                                             : QStringLiteral("%1 %2").arg(family, first);
    else if (!family.isEmpty())
        text = family;
    if (text.isEmpty())
        text = Slots[0];
    return text;
}

// Switches the shared mail edit to another of the three addresses.
void TfmXEDialogAddrBookAdd::SelectSlot(int slot)
{
    // The text on screen belongs to the old slot and has to be saved before Slot changes, or it
    // would be lost or land in the wrong slot.
    Slots[Slot] = eMail->text().trimmed();
    BuildDisplayName();
    Slot = qBound(0, slot, 2);
    eMail->setText(Slots[Slot]);
    const QList<QAction *> actions = MailSlotMenu->actions();
    // A click on a checkable action toggles it, so choosing the current slot again would remove
    // its tick. Setting all of them keeps exactly one ticked.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(i == Slot);
    MailSlotBtn->setText(actions.value(Slot)->text());
}

// A staged replacement wins; an untouched picture is loaded from its stored path; a removed,
// missing or unreadable one leaves the default glyph. It has to be called after each change to
// Picture or PicturePath, as nothing else refreshes the label and the remove action.
void TfmXEDialogAddrBookAdd::showPicture()
{
    QPixmap shown;
    if (Picture.state() == TContactPictureStage::State::Replaced)
        shown = QPixmap::fromImage(Picture.image());
    else if (Picture.state() == TContactPictureStage::State::Unchanged && !PicturePath.isEmpty()) {
        const QImage stored = LoadContactPicture(PicturePath, ContactPictureSide);
        if (!stored.isNull())
            shown = QPixmap::fromImage(stored);
    }
    const bool has = !shown.isNull();
    Image1->setPixmap(has ? shown : defaultPicture());
    Image1->setProperty("hasPicture", has);
    // Also a path whose file went missing can be removed, else the contact keeps a dead link.
    const bool path = Picture.state() == TContactPictureStage::State::Replaced
                      || (Picture.state() == TContactPictureStage::State::Unchanged && !PicturePath.isEmpty());
    // The read-only flag is needed here because SetDialogAddr calls this method after
    // SetReadOnlyView has disabled the action, and would otherwise enable it again.
    aRemovePicture->setEnabled(path && !m_readOnly);
}

// Only stages the file; nothing is stored until CommitPicture. If the file cannot be read, the
// user is told and the label keeps what it showed.
void TfmXEDialogAddrBookAdd::ChangePicture(const QString &file)
{
    if (!Picture.stage(file)) {
        NkDlg::Msg(QStringLiteral("Das Bild %1 kann nicht gelesen werden.").arg(file), MsgKind::Warning, mbOK, 0, this);
        return;
    }
    showPicture();
}

// Stages the removal and shows the default glyph. PicturePath keeps the old link, because
// CommitPicture still has to pass it on.
void TfmXEDialogAddrBookAdd::RemovePicture()
{
    Picture.remove();
    showPicture();
}

// Carries out the staged change and returns the link for the record. A failure is reported but
// does not stop the save: the caller goes on with whatever link came back. It must run after
// SetAdrBookString, which puts the old path into IMAGELINK, and before the record is written.
QString TfmXEDialogAddrBookAdd::CommitPicture(TAddrDataBase *db, qint32 contactId)
{
    QString why;
    const QString link = Picture.commit(db, contactId, ContactNumber, PicturePath, &why);
    if (!why.isEmpty())
        NkDlg::Msg(QStringLiteral("Das Bild konnte nicht gespeichert werden.\n%1").arg(why), MsgKind::Error, mbOK, 0, this);
    PicturePath = link;
    return link;
}

// Decides whether the form may close, asking the user in doubtful cases. Each refusal leads back
// to the mail field on the first page and returns false.
bool TfmXEDialogAddrBookAdd::CheckAccept()
{
    // The check below reads Slots[0], which is stale if the first address was edited and its slot
    // is still on screen.
    Slots[Slot] = eMail->text().trimmed();
    BuildDisplayName();
    auto refuse = [this] {
        AdvOP->setCurrentIndex(0);
        eMail->setFocus();
        return false;
    };
    if (!Slots[0].isEmpty()) {
        // Mind the opposite senses: here "Yes" means to correct the address and refuses, while in
        // the question about a missing address "No" refuses. Only the first slot is checked for
        // its format, and a doubtful address can still be kept.
        if (IsInvalidMailAddress(Slots[0])) {
            const QString text = ResText(QStringLiteral(
                "Mailadressformat ist vermutlich falsch.\\nGültige Adressen sind zum Beispiel: ")) + QStringLiteral("max.muster@beispiel.de")
                + ResText(QStringLiteral("\\nKommata dienen als Trennzeichen zwischen mehreren E-Mail-Adressen\\nund dürfen deshalb nicht "
                                         "Bestandteil des Names sein.\\nWollen Sie den Eintrag korrigieren?"));
            if (NkDlg::Msg(text, MsgKind::Warning, mbYesNo, 0, this) == mrYes)
                return refuse();
        }
    } else if (NkDlg::Msg(QStringLiteral("Sie haben keine E-Mail-Adresse eingegeben. Soll die Eingabe trotzdem abgespeichert werden?"),
                          MsgKind::Confirmation, mbYesNo, 0, this)
               == mrNo) {
        return refuse();
    }
    if (NewContact && !eMail->text().trimmed().isEmpty() && IsAddressInGroup(eMail->text().trimmed(), cbGruppe->currentText(), true))
        return refuse();
    // Commas separate addresses, so a display name containing one is put in brackets: "Muster,
    // Max" becomes "(Muster, Max)". A name that already has an opening bracket is left alone,
    // which also prevents a second pair when the contact is saved again.
    if (FN->text().contains(QLatin1Char(',')) && !FN->text().contains(QLatin1Char('(')))
        FN->setText(QLatin1Char('(') + FN->text() + QLatin1Char(')'));
    return true;
}

// When the check fails the base method is not called, so the dialog stays open with its input
// intact.
void TfmXEDialogAddrBookAdd::accept()
{
    if (CheckAccept())
        QDialog::accept();
}

// Copies the form into the record and leaves fields without a widget, such as ID and DLIST,
// untouched. That is why EditContact passes in the stored record and not an empty one.
void TfmXEDialogAddrBookAdd::SetAdrBookString(TAddrItem &item)
{
    BuildDisplayName();
    // Has to come before the addresses are copied and before SortText, which may fall back to
    // Slots[0].
    Slots[Slot] = eMail->text().trimmed();
    item.GROUP = cbGruppe->currentText();
    item.EMAIL1 = Slots[0];
    item.EMAIL2 = Slots[1];
    item.EMAIL3 = Slots[2];
    item.FIRSTNAME = FirstName->text();
    item.N = N1->text();
    item.FN = FN->text();
    item.TITLE = NameDialog->Title->text();
    item.FIRSTNAME2 = NameDialog->FirstName2->text();
    item.NICKNAME = NameDialog->NickName->text();
    item.SAVEAS = SortText();
    // A box without a selection reports -1, which is stored as row 0.
    item.SAVEASID = qMax(0, cbSaveAs->currentIndex());
    item.NOTE = Note->toPlainText();
    item.HOMESTREET = HomeStrasse->text();
    item.HOMETOWN = Homeort->text();
    item.HOMECOUNTRY = HomeBundesLand->text();
    item.HOMEURL = URL->text();
    item.HOMEZIP = HomePLZ->text();
    item.HOMELAND = HomeLand->text();
    item.HOMEVOICE = HOMEVOICE->text();
    item.HOMEFAX = HOMEFAX->text();
    item.HOMECELL = HOMECELLVOICE->text();
    item.WORKSTREET = WorkStrasse->text();
    item.WORKTOWN = WorkOrt->text();
    item.WORKCOUNTRY = WorkBundesland->text();
    item.WORKURL = WORKURL->text();
    item.WORKZIP = WorkPLZ->text();
    item.WORKLAND = WorkLand->text();
    item.WORKVOICE = WORKVOICE->text();
    item.WORKFAX = WORKFAX->text();
    item.WORKCELL = WORKCELLVOICE->text();
    item.ORG = ORG->text();
    // This is still the link from before any staged change; both saving functions replace it with
    // the result of CommitPicture.
    item.IMAGELINK = PicturePath;
    // An emptied picker keeps the stored date.
    if (const QDateTime d = dateOf(DTPBirthday); d.isValid())
        item.BIRTHDAY = d;
    if (const QDateTime d = dateOf(DTPAnniversary); d.isValid())
        item.ANNIVERSARY = d;
}

// Locks the form for viewing. Call it before SetDialogAddr: it refills the group box, and the flag
// set here keeps showPicture from enabling the remove action. Hiding NameBtn also switches off the
// double click on the display name.
void TfmXEDialogAddrBookAdd::SetReadOnlyView(const QStringList &groups)
{
    m_readOnly = true;
    NewBtn->hide();
    NameBtn->hide();
    aChangePicture->setEnabled(false);
    aRemovePicture->setEnabled(false);
    for (QLineEdit *e : ownEdits()) {
        e->setReadOnly(true);
        GreyAsReadOnly(e);
    }
    for (QDateEdit *d : {DTPBirthday, DTPAnniversary}) {
        d->setReadOnly(true);
        GreyAsReadOnly(d);
    }
    Note->setReadOnly(true);
    GreyAsReadOnly(Note);
    // A combo box has no read-only mode for its list, so these two are disabled as a whole.
    for (QComboBox *c : {cbGruppe, cbSaveAs}) {
        c->setEnabled(false);
    }
    // Stays usable so that the second and third address can be looked at; the edit itself is
    // locked, so switching changes no address beyond trimming it.
    MailSlotBtn->setEnabled(true);
    cbGruppe->clear();
    for (const QString &g : groups)
        if (!IsAllGroups(g))
            cbGruppe->addItem(g);
}

// Shows a record without letting it be changed. An ID that is not found ends the call silently.
void ShowContactProperties(qint32 id, const QStringList &groups, QWidget *owner)
{
    EnsureAddressBook();
    const std::optional<TAddrItem> item = FindContactById(AddrDataBase, id, true);
    if (!item)
        return;
    // A distribution list is a record of the same kind whose EMAIL1 holds all members as one
    // address list, so it gets the list dialog instead of the contact editor.
    if (item->DLIST == 1) {
        TfmXEDialogAddrListAdd dialog(owner);
        dialog.eListName->setText(item->FN);
        dialog.SetGroup(item->GROUP);
        dialog.SetMembers(ParseAddressList(item->EMAIL1));
        dialog.SetReadOnlyView();
        dialog.exec();
        return;
    }
    TfmXEDialogAddrBookAdd editor(owner);
    editor.SetReadOnlyView(groups);
    editor.SetDialogAddr(*item);
    // Nothing to check or store, whatever closes it.
    QObject::disconnect(editor.OkBtn, nullptr, nullptr, nullptr);
    // Ends in reject because accept would run CheckAccept and could ask about a missing or odd
    // address in a mere view.
    QObject::connect(editor.OkBtn, &QPushButton::clicked, &editor, &QDialog::reject);
    editor.exec();
}

// Returns the group the new contact was written to, or nothing if the user cancelled or the write
// failed. from may be null; otherwise its name and address prefill the form, and a name given
// there is not replaced by a composed one.
std::optional<QString> EditNewContact(QWidget *owner, const QStringList &groups, const MailAddress *from)
{
    EnsureAddressBook();
    TfmXEDialogAddrBookAdd editor(owner);
    editor.ResetDialogAddr(groups);
    // Must be set before exec: showEvent uses it to place the focus and CheckAccept to look for
    // the address in the chosen group.
    editor.NewContact = true;
    if (from) {
        editor.FN->setText(from->name);
        editor.eMail->setText(from->address);
    }
    // The number is needed before the row exists, because CommitPicture takes it for the picture.
    if (editor.ContactNumber == 0)
        editor.ContactNumber = NextContactId(AddrDataBase);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    TAddrItem item;
    editor.SetAdrBookString(item);
    // The picture is named after the ID the new row gets.
    item.IMAGELINK = editor.CommitPicture(AddrDataBase, editor.ContactNumber);
    if (!WriteContactRecord(AddrDataBase, &item, true, true))
        return std::nullopt;
    return item.GROUP;
}

// Returns the group of the saved contact, or nothing if the ID is unknown, the user cancelled, the
// row vanished or the write failed.
std::optional<QString> EditContact(QWidget *owner, qint32 id, const QStringList &groups)
{
    EnsureAddressBook();
    const std::optional<TAddrItem> stored = FindContactById(AddrDataBase, id, true);
    if (!stored)
        return std::nullopt;
    TfmXEDialogAddrBookAdd editor(owner);
    editor.ResetDialogAddr(groups);
    editor.SetDialogAddr(*stored);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    // The record is read again because other code can run while the modal dialog is open. The
    // form's fields are laid over this fresh copy, so values the form does not show are kept as
    // they are now, not as they were on opening.
    std::optional<TAddrItem> item = FindContactById(AddrDataBase, id, true);
    if (!item)
        return std::nullopt; // gone meanwhile: the changes are dropped
    // Whatever is saved through this form is stored as a single contact, not as a distribution
    // list.
    item->DLIST = 0;
    editor.SetAdrBookString(*item);
    item->IMAGELINK = editor.CommitPicture(AddrDataBase, id);
    if (!WriteContactRecord(AddrDataBase, &*item, true, false))
        return std::nullopt;
    return item->GROUP;
}
