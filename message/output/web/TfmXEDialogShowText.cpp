/*
 * Shows raw text in a window of its own with find, print, save, link opening and a blacklist check
 * of the header lines. The Show functions create a window, fill it through setContent and then fix
 * with setReadOnly whether it can be edited; the window deletes itself when closed. Loaded bytes
 * stay in m_original, and SaveToFile writes them back as long as the editor's modified flag is
 * clear. The blacklist check runs on a worker thread and returns through a watcher, while
 * ShowDownloadedHistory fetches its text first and opens the window when it has arrived.
 */
#include "message/output/web/TfmXEDialogShowText.h"

#include "core/FindDialog.h"

#include "core/Protocol.h"
#include "core/RichEditEx.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/output/OutputSettings.h"
#include "message/output/PrintPage.h"
#include "message/output/RawText.h"
#include "message/output/web/PrintJob.h"
#include "platform/IniFile.h"
#include "platform/web/WebView.h"
#include "transport/OnlineState.h"
#include "transport/XEDialogResolveIpOrName.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString kSizeSection = QStringLiteral("TfmXEDialogShowText");

// FormSize9.ini of the mail folder; empty while no user's folder is set (never a guess in the program
// folder, which would make a mail folder there).
QString formSizeFile()
{
    if (CurrentUser.isEmpty() || UserBaseFolder.isEmpty())
        return {};
    return GetMailFilePath(QStringLiteral("FormSize9.ini"));
}

} // namespace

// A caller must not keep the pointer past the close, because WA_DeleteOnClose frees the window;
// the stored size and position are read here and written in closeEvent.
TfmXEDialogShowText::TfmXEDialogShowText(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfmXEDialogShowText"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Rohmail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    MemoRaw = new QTextEdit(this);
    MemoRaw->setObjectName(QStringLiteral("MemoRaw"));
    MemoRaw->setAcceptRichText(false);
    MemoRaw->setLineWrapMode(QTextEdit::NoWrap);
    MemoRaw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoRaw->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Lucida Console"), 10);
    font.setStyleHint(QFont::Monospace);
    MemoRaw->setFont(font);
    // Mouse events of a QTextEdit arrive at its viewport, so the filter for link clicks goes there
    // and not on MemoRaw itself.
    MemoRaw->viewport()->installEventFilter(this);
    layout->addWidget(MemoRaw);
    buildActions();
    resize(760, 560);
    const QString sizes = formSizeFile();
    if (!sizes.isEmpty() && QFile::exists(sizes)) {
        const Platform::IniFile ini(sizes);
        if (ini.valueExists(kSizeSection, QStringLiteral("Width"))) {
            const QRect stored(ini.readInteger(kSizeSection, QStringLiteral("Left")),
                               ini.readInteger(kSizeSection, QStringLiteral("Top")),
                               qMax(300, ini.readInteger(kSizeSection, QStringLiteral("Width"))),
                               qMax(200, ini.readInteger(kSizeSection, QStringLiteral("Height"))));
            const QScreen *screen = QGuiApplication::primaryScreen();
            // The position counts only if the window would touch the primary screen; a stored Left
            // of 2500 on a screen 1920 wide keeps the size and leaves placing to the system.
            if (screen && screen->availableGeometry().intersects(stored))
                setGeometry(stored);
            else
                resize(stored.size());
        }
    }
}

void TfmXEDialogShowText::closeEvent(QCloseEvent *event)
{
    const QString sizes = formSizeFile();
    if (!sizes.isEmpty()) {
        Platform::IniFile ini(sizes);
        // geometry leaves out the window frame and so matches the setGeometry that reads it back;
        // with the frame included the window would move at every opening.
        const QRect g = geometry();
        ini.writeInteger(kSizeSection, QStringLiteral("Left"), g.x());
        ini.writeInteger(kSizeSection, QStringLiteral("Top"), g.y());
        ini.writeInteger(kSizeSection, QStringLiteral("Width"), g.width());
        ini.writeInteger(kSizeSection, QStringLiteral("Height"), g.height());
        ini.updateFile();
    }
    QWidget::closeEvent(event);
}

TfmXEDialogShowText::~TfmXEDialogShowText()
{
    if (m_blacklistWatcher)
        m_blacklistWatcher->disconnect(this);
}

void TfmXEDialogShowText::buildActions()
{
    PopupMenu = new QMenu(this);
    // Every action made here goes into the context menu; the six editing ones stay there only, the
    // other eight also get a place on the toolbar.
    auto add = [this](const QString &name, const QString &caption, auto slot) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        PopupMenu->addAction(a);
        return a;
    };
    add(QStringLiteral("aUndo"), QStringLiteral("Rückgängig"), [this] { MemoRaw->undo(); });
    add(QStringLiteral("aCut"), QStringLiteral("Ausschneiden"), [this] { MemoRaw->cut(); });
    add(QStringLiteral("aCopy"), QStringLiteral("Kopieren"), [this] { MemoRaw->copy(); });
    add(QStringLiteral("aPaste"), QStringLiteral("Einfügen"), [this] { MemoRaw->paste(); });
    add(QStringLiteral("aDelete"), QStringLiteral("Löschen"), [this] { MemoRaw->textCursor().removeSelectedText(); });
    add(QStringLiteral("aSelectAll"), QStringLiteral("Alles markieren"), [this] { MemoRaw->selectAll(); });
    PopupMenu->addSeparator();
    // triggered passes the checked state, which changes only because the action is made checkable;
    // otherwise on would stay false.
    aWordWrap = add(QStringLiteral("aWordWrap"), QStringLiteral("Zeilenumbruch"), [this](bool on) {
        MemoRaw->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    });
    aWordWrap->setCheckable(true);
    aFind = add(QStringLiteral("aFind"), QStringLiteral("Suchen..."), [this] { find(); });
    aPrint = add(QStringLiteral("aPrint"), QStringLiteral("Drucken"), [this] { print(false); });
    aPreview = add(QStringLiteral("aPreview"), QStringLiteral("Vorschau"), [this] { print(true); });
    aSaveAs = add(QStringLiteral("aSaveAs"), QStringLiteral("Speichern unter..."), [this] { saveAs(); });
    aClear = add(QStringLiteral("aClear"), QStringLiteral("Text leeren"), [this] { ClearText(); });
    aDnsQuery = add(QStringLiteral("aDnsQuery"), QStringLiteral("DNS-Abfrage"), [this] { dnsQuery(); });
    aBlacklist = add(QStringLiteral("aBlacklist"), QStringLiteral("Blacklist prüfen"), [this] { CheckBlacklist(); });
    for (QAction *a : {aWordWrap, aFind, aPrint, aPreview, aSaveAs, aClear, aDnsQuery, aBlacklist})
        ToolBar->addAction(a);
    MemoRaw->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MemoRaw, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(MemoRaw->mapToGlobal(pos)); });
    aClear->setVisible(false);
}

void TfmXEDialogShowText::setContent(const QString &text, const QByteArray &original, const QString &fileName,
                                     bool clearable)
{
    MemoRaw->setPlainText(text);
    m_original = original;
    // Null and empty differ: a null array means there are no original bytes, an empty one is an
    // original of length zero.
    m_hasOriginal = !original.isNull();
    m_fileName = fileName;
    m_clearable = clearable;
    // From here the flag records edits by the user; SaveToFile depends on it to choose between
    // m_original and the editor's text.
    MemoRaw->document()->setModified(false);
    // The read-only state stays; the call recomputes whether aClear shows, since file name and
    // clearable have just changed.
    setReadOnly(MemoRaw->isReadOnly());
}

void TfmXEDialogShowText::setReadOnly(bool readOnly)
{
    MemoRaw->setReadOnly(readOnly);
    MemoRaw->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::TextEditorInteraction);
    aClear->setVisible(!readOnly && m_clearable && !m_fileName.isEmpty());
}

bool TfmXEDialogShowText::isModified() const
{
    return MemoRaw->document()->isModified();
}

// Edited text is turned back into file form: U+2400 becomes a NUL, each line feed a CR LF pair,
// and the result is written as UTF-8, so a, line feed, b makes four bytes. An existing file at
// path is truncated.
bool TfmXEDialogShowText::SaveToFile(const QString &path)
{
    // Unedited: the very bytes that were shown (NULs and lone CRs included), not the widget's lines.
    const QByteArray bytes = (m_hasOriginal && !isModified())
                                 ? m_original
                                 : MemoRaw->toPlainText().replace(QChar(0x2400), QChar(0)).replace(u'\n', QStringLiteral("\r\n")).toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        NkDlg::Msg(QStringLiteral("Die Datei konnte nicht gespeichert werden:\n") + QDir::toNativeSeparators(path),
                   MsgKind::Error, mbOK, 0, this);
        return false;
    }
    // QFile buffers what is written, so the data may reach the system only now and the result has
    // to count.
    return file.flush();
}

void TfmXEDialogShowText::saveAs()
{
    // The window would otherwise stay above the save dialog; changing a window flag hides the
    // window, hence the show after it.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    QString start = States.PathInsertText;
    if (start.isEmpty())
        start = QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("Speichern unter"), QDir(start).filePath(QStringLiteral("Tolvar-RAW.txt")),
                       QStringLiteral("Textdatei (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    LocalizeSaveDialog(&dialog);
    QString path;
    DialogQuestion question;
    question.kind = DialogQuestion::Kind::SaveFile;
    question.title = QStringLiteral("Speichern unter");
    question.text = dialog.selectedFiles().value(0);
    if (auto answer = NkDlg::askTestHook(question))
        path = answer->text;
    else if (dialog.exec() == QDialog::Accepted)
        path = dialog.selectedFiles().value(0);
    if (!path.isEmpty())
        SaveToFile(path);
}

bool TfmXEDialogShowText::ClearText()
{
    if (MemoRaw->isReadOnly() || !m_clearable || m_fileName.isEmpty())
        return false;
    QFile file(m_fileName);
    // Opening with Truncate already empties the file; nothing is written afterwards.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        NkDlg::Msg(QStringLiteral("Die Datei konnte nicht geleert werden:\n") + QDir::toNativeSeparators(m_fileName),
                   MsgKind::Error, mbOK, 0, this);
        return false;
    }
    file.close();
    MemoRaw->clear();
    close();
    return true;
}

void TfmXEDialogShowText::find()
{
    // Built on first use and kept. m_lastFind changes only when a search is run, so text typed but
    // not searched for is gone when the dialog is opened again.
    if (!FindDialog1) {
        FindDialog1 = new TFindDialog(this);
        connect(FindDialog1, &TFindDialog::findNext, this, [this] {
            m_lastFind = FindDialog1->findText();
            RichEditFindNext(*FindDialog1, MemoRaw);
        });
    }
    FindDialog1->setFindText(m_lastFind);
    FindDialog1->show();
    FindDialog1->raise();
    FindDialog1->activateWindow();
}

void TfmXEDialogShowText::print(bool preview)
{
    PrintHtmlText(this, PlainTextToPrintHtml(MemoRaw->toPlainText()), preview);
}

void TfmXEDialogShowText::dnsQuery()
{
    const QString selected = MemoRaw->textCursor().selectedText().trimmed();
    // Only a selection that parses as an IP address goes to the clipboard; with a host name or no
    // selection its content stays.
    if (!QHostAddress(selected).isNull())
        QApplication::clipboard()->setText(selected);
    TfmXEDialogResolveIpOrName dialog(this);
    dialog.exec();
}

void TfmXEDialogShowText::CheckBlacklist(const QString &iniPath)
{
    // One check at a time: setFuture on the running watcher would drop the result still to come.
    if (m_blacklistWatcher && m_blacklistWatcher->isRunning())
        return;
    // The same services the spam settings offer: the program's list file or the built-in list.
    const QStringList zones = BlacklistZonesFromIni(iniPath);
    // Header lines, zones and time-out are taken here and copied into the lambda, because the
    // worker thread must not touch widgets or members of the window.
    const QStringList header = HeaderLinesOfText(MemoRaw->toPlainText());
    const int timeout = m_blacklistTimeout;
    if (!m_blacklistWatcher) {
        m_blacklistWatcher = new QFutureWatcher<TBlacklistResult>(this);
        // Connected once, before the first setFuture; later checks reuse the watcher, and
        // connecting again would report each result several times.
        connect(m_blacklistWatcher, &QFutureWatcherBase::finished, this, &TfmXEDialogShowText::blacklistDone);
    }
    aBlacklist->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_blacklistWatcher->setFuture(QtConcurrent::run([header, zones, timeout] {
        return CheckHeaderBlacklist(header, zones, timeout);
    }));
}

// Runs in the window's own thread through the watcher and undoes the wait cursor and the disabled
// action set by CheckBlacklist.
void TfmXEDialogShowText::blacklistDone()
{
    QApplication::restoreOverrideCursor();
    aBlacklist->setEnabled(true);
    const TBlacklistResult r = m_blacklistWatcher->result();
    m_blacklistMessage = r.message;
    if (!r.logLine.isEmpty())
        WriteLog(LogGeneral, QStringLiteral("SPAM"), r.logLine);
    emit blacklistChecked(r.message);
    NkDlg::Msg(r.message, MsgKind::Information, mbOK, 0, this);
}

bool TfmXEDialogShowText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MemoRaw->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A release that ends a selection is no click on a link. The event goes on to the editor
        // either way.
        if (me->button() == Qt::LeftButton && !MemoRaw->textCursor().hasSelection())
            openLinkAt(me->position().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

void TfmXEDialogShowText::openLinkAt(const QPoint &pos)
{
    const QTextCursor at = MemoRaw->cursorForPosition(pos);
    // The block is the whole paragraph, so a link broken over two lines by word wrap is still
    // found in one piece.
    const QString line = at.block().text();
    const int column = at.positionInBlock();
    static const QRegularExpression link(QStringLiteral("(?:https?://|mailto:)[^\\s<>\"']+"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = link.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Both ends count: a link starting at column 4 with 11 characters is hit from 4 to 15, as
        // a cursor position lies between characters and 15 is just behind the last.
        if (column >= m.capturedStart() && column <= m.capturedEnd()) {
            // The platform hands over http, https and mailto only.
            Platform::openUrlExternally(QUrl(m.captured(0), QUrl::StrictMode));
            return;
        }
    }
}

TfmXEDialogShowText *ShowTextFile(QWidget *owner, const QString &file)
{
    QFile f(file);
    // Null for a folder, a missing or an unreadable file; no window is made then.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    auto *w = new TfmXEDialogShowText(owner);
    w->setWindowTitle(file);
    // The raw bytes go along, so saving gives back the file exactly, whatever the conversion to
    // text did.
    w->setContent(RawBytesToText(bytes), bytes, file, false);
    w->setReadOnly(true);
    w->MemoRaw->moveCursor(QTextCursor::Start);
    w->show();
    return w;
}

TfmXEDialogShowText *ShowText(QWidget *owner, const QString &caption, const QString &text, bool readOnly,
                              const QString &fileName, bool clearable)
{
    auto *w = new TfmXEDialogShowText(owner);
    w->setWindowTitle(caption);
    w->setContent(text, QByteArray(), fileName, clearable);
    w->setReadOnly(readOnly);
    w->MemoRaw->moveCursor(fileName.isEmpty() ? QTextCursor::Start : QTextCursor::End);
    w->show();
    return w;
}

TfmXEDialogShowText *ShowTextStream(QWidget *owner, const QString &caption, const QByteArray &bytes)
{
    auto *w = new TfmXEDialogShowText(owner);
    w->setWindowTitle(caption);
    // A null array is replaced by an empty one so that setContent takes it as an original.
    w->setContent(RawBytesToText(bytes), bytes.isNull() ? QByteArray("") : bytes, QString(), false);
    w->setReadOnly(false);
    w->MemoRaw->moveCursor(QTextCursor::Start);
    w->show();
    return w;
}

void ShowDownloadedHistory(const QString &address)
{
    ShowDownloadedHistory(address, OutputInstallationSetting(QStringLiteral("HistoryUser")),
                          OutputInstallationSetting(QStringLiteral("HistoryPassword")));
}

void ShowDownloadedHistory(const QString &address, const QString &user, const QString &password)
{
    if (!IsOnline(false))
        return;
    // Owned by qApp because no window exists yet; each outcome deletes the object, and a failure
    // opens no window.
    auto *download = new TTextDownload(qApp);
    download->setLimits(30000, 4 * 1024 * 1024);
    QObject::connect(download, &TTextDownload::finished, download, [download](const QByteArray &body) {
        ShowTextStream(nullptr, QStringLiteral("History"), body);
        download->deleteLater();
    });
    QObject::connect(download, &TTextDownload::failed, download, [download] { download->deleteLater(); });
    download->start(QUrl(address), user, password);
}
