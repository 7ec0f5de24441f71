/*
 * A dialog that signs in to one of three online contact services, lists its contacts with check
 * boxes and copies the checked ones into the address book. The service given to the constructor
 * decides which panels are built; widgets belonging to another service stay null and are tested
 * before use. A successful sign-in leads to LoadContacts, which fills m_contacts and lvContacts in
 * step: each row stores its index into m_contacts, and the import and the detail view go through
 * that index. Network work runs asynchronously, with m_list, m_import and the reply members
 * telling what is under way, and updateEnabling turns that state into button states.
 */
#include "contacts/online/TfmXESyncOnlineContacts.h"

#include "contacts/ContactFill.h"
#include "core/ServiceHook.h"
#include "core/uToolsCompStyle.h"
#include "platform/OnlineAuth.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTreeWidget>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Live leaves the switch and shares the final return, so a value outside the enumeration gets a
// text too. The other service lookups here are built the same way.
QString captionOf(TOnlineContactService s)
{
    switch (s) {
    case TOnlineContactService::Google: return QStringLiteral("Tolvar Kontakte mit Google Kontakten synchronisieren");
    case TOnlineContactService::Facebook: return QStringLiteral("Tolvar Kontakte mit Facebook Kontakten synchronisieren");
    case TOnlineContactService::Live: break;
    }
    return QStringLiteral("Tolvar Kontakte mit Live Kontakten synchronisieren");
}

QString listCaptionOf(TOnlineContactService s)
{
    switch (s) {
    case TOnlineContactService::Google: return QStringLiteral("Google Kontakte");
    case TOnlineContactService::Facebook: return QStringLiteral("Facebook Freunde");
    case TOnlineContactService::Live: break;
    }
    return QStringLiteral("Windows Live Kontakte");
}

// Roles of a listed contact's columns besides its name.
constexpr int BirthdayRole = Qt::UserRole + 1, FavoriteRole = Qt::UserRole + 2, GenderRole = Qt::UserRole + 3;

// The one-column contact list shown with the columns "Name", "Birthday", "Favorite" and "Gender": the
// name column is the list's own (with its check box), the others read the row's roles.
class LiveColumns : public QAbstractProxyModel
{
public:
    // The base class does not pass on the source's structural changes, so each one is repeated
    // here. The begin and end calls have to bracket the source's own change, or an attached view
    // loses track of its rows.
    explicit LiveColumns(QAbstractItemModel *source, QObject *parent) : QAbstractProxyModel(parent)
    {
        setSourceModel(source);
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        // The parent index is ignored because the list is flat.
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
        // Setting a role on the one source column can change the text of any column here, so the
        // signal covers columns 0 to 3.
        connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            emit dataChanged(index(from.row(), 0), index(to.row(), 3));
        });
    }
    // Rows have no children, so a valid parent gives an invalid index, as does a row or column out
    // of range.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column > 3 ? QModelIndex() : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : sourceModel()->rowCount(); }
    int columnCount(const QModelIndex & = {}) const override { return 4; }
    // Columns 1 to 3 have no counterpart in the list. Mapping just column 0 lets the name and its
    // check box work straight on the list's item.
    QModelIndex mapToSource(const QModelIndex &proxy) const override
    {
        return proxy.isValid() && proxy.column() == 0 ? sourceModel()->index(proxy.row(), 0) : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex &source) const override
    {
        return source.isValid() ? index(source.row(), 0) : QModelIndex();
    }
    // Column 0 is answered by the base class through mapToSource; the other columns offer display
    // text and nothing else.
    QVariant data(const QModelIndex &proxy, int role) const override
    {
        if (!proxy.isValid() || proxy.column() == 0)
            return QAbstractProxyModel::data(proxy, role);
        if (role != Qt::DisplayRole)
            return {};
        // Relies on BirthdayRole, FavoriteRole and GenderRole being Qt::UserRole plus 1, 2 and 3,
        // in the order of the columns. Column 2, for example, reads FavoriteRole; moving a role or
        // a column means moving both.
        return sourceModel()->index(proxy.row(), 0).data(Qt::UserRole + proxy.column());
    }
    // Only the name column takes over the list's flags, so the check box appears there and not in
    // the text columns.
    Qt::ItemFlags flags(const QModelIndex &proxy) const override
    {
        return proxy.column() == 0 ? QAbstractProxyModel::flags(proxy) : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const names[] = {"Name", "Birthday", "Favorite", "Gender"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromLatin1(names[section]);
        return {};
    }
};

} // namespace

// Serves both as the address book group the contacts go to and as the service's name in messages.
QString TfmXESyncOnlineContacts::groupOf(TOnlineContactService s)
{
    switch (s) {
    case TOnlineContactService::Google: return QStringLiteral("Google");
    case TOnlineContactService::Facebook: return QStringLiteral("Facebook");
    case TOnlineContactService::Live: break;
    }
    return QStringLiteral("Windows Live");
}

// Besides the stored tokens, this key selects the service's configuration and names its section in
// the contact ID file. Changing a value would cut already imported contacts off from their online
// IDs.
QString TfmXESyncOnlineContacts::tokenSectionOf(TOnlineContactService s)
{
    switch (s) {
    case TOnlineContactService::Google: return QStringLiteral("GTokens");
    case TOnlineContactService::Facebook: return QStringLiteral("FTokens");
    case TOnlineContactService::Live: break;
    }
    return QStringLiteral("LTokens");
}

// Signing in needs a configured service, and reading contacts also needs a valid API address; both
// are required before Connect is offered.
bool TfmXESyncOnlineContacts::serviceConfigured(TOnlineContactService s)
{
    const Platform::OnlineService service = Platform::onlineService(tokenSectionOf(s));
    return service.configured() && service.apiUrl.isValid();
}

// Builds the common widgets, then the panels of the one service, and connects the signals last.
// The panel builders use widgets made earlier in this constructor, so the order of creation
// matters.
TfmXESyncOnlineContacts::TfmXESyncOnlineContacts(TOnlineContactService service, QWidget *parent)
    : QDialog(parent), m_service(service), m_group(groupOf(service)), m_section(tokenSectionOf(service))
{
    setObjectName(QStringLiteral("TfmXESyncOnlineContacts"));
    setWindowTitle(captionOf(service));
    auto *layout = new QVBoxLayout(this);
    lNote = new QLabel(this);
    lNote->setObjectName(QStringLiteral("lNote"));
    lNote->setWordWrap(true);
    lNote->setText(QStringLiteral("Die Kontaktdaten werden in die Gruppe %1 importiert").arg(m_group));
    if (service == TOnlineContactService::Live)
        lNote->setText(QStringLiteral("Hinweis: Windows Live erlaubt nicht die Synchronisierung von E-Mail-Adressen eines gewählten "
                                      "Kontaktes. Die Kontaktdaten werden in die Gruppe Windows Live importiert"));
    layout->addWidget(lNote);
    lvContacts = new QListWidget(this);
    lvContacts->setObjectName(QStringLiteral("lvContacts"));
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(listCaptionOf(service), this));
    listColumn->addWidget(lvContacts, 1);

    // Takes the member by reference, so creating the button also sets the pointer. Without
    // setAutoDefault(false), pressing Enter in the dialog could trigger one of these buttons.
    const auto button = [this](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
    };
    button(bConnect, "bConnect", QStringLiteral("Verbinden"));
    button(bDisconnect, "bDisconnect", service == TOnlineContactService::Facebook ? QStringLiteral("Verbindung trennen") : QStringLiteral("Trennen"));
    button(bLoad, "bLoad", QStringLiteral("Lade Kontakte"));
    button(bAll, "bAll", QStringLiteral("Alle markieren"));
    button(bNone, "bNone", QStringLiteral("Keine markieren"));
    button(bImport, "bImport", service == TOnlineContactService::Facebook ? QStringLiteral("--->") : QStringLiteral("Importieren"));
    button(bCancel, "bCancel", QStringLiteral("Abbrechen"));
    button(bClose, "bClose", QStringLiteral("Schließen"));
    // Created for each service; the Google panel and the Facebook profile box later place it in
    // their own layouts.
    imgPicture = new QLabel(this);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setFixedSize(96, 96);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);

    auto *middle = new QHBoxLayout;
    if (service == TOnlineContactService::Facebook) {
        // Local contacts on the left, the transfer buttons between, the friends and the profile on the right.
        button(bExport, "bExport", QStringLiteral("<---"));
        // bExport has to exist by now, because buildLocalPanel connects its click.
        middle->addWidget(buildLocalPanel(), 1);
        auto *arrows = new QVBoxLayout;
        arrows->addStretch();
        arrows->addWidget(bImport);
        arrows->addWidget(bExport);
        arrows->addStretch();
        middle->addLayout(arrows);
        auto *right = new QVBoxLayout;
        right->addLayout(listColumn, 1);
        right->addWidget(buildProfileBox());
        middle->addLayout(right, 1);
    } else {
        middle->addLayout(listColumn, 1);
        if (service == TOnlineContactService::Google) {
            middle->addWidget(buildGooglePanel());
        } else {
            // Live shows no picture, but the label stays in existence so that clearDetails can
            // clear it without a test.
            imgPicture->setVisible(false);
            // This call also creates gbNewContact, so it must come before the next line.
            listColumn->addWidget(buildLivePanel(), 1);
            middle->addWidget(gbNewContact);
        }
    }
    layout->addLayout(middle, 1);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setVisible(false);
    layout->addWidget(pbProgress);
    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    layout->addWidget(lInfo);

    auto *top = new QHBoxLayout;
    for (QPushButton *b : {bConnect, bDisconnect, bLoad, bAll, bNone})
        top->addWidget(b);
    top->addStretch();
    // Inserted at position 0, so the button row stands above the note although it is built later.
    layout->insertLayout(0, top);
    auto *bottom = new QHBoxLayout;
    // In the Facebook layout bImport already stands between the two lists.
    if (service != TOnlineContactService::Facebook)
        bottom->addWidget(bImport);
    bottom->addWidget(bCancel);
    bottom->addStretch();
    bottom->addWidget(bClose);
    layout->addLayout(bottom);
    resize(service == TOnlineContactService::Live ? 760 : 820, 520);
    m_net = new QNetworkAccessManager(this);

    m_access = new Platform::OnlineAccess(Platform::onlineService(m_section), this);
    // Comes after a first sign-in and after a renewed token alike, and reloads the list both
    // times. The token and m_connected are set first, because LoadContacts and UpdateGroups return
    // at once when not connected.
    connect(m_access, &Platform::OnlineAccess::ready, this, [this](const QString &token) {
        m_token = token;
        m_connected = true;
        lInfo->setText(QStringLiteral("Verbunden mit %1").arg(m_group));
        LoadContacts();
        if (m_service == TOnlineContactService::Google)
            UpdateGroups();
        emit connectFinished(true);
    });
    // Also the end of a renewal that did not work out: the dialog is then disconnected and
    // bConnect becomes available again.
    connect(m_access, &Platform::OnlineAccess::failed, this, [this](const QString &message) {
        m_connected = false;
        report(message, true);
        updateEnabling();
        emit connectFinished(false);
    });
    connect(bConnect, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::Connect);
    connect(bDisconnect, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::Disconnect);
    connect(bLoad, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::LoadContacts);
    connect(bImport, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::ImportChecked);
    // The initialiser in the inner capture is needed because state is a structured binding.
    for (auto [b, state] : {std::pair{bAll, Qt::Checked}, std::pair{bNone, Qt::Unchecked}})
        connect(b, &QPushButton::clicked, this, [this, state = state] {
            // Works on the list itself; in the Live layout the tree follows through the forwarded
            // dataChanged signal.
            for (int i = 0; i < lvContacts->count(); ++i)
                lvContacts->item(i)->setCheckState(state);
        });
    // cancel() just sets a flag. The objects stay until their finished handlers run, and the
    // dialog counts as busy until then.
    connect(bCancel, &QPushButton::clicked, this, [this] {
        if (m_list)
            m_list->cancel();
        if (m_import)
            m_import->cancel();
    });
    connect(bClose, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::reject);
    // Row -1 means that no row is current, and the details are emptied. The row's stored index,
    // not its position, selects the contact.
    connect(lvContacts, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ShowContact(lvContacts->item(row)->data(Qt::UserRole).toInt());
        else
            clearDetails();
        updateEnabling();
    });
    if (!serviceConfigured(service))
        lInfo->setText(Platform::onlineNotConfiguredText());
    updateEnabling();
}

void TfmXESyncOnlineContacts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // localModel exists in the Facebook layout alone. This stands before the service test, so the
    // local contacts appear even when the service is not configured.
    if (!m_shownOnce && localModel)
        FillLocal(AllGroupsText());
    // Connects itself when shown, unless its opener connected it first; a stored sign-in needs no browser.
    if (!m_shownOnce && serviceConfigured(m_service)) {
        // Set before connecting, so another show event does not start a second sign-in.
        m_shownOnce = true;
        if (!m_connected)
            Connect();
    }
}

// accept() and reject() both end here. Closing a Google or Live dialog therefore also clears the
// stored tokens through Disconnect, while a Facebook sign-in is kept.
void TfmXESyncOnlineContacts::done(int result)
{
    if (m_connected && m_service != TOnlineContactService::Facebook)
        Disconnect();
    QDialog::done(result);
}

void TfmXESyncOnlineContacts::reject()
{
    // A running import stops after its current batch; what it wrote stays in the book.
    if (m_import)
        m_import->cancel();
    if (m_list)
        m_list->cancel();
    QDialog::reject();
}

// Works out each button state afresh from m_connected, busy() and the pending replies. Code that
// changes one of these has to call it afterwards, or the buttons show the old state.
void TfmXESyncOnlineContacts::updateEnabling()
{
    const bool configured = serviceConfigured(m_service);
    const bool running = busy();
    bConnect->setEnabled(configured && !m_connected && !running);
    bDisconnect->setEnabled(m_connected && !running);
    bLoad->setEnabled(m_connected && !running);
    bAll->setEnabled(m_connected && !running && lvContacts->count() > 0);
    bNone->setEnabled(m_connected && !running && lvContacts->count() > 0);
    bImport->setEnabled(m_connected && !running && lvContacts->count() > 0);
    bCancel->setEnabled(running);
    pbProgress->setVisible(running);
    const bool on = m_connected && !running;
    // The group request does not block the rest of the dialog, so just this button waits for it.
    if (bUpdateGroups)
        bUpdateGroups->setEnabled(on && !m_groupsReply);
    // An upload needs a selected contact and no other upload under way, the same conditions that
    // UploadPicture tests.
    if (bPicture)
        bPicture->setEnabled(on && !m_uploadReply && currentContact());
    if (bExport)
        bExport->setEnabled(on);
    // One test covers both local widgets, as buildLocalPanel creates them together. These lists
    // stay usable while a transfer runs.
    if (lvLocalAddresses) {
        lvLocalAddresses->setEnabled(m_connected);
        tvLocalGroups->setEnabled(m_connected);
        lvContacts->setEnabled(m_connected);
    }
}

// With error set, the text also appears in a message box. The finished handlers reset their
// members before calling this, so the dialog's state is already settled while the box is open.
void TfmXESyncOnlineContacts::report(const QString &text, bool error)
{
    m_lastMessage = text;
    lInfo->setText(text);
    if (error)
        Services().messageBox(text, MsgKind::Error, mbOK, 0, this);
}

// Returns before the sign-in has ended; the outcome arrives through the ready or failed signal of
// m_access.
void TfmXESyncOnlineContacts::Connect()
{
    if (!serviceConfigured(m_service)) {
        report(Platform::onlineNotConfiguredText(), true);
        return;
    }
    lInfo->setText(QStringLiteral("Verbinde mit %1").arg(m_group));
    m_access->connectService();
}

// Drops the stored tokens as well as the one in memory, then what was loaded with them. Contacts
// already imported are not touched.
void TfmXESyncOnlineContacts::Disconnect()
{
    Platform::clearTokens(m_section);
    m_connected = false;
    m_token.clear();
    m_contacts.clear();
    lvContacts->clear();
    lInfo->clear();
    m_groups.clear();
    if (lvGroups)
        lvGroups->clear();
    // Called directly instead of relying on a row signal from the cleared list; it also aborts a
    // profile or picture request still running.
    clearDetails();
    updateEnabling();
}

// Rebuilds the list from page 1. Does nothing while another transfer runs, because its handlers
// and the stored row indexes depend on m_contacts staying as it is.
void TfmXESyncOnlineContacts::LoadContacts()
{
    if (!m_connected || busy())
        return;
    // Emptied together with the list, since the rows hold indexes into it.
    m_contacts.clear();
    lvContacts->clear();
    clearDetails();
    m_list = new TOnlineContactsList(Platform::onlineService(m_section).apiUrl, m_token, this);
    // A range of 0 to 0 shows a moving bar without a percentage, as the number of pages is not
    // known in advance.
    pbProgress->setRange(0, 0);
    updateEnabling();
    lInfo->setText(QStringLiteral("Lade Kontakte ..."));
    connect(m_list, &TOnlineContactsList::pageRead, this, [this](int page, const QList<TOnlineContact> &contacts) {
        for (const TOnlineContact &c : contacts) {
            // A contact without a name is listed by its ID, so the row can still be recognised.
            // Passing the list as parent appends the item at once.
            auto *item = new QListWidgetItem(c.displayName.isEmpty() ? c.id : c.displayName, lvContacts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Everything starts checked, so an import straight after loading takes the whole list.
            item->setCheckState(Qt::Checked);
            // Taken before the contact is appended below, so the size is the index it will get:
            // after 50 contacts the next row stores 50.
            item->setData(Qt::UserRole, int(m_contacts.size()));
            // Day and month without leading zeros and without the year: 17 May gives "17/5".
            if (c.birthday.isValid())
                item->setData(BirthdayRole, QStringLiteral("%1/%2").arg(c.birthday.date().day()).arg(c.birthday.date().month()));
            item->setData(FavoriteRole, c.favorite ? QStringLiteral("Ja") : QStringLiteral("Nein"));
            // An unknown gender leaves the column empty, in contrast to OnlineGenderText, which
            // has just two answers.
            item->setData(GenderRole, c.gender == QLatin1String("female") ? QStringLiteral("weiblich")
                                      : c.gender == QLatin1String("male") ? QStringLiteral("männlich") : QString());
            m_contacts << c;
        }
        lInfo->setText(QStringLiteral("Seite %1 gelesen: %2 Kontakte").arg(page).arg(m_contacts.size()));
    });
    connect(m_list, &TOnlineContactsList::finished, this, [this](const QString &error, bool denied) {
        m_list->deleteLater();
        // Reset before updateEnabling, which would otherwise still see a running listing.
        m_list = nullptr;
        updateEnabling();
        // m_renewed allows a single renewal, so a service that also refuses the new token leads to
        // an error message and not to an endless round of sign-ins. After the renewal the ready
        // handler loads the list again.
        if (denied && !m_renewed) {
            // The stored token was refused: ask again once, by refresh or a new sign-in.
            m_renewed = true;
            m_connected = false;
            updateEnabling();
            lInfo->setText(QStringLiteral("Verbinde mit %1").arg(m_group));
            m_access->renew();
            return;
        }
        // A refusal is shown with its text alone. After another error the pages read so far stay
        // listed and can still be imported, so their number is added.
        if (!error.isEmpty() && denied)
            report(error, true);
        else if (!error.isEmpty())
            report(error + QStringLiteral(" %1 Kontakte gelesen; das Adressbuch ist unverändert.").arg(m_contacts.size()), true);
        else
            lInfo->setText(QStringLiteral("%1 Kontakte gelesen").arg(m_contacts.size()));
    });
    // Started after both signals are connected, so no page can be missed.
    m_list->start();
}

void TfmXESyncOnlineContacts::ImportChecked()
{
    if (!m_connected || busy())
        return;
    QList<TOnlineContact> chosen;
    // value() returns an empty contact for an index outside the list, and the import skips
    // contacts without an ID.
    for (int i = 0; i < lvContacts->count(); ++i)
        if (lvContacts->item(i)->checkState() == Qt::Checked)
            chosen << m_contacts.value(lvContacts->item(i)->data(Qt::UserRole).toInt());
    if (chosen.isEmpty()) {
        lInfo->setText(QStringLiteral("Keine Kontakte markiert"));
        return;
    }
    const int total = int(chosen.size());
    // m_section serves as the service's key in the ID file, m_group as the target group in the
    // book.
    m_import = new TOnlineContactsImport(m_section, m_group, Platform::onlineService(m_section).apiUrl, m_token, this);
    pbProgress->setRange(0, total);
    pbProgress->setValue(0);
    // m_import is already set, so the buttons are locked before the first batch is written.
    updateEnabling();
    connect(m_import, &TOnlineContactsImport::progress, this, [this](int done, int all) {
        pbProgress->setValue(done);
        lInfo->setText(QStringLiteral("%1 von %2 Kontakten übertragen").arg(done).arg(all));
    });
    connect(m_import, &TOnlineContactsImport::finished, this, [this, total](const QString &error) {
        // Read before the importer is given up; the messages below need the number.
        const int written = m_import->count().written();
        m_import->deleteLater();
        m_import = nullptr;
        // Stays true once a run has written something, even if that run or a later one is
        // cancelled or fails.
        Imported = Imported || written > 0;
        updateEnabling();
        // Shows the service's group in the local list, so the new contacts are visible at once.
        if (localModel && written > 0)
            FillLocal(m_group);
        // Only a run without error closes the dialog; otherwise it stays open for another try. The
        // cancel text compared below has to match the one the importer emits for a chosen list, or
        // a cancel would bring up an error box.
        if (error.isEmpty()) {
            report(OnlineImportResultText(written, total), false);
            // Needed as a box because accept() closes the dialog, and lInfo with it.
            Services().messageBox(m_lastMessage, MsgKind::Information, mbOK, 0, this);
            accept();
            return;
        }
        // A cancel by the user needs no error box.
        report(OnlineImportResultText(written, total) + QLatin1Char(' ') + error, error != QLatin1String("Abgebrochen."));
    });
    m_import->startChosen(chosen);
}

// Groups of the account above, groups of the selected contact below, then the picture with its
// upload button.
QWidget *TfmXESyncOnlineContacts::buildGooglePanel()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    lvGroups = new QListWidget(panel);
    lvGroups->setObjectName(QStringLiteral("lvGroups"));
    lvContactGroups = new QListWidget(panel);
    lvContactGroups->setObjectName(QStringLiteral("lvContactGroups"));
    bUpdateGroups = new QPushButton(QStringLiteral("Aktualisiere Gruppen"), panel);
    bUpdateGroups->setObjectName(QStringLiteral("bUpdateGroups"));
    bUpdateGroups->setAutoDefault(false);
    bPicture = new QPushButton(QStringLiteral("Bild..."), panel);
    bPicture->setObjectName(QStringLiteral("bPicture"));
    bPicture->setAutoDefault(false);
    column->addWidget(new QLabel(QStringLiteral("Google Gruppen"), panel));
    column->addWidget(lvGroups, 1);
    column->addWidget(bUpdateGroups);
    column->addWidget(new QLabel(QStringLiteral("Zuordnung Gruppen"), panel));
    column->addWidget(lvContactGroups, 1);
    auto *pictureRow = new QHBoxLayout;
    // Adding the label to this layout makes it a child of the panel.
    pictureRow->addWidget(imgPicture);
    pictureRow->addWidget(bPicture, 0, Qt::AlignBottom);
    pictureRow->addStretch();
    column->addLayout(pictureRow);
    panel->setMinimumWidth(240);
    connect(bUpdateGroups, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::UpdateGroups);
    connect(bPicture, &QPushButton::clicked, this, [this] {
        TMyOpenDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The filter just narrows what the file dialog shows; ReadOnlinePictureFile decides by
        // content whether a file is accepted.
        dialog.setNameFilter(QStringLiteral("Bilder (*.jpg *.jpeg *.png *.gif)"));
        if (dialog.exec() == QDialog::Accepted)
            UploadPicture(dialog.fileName());
    });
    return panel;
}

// Returns the tree for the caller's layout and leaves the detail box in gbNewContact, which the
// caller places separately.
QWidget *TfmXESyncOnlineContacts::buildLivePanel()
{
    // The columns over the same rows: checking, "Alle markieren" and the import stay the list's.
    lvContacts->setVisible(false);
    tvLiveContacts = new QTreeView(this);
    tvLiveContacts->setObjectName(QStringLiteral("tvLiveContacts"));
    tvLiveContacts->setRootIsDecorated(false);
    tvLiveContacts->setUniformRowHeights(true);
    // The proxy belongs to the tree but reads the hidden list's model, so lvContacts must stay in
    // place as the holder of the rows.
    tvLiveContacts->setModel(new LiveColumns(lvContacts->model(), tvLiveContacts));
    tvLiveContacts->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        tvLiveContacts->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Selecting a row in the tree moves the hidden list's current row, and that signal shows the
    // details. Without this link currentContact() would not follow the tree.
    connect(tvLiveContacts->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { lvContacts->setCurrentRow(current.isValid() ? current.row() : -1); });

    gbNewContact = new QGroupBox(QStringLiteral("New Contact"), this);
    gbNewContact->setObjectName(QStringLiteral("gbNewContact"));
    auto *form = new QFormLayout(gbNewContact);
    // The fields are read-only: they display the selected contact and are not a source for the
    // import.
    const auto field = [this, form](QLineEdit *&edit, const char *name, const QString &caption) {
        edit = new QLineEdit(gbNewContact);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        form->addRow(caption, edit);
    };
    field(eFirstName, "eFirstName", QStringLiteral("First name:"));
    field(eLastName, "eLastName", QStringLiteral("Last name:"));
    cbGender = new QComboBox(gbNewContact);
    cbGender->setObjectName(QStringLiteral("cbGender"));
    // ShowContact sets this box by position, 0 for not given, 1 for female and 2 for male, so the
    // order of the entries must stay.
    cbGender->addItems({QStringLiteral("Nicht angegeben"), QStringLiteral("Weiblich"), QStringLiteral("Männlich")});
    cbGender->setEnabled(false);
    form->addRow(QStringLiteral("Gender:"), cbGender);
    field(eBirthday, "eBirthday", QStringLiteral("Birthday:"));
    form->addRow(QString(), new QLabel(QStringLiteral("(dd/MM)"), gbNewContact));
    return tvLiveContacts;
}

// The labels are filled from the separate profile request in ShowContact, not from the listed
// contact.
QWidget *TfmXESyncOnlineContacts::buildProfileBox()
{
    gbProfile = new QGroupBox(QStringLiteral("Profil"), this);
    gbProfile->setObjectName(QStringLiteral("gbProfile"));
    auto *row = new QHBoxLayout(gbProfile);
    auto *form = new QFormLayout;
    const auto field = [this, form](QLabel *&label, const char *name, const QString &caption) {
        label = new QLabel(gbProfile);
        label->setObjectName(QLatin1String(name));
        // Lets the user mark and copy the text.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, label);
    };
    field(lName, "lName", QStringLiteral("Name:"));
    field(lBirthday, "lBirthday", QStringLiteral("Geb.-Tag:"));
    field(lLocation, "lLocation", QStringLiteral("Ort:"));
    field(lGender, "lGender", QStringLiteral("Geschl:"));
    field(lWebsite, "lWebsite", QStringLiteral("Website:"));
    field(lUpdated, "lUpdated", QStringLiteral("Updated:"));
    row->addLayout(form, 1);
    row->addWidget(imgPicture, 0, Qt::AlignTop);
    return gbProfile;
}

QWidget *TfmXESyncOnlineContacts::buildLocalPanel()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    tvLocalGroups = new QTreeWidget(panel);
    tvLocalGroups->setObjectName(QStringLiteral("tvLocalGroups"));
    tvLocalGroups->setHeaderLabel(QStringLiteral("Tolvar Kontakte"));
    tvLocalGroups->setRootIsDecorated(false);
    localModel = new TContactListModel(TContactLayout::PageList, this);
    lvLocalAddresses = new QListView(panel);
    lvLocalAddresses->setObjectName(QStringLiteral("lvLocalAddresses"));
    lvLocalAddresses->setModel(localModel);
    lvLocalAddresses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(tvLocalGroups, 1);
    column->addWidget(lvLocalAddresses, 2);
    // The group tree is refreshed after each fill, when the model's groups are up to date.
    connect(localModel, &TContactListModel::filled, this, &TfmXESyncOnlineContacts::fillLocalGroups);
    // A click is used and not a change of the current item, because fillLocalGroups sets the
    // current item itself and would then start another fill.
    connect(tvLocalGroups, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            FillLocal(item->text(0));
    });
    connect(bExport, &QPushButton::clicked, this, [this] {
        Services().messageBox(QStringLiteral("Übertragung von Tolvar nach Facebook nicht implementiert"), MsgKind::Information,
                              mbOK, 0, this);
    });
    return panel;
}

// Shows one group of the book, or the whole book when the name stands for all groups. The model
// takes an empty name for that, while m_localGroup keeps the visible text.
void TfmXESyncOnlineContacts::FillLocal(const QString &group)
{
    if (!localModel)
        return;
    EnsureAddressBook();
    // Stored before the request, because fillLocalGroups reads it to mark the shown group.
    m_localGroup = IsAllGroups(group) ? AllGroupsText() : group;
    localModel->requestFill(IsAllGroups(group) ? QString() : group, 0);
}

void TfmXESyncOnlineContacts::fillLocalGroups()
{
    // The tree follows the book's groups at each fill; the group shown stays marked.
    QStringList names{AllGroupsText()};
    names += localModel->groups();
    QStringList present;
    for (int i = 0; i < tvLocalGroups->topLevelItemCount(); ++i)
        present << tvLocalGroups->topLevelItem(i)->text(0);
    // The tree is rebuilt only when the names or their order differ, so an ordinary fill leaves
    // its items alone.
    if (present != names) {
        tvLocalGroups->clear();
        // The tree given as parent takes the new item in and owns it.
        for (const QString &name : names)
            new QTreeWidgetItem(tvLocalGroups, {name});
    }
    for (int i = 0; i < tvLocalGroups->topLevelItemCount(); ++i)
        if (NameOrder().same(tvLocalGroups->topLevelItem(i)->text(0), m_localGroup))
            tvLocalGroups->setCurrentItem(tvLocalGroups->topLevelItem(i));
}

// The result points into m_contacts and becomes invalid when the list is cleared or extended. Use
// it at once and copy what a later reply handler needs, as UploadPicture does with the name.
const TOnlineContact *TfmXESyncOnlineContacts::currentContact() const
{
    const QListWidgetItem *item = lvContacts->currentItem();
    if (!item)
        return nullptr;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < m_contacts.size() ? &m_contacts[index] : nullptr;
}

// Serves all three layouts, hence the tests for null. It also cancels the profile and picture
// requests, so a late answer cannot fill in the details of a contact that is no longer selected.
void TfmXESyncOnlineContacts::clearDetails()
{
    if (lvContactGroups)
        lvContactGroups->clear();
    for (QLabel *l : {lName, lBirthday, lLocation, lGender, lWebsite, lUpdated})
        if (l)
            l->clear();
    for (QLineEdit *e : {eFirstName, eLastName, eBirthday})
        if (e)
            e->clear();
    // Position 0 is the entry for a gender that is not given.
    if (cbGender)
        cbGender->setCurrentIndex(0);
    // The member is dropped before the abort, so the aborted reply's handler knows it is stale.
    for (QNetworkReply **r : {&m_profileReply, &m_pictureReply})
        if (QNetworkReply *reply = std::exchange(*r, nullptr))
            reply->abort();
    imgPicture->clear();
    m_pictureSize = {};
}

// Runs beside the loading of the contacts after a sign-in, and the two may end in either order. A
// second call while a request is pending does nothing.
void TfmXESyncOnlineContacts::UpdateGroups()
{
    if (!m_connected || m_groupsReply || !lvGroups)
        return;
    m_groupsReply = m_net->get(OnlineApiRequest(Platform::onlineService(m_section).apiUrl, m_token, QStringLiteral("/groups")));
    updateEnabling();
    // The reply is captured separately because the member is reset before the answer is read.
    connect(m_groupsReply, &QNetworkReply::finished, this, [this, reply = m_groupsReply] {
        reply->deleteLater();
        m_groupsReply = nullptr;
        updateEnabling();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The picture limit bounds this answer too; the extra byte shows that it was exceeded.
        const QByteArray bytes = reply->read(kMaxOnlinePicture + 1);
        if (status != 200 || bytes.size() > kMaxOnlinePicture) {
            report(QStringLiteral("Die Google Gruppen konnten nicht geladen werden (%1).")
                       .arg(status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()),
                   true);
            return;
        }
        m_groups = OnlineGroupsFromJson(bytes);
        lvGroups->clear();
        for (const TOnlineGroup &g : m_groups)
            lvGroups->addItem(g.title);
        // The clicked contact's groups follow the new titles.
        if (const TOnlineContact *c = currentContact()) {
            lvContactGroups->clear();
            lvContactGroups->addItems(OnlineGroupTitles(*c, m_groups));
        }
    });
}

// Google and Live details come from the listed contact, while Facebook needs a request of its own.
// Clearing first ends the requests of the contact shown before.
void TfmXESyncOnlineContacts::ShowContact(int index)
{
    clearDetails();
    if (index < 0 || index >= m_contacts.size())
        return;
    const TOnlineContact &c = m_contacts[index];
    if (m_service == TOnlineContactService::Google) {
        lvContactGroups->addItems(OnlineGroupTitles(c, m_groups));
        showPicture(c.photo);
        return;
    }
    if (m_service == TOnlineContactService::Live) {
        eFirstName->setText(c.firstName);
        eLastName->setText(c.lastName);
        // Uses the order of the entries added in buildLivePanel.
        cbGender->setCurrentIndex(c.gender == QLatin1String("female") ? 1 : c.gender == QLatin1String("male") ? 2 : 0);
        if (c.birthday.isValid())
            eBirthday->setText(c.birthday.toString(QStringLiteral("dd.MM")));
        return;
    }
    if (m_service != TOnlineContactService::Facebook || !m_connected)
        return;
    // The profile is its own request; a later click replaces it.
    m_profileReply = m_net->get(OnlineApiRequest(Platform::onlineService(m_section).apiUrl, m_token,
                                                 QStringLiteral("/contacts/") + QString::fromLatin1(QUrl::toPercentEncoding(c.id))));
    connect(m_profileReply, &QNetworkReply::finished, this, [this, reply = m_profileReply] {
        reply->deleteLater();
        // The reply has been replaced or dropped by clearDetails, so its data belongs to an
        // earlier selection. It is still deleted, as happens just above.
        if (m_profileReply != reply)
            return;
        m_profileReply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An answer beyond the limit is cut off and then normally fails to parse, which leads to
        // the error below.
        const QByteArray bytes = reply->read(kMaxOnlinePicture + 1);
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        // Shown in the info line without a box, as this request follows from merely selecting a
        // row.
        if (status != 200 || o.isEmpty()) {
            lInfo->setText(QStringLiteral("Das Profil konnte nicht geladen werden (%1).")
                               .arg(status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()));
            return;
        }
        const TOnlineContact p = OnlineContactFromJson(o);
        // Trimming removes the space that the join leaves when the first or the last name is
        // empty.
        lName->setText(QStringList{p.firstName, p.lastName}.join(QLatin1Char(' ')).trimmed());
        lBirthday->setText(OnlineBirthdayText(p.birthday));
        lLocation->setText(p.location);
        lGender->setText(OnlineGenderText(p.gender));
        lWebsite->setText(p.website);
        lUpdated->setText(OnlineUpdatedText(p.updated));
        showPicture(p.photo);
    });
}

void TfmXESyncOnlineContacts::showPicture(const QUrl &url)
{
    if (url.scheme() != QLatin1String("https"))
        return;
    // Both callers run after clearDetails has dropped the previous picture request, so no pending
    // reply is overwritten here.
    m_pictureReply = GetOnlinePicture(m_net, url);
    QNetworkReply *reply = m_pictureReply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Another contact has been selected since; its picture must not be replaced by this one.
        if (m_pictureReply != reply)
            return;
        m_pictureReply = nullptr;
        QImage image;
        // A picture that cannot be had leaves the box empty.
        if (reply->error() != QNetworkReply::NoError || reply->url().scheme() != QLatin1String("https")
            || reply->bytesAvailable() > kMaxOnlinePicture || !image.loadFromData(reply->readAll()) || image.width() > 4096
            || image.height() > 4096)
            return;
        // Keeps the size of the picture as received, before it is scaled for the box.
        m_pictureSize = image.size();
        // The 96 by 96 box less 4 leaves 92 by 92: a picture of 200 by 100 is shown as 92 by 46.
        imgPicture->setPixmap(QPixmap::fromImage(image.scaled(imgPicture->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation)));
    });
}

// True means that the upload has been started; its outcome arrives later in the finished handler.
// False covers a missing connection or selection, an upload still running, another service and a
// file that was refused.
bool TfmXESyncOnlineContacts::UploadPicture(const QString &file)
{
    const TOnlineContact *c = currentContact();
    if (!m_connected || !c || m_uploadReply || m_service != TOnlineContactService::Google)
        return false;
    QByteArray bytes, type;
    QString error;
    if (!ReadOnlinePictureFile(file, bytes, type, error)) {
        report(error, true);
        return false;
    }
    QNetworkRequest request = OnlineApiRequest(Platform::onlineService(m_section).apiUrl, m_token,
                                               QStringLiteral("/contacts/%1/photo").arg(QString::fromLatin1(QUrl::toPercentEncoding(c->id))));
    // The type comes from the file's detected format, so a PNG named ".jpg" is still sent as a
    // PNG.
    request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    m_uploadReply = m_net->post(request, bytes);
    lInfo->setText(QStringLiteral("Übertrage Bild für %1 ...").arg(c->displayName));
    updateEnabling();
    // The name is copied because c points into m_contacts, which may be reloaded before the upload
    // ends.
    connect(m_uploadReply, &QNetworkReply::finished, this, [this, reply = m_uploadReply, name = c->displayName] {
        reply->deleteLater();
        m_uploadReply = nullptr;
        updateEnabling();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any 2xx status counts as success; a failed connection gives status 0 and lands here as
        // well.
        if (status < 200 || status > 299) {
            report(QStringLiteral("Das Bild für %1 konnte nicht übertragen werden (%2).")
                       .arg(name, status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()),
                   true);
            return;
        }
        lInfo->setText(QStringLiteral("Bild für %1 übertragen").arg(name));
        // Kept separately because the reload below soon overwrites the text in lInfo.
        m_lastMessage = lInfo->text();
        // The list again, so the contact carries its new picture.
        LoadContacts();
    });
    return true;
}
