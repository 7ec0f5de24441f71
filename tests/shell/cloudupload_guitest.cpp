// The cloud storage's local transfer: files of "Temp Cloud" moved to the chosen folder, nothing
// overwritten, the result "n von m" naming what stayed; the dialog "Auswahl Cloud" as a user sees it.
#include "ShellTestEnv.h"

#include "core/uToolsCompStyle.h"
#include "platform/OnlineAuth.h"
#include "shell/online/CloudStorage.h"
#include "shell/online/TfmXEDialogCloud.h"

#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(CloudUploadLogic, MovesNewFilesAndLeavesWhatIsThereAlready)
{
    ShellTestEnv env;
    QTemporaryDir target;
    const QString temp = GetTempCloudFolder();
    EXPECT_TRUE(temp.endsWith(QLatin1String("/Temp Cloud")));
    putFile(temp + QStringLiteral("/neu.txt"), "neu");
    putFile(temp + QStringLiteral("/gleich.txt"), "gleich");
    putFile(temp + QStringLiteral("/anders.txt"), "meins");
    putFile(target.filePath(QStringLiteral("gleich.txt")), "gleich");
    putFile(target.filePath(QStringLiteral("anders.txt")), "fremd");

    const TCloudTransferResult r = MoveCloudFiles(temp, target.path());
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.transferred, 2);
    EXPECT_EQ(r.failed, QStringList{QStringLiteral("anders.txt")});
    EXPECT_EQ(CloudResultText(r), QStringLiteral("2 von 3 Datei(en) erfolgreich übertragen, nicht übertragen: anders.txt"));
    // Moved: gone from "Temp Cloud"; the identical one stays there; the other file's content is untouched.
    EXPECT_EQ(fileBytes(target.filePath(QStringLiteral("neu.txt"))), "neu");
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/neu.txt")));
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/gleich.txt")));
    EXPECT_EQ(fileBytes(target.filePath(QStringLiteral("anders.txt"))), "fremd");
    EXPECT_EQ(fileBytes(temp + QStringLiteral("/anders.txt")), "meins");

    // No target: nothing moves and the result says so.
    const TCloudTransferResult none = MoveCloudFiles(temp, QString());
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.transferred, 0);
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/anders.txt")));
}

TEST(CloudUploadLogic, ServerFolderStaysBelowTheRoot)
{
    const struct { const char *in, *out; } cases[] = {
        {"Tolvar", "Tolvar"},          {"../../etc", "etc"},        {"a\\..\\b", "a/b"},
        {"/Tolvar/Anhänge/", "Tolvar/Anhänge"}, {"..", ""},          {" ./ x / . /y", "x/y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanCloudServerFolder(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CloudUploadLogic, AttachmentNamesCannotLeaveTempCloud)
{
    ShellTestEnv env;
    QTemporaryDir src;
    putFile(src.filePath(QStringLiteral("a")), "A");
    const QStringList copies = CopyToTempCloud({{src.filePath(QStringLiteral("a")), QStringLiteral("../../böse.txt")},
                                                {src.filePath(QStringLiteral("a")), QStringLiteral("..\\böse.txt")}});
    ASSERT_EQ(copies.size(), 2);
    for (const QString &c : copies)
        EXPECT_EQ(QFileInfo(c).absolutePath(), GetTempCloudFolder()) << c.toStdString();
    EXPECT_NE(copies[0], copies[1]);
}

TEST(CloudUploadDialog, LocalFolderUploadShowsTheCountAndServicesNeedTheirSettings)
{
    ShellTestEnv env;
    QTemporaryDir target, settings;
    Platform::setOnlineSettingsFile(settings.filePath(QStringLiteral("Online.ini"))); // none: every service off
    env.writeOptions(QStringLiteral("CloudID=4\r\nCloudLocalFolder=%1/\r\n").arg(target.path()).toUtf8());
    env.openOptions();
    putFile(GetTempCloudFolder() + QStringLiteral("/rechnung.pdf"), "%PDF");
    QStringList messages;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        messages << q.text;
        return DialogAnswer{mrOk, false, {}};
    });

    auto *dialog = new TfmXEDialogCloud(true);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Auswahl Cloud"));
    EXPECT_TRUE(dialog->eLocalFolder->isVisible());
    EXPECT_EQ(dialog->eLocalFolder->text(), target.path() + QLatin1Char('/'));
    EXPECT_FALSE(dialog->bConnect->isEnabled());
    ASSERT_TRUE(dialog->bUpload->isEnabled());
    dialog->grab().save(QStringLiteral("/tmp/tolvar_cloud_dialog.png"));
    EXPECT_EQ(dialog->Upload(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    EXPECT_EQ(dialog->lInfo->text(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    EXPECT_EQ(fileBytes(target.filePath(QStringLiteral("rechnung.pdf"))), "%PDF");
    EXPECT_TRUE(messages.isEmpty());

    // Google Drive without installation settings: no connection, the German message, the choice stored.
    dialog->rgProvider->button(kCloudGoogleDrive)->click();
    EXPECT_EQ(dialog->lInfo->text(), QStringLiteral("aktuelle Auswahl: Google Drive"));
    EXPECT_FALSE(dialog->eLocalFolder->isVisible());
    EXPECT_FALSE(dialog->bConnect->isEnabled());
    EXPECT_FALSE(dialog->Connect());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Nicht verbunden. Bitte geben Sie eine gültige ID für diese Anwendung an"));
    EXPECT_TRUE(env.readFile(QStringLiteral("Options9.ini")).contains("CloudID=1"));
    dialog->close();
    QApplication::processEvents();
    NkDlg::setTestHook({});
    Platform::setOnlineSettingsFile({});
}

TEST(CloudUploadDialog, NoChoiceAndNoClientInstalled)
{
    ShellTestEnv env;
    env.writeOptions("CloudID=-1\r\n");
    env.openOptions();
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8()); // no sync client's files there
    TfmXEDialogCloud dialog(false);
    qputenv("HOME", oldHome);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(dialog.lInfo->text(), QStringLiteral("Kann App-Id nicht lesen"));
    EXPECT_EQ(dialog.rgProvider->checkedId(), -1);
    EXPECT_FALSE(dialog.bUpload->isVisibleTo(&dialog));
}
