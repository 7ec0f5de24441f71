#pragma once
// Shared pieces of the message assembly tests: a mail folder of its own, picture and secret files,
// and Python's email package (policy.default) as the outside reader of what was built.
#include "support/TestTime.h"
#include "message/compose/EditorStore.h"
#include "message/compose/MailDocument.h"
#include "platform/WindowMessages.h"
#include "transport/SharpHandOver.h"
#include "store/MailRootFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace compose_fixtures {

// A 1x1 PNG.
inline QByteArray tinyPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

// strace attached to this process (all threads, descriptors named), writing the calls given to a log.
// attached() is false where no strace can attach (why() says so); stop() detaches and leaves the log whole.
class ProcessTrace
{
public:
    ProcessTrace(const QString &log, const QString &calls)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
            m_said = "no strace here";
            return;
        }
        m_strace.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-e"),
                                                  QStringLiteral("trace=") + calls, QStringLiteral("-o"), log, QStringLiteral("-p"),
                                                  QString::number(QCoreApplication::applicationPid())});
        m_attached = waitScaled(
            [&] {
                m_said += m_strace.readAllStandardError();
                return m_said.contains("attached") || m_strace.state() == QProcess::NotRunning;
            },
            20000, QStringLiteral("strace attached to the test"));
        m_attached = m_attached && m_strace.state() != QProcess::NotRunning;
    }
    ~ProcessTrace() { stop(); }
    bool attached() const { return m_attached; }
    QByteArray why() const { return m_said; }
    bool stop()
    {
        if (m_strace.state() == QProcess::NotRunning)
            return true;
        m_strace.terminate();
        return finishProcess(m_strace, QStringLiteral("strace detaching"), 20000);
    }

private:
    QProcess m_strace;
    QByteArray m_said;
    bool m_attached = false;
};

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// Reads one message with Python's email package and reports it as JSON: the part tree, every text
// part's charset and decoded content, the decoded header values, attachments (name, bytes as latin-1),
// whether every cid: of the HTML has its part, the names inside ZIP attachments, and all decoded
// payloads joined (for looking for bytes that must not be there).
inline const char *kPythonReader = R"PY(
import sys, json, email, email.policy, re, io, zipfile, codecs
raw = sys.stdin.buffer.read()
m = email.message_from_bytes(raw, policy=email.policy.default)
def tree(p):
    if p.is_multipart():
        return p.get_content_type() + "[" + ",".join(tree(c) for c in p.iter_parts()) + "]"
    return p.get_content_type()
texts, atts, cids, payloads, zips = [], [], [], [], []
html_all = ""
for p in m.walk():
    if p.is_multipart():
        continue
    data = p.get_payload(decode=True) or b""
    payloads.append(data.decode("latin-1"))
    if p.get_content_maintype() == "text" and p.get_filename() is None:
        cs = p.get_content_charset() or "us-ascii"
        py = {"windows-874": "cp874"}.get(cs.lower(), cs)
        texts.append({"type": p.get_content_type(), "charset": cs, "text": data.decode(py),
                      "cte": str(p.get("Content-Transfer-Encoding", ""))})
        if p.get_content_type() == "text/html":
            html_all += data.decode(py)
    else:
        atts.append({"name": p.get_filename() or "", "type": p.get_content_type(),
                     "disp": p.get_content_disposition() or "", "cid": (p["Content-ID"] or "").strip("<> "),
                     "size": len(data)})
        if p.get_content_type() == "application/zip":
            zips.append(sorted(zipfile.ZipFile(io.BytesIO(data)).namelist()))
refs = re.findall(r'cid:([^"\'\s>]+)', html_all)
cid_ok = all(any(a["cid"] == r for a in atts) for r in refs)
lines = raw.split(b"\r\n")
print(json.dumps({"tree": tree(m), "subject": str(m["subject"] or ""), "from": str(m["from"] or ""),
  "to": str(m["to"] or ""), "cc": str(m["cc"] or ""), "bcc": str(m["bcc"]) if m["bcc"] is not None else None,
  "msgid": str(m["message-id"] or ""), "date": str(m["date"] or ""), "texts": texts, "atts": atts,
  "cidrefs": len(refs), "cidok": cid_ok, "zips": zips, "payloads": "\n".join(payloads),
  "maxline": max(len(l) for l in lines), "barelf": b"\n" in raw.replace(b"\r\n", b""),
  "defects": [type(d).__name__ for p in m.walk() for d in p.defects],
  "headers": [k for k in m.keys()]}))
)PY";

inline QJsonObject readWithPython(const QByteArray &message, QString *err = nullptr)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPythonReader)});
    py.write(message);
    py.closeWriteChannel();
    finishProcess(py, {}, 20000);
    if (err)
        *err = QString::fromUtf8(py.readAllStandardError());
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// A stand-in editor window that hands the sending library's results to the store under test.
struct SendResultWindow {
    Platform::WindowHandle handle = 0;
    TEditorStore *store = nullptr;
    QList<TSendReplyAction> actions;

    void open()
    {
        handle = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_COPYDATA && m.code() == kReplyWriteSend && store) {
                    actions.append(store->HandleSendResult(int(m.wParam), m.bytes()));
                    return 1;
                }
                return 0;
            },
            QStringLiteral("TfmMainWrite7"));
    }
    void close()
    {
        Platform::unregisterWindow(handle);
        handle = 0;
    }
};

} // namespace compose_fixtures
