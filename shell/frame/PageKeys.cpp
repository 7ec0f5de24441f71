#include "shell/frame/PageKeys.h"

#include "shell/frame/TfmBrisel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A field the person types into keeps its own Del and Enter (the note's text, a search box).
bool typesText(const QObject *o)
{
    if (qobject_cast<const QLineEdit *>(o) || qobject_cast<const QAbstractSpinBox *>(o))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(o))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(o))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(o))
        return !plain->isReadOnly();
    // The viewport of a text editor gets the keys of its editor.
    if (const auto *w = qobject_cast<const QWidget *>(o); w && w->parentWidget())
        if (qobject_cast<const QTextEdit *>(w->parentWidget()) || qobject_cast<const QPlainTextEdit *>(w->parentWidget()))
            return typesText(w->parentWidget());
    return false;
}

class TPageKeys : public QObject
{
public:
    explicit TPageKeys(TfmBrisel *window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        const int page = m_window->currentContentPage();
        if (page < 1 || page > 3)
            return false; // the mail page's own shortcuts apply
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != m_window)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool del = key->key() == Qt::Key_Delete;
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
        if (!del && !enter)
            return false;
        if (typesText(watched))
            return false;
        if (del && mods != Qt::NoModifier) {
            // Shift+Del and the like mean nothing here; above all they never reach "Sofort löschen".
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return false;
        }
        QAction *action = pageAction(page, del);
        if (!action)
            return false;
        if (type == QEvent::ShortcutOverride) {
            // The key comes as a key press to this filter, not to the window's shortcuts.
            event->accept();
            return true;
        }
        if (action->isEnabled())
            action->trigger();
        return true;
    }

private:
    QAction *pageAction(int page, bool del) const
    {
        QWidget *form = m_window->contentPage(page);
        if (!form)
            return nullptr;
        const char *name = nullptr;
        switch (page) {
        case 1: name = del ? "cDelete" : nullptr; break; // the contacts page's lists take Enter themselves
        case 2: name = del ? "cCalDelete" : "cCalNew"; break;
        case 3: name = del ? "aNotesDelete" : nullptr; break;
        default: break;
        }
        return name ? form->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
    }

    TfmBrisel *m_window;
};

} // namespace

void InstallPageKeys(TfmBrisel *window)
{
    new TPageKeys(window);
}
