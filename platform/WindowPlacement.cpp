#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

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

namespace {

class ScreenKeeper : public QObject
{
public:
    using QObject::QObject;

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
        if (type == QEvent::Show) {
            place(window);
            awaitFrame(window);
        } else if (m_framing.contains(window) && m_framing.value(window)) {
            place(window); // the program or the window manager moves or grows a window just shown
        }
        return false;
    }

private:
    static void place(QWidget *window)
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
            window->move(to);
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
            if (guarded && guarded->isVisible())
                place(guarded);
            if (done) {
                m_framing.remove(key);
                timer->deleteLater();
            }
        });
        timer->start();
    }

    QHash<QWidget *, QPointer<QWidget>> m_framing; // shown a moment ago
};

} // namespace

void keepWindowsOnScreen()
{
    static ScreenKeeper *keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new ScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace Platform
