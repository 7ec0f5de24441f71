/*
 * Routes requests of the lower code to one process-wide hook, or to a silent built-in object while
 * none is installed. The recording implementation notes requests in a call list and answers from
 * queues filled beforehand, all under one mutex, and the scope object installs such a recorder and
 * later puts the former pointer back. Hooks are not owned here: whoever installs one must keep it
 * alive until it is replaced and no caller still uses the reference.
 */
#include "core/ServiceHook.h"

#include <QMutexLocker>
#include <QtGlobal>
#include <atomic>

namespace {

// Until the shell installs its hook there is no one to ask: boxes take their first button, prompts are
// cancelled, and a fatal stop is written to the error output and returns.
class SilentServices final : public ServiceHook
{
public:
    qintptr mainStatusText(int code, const QString &, bool send) override
    {
        // A queued text answers 1 whatever its code; a sent one answers 0 for code 108 and 1
        // otherwise, as HeadlessServices does by default.
        return !send ? 1 : code == 108 ? 0 : 1;
    }
    int messageBox(const QString &, MsgKind, MsgButtons buttons, int, QWidget *) override
    {
        return FirstButtonResult(buttons);
    }
    QString askPassword() override { return {}; }
    std::optional<QString> askAccountPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> askNewPassword() override { return std::nullopt; }
    bool chooseUser() override { return false; }
    void fatalStop(const QString &text) override { qCritical("%s", qPrintable(text)); }
};

SilentServices &silentServices()
{
    static auto *services = new SilentServices; // usable while static objects are destroyed
    return *services;
}

// Stores release and loads acquire, so a thread that sees a new pointer also sees the finished
// object behind it.
std::atomic<ServiceHook *> g_hook{nullptr};

} // namespace

int FirstButtonResult(MsgButtons buttons)
{
    // The order in which a box lays out its buttons: the first one is the default.
    static const struct {
        MsgButton button;
        int result;
    } order[] = {{mbYes, mrYes}, {mbNo, mrNo},     {mbOK, mrOk},       {mbCancel, mrCancel},
                 {mbAbort, mrClose}, {mbRetry, mrRetry}};
    // The table order decides, not the bit values: mbCancel with mbOK gives mrOk. A set with none
    // of these buttons gives mrNone.
    for (const auto &entry : order) {
        if (buttons & entry.button)
            return entry.result;
    }
    return mrNone;
}

ServiceHook::~ServiceHook() = default;

// This default drops the run number; a hook that must tell runs apart has to override it.
void ServiceHook::statusProgress(quint64, const QString &text)
{
    if (!text.isEmpty())
        mainStatusText(106, text, false);
}

qintptr ServiceHook::mainCommand(int, qintptr, bool)
{
    return 0;
}

void ServiceHook::testAccount(const AccountTest &)
{
}

ServiceHook &Services()
{
    // Loaded once, so the null test and the returned reference concern the same hook even if
    // another thread swaps it meanwhile.
    ServiceHook *hook = g_hook.load(std::memory_order_acquire);
    return hook ? *hook : silentServices();
}

void SetServiceHook(ServiceHook *hook)
{
    g_hook.store(hook, std::memory_order_release);
}

qintptr HeadlessServices::mainStatusText(int code, const QString &text, bool send)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("status"), text, code, 0});
    if (!send)
        return 1;
    return code == 108 ? 0 : m_statusAnswer;
}

int HeadlessServices::messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int, QWidget *)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("msg"), text, int(kind), buttons});
    // A scripted answer is returned as it stands, without checking that the box has such a button.
    if (!m_messageAnswers.empty()) {
        int answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    return FirstButtonResult(buttons);
}

// The caller must already hold m_mutex; it is not recursive, so locking again here would deadlock.
// An empty queue and a queued nullopt both read as a cancelled prompt.
std::optional<QString> HeadlessServices::nextPassword()
{
    if (m_passwords.empty())
        return std::nullopt;
    std::optional<QString> answer;
    answer.swap(m_passwords.front());
    m_passwords.pop_front();
    return answer;
}

QString HeadlessServices::askPassword()
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("askPassword"), QString(), 0, 0});
    // A cancelled prompt becomes an empty string here, so this prompt cannot tell the two apart.
    return nextPassword().value_or(QString());
}

std::optional<QString> HeadlessServices::askAccountPassword(const QString &label)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("askAccountPassword"), label, 0, 0});
    return nextPassword();
}

std::optional<QString> HeadlessServices::askNewPassword()
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("askNewPassword"), QString(), 0, 0});
    return nextPassword();
}

bool HeadlessServices::chooseUser()
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("chooseUser"), QString(), 0, 0});
    if (m_userChoices.empty())
        return false;
    bool chosen = m_userChoices.front();
    m_userChoices.pop_front();
    return chosen;
}

void HeadlessServices::fatalStop(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({QStringLiteral("fatal"), text, int(MsgKind::Error), mbOK});
}

qintptr HeadlessServices::mainCommand(int code, qintptr param, bool send)
{
    QMutexLocker lock(&m_mutex);
    // For main commands the buttons field carries the send flag: 1 for sent, 0 for queued.
    Call call{QStringLiteral("main"), QString(), code, send ? 1u : 0u};
    call.param = param;
    m_calls.append(call);
    return 0;
}

void HeadlessServices::testAccount(const AccountTest &test)
{
    QMutexLocker lock(&m_mutex);
    // The call list keeps just the host, while the full values go to m_accountTests under the same
    // lock; the nth "testAccount" call therefore matches the nth entry there.
    m_calls.append({QStringLiteral("testAccount"), test.receiveHost, 0, 0});
    m_accountTests.append(test);
}

QList<ServiceHook::AccountTest> HeadlessServices::accountTests() const
{
    QMutexLocker lock(&m_mutex);
    return m_accountTests;
}

void HeadlessServices::addMessageAnswer(int result)
{
    QMutexLocker lock(&m_mutex);
    m_messageAnswers.push_back(result);
}

// With "a", nullopt and "b" queued, three prompts in a row get "a", a cancel and "b", whichever
// prompts they are.
void HeadlessServices::addPasswordAnswer(std::optional<QString> password)
{
    QMutexLocker lock(&m_mutex);
    m_passwords.push_back(std::move(password));
}

void HeadlessServices::addUserChoice(bool chosen)
{
    QMutexLocker lock(&m_mutex);
    m_userChoices.push_back(chosen);
}

void HeadlessServices::setStatusAnswer(qintptr answer)
{
    QMutexLocker lock(&m_mutex);
    m_statusAnswer = answer;
}

QList<HeadlessServices::Call> HeadlessServices::calls() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy taken under the lock, so the caller can walk it while other threads go on
    // recording.
    return m_calls;
}

QList<HeadlessServices::Call> HeadlessServices::callsOf(const QString &what) const
{
    QMutexLocker lock(&m_mutex);
    QList<Call> result;
    for (const Call &call : m_calls) {
        if (call.what == what)
            result.append(call);
    }
    return result;
}

void HeadlessServices::clear()
{
    // Queued answers go along with the records, so a script must be set up after this call.
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
    m_messageAnswers.clear();
    m_passwords.clear();
    m_userChoices.clear();
    m_accountTests.clear();
    m_statusAnswer = 1;
}

ScopedHeadlessServices::ScopedHeadlessServices()
    : m_previous(g_hook.load(std::memory_order_acquire))
{
    SetServiceHook(&m_services);
}

ScopedHeadlessServices::~ScopedHeadlessServices()
{
    // Runs before m_services is destroyed, so the hook no longer points at it by then. Scopes must
    // end in reverse order of creation; otherwise a pointer to a dead recorder would be put back.
    SetServiceHook(m_previous);
}
