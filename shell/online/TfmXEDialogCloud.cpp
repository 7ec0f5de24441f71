/*
 * Lets the user pick a cloud provider and sends the files waiting in the temporary cloud folder to
 * a local folder, to the provider's sync folder or through its web interface. The provider, the
 * connection flag and the running upload are the shared state; updateEnabling derives the buttons
 * and rows from them, so it has to run after each change. Choices go both to States and to the
 * options file. Connecting locks the provider choice until Disconnect. An upload either ends
 * within the call or runs on and reports later, and both ways end in uploadFinished.
 */
#include "shell/online/TfmXEDialogCloud.h"

#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/OnlineAuth.h"
#include "shell/online/CloudStorage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Stores one value in the current user's section; the type held by the variant picks the writer,
// so true goes out as a bool and an id as an integer, and the rest as text. Without an options
// file nothing is written and a change lives only in States.
void writeCloudOption(const QString &key, const QVariant &value)
{
    if (!OptionsIni)
        return;
    if (value.typeId() == QMetaType::Bool)
        OptionsIni->writeBool(CurrentUser, key, value.toBool());
    else if (value.typeId() == QMetaType::Int)
        OptionsIni->writeInteger(CurrentUser, key, value.toInt());
    else
        OptionsIni->writeString(CurrentUser, key, value.toString());
    OptionsIni->updateFile();
}

} // namespace

// The section name doubles as the key for looking up the service and its stored tokens, so
// renaming one here loses the sign-ins kept under it.
QString CloudTokenSection(int id)
{
    switch (id) {
    case kCloudDropBox: return QStringLiteral("DropBoxToken");
    case kCloudGoogleDrive: return QStringLiteral("GTokens");
    case kCloudSkyDrive: return QStringLiteral("SkyDriveTokens");
    case kCloudBox: return QStringLiteral("BoxDriveNetTokens");
    default: return QString();
    }
}

// Builds the widgets first, then fills in the stored values, and connects the handlers last, so
// that filling the fields cannot write the same values back to the options file.
TfmXEDialogCloud::TfmXEDialogCloud(bool withUpload, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmXEDialogCloud"));
    setWindowTitle(QStringLiteral("Auswahl Cloud"));
    // Closing frees the dialog, so it must be created with new, and a caller must not use its
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    auto *group = new QGroupBox(QStringLiteral("Auswahl des Cloud-Providers"), this);
    group->setObjectName(QStringLiteral("RGProvider"));
    auto *groupLayout = new QVBoxLayout(group);
    rgProvider = new QButtonGroup(this);
    // The button id is the provider id itself, which lets idClicked and button(m_provider) work
    // without a table. This relies on the provider constants running without gaps from the first
    // to the local folder.
    for (int id = kCloudDropBox; id <= kCloudLocalFolder; ++id) {
        auto *radio = new QRadioButton(CloudProviderName(id), group);
        radio->setObjectName(QStringLiteral("rbCloud%1").arg(id));
        rgProvider->addButton(radio, id);
        groupLayout->addWidget(radio);
    }
    layout->addWidget(group);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Tolvar Ordner auf Cloud Server"), this), 0, 0);
    eServerFolder = new QLineEdit(this);
    eServerFolder->setObjectName(QStringLiteral("eServerFolder"));
    grid->addWidget(eServerFolder, 0, 1, 1, 2);
    lLocalFolder = new QLabel(QStringLiteral("gewähltes Verzeichnis bei Speichern \"in Verzeichnis\""), this);
    lLocalFolder->setObjectName(QStringLiteral("lLocalFolder"));
    grid->addWidget(lLocalFolder, 1, 0);
    eLocalFolder = new QLineEdit(this);
    eLocalFolder->setObjectName(QStringLiteral("eLocalFolder"));
    // Read-only, so a new path can come only from the folder picker, which adds the closing slash.
    eLocalFolder->setReadOnly(true);
    grid->addWidget(eLocalFolder, 1, 1);
    bLocalFolder = new QToolButton(this);
    bLocalFolder->setObjectName(QStringLiteral("bLocalFolder"));
    bLocalFolder->setText(QStringLiteral("..."));
    grid->addWidget(bLocalFolder, 1, 2);
    // A service's client folder on this computer: found, or picked by the user.
    lSyncFolder = new QLabel(QStringLiteral("Sync-Ordner des Cloud Clients"), this);
    lSyncFolder->setObjectName(QStringLiteral("lSyncFolder"));
    grid->addWidget(lSyncFolder, 2, 0);
    eSyncFolder = new QLineEdit(this);
    eSyncFolder->setObjectName(QStringLiteral("eSyncFolder"));
    eSyncFolder->setReadOnly(true);
    eSyncFolder->setPlaceholderText(QStringLiteral("nicht gefunden (Upload über den Server)"));
    grid->addWidget(eSyncFolder, 2, 1);
    bSyncFolder = new QToolButton(this);
    bSyncFolder->setObjectName(QStringLiteral("bSyncFolder"));
    bSyncFolder->setText(QStringLiteral("..."));
    grid->addWidget(bSyncFolder, 2, 2);
    layout->addLayout(grid);
    // The storage's folders once connected; a click takes one as the folder the files go to.
    tvFolders = new QTreeWidget(this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setHeaderLabels({QStringLiteral("Ordner auf dem Cloud Server")});
    tvFolders->setRootIsDecorated(false);
    tvFolders->setMaximumHeight(120);
    connect(tvFolders, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            eServerFolder->setText(item->text(0));
    });
    layout->addWidget(tvFolders);

    auto *logRow = new QHBoxLayout;
    cbShowLog = new QCheckBox(QStringLiteral("Kommunikation protokollieren"), this);
    cbShowLog->setObjectName(QStringLiteral("cbShowLog"));
    bLog = new QPushButton(QStringLiteral("Protokoll"), this);
    bLog->setObjectName(QStringLiteral("bLog"));
    bLog->setToolTip(QStringLiteral("Zeigt die bei der Verbindung synchronisierten Daten"));
    logRow->addWidget(cbShowLog);
    logRow->addWidget(bLog);
    logRow->addStretch();
    layout->addLayout(logRow);

    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    // Room for a result that names the files left behind.
    lInfo->setMinimumHeight(lInfo->fontMetrics().lineSpacing() * 4);
    lInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(lInfo);

    auto *buttons = new QHBoxLayout;
    bConnect = new QPushButton(QStringLiteral("Verbinden"), this);
    bConnect->setObjectName(QStringLiteral("bConnect"));
    bDisconnect = new QPushButton(QStringLiteral("Trennen"), this);
    bDisconnect->setObjectName(QStringLiteral("bDisconnect"));
    bUpload = new QPushButton(QStringLiteral("Upload"), this);
    bUpload->setObjectName(QStringLiteral("bUpload"));
    // Set once here; updateEnabling only switches the button on and off and never shows it again
    // in the settings form.
    bUpload->setVisible(withUpload);
    auto *bClose = new QPushButton(QStringLiteral("Schließen"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    buttons->addWidget(bConnect);
    buttons->addWidget(bDisconnect);
    buttons->addStretch();
    buttons->addWidget(bUpload);
    buttons->addWidget(bClose);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // The stored choice; none yet: the first installed client found.
    if (States.CloudID < 0) {
        // The result is stored only when it differs. If the search gives back the same negative
        // value, nothing is written and the next dialog searches again.
        const int detected = DetectCloudId();
        if (detected != States.CloudID) {
            States.CloudID = detected;
            writeCloudOption(QStringLiteral("CloudID"), detected);
        }
    }
    // An id outside the radio range counts as 5 for this dialog only; States.CloudID keeps its
    // value. If no button has that id, no radio is checked.
    m_provider = (States.CloudID >= kCloudDropBox && States.CloudID <= kCloudLocalFolder) ? States.CloudID : 5;
    if (QAbstractButton *b = rgProvider->button(m_provider))
        b->setChecked(true);
    eServerFolder->setText(States.CloudServerFolder);
    // The default is shown but not stored. With documents in /home/a/Documents the field reads
    // /home/a/Documents/Tolvar/, and Upload takes its target from the field, so the default works
    // without a pick.
    eLocalFolder->setText(States.CloudLocalFolder.isEmpty()
                              ? QDir(Platform::documentsFolder()).filePath(QStringLiteral("Tolvar")) + QLatin1Char('/')
                              : States.CloudLocalFolder);
    SetupProvider();

    // idClicked reports user clicks only, so checking a button from code does not start a provider
    // change.
    connect(rgProvider, &QButtonGroup::idClicked, this, &TfmXEDialogCloud::chooseProvider);
    // An emptied field is not stored; the last text that was not empty stays in States and in the
    // options file.
    connect(eServerFolder, &QLineEdit::textEdited, this, [](const QString &text) {
        if (text.isEmpty())
            return;
        States.CloudServerFolder = text;
        writeCloudOption(QStringLiteral("CloudServerFolder"), text);
    });
    // A cancelled or empty pick changes nothing. The path is brought to a closing slash before the
    // comparison, so picking D:/Cloud while D:/Cloud/ is stored causes no write.
    connect(bLocalFolder, &QToolButton::clicked, this, [this] {
        QString path = eLocalFolder->text();
        if (!SelectFolderDialog(path, true) || path.isEmpty())
            return;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        if (path != States.CloudLocalFolder) {
            States.CloudLocalFolder = path;
            writeCloudOption(QStringLiteral("CloudLocalFolder"), path);
        }
        eLocalFolder->setText(path);
    });
    connect(bSyncFolder, &QToolButton::clicked, this, [this] {
        if (m_provider < kCloudDropBox || m_provider > kCloudBox)
            return;
        // The picker starts at the known sync folder, or in the home folder when none was found.
        QString path = eSyncFolder->text().isEmpty() ? QDir::homePath() : eSyncFolder->text();
        if (!SelectFolderDialog(path, false) || path.isEmpty() || !QFileInfo(path).isDir())
            return;
        // Each provider has its own key, so a folder picked for one does not affect another. The
        // field is then filled from CloudSyncFolder, the same source that Upload uses, and not
        // from the picked path.
        writeCloudOption(CloudSyncFolderKey(m_provider), QDir::cleanPath(path));
        eSyncFolder->setText(CloudSyncFolder(m_provider));
        updateEnabling();
    });
    // Reached by user clicks; SetupProvider blocks this signal and sets the logging itself.
    connect(cbShowLog, &QCheckBox::toggled, this, [this](bool on) {
        States.CloudShowLog = on;
        writeCloudOption(QStringLiteral("CloudShowLog"), on);
        Platform::setTokenLogging(on);
        updateEnabling();
    });
    // Without a readable log file no window opens. The viewer is not modal, shows at most the
    // first 4 MB and frees itself on closing.
    connect(bLog, &QPushButton::clicked, this, [this] {
        QFile file(Platform::tokenLogName());
        if (!file.open(QIODevice::ReadOnly))
            return;
        auto *viewer = new QDialog(this);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(file.fileName());
        auto *text = new QPlainTextEdit(viewer);
        text->setReadOnly(true);
        text->setPlainText(QString::fromUtf8(file.read(4 * 1024 * 1024)));
        (new QVBoxLayout(viewer))->addWidget(text);
        viewer->resize(700, 480);
        viewer->show();
    });
    connect(bConnect, &QPushButton::clicked, this, [this] { Connect(); });
    connect(bDisconnect, &QPushButton::clicked, this, &TfmXEDialogCloud::Disconnect);
    connect(bUpload, &QPushButton::clicked, this, &TfmXEDialogCloud::UploadAndClose);
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    updateEnabling();
}

QString TfmXEDialogCloud::tokenSection() const
{
    return CloudTokenSection(m_provider);
}

// Disconnect comes before the change, so a sign-in with the old provider is not taken for one with
// the new. SetupProvider comes last because it sets the buttons for the new id. A click on the
// current provider keeps the connection.
void TfmXEDialogCloud::chooseProvider(int id)
{
    if (id == m_provider)
        return;
    Disconnect();
    m_provider = id;
    States.CloudID = id;
    writeCloudOption(QStringLiteral("CloudID"), id);
    lInfo->setText(CloudProviderName(id).isEmpty() ? QStringLiteral("Keinen Cloud Speicher ausgewählt")
                                                   : QStringLiteral("aktuelle Auswahl: %1").arg(CloudProviderName(id)));
    SetupProvider();
}

// Reads the log switch again from the options file, with off as the default, and brings the check
// box, States and the token logging into line.
void TfmXEDialogCloud::SetupProvider()
{
    if (m_provider > kCloudLocalFolder)
        lInfo->setText(QStringLiteral("Kann App-Id nicht lesen"));
    if (OptionsIni)
        States.CloudShowLog = OptionsIni->readBool(CurrentUser, QStringLiteral("CloudShowLog"), false);
    {
        // Without the blocker, setChecked would fire toggled and write the value just read back to
        // the file.
        const QSignalBlocker block(cbShowLog);
        cbShowLog->setChecked(States.CloudShowLog);
    }
    Platform::setTokenLogging(States.CloudShowLog);
    updateEnabling();
}

// Changes no state of its own, so it may be called at any time, but callers must set m_provider,
// m_connected and m_upload first.
void TfmXEDialogCloud::updateEnabling()
{
    const bool local = m_provider == kCloudLocalFolder;
    const bool service = m_provider >= kCloudDropBox && m_provider <= kCloudBox;
    // The local folder needs no connection; a service not set up for this installation says so on "Verbinden".
    bConnect->setEnabled(service && !m_connected);
    bDisconnect->setEnabled(service && m_connected);
    const QString sync = service ? CloudSyncFolder(m_provider) : QString();
    // One upload at a time. The local folder needs nothing else; a service needs a connection or a
    // sync folder. A service that is not connected can therefore still upload when its client
    // folder is found.
    bUpload->setEnabled(!m_upload && (local || (service && m_connected) || !sync.isEmpty()));
    lLocalFolder->setVisible(local);
    eLocalFolder->setVisible(local);
    bLocalFolder->setVisible(local);
    eSyncFolder->setText(sync);
    lSyncFolder->setVisible(service);
    eSyncFolder->setVisible(service);
    bSyncFolder->setVisible(service);
    tvFolders->setVisible(service);
    bLog->setEnabled(States.CloudShowLog);
}

// While the dialog is hidden, as during UploadAndClose, progress and results go to ShowStatusText,
// since nobody could read the label.
void TfmXEDialogCloud::showStatus(const QString &text)
{
    if (isVisible())
        lInfo->setText(text);
    else
        ShowStatusText(0, text, false);
}

// True means connected on return. False can also mean that a sign-in was only started; its outcome
// arrives later through ready or failed.
bool TfmXEDialogCloud::Connect()
{
    const Platform::OnlineService service = Platform::onlineService(tokenSection());
    if (!service.configured()) {
        const QString text = QStringLiteral("Nicht verbunden. Bitte geben Sie eine gültige ID für diese Anwendung an");
        showStatus(text);
        NkDlg::Msg(text, MsgDlgType::Warning, mbOK);
        return false;
    }
    // The later handlers read m_provider again, so the provider must not change from here on. Only
    // Disconnect unlocks the buttons, which is why the failed path calls it.
    for (QAbstractButton *b : rgProvider->buttons())
        b->setEnabled(false);
    const QString name = CloudProviderName(m_provider);
    showStatus(QStringLiteral("Verbinde mit %1").arg(name));
    // A stored sign-in still valid for a minute is used at once; otherwise it is refreshed, or the
    // browser sign-in starts.
    const Platform::OnlineTokens stored = Platform::loadTokens(service.section);
    // A token without an expiry date counts as valid. At 12:00:00 UTC one that expires at 12:05:00
    // is used at once, while one that expires at 12:00:45 goes on to the sign-in below.
    if (!stored.accessToken.isEmpty() && (!stored.expires.isValid() || stored.expires > QDateTime::currentDateTimeUtc().addSecs(60))) {
        m_connected = true;
        showStatus(QStringLiteral("%1 verbunden").arg(name));
        updateEnabling();
        readFolders();
        return true;
    }
    if (m_access)
        m_access->deleteLater();
    m_access = new Platform::OnlineAccess(service, this);
    connect(m_access, &Platform::OnlineAccess::ready, this, [this, name] {
        m_connected = true;
        showStatus(QStringLiteral("Verbunden mit %1").arg(name));
        updateEnabling();
        readFolders();
    });
    connect(m_access, &Platform::OnlineAccess::failed, this, [this, name](const QString &) {
        NkDlg::Msg(name + QStringLiteral(" Zugriff verweigert"), MsgDlgType::Error, mbOK);
        Disconnect();
    });
    m_access->connectService();
    return m_connected;
}

// Loads the token anew on each call, so a renewed one is picked up. Without a connection, a valid
// service address or a token the list stays empty.
void TfmXEDialogCloud::readFolders()
{
    tvFolders->clear();
    const Platform::OnlineService online = Platform::onlineService(tokenSection());
    const QString token = Platform::loadTokens(online.section).accessToken;
    if (!m_connected || !online.apiUrl.isValid() || token.isEmpty())
        return;
    ListCloudFolders(this, online.apiUrl, token, [this](const QStringList &folders, const QString &error) {
        // Cleared again because two requests can overlap, for instance one after connecting and
        // one after an upload; otherwise the second answer would add every folder twice.
        tvFolders->clear();
        for (const QString &folder : folders)
            new QTreeWidgetItem(tvFolders, {folder});
        if (!error.isEmpty())
            showStatus(error);
    });
}

// Resets the dialog's state only. The stored tokens stay, so the next Connect can use them without
// a new sign-in, and a running upload goes on.
void TfmXEDialogCloud::Disconnect()
{
    m_connected = false;
    tvFolders->clear();
    for (QAbstractButton *b : rgProvider->buttons())
        b->setEnabled(true);
    updateEnabling();
}

// Picks the way by provider: the local folder, else the sync folder plus the cleaned server
// folder, else the signed-in service. With a sync folder /home/a/Box and a cleaned name Tolvar the
// target is /home/a/Box/Tolvar.
QString TfmXEDialogCloud::Upload()
{
    // A second call during an upload starts nothing; the running one still reports through
    // uploadFinished.
    if (m_upload)
        return QString();
    QString target;
    if (m_provider == kCloudLocalFolder)
        target = eLocalFolder->text();
    else if (const QString sync = CloudSyncFolder(m_provider); !sync.isEmpty())
        target = QDir(sync).filePath(CleanCloudServerFolder(eServerFolder->text()));
    const bool service = m_provider >= kCloudDropBox && m_provider <= kCloudBox;
    // Through the signed-in service; false when it is not set up or not signed in.
    const auto uploadThroughService = [this]() -> bool {
        const Platform::OnlineService online = Platform::onlineService(tokenSection());
        const QString token = Platform::loadTokens(online.section).accessToken;
        // m_connected is not asked: a stored token is enough, so this works even if Connect was
        // not called in this dialog.
        if (online.configured() && online.apiUrl.isValid() && !token.isEmpty()) {
            m_upload = new TCloudUpload(online.apiUrl, token, eServerFolder->text(), this);
            connect(m_upload, &TCloudUpload::fileStarted, this, [this](const QString &path) { showStatus(path); });
            connect(m_upload, &TCloudUpload::traffic, this, [this](qint64 sent, qint64 total) {
                showStatus(QStringLiteral("Traffic %1 von %2").arg(sent).arg(total));
            });
            connect(m_upload, &TCloudUpload::finished, this, [this](const QString &error) {
                // The result is copied before the upload object is released. deleteLater is needed
                // because that object is still emitting this signal, and m_upload must be null
                // before updateEnabling, or the button would stay off.
                const TCloudTransferResult result = m_upload->result();
                m_upload->deleteLater();
                m_upload = nullptr;
                QString text = CloudResultText(result);
                if (!error.isEmpty())
                    text += QStringLiteral(". ") + error;
                showStatus(text);
                if (!result.ok())
                    NkDlg::Msg(text, MsgDlgType::Warning, mbOK);
                updateEnabling();
                readFolders();
                // Emitted last, after the warning box, because a listener may close and free the
                // dialog.
                emit uploadFinished(text);
            });
            showStatus(QStringLiteral("Hochladen zu %1").arg(CloudProviderName(m_provider)));
            m_upload->start(GetTempCloudFolder());
            updateEnabling();
            return true;
        }
        return false;
    };
    if (target.isEmpty() && service && uploadThroughService())
        return QString();
    // Also reached with an empty target, when a service has neither a sync folder nor a usable
    // sign-in; hasTarget then selects the text below.
    TCloudTransferResult result = MoveCloudFiles(GetTempCloudFolder(), target);
    // Files the sync folder did not take go up through the service, when it is set up and signed in.
    if (service && result.hasTarget && !result.failed.isEmpty() && uploadThroughService())
        return QString();
    QString text = CloudResultText(result);
    if (!result.hasTarget && service)
        text = QStringLiteral("Das Hochladen zu %1 ist in dieser Installation nicht eingerichtet; die Dateien bleiben im Ordner \"Temp Cloud\".")
                   .arg(CloudProviderName(m_provider));
    showStatus(text);
    if (!result.ok())
        NkDlg::Msg(text, MsgDlgType::Warning, mbOK);
    // Emitted before the return, so only listeners connected before the call hear a result that is
    // known at once.
    emit uploadFinished(text);
    return text;
}

void TfmXEDialogCloud::UploadAndClose()
{
    Upload();
    // No upload object means the result is already out and its signal has passed; waiting for
    // uploadFinished here would keep the dialog forever.
    if (!m_upload) {
        close();
        deleteLater();
        return;
    }
    // Hidden instead of closed, because closing would free the dialog while the upload still
    // reports to it. The single-shot connection closes it at the first result.
    hide();
    connect(this, &TfmXEDialogCloud::uploadFinished, this, [this] { close(); deleteLater(); }, Qt::SingleShotConnection);
}
