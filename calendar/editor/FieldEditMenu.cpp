/*
 * Gives a line edit or a text edit a context menu that is built anew at each right click. The two
 * UseFieldEditMenu overloads differ in the lambda that reads the field's state; useMenu calls that
 * lambda when the menu is requested and hands the result to popupFor, which enables or greys the
 * six commands and shows the menu at the click.
 */
#include "calendar/editor/FieldEditMenu.h"

#include "core/Translation.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>

#include <functional>
#include <type_traits>

namespace {

struct TEditState
{
    bool undo, selection, paste, any, editable;
};

template <typename Field>
void popupFor(Field *field, const QPoint &pos, const TEditState &s, QMenu *menu)
{
    // The menu is the connection's context object, so the connections end together with the menu.
    const auto add = [menu](const QString &caption, bool enabled, auto &&run) {
        QAction *a = menu->addAction(ShownText(caption));
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, menu, run);
    };
    add(QStringLiteral("&Rückgängig"), s.editable && s.undo, [field] { field->undo(); });
    menu->addSeparator();
    add(QStringLiteral("&Ausschneiden"), s.editable && s.selection, [field] { field->cut(); });
    add(QStringLiteral("&Kopieren"), s.selection, [field] { field->copy(); });
    add(QStringLiteral("&Einfügen"), s.editable && s.paste, [field] { field->paste(); });
    menu->addSeparator();
    add(QStringLiteral("Alles &markieren"), s.any, [field] { field->selectAll(); });
    add(QStringLiteral("&Löschen"), s.editable && s.selection, [field] {
        // QTextEdit has no del(), so its cursor removes the selection. On a line edit del()
        // without a selection would delete the next character; the enabled state above rules that
        // out.
        if constexpr (std::is_same_v<Field, QLineEdit>)
            field->del();
        else
            field->textCursor().removeSelectedText();
    });
    // popup() returns at once, so the menu must live on the heap and delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A text edit names the place in its viewport.
    if constexpr (std::is_same_v<Field, QLineEdit>)
        menu->popup(field->mapToGlobal(pos));
    else
        menu->popup(field->viewport()->mapToGlobal(pos));
}

bool clipboardHasText()
{
    // The clipboard can hand back a null pointer, which counts as no text.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The menu made anew at each right click, with the field's state of that moment.
template <typename Field>
void useMenu(Field *field, const std::function<TEditState()> &state)
{
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field, state](const QPoint &pos) {
        auto *menu = new QMenu(field);
        menu->setObjectName(QStringLiteral("FieldEditMenu"));
        popupFor(field, pos, state(), menu);
    });
}

} // namespace

void UseFieldEditMenu(QLineEdit *field)
{
    useMenu(field, [field] {
        return TEditState{field->isUndoAvailable(), field->hasSelectedText(), clipboardHasText(), !field->text().isEmpty(),
                          !field->isReadOnly()};
    });
}

void UseFieldEditMenu(QTextEdit *field)
{
    useMenu(field, [field] {
        return TEditState{field->document()->isUndoAvailable(), field->textCursor().hasSelection(), field->canPaste(),
                          !field->document()->isEmpty(), !field->isReadOnly()};
    });
}
