/*
 * Edits one message's note and stores it when the window closes. The constructor derives the
 * message's key, loads a stored note by it and applies that note's place; nothing is written until
 * closeEvent calls finish(). There the text, the modified flag and a comparison with
 * m_startGeometry decide whether the note is deleted, written or left alone. The marks in the
 * folder's index and the list item follow, then the message to the main window.
 */
#include "store/TfmXEDialogNotes.h"

#include "core/FolderTree.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/WindowMessages.h"
#include "store/MailIndex.h"

#include <QAction>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kNoteSaved = 420;
constexpr int kNoteDeleted = 421;

void tellMainWindow(int code, const QString &key)
{
    Platform::postMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND,
                          quintptr(code), key);
}

QString shown(const TMIdx *e, TMIdx::Text t)
{
    return e ? HeaderBytesToText(e->text(t)) : QString();
}
} // namespace

// An index entry's key wins and saves parsing the header. Otherwise the trimmed Message-ID is
// taken, and a header without one is hashed up to headerEnd, so the body has no influence on the
// key. Null gives an empty key.
QString NoteKeyOf(const THeadersData *item)
{
    if (!item)
        return QString();
    if (item->IndexEntry)
        return Platform::fromAnsi(item->IndexEntry->markKey());
    const RawHeaderFields f = ParseRawHeader(item->Lines);
    if (!f.msgId.trimmed().isEmpty())
        return Platform::fromAnsi(f.msgId.trimmed());
    return GetHashId(Platform::fromAnsi(item->Lines.left(f.headerEnd)));
}

TfmXEDialogNotes::TfmXEDialogNotes(QWidget *mainWindow, THeadersData *item, TTreeNode *folderNode)
    : QWidget(mainWindow, Qt::Tool), m_item(item), m_node(folderNode)
{
    setObjectName(QStringLiteral("fmXEDialogNotes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Anmerkung"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbNote = new QToolBar(this);
    tbNote->setObjectName(QStringLiteral("tbNote"));
    RE = new QPlainTextEdit(this);
    RE->setObjectName(QStringLiteral("RE"));
    aUndo = tbNote->addAction(QStringLiteral("Rückgängig"), RE, &QPlainTextEdit::undo);
    aCut = tbNote->addAction(QStringLiteral("Ausschneiden"), RE, &QPlainTextEdit::cut);
    aCopy = tbNote->addAction(QStringLiteral("Kopieren"), RE, &QPlainTextEdit::copy);
    aPaste = tbNote->addAction(QStringLiteral("Einfügen"), RE, &QPlainTextEdit::paste);
    // Only flags the wish and closes, so that deleting takes the same path through finish() as an
    // emptied text.
    aDelete = tbNote->addAction(QStringLiteral("Löschen"), this, [this] {
        m_deleteRequested = true;
        close();
    });
    aDelete->setObjectName(QStringLiteral("aDelete"));
    aClose = tbNote->addAction(QStringLiteral("Schließen"), this, &QWidget::close);
    aClose->setObjectName(QStringLiteral("aClose"));
    layout->addWidget(tbNote);
    layout->addWidget(RE);
    TranslateForm(this);
    StyleForm(this);
    // Wide enough for all six commands of its bar in the font it got: none behind the bar's "»".
    resize(std::max(320, layout->contentsMargins().left() + tbNote->sizeHint().width() + layout->contentsMargins().right()), 240);

    m_key = NoteKeyOf(item);
    bool ownPlace = false;
    if (auto note = DBNotes().ReadNote(m_key)) {
        // Zero means "not stored", field by field: a note with Width 400 and three zeros has a
        // place of its own, yet keeps the default position and height.
        ownPlace = note->Left != 0 || note->Top != 0 || note->Width != 0 || note->Height != 0;
        m_note = *note;
        m_isNew = false;
        QRect place = geometry();
        if (note->Left != 0)
            place.moveLeft(note->Left);
        if (note->Top != 0)
            place.moveTop(note->Top);
        if (note->Width != 0)
            place.setWidth(note->Width);
        if (note->Height != 0)
            place.setHeight(note->Height);
        setGeometry(place);
        RE->setPlainText(note->Note);
        RE->moveCursor(QTextCursor::End);
    }
    m_startGeometry = geometry();
    RE->document()->setModified(false);
    // The last note window's place is where a note without a place of its own opens.
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogNotes"), QSize(200, 120), !ownPlace);
}

void TfmXEDialogNotes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The place the window opened at (its own or the last note window's) is not a move of this note.
    if (!m_shownOnce)
        m_startGeometry = geometry();
    // Later shows must not reset the baseline, or a move made before a hide would go unsaved.
    m_shownOnce = true;
}

void TfmXEDialogNotes::closeEvent(QCloseEvent *event)
{
    finish();
    QWidget::closeEvent(event);
}

// Looks the entry up afresh by UID, then by Message-ID unless the key starts with '$', then by
// position. A non-null result implies that the node has folder data, which finish() relies on when
// it dereferences OrdnerDataOf(m_node) unchecked.
TMIdx *TfmXEDialogNotes::indexEntry() const
{
    TOrdnerData *data = OrdnerDataOf(m_node);
    TMailIndex *index = data ? MailIndexOf(data) : nullptr;
    if (!index)
        return nullptr;
    TMIdx *found = nullptr;
    if (m_item && !m_item->Uid.isEmpty())
        found = index->FindEntryByUid(m_item->Uid);
    if (!found && !m_key.startsWith(QLatin1Char('$')))
        found = index->FindEntryByMessageId(m_key);
    if (!found && m_item && m_item->IndexEntry && m_item->IndexEntry->Position >= 0)
        found = index->FindEntryByPosition(m_item->IndexEntry->Position);
    return found;
}

// Runs once per window, however often a close event arrives. It still uses the item and the node
// given to the constructor, so both must outlive the window.
void TfmXEDialogNotes::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A text of blanks alone is not empty and is kept as a note.
    if (m_deleteRequested || RE->toPlainText().isEmpty()) {
        DBNotes().DeleteNote(m_key);
        // The index forgets the note too, so that no rebuild is needed to clear it.
        if (TMIdx *found = indexEntry(); found && found->Mark == -1)
            OrdnerDataOf(m_node)->MailIndex->SetEntryMark(found, 0);
        if (m_item && m_item->Mark == -1)
            m_item->Mark = 0;
        tellMainWindow(kNoteDeleted, m_key);
        return;
    }
    const QRect place = geometry();
    const bool moved = place != m_startGeometry;
    TOrdnerData *data = OrdnerDataOf(m_node);
    const TMIdx *entry = m_item ? m_item->IndexEntry : nullptr;
    // A note neither edited nor moved is not written again, but its marks are still set and the
    // main window is still told.
    if (RE->document()->isModified() || moved) {
        m_note.FolderFile = data ? data->sFileName : QString();
        m_note.MessageKey = m_key;
        m_note.Note = RE->toPlainText();
        m_note.Sender = shown(entry, TMIdx::From);
        m_note.Subject = shown(entry, TMIdx::Subject);
        QStringList recipients;
        for (TMIdx::Text t : {TMIdx::To, TMIdx::Cc})
            if (const QString r = shown(entry, t); !r.isEmpty())
                recipients << r;
        m_note.Recipients = recipients.join(QStringLiteral(", "));
        // An unmoved window leaves the loaded place untouched, so a note that merely opened where
        // the last window stood does not acquire that place as its own.
        if (moved) {
            m_note.Left = place.left();
            m_note.Top = place.top();
            m_note.Height = place.height();
            m_note.Width = place.width();
        }
        DBNotes().WriteNote(m_note, m_isNew);
    }
    if (TMIdx *found = indexEntry())
        OrdnerDataOf(m_node)->MailIndex->SetEntryMark(found, -1);
    if (m_item)
        m_item->Mark = -1;
    tellMainWindow(kNoteSaved, m_key);
}
