/*
 * Runs a small progress window that is driven by copy-data messages and reports the fetched paths
 * to the latest sender. onCopyData() stores language, list, folder and proxy; the start message
 * posts serveIdle(), which calls startRun() when WebCopy is idle. WebCopy's signals then fill the
 * list row by row, with m_statusText carrying the text from onFileStarted() or onError() to
 * onFileDone(). A run without errors closes and so destroys the window, and the destructor sends
 * the report; after an error the window waits for the user to close it.
 */
#include "pendrel/uWebCopyMain.h"

#include "pendrel/MultiLanguage.h"
#include "platform/CodePage.h"
#include "platform/LocalIpc.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Pendrel {

namespace {

// Rows as high as their texts need within their columns' widths: an error text longer than the status
// column is shown whole, on as many lines as it takes.
class WrappingRows : public QStyledItemDelegate
{
public:
    explicit WrappingRows(QTreeWidget *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QStyle *style = m_view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, m_view) + 1;
        // The text gets the column less a margin on both sides: a column of 90 with a margin of 3
        // leaves 84, and an icon takes its own width and two more margins. Three lines of 15
        // pixels then need 45 + 6 = 51. The result can only raise the default height.
        int width = m_view->columnWidth(index.column()) - 2 * margin;
        if (!opt.icon.isNull())
            width -= opt.decorationSize.width() + 2 * margin;
        if (width > 0 && !opt.text.isEmpty()) {
            const QRect text = opt.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, opt.text);
            size.setHeight(qMax(size.height(), text.height() + 2 * margin));
        }
        return size;
    }

private:
    QTreeWidget *m_view;
};

} // namespace

// The part before the dot is an object name, set in WebCopy's constructor for WC and in the
// window's constructor for the others; the part behind it is a property. Renaming an object there
// leaves its lines without effect.
QStringList webCopyScript()
{
    return {
        QStringLiteral("[english]"),
        QStringLiteral("WC.DlgCancel='Cancel'"),
        QStringLiteral("WC.DlgClose='Close'"),
        QStringLiteral("WC.DlgCompleted='completed'"),
        QStringLiteral("WC.DlgCopying='Copying'"),
        QStringLiteral("WC.DlgFileLabel='File :'"),
        QStringLiteral("WC.DlgFileOfLabel='of'"),
        QStringLiteral("WC.DlgFromServerLabel='from'"),
        QStringLiteral("WC.DlgOpenFile='Open file'"),
        QStringLiteral("WC.DlgOpenFolder='Open folder'"),
        QStringLiteral("WC.DlgProgressLabel='Progress :'"),
        QStringLiteral("WC.DlgRateLabel='Transfer rate :'"),
        QStringLiteral("WC.DlgTimeLabel='Estimated time left :'"),
        QStringLiteral("WC.DlgToServerLabel='to'"),
        QStringLiteral("aCancel.caption='Cancel'"),
        QStringLiteral("aClose.caption='Close'"),
        QStringLiteral("Statuslabel.caption='successful'"),
        QStringLiteral("[german]"),
        QStringLiteral("WC.DlgCancel='Abbrechen'"),
        QStringLiteral("WC.DlgClose='Schliessen'"),
        QStringLiteral("WC.DlgCompleted='fertiggestellt'"),
        QStringLiteral("WC.DlgCopying='Kopiere'"),
        QStringLiteral("WC.DlgFileLabel='Datei :'"),
        QStringLiteral("WC.DlgFileOfLabel='von'"),
        QStringLiteral("WC.DlgFromServerLabel='von'"),
        QStringLiteral("WC.DlgOpenFile='Datei öffnen'"),
        QStringLiteral("WC.DlgOpenFolder='Ordner öffnen'"),
        QStringLiteral("WC.DlgProgressLabel='Fortschritt :'"),
        QStringLiteral("WC.DlgRateLabel='Transferrate :'"),
        QStringLiteral("WC.DlgTimeLabel='vorraussichtliche Restzeit :'"),
        QStringLiteral("WC.DlgToServerLabel='zu'"),
        QStringLiteral("aCancel.caption='Abbrechen'"),
        QStringLiteral("aClose.caption='Schliessen'"),
        QStringLiteral("Statuslabel.caption='erfolgreich'"),
    };
}

// The units are decimal: 999 gives 999 bytes, 1500 gives 1.50 Kb and 2500000 gives 2.50 Mb, with
// the decimal sign of the default locale.
QString formatSize(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1000000)
        return locale.toString(double(bytes) / 1000.0, 'f', 2) + QStringLiteral(" Kb");
    return locale.toString(double(bytes) / 1000000.0, 'f', 2) + QStringLiteral(" Mb");
}

// Each path ends with CR LF and a single NUL follows the last one; an empty list gives just the
// NUL.
QByteArray TfmWebCopyMain::reportData(const QStringList &paths)
{
    QByteArray out;
    for (const QString &path : paths)
        out += Platform::toAnsi(path) + "\r\n";
    out += '\0';
    return out;
}

TfmWebCopyMain::TfmWebCopyMain(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmWebCopyMain"));
    // Closing the window therefore also sends the report, which is the destructor's work.
    setAttribute(Qt::WA_DeleteOnClose);

    m_wc = new WebCopy(this);
    m_fileLbl = new QLabel(this);
    m_fileLbl->setObjectName(QStringLiteral("FFileLbl"));
    m_sizeLbl = new QLabel(this);
    m_sizeLbl->setObjectName(QStringLiteral("FSizeLbl"));
    m_rateLbl = new QLabel(this);
    m_rateLbl->setObjectName(QStringLiteral("FRateLbl"));
    // Stays hidden: it only holds the success word, which the language script can change and
    // onFileStarted() reads.
    m_statusLabel = new QLabel(QStringLiteral("successful"), this);
    m_statusLabel->setObjectName(QStringLiteral("Statuslabel"));
    m_statusLabel->hide();
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("AdvSPB"));
    m_bar->setTextVisible(false);
    // A busy bar in place of the animation clip.
    m_anim = new QProgressBar(this);
    m_anim->setObjectName(QStringLiteral("Anim"));
    m_anim->setTextVisible(false);
    m_anim->setRange(0, 0);
    m_anim->setMaximumHeight(8);
    m_lv = new QTreeWidget(this);
    m_lv->setObjectName(QStringLiteral("LV"));
    m_lv->setRootIsDecorated(false);
    m_lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lv->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Status")});
    m_lv->setColumnWidth(0, 200);
    m_lv->setColumnWidth(1, 90);
    // An error text is longer than its column: the row grows to show it whole, in the width the
    // status column has up to the list's edge.
    m_lv->setWordWrap(true);
    m_lv->setTextElideMode(Qt::ElideNone);
    m_lv->setUniformRowHeights(false);
    m_lv->header()->setStretchLastSection(true);
    m_lv->setItemDelegate(new WrappingRows(m_lv));
    // A column that changes its width changes the rows' heights.
    connect(m_lv->header(), &QHeaderView::sectionResized, m_lv, [this] { m_lv->doItemsLayout(); });
    m_cancel = new QAction(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("aCancel"));
    m_close = new QAction(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("aClose"));
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("AdvGlowButton1"));
    m_button->setFixedSize(120, 32);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_bound)
            m_bound->trigger();
    });
    connect(m_cancel, &QAction::triggered, m_wc, &WebCopy::cancel);
    connect(m_close, &QAction::triggered, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_anim);
    layout->addWidget(m_fileLbl);
    layout->addWidget(m_sizeLbl);
    layout->addWidget(m_rateLbl);
    layout->addWidget(m_bar);
    layout->addWidget(m_lv);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);
    layout->addLayout(buttons);
    layout->addWidget(m_statusLabel);
    setFixedSize(360, 300);

    m_lngSync = new TMultilanguageSync(this);
    m_lng = new TMultilanguage(this);
    m_lng->setScript(webCopyScript());

    connect(m_wc, &WebCopy::fileStarted, this, &TfmWebCopyMain::onFileStarted);
    connect(m_wc, &WebCopy::progress, this, &TfmWebCopyMain::onProgress);
    connect(m_wc, &WebCopy::error, this, &TfmWebCopyMain::onError);
    connect(m_wc, &WebCopy::fileDone, this, &TfmWebCopyMain::onFileDone);
    connect(m_wc, &WebCopy::copyDone, this, &TfmWebCopyMain::onCopyDone);

    setWindowTitle(m_wc->DlgCaption + QStringLiteral(" ..."));
    m_anim->hide();
    m_bar->hide();
    m_bar->setValue(0);
    bindButton(m_cancel);
    // A translation changes the texts of both actions. The button takes over a new text only from
    // the action bound to it, so the other one cannot overwrite its caption.
    for (QAction *action : {m_cancel, m_close}) {
        connect(action, &QAction::changed, m_button, [this, action] {
            if (m_bound == action)
                m_button->setText(action->text());
        });
    }

    m_reporter = [](quintptr sender, const QByteArray &report) {
        Platform::sendCopyDataToInstance(ReportWindowClass, ReportCode, sender, report);
    };
    // Registered last, since from here on a message may reach the handler, which needs the members
    // built above.
    m_handle = Platform::registerWindow(
        this,
        [this](const Platform::Message &message) -> Platform::MessageResult {
            if (message.id != Platform::WM_COPYDATA || !message.copyData())
                return 0;
            return onCopyData(message.wParam, message.copyData()->code, message.copyData()->data);
        },
        WindowClass);
}

TfmWebCopyMain::~TfmWebCopyMain()
{
    // The order matters: first no more messages, then no signals into a half destroyed window,
    // then the engine goes, and the report is sent last. m_sender is 0 until a message has come;
    // with a sender but no fetched file the report is still sent, with an empty list.
    Platform::unregisterWindow(m_handle);
    m_wc->disconnect(this);
    delete m_wc; // stops a file in progress and removes its partial file
    if (m_sender != 0 && m_reporter)
        m_reporter(m_sender, reportData(m_results));
}

Platform::MessageResult TfmWebCopyMain::onCopyData(quintptr sender, quintptr code, const QByteArray &data)
{
    m_sender = sender;
    const qsizetype end = data.indexOf('\0');
    const QString text = Platform::fromAnsi(end < 0 ? data : data.left(end));
    // Only the low seven bits select the command, so 0x85 acts like 5. An unknown command changes
    // nothing but the sender and still returns 1.
    switch (code & 0x7F) {
    case 0: {
        bool ok = false;
        const int style = text.trimmed().toInt(&ok);
        m_style = ok ? style : 0;
        break;
    }
    case 1:
        m_lng->setLanguage(text);
        break;
    case 2:
        // The items take m_target as it is now, so the folder message has to come before the list;
        // a later one affects only lists sent after it. Without a folder WebCopy refuses the
        // items. A run in progress keeps its own copy of the list.
        m_wc->items.clear();
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
            if (!line.trimmed().isEmpty())
                m_wc->items.append({line.trimmed(), m_target});
        }
        break;
    case 3: {
        // Keeps the text up to and including the last separator: /home/u/dl/a.zip gives
        // /home/u/dl/. Without a separator cut is -1 and the folder becomes empty.
        qsizetype cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
#ifdef Q_OS_WIN
        cut = std::max(cut, text.lastIndexOf(u':'));
#endif
        m_target = text.left(cut + 1);
        break;
    }
    case 4: {
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        if (lines.size() > 0 && !lines[0].isEmpty())
            m_wc->proxy = lines[0];
        if (lines.size() > 2 && !lines[2].isEmpty())
            m_wc->proxyUser = lines[2];
        if (lines.size() > 3 && !lines[3].isEmpty())
            m_wc->proxyPassword = lines[3];
        break;
    }
    case 5:
        m_start = true;
        // Posted rather than called, so the message handler returns before the window opens and
        // the run begins.
        QTimer::singleShot(0, this, &TfmWebCopyMain::serveIdle);
        break;
    default:
        break;
    }
    return 1;
}

// Several starts before the timer fires make one run, as startRun() clears m_start. During a run
// m_start stays set for onCopyDone() to find.
void TfmWebCopyMain::serveIdle()
{
    if (m_start && !m_wc->isRunning())
        startRun();
}

void TfmWebCopyMain::startRun()
{
    m_start = false;
    m_error = false;
    m_results.clear();
    m_lv->clear();
    m_fileLbl->setVisible(m_wc->ShowFileName);
    m_anim->show();
    m_bar->setValue(0);
    m_bar->show();
    bindButton(m_cancel);
    m_button->show();
    // Changing a window flag hides the window in Qt, so show() has to come after it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Comes last because execute() emits its first signals before it returns; with an empty list
    // that includes copyDone, which closes the window.
    m_wc->execute();
}

void TfmWebCopyMain::onFileStarted(int index)
{
    m_progressEvents = 0;
    const QList<WebCopyItem> &items = m_wc->runItems();
    const QString url = items.value(index).url;
    QString name = fileNameFromUrl(url);
    if (name.isEmpty())
        name = url;
    auto *row = new QTreeWidgetItem(m_lv, {name, QString()});
    // -1 marks a row without a result; onFileDone() sets 0 for fetched and 1 for failed, and a
    // cancelled row keeps -1.
    row->setData(0, ImageRole, -1);
    m_row = m_lv->indexOfTopLevelItem(row);
    m_statusText = m_statusLabel->text();

    QString line = QStringLiteral("%1 %2 %3 : ").arg(index + 1).arg(m_wc->DlgFileOfLabel).arg(items.size());
    // The arg() with several texts fills the places in one pass, so a percent sign in a file name
    // is not taken for a placeholder. The second of five files reads: File : 2 of 5 : a.zip from
    // host.
    if (m_wc->ShowServer)
        line = QStringLiteral("%1 %2%3 %4 %5").arg(m_wc->DlgFileLabel, line, name, m_wc->DlgFromServerLabel,
                                                    hostFromUrl(url));
    else
        line = QStringLiteral("%1 %2%3").arg(m_wc->DlgFileLabel, line, name);
    m_fileLbl->setText(line);
}

void TfmWebCopyMain::onProgress(qint64 done, qint64 total)
{
    // Shows events 0, 10, 20 and so on; the counter restarts with each file, so its first event is
    // shown.
    if (m_progressEvents++ % 10 != 0)
        return;
    // The bar counts in KB so that files above 2 GB fit its int range.
    const qint64 shownTotal = total > 0 ? total : done;
    // 5000000 bytes give 4882 + 1 = 4883. The added 1 keeps the maximum above 0, as a range of 0
    // to 0 would turn the bar into a busy indicator. With an unknown total the maximum follows
    // done and the bar looks nearly full.
    m_bar->setMaximum(int(shownTotal / 1024) + 1);
    m_bar->setValue(int(done / 1024));
    m_sizeLbl->setText(QStringLiteral("%1 %2 %3 %4")
                           .arg(m_wc->DlgProgressLabel, formatSize(done), m_wc->DlgFileOfLabel,
                                total > 0 ? formatSize(total) : QStringLiteral("?")));
    if (m_wc->ShowCompletion && total > 0)
        setWindowTitle(QStringLiteral("%1 : %2% %3").arg(m_wc->DlgDownloading).arg(done * 100 / total).arg(m_wc->DlgCompleted));
}

void TfmWebCopyMain::onError(int, const QString &text)
{
    // Stays set until the next run, so one failed file is enough to keep the window open in
    // onCopyDone().
    m_error = true;
    m_statusText = text;
    m_bar->setValue(0);
}

void TfmWebCopyMain::onFileDone(int, WebCopy::Outcome outcome, const QString &path)
{
    if (QTreeWidgetItem *row = m_lv->topLevelItem(m_row)) {
        if (outcome == WebCopy::Outcome::Fetched) {
            row->setText(1, m_statusText);
            row->setIcon(0, style()->standardIcon(QStyle::SP_DialogApplyButton));
            row->setData(0, ImageRole, 0);
            m_results << path;
        } else if (outcome == WebCopy::Outcome::Failed) {
            row->setText(1, m_statusText);
            row->setToolTip(1, m_statusText);
            row->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxCritical));
            row->setData(0, ImageRole, 1);
        }
    }
    m_sizeLbl->clear();
    // The caption's share of a file that did not arrive is no longer true.
    if (outcome != WebCopy::Outcome::Fetched)
        setWindowTitle(m_wc->DlgCaption + QStringLiteral(" ..."));
}

void TfmWebCopyMain::onCopyDone()
{
    m_anim->hide();
    // The window is already closing and its cancel() led here, so no second close() is made.
    if (m_closing)
        return;
    if (m_error) {
        bindButton(m_close);
        // A start that came during the run is served now.
        if (m_start)
            QTimer::singleShot(0, this, &TfmWebCopyMain::serveIdle);
        return;
    }
    close();
}

void TfmWebCopyMain::bindButton(QAction *action)
{
    m_bound = action;
    m_button->setText(action->text());
}

void TfmWebCopyMain::closeEvent(QCloseEvent *event)
{
    // Set before cancel(), which can run through to onCopyDone() before it returns.
    m_closing = true;
    m_wc->cancel();
    event->accept();
}

} // namespace Pendrel
