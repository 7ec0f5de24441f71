// The single-instance guard with real program starts: each case runs the program in a data and runtime
// folder of its own and reads what the running instance wrote into its log.
#include "support/TestTime.h"
#include "support/XFrame.h"
#include "support/Eventually.h"
#include "platform/LocalIpc.h"
#include "platform/MessageNumbers.h"
#include "support/XTestInput.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <memory>
#include <atomic>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

class Instances
{
public:
    Instances()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The test itself looks for the instance in the same runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("run"))));
    }
    ~Instances()
    {
        // A killed program still lets go of its threads and memory (the browser engine's too) before it is
        // gone: on a loaded machine that took longer than 3 s.
        for (auto &p : m_processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                finishProcess(*p, {}, 30000);
            }
    }

    static QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tolvar"); }

    QProcess *start(const QStringList &arguments, const QStringList &wrapper = {},
                    const QString &platform = QStringLiteral("offscreen"))
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAR_DATA_DIR"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // Freed memory is overwritten at once: a use after its release fails where it happens.
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
        for (auto it = m_extraEnv.cbegin(); it != m_extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            p->start(program(), arguments);
        else
            p->start(wrapper.first(), wrapper.mid(1) + QStringList{program()} + arguments);
        p->waitForStarted(scaledMs(5000));
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }
    // A variable for the next starts' environment.
    void setEnv(const QString &name, const QString &value) { m_extraEnv.insert(name, value); }

    static bool instanceRunning() { return Platform::isInstanceRunning(QStringLiteral("TfmBrisel"), 500); }

    QByteArray log() const
    {
        QDirIterator it(m_dir.filePath(QStringLiteral("data")), {QStringLiteral("Protocol.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QByteArray all;
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QMap<QString, QString> m_extraEnv;
};

// A hand-over is written to the log once the window has had its first idle call: the whole start of a
// program with its browser engine, long on a busy machine.
constexpr int kFirstIdleMs = 90000;

bool endsWithin(QProcess *p, int ms)
{
    return p->state() == QProcess::NotRunning || p->waitForFinished(ms);
}

// The active window on the X display: its id and its title as the window manager names it.
struct ActiveWindow
{
    QString id, title;
};
ActiveWindow activeWindow()
{
    auto run = [](const QStringList &arguments) {
        QProcess p;
        p.start(QStringLiteral("xprop"), arguments);
        return p.waitForFinished(scaledMs(5000)) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00007"
    ActiveWindow w;
    w.id = run({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}).section(u'#', 1).trimmed();
    if (w.id.isEmpty() || w.id == QLatin1String("0x0"))
        return {};
    // "_NET_WM_NAME(UTF8_STRING) = \"Information\""
    w.title = run({QStringLiteral("-id"), w.id, QStringLiteral("_NET_WM_NAME")}).section(u'"', 1, 1);
    return w;
}

} // namespace

// A hand-over whose box is still open when the second start gives up waiting: closing the box later
// leaves the program running and serving the next start. Under X with a window manager only: the box is
// answered with a key, as a person does.
TEST(Instance, ABoxThatOutlivesTheSecondStartLeavesTheProgramRunning)
{
    XTestInput input;
    if (!input.ok() || qEnvironmentVariable("TOLVAR_WINDOW_MANAGER").isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "needs an X display with a window manager (with_window_manager.sh) and xprop";
    Instances run;
    QProcess *first = run.start({}, {}, QStringLiteral("xcb"));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    // Without an account the start offers the account wizard; that question stays open below.
    QString question;
    ASSERT_TRUE(waitScaled(
        [&] {
            const ActiveWindow a = activeWindow();
            question = a.title == QLatin1String("Information") ? a.id : QString();
            return !question.isEmpty();
        },
        60000, QStringLiteral("the first-start question")));

    // "Neue Mail" without an account: "Es ist noch kein Konto eingerichtet." comes above it and stays open
    // while the second start gives up waiting and ends.
    QProcess *second = run.start({QStringLiteral("/Neue")}, {}, QStringLiteral("xcb"));
    QString box;
    ASSERT_TRUE(waitScaled(
        [&] {
            const ActiveWindow a = activeWindow();
            box = a.title == QLatin1String("Information") && a.id != question ? a.id : QString();
            return !box.isEmpty();
        },
        60000, QStringLiteral("the box of \"Neue Mail\"")));
    ASSERT_TRUE(endsWithin(second, scaledMs(30000)));
    input.keys({"Return"});
    ASSERT_TRUE(waitScaled([&] { return activeWindow().id != box; }, 30000, QStringLiteral("the box closed")));

    // Still there, and answering the next start.
    std::optional<Platform::MessageResult> answer;
    std::atomic<bool> asked{false};
    std::thread next([&] {
        answer = Platform::sendCopyDataToInstance(QStringLiteral("TfmBrisel"), Platform::CD_SECONDINSTANCE, 0,
                                                  QByteArray(2, '\0'), scaledMs(10000));
        asked = true;
    });
    waitScaled([&] { return asked.load(); }, 15000);
    next.join();
    EXPECT_EQ(first->state(), QProcess::Running) << "exit status " << int(first->exitStatus());
    EXPECT_EQ(answer, std::optional<Platform::MessageResult>(1));
}

TEST(Instance, SecondStartHandsOverAndEnds)
{
    ASSERT_TRUE(QFile::exists(Instances::program())) << "build the target tolvar first";
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);

    QProcess *second = run.start({QStringLiteral("mailto:zweiter@example.org")});
    ASSERT_TRUE(endsWithin(second, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("mailto:zweiter@example.org"), kFirstIdleMs);
    EXPECT_EQ(first->state(), QProcess::Running);

    // A start without parameters only brings the first one forward.
    QProcess *third = run.start({});
    ASSERT_TRUE(endsWithin(third, 30000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST(Instance, AfterACrashTheNextStartRuns)
{
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    first->kill(); // SIGKILL: lock file and socket stay behind
    ASSERT_TRUE(finishProcess(*first, {}, 5000));

    QProcess *next = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    QProcess *handOver = run.start({QStringLiteral("mailto:nach-absturz@example.org")});
    ASSERT_TRUE(endsWithin(handOver, 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("nach-absturz@example.org"), kFirstIdleMs);
    // Past its start and serving: still running.
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST(Instance, StartAppWaitsForTheOldInstance)
{
    Instances run;
    QProcess *old = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);

    QProcess *switched = run.start({QStringLiteral("-StartApp")});
    // While the old one lives it still gets the hand-overs; one started after the waiting start has come
    // through, so the waiting start is past its own start too, and waits rather than ending.
    QProcess *early = run.start({QStringLiteral("mailto:noch-alt@example.org")});
    ASSERT_TRUE(endsWithin(early, 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("noch-alt@example.org"), kFirstIdleMs);
    EXPECT_EQ(switched->state(), QProcess::Running); // waiting, not ended

    old->kill();
    ASSERT_TRUE(finishProcess(*old, {}, 5000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 15000);
    QProcess *third = run.start({QStringLiteral("mailto:dritter@example.org")});
    ASSERT_TRUE(endsWithin(third, 30000));
    EXPECT_EQ(third->exitCode(), 0);
    // The waiting start takes over now and starts its whole window: slow on a loaded machine.
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("dritter@example.org"), kFirstIdleMs);
    EXPECT_EQ(switched->state(), QProcess::Running);
}

TEST(Instance, AnotherUserCannotHandOver)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to start a process of another user";
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    QProcess *stranger = run.start({QStringLiteral("mailto:fremd@example.org")},
                                   {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups")});
    endsWithin(stranger, 5000);
    // A hand-over of the same user after it has come through: the stranger's would have come first.
    QProcess *own = run.start({QStringLiteral("mailto:eigen@example.org")});
    ASSERT_TRUE(endsWithin(own, 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("eigen@example.org"), kFirstIdleMs);
    EXPECT_FALSE(run.log().contains("fremd@example.org"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST(Instance, SessionEndBySigterm)
{
    Instances run;
    QProcess *first = run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
    // The window is there once a hand-over has been taken (the socket listens long before on a busy machine).
    ASSERT_TRUE(endsWithin(run.start({QStringLiteral("mailto:bereit@example.org")}), 30000));
    EXPECT_EVENTUALLY_WITH_TIMEOUT(run.log().contains("bereit@example.org"), kFirstIdleMs);
    first->terminate(); // SIGTERM
    ASSERT_TRUE(finishProcess(*first, {}, 30000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(run.log().contains("abnormal terminate Tolvar"));
    // The lock went with it: the next start runs.
    run.start({});
    EXPECT_EVENTUALLY_WITH_TIMEOUT(Instances::instanceRunning(), 30000);
}

namespace {

using XFrame::runX;
using XFrame::xwininfoValue;

// Waits until the check of the X display holds. What it looks at is another program's, so the test's own
// event loop is not needed; with `what` a time-out also fails the test.
bool waitOnDisplay(const std::function<bool()> &check, int ms, const QString &what = {})
{
    const int ceiling = scaledMs(ms);
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > ceiling) {
            if (!what.isEmpty())
                ADD_FAILURE() << qPrintable(timeoutText(ceiling, what));
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// The windows the window manager manages (bottom to top when stacking).
QStringList managedWindows(bool stacking = false)
{
    const QString list = runX(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                        stacking ? QStringLiteral("_NET_CLIENT_LIST_STACKING") : QStringLiteral("_NET_CLIENT_LIST")})
                             .section(u'#', 1);
    QStringList ids;
    for (const QString &id : list.split(u',', Qt::SkipEmptyParts))
        ids << id.trimmed();
    return ids;
}
QString windowTitle(const QString &id)
{
    return runX(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}).section(u'"', 1, 1);
}
// The first managed window whose title begins with the text, or an empty text.
QString managedWindow(const QString &titleStart)
{
    for (const QString &id : managedWindows())
        if (windowTitle(id).startsWith(titleStart))
            return id;
    return {};
}

// The program's main window on the display as the window manager frames it (its frame's place and
// size), found among the managed windows by its title; an empty rectangle while there is none.
QRect mainWindowFrame()
{
    const QString id = managedWindow(QStringLiteral("Tolvar"));
    if (id.isEmpty())
        return {};
    return XFrame::managedFrame(id);
}

// The titles of the managed windows from the bottom of the stack to its top.
QString stackTitles()
{
    QStringList titles;
    for (const QString &id : managedWindows(true))
        titles << windowTitle(id);
    return titles.join(QStringLiteral(" | "));
}

// A first run of the program makes its mail folder; a kill leaves it as a crash does. The folder's path,
// or an empty text.
QString mailFolderAfterAKill(Instances &run)
{
    QProcess *first = run.start({}, {}, QStringLiteral("xcb"));
    if (!waitOnDisplay([] { return !mainWindowFrame().isEmpty(); }, 60000, QStringLiteral("the first run's main window")))
        return {};
    first->kill();
    finishProcess(*first, {}, 5000);
    QString mails;
    for (QDirIterator it(run.dataFolder(), {QStringLiteral("Tolvar.lock")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        mails = QFileInfo(it.next()).absolutePath();
    return mails;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// After a kill the main window comes back where its kept place says, when that lies on the screen, and
// on the screen when the place lies beside or partly below it: the program started for real under a
// window manager, its kept place written into FormSize9.ini as the last run left it. Each place is one
// start of the program (a few seconds each).
TEST(Instance, TheMainWindowComesBackOnTheScreenAfterAKill)
{
    if (qEnvironmentVariable("TOLVAR_WINDOW_MANAGER").isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs an X display with a window manager (with_window_manager.sh) and xwininfo";
    const QString root = runX(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRect screen(0, 0, xwininfoValue(root, QStringLiteral("Width")), xwininfoValue(root, QStringLiteral("Height")));
    ASSERT_GT(screen.width(), 700);
    Instances run;
    const QString mails = mailFolderAfterAKill(run);
    ASSERT_FALSE(mails.isEmpty()) << "no mail folder under " << qPrintable(run.dataFolder());

    const struct
    {
        const char *what;
        QRect stored;
        bool kept; // the stored place stands
    } cases[] = {
        {"on the screen", QRect(60, 50, 700, 500), true},
        {"beside the screen", QRect(screen.width() + 400, 80, 700, 500), false},
        {"below the screen's edge by 15 pixels", QRect(screen.width() - 700, screen.height() - 500 + 15, 700, 500), false},
        {"over the screen's top", QRect(100, -40, 700, 500), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile ini(mails + QStringLiteral("/FormSize9.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(QStringLiteral("[fmMain]\r\nLeft=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\nMaximized=0\r\n")
                          .arg(c.stored.x())
                          .arg(c.stored.y())
                          .arg(c.stored.width())
                          .arg(c.stored.height())
                          .toLatin1());
        }
        QProcess *p = run.start({}, {}, QStringLiteral("xcb"));
        QRect frame;
        const bool shown = waitOnDisplay(
            [&] {
                frame = mainWindowFrame();
                return !frame.isEmpty() && screen.contains(frame)
                       && (!c.kept || (std::abs(frame.x() - c.stored.x()) <= 40 && std::abs(frame.y() - c.stored.y()) <= 40));
            },
            60000, QStringLiteral("the main window wholly on the screen"));
        EXPECT_TRUE(shown) << "kept place " << qPrintable(rectText(c.stored)) << ", frame at " << qPrintable(rectText(frame))
                           << " on a screen of " << qPrintable(rectText(screen));
        p->kill();
        ASSERT_TRUE(finishProcess(*p, {}, 5000));
        ASSERT_TRUE(waitOnDisplay([] { return mainWindowFrame().isEmpty(); }, 10000, QStringLiteral("the killed window gone")));
    }
}

// A to-do falls due while "Wollen Sie das Programm beenden?" is open, in the program started for real
// under a window manager with its window maximised: the person answers the first-start question and the close question (Alt+F4)
// with the key of "Nein" (Alt+N). The reminder then lies above the main window with the keyboard. The
// reminder comes by the program's own timers, about 15 seconds after the start.
TEST(Instance, AReminderDueDuringTheCloseQuestionComesToTheFrontAfterNein)
{
    XTestInput input;
    if (!input.ok() || qEnvironmentVariable("TOLVAR_WINDOW_MANAGER").isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs an X display with a window manager (with_window_manager.sh), XTEST and xwininfo";
    Instances run;
    const QString mails = mailFolderAfterAKill(run);
    ASSERT_FALSE(mails.isEmpty()) << "no mail folder under " << qPrintable(run.dataFolder());
    // A to-do due yesterday, in the to-do file as the calendar writes it.
    ASSERT_TRUE(QDir().mkpath(mails + QStringLiteral("/Calendar")));
    {
        QFile todo(mails + QStringLiteral("/Calendar/Todo4.xml"));
        ASSERT_TRUE(todo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        todo.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"KEY\" fieldtype=\"string\" WIDTH=\"40\"/>"
                   "<FIELD attrname=\"SUBJECT\" fieldtype=\"string\" WIDTH=\"40\"/>"
                   "<FIELD attrname=\"DUEDATE\" fieldtype=\"dateTime\"/>"
                   "<FIELD attrname=\"COMPLETE\" fieldtype=\"boolean\"/>"
                   "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW KEY=\"{T}\" SUBJECT=\"Fenster putzen\" DUEDATE=\""
                   + QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd")).toLatin1()
                   + "T09:00:00000\" COMPLETE=\"FALSE\"/></ROWDATA></DATAPACKET>\r\n");
    }
    // The main window comes back maximised, as a person keeps it.
    {
        QFile ini(mails + QStringLiteral("/FormSize9.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[fmMain]\r\nLeft=40\r\nTop=40\r\nWidth=900\r\nHeight=600\r\nMaximized=1\r\n");
    }
    QProcess *p = run.start({}, {}, QStringLiteral("xcb"));
    const auto activeTitle = [] { return activeWindow().title; };
    // Without an account the start offers the account wizard: "Nein".
    ASSERT_TRUE(waitOnDisplay([&] { return activeTitle() == QLatin1String("Information"); }, 60000, QStringLiteral("the first-start question")));
    const bool earlyReminder = !managedWindow(QStringLiteral("Erinnerung")).isEmpty();
    ASSERT_TRUE(input.keys({"Alt_L", "n"}));
    ASSERT_TRUE(waitOnDisplay([&] { return activeTitle().startsWith(QLatin1String("Tolvar")); }, 30000, QStringLiteral("the main window active")));
    const QString main = activeWindow().id;
    // A press the window manager takes while the program still starts up is pressed again, as a person does.
    bool asked = false;
    for (int press = 0; press < 3 && !asked; ++press) {
        ASSERT_TRUE(input.keys({"Alt_L", "F4"}));
        asked = waitOnDisplay([&] { return activeTitle() == QStringLiteral("Bestätigung"); }, 5000);
    }
    ASSERT_TRUE(asked) << "no close question; active: " << qPrintable(activeTitle()) << ", the program " << (p->state() == QProcess::Running ? "runs" : "ended")
        << "; stack from the bottom: " << qPrintable(stackTitles());
    const bool beforeQuestion = earlyReminder || !managedWindow(QStringLiteral("Erinnerung")).isEmpty();
    QString reminder;
    ASSERT_TRUE(waitOnDisplay(
        [&] {
            reminder = managedWindow(QStringLiteral("Erinnerung"));
            return !reminder.isEmpty() && runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), reminder}).contains(QLatin1String("IsViewable"));
        },
        60000, QStringLiteral("the reminder shown")));
    ASSERT_EQ(activeTitle(), QStringLiteral("Bestätigung")) << "the close question lost the keyboard";
    ASSERT_TRUE(input.keys({"Alt_L", "n"}));
    ASSERT_TRUE(waitOnDisplay([&] { return managedWindow(QStringLiteral("Bestätigung")).isEmpty(); }, 30000, QStringLiteral("the close question gone")));
    EXPECT_EQ(p->state(), QProcess::Running) << "\"Nein\" ended the program";
    QStringList stack;
    const bool front = waitOnDisplay(
        [&] {
            stack = managedWindows(true);
            return activeWindow().id == reminder && stack.indexOf(reminder) > stack.indexOf(main);
        },
        10000, QStringLiteral("the reminder in front with the keyboard"));
    RecordProperty("reminder", beforeQuestion ? "before the close question" : "while the close question was open");
    EXPECT_TRUE(front) << "the reminder came " << (beforeQuestion ? "before" : "while") << " the question; active: "
                       << qPrintable(activeTitle()) << "; stack from the bottom: " << qPrintable(stackTitles());
    p->kill();
    finishProcess(*p, {}, 5000);
}

namespace {

// The program's main window on the display, with or without a window manager: the window of the
// program's class whose title begins with "Tolvar" (the manager's frames and the program's other windows
// aside); its id, or an empty text.
QString programMainWindow()
{
    // "     0x1a00007 "Tolvar 9": ("tolvar" "tolvar")  1100x720+10+10  +10+10"
    const QString tree = runX(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (const QString &line : tree.split(u'\n')) {
        const QString entry = line.trimmed();
        if (!entry.contains(QLatin1String(": (\"tolvar\" ")) || !entry.section(u'"', 1, 1).startsWith(QLatin1String("Tolvar")))
            continue;
        const QString size = entry.section(u')', -1).trimmed().section(u'+', 0, 0);
        if (size.section(u'x', 0, 0).toInt() >= 300 && size.section(u'x', 1, 1).toInt() >= 200)
            return entry.section(u' ', 0, 0);
    }
    return {};
}

// Minimised as the display records it: with a window manager its ICCCM state Iconic and its hidden
// mark; on bare X, where nobody iconifies, the state the program asked for when it mapped the window.
bool minimisedOnDisplay(const QString &id, bool windowManager, QString *seen)
{
    const QString props = runX(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE"),
                                                         QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_HINTS")});
    *seen = props.simplified();
    const bool hidden = props.section(QLatin1String("_NET_WM_STATE(ATOM)"), 1).section(u'\n', 0, 0).contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
    if (windowManager)
        return hidden && props.contains(QLatin1String("window state: Iconic"));
    return hidden && props.contains(QLatin1String("Initial state is Iconic"));
}

// The program's timing log, in a folder of its own, given to a run: says whether an event was written.
struct WatchedTimingLog
{
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("timing.log"));
    explicit WatchedTimingLog(Instances &run) { run.setEnv(QStringLiteral("TOLVAR_TIMING_LOG"), path); }
    bool says(const QByteArray &event) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("\n" + event + ' ');
    }
};

} // namespace

// "-s" starts the program minimised, with and without an account, and it stays so once the browser
// parts are in (they give the window a new surface): read from the X display, under a window manager
// and on bare X.
TEST(Instance, TheSwitchSStartsMinimisedAndItStaysSo)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs an X display (xvfb-run), xprop and xwininfo";
    const bool windowManager = !qEnvironmentVariable("TOLVAR_WINDOW_MANAGER").isEmpty();
    for (const bool withAccount : {false, true}) {
        SCOPED_TRACE(withAccount ? "with an account" : "without an account");
        Instances run;
        const WatchedTimingLog timing(run);
        if (withAccount) {
            // A first run makes the mail folder; a kill ends it.
            QProcess *first = run.start({}, {}, QStringLiteral("xcb"));
            ASSERT_TRUE(waitOnDisplay([] { return !programMainWindow().isEmpty(); }, 60000, QStringLiteral("the first run's window")));
            first->kill();
            ASSERT_TRUE(finishProcess(*first, {}, 5000));
            QString mails;
            for (QDirIterator it(run.dataFolder(), {QStringLiteral("Tolvar.lock")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                mails = QFileInfo(it.next()).absolutePath();
            ASSERT_FALSE(mails.isEmpty()) << "no mail folder under " << qPrintable(run.dataFolder());
            QFile accounts(mails + QStringLiteral("/accounts.xml"));
            ASSERT_TRUE(accounts.open(QIODevice::WriteOnly | QIODevice::Truncate));
            accounts.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Accounts App=\"Tolvar\"><item AccountName=\"Arbeit\" "
                           "Address=\"ich@example.org\" HostPop3=\"127.0.0.1\" HostPop3Port=\"1\" ServerType=\"0\"/></Accounts>\n");
            accounts.close();
            ASSERT_TRUE(waitOnDisplay([] { return programMainWindow().isEmpty(); }, 10000, QStringLiteral("the first run's window gone")));
            QFile::remove(timing.path);
        }
        QProcess *p = run.start({QStringLiteral("-s")}, {}, QStringLiteral("xcb"));
        const auto timingSays = [&timing](const QByteArray &event) { return timing.says(event); };
        // Past the browser parts' installation and the event loop after it.
        ASSERT_TRUE(waitOnDisplay([&] { return timingSays("web-installed"); }, 90000, QStringLiteral("the browser parts installed")));
        QString id, seen;
        EXPECT_TRUE(waitOnDisplay(
            [&] {
                id = programMainWindow();
                return !id.isEmpty() && minimisedOnDisplay(id, windowManager, &seen);
            },
            20000, QStringLiteral("the main window minimised")))
            << "window " << qPrintable(id) << ": " << qPrintable(seen);
        p->kill();
        ASSERT_TRUE(finishProcess(*p, {}, 5000));
        ASSERT_TRUE(waitOnDisplay([] { return programMainWindow().isEmpty(); }, 10000, QStringLiteral("the killed window gone")));
    }
}

namespace {

// One window of the program on the display: its X id, title and size.
struct ProgramWindow
{
    QString id, title;
    QSize size;
};

// The program's viewable windows from the top of the X server's stack down: the root's children in the
// server's order (xwininfo lists the top-most first), a window manager's frame standing for the window
// it holds. Read the same with and without a window manager.
QList<ProgramWindow> programStackFromTop()
{
    // "     0x1a00007 "Tolvar 9": ("tolvar" "tolvar")  1100x720+10+10  +10+10", children indented deeper.
    static const QRegularExpression entry(QStringLiteral("^( +)(0x[0-9a-f]+) (.*)$"));
    const QString tree = runX(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    QList<ProgramWindow> stack;
    qsizetype rootIndent = -1;
    bool held = false; // the root's current child holds a window of the program already
    for (const QString &line : tree.split(u'\n')) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        if (rootIndent < 0)
            rootIndent = m.capturedLength(1);
        if (m.capturedLength(1) == rootIndent)
            held = false;
        const QString rest = m.captured(3);
        if (held || !rest.contains(QLatin1String(": (\"tolvar\" ")))
            continue;
        held = true;
        const QString size = rest.section(u')', -1).trimmed().section(u'+', 0, 0);
        ProgramWindow window{m.captured(2), rest.section(u'"', 1, 1), QSize(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt())};
        if (runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id}).contains(QLatin1String("IsViewable")))
            stack << window;
    }
    return stack;
}

QString stackText(const QList<ProgramWindow> &stack)
{
    QStringList titles;
    for (const ProgramWindow &w : stack)
        titles << QStringLiteral("\"%1\" %2x%3").arg(w.title).arg(w.size.width()).arg(w.size.height());
    return titles.join(QStringLiteral(" | "));
}

// Where a window lies in the stack from the top (-1: not viewable): the main window is the program's
// large one ("Tolvar - Posteingang - …"), a box or question the small one of its title.
qsizetype stackPlace(const QList<ProgramWindow> &stack, const QString &title)
{
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const bool large = stack.at(i).size.width() >= 600;
        if (title.isEmpty() ? large && stack.at(i).title.startsWith(QLatin1String("Tolvar")) : !large && stack.at(i).title == title)
            return i;
    }
    return -1;
}

} // namespace

// The first start's question ("Sie haben noch kein Internetkonto …") opens centred on the main window and
// stays so once the browser parts have given the main window its new native window (a window manager
// placed that one anew, into the free corner beside the question). Read from the X server, on bare X and
// under a window manager.
TEST(Instance, TheFirstStartQuestionStaysCentredOnTheMainWindow)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "needs an X display (with_xvfb.sh), xprop and xwininfo";
    const bool managed = qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER");
    Instances run;
    const WatchedTimingLog timing(run);
    const auto timingSays = [&timing](const QByteArray &event) { return timing.says(event); };
    const QString question = QStringLiteral("Information"), main; // the large one
    QProcess *p = run.start({}, {}, QStringLiteral("xcb"));
    const auto killed = qScopeGuard([p] {
        p->kill();
        finishProcess(*p, {}, 30000);
    });
    // The frame as the X server has it: the window manager's, else the window itself.
    const auto frameOf = [managed](const QString &id) {
        if (managed)
            return XFrame::managedFrame(id);
        const QString info = runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (!info.contains(QLatin1String("IsViewable")))
            return QRect();
        return QRect(XFrame::xwininfoValue(info, QStringLiteral("Absolute upper-left X")),
                     XFrame::xwininfoValue(info, QStringLiteral("Absolute upper-left Y")),
                     XFrame::xwininfoValue(info, QStringLiteral("Width")), XFrame::xwininfoValue(info, QStringLiteral("Height")));
    };
    const auto text = [](const QRect &f) { return QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()); };
    QList<ProgramWindow> stack;
    ASSERT_TRUE(waitOnDisplay(
        [&] {
            stack = programStackFromTop();
            return timingSays("web-installed") && stackPlace(stack, question) >= 0 && stackPlace(stack, main) >= 0;
        },
        kFirstIdleMs, QStringLiteral("the first-start question and the main window viewable, the browser parts in")))
        << "stack from the top: " << qPrintable(stackText(stack));
    QRect asked, window;
    // Read again until the main window's new native window is up and framed where it stands.
    const bool centred = waitOnDisplay(
        [&] {
            stack = programStackFromTop();
            asked = frameOf(stack.value(stackPlace(stack, question)).id);
            window = frameOf(stack.value(stackPlace(stack, main)).id);
            return asked.isValid() && window.isValid() && (asked.center() - window.center()).manhattanLength() <= 40;
        },
        10000);
    EXPECT_TRUE(centred) << "the question at " << qPrintable(text(asked)) << ", the main window at " << qPrintable(text(window));
    const QRect screen(QPoint(0, 0), QSize(1280, 800));
    EXPECT_TRUE(screen.contains(asked)) << "the question at " << qPrintable(text(asked));
}

// A first start (no profile yet) whose data folder lies on a nearly full small disk: the program says
// "Der freie Plattenspeicher ist sehr klein." and asks its first-start question. Each box lies above the
// main window it blocks, viewable, as the X server stacks them: while both are open, once the browser
// parts have given the main window its new surface, and the disk's box still after the question is
// answered ("Nein"), until its own OK. Read on bare X and under a window manager.
TEST(Instance, TheSmallDiskBoxAtTheFirstStartLiesAboveTheWindowItBlocks)
{
    XTestInput input;
    if (!input.ok() || qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs an X display (with_xvfb.sh), XTEST and xwininfo";
    Instances run;
    SmallDisk disk(run.dataFolder(), 48 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk: " << qPrintable(disk.reason());
    ASSERT_TRUE(disk.fillLeaving(24 * 1024 * 1024));
    const WatchedTimingLog timing(run);
    const auto timingSays = [&timing](const QByteArray &event) { return timing.says(event); };
    const QString box = QStringLiteral("Tolvar"), question = QStringLiteral("Information"), main; // the large one
    QProcess *p = run.start({}, {}, QStringLiteral("xcb"));
    const auto killed = qScopeGuard([p] {
        p->kill();
        finishProcess(*p, {}, 30000); // its browser engine's processes end with it, slowly on a busy machine
    });
    QList<ProgramWindow> stack;
    // Both open, and the browser parts in: the main window has been mapped anew meanwhile.
    ASSERT_TRUE(waitOnDisplay(
        [&] {
            stack = programStackFromTop();
            return timingSays("web-installed") && stackPlace(stack, box) >= 0 && stackPlace(stack, question) >= 0
                   && stackPlace(stack, main) >= 0;
        },
        kFirstIdleMs, QStringLiteral("the box, the first-start question and the main window viewable")))
        << "stack from the top: " << qPrintable(stackText(stack));
    EXPECT_TRUE(waitOnDisplay(
        [&] {
            stack = programStackFromTop();
            const qsizetype below = stackPlace(stack, main);
            return stackPlace(stack, box) >= 0 && stackPlace(stack, box) < below && stackPlace(stack, question) >= 0
                   && stackPlace(stack, question) < below;
        },
        10000))
        << "a box lies below the main window; stack from the top: " << qPrintable(stackText(stack));
    // "Nein" to the question, by its key, as a person answers it.
    const QString questionId = stack.value(stackPlace(stack, question)).id;
    ASSERT_FALSE(questionId.isEmpty());
    ASSERT_TRUE(input.focus(questionId.toULong(nullptr, 16)));
    ASSERT_TRUE(input.keys({"Alt_L", "n"}));
    ASSERT_TRUE(waitOnDisplay([&] { return stackPlace(programStackFromTop(), question) < 0; }, 30000, QStringLiteral("the question answered")));
    EXPECT_TRUE(waitOnDisplay(
        [&] {
            stack = programStackFromTop();
            return stackPlace(stack, box) >= 0 && stackPlace(stack, box) < stackPlace(stack, main);
        },
        10000))
        << "after the question the box lies below the main window; stack from the top: " << qPrintable(stackText(stack));
    EXPECT_EQ(p->state(), QProcess::Running);
}
