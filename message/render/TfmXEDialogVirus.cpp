/*
 * Opens, saves and copies attachment files, with a warning dialog in front of those that
 * IsDangerousAttachment picks out. OpenAttachmentChecked hands both names to the dialog, whose
 * prepareWarning either opens the file at once or sets up the warning to be shown. Both ways of
 * opening lead to OpenWithSystemOrOfferSave, which looks for a program on a worker thread and,
 * when that fails, asks whether to go on to SaveAttachmentFileAs. Saving runs through
 * CopyAttachmentFile and then RememberSaveFolder, so the next save dialog starts in the same
 * folder. The stored file supplies the content, the display file just the name.
 */
#include "message/render/TfmXEDialogVirus.h"
#include "message/render/MessageFiles.h"

#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/render/DisplayGuards.h"
#include "platform/DesktopApps.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Holds the installed opener, created empty at first use; empty means that the platform's own way
// of opening is taken.
AttachmentOpener &opener()
{
    static AttachmentOpener o;
    return o;
}

} // namespace

void SetAttachmentOpener(AttachmentOpener o)
{
    opener() = std::move(o);
}

// An installed opener answers at once, so failed runs before this returns; the platform route gets
// failed handed on for later.
void OpenFileWithSystem(const QString &file, const std::function<void()> &failed)
{
    if (!opener())
        Platform::OpenFileWatched(file, failed);
    else if (!opener()(file) && failed)
        failed();
}

bool CopyAttachmentFile(const QString &source, const QString &target)
{
    bool ok = QFileInfo::exists(source);
    // QFile::copy does not overwrite, so an existing target has to go first; if it cannot be
    // removed, no copy is tried and the error is shown.
    if (ok && QFileInfo::exists(target))
        ok = QFile::remove(target); // the user confirmed the overwrite
    if (ok)
        ok = QFile::copy(source, target);
    // QFile::copy takes over the source's permissions; the saved file gets fixed ones instead: the
    // owner reads and writes, group and others read, no execute bit.
    if (ok)
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    else
        NkDlg::Msg(ResText(QStringLiteral("Kann Datei %s nicht kopieren.")).replace(QStringLiteral("%s"), target),
                   MsgDlgType::Error, mbOK);
    return ok;
}

void RememberSaveFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    // Both sides are cleaned before comparing, so "/data/mail/" and "/data/mail" count as the same
    // folder and cause no write.
    if (clean.isEmpty() || clean == QDir::cleanPath(States.PathSaveAttach))
        return;
    States.PathSaveAttach = clean;
    if (OptionsIni)
        OptionsIni->writeString(CurrentUser, QStringLiteral("Path Save Attach"), clean);
}

QString SaveStartFolder()
{
    // A remembered folder that no longer exists gives way to the home folder here, but stays
    // remembered.
    const QString last = States.PathSaveAttach;
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

TfmXEDialogVirus::TfmXEDialogVirus(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogVirus"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    Label1 = new QLabel(QStringLiteral("Warnung!"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    Label1->setFont(bold);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setMinimumWidth(360);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));

    aOpen = new QAction(QStringLiteral("\u00d6ffnen"), this);
    aOpen->setObjectName(QStringLiteral("aOpen"));
    aSave = new QAction(QStringLiteral("Speichern"), this);
    aSave->setObjectName(QStringLiteral("aSave"));
    aClose = new QAction(QStringLiteral("Schlie\u00dfen"), this);
    aClose->setObjectName(QStringLiteral("aClose"));
    // The actions carry the work and the buttons trigger them, so enabling or disabling an action
    // governs both ways in.
    connect(aOpen, &QAction::triggered, this, [this] { aOpenExecute(); });
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(); });
    connect(aClose, &QAction::triggered, this, &QDialog::reject);

    auto button = [this](QAction *action, const char *name) {
        auto *b = new QPushButton(action->text(), this);
        b->setObjectName(QLatin1String(name));
        // QAction::trigger does nothing on a disabled action: once prepareWarning disables aOpen,
        // a click cannot open the file.
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        return b;
    };
    BtnOpen = button(aOpen, "BtnOpen");
    BtnSave = button(aSave, "BtnSave");
    BtnClose = button(aClose, "BtnClose");

    auto *head = new QHBoxLayout;
    head->addWidget(Image1);
    head->addWidget(Label1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOpen);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Label2);
    layout->addLayout(buttons);
    // The selector is the object name set at the top, so the border goes around the dialog and not
    // around its child widgets; change both together.
    setStyleSheet(QStringLiteral("#fmXEDialogVirus { border: 1px solid #808080; }"));
}

// Must run before prepareWarning, which judges and opens by these two names. Without a display
// name the stored file's own name stands in.
void TfmXEDialogVirus::setFiles(const QString &storedFile, const QString &displayFile)
{
    m_stored = storedFile;
    m_display = displayFile.isEmpty() ? storedFile : displayFile;
}

bool TfmXEDialogVirus::prepareWarning()
{
    // Both names are tested, since the caption may carry another file type than the stored file.
    // For a harmless file the dialog is not shown at all.
    if (!IsDangerousAttachment(m_stored, m_display)) {
        aOpenExecute();
        return false;
    }
    QString text = ResText(QStringLiteral("Dies ist eine ausf\u00fchrbare Datei, die potentiell Viren enthalten kann!\\n\\n"))
        + ResText(QStringLiteral("Diese Datei kann in Tolvar nicht ge\u00f6ffnet werden. Speichern Sie diese Datei und pr\u00fcfen "
                                 "Sie die Datei anschliessend unbedingt mit einem Virenscanprogramm bevor Sie sie \u00f6ffnen."));
    // With this switch on, the user may open the file in spite of the warning, so the question is
    // added and the open button offered; with it off, saving and closing remain.
    if (States.IgnoreNotOpenAtttach)
        text += QStringLiteral("\r\n\r\n") + ResText(QStringLiteral("Wollen Sie diese Datei wirklich \u00f6ffnen?"));
    Label2->setText(text);
    BtnOpen->setVisible(States.IgnoreNotOpenAtttach);
    aOpen->setEnabled(States.IgnoreNotOpenAtttach);
    return true;
}

void TfmXEDialogVirus::aOpenExecute()
{
    // Any answer but Yes closes the dialog without opening, the same as after a finished action.
    if (States.IgnoreNotOpenAtttach
        && NkDlg::Msg(QStringLiteral("Sind Sie sicher?"), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) {
        accept();
        return;
    }
    // The caption is only a name: the file opened is always the written part (or a copy under the
    // caption's safe name beside it), never a file of that name in the program's working folder.
    QString target = QFileInfo(m_stored).absoluteFilePath();
    // The program should show the caption and not the stored name. For a stored "/tmp/a/part1"
    // with the caption "Plan.pdf", if AttachmentDisplayName leaves that name as it is, the target
    // becomes "/tmp/a/Plan.pdf". A file already there is used again; if the copy fails, the stored
    // file itself is opened.
    const QString wanted = AttachmentDisplayName(QFileInfo(m_display).fileName());
    if (!wanted.isEmpty() && wanted != QFileInfo(target).fileName()) {
        const QString beside = QFileInfo(target).absolutePath() + QLatin1Char('/') + wanted;
        if (QFileInfo::exists(beside) || QFile::copy(target, beside))
            target = beside;
    }
    OpenWithSystemOrOfferSave(target, m_stored, m_display);
    accept();
}

// The dialog closes after the save dialog, also when the user cancelled it.
void TfmXEDialogVirus::aSaveExecute()
{
    saveAs();
    accept();
}

void TfmXEDialogVirus::saveAs()
{
    SaveAttachmentFileAs(m_stored, m_display, this);
}

void SaveAttachmentFileAs(const QString &storedFile, const QString &displayFile, QWidget *parent)
{
    TMySaveDialog dialog(parent);
    dialog.setDirectory(SaveStartFolder());
    // Just the file part of the shown name is proposed, so a path in it cannot lead out of the
    // start folder set above.
    dialog.selectFile(QFileInfo(displayFile).fileName());
    dialog.setOverwritePrompt(true);
    if (dialog.exec() == QDialog::Accepted && !dialog.fileName().isEmpty()) {
        const QString target = dialog.fileName();
        // The folder is remembered after a successful copy only; a cancelled or failed save leaves
        // the old one.
        if (CopyAttachmentFile(storedFile, target))
            RememberSaveFolder(QFileInfo(target).absolutePath());
    }
}

namespace {

// The busy cursor from the click on: looking for the program and starting it can take seconds on a
// loaded machine. It goes when the opener has ended, when the started program's window takes the
// focus, or after a few seconds (an opener may wait as long as its program runs).
class OpeningBusy
{
public:
    OpeningBusy() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~OpeningBusy() { end(); }
    // Qt stacks override cursors, so each object must restore exactly once; a copy would restore a
    // second time.
    OpeningBusy(const OpeningBusy &) = delete;
    OpeningBusy &operator=(const OpeningBusy &) = delete;
    // Several callbacks may end the same wait; the flag lets the first one restore the cursor and
    // turns the later calls into no-ops.
    void end()
    {
        if (m_on) {
            m_on = false;
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool m_on = true;
};

// Limits both the busy cursor and the watch for the focus change.
constexpr int kOpeningBusyMs = 5000;

} // namespace

void OpenWithSystemOrOfferSave(const QString &file, const QString &storedFile, const QString &displayFile)
{
    const QString notOpened =
        ResText(QStringLiteral("Der Dateityp ist nicht registriert.\\nDer Anhang kann nicht ge\u00f6ffnet werden."));
    // The system's opener finds no program without a word to anyone: ask first, and offer to save;
    // when the program found fails, the question names it.
    const auto offerSave = [storedFile, displayFile](const QString &why) {
        if (NkDlg::Msg(why + QStringLiteral("\r\n\r\nSoll der Anhang mit \"Speichern unter...\" gespeichert werden?"),
                       MsgDlgType::Confirmation, mbYesNo)
            == mrYes)
            SaveAttachmentFileAs(storedFile, displayFile, QApplication::activeWindow());
    };
    // An installed opener decides by itself: no program lookup, no thread and no busy cursor.
    if (opener()) {
        OpenFileWithSystem(file, [offerSave, notOpened] { offerSave(notOpened); });
        return;
    }
    // Shared by the callbacks below; whichever comes first ends it, and the destructor does so at
    // the latest when the last of them is released.
    auto busy = std::make_shared<OpeningBusy>();
    QObject *app = QCoreApplication::instance();
    // Finding the program reads every desktop file of the system: not on the GUI thread.
    auto program = std::make_shared<QString>();
    QThread *lookup = QThread::create([file, program] {
        const QString id = Platform::DefaultApplicationFor(file);
        if (!id.isEmpty())
            *program = Platform::ApplicationName(id);
    });
    // With app as context the handler runs on the application's thread, where dialogs and cursor
    // calls belong. It is connected before start, so a quick lookup cannot finish unnoticed.
    QObject::connect(lookup, &QThread::finished, app, [lookup, file, program, busy, offerSave, notOpened, app] {
        lookup->deleteLater();
        if (program->isEmpty()) {
            busy->end();
            offerSave(notOpened);
            return;
        }
        const QString failed = QStringLiteral("Das Programm \"%1\" konnte den Anhang nicht \u00f6ffnen.").arg(*program);
        Platform::OpenFileWatched(file, [offerSave, failed] { offerSave(failed); }, [busy] { busy->end(); });
        QTimer::singleShot(kOpeningBusyMs, app, [busy] { busy->end(); });
        // Serves as the connection's context: deleting it disconnects the watch. That happens at
        // the first loss of focus or, failing that, when the timer below runs out.
        auto *focus = new QObject(app);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, focus, [busy, focus](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) {
                busy->end();
                focus->deleteLater();
            }
        });
        QTimer::singleShot(kOpeningBusyMs, focus, &QObject::deleteLater);
    });
    lookup->start();
}

void OpenAttachmentChecked(const QString &storedFile, const QString &displayFile, QWidget *parent)
{
    // The dialog lives for this call only; an opening still under way works on its own copies of
    // the names.
    TfmXEDialogVirus dialog(parent);
    dialog.setFiles(storedFile, displayFile);
    if (dialog.prepareWarning())
        dialog.exec();
}
