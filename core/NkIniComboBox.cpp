/*
 * Keeps a list of earlier entries in a scrambled file and completes typing from it. A printable
 * key starts the timer, whose tick calls complete; this shows the whole entry with the untyped
 * rest selected and remembers both texts in m_typed and m_completed. While that pair is set and
 * still matches the field, the completion counts as a mere proposal: keys and focus changes either
 * accept it by clearing the pair or put the typed text back. AddTextToHistory moves the current
 * text to the top and rewrites the file.
 */
#include "core/NkIniComboBox.h"

#include "core/TextHtmlEnvironment.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TNkIniComboBox::TNkIniComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // the history decides what is kept
    setCompleter(nullptr);                // completion is our own
    m_timer.setInterval(m_delay);
    connect(&m_timer, &QTimer::timeout, this, &TNkIniComboBox::complete);
    // Any change but the completion itself (typing on, an entry picked) ends the pending state.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_completing)
            m_typed.clear(), m_completed.clear();
    });
}

bool TNkIniComboBox::hasPendingCompletion() const
{
    // The comparison with the field makes a remembered completion count only as long as the field
    // still shows exactly that text.
    return !m_completed.isEmpty() && currentText() == m_completed;
}

QString TNkIniComboBox::acceptedText() const
{
    return hasPendingCompletion() ? m_typed : currentText();
}

void TNkIniComboBox::dropCompletion()
{
    m_timer.stop();
    if (!hasPendingCompletion())
        return;
    // Copied first, because the pair is cleared before the field is set; otherwise the typed text
    // would be lost.
    const QString typed = m_typed;
    m_typed.clear(), m_completed.clear();
    setEditText(typed);
}

void TNkIniComboBox::focusOutEvent(QFocusEvent *event)
{
    // Tab takes the completion along; the list's pop-up keeps it open for a pick. Focus moved any other
    // way (the mouse, a shortcut, another window) keeps only what was typed.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        m_typed.clear(), m_completed.clear();
        if (lineEdit())
            lineEdit()->deselect();
    } else if (reason != Qt::PopupFocusReason) {
        dropCompletion();
    }
    QComboBox::focusOutEvent(event);
}

void TNkIniComboBox::setNkIniAutoFindDelay(int ms)
{
    // A delay of 0 or less is kept as given; keyPressEvent then completes at once instead of
    // starting the timer.
    m_delay = ms;
    m_timer.setInterval(qMax(0, ms));
}

void TNkIniComboBox::setNkIniLocation(const QString &path)
{
    clear();
    if (!m_enabled)
        return;
    // Stored before the file is opened, so a path without a file yet is still where the next
    // AddTextToHistory saves.
    m_location = path;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const TextHtmlEnvironment &env = textHtmlEnvironment();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the line break after the last entry
        addItem(env.unscrambleText(line));
    }
}

QStringList TNkIniComboBox::itemTexts() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

void TNkIniComboBox::AddTextToHistory()
{
    const QString text = currentText();
    if (text.isEmpty())
        return;
    // Runs backwards so that removing an item does not shift the indexes still to be visited.
    for (int i = count() - 1; i >= 0; --i) {
        const QString item = itemText(i);
        if (item == text || item.isEmpty())
            removeItem(i);
    }
    insertItem(0, text);
    setCurrentIndex(0);
    if (!m_location.isEmpty())
        SaveHistory(m_location);
}

bool TNkIniComboBox::SaveHistory(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    const TextHtmlEnvironment &env = textHtmlEnvironment();
    QByteArray out;
    int written = 0;
    // The limit counts written entries, not list positions: a skipped empty item takes no place.
    // Items beyond the limit stay in the list but not in the file.
    for (int i = 0; i < count() && written < m_maxCount; ++i) {
        const QString item = itemText(i);
        if (item.isEmpty())
            continue;
        out += env.scrambleText(item).toUtf8() + "\r\n";
        ++written;
    }
    return Platform::saveFileAtomically(fileName, out);
}

int TNkIniComboBox::findCompletion(const QStringList &items, const QString &text, bool caseSensitive)
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int best = -1;
    for (int i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        if (item.size() >= 999 || !item.startsWith(text, cs))
            continue;
        // Strictly shorter wins, so the earlier of two equally long items stays. For "ab" among
        // "abcd", "abc" and "abx" the result is index 1.
        if (best < 0 || item.size() < items.at(best).size())
            best = i;
    }
    return best;
}

void TNkIniComboBox::complete()
{
    const QString text = currentText();
    if (!m_autoFind || text.isEmpty() || count() == 0)
        return;
    const QStringList items = itemTexts();
    const int found = findCompletion(items, text, m_caseSensitive);
    if (found < 0)
        return; // the timer tries again at its next tick
    const QString item = items.at(found);
    const int typed = int(text.size());
    // The timer repeats until it is stopped, so a match ends the ticking even when the text is
    // already the whole item and nothing has to be shown.
    m_timer.stop();
    if (item == text)
        return;
    // The flag keeps the editTextChanged handler from treating this change as typing. The pair is
    // set only afterwards.
    m_completing = true;
    lineEdit()->setText(item);
    m_completing = false;
    m_typed = text;
    m_completed = item;
    // Only the added part is selected, so the next character typed replaces it. With "ab"
    // completed to "abcd" the selection starts at 2 and is 2 long.
    lineEdit()->setSelection(typed, int(item.size()) - typed);
}

void TNkIniComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (hasPendingCompletion()
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Right || key == Qt::Key_End)) {
        // Accepted: the caret goes behind the whole text.
        m_typed.clear(), m_completed.clear();
        lineEdit()->deselect();
        lineEdit()->end(false);
        // Right and End are used up by accepting; Return and Enter go on to the base class and
        // keep their usual effect.
        if (key == Qt::Key_Right || key == Qt::Key_End)
            return;
    }
    QComboBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Backspace) {
        // Without the stop a tick still due would bring back the completion just deleted.
        m_timer.stop();
        return;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return;
    // Each further key restarts the interval, so the search waits for a pause in typing.
    if (m_autoFind && m_delay > 0)
        m_timer.start();
    else
        complete();
}
