#include "platform/ModalStacking.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Platform {

namespace {

class ModalKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return false;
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
        if (!window || !window->isWindow() || window == modal || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip)
            return false;
        // A modal stays above the window it belongs to; one without an owner above all the program's.
        bool below = modal->parentWidget() == nullptr;
        for (QWidget *p = modal->parentWidget(); p && !below; p = p->parentWidget())
            below = p->window() == window;
        if (!below)
            return false;
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this, guarded = QPointer<QWidget>(modal)] {
                m_pending = false;
                if (guarded && guarded->isVisible())
                    guarded->raise();
            });
        }
        return false;
    }

private:
    bool m_pending = false;
};

} // namespace

void keepModalWindowsOnTop()
{
    static ModalKeeper *keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new ModalKeeper(qApp);
    qApp->installEventFilter(keeper);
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

} // namespace Platform
