#include "transport/SharpLibrary.h"

#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CompanionHost.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "transport/accounts/AccountRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRecursiveMutex>

#include <dlfcn.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using WStr = const char16_t *;

const char16_t *wide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

QString copyText(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

int flag(bool on)
{
    return on ? -1 : 0;
}

// Calls one export of the library at path; false when the library or the export is missing, or the call
// failed. The library is opened for the call only; it is kept mapped after dlclose (RTLD_NODELETE),
// because Qt keeps pointers into a library that used it (meta objects, thread data) and unmapping it
// under them would crash the program later.
// What the libraries ask of the program: the user's mail folder, the secret for private keys, and the
// program's message box (shown by the main thread, also when the library runs in a worker).
void prepareHost()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::CompanionHostValues values;
        values.userFolder = [] { return GetMailRootFolder(); };
        values.storeSecret = [] { return MasterPassword; };
        values.showMessage = [](const QString &text, bool error) {
            Platform::callOnMainThread([&]() -> Platform::MessageResult {
                Services().messageBox(text, error ? MsgKind::Error : MsgKind::Information, mbOK);
                return 0;
            });
        };
        values.tlsModeFound = [](const QString &host, quint16 port, bool smtp, const QString &mode) {
            RememberTlsMode(host, port, smtp, mode);
        };
        Platform::setCompanionHostValues(std::move(values));
    });
}

void settleOwedKeySecret();

template <class Fn, class Call> bool withExport(const QString &path, const char *name, Call &&call)
{
    prepareHost();
    settleOwedKeySecret();
    if (!QFileInfo(path).isFile())
        return false;
    void *lib = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib)
        return false;
    bool done = false;
    if (auto fn = reinterpret_cast<Fn>(::dlsym(lib, name))) {
        try {
            call(fn);
            done = true;
        } catch (...) {
        }
    }
    ::dlclose(lib);
    return done;
}

QString vist()
{
    return SharpLibraryPath();
}

// A settle of the private keys' secret put off at the start (loading the library costs more than the
// window's whole making): done before any other call into a library, or when the program asks for it.
std::atomic<bool> g_settleOwed{false};
QRecursiveMutex g_settleLock;
QString g_settleSecret;
bool g_settling = false; // under g_settleLock

void settleOwedKeySecret()
{
    if (!g_settleOwed.load())
        return;
    // Other threads wait here until it is done; the settle's own call passes.
    QMutexLocker lock(&g_settleLock);
    if (!g_settleOwed.load() || g_settling)
        return;
    g_settling = true;
    withExport<void (*)(WStr)>(vist(), "CertSettleSecret", [](auto fn) { fn(wide(g_settleSecret)); });
    g_settling = false;
    g_settleSecret.clear();
    g_settleOwed = false;
}

QMutex g_idleLock;
QString g_folder;

QString companionFolder()
{
    QMutexLocker lock(&g_idleLock);
    return g_folder.isEmpty() ? Platform::programFolder() : g_folder;
}
void *g_idleLibrary = nullptr;
bool g_idleEnded = false; // the program is ending: no new start

} // namespace

void SetCompanionFolder(const QString &folder)
{
    QMutexLocker lock(&g_idleLock);
    g_folder = folder;
}

QString SharpLibraryPath()
{
    return QDir(companionFolder()).filePath(QStringLiteral("libTolvarViSt.so"));
}

QString IdleLibraryPath()
{
    return QDir(companionFolder()).filePath(QStringLiteral("libTolvarIdle.so"));
}

void SharpSendMime(const QString &connectionFile, const QString &messageFile)
{
    withExport<void (*)(WStr, WStr)>(vist(), "SendMime",
                                     [&](auto fn) { fn(wide(connectionFile), wide(messageFile)); });
}

void SharpSentOutBox(const QString &connectionFile, const QString &messageFile)
{
    withExport<void (*)(WStr, WStr)>(vist(), "SentOutBox",
                                     [&](auto fn) { fn(wide(connectionFile), wide(messageFile)); });
}

int SharpLocalToOtherAccount9(const QString &connectionFile, const QString &mailboxFile)
{
    int result = 0;
    withExport<int (*)(WStr, WStr)>(vist(), "LocalToOtherAccount9",
                                    [&](auto fn) { result = fn(wide(connectionFile), wide(mailboxFile)); });
    return result;
}

QString SharpImapCopyOrMoveMessage9(const QString &connectionFile, const QString &mailboxFile)
{
    QString result;
    withExport<WStr (*)(WStr, WStr)>(vist(), "ImapCopyOrMoveMessage9",
                                     [&](auto fn) { result = copyText(fn(wide(connectionFile), wide(mailboxFile))); });
    return result;
}

QString SMIMEImportCertificate(const QString &certificateFile, const QString &password, const QString &errorText)
{
    QString result;
    withExport<WStr (*)(WStr, WStr, WStr, int)>(vist(), "ImportCertificate9", [&](auto fn) {
        result = copyText(fn(wide(certificateFile), wide(password), wide(errorText), flag(false)));
    });
    return result;
}

QString SMIMECertFileAddress(const QString &certificateFile, const QString &password)
{
    QString result;
    withExport<WStr (*)(WStr, WStr)>(vist(), "CertFileAddress",
                                     [&](auto fn) { result = copyText(fn(wide(certificateFile), wide(password))); });
    return result;
}

bool SMIMEIsCertificate(const QString &address)
{
    int result = 0;
    withExport<int (*)(WStr)>(vist(), "IsCertificate", [&](auto fn) { result = fn(wide(address)); });
    return result != 0;
}

bool SMIMEDisplayCertificate(const QString &address)
{
    int result = 0;
    withExport<int (*)(WStr)>(vist(), "DisplayCertificate", [&](auto fn) { result = fn(wide(address)); });
    return result != 0;
}

bool SMIMECertVerify(const QString &address, bool on)
{
    int result = 0;
    withExport<int (*)(WStr, int)>(vist(), "CertVerify", [&](auto fn) { result = fn(wide(address), flag(on)); });
    return result != 0;
}

QString SMIMECertRawData(const QString &address)
{
    QString result;
    withExport<WStr (*)(WStr)>(vist(), "CertRawData", [&](auto fn) { result = copyText(fn(wide(address))); });
    return result;
}

QString SMIMECertImportPublic(const QString &certificateFile, const QString &errorText)
{
    QString result;
    withExport<WStr (*)(WStr, WStr, int)>(vist(), "CertImportPublic", [&](auto fn) {
        result = copyText(fn(wide(certificateFile), wide(errorText), flag(true)));
    });
    return result;
}

QString SMIMECertDecrypt(const QString &p7mFile)
{
    QString result;
    withExport<WStr (*)(WStr)>(vist(), "CertDecrypt", [&](auto fn) { result = copyText(fn(wide(p7mFile))); });
    return result;
}

bool SMIMEStageKeySecret(const QString &oldSecret, const QString &newSecret)
{
    int result = -1;
    withExport<int (*)(WStr, WStr)>(vist(), "CertStageSecret",
                                    [&](auto fn) { result = fn(wide(oldSecret), wide(newSecret)); });
    return result != 0;
}

void SMIMESettleKeySecretBeforeUse(const QString &currentSecret)
{
    // Only keys of the user's own store can have a staged form: without that folder nothing is owed.
    const QString root = GetMailRootFolder();
    if (root.isEmpty() || !QFileInfo(QDir(root).filePath(QStringLiteral("Certificates/own"))).isDir())
        return;
    QMutexLocker lock(&g_settleLock);
    g_settleSecret = currentSecret;
    g_settleOwed = true;
}

void SMIMESettleOwedKeySecret()
{
    settleOwedKeySecret();
}

void SMIMESettleKeySecret(const QString &currentSecret)
{
    withExport<void (*)(WStr)>(vist(), "CertSettleSecret", [&](auto fn) { fn(wide(currentSecret)); });
}

QString GetNetVersions()
{
    QString result;
    withExport<WStr (*)()>(vist(), "GetNetVersion", [&](auto fn) { result = copyText(fn()); });
    return result;
}

int SharpGeneratePdfFile(const QString &html, const QString &pdfFile)
{
    int result = 0;
    withExport<int (*)(WStr, WStr)>(vist(), "GeneratePdfFile",
                                    [&](auto fn) { result = fn(wide(html), wide(pdfFile)); });
    return result;
}

bool IdleLibraryLoaded()
{
    QMutexLocker lock(&g_idleLock);
    return g_idleLibrary != nullptr;
}

bool ImapIdleInit(const QString &files)
{
    const QString path = IdleLibraryPath();
    QMutexLocker lock(&g_idleLock);
    if (g_idleEnded)
        return false;
    if (!g_idleLibrary) {
        if (!QFileInfo(path).isFile())
            return false;
        // Loaded for the rest of the run; at its end ImapIdleDone9 ends the connections (the mapping
        // stays, as for every companion call).
        g_idleLibrary = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!g_idleLibrary)
            return false;
    }
    auto fn = reinterpret_cast<int (*)(WStr, int, int)>(::dlsym(g_idleLibrary, "ImapIdleInit9"));
    if (!fn)
        return false;
    try {
        fn(wide(files), 0, 0);
    } catch (...) {
    }
    return true;
}

void AllowImapIdleStart()
{
    QMutexLocker lock(&g_idleLock);
    g_idleEnded = false;
}

bool ImapIdleEnding()
{
    QMutexLocker lock(&g_idleLock);
    return g_idleEnded;
}

void UnloadIdleLibrary()
{
    void *library = nullptr;
    {
        QMutexLocker lock(&g_idleLock);
        g_idleEnded = true; // a start still under way must not open connections after this
        library = std::exchange(g_idleLibrary, nullptr);
    }
    if (!library)
        return;
    // The library's threads live until ImapIdleDone9 has joined them; a running std::thread destroyed at
    // exit would abort the program. A connection thread may be waiting in a sent notice for this thread,
    // so the end runs beside it while messages keep flowing (the notice handler drops them by now).
    if (auto done = reinterpret_cast<void (*)()>(::dlsym(library, "ImapIdleDone9"))) {
        std::atomic<bool> finished{false};
        std::thread stopper([&] {
            try {
                done();
            } catch (...) {
            }
            finished = true;
        });
        Platform::waitWithMessages([&finished] { return finished.load(); }, -1);
        stopper.join();
    }
    ::dlclose(library);
}
