// The cloud storage's local transfer: files of "Temp Cloud" moved to the chosen folder, nothing
// overwritten, the result "n von m" naming what stayed; the dialog "Auswahl Cloud" as a user sees it.
#include "ShellTestEnv.h"
#include "support/TestShots.h"

#include "core/uToolsCompStyle.h"
#include "platform/OnlineAuth.h"
#include "shell/online/CloudStorage.h"
#include "shell/online/TfmXEDialogCloud.h"

#include <QButtonGroup>
#include <QTreeWidget>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Works at two levels: the functions that move files, clean folder names, copy attachments and
// find sync folders are called directly on temporary folders, while the dialog is driven through
// its widgets. A dialog test writes the options, opens them and only then builds the dialog, which
// starts from those values. Files to send are put into "Temp Cloud" first, and afterwards both
// ends are read back from disk, so a result text alone proves nothing. The HOME variable, the
// question hook and the online settings file are shared by the whole process, so a test that
// changes one puts it back or clears it before it ends.
void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves just this helper, not the test that called it, so the test runs on
    // and fails again where it looks for the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives the text "<missing>" when the file cannot be opened, so that a file that is gone does not
// compare equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Three names cover the three cases of a transfer: nothing of that name in the target, the same
// name with the same bytes, and the same name with other bytes.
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
    // "neu.txt" was moved and "gleich.txt" counts as transferred because the target already has
    // its bytes, which makes 2. "anders.txt" would have to replace foreign content, so it is the
    // one failure of the 3.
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
    // "gleich.txt" and "anders.txt" still wait here. Without a target not even the identical file
    // counts as transferred, so the count is 0 and ok() is false.
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.transferred, 0);
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/anders.txt")));
}

TEST(CloudUploadLogic, ServerFolderStaysBelowTheRoot)
{
    // A ".." is dropped and not resolved against the part before it: "a\..\b" becomes "a/b", where
    // ordinary path cleaning would give "b". Backslashes separate like slashes, and blanks around
    // a part are trimmed before it is judged, so " ./ x / . /y" splits into ".", "x", "." and "y"
    // and leaves "x/y". A lone ".." leaves an empty name.
    const struct { const char *in, *out; } cases[] = {
        {"Tolvar", "Tolvar"},          {"../../etc", "etc"},        {"a\\..\\b", "a/b"},
        {"/Tolvar/Anhänge/", "Tolvar/Anhänge"}, {"..", ""},          {" ./ x / . /y", "x/y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanCloudServerFolder(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The wanted names climb upwards once with slashes and once with backslashes. The folder of the
// returned path is compared, so a copy that landed outside "Temp Cloud" would show, whatever its
// file name.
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
    // Both wanted names end in "böse.txt" and both copies are made in one call. Equal paths would
    // mean that the second copy took the place of the first.
    EXPECT_NE(copies[0], copies[1]);

    // A name longer than the file system takes (300 bytes of umlauts) is cut, its extension kept; a source
    // that cannot be read is named, not dropped without a word.
    const QString longName = QString(150, QChar(0xE4)) + QStringLiteral(".pdf");
    // The list of failures is an optional last argument; the call further up does without it.
    QStringList failed;
    const QStringList more = CopyToTempCloud({{src.filePath(QStringLiteral("a")), longName},
                                              {src.filePath(QStringLiteral("fehlt")), QStringLiteral("fehlt.txt")}},
                                             &failed);
    // One unreadable source does not stop the others. The returned list is then shorter than the
    // request, so its positions cannot be matched with those of the input.
    ASSERT_EQ(more.size(), 1);
    const QString cut = QFileInfo(more[0]).fileName();
    // The limit counts UTF-8 bytes, not characters. 150 umlauts of two bytes each and ".pdf" make
    // 304 bytes although the name has just 154 characters, so a check of the character count would
    // let it pass uncut.
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf"))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QString(20, QChar(0xE4))));
    EXPECT_EQ(failed, QStringList{QStringLiteral("fehlt.txt")});
}

// Goes through one dialog twice: first with the local folder from the options, then switched to a
// service that has no settings.
TEST(CloudUploadDialog, LocalFolderUploadShowsTheCountAndServicesNeedTheirSettings)
{
    ShellTestEnv env;
    QTemporaryDir target, settings;
    Platform::setOnlineSettingsFile(settings.filePath(QStringLiteral("Online.ini"))); // none: every service off
    env.writeOptions(QStringLiteral("CloudID=4\r\nCloudLocalFolder=%1/\r\n").arg(target.path()).toUtf8());
    env.openOptions();
    putFile(GetTempCloudFolder() + QStringLiteral("/rechnung.pdf"), "%PDF");
    QStringList messages;
    // Each question is answered with OK at once and its text kept, so no box waits for a user and
    // an empty list proves that none came up. The hook refers to local variables and has to be
    // removed before they go out of scope.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        messages << q.text;
        return DialogAnswer{mrOk, false, {}};
    });

    auto *dialog = new TfmXEDialogCloud(true);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Auswahl Cloud"));
    EXPECT_TRUE(dialog->eLocalFolder->isVisible());
    EXPECT_FALSE(dialog->tvFolders->isVisible()); // a local folder has no server
    EXPECT_EQ(dialog->eLocalFolder->text(), target.path() + QLatin1Char('/'));
    EXPECT_FALSE(dialog->bConnect->isEnabled());
    ASSERT_TRUE(dialog->bUpload->isEnabled());
    dialog->grab().save(TestShots::path(QStringLiteral("tolvar_cloud_dialog.png")));
    // With a local folder the upload is finished when the call returns, so the result text comes
    // back directly and no signal has to be awaited.
    EXPECT_EQ(dialog->Upload(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    EXPECT_EQ(dialog->lInfo->text(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    EXPECT_EQ(fileBytes(target.filePath(QStringLiteral("rechnung.pdf"))), "%PDF");
    EXPECT_TRUE(messages.isEmpty());

    // Google Drive without installation settings: no connection, the German message, the choice stored.
    dialog->rgProvider->button(kCloudGoogleDrive)->click();
    EXPECT_EQ(dialog->lInfo->text(), QStringLiteral("aktuelle Auswahl: Google Drive"));
    EXPECT_FALSE(dialog->eLocalFolder->isVisible());
    ASSERT_TRUE(dialog->bConnect->isEnabled());
    dialog->bConnect->click();
    // Has to be an ASSERT, as the next line reads the first message and would reach into an empty
    // list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Nicht verbunden. Bitte geben Sie eine gültige ID für diese Anwendung an"));
    // Read while the dialog is still open, so the choice must have been written without waiting
    // for the dialog to close.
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
    // HOME points to the empty folder just while the dialog is being built. A search for clients
    // made later than that would see the real home folder again.
    qputenv("HOME", home.path().toUtf8()); // no sync client's files there
    TfmXEDialogCloud dialog(false);
    qputenv("HOME", oldHome);
    // This dialog lives on the stack, so it must not delete itself when it is closed.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(dialog.lInfo->text(), QStringLiteral("Kann App-Id nicht lesen"));
    // A button group answers -1 when no button is checked, which is also the CloudID written
    // above.
    EXPECT_EQ(dialog.rgProvider->checkedId(), -1);
    // The dialog is never shown, so isVisible() would be false for any button. isVisibleTo() tells
    // whether this one would appear together with the dialog.
    EXPECT_FALSE(dialog.bUpload->isVisibleTo(&dialog));
}

// The clients' own files, written by Python as the clients write them: Dropbox's info.json (or the older
// host.db in Base64), the onedrive client's config, the desktop's gvfs mount of a Google account.
TEST(CloudUploadLogic, SyncFoldersOfTheClientsOnThisDesktop)
{
    // Both base folders are handed over as arguments, so this test needs no change of the
    // environment.
    QTemporaryDir home, runtime;
    const QString h = home.path(), r = runtime.path();
    // Two empty folders give no hit for any id of the range, the local folder included.
    for (int id = kCloudDropBox; id <= kCloudLocalFolder; ++id)
        EXPECT_TRUE(DetectCloudSyncFolder(id, h, r).isEmpty()) << id;

    // The config names a sync_dir twice, first in a comment line. The search must skip "~/falsch"
    // and turn the "~" of the second into the home folder given. "Alt Dropbox" is created here
    // already, but no file names it yet.
    ShellTestEnv::python(QStringLiteral(
                             "import sys, os, json, base64\n"
                             "h = sys.argv[1]\n"
                             "for d in ['Dropbox (Privat)', 'Alt Dropbox', 'Sync/OneDrive Ablage', '.config/onedrive']:\n"
                             "    os.makedirs(os.path.join(h, d), exist_ok=True)\n"
                             "os.makedirs(os.path.join(h, '.dropbox'), exist_ok=True)\n"
                             "json.dump({'personal': {'path': os.path.join(h, 'Dropbox (Privat)'), 'host': 1}},\n"
                             "          open(os.path.join(h, '.dropbox/info.json'), 'w'))\n"
                             "open(os.path.join(h, '.config/onedrive/config'), 'w').write(\n"
                             "    '# sync_dir = \"~/falsch\"\\nsync_dir = \"~/Sync/OneDrive Ablage\"\\nskip_dotfiles = \"true\"\\n')\n"),
                         h);
    QDir(r).mkpath(QStringLiteral("gvfs/google-drive:host=gmail.com,user=karla"));
    EXPECT_EQ(DetectCloudSyncFolder(kCloudDropBox, h, r), h + QStringLiteral("/Dropbox (Privat)"));
    EXPECT_EQ(DetectCloudSyncFolder(kCloudSkyDrive, h, r), h + QStringLiteral("/Sync/OneDrive Ablage"));
    EXPECT_EQ(DetectCloudSyncFolder(kCloudGoogleDrive, h, r), r + QStringLiteral("/gvfs/google-drive:host=gmail.com,user=karla"));
    // Nothing was laid out for this service, so the finds for the other three must not leak into
    // its answer.
    EXPECT_TRUE(DetectCloudSyncFolder(kCloudBox, h, r).isEmpty());

    // The older Dropbox file; a folder named there that is gone gives none.
    ShellTestEnv::python(QStringLiteral("import sys, os, base64\n"
                                        "h = sys.argv[1]\n"
                                        "os.remove(os.path.join(h, '.dropbox/info.json'))\n"
                                        "open(os.path.join(h, '.dropbox/host.db'), 'wb').write(b'0000000000000000\\n' +\n"
                                        "    base64.b64encode(os.path.join(h, 'Alt Dropbox').encode()) + b'\\n')\n"),
                         h);
    // info.json was removed first, so the path can come just from the second line of host.db,
    // decoded from Base64.
    EXPECT_EQ(DetectCloudSyncFolder(kCloudDropBox, h, r), h + QStringLiteral("/Alt Dropbox"));
    QDir(h).rmdir(QStringLiteral("Alt Dropbox"));
    EXPECT_TRUE(DetectCloudSyncFolder(kCloudDropBox, h, r).isEmpty());
    // A config without sync_dir: the client's default folder, when it is there.
    putFile(h + QStringLiteral("/.config/onedrive/config"), "monitor_interval = \"300\"\n");
    // putFile replaced the whole config, so the earlier sync_dir is gone. The folder it named
    // still exists and must not be found any more.
    EXPECT_TRUE(DetectCloudSyncFolder(kCloudSkyDrive, h, QString()).isEmpty());
    QDir(h).mkdir(QStringLiteral("OneDrive"));
    EXPECT_EQ(DetectCloudSyncFolder(kCloudSkyDrive, h, QString()), h + QStringLiteral("/OneDrive"));
}

// A service whose client folder was not found: the user picks it in the dialog; the choice is stored
// (read back by configparser) and the upload moves the files into it below the server folder name.
TEST(CloudUploadDialog, PickedSyncFolderTakesTheUpload)
{
    ShellTestEnv env;
    QTemporaryDir home, picked, settings;
    Platform::setOnlineSettingsFile(settings.filePath(QStringLiteral("Online.ini")));
    env.writeOptions("CloudID=3\r\nCloudServerFolder=Belege\r\n");
    env.openOptions();
    const QByteArray oldHome = qgetenv("HOME");
    // HOME stays changed until the dialog is closed, so a search at any point of this test finds
    // no client.
    qputenv("HOME", home.path().toUtf8());
    putFile(GetTempCloudFolder() + QStringLiteral("/quittung.pdf"), "%PDF-q");
    // A question for a folder gets the picked path and any other a plain OK, so the click on the
    // folder button returns with the choice made.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        return DialogAnswer{mrOk, false, q.kind == DialogQuestion::Kind::Folder ? picked.path() : QString()};
    });
    auto *dialog = new TfmXEDialogCloud(true);
    dialog->show();
    EXPECT_TRUE(dialog->eSyncFolder->isVisible());
    EXPECT_TRUE(dialog->eSyncFolder->text().isEmpty());
    EXPECT_FALSE(dialog->bUpload->isEnabled()); // no folder and no connection
    dialog->bSyncFolder->click();
    EXPECT_EQ(dialog->eSyncFolder->text(), picked.path());
    ASSERT_TRUE(dialog->bUpload->isEnabled());
    dialog->grab().save(TestShots::path(QStringLiteral("tolvar_cloud_syncfolder.png")));
    EXPECT_EQ(dialog->Upload(), QStringLiteral("1 von 1 Datei(en) erfolgreich übertragen"));
    // The picked folder was empty, so the upload itself had to create "Belege" below it.
    EXPECT_EQ(fileBytes(picked.filePath(QStringLiteral("Belege/quittung.pdf"))), "%PDF-q");
    // The key ends in the number of the service, here 3. optionxform is replaced because
    // configparser otherwise lowercases the keys and 'CloudSyncFolder3' would never match;
    // interpolation is off so that a "%" in a value stays as it is. The expected list has one
    // entry, so a key written twice into different sections would fail.
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys, configparser\n"
                                                  "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                                  "c.optionxform = str\n"
                                                  "c.read(sys.argv[1], encoding='cp1252')\n"
                                                  "print([s[k] for s in c.values() for k in s if k == 'CloudSyncFolder3'])\n"),
                                   env.mailFile(QStringLiteral("Options9.ini"))),
              QStringLiteral("['%1']").arg(picked.path()));
    // Local folder and no choice show no sync folder row.
    dialog->rgProvider->button(kCloudLocalFolder)->click();
    EXPECT_FALSE(dialog->eSyncFolder->isVisible());
    dialog->close();
    QApplication::processEvents();
    qputenv("HOME", oldHome);
    NkDlg::setTestHook({});
    Platform::setOnlineSettingsFile({});
}
