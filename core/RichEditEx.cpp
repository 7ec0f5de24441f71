/*
 * Keeps a list of link ranges in step with the edit's text: a text change rescans the whole plain
 * text, marks the hits and stores them, and a left click is then looked up in the stored list.
 * Plain text and document cursors count positions alike, so one range serves both marking and
 * lookup. The find and load routines work on any QTextEdit they are given.
 */
#include "core/RichEditEx.h"

#include "platform/CodePage.h"

#include <QEnterEvent>
#include <QIODevice>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TRichEditEx::TRichEditEx(QWidget *parent) : QTextEdit(parent)
{
    setViewportMargins(6, 6, 6, 0);
    connect(this, &QTextEdit::textChanged, this, &TRichEditEx::detectLinks);
}

QList<TRichEditEx::LinkRange> TRichEditEx::findLinks(const QString &text)
{
    static const QRegularExpression link(
        QStringLiteral("(?:\\b(?:https?|ftp|file|mailto|news|nntp|telnet|gopher|wais|prospero|notes):|\\bwww\\.)[^\\s<>\"]+"),
        QRegularExpression::CaseInsensitiveOption);
    QList<LinkRange> out;
    auto it = link.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int length = int(m.capturedLength());
        // A sentence mark right after a link is not part of it.
        while (length > 0 && QStringLiteral(".,;:!?)'").contains(text.at(m.capturedStart() + length - 1)))
            --length;
        if (length > 4)
            out.append({int(m.capturedStart()), length});
    }
    return out;
}

void TRichEditEx::detectLinks()
{
    m_links = findLinks(toPlainText());
    QList<ExtraSelection> marks;
    for (const LinkRange &range : m_links) {
        ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(range.start);
        mark.cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        mark.format.setAnchor(true);
        mark.format.setFontUnderline(true);
        mark.format.setForeground(palette().link());
        marks.append(mark);
    }
    // Extra selections are drawn over the document without changing it, so this emits no
    // textChanged and cannot start detectLinks again.
    setExtraSelections(marks);
}

void TRichEditEx::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes its own cursor and selection work before a handler runs.
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !OnLinkClicked)
        return;
    const int pos = cursorForPosition(event->position().toPoint()).position();
    for (const LinkRange &range : m_links) {
        if (pos >= range.start && pos < range.start + range.length) {
            // The loop must end after this call: a handler may change the text, which rebuilds
            // m_links while it is being walked.
            OnLinkClicked(this, toPlainText().mid(range.start, range.length));
            return;
        }
    }
}

void TRichEditEx::enterEvent(QEnterEvent *event)
{
    QTextEdit::enterEvent(event);
    if (isEnabled() && OnMouseEnter)
        OnMouseEnter(this);
}

void TRichEditEx::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
    if (isEnabled() && OnMouseLeave)
        OnMouseLeave(this);
}

bool RichEditFindNext(RichEditFindDialog &dialog, QTextEdit *edit)
{
    // The selection stays visible while the dialog has the focus.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    edit->setPalette(pal);

    const QTextCursor current = edit->textCursor();
    const bool up = dialog.searchUp();
    // With a hit selected from 10 to 15, the next search starts at 15 downwards or at 10 upwards,
    // so the same hit is not found again. Without a selection, downwards means from the start of
    // the document.
    int start = current.hasSelection() ? current.selectionEnd() : 0;
    if (up)
        start = current.hasSelection() ? current.selectionStart() : current.position();
    QTextDocument::FindFlags flags;
    if (up)
        flags |= QTextDocument::FindBackward;
    if (dialog.matchCase())
        flags |= QTextDocument::FindCaseSensitively;
    if (dialog.wholeWord())
        flags |= QTextDocument::FindWholeWords;
    // An empty search text gives a null cursor and so ends like a search without a hit.
    const QTextCursor hit = dialog.findText().isEmpty() ? QTextCursor()
                                                        : edit->document()->find(dialog.findText(), start, flags);
    if (hit.isNull()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warnung"), QStringLiteral("Suche beendet"),
                        QMessageBox::Ok, edit);
        box.exec();
        dialog.closeDialog();
        return false;
    }
    edit->setTextCursor(hit);
    return true;
}

void RichEditLoadFromStream(QTextEdit *edit, QIODevice *stream)
{
    if (!edit || !stream)
        return;
    edit->textCursor().insertText(Platform::fromAnsi(stream->readAll()));
}
