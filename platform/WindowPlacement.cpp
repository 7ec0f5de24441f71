#include "platform/WindowPlacement.h"

#include "platform/FormSize.h"
#include "platform/ModalStacking.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

namespace Platform {

QPoint FramePlaceInside(const QRect &frame, const QRect &room)
{
    if (!room.isValid())
        return frame.topLeft();
    // Along a side the frame cannot fit, only its start (the title bar, the left edge) is brought in.
    auto along = [](int start, int length, int first, int last) {
        return length > last - first + 1 ? std::max(start, first) : std::clamp(start, first, last + 1 - length);
    };
    return {along(frame.left(), frame.width(), room.left(), room.right()),
            along(frame.top(), frame.height(), room.top(), room.bottom())};
}

void moveWindow(QWidget *window, const QPoint &framePlace, QSize size)
{
    // From a window's show event until it is mapped, the native window still has the size it was made
    // with (often the layout's minimum): Qt hands over the layout's size only when it maps it, and a move
    // sends the native size along. A window manager that grants that request keeps the window too small.
    if (!size.isValid())
        size = window->size();
    if (QWindow *native = window->windowHandle(); native && window->isWindow() && native->size() != size)
        native->resize(size);
    window->move(framePlace);
}

namespace {

class ScreenKeeper : public QObject
{
public:
    using QObject::QObject;

    bool placing(const QWidget *window) const { return m_framing.contains(const_cast<QWidget *>(window)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || qobject_cast<QMenu *>(window) || !window->isVisible())
            return false;
        const Qt::WindowType kind = window->windowType();
        if (kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::Desktop || kind == Qt::Drawer
            || window->testAttribute(Qt::WA_DontShowOnScreen))
            return false;
        if (type == QEvent::Move)
            takeAlong(window);
        if (type == QEvent::Show) {
            // A stored size and place first: a window that has one is not one the program placed nowhere.
            RestoreFormSize(window);
            m_owners.remove(window);
            if (const std::optional<QPoint> centre = placeAtShow(window)) {
                m_centred.insert(window, *centre);
                if (QWidget *owner = ownerOf(window))
                    m_owners.insert(window, {QPointer<QWidget>(owner), owner->frameGeometry().center()});
            } else {
                m_centred.remove(window);
            }
            awaitFrame(window);
            m_wanted.insert(window, window->size());
        } else if (m_adjusting.contains(window)) {
            return false; // our own move below: placing it again would chase its own tail
        } else if (m_framing.contains(window) && m_framing.value(window)) {
            if (type == QEvent::Resize && !event->spontaneous())
                m_wanted.insert(window, window->size()); // the program's own (its layout's) size
            // The program or the window manager moves or grows a window just shown.
            m_adjusting.insert(window);
            FrameAtStoredPlace(window);
            keepCentred(window);
            place(window);
            m_adjusting.remove(window);
        } else if (type == QEvent::Resize) {
            m_adjusting.insert(window);
            place(window); // a window that grows later (a wizard's next page) stays on the screen too
            m_adjusting.remove(window);
        }
        return false;
    }

private:
    static bool shown(const QWidget *window) { return window && window->isVisible() && !window->isMinimized(); }

    // The window a window belongs to, shown: its parent's, else the one its native window was given to.
    static QWidget *ownerOf(QWidget *window)
    {
        QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (shown(owner))
            return owner;
        const QWindow *native = window->windowHandle();
        const QWindow *given = native ? native->transientParent() : nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (given && top != window && top->windowHandle() == given)
                return shown(top) ? top : nullptr;
        return nullptr;
    }

    // A question without a shown owner (made without one, or for a window that is hidden) belongs to the
    // window the person works in: the window manager keeps it above that one, and it opens centred on it.
    static QWidget *adoptOwner(QWidget *window)
    {
        if (window->windowModality() == Qt::NonModal || ownerOf(window))
            return nullptr;
        QWidget *owner = dialogOwner();
        if (!owner || owner == window || !shown(owner))
            return nullptr;
        window->winId();
        if (QWindow *native = window->windowHandle(); native && owner->windowHandle()) {
            native->setTransientParent(owner->windowHandle());
            return owner;
        }
        return nullptr;
    }

    // A window the program placed nowhere opens centred on its owner (a window manager would put it in
    // a free corner of the screen); a place kept from another screen that does not lie on this one gives
    // way to the middle of the owner or of the screen, not to the nearest corner. The answer is the
    // centre it was given, when it was placed so.
    std::optional<QPoint> placeAtShow(QWidget *window) const
    {
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return std::nullopt;
        QWidget *adopted = adoptOwner(window);
        QWidget *owner = adopted ? adopted : ownerOf(window);
        const bool placed = window->testAttribute(Qt::WA_Moved);
        QRect frame = window->frameGeometry();
        QScreen *screen = owner ? owner->screen() : QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = window->screen();
        if (!screen)
            return std::nullopt;
        const QRect room = screen->availableGeometry();
        // A dialog Qt centred on its parent is centred here again: without a window manager Qt guesses a
        // title bar of 40 pixels for it, and it stood that much above the middle.
        if ((!placed && owner) || (placed && !room.contains(frame))) {
            frame.moveCenter(owner ? owner->frameGeometry().center() : room.center());
            frame.moveTopLeft(FramePlaceInside(frame, room));
            moveWindow(window, frame.topLeft());
            return frame.center();
        }
        place(window);
        return std::nullopt;
    }

    // A window manager may still put a window it maps where it finds room: one centred at its show goes
    // back there while it is being framed (the frame itself moves it by its margins only).
    void keepCentred(QWidget *window)
    {
        const auto it = m_centred.find(window);
        if (it == m_centred.end())
            return;
        // An owner the window manager places only now (shown a moment before, its place still on its way)
        // takes the window centred on it along.
        if (const auto owner = m_owners.find(window); owner != m_owners.end() && shown(owner->window)) {
            const QPoint now = owner->window->frameGeometry().center();
            *it += now - owner->centre;
            owner->centre = now;
        }
        QRect frame = window->frameGeometry();
        if ((frame.center() - *it).manhattanLength() <= 64)
            return;
        frame.moveCenter(*it);
        // Centred, yet whole on the screen: a centre that would push it off is given up for the edge.
        if (QScreen *screen = QGuiApplication::screenAt(*it) ? QGuiApplication::screenAt(*it) : window->screen())
            frame.moveTopLeft(FramePlaceInside(frame, screen->availableGeometry()));
        moveWindow(window, frame.topLeft(), wantedSize(window));
    }

    // The windows centred on this one a moment ago follow it at once when it moves.
    void takeAlong(QWidget *owner)
    {
        QList<QWidget *> centred;
        for (auto it = m_owners.cbegin(); it != m_owners.cend(); ++it)
            if (it->window == owner && it.key() != owner)
                centred << it.key();
        for (QWidget *window : centred) {
            if (!m_framing.value(window) || m_adjusting.contains(window))
                continue;
            m_adjusting.insert(window);
            keepCentred(window);
            m_adjusting.remove(window);
        }
    }

    // While a window is being framed, the X server's answer to an earlier request can hand it an older,
    // smaller size for a moment (a loaded machine reads the answers one by one): a move then must not send
    // that size along, or the window manager grants it for good. The size the program last gave the window
    // goes instead, where it fits on the screen.
    QSize wantedSize(QWidget *window) const
    {
        const auto it = m_wanted.constFind(window);
        if (it == m_wanted.cend() || !m_framing.contains(window))
            return window->size();
        const QSize wanted = window->size().expandedTo(*it);
        const QScreen *screen = window->screen();
        const QSize frame = window->frameGeometry().size() - window->size();
        if (!screen || !QRect(QPoint(), screen->availableGeometry().size() - frame).contains(QRect(QPoint(), wanted)))
            return window->size();
        return wanted;
    }

    void place(QWidget *window) const
    {
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        const QRect frame = window->frameGeometry();
        QScreen *screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = window->screen();
        if (!screen)
            return;
        const QPoint to = FramePlaceInside(frame, screen->availableGeometry());
        if (to != frame.topLeft())
            moveWindow(window, to, wantedSize(window));
    }

    // The frame comes without an event of the window's own (the window keeps its place inside it), and a
    // window manager grants a new window its size in steps: for a short while after the show the window
    // is looked at again and placed, as on every move or resize then. A move after that is the user's.
    void awaitFrame(QWidget *window)
    {
        if (m_framing.contains(window))
            return;
        m_framing.insert(window, QPointer<QWidget>(window));
        auto *timer = new QTimer(this);
        timer->setInterval(50);
        auto tries = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, this, [this, timer, tries, key = window, guarded = QPointer<QWidget>(window)] {
            const bool done = !guarded || !guarded->isVisible() || ++*tries >= 60;
            if (guarded && guarded->isVisible()) {
                FrameAtStoredPlace(guarded);
                keepCentred(guarded);
                place(guarded);
            }
            if (done) {
                m_framing.remove(key);
                m_centred.remove(key);
                m_owners.remove(key);
                m_wanted.remove(key);
                timer->deleteLater();
            }
        });
        timer->start();
    }

    QHash<QWidget *, QPointer<QWidget>> m_framing; // shown a moment ago
    QSet<QWidget *> m_adjusting;                    // being moved by the keeper itself
    QHash<QWidget *, QPoint> m_centred;              // of those, centred at their show: the centre
    QHash<QWidget *, QSize> m_wanted;                // of those, the size the program gave them last
    struct Owner
    {
        QPointer<QWidget> window;
        QPoint centre; // where its frame's centre stood when it was last looked at
    };
    QHash<QWidget *, Owner> m_owners; // of the centred ones, the window each is centred on
};

} // namespace

namespace {
QPointer<ScreenKeeper> g_keeper;
} // namespace

void keepWindowsOnScreen()
{
    if (g_keeper || !qApp)
        return;
    g_keeper = new ScreenKeeper(qApp);
    qApp->installEventFilter(g_keeper);
}

bool isBeingPlaced(const QWidget *window)
{
    return g_keeper && window && g_keeper->placing(window);
}

} // namespace Platform
