/*
 * Builds and drives the browser preview: a text view and an HTML view in a tab widget, with
 * header, web-bug notice and attachment list around them. ShowSelectedMail either shows a local
 * copy or blanks the pane and starts a fetch, whose result returns as a window message and leads
 * back to it. Attachments, signature and decryption follow when the posted code 711 arrives.
 * Showing a message, notice or page raises m_generation, so late script answers for an earlier
 * page are dropped. beginLoad and setIdle bracket each load. A view's "tag" holds the Serial of
 * its message, or -1.
 */
#include "shell/preview/web/PreviewPane.h"
#include "shell/base/SearchHits.h"
#include "shell/actions/web/MessageOutput.h"

#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/GMimeInclude.h"
#include "core/MessageCipher.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/window/AttachmentActions.h"
#include "message/render/DisplayGuards.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogAttachSaveAll.h"
#include "message/render/TfmXEDialogVirus.h"
#include "message/render/web/MessageDisplay.h"
#include "platform/IniFile.h"
#include "platform/web/WebView.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "core/FolderNodes.h"
#include "shell/base/TimingLog.h"
#include "shell/preview/HeaderAddresses.h"
#include "shell/preview/ResourcePages.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"
#include "transport/OnlineState.h"
#include "transport/SmimeVerify.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"

#include <QAction>
#include <QSignalBlocker>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>

#include <algorithm>

using namespace Platform;

namespace {

// The folder of a saved file becomes where the next save dialog starts.
void rememberSaveFolder(const QString &savedFile)
{
    RememberSaveFolder(QFileInfo(savedFile).absolutePath());
    if (OptionsIni)
        OptionsIni->updateFile();
}

} // namespace

namespace {

// After this long without a report from the views the pane counts as idle again; setLoadTimeout
// can change it.
constexpr int kLoadTimeoutMs = 10000;
// The rows below a shown mailbox message fetched ahead, and how often a busy connection is asked again.
constexpr int kFetchAheadCount = 2;
// The first try comes about 30 ms after the display and each further one 30 ms later, so with 20
// tries the pane gives up after roughly 600 ms.
constexpr int kFetchAheadRetryMs = 30;
constexpr int kFetchAheadTries = 20;
// The receivers' menu stops after this many entries; the header line itself still lists every
// recipient.
constexpr int kMaxReceivers = 26;
// Pixels at 96 dpi. GetAttachMents scales it to the screen: at 144 dpi the 72 become 108.
constexpr int kAttachPanelHeight = 72;
// Index position of a message whose fetch from the server is under way.
constexpr qint32 kFetchPending = -2;
// A message whose server cannot be reached is asked for this often more before the preview gives up.
constexpr int kFetchRetries = 2;

// Target and caption both come from the mail and end up in a rich-text label, so both are escaped.
// An address that MailtoForAddress cannot use leaves the target empty, and a click on it then does
// nothing.
QString addressLink(const HeaderAddress &a)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(MailtoForAddress(a.address).toHtmlEscaped(), HeaderAddressCaption(a).toHtmlEscaped());
}

QString addressLinks(const QList<HeaderAddress> &list)
{
    QStringList links;
    for (const HeaderAddress &a : list)
        links << addressLink(a);
    return links.join(QStringLiteral(", "));
}

// Stores one option in the current user's section and calls updateFile at once. With isBool set,
// every value but 0 is written as true; without an options file nothing happens.
void writeUserOption(const QString &key, int value, bool isBool)
{
    if (!OptionsIni)
        return;
    if (isBool)
        OptionsIni->writeBool(CurrentUser, key, value != 0);
    else
        OptionsIni->writeInteger(CurrentUser, key, value);
    OptionsIni->updateFile();
}

// The question about a link of another domain, as the task dialog asks it.
int askLinkQuestion(QWidget *owner, const QString &detail)
{
    // The result is the index of the chosen answer: 0 not to open, 1 to open, 2 to open and
    // remember, and -1 after a cancel. ConfirmLinkDomain acts only on 1 and 2.
    DialogQuestion q;
    q.kind = DialogQuestion::Kind::Message;
    q.title = QStringLiteral("Link im Browser aufrufen");
    q.instruction = QStringLiteral("Diese Domain ist eine andere als die Absender-Domain");
    q.text = detail;
    // A test can answer in place of the dialog. Its text is read as the index, and text that is no
    // number gives 0, which does not open the link.
    if (const auto answer = NkDlg::askTestHook(q))
        return answer->result == mrOk ? answer->text.toInt() : -1;

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("TaskDialogLinkClick"));
    dialog.setWindowTitle(q.title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(q.instruction, &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    const char *choices[] = {"Diesen Link aus Sicherheitsgründen nicht im Internet Browser aufrufen",
                             "Diesen Link trotzdem aufrufen", "Diesen Link mit dieser Domain immer aufrufen "};
    QList<QRadioButton *> buttons;
    for (const char *c : choices) {
        buttons << new QRadioButton(QString::fromUtf8(c), &dialog);
        layout->addWidget(buttons.last());
    }
    // The refusing answer is set beforehand, so confirming without a choice does not open the
    // link.
    buttons.first()->setChecked(true);
    auto *more = new QPushButton(QStringLiteral("Weitere Informationen"), &dialog);
    more->setCheckable(true);
    auto *detailLabel = new QLabel(detail, &dialog);
    detailLabel->setWordWrap(true);
    // The detail holds the sender's domain and the link, both taken from the mail: as plain text
    // any markup in them stays visible characters.
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setVisible(false);
    QObject::connect(more, &QPushButton::toggled, detailLabel, &QLabel::setVisible);
    layout->addWidget(more, 0, Qt::AlignLeft);
    layout->addWidget(detailLabel);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The radio buttons stand in the order of the choices array, so the position of the checked
    // one is the answer.
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked())
            return i;
    return 0;
}

} // namespace

// The base class reads host.panel before the host is moved, and m_window is taken from m_host, not
// from the emptied parameter. That works as long as m_host is declared before m_window.
TPreviewPane::TPreviewPane(TPreviewHost host) : QWidget(host.panel), m_host(std::move(host)), m_window(m_host.window)
{
    setObjectName(QStringLiteral("PnlMailPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The actions come first: buildHeader gives two of them to its buttons. Their handlers touch
    // views and lists that do not exist yet, but only run once triggered.
    buildActions();
    buildHeader(this);
    buildWebBugPanel(this);
    buildViews(this);
    buildAttachPanel(this);
    column->addWidget(PHeader9);
    column->addWidget(PanelWebbug);
    column->addWidget(pctext, 1);
    column->addWidget(PanelAttach);
    // The display gets the finished views and the attachment list, so it can only be made after
    // all the build calls.
    m_display = std::make_unique<TMessageDisplay>(pctext, EWBText, EWBMSHTML, lvAttach);

    m_loadTimeout = new QTimer(this);
    m_loadTimeout->setSingleShot(true);
    m_loadTimeout->setInterval(kLoadTimeoutMs);
    // A view that never reports must not keep the list's actions off.
    connect(m_loadTimeout, &QTimer::timeout, this, [this] { setIdle(true); });
    m_fetchAhead = new QTimer(this);
    m_fetchAhead->setObjectName(QStringLiteral("fetchAhead"));
    m_fetchAhead->setSingleShot(true);
    m_fetchAhead->setInterval(kFetchAheadRetryMs);
    connect(m_fetchAhead, &QTimer::timeout, this, &TPreviewPane::fetchAhead);

    // Keys inside the views: refresh is refused, Ctrl+N writes a new mail.
    auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), this, [] {}, Qt::WidgetWithChildrenShortcut);
    refresh->setObjectName(QStringLiteral("PreviewRefreshRefused"));
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this, [this] {
        if (QAction *a = windowAction(QStringLiteral("cSend")); a && a->isEnabled())
            a->trigger();
    }, Qt::WidgetWithChildrenShortcut);

    // Brings the pane to its empty state, which needs the header's labels, the buttons and the
    // format action to exist already. The window codes are connected last, when every part their
    // handlers use is there.
    ClearPreviewHeader();
    PanelWebbug->hide();
    PanelAttach->hide();
    installHubCodes();
}

// Defined here, where TMessageDisplay is a complete type: deleting the object m_display owns needs
// that.
TPreviewPane::~TPreviewPane() = default;

// Looks only among the window's direct children, so an action of the same name that this pane owns
// is not found. Returns null when the window has none; callers have to test for it.
QAction *TPreviewPane::windowAction(const QString &name) const
{
    return m_window->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TPreviewPane::buildActions()
{
    auto make = [this](const char *name, const char *caption) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_formatAction = make("cShowAsHTMLOrPlain", "Nachricht im anderen Format anzeigen");
    connect(m_formatAction, &QAction::triggered, this, [this] {
        pctext->setCurrentIndex(pctext->currentIndex() == 0 ? 1 : 0);
        UpdateFormatButton();
    });
    m_smimeAction = make("cSMimeIcon", "Diese Nachricht ist signiert oder verschlüsselt");
    // Icon-only buttons: an action without its picture would show the caption, cut off by the header.
    m_formatAction->setIcon(EnsureDataModule()->ToolbarImages.icon(250));
    m_smimeAction->setIcon(EnsureDataModule()->ToolbarImages.icon(55));
    // Opens the first attachment with an S/MIME name. openAttachment works on the current row, so
    // the row is set first. The link on the page for encrypted messages triggers this same action.
    connect(m_smimeAction, &QAction::triggered, this, [this] {
        for (int i = 0; i < lvAttach->count(); ++i) {
            const QString name = lvAttach->item(i)->text().toLower();
            if (name == QLatin1String("smime.p7m") || name == QLatin1String("smime.p7s")) {
                lvAttach->setCurrentRow(i);
                openAttachment(true);
                return;
            }
        }
    });
    m_decryptAction = make("cDoDecryptMail", "Nachricht entschlüsseln");
    m_decryptAction->setVisible(false);
    connect(m_decryptAction, &QAction::triggered, this, [this] { CheckEncryptedAndSMime(); });
    m_imagesAction = make("cInsertImage", "Bilder anzeigen");
    m_imagesAction->setCheckable(true);
    // Set before the toggled signal is connected, so the start value neither writes the option nor
    // shows a message again.
    m_imagesAction->setChecked(States.HTMLImage);
    // The option covers the pictures a message carries; pictures from the internet stay blocked (a tick
    // beside them would read as if they were loaded).
    const QString imagesHint = QStringLiteral("Zeigt die in HTML-Nachrichten enthaltenen Bilder. Bilder aus dem Internet "
                                              "bleiben gesperrt, bis Sie \"Bilder temporär nachladen\" wählen.");
    m_imagesAction->setToolTip(imagesHint);
    m_imagesAction->setStatusTip(imagesHint);
    connect(m_imagesAction, &QAction::toggled, this, [this](bool on) {
        // Unticked only because this message's pictures from the internet were blocked: the tick
        // loads them for this message, as "Bilder temporär nachladen" does.
        if (on && States.HTMLImage) {
            // Loads the pictures for this display only; the stored option is already on and stays
            // as it is.
            showAgain(true);
            return;
        }
        // The tick can differ from the option, since showImagesTick sets it by itself. Where both
        // agree after the click there is nothing to store.
        if (States.HTMLImage == on)
            return;
        // Changed before showAgain, because the new display goes by the option.
        States.HTMLImage = on;
        writeUserOption(QStringLiteral("HTML Image"), on, true);
        showAgain(false);
        emit imageOptionChanged(on);
    });
    m_imagesOnceAction = make("cLoadImagesOnce", "Bilder temporär nachladen");
    m_imagesOnceAction->setEnabled(false);
    connect(m_imagesOnceAction, &QAction::triggered, this, [this] { showAgain(true); });

    auto *zoomIn = make("aZoomIn", "Zoom +");
    auto *zoomOut = make("aZoomOut", "Zoom -");
    auto *zoom100 = make("aZoom100", "Zoom 100 %");
    // Steps of 20 points from the current zoom. SetZoom bounds the result, so a step up from 490
    // ends at 500 and one down from 30 ends at 25.
    connect(zoomIn, &QAction::triggered, this, [this] { SetZoom(zoom() + 20); });
    connect(zoomOut, &QAction::triggered, this, [this] { SetZoom(zoom() - 20); });
    connect(zoom100, &QAction::triggered, this, [this] { SetZoom(100); });
    // Ctrl with the minus key zooms out from anywhere in the program.
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    zoomOut->setShortcutContext(Qt::ApplicationShortcut);
    // A shortcut works only while its action belongs to a widget; held by the window, it does not
    // depend on the context menu.
    m_window->addAction(zoomOut);

    m_copyLinkAction = make("cCopyLink", "Verknüpfung kopieren");
    connect(m_copyLinkAction, &QAction::triggered, this, [this] {
        if (!m_hoverLink.isEmpty())
            QApplication::clipboard()->setText(m_hoverLink);
    });
    m_saveImageAction = make("cSaveImage", "Bild speichern unter");
    connect(m_saveImageAction, &QAction::triggered, this, [this] {
        // Only a picture that lies as a file on this computer can be saved: toLocalFile gives an
        // empty text for any other address.
        const QString source = QUrl(m_contextImage).toLocalFile();
        if (source.isEmpty() || !QFileInfo(source).isFile())
            return;
        TMySaveDialog dialog(this);
        dialog.setDirectory(SaveStartFolder());
        dialog.selectFile(QFileInfo(source).fileName());
        if (dialog.exec() == QDialog::Accepted && !dialog.fileName().isEmpty()) {
            // QFile::copy never overwrites an existing file, so one the user chose to replace is
            // removed first.
            QFile::remove(dialog.fileName());
            if (QFile::copy(source, dialog.fileName()))
                rememberSaveFolder(dialog.fileName());
        }
    });
    PMBody = new QMenu(this);
    PMBody->setObjectName(QStringLiteral("PMBody"));
    PMBody->setToolTipsVisible(true);
    // "&Kopieren" is the window's command; here it copies what is selected in the message.
    m_copyAction = windowAction(QStringLiteral("EditCopy1"));
    if (!m_copyAction)
        m_copyAction = make("EditCopy1", "&Kopieren");
    // The view whose context menu was opened last wins if it has a selection. Otherwise the
    // visible view with the keyboard focus is used; the focus lies on the web view's focus proxy,
    // not on the view itself, so the proxy is asked.
    connect(m_copyAction, &QAction::triggered, this, [this] {
        WebView *view = m_contextView && m_contextView->hasSelection() ? m_contextView.data() : nullptr;
        for (WebView *v : {EWBText, EWBMSHTML})
            if (!view && v->isVisible() && v->focusProxy() && v->focusProxy()->hasFocus())
                view = v;
        if (view)
            view->triggerPageAction(QWebEnginePage::Copy);
    });
    PMBody->addAction(m_copyAction);
    PMBody->addSeparator();
    PMBody->addAction(m_copyLinkAction);
    PMBody->addAction(m_saveImageAction);
    PMBody->addSeparator();
    PMBody->addAction(m_imagesAction);
    PMBody->addAction(m_imagesOnceAction);
    PMBody->addSeparator();
    PMBody->addAction(zoomIn);
    PMBody->addAction(zoomOut);
    PMBody->addAction(zoom100);
    // "Anzeige Kopfzeilen ein-/ausschalten" shows or hides the shown message's header at once.
    if (QAction *header = windowAction(QStringLiteral("aShowHeader")))
        connect(header, &QAction::triggered, this, [this] {
            // With a parsed message the header is filled anew, which also shows or hides it.
            // Without one there is nothing to fill and only the bar follows the option.
            if (m_item && m_item->Message)
                FillPreviewHeader(m_item);
            else
                PHeader9->setVisible(States.ShowHeader);
        });
    // The window's "Beenden" that asks as its close button does.
    if (QAction *close = windowAction(QStringLiteral("aClosePreView"))) {
        PMBody->addSeparator();
        PMBody->addAction(close);
    }

    auto *open = make("cAttachOpen", "Öffnen");
    connect(open, &QAction::triggered, this, [this] { openAttachment(false); });
    auto *saveAs = make("cAttachSaveAs", "Speichern unter...");
    connect(saveAs, &QAction::triggered, this, [this] { saveAttachment(); });
    auto *saveAll = make("cAttachSaveAll", "Alle speichern");
    connect(saveAll, &QAction::triggered, this, [this] {
        TfmXEDialogAttachSaveAll dialog(this);
        dialog.setAttachmentList(lvAttach);
        dialog.exec();
    });
    m_quickPrintAction = make("cAttachQuickPrint", "Schnelldruck");
    connect(m_quickPrintAction, &QAction::triggered, this, [this] { quickPrintAttachment(); });
    PMAttach = new QMenu(this);
    PMAttach->setObjectName(QStringLiteral("PMAttach"));
    PMAttach->addAction(open);
    PMAttach->addAction(saveAs);
    PMAttach->addAction(saveAll);
    PMAttach->addAction(m_quickPrintAction);
    PMReceivers = new QMenu(this);
    PMReceivers->setObjectName(QStringLiteral("PMReceivers"));

    // The zoom button: a click steps through 100, 125 and 150; its menu holds the fixed steps.
    if (QToolButton *button = m_host.zoomButton()) {
        auto *menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("PMZoom"));
        for (int percent : {200, 150, 125, 100, 75, 50})
            connect(menu->addAction(QStringLiteral("%1 %").arg(percent)), &QAction::triggered, this,
                    [this, percent] { SetZoom(percent); });
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Größer")), &QAction::triggered, zoomIn, &QAction::trigger);
        connect(menu->addAction(QStringLiteral("Kleiner")), &QAction::triggered, zoomOut, &QAction::trigger);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(button, &QToolButton::clicked, this, [this] { SetZoom(NextButtonZoom(zoom())); });
    }
}

// Sets up the header empty: the picture on the left, beside it the sender, the subject, the
// recipients with the two buttons, and the copy line. FillPreviewHeader supplies the content for
// each message.
void TPreviewPane::buildHeader(QWidget *parent)
{
    PHeader9 = new QFrame(parent);
    PHeader9->setObjectName(QStringLiteral("PHeader9"));
    PHeader9->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(PHeader9);
    row->setContentsMargins(6, 4, 6, 4);
    HeaderImage9 = new QLabel(PHeader9);
    HeaderImage9->setObjectName(QStringLiteral("HeaderImage9"));
    HeaderImage9->setFixedSize(32, 32);
    row->addWidget(HeaderImage9, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto label = [this](const char *name) {
        auto *l = new QLabel(PHeader9);
        l->setObjectName(QString::fromLatin1(name));
        // Rich text makes the addresses clickable, which also means that everything set here later
        // must be escaped first, as addressLink does.
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
        // The label opens nothing by itself; a click only reaches headerLinkActivated.
        l->setOpenExternalLinks(false);
        // Long address lists wrap: the date at the end of the recipients' line stays in sight.
        l->setWordWrap(true);
        connect(l, &QLabel::linkActivated, this, &TPreviewPane::headerLinkActivated);
        return l;
    };
    HeaderLSubject = new QLabel(PHeader9);
    HeaderLSubject->setObjectName(QStringLiteral("HeaderLSubject"));
    // The subject comes from the mail and needs no links, so tags in it are shown as typed.
    HeaderLSubject->setTextFormat(Qt::PlainText);
    QFont subjectFont = HeaderLSubject->font();
    subjectFont.setBold(true);
    subjectFont.setPointSizeF(subjectFont.pointSizeF() * 1.2);
    HeaderLSubject->setFont(subjectFont);
    HeaderLSubject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    HeaderLFrom = label("HeaderLFrom");
    HeaderLCC = label("HeaderLCC");
    PHeaderTo9 = new QWidget(PHeader9);
    PHeaderTo9->setObjectName(QStringLiteral("PHeaderTo9"));
    auto *toRow = new QHBoxLayout(PHeaderTo9);
    toRow->setContentsMargins(0, 0, 0, 0);
    HeaderLTo = label("HeaderLTo");
    toRow->addWidget(HeaderLTo, 1);
    BtnHtmlOrPlain = new QToolButton(PHeaderTo9);
    BtnHtmlOrPlain->setObjectName(QStringLiteral("BtnHtmlOrPlain"));
    BtnHtmlOrPlain->setDefaultAction(m_formatAction);
    BtnHtmlOrPlain->setAutoRaise(true);
    BtnHtmlOrPlain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toRow->addWidget(BtnHtmlOrPlain);
    Btnsmime = new QToolButton(PHeaderTo9);
    Btnsmime->setObjectName(QStringLiteral("Btnsmime"));
    Btnsmime->setDefaultAction(m_smimeAction);
    Btnsmime->setAutoRaise(true);
    Btnsmime->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toRow->addWidget(Btnsmime);
    lines->addWidget(HeaderLFrom);
    lines->addWidget(HeaderLSubject);
    lines->addWidget(PHeaderTo9);
    lines->addWidget(HeaderLCC);
    row->addLayout(lines, 1);
}

// Both tick boxes work like buttons: ticking one does its work, hides the panel and takes the tick
// off again under a signal blocker, so the box is ready for the next message and its handler is
// not entered twice.
void TPreviewPane::buildWebBugPanel(QWidget *parent)
{
    PanelWebbug = new QFrame(parent);
    PanelWebbug->setObjectName(QStringLiteral("PanelWebbug"));
    PanelWebbug->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(PanelWebbug);
    layout->setContentsMargins(6, 3, 6, 3);
    LHeaderWebBug = new QLabel(QStringLiteral("In dieser Nachricht wurden Zählpixel ( Web Bugs ) blockiert."), PanelWebbug);
    LHeaderWebBug->setObjectName(QStringLiteral("LHeaderWebBug"));
    LWebBugCheckBox = new QCheckBox(QStringLiteral("Diesen Hinweis nicht mehr anzeigen"), PanelWebbug);
    LWebBugCheckBox->setObjectName(QStringLiteral("LWebBugCheckBox"));
    LWebBugWhiteListCheckBox = new QCheckBox(QStringLiteral("Zählpixel ( Web Bugs ) von diesem Absender immer aktivieren"), PanelWebbug);
    LWebBugWhiteListCheckBox->setObjectName(QStringLiteral("LWebBugWhiteListCheckBox"));
    layout->addWidget(LHeaderWebBug);
    layout->addWidget(LWebBugCheckBox);
    layout->addWidget(LWebBugWhiteListCheckBox);
    connect(LWebBugCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        States.WebBugInfo = false;
        writeUserOption(QStringLiteral("WebBugInfo"), 0, true);
        PanelWebbug->hide();
        const QSignalBlocker block(LWebBugCheckBox);
        LWebBugCheckBox->setChecked(false);
    });
    connect(LWebBugWhiteListCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        // Without a known sender nothing goes on the list, yet the panel still closes and the
        // message is shown again.
        if (!m_sender.isEmpty())
            AddWebBugWhiteList(m_sender);
        PanelWebbug->hide();
        {
            const QSignalBlocker block(LWebBugWhiteListCheckBox);
            LWebBugWhiteListCheckBox->setChecked(false);
        }
        // Loads the message anew, because the placeholders have already replaced the picture
        // addresses in the page. When that load is complete, the sender is looked up in the white
        // list again.
        showAgain(false);
    });
}

void TPreviewPane::buildViews(QWidget *parent)
{
    pctext = new QTabWidget(parent);
    pctext->setObjectName(QStringLiteral("pctext"));
    pctext->setDocumentMode(true);
    // The tabs serve only as a stack: the format action and the display code choose the page, the
    // user never sees a tab.
    pctext->tabBar()->hide();
    EWBText = new WebView(pctext);
    EWBText->setObjectName(QStringLiteral("EWBText"));
    EWBMSHTML = new WebView(pctext);
    EWBMSHTML->setObjectName(QStringLiteral("EWBMSHTML"));
    // The order fixes the indexes used elsewhere: 0 is the text view, 1 the HTML view.
    pctext->addTab(EWBText, QStringLiteral("Text"));
    pctext->addTab(EWBMSHTML, QStringLiteral("Html"));
    for (WebView *view : {EWBText, EWBMSHTML}) {
        view->setProperty("tag", -1);
        // LinkClicked returns true on each of its paths, so the view follows no link by itself;
        // whatever is to open is opened from there.
        view->setLinkHandler([this, view](const QUrl &url, bool isMainFrame) { return LinkClicked(view, url, isMainFrame); });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            // Cleared at each opening, so that "Bild speichern unter" cannot act on a picture of
            // an earlier menu.
            m_contextImage.clear();
            m_contextView = view;
            m_copyAction->setEnabled(view->hasSelection());
            if (QWebEngineContextMenuRequest *r = view->lastContextMenuRequest()) {
                // A link named by the request replaces the hovered one. When the request names
                // none, the last hovered address stays in use.
                if (!r->linkUrl().isEmpty())
                    m_hoverLink = r->linkUrl().toString();
                // Matches the save action, which copies a file from disk: a picture with any other
                // address leaves the menu entry off.
                if (r->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage && r->mediaUrl().isLocalFile())
                    m_contextImage = r->mediaUrl().toString();
            }
            m_copyLinkAction->setEnabled(!m_hoverLink.isEmpty());
            m_saveImageAction->setEnabled(!m_contextImage.isEmpty());
            PMBody->popup(view->mapToGlobal(pos));
        });
        // The address under the mouse goes to the left status label; it is cleared on every move.
        connect(view->page(), &QWebEnginePage::linkHovered, this, [this](const QString &url) {
            m_hoverLink = url;
            if (QLabel *field = m_host.statusField())
                field->setText(url);
        });
    }
    // Both views report their loads separately; the idle mark returns only when the other one is
    // not loading either.
    connect(EWBMSHTML, &WebView::documentLoaded, this, &TPreviewPane::htmlDocumentComplete);
    connect(EWBText, &WebView::documentLoaded, this, &TPreviewPane::textDocumentComplete);
    connect(pctext, &QTabWidget::currentChanged, this, [this] { UpdateFormatButton(); });
}

void TPreviewPane::buildAttachPanel(QWidget *parent)
{
    PanelAttach = new QFrame(parent);
    PanelAttach->setObjectName(QStringLiteral("PanelAttach"));
    auto *layout = new QVBoxLayout(PanelAttach);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    PanelAttachWarning = new QLabel(PanelAttach);
    PanelAttachWarning->setObjectName(QStringLiteral("PanelAttachWarning"));
    PanelAttachWarning->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold"));
    PanelAttachWarning->hide();
    lvAttach = new TAttachmentListView(PanelAttach);
    lvAttach->setObjectName(QStringLiteral("lvAttach"));
    lvAttach->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvAttach, &QListWidget::itemDoubleClicked, this, [this] { openAttachment(true); });
    connect(lvAttach, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QListWidgetItem *item = lvAttach->currentItem();
        // The quick print needs a printer service and a type the printer takes.
        const bool printable = item && IsQuickPrintable(item->text()) && QuickPrintAvailable();
        m_quickPrintAction->setVisible(printable);
        // The main window's "Löschen" rewrites the message; server mailboxes do not offer it.
        if (QAction *remove = m_window->findChild<QAction *>(QStringLiteral("cAttachDelete"))) {
            // The action belongs to the window and is found anew at each opening. It joins the
            // menu once; later openings only update its state.
            if (!PMAttach->actions().contains(remove))
                PMAttach->addAction(remove);
            const TOrdnerData *data = OrdnerDataOf(m_node);
            remove->setVisible(!data || !data->bImap);
            remove->setEnabled(item != nullptr);
        }
        PMAttach->popup(lvAttach->mapToGlobal(pos + QPoint(0, 14)));
    });
    layout->addWidget(PanelAttachWarning);
    layout->addWidget(lvAttach);
}

// Connects the pane to the window's message codes. Code 704 applies the zoom again, 711 runs the
// steps after a display, 427 shows the current message by the usual rules and 428 shows it
// regardless of them. The other three bring the outcome of a fetch: arrived, gone from the server,
// or failed. Without onMessage in the host none of this is connected.
void TPreviewPane::installHubCodes()
{
    if (!m_host.onMessage)
        return;
    auto hub = [this](unsigned id, quintptr code, Platform::MessageHandler handler) {
        m_host.onMessage(id, code, std::move(handler));
    };
    hub(WM_MAINCOMMAND, 704, [this](const Message &) { SetZoom(zoom()); return 0; });
    hub(WM_MAINCOMMAND, 711, [this](const Message &m) {
        // The code carries the item it was posted for. If another message has been shown since,
        // the pointers differ and the late code does nothing.
        if (m.pointer<THeadersData>() == m_item && m_item) {
            if (States.PreviewWindow)
                GetAttachMents();
            CheckEncryptedAndSMime();
        }
        return 0;
    });
    hub(WM_MAINCOMMAND, 427, [this](const Message &) { ShowSelectedMail(m_node, m_item); return 0; });
    // Results of a fetch, sent by its thread: the work runs once the thread is released.
    hub(WM_IMAPCOMMAND, kImapMessageFetched, [this](const Message &m) {
        postMessage(m_host.handle(), WM_MAINCOMMAND, 133, 0);
        m_host.markReadTimer(true);
        // The payload is copied into the timer's function, which runs after this handler has
        // returned.
        if (const TIMAPRetrieve *r = m.payload<TIMAPRetrieve>())
            QTimer::singleShot(0, this, [this, r = *r] { imapMessageFetched(r); });
        return 0;
    });
    hub(WM_IMAPCOMMAND, kImapMessageGone, [this](const Message &m) {
        const TIMAPRetrieve *r = m.payload<TIMAPRetrieve>();
        if (!r)
            return 0;
        // Frees the fetch marks even if the message is no longer selected; otherwise a later click
        // would take the fetch for still running.
        fetchEnded(r->Node, r->Uid);
        // Folder and entry are looked up again, since either may have been removed while the
        // server was being asked.
        TMailIndex *index = NodeInTree(r->Node) ? MailIndexOf(OrdnerDataOf(r->Node)) : nullptr;
        if (index && index->FindEntryByUid(r->Uid))
            if (THeadersData *item = selectedItemOf(r->Node, r->Uid)) {
                // Never shown: the delayed read mark is not for it.
                m_host.markReadTimer(false);
                ShowMissingOnServer(r->Node, item);
            }
        return 0;
    });
    hub(WM_IMAPCOMMAND, kImapFetchFailed, [this](const Message &m) {
        const TIMAPFetchFailure *f = m.payload<TIMAPFetchFailure>();
        if (!f)
            return 0;
        TTreeNode *node = f->Retrieve.Node;
        const QString &uid = f->Retrieve.Uid;
        fetchEnded(node, uid);
        if (!node || !NodeInTree(node) || !selectedItemOf(node, uid))
            return 0;
        // The retry count belongs to a single message; a failure of a different one begins again
        // at 0.
        if (node != m_retryNode || uid != m_retryUid) {
            m_retryNode = node;
            m_retryUid = uid;
            m_retries = 0;
        }
        // As "Mail empfangen" does: the message, still selected, is fetched anew, while the preview stays
        // blank and the busy image turns; a server still out of reach after that ends the wait.
        if (f->Retry && m_retries < kFetchRetries) {
            // With two retries the first failure raises the count to 1 and the second to 2. The
            // third finds no retry left and shows the reason, so the server is asked three times
            // in all.
            ++m_retries;
            // Resets the views' tags, so that the display started by code 427 is not taken for a
            // repetition and skipped.
            ForgetShownMail();
            postMessage(m_host.handle(), WM_MAINCOMMAND, 427);
            return 0;
        }
        // Forgetting the message gives it the full number of retries when the user clicks it
        // again.
        m_retryNode = nullptr;
        m_retryUid.clear();
        // The waiting page ends with the reason (a refused certificate, a full disk, a lost connection).
        m_host.markReadTimer(false);
        PHeader9->hide();
        PanelAttach->hide();
        showNotice(PreviewNotice::FetchFailed, f->Reason);
        return 0;
    });
    hub(WM_MAINCOMMAND, 428, [this](const Message &) { ShowSelectedMail(m_node, m_item, true); return 0; });
}

// ---- showing ----

bool TPreviewPane::ShowSelectedMail(TTreeNode *node, THeadersData *item, bool force)
{
    // Every way out that concerns a missing message or a switched-off preview still refreshes the
    // actions, as their states depend on the selection and not on what the pane shows.
    if (!item || !node) {
        m_host.refreshActions();
        return false;
    }
    // Without the preview a selection shows (and marks) nothing; a click on a draft opens the editor.
    if (!force && !States.PreviewWindow) {
        m_host.refreshActions();
        return false;
    }
    // Only a step with the arrow key fetches the mailbox's next messages ahead.
    if (!force)
        m_fetchAheadStep = m_host.list ? m_host.list->stepDirection() : 0;
    const QWidget *active = pctext->currentWidget();
    // Already on display: the same item, and the visible view carries its Serial. A Serial of 0 or
    // less never counts as a match.
    if (!force && item == m_item && item->Serial > 0 && active && active->property("tag").toInt() == item->Serial)
        return true;
    // Asked even for a forced call: force passes over the preview option and the repetition test,
    // but not over this.
    const bool canShow = m_host.mayShow();
    if (!canShow)
        return false;
    // A hit of the advanced search is read from (or fetched into) the folder it was found in.
    node = SearchHitSource(node, item);
    // No source folder for the hit, so there is nothing to read from and the pane stays as it is.
    if (!node)
        return false;
    bool shown = false;
    TOrdnerData *data = OrdnerDataOf(node);
    // A copy fetched meanwhile (while another message was selected) is taken from the index entry.
    if (item->IndexEntry && item->Position < 0 && item->IndexEntry->Position >= 0)
        item->Position = item->IndexEntry->Position;
    // The index entry decides when there is one; the item's own position counts only without it.
    // Both -1 and kFetchPending are negative and mean that no local copy can be read.
    const qint32 position = item->IndexEntry ? item->IndexEntry->Position : item->Position;
    if (position < 0) {
        // No local copy: a mailbox message is fetched (the read mark waits for it), offline says so.
        ClearPreview();
        // ClearPreview has just reset both. They are set again because selectedItemOf recognises
        // the fetched message by m_item, and code 427 shows whatever the two name.
        m_node = node;
        m_item = item;
        if (data && data->bImap) {
            if (!IsOnline(true)) {
                showNotice(PreviewNotice::Offline);
            } else if (StartImapFetch(node, item) || (node == m_fetchNode && item->Uid == m_fetchUid)) {
                // Only a message on its way is marked read by time; one never shown stays unread.
                m_host.mailShown(node, item);
            }
        }
    } else {
        shown = ShowMailInPreview(node, item);
    }
    m_host.refreshActions();
    return shown;
}

// Shows a message from its local copy. A missing folder or an empty text is found before the
// pane's state is touched, so the previous message then stays current. An exception on any step
// ends in showLoadFailure and a false result.
bool TPreviewPane::ShowMailInPreview(TTreeNode *node, THeadersData *item)
{
    try {
        TOrdnerData *data = OrdnerDataOf(node);
        if (!data)
            throw std::runtime_error("no folder");
        TimingLog::mark("step-selected");
        LoadMailMessage(data, item);
        if (item->Lines.isEmpty())
            throw std::runtime_error("no message");
        TimingLog::mark("step-read");
        ++m_generation;
        m_node = node;
        m_item = item;
        m_notice = PreviewNotice::None;
        data->LastShownUid = item->Uid;
        PanelWebbug->hide();
        PanelAttach->hide();
        Btnsmime->hide();
        m_decryptAction->setVisible(false);
        // Comes after m_node is set, as the date's caption depends on the folder, and before the
        // display, as it sets m_sender for the web-bug check.
        FillPreviewHeader(item);
        // The idle mark goes off before the views start to load, so that their reports can switch
        // it on again.
        beginLoad();
        showImagesTick(false);
        // The attachment panel's width is passed on only above 100 pixels; before the layout has
        // given it a real width, the pane's own width stands in.
        m_display->show(&item->Lines, PanelAttach->width() > 100 ? PanelAttach->width() : width());
        TimingLog::mark("step-built");
        for (WebView *view : {EWBText, EWBMSHTML}) {
            view->setZoomFactor(zoom() / 100.0);
            // Both views get the Serial, since the user may switch the format and the repetition
            // test looks at whichever view is visible.
            view->setProperty("tag", item->Serial);
        }
        UpdateFormatButton();
        m_imagesOnceAction->setEnabled(m_display->htmlShown());
        emit messageShowing(node, item);
        markRead(node, item);
        // Posted, not called: attachments and signature are dealt with after this method has
        // returned to the event loop.
        postMessage(m_host.handle(), WM_MAINCOMMAND, 711, item);
        emit messageShown(item);
        TimingLog::mark("step-shown");
        // The step was noted when the user selected the message. A forced display after a fetch
        // leaves it untouched, so fetching ahead also goes on from a message that first had to be
        // loaded from the server.
        if (data->bImap && m_fetchAheadStep != 0) {
            m_fetchAheadTries = 0;
            m_fetchAhead->start();
        }
        return true;
    } catch (...) {
        showLoadFailure();
        return false;
    }
}

void TPreviewPane::fetchAhead()
{
    TMailListPane *list = m_host.list;
    // The timer may fire after the folder has been removed or the list has moved to another one;
    // the rows below are then not the ones meant.
    if (!list || !m_node || !m_item || !NodeInTree(m_node) || list->list().folder() != m_node)
        return;
    if (list->FetchAheadOfCurrent(m_fetchAheadStep, kFetchAheadCount))
        return;
    // The fetch of the shown message is still ending (or another operation runs): asked again shortly.
    const TOrdnerData *root = OrdnerDataOf(GetRootNode(m_node));
    // The count rises only while the connection is busy, as it is the last but one test; an idle
    // or missing connection ends the attempts at once.
    if (root && root->Connection && root->Connection->BusyCount > 0 && ++m_fetchAheadTries < kFetchAheadTries)
        m_fetchAhead->start();
}

// Switches the delete action off and shows a waiting text for 1.5 seconds. The text is cleared
// only if the field still holds it, so a newer status message is not wiped.
void TPreviewPane::showLoadFailure()
{
    if (QAction *del = windowAction(QStringLiteral("cDelete")))
        del->setEnabled(false);
    ShowStatusText(0, QStringLiteral("Bitte warten...."), true);
    QTimer::singleShot(1500, this, [this] {
        if (QLabel *field = m_host.statusField(); field && field->text() == QLatin1String("Bitte warten...."))
            field->clear();
    });
}

void TPreviewPane::markRead(TTreeNode *node, THeadersData *item)
{
    // Marked at once; the delayed mark is armed only for a message that is still unread.
    m_host.markRead(node, item);
    m_host.mailShown(node, item);
}

// True when a new fetch has begun. False means a failure as well as a fetch already under way for
// this message; ShowSelectedMail tells the two apart by comparing m_fetchNode and m_fetchUid.
bool TPreviewPane::StartImapFetch(TTreeNode *node, THeadersData *item)
{
    TMIdx *entry = item->IndexEntry;
    // One fetch a message: a second click while it runs waits for the same result. (An entry left
    // marked by an earlier run is fetched again.)
    if (m_fetchStarting || item->Uid.isEmpty() || (node == m_fetchNode && item->Uid == m_fetchUid))
        return false;
    IMAPEnsureConnection(node);
    TOrdnerData *root = OrdnerDataOf(GetRootNode(node));
    if (!root || !root->Connection)
        return false;
    // The mark is set before the start, and fetchEnded turns it back to -1 if no local copy came
    // of it.
    if (entry)
        entry->Position = kFetchPending;
    m_fetchNode = node;
    m_fetchUid = item->Uid;
    // Messages run during the start and may change or remove the item, so the Uid is copied and
    // the item is not read afterwards.
    const QString uid = item->Uid;
    // A selection handled while messages flow can lead back into this method; the flag keeps it
    // from starting a second fetch inside the first.
    m_fetchStarting = true;
    // The start waits for the account's running operation with messages flowing.
    const bool started = IMAPStartFetchMessage(root->Connection, node, item, -1, uid);
    m_fetchStarting = false;
    if (!started)
        fetchEnded(node, uid);
    return started;
}

// Takes back the marks of a fetch, whatever its outcome. The running fetch is forgotten only if
// folder and Uid match, so the end of an older one leaves a newer one alone. An entry that already
// has its local copy keeps its position.
void TPreviewPane::fetchEnded(TTreeNode *node, const QString &uid)
{
    if (node == m_fetchNode && uid == m_fetchUid) {
        m_fetchNode = nullptr;
        m_fetchUid.clear();
    }
    if (!NodeInTree(node))
        return;
    TMailIndex *index = MailIndexOf(OrdnerDataOf(node));
    if (TMIdx *entry = index ? index->FindEntryByUid(uid) : nullptr; entry && entry->Position == kFetchPending)
        entry->Position = -1; // to be fetched again on the next click
}

// Gives the item in the list's current row, but only if it is also the one in the pane and carries
// this Uid; otherwise null. Results of a fetch use it to tell whether the user is still waiting
// for them.
THeadersData *TPreviewPane::selectedItemOf(TTreeNode *node, const QString &uid) const
{
    TMailListPane *pane = m_host.list;
    if (!pane || !MailList || uid.isEmpty())
        return nullptr;
    // A list of search hits belongs to a different folder than its messages, so the folder the
    // current hit was found in is compared as well.
    if (MailList->folder() != node && SearchHitSource(MailList->folder(), MailList->item(pane->currentRow())) != node)
        return nullptr;
    THeadersData *item = MailList->item(pane->currentRow());
    return item && item == m_item && item->Uid == uid ? item : nullptr;
}

// Takes over a fetched message: ends the fetch marks, brings the list row up to date and shows the
// message if it is still selected. The entry is looked up by its Uid in the index as it is now,
// since the pointers of the time of the click may no longer hold.
void TPreviewPane::imapMessageFetched(const TIMAPRetrieve &r)
{
    fetchEnded(r.Node, r.Uid);
    if (r.Node == m_retryNode && r.Uid == m_retryUid) {
        m_retryNode = nullptr;
        m_retryUid.clear();
    }
    if (!NodeInTree(r.Node))
        return;
    TMailIndex *index = MailIndexOf(OrdnerDataOf(r.Node));
    TMIdx *entry = index ? index->FindEntryByUid(r.Uid) : nullptr;
    THeadersData *item = selectedItemOf(r.Node, r.Uid);
    if (entry && !item && entry->Position >= 0 && MailList && MailList->folder() == r.Node) {
        // Another message was selected meanwhile: this one was not shown, so it stays unread (the
        // fetch stored it as read, as it does for a message it expects to be shown).
        const auto &rows = MailList->model().rows();
        const auto it = std::find(rows.begin(), rows.end(), entry);
        // The model's rows and the list's items share their numbering, so the distance from the
        // first row is the item's index.
        THeadersData *listed = it != rows.end() ? MailList->item(int(it - rows.begin())) : nullptr;
        // Acts only where the list has the message as unread and the fetch stored it as read. Just
        // the read bit is taken out of the status; the other marks are written back unchanged.
        if (listed && !(listed->Flags & msRead) && (entry->Status & msRead)) {
            listed->Position = entry->Position;
            WriteMailFlags(OrdnerDataOf(r.Node), {TWriteFlagRec{entry->Position, quint8(entry->Status & ~msRead), r.Uid}});
        }
    }
    // The row shows the local copy.
    if (entry && MailList && MailList->folder() == r.Node)
        MailList->model().refreshEntries({entry});
    // Nothing to show: the entry is gone, another message is selected, or no copy was stored. Code
    // 426 still goes out for the folder.
    if (!entry || !item || entry->Position < 0) {
        postMessage(m_host.handle(), WM_MAINCOMMAND, 426, r.Node);
        return;
    }
    // The fetch stores an opened message as read; the server learns it only from the read mark, so
    // the item keeps the state the server gave until that mark runs.
    const bool unread = !(item->Flags & msRead);
    item->Position = entry->Position;
    if (item->IndexEntry && item->IndexEntry != entry)
        item->IndexEntry->Position = entry->Position; // a search hit's copy of the entry
    item->Flags = FlagsFromWord(quint16(entry->Status & 0xFF));
    if (unread)
        item->Flags = quint16(item->Flags & ~msRead);
    // The local copy is new, so what was loaded for the item before no longer counts.
    item->Loaded = false;
    postMessage(m_host.handle(), WM_MAINCOMMAND, 426, r.Node);
    // Forced, because this call answers an earlier selection and must not be held up by the
    // preview option. The position is no longer negative, so it leads to ShowMailInPreview.
    ShowSelectedMail(r.Node, item, true);
}

void TPreviewPane::showAgain(bool imagesOnce)
{
    if (!m_item || !m_node)
        return;
    if (imagesOnce) {
        // Only this display: the option is set for it and put back afterwards.
        const bool saved = States.HTMLImage;
        // The display reads the option while it builds the page, so it has to be on during the
        // call and not only before the pictures load.
        States.HTMLImage = true;
        ShowSelectedMail(m_node, m_item, true);
        States.HTMLImage = saved;
        // Letting in the remote pictures gets an idle wait of its own. m_sender is up to date
        // here, as the display just before has filled the header again.
        beginLoad();
        m_display->allowRemoteImages(m_sender);
        return;
    }
    ShowSelectedMail(m_node, m_item, true);
}

// Empties the pane and forgets message and folder. A caller that still needs them must copy them
// beforehand, as removeFromList does, or set them again, as ShowSelectedMail does.
void TPreviewPane::ClearPreview()
{
    ++m_generation;
    m_item = nullptr;
    m_node = nullptr;
    m_notice = PreviewNotice::None;
    m_sender.clear();
    ClearPreviewHeader();
    PanelWebbug->hide();
    PanelAttach->hide();
    lvAttach->clear();
    Btnsmime->hide();
    m_imagesOnceAction->setEnabled(false);
    beginLoad();
    m_display->show(nullptr);
    for (WebView *view : {EWBText, EWBMSHTML})
        view->setProperty("tag", -1);
}

// Puts a notice page in place of the message. m_item and m_node stay as they are, because the link
// on the page acts on them.
void TPreviewPane::showNotice(PreviewNotice kind, const QString &detail)
{
    ++m_generation;
    m_notice = kind;
    beginLoad();
    EWBText->loadHtml(QString());
    // LanguageIndex 0 is German; every other language gets the English page.
    EWBMSHTML->loadHtml(NoticePage(kind, LanguageIndex != 0, detail));
    EWBMSHTML->setProperty("tag", -1);
    EWBText->setProperty("tag", -1);
    pctext->setCurrentWidget(EWBMSHTML);
    // UpdateFormatButton offers the change of format only for the value 1, so the notice page
    // shows no switch to the empty text view.
    pctext->setProperty("tag", 2);
    UpdateFormatButton();
}

void TPreviewPane::ShowMissingOnServer(TTreeNode *node, THeadersData *item)
{
    // The server's answer may come late; the notice must not cover a message shown in the
    // meantime.
    if (!item || item != m_item || node != m_node)
        return;
    PHeader9->hide();
    PanelAttach->hide();
    showNotice(PreviewNotice::MissingOnServer);
}

// ---- idle mark ----

void TPreviewPane::setIdle(bool idle)
{
    // The timer is stopped even if the mark is on already. The signal goes out only on a real
    // change, so two loads in a row do not report twice.
    if (idle)
        m_loadTimeout->stop();
    if (m_idle == idle)
        return;
    m_idle = idle;
    emit idleChanged(idle);
}

void TPreviewPane::setLoadTimeout(int ms)
{
    // A QTimer that is running starts its wait anew with the new interval.
    m_loadTimeout->setInterval(ms);
}

void TPreviewPane::beginLoad()
{
    setIdle(false);
    // Starting a running timer begins its time again, so the limit counts from the latest load.
    m_loadTimeout->start();
}

void TPreviewPane::textDocumentComplete(bool)
{
    if (!EWBMSHTML->isLoading())
        setIdle(true);
}

void TPreviewPane::showImagesTick(bool remoteBlocked)
{
    // Without the blocker the toggled handler would take this for a click and change the option or
    // load pictures.
    const QSignalBlocker quiet(m_imagesAction);
    m_imagesAction->setChecked(States.HTMLImage && !remoteBlocked);
}

// Runs after each load of the HTML view, notice pages included. It asks the page by script for its
// pictures, sets the tick from the answer and hands message pages on to checkWebBugs. The answers
// arrive later, so each is tested against m_generation first.
void TPreviewPane::htmlDocumentComplete(bool ok)
{
    // A failed load counts as finished as well: it never keeps the idle mark off.
    if (!EWBText->isLoading())
        setIdle(true);
    if (m_item && ok) {
        // The tick follows what was loaded: the engine never asks for a blocked picture, so the document
        // itself is asked for its pictures from the internet. Allowed ones are loaded unless the web-bug
        // guard keeps them out. (Asked before the guard puts its placeholders in.)
        const quint64 generation = m_generation;
        // Both values are read now and passed along: by the time the script answers, the view may
        // already be set up for another message.
        const bool allowed = EWBMSHTML->remoteContentAllowed();
        const bool guard = States.WebBugBlock && !IsWebBugWhiteListed(m_sender);
        QPointer<TPreviewPane> self(this);
        EWBMSHTML->runScript(QStringLiteral("Array.prototype.map.call(document.images, function (i) {"
                                            " return i.getAttribute('src') || ''; })"
                                            ".filter(function (s) { return /^(https?:)?\\/\\//i.test(s); })"),
                             [self, generation, allowed, guard](const QVariant &value) {
                                 // No answer: the page is being destroyed, and with it perhaps this pane.
                                 if (!value.isValid() || !self || generation != self->m_generation)
                                     return;
                                 const QVariantList remote = value.toList();
                                 bool loaded = false;
                                 for (const QVariant &source : remote)
                                     loaded = loaded || (allowed && !IsWebBugAddress(source.toString(), guard));
                                 // Two remote pictures, both held back, take the tick off. One
                                 // loaded picture is enough to leave it to the option, and so is a
                                 // page without any remote picture.
                                 self->showImagesTick(!remote.isEmpty() && !loaded);
                             });
    } else if (m_item) {
        showImagesTick(false);
    }
    // What follows is meant for pages of a message, and only for those that loaded.
    if (!ok || m_notice != PreviewNotice::None)
        return;
    EWBMSHTML->runScript(QStringLiteral(
        "(function () { var b = document.body; if (!b) return;"
        " if (!b.innerText || !b.innerText.trim()) { b.style.overflowX = 'hidden'; b.style.overflowY = 'hidden'; }"
        " b.style.borderStyle = 'none'; })()"));
    // Blocked pictures get their placeholder; the notice panel shows only while the notice is wanted.
    if (!m_item || !States.WebBugBlock || IsWebBugWhiteListed(m_sender))
        return;
    checkWebBugs();
}

// Works with two scripts in turn: the first returns the address of each picture, the second puts
// the placeholder in at the positions found. The positions index document.images in both, so
// nothing may add or remove pictures in between.
void TPreviewPane::checkWebBugs()
{
    // Asked without waiting: a view that is already loading the next message may never answer.
    const quint64 generation = m_generation;
    QPointer<TPreviewPane> self(this);
    EWBMSHTML->runScript(
        QStringLiteral("Array.prototype.map.call(document.images, function (i) { return i.getAttribute('src') || ''; })"),
        [self, generation](const QVariant &value) {
            // The pane may have been deleted or may show something else by now; the positions
            // would then belong to another page.
            if (!self || generation != self->m_generation)
                return;
            const QVariantList sources = value.toList();
            QJsonArray bugs;
            for (int i = 0; i < sources.size(); ++i)
                if (IsWebBugImage(sources.at(i).toString()))
                    bugs.append(i);
            if (bugs.isEmpty())
                return;
            // One placeholder file serves every message shown here.
            if (self->m_webBugFile.isEmpty() || !QFileInfo::exists(self->m_webBugFile))
                self->m_webBugFile = NewWebBugPlaceholderFile();
            if (self->m_webBugFile.isEmpty())
                return;
            // Positions 0 and 3, for example, become the text [0,3], which the script below takes
            // as an array.
            const QString list = QString::fromUtf8(QJsonDocument(bugs).toJson(QJsonDocument::Compact));
            // The srcset goes first, since the browser could otherwise prefer a picture from it to
            // the new src. Path and text are turned into script strings by jsString, so a quote in
            // them cannot end the string early.
            self->EWBMSHTML->runScript(
                QStringLiteral("(function (list, src, alt) { var imgs = document.images; list.forEach(function (n) {"
                               " var i = imgs[n]; if (!i) return; i.removeAttribute('srcset'); i.alt = alt; i.src = src;"
                               " i.height = 48; i.width = 48; }); })(%1, %2, %3)")
                    .arg(list, WebView::jsString(QUrl::fromLocalFile(self->m_webBugFile).toString(QUrl::FullyEncoded)),
                         WebView::jsString(WebBugPlaceholderText())));
            if (States.WebBugInfo)
                self->PanelWebbug->show();
        });
}

// ---- header ----

void TPreviewPane::ClearPreviewHeader()
{
    HeaderLSubject->clear();
    HeaderLFrom->clear();
    HeaderLTo->clear();
    HeaderLCC->clear();
    HeaderLCC->hide();
    HeaderImage9->clear();
    HeaderImage9->hide();
    // Nothing to switch or to check: without a message the two buttons would show their captions.
    m_formatAction->setVisible(false);
    BtnHtmlOrPlain->hide();
    Btnsmime->hide();
    m_recipients.clear();
    // With the option on, the bar stays in place while it is empty.
    PHeader9->setVisible(States.ShowHeader);
}

// Fills the header and, on the way, m_sender and m_recipients. Those two are set even when the
// header is switched off, because the link question and the web-bug check need the sender all the
// same.
void TPreviewPane::FillPreviewHeader(THeadersData *item)
{
    m_sender.clear();
    m_recipients.clear();
    if (!States.ShowHeader) {
        PHeader9->hide();
    }
    GMimeMessage *message = item ? item->Message : nullptr;
    if (!message) {
        ClearPreviewHeader();
        return;
    }
    const QList<HeaderAddress> from = HeaderAddresses(g_mime_message_get_from(message));
    const QList<HeaderAddress> to = HeaderAddresses(g_mime_message_get_to(message));
    const QList<HeaderAddress> cc = HeaderAddresses(g_mime_message_get_cc(message));
    // The first From address counts as the sender when there are several; without one m_sender
    // stays empty.
    if (!from.isEmpty())
        m_sender = from.first().address;
    for (const HeaderAddress &a : to)
        m_recipients << HeaderAddressCaption(a);
    if (!States.ShowHeader)
        return;
    // Painting rests until every line is set, so the header does not flicker through half-filled
    // states. It has to be switched on again at the end.
    PHeader9->setUpdatesEnabled(false);
    const char *subject = g_mime_message_get_subject(message);
    HeaderLSubject->setText(DecodedHeaderText(subject));
    HeaderLFrom->setText(addressLinks(from));
    const QString letterSource = from.isEmpty() ? QString() : (from.first().name.isEmpty() ? from.first().address : from.first().name);
    const QPixmap letter = HeaderLetterPicture(letterSource);
    HeaderImage9->setPixmap(letter);
    HeaderImage9->setVisible(!letter.isNull());

    QDateTime date;
    // GMime returns null when the message has no date; the date part then stays empty and the line
    // shows only the recipients.
    if (GDateTime *d = g_mime_message_get_date(message))
        date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d)).toLocalTime();
    const TOrdnerData *data = OrdnerDataOf(m_node);
    QString datePart;
    if (date.isValid())
        datePart = QStringLiteral("     ") + Translated(data && data->bImap ? "Gesendet" : "Datum") + QStringLiteral(": ")
                   + FormatMailDateLong(date);
    QString line;
    if (!to.isEmpty())
        line = QStringLiteral("<a href=\"Anchor9\">") + Translated("Empfänger").toHtmlEscaped() + QStringLiteral("</a>: ") + addressLinks(to);
    // Escaped first, then the blanks are replaced: HTML would fold the five leading blanks into
    // one and could break the line inside the date.
    line += datePart.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    HeaderLTo->setText(line);
    if (!cc.isEmpty()) {
        HeaderLCC->setText(Translated("Kopie").toHtmlEscaped() + QStringLiteral(": ") + addressLinks(cc));
        HeaderLCC->show();
    } else {
        HeaderLCC->clear();
        HeaderLCC->hide();
    }
    PHeader9->show();
    PHeader9->setUpdatesEnabled(true);
}

// The header's captions are translated when the texts are built, so a change of language needs
// them built again. isHidden asks for the header itself: one that is merely out of sight with the
// pane is still renewed.
void TPreviewPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_item && m_item->Message && !PHeader9->isHidden())
        FillPreviewHeader(m_item);
}

void TPreviewPane::UpdateFormatButton()
{
    // The tab widget's tag tells what the message offers: 1 means it can be shown in both formats.
    const bool both = pctext->property("tag").toInt() == 1;
    m_formatAction->setVisible(both);
    BtnHtmlOrPlain->setVisible(both); // a tool button does not follow its action's visibility
    const int image = pctext->currentIndex() == 0 ? 250 : 9;
    m_formatAction->setProperty("imageIndex", image);
    m_formatAction->setIcon(EnsureDataModule()->ToolbarImages.icon(image));
}

void TPreviewPane::headerLinkActivated(const QString &link)
{
    if (link.contains(QStringLiteral("Anchor9"))) {
        showReceiversMenu();
        return;
    }
    // A header address opens a new mail to that address only; it never becomes a command-line item.
    const QString mailto = MailtoForAddress(link);
    if (!mailto.isEmpty())
        sendMessage(m_host.handle(), WM_MAINCOMMAND, 119, mailto);
}

void TPreviewPane::showReceiversMenu()
{
    PMReceivers->clear();
    // Each entry shows a recipient's caption; the address is drawn from it only when the entry is
    // clicked.
    for (const QString &r : m_recipients.mid(0, kMaxReceivers)) {
        QAction *a = PMReceivers->addAction(r);
        connect(a, &QAction::triggered, this, [this, r] {
            const QString mailto = MailtoForAddress(r);
            if (!mailto.isEmpty())
                sendMessage(m_host.handle(), WM_MAINCOMMAND, 119, mailto);
        });
    }
    PMReceivers->popup(QCursor::pos() + QPoint(0, 14));
}

QString TPreviewPane::senderAddress() const
{
    return m_sender;
}

// ---- links ----

bool TPreviewPane::LinkClicked(WebView *view, const QUrl &url, bool isMainFrame)
{
    setIdle(true); // the navigation is cancelled
    // A navigation inside a frame is dropped altogether: no question, no browser, no new mail.
    if (!isMainFrame)
        return true;
    // The program's marker links act only on the notice page that carries them.
    if (view == EWBMSHTML && m_notice != PreviewNotice::None && NoticeOfMarkerUrl(url) == m_notice) {
        if (m_notice == PreviewNotice::MissingOnServer)
            removeFromList();
        else if (m_notice == PreviewNotice::Encrypted)
            m_smimeAction->trigger();
        return true;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        const QString mailto = SafeMailtoText(url);
        if (!mailto.isEmpty())
            sendMessage(m_host.handle(), WM_MAINCOMMAND, 119, mailto);
        return true;
    }
    // Without a message there is no sender. The empty text matches no domain, so the user is asked
    // unless the address is on the white list.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        ConfirmLinkDomain(m_item ? m_sender : QString(), url);
    // Any other scheme ends here without effect.
    return true;
}

void TPreviewPane::ConfirmLinkDomain(const QString &sender, const QUrl &url)
{
    // The object holds only the path and the file is read at each question, so an address added a
    // moment ago counts at the next click.
    const TLinkWhiteList whiteList(GetMailFilePath(QStringLiteral("WhiteList Domain.txt")));
    switch (DecideWebLink(url, sender, whiteList)) {
    case LinkDecision::Refuse:
        return;
    case LinkDecision::Open:
        openUrlExternally(url);
        return;
    case LinkDecision::Ask:
        break;
    }
    const QString detail = LinkQuestionDetail(sender, url);
    // A function set in m_linkQuestion answers in place of the dialog, with the same numbers.
    const int choice = m_linkQuestion ? m_linkQuestion(detail) : askLinkQuestion(this, detail);
    if (choice == 2) {
        TLinkWhiteList list(GetMailFilePath(QStringLiteral("WhiteList Domain.txt")));
        // Stores this one normalised address, not its host: another page of the same host is asked
        // about again.
        list.add(NormalizeLinkUrl(url));
    }
    if (choice == 1 || choice == 2)
        openUrlExternally(url);
}

void TPreviewPane::removeFromList()
{
    // Copied here, since ClearPreview below resets both members.
    TTreeNode *node = m_node;
    THeadersData *item = m_item;
    TOrdnerData *data = OrdnerDataOf(node);
    if (!item || !data || !item->IndexEntry)
        return;
    TMailIndex *index = MailIndexOf(data);
    if (!index)
        return;
    TMIdx *entry = item->IndexEntry;
    THeadersData *neighbour = nullptr;
    int row = -1;
    const bool listShowsFolder = MailList && MailList->folder() == node;
    if (listShowsFolder) {
        TMailListModel &model = MailList->model();
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.entryAt(r) == entry) {
                row = r;
                break;
            }
    }
    // The pane lets go of the item before its row and its entry disappear, so nothing shown refers
    // to them any more.
    ClearPreview();
    if (listShowsFolder && row >= 0)
        MailList->model().removeRowOf(entry);
    // The row has left the model by now: the model refers to the entry by its pointer, so the
    // entry must go last.
    index->RemoveEntry(entry);
    index->setChanged();
    index->Flush();
    if (listShowsFolder && MailList->count() > 0) {
        // The same row is selected again, which now holds the following message. After removing
        // row 4 of rows 0 to 4, four are left and the choice falls to 3, the last one. An entry
        // that was not found (-1) leads to row 0.
        const int next = qMin(qMax(row, 0), MailList->count() - 1);
        MailList->setSelected(next, true);
        neighbour = MailList->item(next);
        ShowSelectedMail(node, neighbour);
    }
}

// ---- after display ----

void TPreviewPane::GetAttachMents()
{
    // Hidden first, so that a message without attachments does not keep the panel or the warning
    // of the one before.
    PanelAttach->hide();
    PanelAttachWarning->hide();
    if (!m_item || lvAttach->count() == 0)
        return;
    TOrdnerData *data = OrdnerDataOf(m_node);
    // The display found attachments that the stored marks do not know yet, so the mark is added in
    // the folder and in the item. The lower byte of Flags holds the stored status; the bits above
    // it stay as they are.
    if (!(m_item->Flags & msAttachments) && data && m_item->Position >= 0) {
        const quint8 status = quint8((m_item->Flags & 0xFF) | msAttachments);
        WriteMailFlags(data, {TWriteFlagRec{m_item->Position, status, m_item->Uid}});
        m_item->Flags = quint16((m_item->Flags & ~0xFF) | status);
        if (MailList && MailList->folder() == m_node && m_item->IndexEntry)
            MailList->model().refreshEntry(m_item->IndexEntry);
    }
    int height = kAttachPanelHeight * logicalDpiY() / 96;
    if (CheckAttachmentsForVirus(lvAttach)) {
        PanelAttachWarning->setText(QStringLiteral("Warnung!!! Der Anhang kann potentiell einen Virus enthalten!"));
        PanelAttachWarning->show();
        // The warning takes its own line, so the panel grows by its height and the list keeps its
        // room.
        height += PanelAttachWarning->sizeHint().height();
    }
    PanelAttach->setFixedHeight(height);
    PanelAttach->show();
    m_item->AttachListFilled = true;
}

// Joins the message's plain text parts, leaving out containers and attachments; type and
// disposition are compared without regard to case. Empty when no message has been parsed. The
// search for the cipher frame and for encoded blocks works on this text.
QString TPreviewPane::shownPlainText() const
{
    const auto attachments = m_display->attachments();
    if (!attachments || !attachments->isValid())
        return QString();
    QString text;
    for (const TMimeDecoderPart *part : FlattenParts(attachments->decoder())) {
        if (part->isContainer() || part->Primary.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) != 0
            || part->Secondary.compare(QLatin1String("PLAIN"), Qt::CaseInsensitive) != 0
            || part->Disposition.contains(QLatin1String("ATTACHMENT"), Qt::CaseInsensitive))
            continue;
        // Each part is decoded with its own charset before joining, since the parts of one message
        // may differ.
        text += DecodeCharsetText(part->decodedData(), part->Charset);
    }
    return text;
}

// Looks for special content after the display, in this order: S/MIME attachment, signature,
// encrypted text, first picture, encoded blocks in the text. Encrypted text and a selected picture
// end the method, so the steps after them do not run.
void TPreviewPane::CheckEncryptedAndSMime()
{
    if (!m_item)
        return;
    const quint64 generation = m_generation;
    Btnsmime->hide();
    for (int i = 0; i < lvAttach->count(); ++i) {
        const QString name = lvAttach->item(i)->text().toLower();
        if (name != QLatin1String("smime.p7m") && name != QLatin1String("smime.p7s"))
            continue;
        Btnsmime->show();
        // Only the enveloped form covers the message with the notice page; a separate signature
        // leaves it readable and just shows the button.
        if (name == QLatin1String("smime.p7m"))
            showNotice(PreviewNotice::Encrypted);
        break;
    }
    // The parser keeps the message's Content-Type on its body part.
    GMimeObject *topPart = m_item->Message ? g_mime_message_get_mime_part(m_item->Message) : nullptr;
    const char *contentType = topPart ? g_mime_object_get_header(topPart, "Content-Type") : nullptr;
    // Picture 273 stands for a signed message and 55 for the general case. The signature type in
    // the message's own Content-Type makes it a candidate only; the check below may take it back
    // to 55.
    int smimeImage = Btnsmime->isVisible() && contentType
                             && QByteArray(contentType).toLower().contains("application/pkcs7-signature")
                         ? 273 : 55;
    // The signed icon only for a signature that holds: intact, trusted and made out for the sender.
    QString smimeHint = QStringLiteral("Diese Nachricht ist signiert oder verschlüsselt");
    if (smimeImage == 273) {
        // Picture 273 was chosen only with a Content-Type read from the message, so
        // m_item->Message is not null here.
        const char *from = g_mime_object_get_header(GMIME_OBJECT(m_item->Message), "From");
        const TSmimeCheck check = SMIMEVerifyMessage(m_item->Lines, from ? QString::fromUtf8(from) : QString());
        if (check.valid()) {
            smimeHint = QStringLiteral("Die Signatur ist gültig (signiert von %1).").arg(check.signerAddress);
        } else {
            smimeImage = 55;
            // The first failed test gives the reason: a changed message is named before a doubtful
            // certificate, and the wrong sender is what remains when both others hold.
            smimeHint = !check.intact ? QStringLiteral("Die Signatur ist ungültig: die Nachricht wurde nach dem Signieren verändert.")
                        : !check.trusted ? QStringLiteral("Die Signatur ist ungültig: dem Zertifikat des Absenders wird nicht vertraut.")
                                         : QStringLiteral("Die Signatur ist ungültig: das Zertifikat gehört nicht zum Absender (%1).")
                                               .arg(check.signerAddress);
        }
    }
    m_smimeAction->setProperty("imageIndex", smimeImage);
    m_smimeAction->setIcon(EnsureDataModule()->ToolbarImages.icon(smimeImage));
    m_smimeAction->setToolTip(smimeHint);

    // The text parts as the mail carries them: the page of the text view has its characters converted.
    const QString body = shownPlainText();
    const bool encrypted = m_display->textShown() && body.contains(QLatin1String(kCipherFrameStart));
    m_decryptAction->setVisible(encrypted);
    if (encrypted) {
        SetupMessagePages(pctext, true, false);
        UpdateFormatButton();
        const QString plain = DecryptMarkedMessage(body);
        // Compared after the decryption: if something else has been shown meanwhile, its page must
        // not be replaced by this text. An empty result leaves the message as it was.
        if (generation == m_generation && !plain.isEmpty()) {
            beginLoad();
            EWBText->loadHtml(EscapedTextPage(plain));
        }
        return;
    }
    if (States.AutoShowImage && lvAttach->count() > 0) {
        for (int i = 0; i < lvAttach->count(); ++i)
            if (IsImageFile(lvAttach->item(i)->text())) {
                // Only the first picture is selected, and the search for encoded blocks below is
                // left out.
                lvAttach->setCurrentRow(i);
                return;
            }
    }
    // A uuencoded block opens with "begin" and a file mode such as 644. This quick test spares
    // other messages the decoding; the upper case makes it independent of the spelling.
    if (body.toUpper().contains(QLatin1String("BEGIN 6"))) {
        // Decoded bytes of a mail are shown as text, never as markup.
        const QString decoded = ExtractUUEncodedParts(body);
        if (!decoded.isEmpty()) {
            beginLoad();
            EWBText->loadHtml(EscapedTextPage(decoded));
        }
    }
}

// ---- attachments ----

void TPreviewPane::openAttachment(bool smimeStep)
{
    // Acts on the current row, which is why the S/MIME action selects its attachment before
    // calling.
    OpenListedAttachment(lvAttach, lvAttach->currentItem(), smimeStep, this);
}

void TPreviewPane::saveAttachment()
{
    SaveListedAttachmentAs(lvAttach, lvAttach->currentItem(), this);
}

void TPreviewPane::quickPrintAttachment()
{
    QuickPrintListedAttachment(lvAttach, lvAttach->currentItem());
}

// ---- zoom ----

int TPreviewPane::zoom() const
{
    return m_host.zoom();
}

void TPreviewPane::SetZoom(int percent)
{
    // Everything below uses the bounded value, stored option included: 10 becomes 25 and 600
    // becomes 500. The views take a factor, so 125 percent is passed as 1.25.
    const int value = BoundedZoom(percent);
    for (WebView *view : {EWBText, EWBMSHTML})
        view->setZoomFactor(value / 100.0);
    ZoomFullImage(value);
    States.Zoom = value;
    writeUserOption(QStringLiteral("Zoom"), value, false);
    m_host.applyZoom();
    if (QToolButton *button = m_host.zoomButton())
        button->setProperty("tag", value);
}

// ---- pages of the program ----

bool TPreviewPane::ShowResourcePage(const QString &german, const QString &english, bool clearHeader)
{
    const QString text = ResourceText(LanguageIndex == 0 ? german : english);
    // An unknown page name leaves the pane untouched.
    if (text.isEmpty())
        return false;
    ++m_generation;
    m_notice = PreviewNotice::None;
    beginLoad();
    EWBText->loadHtml(QString());
    EWBMSHTML->loadHtml(BuildHTMLPageCharset(text));
    // m_item still names the last message, but the views no longer carry its Serial, so selecting
    // it again loads it anew.
    ForgetShownMail();
    pctext->setCurrentWidget(EWBMSHTML);
    pctext->setProperty("tag", 2);
    if (clearHeader) {
        // Emptied, but a header hidden for the page stays hidden.
        const bool hidden = PHeader9->isHidden();
        // This call shows the bar whenever the option is on, so its hidden state is noted
        // beforehand and put back afterwards.
        ClearPreviewHeader();
        PHeader9->setHidden(hidden || !States.ShowHeader);
    }
    UpdateFormatButton();
    return true;
}

void TPreviewPane::ShowOfflinePage()
{
    HideHeaderAndAttachments();
    showNotice(PreviewNotice::Offline);
}

// Empties just the visible view and keeps m_item and m_node, unlike ClearPreview, so the same
// message can be shown again without a new selection.
void TPreviewPane::BlankPreview()
{
    ++m_generation;
    m_notice = PreviewNotice::None;
    beginLoad();
    if (auto *view = qobject_cast<WebView *>(pctext->currentWidget()))
        view->loadHtml(QString());
    else
        EWBMSHTML->loadHtml(QString());
    ForgetShownMail();
}

void TPreviewPane::HideHeaderAndAttachments()
{
    PHeader9->hide();
    PanelAttach->hide();
}

void TPreviewPane::ForgetShownMail()
{
    // A tag of -1 equals no valid Serial, so the next call of ShowSelectedMail loads even the
    // message that was last shown.
    for (WebView *view : {EWBText, EWBMSHTML})
        view->setProperty("tag", -1);
}
