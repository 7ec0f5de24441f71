#pragma once
// The download helper's one window: hidden until another process of the user has sent the list, the
// folder and the start command as copy-data messages; then it downloads, shows one row per file, and
// when it is destroyed reports the paths it wrote to the mail client's main window.
#include "pendrel/WebCopy.h"
#include "platform/WindowMessages.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace Pendrel {

class TMultilanguage;
class TMultilanguageSync;

inline constexpr quintptr ReportCode = 6;
inline const QString ReportWindowClass = QStringLiteral("TfmBrisel");
inline const QString WindowClass = QStringLiteral("TfmWebCopyMain");

// The language script compiled into the program.
QStringList webCopyScript();
// Byte counts as the size line shows them: "999 bytes", "1.50 Kb", "2.50 Mb".
QString formatSize(qint64 bytes);

class TfmWebCopyMain : public QWidget
{
    Q_OBJECT
public:
    // Report: receives the sender handle and the report's bytes; by default they go to the local
    // socket of "TfmBrisel" and are dropped when no one listens there.
    using Reporter = std::function<void(quintptr sender, const QByteArray &report)>;

    explicit TfmWebCopyMain(QWidget *parent = nullptr);
    ~TfmWebCopyMain() override;

    void setReporter(Reporter reporter) { m_reporter = std::move(reporter); }
    Platform::WindowHandle handle() const { return m_handle; }

    // One copy-data command; the result is 1 whatever the command.
    Platform::MessageResult onCopyData(quintptr sender, quintptr code, const QByteArray &data);

    WebCopy *webCopy() const { return m_wc; }
    QString targetFolder() const { return m_target; }
    QStringList resultList() const { return m_results; }
    bool hasError() const { return m_error; }
    bool isRunning() const { return m_wc->isRunning(); }
    int styleNumber() const { return m_style; }
    // The image of a list row: 0 fetched, 1 failed, -1 none.
    static constexpr int ImageRole = Qt::UserRole + 1;

    // The report's bytes: each path and CR LF, 8-bit, zero-terminated.
    static QByteArray reportData(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void serveIdle();
    void startRun();
    void onFileStarted(int index);
    void onProgress(qint64 done, qint64 total);
    void onError(int code, const QString &text);
    void onFileDone(int index, WebCopy::Outcome outcome, const QString &path);
    void onCopyDone();
    void bindButton(QAction *action);

    WebCopy *m_wc;
    TMultilanguage *m_lng;
    TMultilanguageSync *m_lngSync;
    QLabel *m_fileLbl;
    QLabel *m_sizeLbl;
    QLabel *m_rateLbl;
    QLabel *m_statusLabel;
    QProgressBar *m_bar;
    QProgressBar *m_anim;
    QTreeWidget *m_lv;
    QPushButton *m_button;
    QAction *m_cancel;
    QAction *m_close;
    QAction *m_bound = nullptr;

    Platform::WindowHandle m_handle = 0;
    Reporter m_reporter;
    QString m_target;
    QStringList m_results;
    quintptr m_sender = 0;
    bool m_start = false;
    bool m_error = false;
    bool m_closing = false;
    int m_style = 0;
    int m_progressEvents = 0;
    int m_row = -1;
    QString m_statusText;
};

} // namespace Pendrel
