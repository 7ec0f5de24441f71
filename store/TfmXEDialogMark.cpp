/*
 * Edits the reminder of one message: due date and time, a done mark and a note. The dialog only
 * holds the values in its widgets and tells by its result and a remove flag how it ended.
 * AddMessageReminder does the rest: it looks for an existing reminder by Message-ID, fills the
 * dialog from it, and after the dialog closes removes the reminder, changes it or appends a new
 * one. The values are read back from the widgets after exec, so whatever the dialog changes on its
 * way out is stored as well.
 */
#include "store/TfmXEDialogMark.h"

#include "core/GMimeInclude.h"
#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/FollowUpReminders.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Takes over a string allocated by GLib: the text is copied first and the original then freed, so
// the caller must not use the pointer again. Null gives an empty string, and g_free accepts it.
QString takeGChar(char *text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// Only the generated text is freed here; the list itself stays with whoever owns it. A null list
// gives an empty string.
QString addressText(InternetAddressList *list)
{
    return list ? takeGChar(internet_address_list_to_string(list, nullptr, FALSE)) : QString();
}

} // namespace

TfmXEDialogMark::TfmXEDialogMark(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogMark"));
    setWindowTitle(QStringLiteral("Erinnerung"));
    auto *layout = new QVBoxLayout(this);
    lInfo = new QLabel(QStringLiteral("An Vorgang erinnern"), this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    layout->addWidget(lInfo);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Fällig am:"), this), 0, 0);
    DTDate = new QDateEdit(this);
    DTDate->setObjectName(QStringLiteral("DTDate"));
    DTDate->setCalendarPopup(true);
    grid->addWidget(DTDate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Uhrzeit:"), this), 1, 0);
    DTTime = new QTimeEdit(this);
    DTTime->setObjectName(QStringLiteral("DTTime"));
    grid->addWidget(DTTime, 1, 1);
    cbDone = new QCheckBox(QStringLiteral("Erledigt"), this);
    cbDone->setObjectName(QStringLiteral("cbDone"));
    grid->addWidget(cbDone, 2, 1);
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
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnRemove = new QPushButton(QStringLiteral("Entfernen"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnNote = new QPushButton(QStringLiteral("Notiz..."), this);
    btnNote->setObjectName(QStringLiteral("btnNote"));
    for (QPushButton *b : {btnOk, btnCancel, btnRemove, btnNote})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Today at the next full hour; after 23:00 the current time (the next hour would be 24:00).
    const QDateTime now = QDateTime::currentDateTime();
    DTDate->setDate(now.date());
    // Opened at 14:35, the dialog proposes 15:00. At 23:10 the sum is 24, which is no valid hour,
    // so 23:10 itself is kept.
    const int hour = now.time().hour() + 1;
    DTTime->setTime(hour < 24 ? QTime(hour, 0) : now.time());

    // OK passes through okClicked, which can keep the dialog open when the date has gone by.
    connect(btnOk, &QPushButton::clicked, this, &TfmXEDialogMark::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Removal also ends as accepted, but skips the question about past dates. The flag is what
    // lets the caller tell it from OK.
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        m_remove = true;
        accept();
    });
    connect(btnNote, &QPushButton::clicked, this, &TfmXEDialogMark::toggleNote);
    TranslateForm(this);
    StyleForm(this);
}

// The whole part counts the days and the fraction is the time of day: 1 January 1900 at 06:00 is
// 2.25.
double TfmXEDialogMark::dueDays() const
{
    return DateTimeToDays(QDateTime(DTDate->date(), DTTime->time()));
}

// The reverse of dueDays; it overwrites the proposed time that the constructor put in.
void TfmXEDialogMark::setDueDays(double days)
{
    const QDateTime due = DaysToDateTime(days);
    DTDate->setDate(due.date());
    DTTime->setTime(due.time());
}

void TfmXEDialogMark::toggleNote()
{
    // isVisible is false for a child of a hidden window too, so a call before the dialog is shown
    // turns the note on.
    const bool show = !pnNote->isVisible();
    pnNote->setVisible(show);
    adjustSize();
}

void TfmXEDialogMark::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    adjustSize();
}

// A moment still to come is accepted at once. For one in the past the user is asked, and any
// answer but yes leaves the dialog open with its values untouched.
void TfmXEDialogMark::okClicked()
{
    if (QDateTime(DTDate->date(), DTTime->time()) < QDateTime::currentDateTime()) {
        const int answer = Services().messageBox(
            ResText(QStringLiteral("Das Datum ist in der Vergangenheit. An diesen Vorgang wird nicht erinnert,\\nsondern "
                                   "der Vorgang wird nur markiert.\\n\\nWollen Sie diesen Vorgang abspeichern?")),
            MsgKind::Confirmation, mbYesNo, 0, this);
        if (answer != mrYes)
            return;
        // Set before accept, because the caller stores the state of this box: a reminder saved
        // with a past date is thus saved as done.
        cbDone->setChecked(true);
    }
    accept();
}

// Returns false, with no reminder changed, when there is no message, when it has no Message-ID, or
// when the user cancels. True covers both a stored and a removed reminder.
bool AddMessageReminder(QWidget *owner, THeadersData *item, const QString &folderFile)
{
    GMimeMessage *message = item ? item->Message : nullptr;
    if (!message)
        return false;
    // As the header holds it (with its angle brackets), the form the folder index keys it by.
    const QString messageId = item->IndexEntry ? item->IndexEntry->textString(TMIdx::MsgId).trimmed()
                                               : QString::fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message), "Message-ID")).trimmed();
    // The ID is the only key under which a reminder is found again, so a message without one
    // cannot have any.
    if (messageId.isEmpty()) {
        Services().messageBox(ResText(QStringLiteral("Kann Nachricht wegen fehlender Message-ID (Kennung)\\nnicht markieren")),
                              MsgKind::Error, mbOK, 0, owner);
        return false;
    }
    TVBSMarkIdx marks(GetRememberFile());
    TfmXEDialogMark dialog(owner);
    // Points into the list itself, so the assignments at the end change the stored reminder
    // directly. Null means that the message has none yet.
    TVBSMark *mark = marks.FindMark(messageId);
    if (mark) {
        dialog.RE->setPlainText(mark->Note);
        dialog.setDueDays(mark->DueDate);
        dialog.cbDone->setChecked(mark->Done);
    } else {
        // A new reminder has nothing that could be removed.
        dialog.btnRemove->setEnabled(false);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Has to be tested before the storing below, since both cases arrive here as accepted.
    if (dialog.removeRequested()) {
        if (marks.RemoveMark(messageId))
            item->Flags |= msMarked;
        return true;
    }
    item->Flags &= ~quint16(msMarked);
    // Folder, subject and addresses are taken from the message only when the reminder is created.
    // Changing an existing one touches just the note, the due moment and the done mark.
    if (!mark) {
        TVBSMark added;
        added.MessageId = messageId;
        added.FolderFile = folderFile;
        added.Subject = DecodedHeaderText(g_mime_message_get_subject(message));
        added.Sender = addressText(g_mime_message_get_from(message));
        // GMime builds this list anew for the caller, who must release it, and returns null when
        // there are no recipients. The sender list above belongs to the message and is not
        // released.
        InternetAddressList *all = g_mime_message_get_all_recipients(message);
        added.Recipients = addressText(all);
        if (all)
            g_object_unref(all);
        marks.Marks.push_back(added);
        // The list stored a copy, so the pointer must go to that copy and not to the local
        // variable, which ends with this block.
        mark = &marks.Marks.back();
    }
    mark->Note = dialog.RE->toPlainText();
    mark->DueDate = dialog.dueDays();
    mark->Done = dialog.cbDone->isChecked();
    marks.Dirty = true;
    return true;
}
