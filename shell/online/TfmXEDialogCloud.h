#pragma once
// "Auswahl Cloud": chooses the cloud provider, the server folder and the local folder, signs in and moves
// the files collected in "Temp Cloud" to their place.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QTreeWidget;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TCloudUpload;
namespace Platform {
class OnlineAccess;
}

class TfmXEDialogCloud : public QDialog
{
    Q_OBJECT
public:
    // withUpload false: the settings form (opened modally) without its upload button.
    explicit TfmXEDialogCloud(bool withUpload, QWidget *parent = nullptr);

    bool Connect();
    void Disconnect();
    // Moves the files of "Temp Cloud" to the sync or local folder; the result line is shown and returned.
    // Without such a folder a signed-in service gets them through its upload: that runs on, returns an
    // empty text and reports through uploadFinished.
    QString Upload();
    bool uploading() const { return m_upload != nullptr; }
    // Upload, then close (and free) the dialog once the result is known.
    void UploadAndClose();
    int provider() const { return m_provider; }
    bool connected() const { return m_connected; }

    QButtonGroup *rgProvider = nullptr;
    QLineEdit *eServerFolder = nullptr;
    QLabel *lLocalFolder = nullptr;
    QLineEdit *eLocalFolder = nullptr;
    QToolButton *bLocalFolder = nullptr;
    QLabel *lSyncFolder = nullptr;
    QLineEdit *eSyncFolder = nullptr;
    QToolButton *bSyncFolder = nullptr;
    QCheckBox *cbShowLog = nullptr;
    QPushButton *bLog = nullptr;
    QPushButton *bConnect = nullptr;
    QPushButton *bDisconnect = nullptr;
    QPushButton *bUpload = nullptr;
    QLabel *lInfo = nullptr;
    QTreeWidget *tvFolders = nullptr; // the storage's folders once connected

signals:
    void uploadFinished(const QString &result);

private:
    void chooseProvider(int id);
    void SetupProvider();
    void updateEnabling();
    void showStatus(const QString &text);
    void readFolders();
    QString tokenSection() const;

    int m_provider = -1;
    bool m_connected = false;
    Platform::OnlineAccess *m_access = nullptr;
    TCloudUpload *m_upload = nullptr;
};

// The token section of a provider ("GTokens" for Google Drive ...); empty for the local folder.
QString CloudTokenSection(int id);
