#pragma once
// The warning shown before a potentially dangerous attachment is opened, with the offer to save it
// instead, and the checked opening of attachments.
#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QPushButton;

// Hands a file to the system's program for its type; true when that worked. Replaceable for tests.
using AttachmentOpener = std::function<bool(const QString &file)>;
void SetAttachmentOpener(AttachmentOpener opener); // an empty function restores the system's
// failed runs (on the GUI thread, perhaps later) when the file could not be opened.
void OpenFileWithSystem(const QString &file, const std::function<void()> &failed);
// "Speichern unter..." for an attachment's file, offered under its shown name.
void SaveAttachmentFileAs(const QString &storedFile, const QString &displayFile, QWidget *parent);
// Hands file to the system's opener; when no program takes it, or the opener fails (perhaps later), the
// user is asked whether to save the attachment with "Speichern unter..." instead.
void OpenWithSystemOrOfferSave(const QString &file, const QString &storedFile, const QString &displayFile);

class TfmXEDialogVirus : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogVirus(QWidget *parent = nullptr);

    // storedFile: the attachment's file; displayFile: the file under its shown name (may be the same).
    void setFiles(const QString &storedFile, const QString &displayFile);
    // Runs the check: opens a harmless file at once (false), else prepares the warning (true); the
    // caller then shows the dialog.
    bool prepareWarning();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *BtnOpen = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnClose = nullptr;
    QAction *aOpen = nullptr;
    QAction *aSave = nullptr;
    QAction *aClose = nullptr;

    void aOpenExecute();
    void aSaveExecute();

private:
    // The save dialog for the attachment ("Speichern unter...").
    void saveAs();

    QString m_stored;
    QString m_display;
};

// Opens an attachment: a harmless one at once, for a dangerous one the warning dialog (modal).
void OpenAttachmentChecked(const QString &storedFile, const QString &displayFile, QWidget *parent = nullptr);

// Copies source to target; false with the error shown ("Kann Datei %s nicht kopieren.").
bool CopyAttachmentFile(const QString &source, const QString &target);
// Remembers the folder of saved attachments ("Path Save Attach") when it changed.
void RememberSaveFolder(const QString &folder);
// Where a save dialog starts: the folder saved into last, else the home folder (never the program's
// working folder).
QString SaveStartFolder();
