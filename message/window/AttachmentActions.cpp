/*
 * Carries out open, save and quick print for one item of an attachment list. Each action gets the
 * item's written file from storedFile and uses the caption as the name, for the type test, the
 * proposed file name or the print title. Copying, remembering the folder and the warning are left
 * to the functions of the warning dialog's module.
 */
#include "message/window/AttachmentActions.h"

#include "core/UnitMainIni.h"
#include "platform/IniFile.h"
#include "core/uToolsCompStyle.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogVirus.h"
#include "transport/SmimeVerify.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

void OpenListedAttachment(TAttachmentListView *list, const QListWidgetItem *item, bool smimeStep, QWidget *parent)
{
    if (!list || !item)
        return;
    const QString stored = list->storedFile(item);
    if (stored.isEmpty())
        return;
    const QString name = item->text();
    // The program itself gets the first try; what it does not take goes on to the S/MIME step and
    // then to the checked opening.
    if (OpenAttachmentInProgram(stored))
        return;
    if (smimeStep && name.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive)) {
        QFile file(stored);
        // A ".p7m" that cannot be read or opened as a message is not lost: it falls through to the
        // ordinary checked opening.
        if (file.open(QIODevice::ReadOnly) && OpenP7mMessage(file.readAll(), stored, name))
            return;
    }
    OpenAttachmentChecked(stored, name, parent);
}

bool SaveListedAttachmentAs(TAttachmentListView *list, const QListWidgetItem *item, QWidget *parent)
{
    if (!list || !item)
        return false;
    TMySaveDialog dialog(parent);
    dialog.setDirectory(SaveStartFolder());
    dialog.selectFile(item->text());
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return false;
    const QString target = dialog.fileName();
    const QString stored = list->storedFile(item);
    // CopyAttachmentFile is not reached without a stored file, so the error is shown here; a
    // failed copy below shows its own.
    if (stored.isEmpty()) {
        NkDlg::Msg(QStringLiteral("Kann Datei %1 nicht kopieren.").arg(target), MsgDlgType::Error, mbOK);
        return false;
    }
    if (!CopyAttachmentFile(stored, target))
        return false;
    RememberSaveFolder(QFileInfo(target).absolutePath());
    // RememberSaveFolder may have written the new folder to the options, so the update comes after
    // it.
    if (OptionsIni)
        OptionsIni->updateFile();
    return true;
}

bool IsQuickPrintable(const QString &name)
{
    static const QStringList printable = {QStringLiteral("pdf"), QStringLiteral("ps"),  QStringLiteral("txt"),
                                          QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                          QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff")};
    // The last suffix decides, in any case: "Foto.JPG" is taken, "scan.pdf.zip" and a name without
    // a suffix are not.
    return printable.contains(QFileInfo(name).suffix().toLower());
}

bool QuickPrintAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty();
}

// Repeats the checks for type and print command, so it may be called without asking the other two
// functions first.
bool QuickPrintListedAttachment(TAttachmentListView *list, const QListWidgetItem *item)
{
    if (!list || !item || !IsQuickPrintable(item->text()))
        return false;
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    const QString stored = list->storedFile(item);
    if (stored.isEmpty() || lp.isEmpty())
        return false;
    // The print service's default printer; the file is an argument, never a shell word.
    return QProcess::startDetached(lp, {QStringLiteral("-t"), item->text(), stored});
}
