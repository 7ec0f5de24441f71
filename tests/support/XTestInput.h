#pragma once
// Input as a person gives it on an X display: keys and clicks go through the X server (XTEST), so they
// reach the window the server (and a window manager's grabs, Alt+F4) sends them to, and Qt applies its own
// modal blocking to them, which QTest's direct delivery skips. The libraries are loaded at run time: only
// their run-time files are installed. Unavailable (no xcb display, no library) reads as !ok().
#include <QByteArray>
#include <QList>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QString>

#include <dlfcn.h>

#include <initializer_list>

class XTestInput
{
public:
    XTestInput()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_x11 || !m_xtst)
            return;
        openDisplay = reinterpret_cast<void *(*)(const char *)>(dlsym(m_x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<int (*)(void *)>(dlsym(m_x11, "XCloseDisplay"));
        flush = reinterpret_cast<int (*)(void *, int)>(dlsym(m_x11, "XSync"));
        stringToKeysym = reinterpret_cast<unsigned long (*)(const char *)>(dlsym(m_x11, "XStringToKeysym"));
        keysymToKeycode = reinterpret_cast<unsigned char (*)(void *, unsigned long)>(dlsym(m_x11, "XKeysymToKeycode"));
        fakeKey = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(dlsym(m_xtst, "XTestFakeKeyEvent"));
        fakeButton = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(dlsym(m_xtst, "XTestFakeButtonEvent"));
        fakeMotion = reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(dlsym(m_xtst, "XTestFakeMotionEvent"));
        setInputFocus = reinterpret_cast<int (*)(void *, unsigned long, int, unsigned long)>(dlsym(m_x11, "XSetInputFocus"));
        moveResizeWindow = reinterpret_cast<int (*)(void *, unsigned long, int, int, unsigned, unsigned)>(
            dlsym(m_x11, "XMoveResizeWindow"));
        getInputFocus = reinterpret_cast<int (*)(void *, unsigned long *, int *)>(dlsym(m_x11, "XGetInputFocus"));
        if (!openDisplay || !closeDisplay || !flush || !stringToKeysym || !keysymToKeycode || !fakeKey || !fakeButton
            || !fakeMotion || !setInputFocus || !moveResizeWindow || !getInputFocus)
            return;
        // A connection of its own: the program's reads its events as from any other client.
        m_display = openDisplay(qgetenv("DISPLAY").constData());
    }
    ~XTestInput()
    {
        if (m_display)
            closeDisplay(m_display);
        if (m_xtst)
            dlclose(m_xtst);
        if (m_x11)
            dlclose(m_x11);
    }
    XTestInput(const XTestInput &) = delete;
    XTestInput &operator=(const XTestInput &) = delete;

    bool ok() const { return m_display != nullptr; }

    // Presses the keys in order and lets them go in reverse: {"Alt_L", "F4"}, {"Return"}.
    bool keys(std::initializer_list<const char *> names)
    {
        if (!m_display)
            return false;
        QList<unsigned> codes;
        for (const char *name : names) {
            const unsigned code = keysymToKeycode(m_display, stringToKeysym(name));
            if (code == 0)
                return false;
            codes << code;
        }
        for (unsigned code : codes)
            fakeKey(m_display, code, 1, 0);
        for (auto it = codes.crbegin(); it != codes.crend(); ++it)
            fakeKey(m_display, *it, 0, 0);
        flush(m_display, 0);
        return true;
    }

    // A left click at a point of the screen (global, device-independent pixels at scale 1).
    bool click(QPoint at)
    {
        if (!m_display)
            return false;
        fakeMotion(m_display, -1, at.x(), at.y(), 0);
        fakeButton(m_display, 1, 1, 0);
        fakeButton(m_display, 1, 0, 0);
        flush(m_display, 0);
        return true;
    }

    // Puts the X input focus on a window, as a window manager does when it gives a click's focus to the
    // window clicked.
    bool focus(unsigned long window)
    {
        if (!m_display)
            return false;
        setInputFocus(m_display, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
        flush(m_display, 0);
        return true;
    }

    // The window the X server sends keys to now (0 without a display).
    unsigned long inputFocus()
    {
        if (!m_display)
            return 0;
        unsigned long window = 0;
        int revert = 0;
        getInputFocus(m_display, &window, &revert);
        return window;
    }

    // Moves and sizes a window from outside the program, as a window manager does for a person who drags
    // its title bar or its edge (with one, the request goes to it, and it moves the frame).
    bool moveResize(unsigned long window, const QRect &to)
    {
        if (!m_display)
            return false;
        moveResizeWindow(m_display, window, to.x(), to.y(), unsigned(to.width()), unsigned(to.height()));
        flush(m_display, 0);
        return true;
    }

private:
    void *m_x11 = nullptr;
    void *m_xtst = nullptr;
    void *m_display = nullptr;
    void *(*openDisplay)(const char *) = nullptr;
    int (*closeDisplay)(void *) = nullptr;
    int (*flush)(void *, int) = nullptr;
    unsigned long (*stringToKeysym)(const char *) = nullptr;
    unsigned char (*keysymToKeycode)(void *, unsigned long) = nullptr;
    int (*fakeKey)(void *, unsigned, int, unsigned long) = nullptr;
    int (*fakeButton)(void *, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(void *, int, int, int, unsigned long) = nullptr;
    int (*setInputFocus)(void *, unsigned long, int, unsigned long) = nullptr;
    int (*moveResizeWindow)(void *, unsigned long, int, int, unsigned, unsigned) = nullptr;
    int (*getInputFocus)(void *, unsigned long *, int *) = nullptr;
};
