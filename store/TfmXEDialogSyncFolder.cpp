/*
 * Guides the user through three pages, source, destination and protocol, and then copies mail
 * files one way through TFolderSync. The folder choice fills m_files, which is the list the run
 * really works on; the destination comes from its field. updateButtons derives the state of the
 * buttons from the current page and the two path fields, and runs on each change to them.
 * RunFolderSync blocks until the copy is over, but handles events in between, so the cancel button
 * can still reach the running object through m_running. At the end the index of the selected
 * folder is rebuilt and the main window is told to reload its list.
 */
#include "store/TfmXEDialogSyncFolder.h"

#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "store/FolderSync.h"
#include "store/MailIndex.h"
#include "store/TfmXEDialogFolderSelectSync.h"

#include <QApplication>
#include <QFileDialog>
#include <QEvent>
#include <QResizeEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// The command number sent along with WM_MAINCOMMAND to make the main window reload its list.
constexpr int kReloadList = 129;

// Adds the closing slash if it is missing: "E:/Mails" becomes "E:/Mails/". An empty path stays
// empty, as a lone slash would mean the root directory.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

TfmXEDialogSyncFolder::TfmXEDialogSyncFolder(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogSyncFolder"));
    setWindowTitle(QStringLiteral("Synchronisieren"));
    auto *layout = new QVBoxLayout(this);
    // The order in which the pages are added is their index: 0 source, 1 destination, 2 protocol.
    // updateButtons and RunFolderSync use these numbers, so a new page in between means changing
    // both.
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    auto *source = new QWidget(pages);
    source->setObjectName(QStringLiteral("Quelle"));
    auto *sourceLayout = new QVBoxLayout(source);
    lIntro = new QLabel(QStringLiteral("Synchronisieren Sie Ihre Mails zwischen einem USB-Stick oder Laptop und den Mails auf Ihrem "
                                       "Heimcomputer. Von der Quelle werden alle Mails auf das Ziel kopiert die nicht auf dem Ziel "
                                       "vorhanden sind. Die Synchronisierung erfolgt nur in Richtung Quelle -> Ziel"),
                        source);
    lIntro->setObjectName(QStringLiteral("lIntro"));
    lIntro->setWordWrap(true);
    sourceLayout->addWidget(lIntro);
    auto *sourceRow = new QHBoxLayout;
    AdvDESource = new QLineEdit(GetMailRootFolder(), source);
    AdvDESource->setObjectName(QStringLiteral("AdvDESource"));
    btnSourceBrowse = new QPushButton(QStringLiteral("..."), source);
    sourceRow->addWidget(AdvDESource, 1);
    sourceRow->addWidget(btnSourceBrowse);
    sourceLayout->addLayout(sourceRow);
    aSelectFolder = new QPushButton(QStringLiteral("Quell-Ordner wählen"), source);
    aSelectFolder->setObjectName(QStringLiteral("aSelectFolder"));
    sourceLayout->addWidget(aSelectFolder);
    pages->addWidget(source);
    // The pages do not pass on the wrapped intro's height for a width: it is kept as the page's
    // minimum, so the path below never covers its last lines.
    source->installEventFilter(this);

    auto *dest = new QWidget(pages);
    dest->setObjectName(QStringLiteral("Ziel"));
    auto *destLayout = new QHBoxLayout(dest);
    AdvDEDest = new QLineEdit(States.DestSyncFolder, dest);
    AdvDEDest->setObjectName(QStringLiteral("AdvDEDest"));
    AdvDEDest->setPlaceholderText(QStringLiteral("Bitte wählen Sie das Zielverzeichnis ( Standardname: Mails )"));
    btnDestBrowse = new QPushButton(QStringLiteral("..."), dest);
    destLayout->addWidget(AdvDEDest, 1);
    destLayout->addWidget(btnDestBrowse);
    pages->addWidget(dest);

    auto *done = new QWidget(pages);
    done->setObjectName(QStringLiteral("Fertigstellen"));
    auto *doneLayout = new QVBoxLayout(done);
    doneLayout->addWidget(new QLabel(QStringLiteral("Protokoll"), done));
    RE = new QTextEdit(done);
    RE->setObjectName(QStringLiteral("RE"));
    RE->setReadOnly(true);
    doneLayout->addWidget(RE);
    pages->addWidget(done);
    layout->addWidget(pages);

    auto *buttons = new QHBoxLayout;
    btnBack = new QPushButton(QStringLiteral("Zurück"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("Weiter"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnFinish = new QPushButton(QStringLiteral("Fertigstellen"), this);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnBack, btnNext, btnFinish, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(btnNext, &QPushButton::clicked, this, &TfmXEDialogSyncFolder::next);
    connect(btnBack, &QPushButton::clicked, this, &TfmXEDialogSyncFolder::back);
    connect(btnFinish, &QPushButton::clicked, this, &TfmXEDialogSyncFolder::finish);
    // m_running is set only while a run is going on. The flag asks that run to stop; the dialog
    // itself is closed by reject in either case.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        if (m_running)
            m_running->Cancel = true;
        reject();
    });
    connect(aSelectFolder, &QPushButton::clicked, this, &TfmXEDialogSyncFolder::selectSourceFolders);
    // The folder choice opens after the directory picker even if that was cancelled, and then
    // works with the path already in the field.
    connect(btnSourceBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), AdvDESource->text());
        if (!folder.isEmpty())
            AdvDESource->setText(folder);
        selectSourceFolders();
    });
    connect(btnDestBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), AdvDEDest->text());
        if (!folder.isEmpty())
            setDestination(folder);
    });
    for (QLineEdit *edit : {AdvDESource, AdvDEDest})
        connect(edit, &QLineEdit::textChanged, this, &TfmXEDialogSyncFolder::updateButtons);
    // The first page became current when it was added, before this connection existed, and the
    // fields got their texts before theirs. The call to updateButtons below therefore sets the
    // first state by hand.
    connect(pages, &QStackedWidget::currentChanged, this, &TfmXEDialogSyncFolder::updateButtons);
    updateButtons();
    TranslateForm(this);
    StyleForm(this);
    // The destination's hint is what its empty field says: it is read whole, in the font the form got.
    AdvDEDest->setMinimumWidth(AdvDEDest->fontMetrics().horizontalAdvance(AdvDEDest->placeholderText())
                               + 4 * AdvDEDest->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, AdvDEDest) + 12);
}

void TfmXEDialogSyncFolder::updateButtons()
{
    const int page = pages->currentIndex();
    btnBack->setEnabled(page > 0);
    // Going on needs the path of the page being left. On page 1 with an empty destination, for
    // example, only the back button of these three is enabled; on page 2 this one is always off
    // and the finish button takes over.
    btnNext->setEnabled((page == 0 && !AdvDESource->text().isEmpty()) || (page == 1 && !AdvDEDest->text().isEmpty()));
    btnFinish->setEnabled(page == 2 && !AdvDEDest->text().isEmpty());
}

void TfmXEDialogSyncFolder::next()
{
    // Without chosen files the page stays where it is and the folder choice opens instead. The
    // method returns even when folders were chosen there, so a second click is needed to reach the
    // destination page.
    if (m_files.isEmpty()) {
        selectSourceFolders();
        return;
    }
    if (pages->currentIndex() < pages->count() - 1)
        pages->setCurrentIndex(pages->currentIndex() + 1);
}

void TfmXEDialogSyncFolder::back()
{
    if (pages->currentIndex() > 0)
        pages->setCurrentIndex(pages->currentIndex() - 1);
}

void TfmXEDialogSyncFolder::selectSourceFolders()
{
    // The choice is built from the path in the source field. Accepting it replaces the whole of
    // m_files; cancelling keeps the earlier list.
    TfmXEDialogFolderSelectSync choice(this, 0, AdvDESource->text());
    if (choice.exec() == QDialog::Accepted)
        m_files = choice.SyncCheckedFolderFiles();
}

void TfmXEDialogSyncFolder::setDestination(const QString &folder)
{
    // Setting the text also runs updateButtons through textChanged. The folder is kept in States
    // for this run of the program and in the options, under the current user, for the next;
    // without OptionsIni only the first happens.
    AdvDEDest->setText(folder);
    States.DestSyncFolder = folder;
    if (OptionsIni)
        OptionsIni->writeString(CurrentUser, QStringLiteral("Dest SyncFolder"), folder);
}

void TfmXEDialogSyncFolder::finish()
{
    // The finish button looks at the page and the destination but not at m_files, so the list is
    // checked here before anything is started.
    if (m_files.isEmpty() || AdvDEDest->text().isEmpty()) {
        Services().messageBox(ResText(QStringLiteral("Keine Quell-Ordner oder kein Zielverzeichnis ausgewählt")), MsgKind::Custom,
                              mbOK, 0, this);
        return;
    }
    RunFolderSync();
}

void TfmXEDialogSyncFolder::RunFolderSync()
{
    pages->setCurrentIndex(2);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Both paths get their closing slash before the destination is read from its field below, so
    // sync.DestFolder ends in one too.
    AdvDESource->setText(withSlash(AdvDESource->text()));
    AdvDEDest->setText(withSlash(AdvDEDest->text()));
    // The object lives on the stack of this method. Its callbacks capture the dialog and are
    // called while Run is at work, so the dialog must exist until Run has returned.
    TFolderSync sync;
    sync.SourceFiles = m_files;
    sync.DestFolder = AdvDEDest->text();
    // The user's answer goes back to the run as the button's value: yes, no or cancel. The name is
    // put in after ResText, so the text passed to ResText is the same for every file.
    sync.AskCreate = [this](const QString &name) {
        return Services().messageBox(ResText(QStringLiteral("Die Datei %1 \\nist im Zielverzeichnis nicht enthalten. \\nSoll diese "
                                                            "Datei am Ziel neu angelegt werden?"))
                                         .arg(name),
                                     MsgKind::Confirmation, mbYesNoCancel, 0, this);
    };
    // Each line moves the bar down by one step, and Qt stops it at its maximum.
    sync.Report = [this](const QString &line) {
        RE->append(line);
        QScrollBar *bar = RE->verticalScrollBar();
        bar->setValue(bar->value() + bar->singleStep());
    };
    // Run works on the window's own thread. Without this call the protocol would not be repainted
    // and a click on the cancel button would not arrive until the run was over.
    sync.ProcessEvents = [] { QApplication::processEvents(); };
    m_running = &sync;
    QString error;
    bool ok = false;
    // An exception leaves ok at false and its text in error, so it takes the same way as a
    // reported failure. Catching it here also lets the two lines after the block run, which clear
    // m_running and restore the cursor.
    try {
        ok = sync.Run(&error);
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Cleared before the message box opens, since the box handles events as well and a cancel
    // click must not find a run that is over. The wait cursor is also taken back first, or the box
    // would be shown under it.
    m_running = nullptr;
    QApplication::restoreOverrideCursor();
    // An error is reported as such, never as done.
    if (ok)
        Services().messageBox(ResText(QStringLiteral("Fertig")), MsgKind::Information, mbOK, 0, this);
    else
        Services().messageBox(error, MsgKind::Error, mbOK, 0, this);
    // The dialog closes with accept after an error too, so the caller cannot tell success from
    // failure by the dialog's code.
    accept();
    // The shown folder may have new messages: its index is made again and the list reloaded.
    if (TTreeNode *selected = FolderTree ? FolderTree->selected() : nullptr) {
        // The old index is freed before MailIndexOf is called for the same data, and the reload
        // message goes out last, so that the list is filled from the new index. A selected node
        // without folder data skips the index but still sends the message.
        if (TOrdnerData *data = OrdnerDataOf(selected)) {
            FreeFolderIndex(data);
            MailIndexOf(data);
        }
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, kReloadList, selected);
    }
}

bool TfmXEDialogSyncFolder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == lIntro->parentWidget()) {
        // The page's layout places the intro after this event: its width follows from the new size.
        const QMargins m = lIntro->parentWidget()->layout()->contentsMargins();
        // The intro gets the page's new width less the side margins: 400 wide with margins of 9
        // leaves 382, and the wrapped text's height is asked for that width.
        const int needed = lIntro->heightForWidth(static_cast<QResizeEvent *>(event)->size().width() - m.left() - m.right());
        // A label that has no height for a width answers with a negative number, which is passed
        // over. An unchanged height is not set again, as each new minimum makes the layout work
        // anew and could lead to another resize.
        if (needed > 0 && lIntro->minimumHeight() != needed)
            lIntro->setMinimumHeight(needed);
    }
    return QDialog::eventFilter(watched, event);
}
