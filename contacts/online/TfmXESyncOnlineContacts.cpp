#include "contacts/online/TfmXESyncOnlineContacts.h"

#include "core/ServiceHook.h"
#include "platform/OnlineAuth.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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

} // namespace

QString TfmXESyncOnlineContacts::groupOf(TOnlineContactService s)
{
    switch (s) {
    case TOnlineContactService::Google: return QStringLiteral("Google");
    case TOnlineContactService::Facebook: return QStringLiteral("Facebook");
    case TOnlineContactService::Live: break;
    }
    return QStringLiteral("Windows Live");
}

QString TfmXESyncOnlineContacts::tokenSectionOf(TOnlineContactService s)
{
    switch (s) {
    case TOnlineContactService::Google: return QStringLiteral("GTokens");
    case TOnlineContactService::Facebook: return QStringLiteral("FTokens");
    case TOnlineContactService::Live: break;
    }
    return QStringLiteral("LTokens");
}

bool TfmXESyncOnlineContacts::serviceConfigured(TOnlineContactService s)
{
    const Platform::OnlineService service = Platform::onlineService(tokenSectionOf(s));
    return service.configured() && service.apiUrl.isValid();
}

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
    auto *listLabel = new QLabel(listCaptionOf(service), this);
    layout->addWidget(listLabel);
    lvContacts = new QListWidget(this);
    lvContacts->setObjectName(QStringLiteral("lvContacts"));
    layout->addWidget(lvContacts, 1);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setVisible(false);
    layout->addWidget(pbProgress);
    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    layout->addWidget(lInfo);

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
    auto *top = new QHBoxLayout;
    for (QPushButton *b : {bConnect, bDisconnect, bLoad, bAll, bNone})
        top->addWidget(b);
    top->addStretch();
    layout->insertLayout(0, top);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(bImport);
    bottom->addWidget(bCancel);
    bottom->addStretch();
    bottom->addWidget(bClose);
    layout->addLayout(bottom);
    resize(560, 460);

    m_access = new Platform::OnlineAccess(Platform::onlineService(m_section), this);
    connect(m_access, &Platform::OnlineAccess::ready, this, [this](const QString &token) {
        m_token = token;
        m_connected = true;
        lInfo->setText(QStringLiteral("Verbunden mit %1").arg(m_group));
        LoadContacts();
    });
    connect(m_access, &Platform::OnlineAccess::failed, this, [this](const QString &message) {
        m_connected = false;
        report(message, true);
        updateEnabling();
    });
    connect(bConnect, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::Connect);
    connect(bDisconnect, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::Disconnect);
    connect(bLoad, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::LoadContacts);
    connect(bImport, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::ImportChecked);
    for (auto [b, state] : {std::pair{bAll, Qt::Checked}, std::pair{bNone, Qt::Unchecked}})
        connect(b, &QPushButton::clicked, this, [this, state = state] {
            for (int i = 0; i < lvContacts->count(); ++i)
                lvContacts->item(i)->setCheckState(state);
        });
    connect(bCancel, &QPushButton::clicked, this, [this] {
        if (m_list)
            m_list->cancel();
        if (m_import)
            m_import->cancel();
    });
    connect(bClose, &QPushButton::clicked, this, &TfmXESyncOnlineContacts::reject);
    if (!serviceConfigured(service))
        lInfo->setText(Platform::onlineNotConfiguredText());
    updateEnabling();
}

void TfmXESyncOnlineContacts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Connects itself when shown; a stored sign-in needs no browser.
    if (!m_shownOnce && serviceConfigured(m_service)) {
        m_shownOnce = true;
        Connect();
    }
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
}

void TfmXESyncOnlineContacts::report(const QString &text, bool error)
{
    m_lastMessage = text;
    lInfo->setText(text);
    if (error)
        Services().messageBox(text, MsgKind::Error, mbOK, 0, this);
}

void TfmXESyncOnlineContacts::Connect()
{
    if (!serviceConfigured(m_service)) {
        report(Platform::onlineNotConfiguredText(), true);
        return;
    }
    lInfo->setText(QStringLiteral("Verbinde mit %1").arg(m_group));
    m_access->connectService();
}

void TfmXESyncOnlineContacts::Disconnect()
{
    Platform::clearTokens(m_section);
    m_connected = false;
    m_token.clear();
    m_contacts.clear();
    lvContacts->clear();
    lInfo->clear();
    updateEnabling();
}

void TfmXESyncOnlineContacts::LoadContacts()
{
    if (!m_connected || busy())
        return;
    m_contacts.clear();
    lvContacts->clear();
    m_list = new TOnlineContactsList(Platform::onlineService(m_section).apiUrl, m_token, this);
    pbProgress->setRange(0, 0);
    updateEnabling();
    lInfo->setText(QStringLiteral("Lade Kontakte ..."));
    connect(m_list, &TOnlineContactsList::pageRead, this, [this](int page, const QList<TOnlineContact> &contacts) {
        for (const TOnlineContact &c : contacts) {
            auto *item = new QListWidgetItem(c.displayName.isEmpty() ? c.id : c.displayName, lvContacts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            item->setData(Qt::UserRole, int(m_contacts.size()));
            m_contacts << c;
        }
        lInfo->setText(QStringLiteral("Seite %1 gelesen: %2 Kontakte").arg(page).arg(m_contacts.size()));
    });
    connect(m_list, &TOnlineContactsList::finished, this, [this](const QString &error, bool denied) {
        m_list->deleteLater();
        m_list = nullptr;
        updateEnabling();
        if (denied && !m_renewed) {
            // The stored token was refused: ask again once, by refresh or a new sign-in.
            m_renewed = true;
            m_connected = false;
            updateEnabling();
            lInfo->setText(QStringLiteral("Verbinde mit %1").arg(m_group));
            m_access->renew();
            return;
        }
        if (!error.isEmpty() && denied)
            report(error, true);
        else if (!error.isEmpty())
            report(error + QStringLiteral(" %1 Kontakte gelesen; das Adressbuch ist unverändert.").arg(m_contacts.size()), true);
        else
            lInfo->setText(QStringLiteral("%1 Kontakte gelesen").arg(m_contacts.size()));
    });
    m_list->start();
}

void TfmXESyncOnlineContacts::ImportChecked()
{
    if (!m_connected || busy())
        return;
    QList<TOnlineContact> chosen;
    for (int i = 0; i < lvContacts->count(); ++i)
        if (lvContacts->item(i)->checkState() == Qt::Checked)
            chosen << m_contacts.value(lvContacts->item(i)->data(Qt::UserRole).toInt());
    if (chosen.isEmpty()) {
        lInfo->setText(QStringLiteral("Keine Kontakte markiert"));
        return;
    }
    const int total = int(chosen.size());
    m_import = new TOnlineContactsImport(m_section, m_group, Platform::onlineService(m_section).apiUrl, m_token, this);
    pbProgress->setRange(0, total);
    pbProgress->setValue(0);
    updateEnabling();
    connect(m_import, &TOnlineContactsImport::progress, this, [this](int done, int all) {
        pbProgress->setValue(done);
        lInfo->setText(QStringLiteral("%1 von %2 Kontakten übertragen").arg(done).arg(all));
    });
    connect(m_import, &TOnlineContactsImport::finished, this, [this, total](const QString &error) {
        const int written = m_import->count().written();
        m_import->deleteLater();
        m_import = nullptr;
        Imported = Imported || written > 0;
        updateEnabling();
        if (error.isEmpty()) {
            report(OnlineImportResultText(written, total), false);
            Services().messageBox(m_lastMessage, MsgKind::Information, mbOK, 0, this);
            accept();
            return;
        }
        // A cancel by the user needs no error box.
        report(OnlineImportResultText(written, total) + QLatin1Char(' ') + error, error != QLatin1String("Abgebrochen."));
    });
    m_import->startChosen(chosen);
}
