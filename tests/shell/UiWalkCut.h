#pragma once
// What the interface walks count as cut: a control narrower or lower than its text, a list column too
// narrow for its title or a short value, a page that scrolls sideways, a bar with commands behind its
// "\u00bb", a window title the title bar cannot show whole. And the window as a person on a small screen
// has it: filling the screen.
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace {

// Visible controls narrower than their caption needs: a cut "Registrieren", a port field's "567".
inline QStringList cutControls(QWidget *root, const QString &where)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    // A page a user must scroll sideways to reach a control ("Registrieren" beside a long caption).
    QList<QScrollArea *> areas = root->findChildren<QScrollArea *>();
    if (auto *area = qobject_cast<QScrollArea *>(root))
        areas.prepend(area);
    for (QScrollArea *area : areas)
        if (area->isVisible() && area->horizontalScrollBar()->isVisible() && area->widgetResizable())
            out << QStringLiteral("%1/%2: scrolls sideways").arg(where, area->objectName());
    // A tool bar whose commands do not all fit shows them behind its "»".
    QList<QToolBar *> bars = root->findChildren<QToolBar *>();
    if (auto *bar = qobject_cast<QToolBar *>(root))
        bars.prepend(bar);
    for (QToolBar *bar : bars)
        if (bar->isVisible())
            if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")); more && more->isVisible())
                out << QStringLiteral("%1/%2: commands behind \u00bb").arg(where, bar->objectName());
    // Lists and tables: a short value (a date, a size, a type) or a column title shown cut. Long texts such
    // as subjects may end in "…" by design.
    QList<QAbstractItemView *> views = root->findChildren<QAbstractItemView *>();
    if (auto *view = qobject_cast<QAbstractItemView *>(root))
        views.prepend(view);
    for (QAbstractItemView *view : views) {
        if (!view->isVisible() || !view->model())
            continue;
        QHeaderView *header = nullptr;
        if (auto *tree = qobject_cast<QTreeView *>(view))
            header = tree->header();
        else if (auto *table = qobject_cast<QTableView *>(view))
            header = table->horizontalHeader();
        if (!header || header->isHidden())
            continue;
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int column = 0; column < model->columnCount(root); ++column) {
            if (header->isSectionHidden(column) || header->sectionSize(column) <= 0)
                continue;
            const int width = header->sectionSize(column);
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const int titleNeeds = header->fontMetrics().horizontalAdvance(title) + 2 * margin;
            if (!title.isEmpty() && titleNeeds > width + 1
                && header->sectionViewportPosition(column) + width <= header->viewport()->width())
                out << QStringLiteral("%1/%2 title \"%3\": %4 of %5 pixels")
                           .arg(where, view->objectName(), title)
                           .arg(width)
                           .arg(titleNeeds);
            for (int row = 0; row < std::min(model->rowCount(root), 40); ++row) {
                const QModelIndex index = model->index(row, column, root);
                const QString text = index.data().toString();
                if (text.isEmpty() || text.size() > 20 || view->visualRect(index).isEmpty())
                    continue;
                const int needed = view->sizeHintForIndex(index).width()
                                 + (column == 0 && qobject_cast<QTreeView *>(view) ? view->visualRect(index).left()
                                                                                       - header->sectionViewportPosition(0) : 0);
                if (needed > width + 1) {
                    out << QStringLiteral("%1/%2 \"%3\": %4 of %5 pixels").arg(where, view->objectName(), text).arg(width).arg(needed);
                    break;
                }
            }
        }
    }
    for (QWidget *c : widgets) {
        if (!c->isVisible() || c->width() <= 0)
            continue;
        // An empty field's hint says what belongs into it: read whole.
        if (auto *e = qobject_cast<QLineEdit *>(c); e && e->text().isEmpty() && !e->placeholderText().isEmpty()) {
            const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
            const QMargins m = e->textMargins();
            const int needed = e->fontMetrics().horizontalAdvance(e->placeholderText()) + 2 * frame + 4 + m.left() + m.right();
            if (needed > e->width() + 1)
                out << QStringLiteral("%1/%2 hint \"%3\": %4 of %5 pixels")
                           .arg(where, e->objectName(), e->placeholderText())
                           .arg(e->width())
                           .arg(needed);
            continue;
        }
        // A text that wraps needs the height it takes at the width it has.
        if (auto *l = qobject_cast<QLabel *>(c); l && l->wordWrap() && !l->text().trimmed().isEmpty() && l->pixmap().isNull()
                                                   && l->heightForWidth(l->width()) > l->height() + 1) {
            out << QStringLiteral("%1/%2 \"%3\": %4 of %5 pixels high")
                       .arg(where, l->objectName(), l->text().simplified().left(60))
                       .arg(l->height())
                       .arg(l->heightForWidth(l->width()));
            continue;
        }
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(c)) {
            auto *tool = qobject_cast<QToolButton *>(c);
            if (tool && (tool->toolButtonStyle() == Qt::ToolButtonIconOnly || qobject_cast<QToolBar *>(tool->parentWidget()) == nullptr))
                continue;
            text = b->text();
        } else if (auto *l = qobject_cast<QLabel *>(c); l && !l->wordWrap() && l->pixmap().isNull()
                   && !Qt::mightBeRichText(l->text())) {
            text = l->text();
        } else {
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        if (c->width() + 1 < c->sizeHint().width())
            out << QStringLiteral("%1/%2 \"%3\": %4 of %5 pixels")
                       .arg(where, c->objectName(), text.simplified())
                       .arg(c->width())
                       .arg(c->sizeHint().width());
        // Cut at the bottom: a window laid out before its font grew. A control that wraps its text needs
        // the height for the width it has.
        else if (const int high = c->heightForWidth(c->width()) > 0 ? c->heightForWidth(c->width()) : c->sizeHint().height();
                 c->height() + 1 < high)
            out << QStringLiteral("%1/%2 \"%3\": %4 of %5 pixels high")
                       .arg(where, c->objectName(), text.simplified())
                       .arg(c->height())
                       .arg(high);
    }
    return out;
}

// The same once the window has settled: a window manager grants a new window its size in steps, and the
// controls of a step before the last are laid out in too little room for a moment. What stays cut is
// reported.
inline QStringList settledCutControls(QWidget *root, const QString &where)
{
    QPointer<QWidget> guard(root);
    QStringList out;
    waitScaled([&] {
        out = guard ? cutControls(guard, where) : QStringList();
        return out.isEmpty();
    }, 6000); // two loaded cores: the last step may come seconds late
    return out;
}

// A title the window manager's title bar cuts ("Ordner\u2026hnung"): the frame narrower than the title in
// a bold font beside the bar's icon and its three buttons, each about as wide as the bar is high, and its
// margins. Only a window manager draws a title bar.
inline QStringList cutTitle(QWidget *window, const QString &where)
{
    if (!window || !window->isVisible() || !window->isWindow() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER")
        || window->windowTitle().isEmpty() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    QPointer<QWidget> guard(window);
    QFont font = QApplication::font();
    font.setBold(true);
    const QString title = window->windowTitle().remove(QStringLiteral("[*]"));
    const int text = QFontMetrics(font).horizontalAdvance(title);
    // A frame Qt has not learnt yet is the window's own geometry, or for a moment a stale one narrower
    // than the window.
    const auto framed = [&] {
        return guard->frameGeometry() != guard->geometry() && guard->frameGeometry().contains(guard->geometry());
    };
    const auto needs = [&] {
        const int bar = guard->geometry().top() - guard->frameGeometry().top();
        return text + 4 * bar /* icon, buttons */ + 2 * bar /* margins */;
    };
    // The frame and its size come through the window system a moment after the window.
    waitScaled([&] { return !guard || !guard->isVisible() || (framed() && guard->frameGeometry().width() >= needs()); }, 6000);
    if (!guard || !guard->isVisible() || !framed() || guard->frameGeometry().width() >= needs())
        return {};
    const QRect f = guard->frameGeometry();
    return {QStringLiteral("%1 title \"%2\": frame %3 of %4 pixels (frame %5,%6 %7x%8, window %9x%10)")
                .arg(where, title)
                .arg(f.width())
                .arg(needs())
                .arg(f.x())
                .arg(f.y())
                .arg(f.width())
                .arg(f.height())
                .arg(guard->width())
                .arg(guard->height())};
}

// A screen narrower than the 1280 pixels the walks give their windows (a real one; the offscreen screen is
// only a canvas).
inline bool smallScreen()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen") && QGuiApplication::primaryScreen()
        && QGuiApplication::primaryScreen()->availableGeometry().width() < 1280;
}

// The window as a person on a small screen has it: maximised by the window manager, or on bare X (where
// nobody maximises) over the whole free area. True once it spans the screen's width.
inline bool fillTheScreen(QWidget *window)
{
    const QRect room = window->screen()->availableGeometry();
    if (qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        window->showMaximized();
    else
        window->setGeometry(room);
    return waitScaled([&] { return window->frameGeometry().width() >= room.width() - 2 && window->frameGeometry().width() <= room.width(); },
                      5000, QStringLiteral("the window as wide as the screen"));
}

} // namespace
