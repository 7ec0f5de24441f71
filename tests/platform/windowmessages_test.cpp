/*
 * Exercises the message layer that lets worker threads talk to handlers on the main thread. Each
 * test registers a handler under a window handle, sends or posts to it, and then lets the main
 * thread process events so that queued messages reach the handler. A send from a worker blocks
 * until the main thread has handled it, so the main thread must wait with waitWithMessages or a
 * worker's waitFor before it joins such a thread. Posts do not block, so posting threads are
 * joined first and their messages handled afterwards. The last tests cover the waiting functions
 * themselves, including waits nested inside handlers.
 */
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// Blocks the thread without processing messages, unlike waitWithMessages; a test uses it where
// queued messages must stay unhandled.
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

TEST(WindowMessages, WorkerSendReturnsTheHandlerResultRunOnTheMainThread)
{
    QObject window;
    QThread *const mainThread = QThread::currentThread();
    // Starts true and is only ever cleared, so one handler call on a wrong thread is enough to
    // fail the check.
    std::atomic<bool> ranOnMain{true};
    const WindowHandle handle = registerWindow(
        &window,
        [&](const Message &m) -> MessageResult {
            if (QThread::currentThread() != mainThread)
                ranOnMain = false;
            // Combines wParam and text length so that the result proves both arrived: 106 and the
            // 16 characters of the text give 10616.
            return MessageResult(m.wParam) * 100 + m.text().size();
        },
        QStringLiteral("TestSendWindow"));

    std::atomic<bool> done{false};
    MessageResult result = -1;
    std::thread worker([&] {
        result = sendMessage(handle, WM_MAINCOMMAND, 106, QStringLiteral("Bitte warten...."));
        done = true;
    });
    // Joining directly would block the thread that has to run the handler, and the worker's send
    // could not return. The join after this wait also makes the plain variable result readable
    // here.
    EXPECT_TRUE(waitWithMessages([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(result, 106 * 100 + 16);
    EXPECT_TRUE(ranOnMain);

    // On the window's own thread the handler runs at once, without an event loop.
    EXPECT_EQ(sendMessage(handle, WM_MAINCOMMAND, 7, QStringLiteral("ab")), 702);
}

// The main thread waits for a worker (with messages flowing) while the worker keeps sending; a handler
// that itself waits for a second sending worker nests without deadlock.
TEST(WindowMessages, MainThreadWaitDoesNotDeadlockAgainstSendingWorkers)
{
    // Sends 1 to count one after another and adds up the replies. As the handler returns wParam,
    // the sum shows that every send got its own answer: for a count of 20 it is 210.
    class Sender : public WorkerThread
    {
    public:
        Sender(WindowHandle target, int count) : m_target(target), m_count(count) {}
        std::atomic<MessageResult> sum{0};

    protected:
        void execute() override
        {
            for (int i = 1; i <= m_count; ++i)
                sum += sendMessage(m_target, WM_IMAPCOMMAND, quintptr(i));
        }

    private:
        WindowHandle m_target;
        int m_count;
    };

    QObject window;
    std::atomic<int> nestedWaits{0};
    std::unique_ptr<Sender> inner;
    const WindowHandle handle = registerWindow(&window, [&](const Message &m) -> MessageResult {
        // Only the outer worker reaches 50, and it stays blocked in that send while the handler
        // waits here. The wait lets the same handler be entered again for the inner worker's
        // messages 1 to 20, none of which takes this branch, so exactly one nested wait takes
        // place.
        if (m.wParam == 50 && !inner) {
            inner = std::make_unique<Sender>(m.receiver, 20);
            // The unique_ptr owns this worker and the test reads its sum at the end, so it must
            // not delete itself when its work is done.
            inner->setFreeOnTerminate(false);
            inner->start();
            if (inner->waitFor(10000))
                ++nestedWaits;
        }
        return MessageResult(m.wParam);
    });

    Sender outer(handle, 200);
    outer.setFreeOnTerminate(false);
    outer.start();
    ASSERT_TRUE(outer.waitFor(20000));
    // 200 * 201 / 2 is 20100; a lost reply, or one given to the wrong sender, would change the
    // sum.
    EXPECT_EQ(outer.sum.load(), 200 * 201 / 2);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->isFinished());
    EXPECT_EQ(inner->sum.load(), 20 * 21 / 2);
    EXPECT_EQ(nestedWaits.load(), 1);
}

// What a message carries is the message's own copy: the sender's buffer and its copies are gone and
// overwritten before the main thread handles the posted messages.
TEST(WindowMessages, PostedTextAndRecordStayIntactAfterTheSenderDropsThem)
{
    struct Record
    {
        QString name;
        int count = 0;
    };
    const QString expected = QStringLiteral("Grüße aus dem Thread: Posteingang");

    QObject window;
    std::vector<QString> texts;
    QByteArray bytes;
    QString recordName;
    int recordCount = 0;
    // The code in wParam tells which form was posted: 1 to 3 are text, 4 is raw bytes, and 5 falls
    // through to the typed payload, which is asked for with the very type that was posted, a
    // shared_ptr to Record.
    const WindowHandle handle = registerWindow(&window, [&](const Message &m) -> MessageResult {
        if (m.wParam == 1 || m.wParam == 2 || m.wParam == 3)
            texts.push_back(m.text());
        else if (m.wParam == 4)
            bytes = m.bytes();
        else if (const auto *rec = m.payload<std::shared_ptr<Record>>()) {
            recordName = (*rec)->name;
            recordCount = (*rec)->count;
        }
        return 0;
    });

    std::thread worker([&] {
        std::u16string buffer = expected.toStdU16String();
        {
            QString copy = QString::fromStdU16String(buffer);
            EXPECT_TRUE(postMessage(handle, WM_MAINCOMMAND, 1, copy));
            // The view and the raw pointer below refer to the buffer directly, so these two
            // messages keep their text only if posting copies the characters.
            EXPECT_TRUE(postMessage(handle, WM_MAINCOMMAND, 2, QStringView(buffer)));
            EXPECT_TRUE(postMessage(handle, WM_MAINCOMMAND, 3, buffer.c_str()));
            std::string latin1 = "Entw\xfc" "rfe";
            EXPECT_TRUE(postMessage(handle, WM_MAINCOMMAND, 4, QByteArrayView(latin1.data(), qsizetype(latin1.size()))));
            // Overwrites the bytes at the same length while the message is still queued; a message
            // that only held the view would deliver '#' characters.
            latin1.assign(latin1.size(), '#');
            copy.fill(u'x'); // detaches: the posted copy keeps the old text
        }
        auto record = std::make_shared<Record>(Record{QStringLiteral("gesendete Mails"), 3});
        EXPECT_TRUE(postMessage(handle, WM_MAINCOMMAND, 5, record));
        record->name = QStringLiteral("geändert");
        record.reset(); // the message now holds the only reference
        buffer.assign(buffer.size(), u'#');
    });
    worker.join(); // nothing handled yet: the main thread has not processed events
    EXPECT_TRUE(texts.empty());

    // The record is posted last and its count of 3 ends the wait, so with delivery in order the
    // three texts and the bytes have been handled by then.
    EXPECT_TRUE(waitWithMessages([&] { return recordCount != 0; }, 5000));
    ASSERT_EQ(texts.size(), 3u);
    for (const QString &t : texts)
        EXPECT_EQ(t, expected);
    EXPECT_EQ(bytes, QByteArray("Entw\xfc" "rfe"));
    // The record is shared by pointer: a change the sender made before dropping it is seen, as with
    // any record handed over; the record itself is alive.
    EXPECT_EQ(recordName, QStringLiteral("geändert"));
    EXPECT_EQ(recordCount, 3);
}

// The posts do not wait for a handler, so the worker can be joined before the main thread
// processes anything; all 100 messages are then queued and handled in one go.
TEST(WindowMessages, PostedMessagesArriveInOrder)
{
    QObject window;
    std::vector<quintptr> seen;
    const WindowHandle handle = registerWindow(&window, [&](const Message &m) -> MessageResult {
        seen.push_back(m.wParam);
        return 0;
    });
    std::thread worker([&] {
        for (quintptr i = 0; i < 100; ++i)
            postMessage(handle, WM_IMAPCOMMAND, i);
    });
    worker.join();
    // An assertion rather than an expectation, because the loop below indexes seen up to 99.
    ASSERT_TRUE(waitWithMessages([&] { return seen.size() == 100; }, 5000));
    for (quintptr i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(WindowMessages, UnknownWindowsAndCodesGoToTheDefaultHandler)
{
    // Neither 0 nor the made-up handle belongs to a window: a send then answers 0 and a post
    // reports false.
    EXPECT_EQ(sendMessage(0, WM_MAINCOMMAND, 106, QStringLiteral("x")), 0);
    EXPECT_FALSE(postMessage(0xDEADBEEF, WM_MAINCOMMAND, 106));
    EXPECT_EQ(sendCopyData(0xDEADBEEF, CD_SECONDINSTANCE, 0, QByteArray("a")), 0);

    int defaults = 0;
    MessageDispatcher dispatcher;
    dispatcher.on(WM_MAINCOMMAND, 425, [](const Message &) -> MessageResult { return 1; });
    // An exception must not leave the dispatcher: the send is expected to answer 0, and the
    // default handler is not asked in its place.
    dispatcher.on(WM_MAINCOMMAND, 999, [](const Message &) -> MessageResult { throw std::runtime_error("kaputt"); });
    dispatcher.on(WM_COPYDATA, CD_SMIMERESULT, [](const Message &) -> MessageResult { return 1; });
    // For copy-data the code passed to sendCopyData selects the handler, while the argument after
    // it arrives as wParam and serves here as a sub-code.
    dispatcher.on(WM_COPYDATA, CD_OUTBOXRESULT, [](const Message &m) -> MessageResult {
        return m.wParam == 4 ? MessageResult(m.bytes().size()) : 0;
    });
    // Registered without a code, so it gets the message whatever its wParam is; wParam 5 and value
    // 1 give the result 6.
    dispatcher.on(WM_SHOWPAGE, [](const Message &m) -> MessageResult { return MessageResult(m.wParam) + m.value(); });
    dispatcher.setDefaultHandler([&](const Message &m) -> MessageResult {
        ++defaults;
        return defaultMessageHandler(m);
    });
    QObject window;
    const WindowHandle handle = registerWindow(&window, dispatcher, QStringLiteral("TfmDispatchTest"));

    // The counter runs on through the whole table, so defaultsAfter is a running total and the
    // order of the rows matters. Each send is wrapped in a function so that it runs in the loop
    // below and not while the table is built.
    struct Case
    {
        const char *what;
        std::function<MessageResult()> send;
        MessageResult result;
        int defaultsAfter;
    };
    const std::vector<Case> cases = {
        {"known code", [&] { return sendMessage(handle, WM_MAINCOMMAND, 425); }, 1, 0},
        {"unknown code", [&] { return sendMessage(handle, WM_MAINCOMMAND, 12345); }, 0, 1},
        {"unknown message", [&] { return sendMessage(handle, WM_CALALARM, 425); }, 0, 2},
        {"handler throws", [&] { return sendMessage(handle, WM_MAINCOMMAND, 999); }, 0, 2},
        {"copy-data by code", [&] { return sendCopyData(handle, CD_SMIMERESULT, 77, "SMIME"); }, 1, 2},
        {"copy-data sub-code", [&] { return sendCopyData(handle, CD_OUTBOXRESULT, 4, QByteArray("a\0b", 3)); }, 3, 2},
        {"unknown copy-data code", [&] { return sendCopyData(handle, 4711, 0, "x"); }, 0, 3},
        {"whole message", [&] { return sendMessage(handle, WM_SHOWPAGE, 5, 1); }, 6, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.send(), c.result) << c.what;
        EXPECT_EQ(defaults, c.defaultsAfter) << c.what;
    }
    EXPECT_EQ(findWindow(QStringLiteral("TfmDispatchTest")), handle);
    EXPECT_EQ(findWindow(QStringLiteral("TfmNoSuchWindow")), 0u);
}

TEST(WindowMessages, SendToAWindowDestroyedMeanwhileReturnsZero)
{
    auto *window = new QObject;
    std::atomic<int> handled{0};
    const WindowHandle handle = registerWindow(window, [&](const Message &) -> MessageResult {
        ++handled;
        return 42;
    });

    std::atomic<bool> sending{false};
    // Starts at -1 so that the 0 checked at the end can only come from the send returning.
    MessageResult result = -1;
    std::thread worker([&] {
        sending = true;
        result = sendMessage(handle, WM_RECEIPTSTATE, 1, QStringLiteral("Konto"));
    });
    // Ensures the worker has reached its send before the window goes. Neither this loop nor the
    // sleep after it processes messages, so the handler cannot run before the delete.
    while (!sending)
        sleepMs(1);
    sleepMs(50); // the message is queued by now (or finds no window: 0 as well)
    delete window;
    // The join needs no message processing: deleting the window has to release the blocked sender
    // with 0, otherwise the test would hang here.
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(handled.load(), 0);
    EXPECT_FALSE(isWindow(handle));
    EXPECT_FALSE(postMessage(handle, WM_RECEIPTSTATE, 1));
}

TEST(WindowMessages, HandlerThatEndsItsOwnWindow)
{
    auto *window = new QObject;
    int calls = 0;
    // The handler deletes the object it is registered for while it is still running, so after the
    // delete it touches nothing but its return value.
    const WindowHandle handle = registerWindow(window, [&](const Message &) -> MessageResult {
        ++calls;
        delete window;
        return 5;
    });
    EXPECT_TRUE(postMessage(handle, WM_WRITECOMMAND, 1));
    EXPECT_TRUE(postMessage(handle, WM_WRITECOMMAND, 2)); // dropped with the window
    QCoreApplication::processEvents();
    // Objects queued with deleteLater are not reliably deleted by a plain processEvents outside an
    // event loop, so their deletion is delivered explicitly before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(isWindow(handle));
    EXPECT_EQ(sendMessage(handle, WM_WRITECOMMAND, 3), 0);
}

TEST(WindowMessages, CallOnMainThreadFromAWorker)
{
    QThread *const mainThread = QThread::currentThread();
    std::atomic<bool> done{false};
    MessageResult result = 0;
    bool onMain = false;
    // The callback runs on the main thread while the worker is blocked in the call; its 9 comes
    // back as the call's result. done is set last, so the wait below ends only after result has
    // been stored.
    std::thread worker([&] {
        result = callOnMainThread([&]() -> MessageResult {
            onMain = QThread::currentThread() == mainThread;
            return 9;
        });
        done = true;
    });
    EXPECT_TRUE(waitWithMessages([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(result, 9);
    EXPECT_TRUE(onMain);
}

TEST(WindowMessages, WaitWithMessagesTimesOut)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitWithMessages([] { return false; }, 50));
    // Only the lower bound is checked, since a busy machine may stretch the wait but must not
    // shorten it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(WindowMessages, UnregisterFromAnotherThreadDropsQueuedMessages)
{
    int calls = 0;
    // No QObject owns this window, so its end comes only from unregisterWindow. The main thread
    // processes no events until the other thread has joined, which keeps the posted message queued
    // during the unregistering.
    const WindowHandle handle = registerWindow(nullptr, [&](const Message &) -> MessageResult { return ++calls; });
    EXPECT_TRUE(postMessage(handle, WM_CALENDARCOMMAND, 1));
    std::thread other([handle] { unregisterWindow(handle); });
    other.join();
    EXPECT_FALSE(isWindow(handle));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls, 0);
}

// A wait begun by a queued call still gets the events posted before that call: the glib dispatcher
// holds them back from a nested loop until something new is posted, and the browser engine's own
// wake-up was seen among them (a page that then never came).
TEST(WindowMessages, AWaitRunFromAQueuedCallGetsTheEventsPostedBeforeIt)
{
    // Notes the arrival of the one user event and leaves all other events to QObject.
    struct Target : QObject {
        bool got = false;
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            got = true;
            return true;
        }
    } target;
    bool waited = false, got = false;
    QMetaObject::invokeMethod(
        &target,
        [&] {
            // This wait is given less time than the outer deadline of 60000, so a missing event
            // shows up as got being false rather than as a call that never finished.
            got = waitWithMessages([&] { return target.got; }, scaledMs(10000));
            waited = true;
        },
        Qt::QueuedConnection);
    // Queued behind the call, so it is still undelivered when the call starts its wait. In the
    // reverse order it would arrive before the wait and the test would prove nothing.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(60000));
    while (!waited && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_TRUE(waited) << "the queued call never ran";
    EXPECT_TRUE(got) << "the event posted before the call did not reach the wait";
}

// A rest is not the program half-way through a handler that waits before it makes its job (the IMAP
// synchronisation's start does so): the turns of that inner wait are not the test's.
TEST(WindowMessages, ARestIsNotSeenInsideAHandlersOwnWait)
{
    bool busy = false, ended = false;
    // busy is still false during the 300 ms inner wait, so a condition tested in that wait's turns
    // would see a rest too early. The job then runs for another 50 ms, and only its end sets
    // ended.
    QTimer::singleShot(0, [&] {
        waitWithMessages([] { return false; }, 300);
        busy = true;
        QTimer::singleShot(50, [&] {
            busy = false;
            ended = true;
        });
    });
    // The handler runs within the wait below, posted before it.
    ASSERT_TRUE(waitRestScaled([&] { return !busy; }, 10000, QStringLiteral("the rest")));
    // Separates the two ways in which busy can be false: before the job began and after it ended.
    EXPECT_TRUE(ended) << "a rest was seen while the handler still waited to start its job";
}
