/*
 * Converts HTML to a PDF away from the main thread and brings the outcome back to it. GeneratePdf
 * fills in a worker's fields before starting it, and execute passes them to the sending library,
 * one conversion at a time. Failure travels as a missing file: execute deletes the PDF when the
 * library reports 0, and FinishPdf tests only whether the file exists.
 */
#include "transport/SharpPdfThread.h"

#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/SaveFile.h"
#include "platform/WindowMessages.h"
#include "transport/SharpLibrary.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>

void TSharpPdfThread::execute()
{
    // One mutex serves every instance and is held until FinishPdf has returned, so an open save
    // dialog also holds back the next conversion.
    static QMutex lock;
    QMutexLocker guard(&lock);
    Platform::callOnMainThread([] {
        if (QApplication::instance() && qobject_cast<QApplication *>(QApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return Platform::MessageResult(0);
    });
    // SharpGeneratePdfFile also gives 0 when the library or its export is missing or the call
    // threw. Removing the file keeps a partly written PDF from being offered as a good one.
    if (SharpGeneratePdfFile(FHtml, FPdfFile) == 0)
        QFile::remove(FPdfFile);
    const QString pdf = FPdfFile, name = FName;
    const int mode = FMode;
    Platform::callOnMainThread([&] {
        // Qt stacks override cursors, so this undoes the one set above, before FinishPdf can open
        // a dialog under a wait cursor.
        if (qobject_cast<QApplication *>(QApplication::instance()))
            QApplication::restoreOverrideCursor();
        FinishPdf(pdf, name, mode);
        return Platform::MessageResult(0);
    });
}

int GeneratePdf(const QByteArray &utf8Html, const QString &suggestedName, int mode)
{
    auto *thread = new TSharpPdfThread;
    thread->FPdfFile = GetTempFileNameExt(QStringLiteral(".pdf"));
    // Listed before the worker starts, as FinishPdf leaves the file in place in both modes.
    if (TempFileList)
        TempFileList->append(thread->FPdfFile);
    thread->FHtml = QString::fromUtf8(utf8Html);
    thread->FName = suggestedName;
    thread->FMode = mode;
    thread->start();
    return 0;
}

void FinishPdf(const QString &pdfFile, const QString &suggestedName, int mode)
{
    Platform::waitWithMessages([] { return true; }, 0);
    if (!QFileInfo::exists(pdfFile)) {
        Services().messageBox(QStringLiteral(" Kann Datei: %1 nicht öffnen").arg(pdfFile), MsgKind::Error, mbOK);
        return;
    }
    if (mode == TSharpPdfThread::SaveAs) {
        TMySaveDialog dialog(QApplication::activeWindow());
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setNameFilter(QStringLiteral("Pdf-Datei (*.pdf)"));
        dialog.setOverwritePrompt(true);
        dialog.setDirectory(States.PathInsertCal);
        dialog.selectFile(MakeValidFileName(suggestedName));
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString target = dialog.fileName();
        // The copy takes the old file's place only once whole; a failed one says why and leaves the start
        // folder as it was.
        QString error;
        QFile source(pdfFile);
        const bool opened = source.open(QIODevice::ReadOnly);
        // Here mode hides the parameter of that name. Only a new target gets explicit permissions;
        // an existing one gets an empty set.
        const QFileDevice::Permissions mode =
            QFileInfo::exists(target) ? QFileDevice::Permissions()
                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const bool written = opened
                             && Platform::saveFileAtomically(
                                 target,
                                 [&source](const Platform::WriteBytes &write) {
                                     QByteArray chunk;
                                     // Reads blocks of 64 KiB: 150000 bytes arrive as 65536, 65536
                                     // and 18928. An empty read means either the end or a read
                                     // error, so source.error() decides below.
                                     while (!(chunk = source.read(1 << 16)).isEmpty())
                                         if (!write(chunk.constData(), chunk.size()))
                                             return false;
                                     return source.error() == QFileDevice::NoError;
                                 },
                                 mode, &error);
        if (!written) {
            // If the source never opened, nothing was written and error is still empty, so the
            // reason comes from source.
            Services().messageBox(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden:\n%1\n\n%2")
                                      .arg(QDir::toNativeSeparators(target), opened ? error : source.errorString()),
                                  MsgKind::Error, mbOK);
            return;
        }
        const QString folder = QFileInfo(target).absolutePath();
        if (folder.compare(States.PathInsertCal, Qt::CaseInsensitive) != 0) {
            // Takes effect for this run even without OptionsIni.
            States.PathInsertCal = folder;
            if (OptionsIni) {
                OptionsIni->writeString(CurrentUser, QStringLiteral("Path Insert Cal"), folder);
                OptionsIni->updateFile();
            }
        }
    } else if (mode == TSharpPdfThread::Open) {
        // Opens the temporary file itself, so it must outlast this call.
        QDesktopServices::openUrl(QUrl::fromLocalFile(pdfFile));
    }
}
