#pragma once
// The dialogs that copy contacts of an online service (Google, Facebook, Windows Live) into the address
// book: sign in, list the service's contacts page by page, import the checked ones into the service's group.
#include "contacts/online/OnlineContacts.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
namespace Platform {
class OnlineAccess;
}

enum class TOnlineContactService { Google, Facebook, Live };

class TfmXESyncOnlineContacts : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESyncOnlineContacts(TOnlineContactService service, QWidget *parent = nullptr);

    // The service is set up for this installation (address and client ID); otherwise every action is off.
    static bool serviceConfigured(TOnlineContactService service);
    static QString groupOf(TOnlineContactService service); // "Google", "Facebook", "Windows Live"
    static QString tokenSectionOf(TOnlineContactService service);

    void Connect();
    void Disconnect();
    void LoadContacts();
    void ImportChecked();
    bool connected() const { return m_connected; }
    bool busy() const { return m_list || m_import; }
    bool Imported = false; // a contact was written; the contacts page reloads the group
    QString lastMessage() const { return m_lastMessage; }

    QLabel *lNote = nullptr;
    QListWidget *lvContacts = nullptr;
    QProgressBar *pbProgress = nullptr;
    QLabel *lInfo = nullptr;
    QPushButton *bConnect = nullptr, *bDisconnect = nullptr, *bLoad = nullptr, *bAll = nullptr, *bNone = nullptr,
                *bImport = nullptr, *bCancel = nullptr, *bClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void updateEnabling();
    void report(const QString &text, bool error);

    TOnlineContactService m_service;
    QString m_group, m_section;
    Platform::OnlineAccess *m_access = nullptr;
    QString m_token;
    bool m_connected = false;
    bool m_shownOnce = false;
    bool m_renewed = false;
    QList<TOnlineContact> m_contacts;
    TOnlineContactsList *m_list = nullptr;
    TOnlineContactsImport *m_import = nullptr;
    QString m_lastMessage;
};
