/*
 * Finds the next listed message whose subject, sender or recipients contain the typed text, and
 * passes the text to an installed marker for the message shown. InstallQuickSearch ties both to
 * the window's search signal: marking comes first, then QuickSearchList takes the shown order and
 * starting point from the pane and lets QuickSearchRows scan the index entries. Each field takes a
 * fast byte comparison when text and field are both plain ASCII, and is decoded otherwise. The
 * marker is shared by the whole program and may be unset, in which case nothing is marked.
 */
#include "shell/actions/QuickSearch.h"

#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/TextHtml.h"
#include "shell/base/SearchHits.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailIndex.h"
#include "store/MailListModel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A function-local static is built on first use, so the marker can be set or asked for at any
// point of the program's start.
TMessageHighlighter &quickSearchMarker()
{
    static TMessageHighlighter marker;
    return marker;
}

// Plain ASCII bytes need no decoding: compared as they stand, which keeps a 100,000-row folder well
// inside the time of a key press.
bool quickSearchPlain(const QByteArray &raw)
{
    for (const char c : raw)
        if (uchar(c) >= 0x80)
            return false;
    // "=?" opens a MIME encoded word: the bytes are ASCII but the readable text appears only after
    // decoding.
    return !raw.contains("=?");
}

// Folds a to z only, independent of the locale: 'a' (97) becomes 'A' (65).
char quickSearchUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// The needle must already be upper case, since only the hay is folded here.
bool quickSearchContains(const QByteArray &hay, const QByteArray &upperNeedle)
{
    const qsizetype n = upperNeedle.size();
    // A hay shorter than the needle never enters the loop; with 5 bytes against 3, i runs from 0
    // to 2.
    for (qsizetype i = 0; i + n <= hay.size(); ++i) {
        qsizetype j = 0;
        while (j < n && quickSearchUpper(hay[i + j]) == upperNeedle[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

bool quickSearchField(const QByteArray &raw, const QString &text, const QByteArray &asciiText)
{
    if (raw.isEmpty())
        return false;
    // An empty asciiText means the search text holds non-ASCII characters, so even a plain field
    // takes the decoding path.
    if (!asciiText.isEmpty() && quickSearchPlain(raw))
        return quickSearchContains(raw, asciiText);
    return HeaderBytesToText(raw).contains(text, Qt::CaseInsensitive);
}

} // namespace

int QuickSearchRows(const TMailListModel &model, const QList<int> &order, qsizetype start, const QString &text)
{
    if (text.isEmpty())
        return -1;
    // An ASCII search text never matches non-ASCII characters in a plain field (case folding of
    // ASCII stays ASCII, apart from the Kelvin sign and the long s, which plain bytes cannot hold).
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    const QByteArray asciiText = ascii ? text.toLatin1().toUpper() : QByteArray();
    // The scan runs to the end of the order and does not wrap to the top.
    for (qsizetype i = qMax<qsizetype>(0, start); i < order.size(); ++i) {
        const TMIdx *e = model.entryAt(order.at(i));
        if (!e)
            continue;
        for (const TMIdx::Text field : {TMIdx::Subject, TMIdx::From, TMIdx::To})
            if (quickSearchField(e->text(field), text, asciiText))
                return order.at(i);
    }
    return -1;
}

bool QuickSearchList(TfmBrisel *window, const QString &text)
{
    TMailListPane *pane = window->listPane();
    if (!pane || text.isEmpty())
        return false;
    QAction *start = window->findChild<QAction *>(QStringLiteral("cSearch"), Qt::FindDirectChildrenOnly);
    if (start)
        start->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<int> order = pane->shownRows();
    const int current = pane->currentRow();
    // indexOf counts places in the shown order, not model rows: with order 7, 3, 5 and current row
    // 3 the search starts at place 2, row 5. A current row that is not shown gives -1 + 1 = 0, the
    // top.
    const qsizetype from = current >= 0 ? order.indexOf(current) + 1 : 0;
    const int hit = QuickSearchRows(pane->model(), order, from, text);
    // Restored before the message box below, which would otherwise open under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (start)
        start->setEnabled(true);
    if (hit < 0) {
        ShowMessageBox(QStringLiteral("Text in Liste nicht gefunden"), 0, 0);
        return false;
    }
    pane->SelectMailItem(hit);
    return true;
}

void SetMessageHighlighter(TMessageHighlighter marker)
{
    quickSearchMarker() = std::move(marker);
}

void HighlightSearchInMessage(TfmBrisel *window, const QString &text)
{
    if (quickSearchMarker() && !text.isEmpty())
        quickSearchMarker()(window, text);
}

void InstallQuickSearch(TfmBrisel *window)
{
    QObject::connect(window, &TfmBrisel::quickSearchRequested, window, [window](const QString &text) {
        // Must come before the list search, which may select another message; the marks belong to
        // the one shown when Enter was pressed.
        HighlightSearchInMessage(window, text);
        QuickSearchList(window, text);
    });
    // The box does not search a search result.
    if (TFolderTreePane *pane = window->treePane())
        QObject::connect(pane, &TFolderTreePane::folderChanged, window, [window](TTreeNode *node) {
            const bool hits = IsSearchResultFolder(node);
            for (QWidget *box : {static_cast<QWidget *>(window->EditBtnSearch), static_cast<QWidget *>(window->BtnSearch)})
                if (box)
                    box->setVisible(!hits);
        });
}
