#pragma once
// Ceilings of the tests' waits. A loaded machine makes everything slower, the program's events and the
// outside tools alike, so every ceiling is scaled by one factor: TOLVAR_TEST_TIMEOUT_FACTOR (default 1),
// which CI raises on a busy machine. A wait that reaches its ceiling fails the test with what it waited
// for; it never hands back a value (an oracle that did not answer is not an empty answer).
#include "platform/WindowMessages.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

inline double testTimeoutFactor()
{
    static const double factor = [] {
        bool ok = false;
        const double f = qEnvironmentVariable("TOLVAR_TEST_TIMEOUT_FACTOR").toDouble(&ok);
        return ok && f >= 1 ? f : 1.0;
    }();
    return factor;
}

// A ceiling in milliseconds, scaled.
inline int scaledMs(int ms)
{
    return ms < 0 ? ms : int(ms * testTimeoutFactor());
}

inline QString timeoutText(int ms, const QString &what)
{
    return QStringLiteral("timed out after %1 s waiting for %2").arg(double(ms) / 1000.0, 0, 'f', 1).arg(what);
}

// Waits with the event loop running (posted messages and deferred deletes go on) until the check holds.
// Without `what` it only answers; with it a time-out also fails the test.
inline bool waitScaled(const std::function<bool()> &check, int ms, const QString &what = {})
{
    const int ceiling = scaledMs(ms);
    // Whether the check held once, not a second look after the events handled on the way out of the wait,
    // which may read otherwise a moment later (a window seen on the screen while a focus frame repaints).
    bool held = false;
    ::Platform::waitWithMessages(
        [&] {
            if (held)
                return true;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            held = check();
            return held;
        },
        ceiling);
    const bool ok = held;
    if (!ok && !what.isEmpty())
        ADD_FAILURE() << qPrintable(timeoutText(ceiling, what));
    return ok;
}

// Waits until the event loop has nothing left to do (it is about to sleep): what the events handled so far
// set going has run. A time-out fails the test with what it waited for.
inline bool waitEventLoopIdle(int ms, const QString &what)
{
    bool idle = false;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        ADD_FAILURE() << "no event loop to wait for: " << qPrintable(what);
        return false;
    }
    const QMetaObject::Connection watch =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&idle] { idle = true; });
    const bool ok = waitScaled([&] { return idle; }, ms, what);
    QObject::disconnect(watch);
    return ok;
}

// Waits until the check holds and still holds after two whole turns of the event loop with it holding
// at every look: a rest, not the gap between two pieces of work (a job posted when the last one ended
// has started by then). A time-out fails the test when `what` is given.
inline bool waitRestScaled(const std::function<bool()> &check, int ms, const QString &what = {})
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // The wait's own loop runs one level below the caller's. A look or a turn taken deeper is inside the
    // program's own nested wait (a handler half-way through, its job not made yet): no rest.
    const int waitLevel = QThread::currentThread()->loopLevel() + 1;
    const auto nested = [waitLevel] { return QThread::currentThread()->loopLevel() > waitLevel; };
    int turns = -1; // the loop's turns since the check was last seen failing
    QMetaObject::Connection watch;
    if (dispatcher)
        watch = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&turns, &nested] {
            if (nested())
                turns = -1;
            else if (turns >= 0)
                ++turns;
        });
    const bool ok = waitScaled(
        [&] {
            if (nested() || !check()) {
                turns = -1;
                return false;
            }
            if (turns < 0)
                turns = 0;
            return turns >= 2 || !dispatcher;
        },
        ms, what);
    QObject::disconnect(watch);
    return ok;
}

// Waits until the check holds, where the check asks an outside oracle about one file (a Python start takes
// seconds on a busy machine, and holds the main thread meanwhile): the oracle is asked again only once the
// file has changed since its last answer, so that the program's own work goes on between the looks.
inline bool waitFileOracle(const QString &path, const std::function<bool()> &check, int ms, const QString &what)
{
    const auto bytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray answered;
    bool stable = false; // the file stayed as it was while the oracle read it
    bool held = false;   // the wait asks once more after the last look: the answer stands
    return waitScaled(
        [&] {
            if (held)
                return true;
            const QByteArray now = bytes();
            if (stable && now == answered)
                return false;
            held = check();
            answered = now;
            stable = bytes() == now;
            return held;
        },
        ms, what);
}

// Waits for an outside program to start and end. On a time-out the program is killed and the test fails;
// the caller must not read its output as a result then (the return value says so). Without `what` the
// program is named by its command line.
inline bool finishProcess(QProcess &p, const QString &what = {}, int ms = 60000)
{
    const int ceiling = scaledMs(ms);
    QString name = what;
    if (name.isEmpty()) {
        name = p.program() + QLatin1Char(' ') + p.arguments().join(QLatin1Char(' '));
        if (name.size() > 80)
            name = name.left(77) + QStringLiteral("...");
        name = QStringLiteral("the program \"%1\"").arg(name.simplified());
    }
    if (p.state() == QProcess::Starting)
        p.waitForStarted(ceiling);
    if (p.error() == QProcess::FailedToStart) {
        ADD_FAILURE() << qPrintable(QStringLiteral("%1 did not start: %2").arg(name, p.errorString()));
        return false;
    }
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(ceiling)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << qPrintable(timeoutText(ceiling, name));
        return false;
    }
    return true;
}

// Reads a program's standard output until the check on all output so far holds or the program ends.
inline bool readProcessUntil(QProcess &p, QByteArray &out, const std::function<bool(const QByteArray &)> &check,
                             const QString &what, int ms)
{
    const int ceiling = scaledMs(ms);
    QDeadlineTimer deadline(ceiling);
    while (!check(out)) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << qPrintable(timeoutText(ceiling, what));
            return false;
        }
        if (!p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) && p.state() == QProcess::NotRunning
            && !p.bytesAvailable()) {
            out += p.readAllStandardOutput();
            if (check(out))
                return true;
            ADD_FAILURE() << qPrintable(QStringLiteral("%1: the program ended first").arg(what));
            return false;
        }
        out += p.readAllStandardOutput();
    }
    return true;
}

// Runs /usr/bin/python3 with the code and arguments (input on stdin when given); its standard output.
// A time-out or a failed start fails the test (and `ok`, when given, is false).
inline QByteArray runPythonOracle(const QString &code, const QStringList &args = {}, const QByteArray &input = {},
                                  int ms = 60000, bool *ok = nullptr, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool done = finishProcess(p, QStringLiteral("the Python oracle"), ms);
    if (ok)
        *ok = done;
    if (err)
        *err = p.readAllStandardError();
    return done ? p.readAllStandardOutput() : QByteArray();
}
