/*
 * Adds two cloud entries to the preview pane's attachment menu and gives the message windows the
 * same abilities through their service table. Saving ends in uploadToCloud by either way, which
 * first has the files copied and then lets a TfmXEDialogCloud take over. The menu entry's text and
 * state are worked out each time the menu opens, because they depend on the chosen cloud and on
 * the selected attachments.
 */
#include "shell/actions/web/CloudUpload.h"

#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/render/MessageAttachments.h"
#include "message/window/MessageWindowLogic.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/online/CloudStorage.h"
#include "shell/online/TfmXEDialogCloud.h"
#include "shell/preview/web/PreviewPane.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

namespace {

// The files go to the chosen cloud: at once through its own client, else through the upload window.
void uploadToCloud(TfmBrisel *window, const QList<QPair<QString, QString>> &files)
{
    QStringList failed;
    // Each pair holds the stored file and the name shown to the user. A failed copy is reported by
    // name and does not end the upload.
    CopyToTempCloud(files, &failed);
    for (const QString &name : std::as_const(failed))
        NkDlg::Msg(ResText(QStringLiteral("Kann Datei %s nicht kopieren.")).replace(QStringLiteral("%s"), name),
                   MsgDlgType::Error, mbOK);
    // The first argument is true for an upload; the places that only open the settings pass false.
    auto *dialog = new TfmXEDialogCloud(true, window);
    if (States.CloudIsInstalled) {
        dialog->UploadAndClose();
        return;
    }
    dialog->show();
}

} // namespace

void InstallCloudUpload(TfmBrisel *window, TPreviewPane *pane)
{
    QMenu *menu = pane->PMAttach;
    menu->addSeparator();
    auto *save = menu->addAction(QStringLiteral("In Cloud speichern"));
    save->setObjectName(QStringLiteral("cAttachCloud"));
    auto *settings = menu->addAction(QStringLiteral("Einstellung Cloud Speicher"));
    settings->setObjectName(QStringLiteral("cAttachCloudSettings"));

    QObject::connect(menu, &QMenu::aboutToShow, save, [save, pane] {
        const QString name = CloudProviderName(States.CloudID);
        save->setText(States.CloudID < 0 ? QStringLiteral("Cloud Server auswählen")
                                         : QStringLiteral("In Cloudspeicher %1 ablegen").arg(name));
        // Without a cloud the entry is the way to choose one.
        save->setEnabled(States.CloudID < 0 || !pane->lvAttach->selectedItems().isEmpty());
    });
    QObject::connect(save, &QAction::triggered, pane, [window, pane] {
        if (States.CloudID < 0) {
            auto *dialog = new TfmXEDialogCloud(false, window);
            dialog->exec();
            return;
        }
        QList<QPair<QString, QString>> files;
        // The shown name travels with the path, since the stored file may be called something
        // else. Items without a stored file are skipped.
        for (const QListWidgetItem *item : pane->lvAttach->selectedItems()) {
            const QString stored = pane->lvAttach->storedFile(item);
            if (!stored.isEmpty())
                files.append({stored, item->text()});
        }
        if (files.isEmpty())
            return;
        uploadToCloud(window, files);
    });
    QObject::connect(settings, &QAction::triggered, pane, [window] {
        auto *dialog = new TfmXEDialogCloud(false, window);
        dialog->exec();
    });

    // The message pages' attachment lists offer the same two entries.
    TMessageWindowServices services = MessageWindowServices();
    // The table was fetched first and only these three entries are replaced, so services set by
    // other parts survive the write-back below.
    services.cloudName = [](int id) { return CloudProviderName(id); };
    services.cloudSave = [window](QWidget *, const QList<QPair<QString, QString>> &files) {
        uploadToCloud(window, files);
    };
    services.cloudSettings = [window](QWidget *) {
        auto *dialog = new TfmXEDialogCloud(false, window);
        dialog->exec();
    };
    SetMessageWindowServices(services);
}
