#pragma once
// The dialogs that copy contacts of an online service (Google, Facebook, Windows Live) into the address
// book: sign in, list the service's contacts page by page, import the checked ones into the service's group.
// Google's form also shows the service's groups and a contact's groups and picture, and sends a new picture
// back; Facebook's shows a friend's profile beside the local contacts and their group tree.
#include "contacts/online/OnlineContacts.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QLabel;
class QListView;
class QListWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTreeView;
class QTreeWidget;
class TContactListModel;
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
    void UpdateGroups();                        // "Aktualisiere Gruppen"
    void ShowContact(int index);                // a click on a listed contact
    bool UploadPicture(const QString &file);    // "Bild..." after the file was chosen
    void FillLocal(const QString &group);       // the local list, "(Alle)": every contact
    bool busyDetails() const { return m_groupsReply || m_profileReply || m_pictureReply || m_uploadReply; }
    const TOnlineContact *currentContact() const;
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
    // Google
    QListWidget *lvGroups = nullptr, *lvContactGroups = nullptr;
    QPushButton *bUpdateGroups = nullptr, *bPicture = nullptr;
    // Facebook
    QGroupBox *gbProfile = nullptr;
    QLabel *lName = nullptr, *lBirthday = nullptr, *lLocation = nullptr, *lGender = nullptr, *lWebsite = nullptr,
           *lUpdated = nullptr;
    QTreeWidget *tvLocalGroups = nullptr;
    QListView *lvLocalAddresses = nullptr;
    TContactListModel *localModel = nullptr;
    QPushButton *bExport = nullptr;
    // Windows Live: the list with its columns (the same rows as lvContacts, which it stands in for) and
    // the clicked contact in "New Contact".
    QTreeView *tvLiveContacts = nullptr;
    QGroupBox *gbNewContact = nullptr;
    QLineEdit *eFirstName = nullptr, *eLastName = nullptr, *eBirthday = nullptr;
    QComboBox *cbGender = nullptr;
    // The picture of the clicked contact (Google, Facebook)
    QLabel *imgPicture = nullptr;
    QSize pictureSize() const { return m_pictureSize; } // of the picture shown, unscaled; empty when none

    // Closing a connected Google or Windows Live dialog forgets the service's stored sign-in ("Trennen").
    void done(int result) override;

signals:
    // Each "Verbinden" ends here: connected, or the sign-in failed or was refused.
    void connectFinished(bool connected);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void updateEnabling();
    void report(const QString &text, bool error);
    QWidget *buildGooglePanel();
    QWidget *buildProfileBox();
    QWidget *buildLocalPanel();
    QWidget *buildLivePanel();
    void showPicture(const QUrl &url);
    void clearDetails();
    void fillLocalGroups();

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
    QList<TOnlineGroup> m_groups;
    QNetworkAccessManager *m_net = nullptr;
    QNetworkReply *m_groupsReply = nullptr, *m_profileReply = nullptr, *m_pictureReply = nullptr,
                  *m_uploadReply = nullptr;
    QSize m_pictureSize;
    QString m_localGroup;
};
