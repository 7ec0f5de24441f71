/*
 * A dialog that shows a vCard in input fields and either saves it as a .vcf file or copies it to
 * the address book. msVCard is the state its methods share: LoadFromFile or LoadCard sets it and
 * ShowCard spreads it over the fields, while FillCard collects the fields back into it when OK is
 * pressed. ViewVCardFile runs the same dialog read-only, once per card of a file, and there OK
 * only moves on.
 */
#include "contacts/TfmXEDialogvCard.h"

#include "contacts/AddrDataBase.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The order is that of the phone fields in ShowCard and FillCard, and the index ties them
// together: Sets[4] is work and fax, just as phones[4] is WORKFAX. Change all three together.
const TmsPhoneAttributes Sets[6] = {
    TmsPhoneAttributes(attr(mstHome) | attr(mstVoice)), TmsPhoneAttributes(attr(mstHome) | attr(mstFax)),
    TmsPhoneAttributes(attr(mstHome) | attr(mstCellular)), TmsPhoneAttributes(attr(mstWork) | attr(mstVoice)),
    TmsPhoneAttributes(attr(mstWork) | attr(mstFax)), TmsPhoneAttributes(attr(mstWork) | attr(mstCellular)),
};

} // namespace

TfmXEDialogvCard::TfmXEDialogvCard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogvCard"));
    setWindowTitle(QStringLiteral("Visitenkarte (vCard)"));
    // The dialog is the parent of each field from the start, so Qt deletes them with it.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Vorname = edit("Vorname");
    N = edit("N");
    NickName = edit("NickName");
    FN = edit("FN");
    HomeStrasse = edit("HomeStrasse");
    Homeort = edit("Homeort");
    HomeBundesLand = edit("HomeBundesLand");
    HomePLZ = edit("HomePLZ");
    HomeLand = edit("HomeLand");
    WorkStrasse = edit("WorkStrasse");
    WorkOrt = edit("WorkOrt");
    WorkBundesland = edit("WorkBundesland");
    WorkPLZ = edit("WorkPLZ");
    WorkLand = edit("WorkLand");
    ORG = edit("ORG");
    Titel = edit("Titel");
    HOMEVOICE = edit("HOMEVOICE");
    HOMEFAX = edit("HOMEFAX");
    HOMECELLVOICE = edit("HOMECELLVOICE");
    WORKVOICE = edit("WORKVOICE");
    WORKFAX = edit("WORKFAX");
    WORKCELLVOICE = edit("WORKCELLVOICE");
    eMail = edit("eMail");
    eMailTwo = edit("eMailTwo");
    URL = edit("URL");
    WORKURL = edit("WORKURL");
    Note = new QPlainTextEdit(this);
    Note->setObjectName(QStringLiteral("Note"));
    cbNotation = new QComboBox(this);
    cbNotation->setObjectName(QStringLiteral("cbNotation"));
    // cbNotationChange relies on these positions: 1 is first name first, 2 is last name first.
    cbNotation->addItems({QStringLiteral("Benutzerdefiniert"), QStringLiteral("Vorname/Name"), QStringLiteral("Name/Vorname")});
    // Connected after the items are added, because the first item moves the index from -1 to 0 and
    // would already call the slot.
    connect(cbNotation, &QComboBox::currentIndexChanged, this, &TfmXEDialogvCard::cbNotationChange);

    // Has no parent yet; addLayout() below hands it over to the dialog's layout.
    auto *names = new QFormLayout;
    names->addRow(QStringLiteral("Vorname"), Vorname);
    names->addRow(QStringLiteral("Name"), N);
    names->addRow(QStringLiteral("Rufname"), NickName);
    names->addRow(QStringLiteral("Darstellung"), cbNotation);
    names->addRow(QStringLiteral("Anzeige"), FN);
    names->addRow(QStringLiteral("Firma"), ORG);
    names->addRow(QStringLiteral("Titel"), Titel);
    names->addRow(QStringLiteral("E-Mail"), eMail);
    names->addRow(QStringLiteral("E-Mail 2"), eMailTwo);
    // Adding the fields to the form makes the group box their parent, so they are no longer direct
    // children of the dialog.
    auto block = [this](const QString &title, std::initializer_list<std::pair<QString, QWidget *>> rows) {
        auto *box = new QGroupBox(title, this);
        auto *form = new QFormLayout(box);
        for (const auto &[label, w] : rows)
            form->addRow(label, w);
        return box;
    };
    auto *home = block(QStringLiteral("Privat"), {{QStringLiteral("Strasse"), HomeStrasse}, {QStringLiteral("Ort"), Homeort},
                                                  {QStringLiteral("Bundesland"), HomeBundesLand}, {QStringLiteral("PLZ"), HomePLZ},
                                                  {QStringLiteral("Land"), HomeLand}, {QStringLiteral("Telefon"), HOMEVOICE},
                                                  {QStringLiteral("Fax"), HOMEFAX}, {QStringLiteral("Handy"), HOMECELLVOICE},
                                                  {QStringLiteral("Website"), URL}});
    auto *work = block(QStringLiteral("Geschäftlich"), {{QStringLiteral("Strasse"), WorkStrasse}, {QStringLiteral("Ort"), WorkOrt},
                                                        {QStringLiteral("Bundesland"), WorkBundesland}, {QStringLiteral("PLZ"), WorkPLZ},
                                                        {QStringLiteral("Land"), WorkLand}, {QStringLiteral("Telefon"), WORKVOICE},
                                                        {QStringLiteral("Fax"), WORKFAX}, {QStringLiteral("Handy"), WORKCELLVOICE},
                                                        {QStringLiteral("Website"), WORKURL}});
    auto *columns = new QHBoxLayout;
    columns->addLayout(names);
    columns->addWidget(home);
    columns->addWidget(work);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(new QLabel(QStringLiteral("Notizen"), this));
    layout->addWidget(Note);
    auto *row = new QHBoxLayout;
    aCopyTo = new QPushButton(QStringLiteral("In Adressbuch kopieren"), this);
    aCopyTo->setObjectName(QStringLiteral("aCopyTo"));
    aOk = new QPushButton(QStringLiteral("OK"), this);
    aOk->setObjectName(QStringLiteral("aOk"));
    // Makes the Enter key press OK.
    aOk->setDefault(true);
    aCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    row->addWidget(aCopyTo);
    row->addStretch();
    row->addWidget(aOk);
    row->addWidget(aCancel);
    layout->addLayout(row);
    connect(aOk, &QPushButton::clicked, this, &TfmXEDialogvCard::aOkExecute);
    // ViewVCardFile recognizes the wish to stop by this rejected result.
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(aCopyTo, &QPushButton::clicked, this, &TfmXEDialogvCard::aCopyToExecute);
    StyleForm(this);
}

// An empty name or a missing file gives false without a message; a file that can't be read as a
// card is reported to the user first. CardFileName is set in all these cases.
bool TfmXEDialogvCard::LoadFromFile(const QString &fileName)
{
    CardFileName = fileName;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    QString error;
    if (!msVCard.LoadFromFile(fileName, &error)) {
        Services().messageBox(error, MsgKind::Error, mbOK);
        return false;
    }
    ShowCard();
    return true;
}

// number counts from 1 and appears in the title only when the file has several cards:
// "Visitenkarte (vCard) - 2 von 3".
void TfmXEDialogvCard::LoadCard(const TmsVCard &card, int number, int count)
{
    msVCard = card;
    if (count > 1)
        setWindowTitle(QStringLiteral("Visitenkarte (vCard) - %1 von %2").arg(number).arg(count));
    ShowCard();
}

// True means the file held at least one card, whichever button closed the dialogs.
bool ViewVCardFile(QWidget *owner, const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    QList<TmsVCard> cards;
    QString error;
    if (!TmsVCard::LoadCardsFromFile(fileName, cards, &error)) {
        Services().messageBox(error, MsgKind::Error, mbOK, 0, owner);
        return false;
    }
    for (int i = 0; i < cards.size(); ++i) {
        // Each card gets a new dialog. ShowCard leaves the address fields alone when a card has no
        // such address, so a reused dialog would still show the previous card's.
        TfmXEDialogvCard dialog(owner);
        dialog.SetReadOnly();
        dialog.CardFileName = fileName;
        dialog.LoadCard(cards[i], i + 1, int(cards.size()));
        if (dialog.exec() != QDialog::Accepted)
            break; // "Abbrechen" ends the file's remaining cards too
    }
    return !cards.isEmpty();
}

// findChildren() searches all levels and so reaches the fields inside the group boxes too. The
// flag makes aOkExecute close the dialog without saving.
void TfmXEDialogvCard::SetReadOnly()
{
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->setReadOnly(true);
    Note->setReadOnly(true);
    m_viewMode = true;
}

void TfmXEDialogvCard::ShowCard()
{
    const TmsNameRec &n = msVCard.Identification.Name;
    Vorname->setText(n.GivenName);
    N->setText(n.FamilyName);
    // The "Rufname" field stands for the card's additional names; FillCard writes it back to the
    // same place.
    NickName->setText(n.AdditionalNames);
    FN->setText(msVCard.Identification.FormattedName);
    // Either pointer can be null, and then the fields of that block stay as they are.
    const TmsAddressBlocks blocks = CardAddressBlocks(msVCard.DeliveryInfo);
    if (const TmsAddressRec *a = blocks.home) {
        HomeStrasse->setText(a->Street);
        Homeort->setText(a->Locality);
        HomeBundesLand->setText(a->Region);
        HomePLZ->setText(a->PostalCode);
        HomeLand->setText(a->Country);
    }
    if (const TmsAddressRec *a = blocks.work) {
        WorkStrasse->setText(a->Street);
        WorkOrt->setText(a->Locality);
        WorkBundesland->setText(a->Region);
        WorkPLZ->setText(a->PostalCode);
        WorkLand->setText(a->Country);
    }
    ORG->setText(msVCard.BusinessInfo.Company.Name);
    Titel->setText(msVCard.BusinessInfo.Title);
    QLineEdit *phones[6] = {HOMEVOICE, HOMEFAX, HOMECELLVOICE, WORKVOICE, WORKFAX, WORKCELLVOICE};
    // The six numbers come in the order of the field array above.
    const std::array<QString, 6> numbers = CardPhoneSlots(msVCard.TelecomInfo);
    for (int i = 0; i < 6; ++i)
        phones[i]->setText(numbers[i]);
    eMail->setText(msVCard.TelecomInfo.Email1.Address);
    eMailTwo->setText(msVCard.TelecomInfo.Email2.Address);
    // The card keeps its comment as separate lines; FillCard splits the text at the same
    // character.
    Note->setPlainText(msVCard.ExplanatoryInfo.Comment.join(u'\n'));
    URL->setText(msVCard.ExplanatoryInfo.URL1);
    WORKURL->setText(msVCard.ExplanatoryInfo.URL2);
}

void TfmXEDialogvCard::FillCard()
{
    // The card is rebuilt from the fields alone, so details of a loaded card that have no field
    // here don't reach the saved file.
    msVCard.Clear();
    TmsNameRec &n = msVCard.Identification.Name;
    n.FamilyName = N->text();
    n.GivenName = Vorname->text();
    n.AdditionalNames = NickName->text();
    msVCard.Identification.FormattedName = FN->text();
    // The home address goes to Address1 and the work address to Address2, wherever they stood in
    // the loaded card. The attributes mark which is which.
    TmsAddressRec &home = msVCard.DeliveryInfo.Address1;
    home.Attributes = quint8(attr(msaHome));
    home.Street = HomeStrasse->text();
    home.Locality = Homeort->text();
    home.Region = HomeBundesLand->text();
    home.PostalCode = HomePLZ->text();
    home.Country = HomeLand->text();
    TmsAddressRec &work = msVCard.DeliveryInfo.Address2;
    work.Attributes = quint8(attr(msaWork));
    work.Street = WorkStrasse->text();
    work.Locality = WorkOrt->text();
    work.Region = WorkBundesland->text();
    work.PostalCode = WorkPLZ->text();
    work.Country = WorkLand->text();
    msVCard.BusinessInfo.Company.Name = ORG->text();
    msVCard.BusinessInfo.Title = Titel->text();
    QLineEdit *phones[6] = {HOMEVOICE, HOMEFAX, HOMECELLVOICE, WORKVOICE, WORKFAX, WORKCELLVOICE};
    // All six slots are written, those with an empty number too.
    for (int i = 0; i < 6; ++i)
        msVCard.TelecomInfo.Phone[i] = {Sets[i], phones[i]->text()};
    msVCard.TelecomInfo.Email1 = {TmsEmailType::mseInternet, eMail->text()};
    msVCard.TelecomInfo.Email2 = {TmsEmailType::mseInternet, eMailTwo->text()};
    // Splitting an empty text would give a list with one empty line, so the comment is left alone
    // instead.
    if (!Note->toPlainText().isEmpty())
        msVCard.ExplanatoryInfo.Comment = Note->toPlainText().split(u'\n');
    msVCard.ExplanatoryInfo.URL1 = URL->text();
    msVCard.ExplanatoryInfo.URL2 = WORKURL->text();
}

// Index 0 keeps the display name as typed. For "Anna" and "Berg", 1 gives "Anna Berg" and 2 gives
// "Berg Anna". Later changes to the name fields don't update it until another notation is chosen.
void TfmXEDialogvCard::cbNotationChange()
{
    if (cbNotation->currentIndex() == 1)
        FN->setText(Vorname->text() + u' ' + N->text());
    else if (cbNotation->currentIndex() == 2)
        FN->setText(N->text() + u' ' + Vorname->text());
}

void TfmXEDialogvCard::aOkExecute()
{
    // Must come before FillCard, so that viewing a card neither changes it nor writes a file.
    if (m_viewMode) {
        accept();
        return;
    }
    // The file name is proposed from the display name, else from first and last name, else from
    // the last name alone.
    QString proposal = FN->text();
    if (proposal.isEmpty())
        proposal = Vorname->text().isEmpty() ? N->text() : Vorname->text() + u' ' + N->text();
    if (proposal.isEmpty()) {
        FN->setFocus();
        return; // the dialog stays open
    }
    // Runs only once a name is certain, so a refused OK leaves msVCard untouched.
    FillCard();
    // Removes a folder and an ending that were typed along, so "Berg.vcf" doesn't become
    // "Berg.vcf.vcf".
    proposal = QFileInfo(proposal).completeBaseName();
    QString name = proposal;
    // Cancelling the question doesn't stop the save; it falls back to the proposed name.
    if (!InputQueryStyled(QStringLiteral("vCard"), QStringLiteral("vCard-Name:"), name))
        name = proposal;
    name = MakeValidFileName(name);
    if (!name.isEmpty()) {
        CardFileName = GetMailFilePath(name + QStringLiteral(".vcf"));
        QString error;
        // Into the mail folder: the user's alone, like every file the program keeps there.
        if (!Platform::saveFileAtomically(CardFileName, msVCard.SaveToBytes(), Platform::privateFilePermissions, &error)) {
            Services().messageBox(error, MsgKind::Error, mbOK);
            // After a failed write the dialog stays open with its input, and the user can try
            // again.
            return;
        }
    }
    accept();
}

void TfmXEDialogvCard::aCopyToExecute()
{
    // The card as loaded: edits made in the dialog are not taken.
    CopyCardToAddressBook(msVCard);
    // Counts as accepted, so in ViewVCardFile the next card of the file follows.
    accept();
}
