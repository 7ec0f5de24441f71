#include "platform/ModalStacking.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#include <dlfcn.h>
#include <xcb/xcb.h>

namespace Platform {

namespace {

// The window the person last typed into, and when: a window that comes by itself leaves the keyboard there.
QPointer<QWidget> s_typedInto;
QElapsedTimer s_typedAt;
constexpr qint64 kTypingPauseMs = 4000;

// Windows that came by themselves while the program was locked: shown once it is unlocked.
bool s_locked = false;
QList<QPointer<QWidget>> s_waiting;

bool blocks(const QWidget *modal, const QWidget *window)
{
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget *p = modal->parentWidget(); p; p = p->parentWidget())
        if (p->window() == window)
            return true;
    return false;
}

// A modal window that blocks a window kept on top (a progress window) is stacked on that window: the
// window manager keeps transients in their owner's layer, so the question lies above it and takes the
// clicks. Stacked with its own owner it would open beneath, unseen, and the window above takes no input.
void stackOnWindowKeptOnTop(QWidget *modal)
{
    if (modal->windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    QWidget *onTop = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const Qt::WindowType kind = top->windowType();
        if (top == modal || !top->isVisible() || !(top->windowFlags() & Qt::WindowStaysOnTopHint) || kind == Qt::Popup
            || kind == Qt::ToolTip || kind == Qt::SplashScreen || !blocks(modal, top))
            continue;
        bool opened = false; // a window the modal opened stays above it
        for (QWidget *p = top->parentWidget(); p && !opened; p = p->parentWidget())
            opened = p->window() == modal;
        if (!opened && (!onTop || top == QApplication::activeWindow()))
            onTop = top;
    }
    if (!onTop)
        return;
    modal->winId();
    onTop->winId();
    if (QWindow *own = modal->windowHandle(); own && onTop->windowHandle())
        own->setTransientParent(onTop->windowHandle());
}

// Keys a person types while a modal window is open belong to it. Under X the input focus can still lie
// on a window the modal blocks (a window manager that gave a click's focus to the window clicked before
// the question took it back, a race under load): Qt drops keys sent there, while it still names the
// question the active window. Such keys are handed to the question, and the focus moved to it. libxcb is
// loaded at run time; without it (or off X) nothing is done.
class ModalKeys : public QAbstractNativeEventFilter
{
public:
    static void install()
    {
        static ModalKeys *keys = nullptr;
        if (keys || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        void *library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !x11->connection() || !library)
            return;
        keys = new ModalKeys;
        keys->m_connection = x11->connection();
        keys->m_setFocus = reinterpret_cast<decltype(m_setFocus)>(dlsym(library, "xcb_set_input_focus"));
        keys->m_sendEvent = reinterpret_cast<decltype(m_sendEvent)>(dlsym(library, "xcb_send_event"));
        keys->m_flush = reinterpret_cast<decltype(m_flush)>(dlsym(library, "xcb_flush"));
        if (!keys->m_setFocus || !keys->m_sendEvent || !keys->m_flush)
            return;
        qApp->installNativeEventFilter(keys);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_FOCUS_IN) {
            // The focus came to a blocked window: Qt asks the window manager to give it to the modal,
            // which it may refuse or do late; the modal takes it at once.
            const auto *focus = reinterpret_cast<xcb_focus_in_event_t *>(event);
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT
                && focus->detail != XCB_NOTIFY_DETAIL_NONE) {
                if (QWidget *modal = modalOver(focus->event))
                    takeFocus(modal, XCB_CURRENT_TIME);
            }
            return false;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        const bool handedBack = (event->response_type & 0x80) != 0; // sent by a client, as below
        // What was on its way to a question now closed never comes back.
        if (QWidget *open = QApplication::activeModalWidget(); !open || xcb_window_t(open->internalWinId()) != m_inFlightTo)
            m_inFlight = 0;
        QWidget *modal = modalOver(key->event);
        if (!modal) {
            // A key that reached the question itself while keys handed on are still on their way (the
            // window manager moved the focus in the middle of the typing) goes behind them, in order.
            QWidget *open = QApplication::activeModalWidget();
            const bool toModal = open && open->internalWinId() && xcb_window_t(open->internalWinId()) == key->event;
            if (toModal && handedBack && m_inFlight > 0) {
                --m_inFlight;
                return false;
            }
            if (!toModal || handedBack || m_inFlight == 0)
                return false;
            modal = open;
        } else if (type == XCB_KEY_PRESS) {
            // The key goes on to the modal, behind the focus change, so that Qt has the modal as its focus
            // window when the key arrives; the key sent to the blocked window is dropped here.
            takeFocus(modal, key->time);
        }
        ++m_inFlight;
        m_inFlightTo = xcb_window_t(modal->internalWinId());
        xcb_key_press_event_t moved = *key;
        moved.event = xcb_window_t(modal->internalWinId());
        moved.child = XCB_NONE;
        moved.event_x = 0;
        moved.event_y = 0;
        moved.same_screen = 1;
        m_sendEvent(m_connection, 0, moved.event,
                    type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                    reinterpret_cast<const char *>(&moved));
        m_flush(m_connection);
        return true;
    }

private:
    // The open modal window when the X window is another window of the program that the modal blocks.
    static QWidget *modalOver(xcb_window_t window)
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->internalWinId() || xcb_window_t(modal->internalWinId()) == window)
            return nullptr;
        // The window itself or a native window inside it (keys go to the one under the pointer).
        const QWidget *found = QWidget::find(WId(window));
        QWidget *top = found ? found->window() : nullptr;
        if (!top || top == modal)
            return nullptr;
        const Qt::WindowType kind = top->windowType();
        if (kind == Qt::Popup || kind == Qt::ToolTip || !blocks(modal, top))
            return nullptr;
        for (QWidget *p = top->parentWidget(); p; p = p->parentWidget())
            if (p->window() == modal)
                return nullptr; // a window the modal opened takes its own keys
        return modal;
    }

    void takeFocus(QWidget *modal, xcb_timestamp_t time)
    {
        const QWindow *native = modal->windowHandle();
        if (!native || !native->isExposed())
            return; // not mapped yet: the focus cannot go there
        m_setFocus(m_connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(modal->internalWinId()), time ? time : XCB_CURRENT_TIME);
        m_flush(m_connection);
    }

    xcb_connection_t *m_connection = nullptr;
    int m_inFlight = 0; // keys handed on to the question that have not come back from the X server yet
    xcb_window_t m_inFlightTo = XCB_NONE;
    xcb_void_cookie_t (*m_setFocus)(xcb_connection_t *, uint8_t, xcb_window_t, xcb_timestamp_t) = nullptr;
    xcb_void_cookie_t (*m_sendEvent)(xcb_connection_t *, uint8_t, xcb_window_t, uint32_t, const char *) = nullptr;
    int (*m_flush)(xcb_connection_t *) = nullptr;
};

class ModalKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Typing is keys that write text; a shortcut (Alt+F4, Ctrl+N) or a lone modifier is none.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                s_typedInto = static_cast<QWidget *>(watched)->window();
                s_typedAt.start();
            }
            return false;
        }
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
            auto *changed = static_cast<QWidget *>(watched);
            if (changed->isWindow() && changed->windowModality() != Qt::NonModal) {
                m_open.removeAll(changed);
                m_open.removeAll(nullptr);
                if (event->type() == QEvent::Show) {
                    // A modal window about to be shown (the show event comes before its native window is
                    // mapped) while an older one is open: stacked on that one, whichever window owns it.
                    stackOnOpenModal(changed);
                    stackOnWindowKeptOnTop(changed);
                    m_open << changed;
                } else if (QWidget *owner = changed->parentWidget() ? changed->parentWidget()->window() : nullptr) {
                    // The modal below comes to its turn: whatever came up meanwhile (its window shown
                    // anew while the later one was open) must not hide it.
                    for (const QPointer<QWidget> &modal : std::as_const(m_open))
                        if (modal && modal->isVisible() && modal != owner && below(owner, modal)) {
                            raiseOpenModalsSoon(modal);
                            break;
                        }
                } else {
                    raiseOpenModalsSoon();
                }
                return false;
            }
        }
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
        case QEvent::WindowActivate:
        case QEvent::Expose:
        case QEvent::PlatformSurface:
            break;
        default:
            return false;
        }
        // The event is the widget's, or that of its native window (made anew, mapped again).
        QWidget *window = qobject_cast<QWidget *>(watched);
        if (!window) {
            auto *native = qobject_cast<QWindow *>(watched);
            if (!native)
                return false;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->windowHandle() == native)
                    window = top;
        }
        if (!window || !window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            return false;
        // Every open modal stays above the window it belongs to; one without an owner, or one that blocks
        // the whole program, above every window it blocks (a reminder that comes meanwhile must not hide its
        // buttons). Not only the newest: an older one (a box a later question opened over) comes back to
        // its turn once the later one is answered. Windows of its own (a window it opened) stay above it,
        // and an open modal only lifts the later ones: its own raise must not lift it again.
        const qsizetype self = m_open.indexOf(window);
        for (qsizetype i = self + 1; i < m_open.size(); ++i) {
            QWidget *modal = m_open.at(i);
            if (modal && modal != window && modal->isVisible() && below(window, modal)) {
                raiseOpenModalsSoon(modal);
                break;
            }
        }
        return false;
    }

private:
    static bool below(QWidget *window, QWidget *modal)
    {
        for (QWidget *p = window->parentWidget(); p; p = p->parentWidget())
            if (p->window() == modal)
                return false;
        bool below = modal->parentWidget() == nullptr || modal->windowModality() == Qt::ApplicationModal;
        for (QWidget *p = modal->parentWidget(); p && !below; p = p->parentWidget())
            below = p->window() == window;
        return below;
    }

    // Raises the open modal windows from `first` on (all of them without one) once the events settle,
    // in the order they came: each lies above the windows it blocks, and a later one above an earlier.
    void raiseOpenModalsSoon(QWidget *first = nullptr)
    {
        const auto at = [this](QWidget *modal) { return modal ? m_open.indexOf(modal) : 0; };
        if (m_pending) {
            if (m_raiseFrom && at(first) < at(m_raiseFrom))
                m_raiseFrom = first;
            return;
        }
        m_pending = true;
        m_raiseFrom = first;
        QTimer::singleShot(0, this, [this, at] {
            m_pending = false;
            const QList<QPointer<QWidget>> open = m_open.mid(std::max<qsizetype>(0, at(std::exchange(m_raiseFrom, nullptr))));
            for (const QPointer<QWidget> &modal : open)
                if (modal && modal->isVisible())
                    modal->raise();
        });
    }

    QList<QPointer<QWidget>> m_open; // the modal windows shown, in the order they came
    QPointer<QWidget> m_raiseFrom;
    bool m_pending = false;
};

} // namespace

namespace {

// Brings a window to the front once no modal window is open any more: raised over the window it came
// under and given the keyboard.
class FrontWhenFree : public QObject
{
public:
    explicit FrontWhenFree(QWidget *window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        // The next modal of a chain may come up right after this one went: looked at once the events settle.
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                if (!m_window || !m_window->isVisible()) {
                    deleteLater();
                    return;
                }
                if (QApplication::activeModalWidget())
                    return;
                m_window->raise();
                if (!typingElsewhere(m_window))
                    m_window->activateWindow();
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_pending = false;
};

} // namespace

void bringToFrontWhenFree(QWidget *window)
{
    if (!window || !qApp || s_locked)
        return;
    for (QObject *child : window->children())
        if (dynamic_cast<FrontWhenFree *>(child))
            return; // already waiting
    if (!QApplication::activeModalWidget()) {
        window->raise();
        if (!typingElsewhere(window))
            window->activateWindow();
        return;
    }
    new FrontWhenFree(window);
}

bool typingElsewhere(const QWidget *window)
{
    QWidget *active = QApplication::activeWindow();
    return active && active != window && s_typedInto == active && s_typedAt.isValid()
        && s_typedAt.elapsed() < kTypingPauseMs;
}

void showWithoutTakingTyping(QWidget *window)
{
    if (!window)
        return;
    if (s_locked) {
        if (!s_waiting.contains(window))
            s_waiting << window;
        return;
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating, typingElsewhere(window));
    window->show();
}

void setProgramLocked(bool locked, bool showWaiting)
{
    s_locked = locked;
    if (locked)
        return;
    const QList<QPointer<QWidget>> waiting = std::exchange(s_waiting, {});
    if (!showWaiting)
        return;
    for (const QPointer<QWidget> &window : waiting)
        if (window) {
            showWithoutTakingTyping(window);
            bringToFrontWhenFree(window);
        }
}

void keepModalWindowsOnTop()
{
    static ModalKeeper *keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new ModalKeeper(qApp);
    qApp->installEventFilter(keeper);
    ModalKeys::install();
}

void stackOnOpenModal(QWidget *dialog)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!dialog || !modal || modal == dialog || !modal->isVisible())
        return;
    // Blocked by the modal: the owner, or no owner at all (then the modal blocks the whole program).
    QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    bool blocked = owner != modal;
    for (QWidget *p = owner; p && blocked; p = p->parentWidget())
        blocked = p != modal;
    if (blocked && modal->windowModality() == Qt::WindowModal) {
        blocked = false;
        for (QWidget *p = modal->parentWidget(); p && owner && !blocked; p = p->parentWidget())
            blocked = p->window() == owner;
    }
    if (!blocked)
        return;
    // Only the native window's "transient for" changes: the owner still places the dialog and lives
    // with it, and a modal that closes meanwhile does not take the dialog along.
    dialog->winId();
    if (QWindow *own = dialog->windowHandle(); own && modal->windowHandle())
        own->setTransientParent(modal->windowHandle());
}

QWidget *dialogOwner()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // No window is active (no window manager gives the focus): the main window still owns the question.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(top) && top->isVisible() && !top->isMinimized())
            return top;
    return nullptr;
}

void belongToOpener(QWidget *window)
{
    if (!window || window->isVisible())
        return;
    if (QWidget *parent = window->parentWidget(); parent && parent->window()->isVisible())
        return;
    QWidget *owner = dialogOwner();
    if (!owner || owner == window)
        return;
    window->winId();
    if (QWindow *native = window->windowHandle(); native && owner->windowHandle())
        native->setTransientParent(owner->windowHandle());
}

} // namespace Platform
