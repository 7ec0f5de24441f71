/*
 * Puts up a separate window for each reminder that has come due and carries out what the user
 * chooses there. CheckDueReminders fetches the due reminders and gives every window its own copy
 * of one. The buttons act on the stored reminder through its Message-ID, then close the window,
 * which also deletes it. Opening a message goes through two replaceable functions that select the
 * folder and the row, with the global tree and list as fallback; if any of its steps fails, window
 * and reminder stay.
 */
#include "store/TfmXEDialogMarkRememb.h"

#include "core/FolderNodes.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "platform/ModalStacking.h"
#include "platform/WindowMessages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kShowSelectedMessage = 427;
constexpr int kWindowOffset = 24;
} // namespace

TfmXEDialogMarkRememb::TfmXEDialogMarkRememb(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TfmXEDialogMarkRememb"));
    // close() also schedules the deletion of the window, so nobody has to keep or free the
    // pointer. The button handlers call it last.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Erinnerung"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    lSubjectCaption = new QLabel(QStringLiteral("Betreff"), this);
    lSubjectCaption->setObjectName(QStringLiteral("lSubjectCaption"));
    lSubject = new QLabel(this);
    lSubject->setObjectName(QStringLiteral("lSubject"));
    lFromCaption = new QLabel(QStringLiteral("Von"), this);
    lFromCaption->setObjectName(QStringLiteral("lFromCaption"));
    lFrom = new QLabel(this);
    lFrom->setObjectName(QStringLiteral("lFrom"));
    grid->addWidget(lSubjectCaption, 0, 0);
    grid->addWidget(lSubject, 0, 1);
    grid->addWidget(lFromCaption, 1, 0);
    grid->addWidget(lFrom, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Erinnern in: "), this), 2, 0);
    cbSpan = new QComboBox(this);
    cbSpan->setObjectName(QStringLiteral("cbSpan"));
    // Only the index of the chosen entry is passed on to ReminderSpanDays, so the order here must
    // match the spans there. Translating the texts does no harm.
    for (const char *entry : {"5 Minuten", "15 Minuten", "30 Minuten", "1 Stunde", "2 Stunden", "4 Stunden",
                              "8 Stunden", "1 Tag", "2 Tage", "4 Tage", "1 Woche", "4 Wochen"})
        cbSpan->addItem(QString::fromUtf8(entry));
    cbSpan->setCurrentIndex(0);
    grid->addWidget(cbSpan, 2, 1);
    layout->addLayout(grid);
    pnNote = new QWidget(this);
    pnNote->setObjectName(QStringLiteral("pnNote"));
    auto *noteLayout = new QVBoxLayout(pnNote);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    RE = new QPlainTextEdit(pnNote);
    RE->setObjectName(QStringLiteral("RE"));
    noteLayout->addWidget(RE);
    pnNote->setVisible(false);
    layout->addWidget(pnNote);
    auto *buttons = new QHBoxLayout;
    btnLater = new QPushButton(QStringLiteral("Später erinnern"), this);
    btnLater->setObjectName(QStringLiteral("btnLater"));
    btnLater->setToolTip(QStringLiteral("An diesen Vorgang wird beim nächsten Start erinnert"));
    btnOpen = new QPushButton(QStringLiteral("Öffnen"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnRemove = new QPushButton(QStringLiteral("Entfernen"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnNote = new QPushButton(QStringLiteral("Notiz..."), this);
    btnNote->setObjectName(QStringLiteral("btnNote"));
    btnAgain = new QPushButton(QStringLiteral("Erneut erinnern"), this);
    btnAgain->setObjectName(QStringLiteral("btnAgain"));
    btnAgain->setToolTip(QStringLiteral("Nach der angegebenen Zeit wird an diesen Vorgang erneut erinnert"));
    for (QPushButton *b : {btnLater, btnOpen, btnRemove, btnNote, btnAgain})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(btnLater, &QPushButton::clicked, this, &TfmXEDialogMarkRememb::remindLater);
    connect(btnAgain, &QPushButton::clicked, this, &TfmXEDialogMarkRememb::remindAgain);
    connect(btnRemove, &QPushButton::clicked, this, &TfmXEDialogMarkRememb::removeMark);
    connect(btnOpen, &QPushButton::clicked, this, &TfmXEDialogMarkRememb::openMessage);
    connect(btnNote, &QPushButton::clicked, this, &TfmXEDialogMarkRememb::toggleNote);
    TranslateForm(this);
    StyleForm(this);
}

// Must run before the window is shown, since the show event decides by the note whether to open
// its panel. The reminder is copied, so the caller's list may go away.
void TfmXEDialogMarkRememb::setMark(const TVBSMark &mark)
{
    m_mark = mark;
    RE->setPlainText(mark.Note);
    lSubject->setText(mark.Subject);
    lFrom->setText(mark.Sender);
    // Without a sender the caption goes too, so that no "Von" stands beside an empty field.
    if (lFrom->text().isEmpty())
        lFromCaption->clear();
    setWindowTitle(ResText(QStringLiteral("Erinnerung")) + QLatin1Char(' ')
                   + QLocale().toString(DaysToDateTime(mark.DueDate), QLocale::ShortFormat));
}

// The note panel is set and the window sized before the base class handles the event, so a
// reminder with a note opens at a fitting size. Shown is set on the window's own copy only.
void TfmXEDialogMarkRememb::showEvent(QShowEvent *event)
{
    m_mark.Shown = true;
    pnNote->setVisible(!m_mark.Note.isEmpty());
    adjustSize();
    QWidget::showEvent(event);
}

void TfmXEDialogMarkRememb::toggleNote()
{
    pnNote->setVisible(!pnNote->isVisible());
    adjustSize();
}

// Passes the reminder's own due moment back unchanged, where remindAgain works out a new one.
void TfmXEDialogMarkRememb::remindLater()
{
    PostponeReminder(m_mark.MessageId, m_mark.DueDate);
    close();
}

void TfmXEDialogMarkRememb::remindAgain()
{
    // The span counts from now and not from the old due moment; otherwise a reminder overdue since
    // yesterday would still be overdue after adding an hour. Both terms are in days: the first
    // entry, five minutes, is 5 / 1440 or about 0.0035.
    PostponeReminder(m_mark.MessageId,
                     DateTimeToDays(QDateTime::currentDateTime()) + ReminderSpanDays(cbSpan->currentIndex()));
    close();
}

// For a reminder of kind 1 the task holds a reminder as well, which is cleared under the same ID.
void TfmXEDialogMarkRememb::removeMark()
{
    RemoveMessageReminder(m_mark.MessageId);
    if (m_mark.Kind == 1)
        ClearTaskReminder(m_mark.MessageId);
    close();
}

namespace {
// A static inside a function exists from its first use, so the setter works no matter in which
// order the program's globals are built. Returning a reference lets the setter replace the
// function. It is empty until then, which callers must test.
std::function<bool(TTreeNode *)> &folderSelect()
{
    static std::function<bool(TTreeNode *)> select;
    return select;
}
} // namespace

// Kept like the folder function, but outside the unnamed namespace, so other units can reach it.
std::function<void(int)> &rowSelect()
{
    static std::function<void(int)> select;
    return select;
}

// Passing an empty function brings back the fallback of selecting in the folder tree directly.
void SetReminderFolderSelect(std::function<bool(TTreeNode *)> select)
{
    folderSelect() = std::move(select);
}

void SetReminderRowSelect(std::function<void(int row)> select)
{
    rowSelect() = std::move(select);
}

// The order matters: the folder is selected first, because only then does the message list hold
// its messages; then the row is found and selected, and the main window is told to show the
// selection. Every early return leaves the reminder open for another try.
void TfmXEDialogMarkRememb::openMessage()
{
    // Other kinds have no message to open, so the button does nothing for them.
    if (m_mark.Kind != 0)
        return;
    TTreeNode *node = FolderTree ? FindNodeByFileName(FolderTree, m_mark.FolderFile, true) : nullptr;
    if (!node) {
        Services().messageBox(ResText(QStringLiteral("Kann Nachricht nicht finden.")), MsgKind::Error, mbOK, 0, this);
        return;
    }
    if (folderSelect()) {
        if (!folderSelect()(node))
            return; // the main window is busy: the reminder stays as it is
    } else {
        // The tree cannot be null here, since without it no node would have been found.
        FolderTree->setSelected(node);
    }
    // By Message-ID: a subject cut to ten characters in the code page would miss other scripts.
    int found = -1;
    // Stops at the first match, and does not start at all without a message list. Rows without an
    // index entry are passed over, and the IDs are compared without regard to case.
    for (int row = 0; MailList && row < MailList->count() && found < 0; ++row) {
        const THeadersData *item = MailList->item(row);
        if (item && item->IndexEntry
            && QString::fromLatin1(item->IndexEntry->text(TMIdx::MsgId)).compare(m_mark.MessageId, Qt::CaseInsensitive) == 0)
            found = row;
    }
    if (found < 0) {
        Services().messageBox(ResText(QStringLiteral("Kann Nachricht nicht finden.")), MsgKind::Error, mbOK, 0, this);
        return;
    }
    if (rowSelect()) {
        rowSelect()(found);
    } else {
        // The old selection is cleared first, so that the command sent below meets this one
        // message only.
        MailList->selection().clearSelection();
        MailList->setSelected(found, true);
    }
    Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, kShowSelectedMessage);
    // Done only once the message is shown.
    MarkReminderDone(m_mark.MessageId);
    close();
}

// Returns the number of windows opened, 0 when nothing is due. The windows are not modal, so the
// call returns while they are still open.
int CheckDueReminders(QWidget *owner)
{
    const TVBSMarks due = TakeDueReminders(QDateTime::currentDateTime());
    int count = 0;
    for (const TVBSMark &mark : due) {
        auto *window = new TfmXEDialogMarkRememb(owner);
        // Each window is moved 24 pixels right and down from the one before, so they do not hide
        // each other: the third moves by 48.
        window->move(window->pos() + QPoint(count * kWindowOffset, count * kWindowOffset));
        // Filled before it is shown, as the show event reads the note.
        window->setMark(mark);
        // A reminder can come up while the user is writing, and the keys should go on to the
        // window being typed in.
        Platform::showWithoutTakingTyping(window);
        ++count;
    }
    return count;
}
