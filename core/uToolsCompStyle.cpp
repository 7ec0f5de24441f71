/*
 * Shows message boxes, an input box and file dialogs in German and gives windows their fonts,
 * colours and tool bar sizes. A message or input question goes first to the test hook, then gets a
 * cautious answer if there is no QApplication, and otherwise runs as a modal form on the GUI
 * thread while the caller waits. File dialogs ask the same hook in exec and keep its answer for
 * fileName. The styling walks a window's child objects and chooses by widget class, by the "tag"
 * property and by settings from ToolsDeps.
 */
#include "core/uToolsCompStyle.h"

#include "core/Translation.h"
#include "core/SystemTools.h"
#include "core/ToolsDeps.h"
#include "platform/FormSize.h"
#include "platform/IniFile.h"
#include "platform/ModalStacking.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QFontDatabase>
#include <QIdentityProxyModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QSignalBlocker>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace {

// Guards the hook and the two links below, which may be set on one thread while another builds a
// box. It is not recursive, so code holding it must not call back into functions that lock it.
QMutex g_hookMutex;
DialogTestHook g_testHook;
QString g_homepage;
QString g_faq;

bool haveWidgets()
{
    // Under a plain QCoreApplication the cast gives null as well. Qt ends the program when a
    // widget is built without a QApplication, so callers ask here first.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs f on the GUI thread and waits for it, so that a worker thread never builds a widget.
template<typename F>
auto onGui(F f) -> decltype(f())
{
    // On the GUI thread itself f must run directly: a blocking queued call to the own thread would
    // wait for itself. Without an application there is no event loop to hand it to.
    if (onGuiThread() || !QCoreApplication::instance())
        return f();
    // The result is built empty and then assigned, so f has to return a default-constructible
    // type, not void. The lambda may hold references because this thread stays in the call until f
    // has ended.
    decltype(f()) result{};
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// With no screen to show a box on, the cautious answer: cancel, else no, else OK.
int answerWithoutScreen(MsgDlgButtons buttons)
{
    // Yes and No together give mrNo, while a box with Yes alone falls through to mrCancel, so a
    // Yes is not given on the user's behalf.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

QStyle::StandardPixmap iconOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error:
        return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information:
        return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::Custom:
        break;
    }
    return QStyle::SP_CustomBase;
}

// Button captions of the classic message form, by kind.
struct ButtonKind {
    MsgDlgButton button;
    int result;
    const char *caption;
    const char *name;
};
// The order of the entries is the order of the buttons in the row, whatever order the caller
// combined the flags in.
const ButtonKind kClassicButtons[] = {
    {mbYes, mrYes, "&Ja", "btnYes"},
    {mbNo, mrNo, "&Nein", "btnNo"},
    {mbOK, mrOk, "OK", "btnOK"},
    {mbCancel, mrCancel, "Abbrechen", "btnCancel"},
    {mbAbort, mrAbort, "&Abbrechen", "btnAbort"},
    {mbRetry, mrRetry, "&Wiederholen", "btnRetry"},
    {mbIgnore, mrIgnore, "&Ignorieren", "btnIgnore"},
    {mbAll, mrAll, "&Alle", "btnAll"},
    {mbNoToAll, mrNoToAll, "N&ein für alle", "btnNoToAll"},
    {mbYesToAll, mrYesToAll, "Ja für &alle", "btnYesToAll"},
    {mbHelp, 0, "&Hilfe", "btnHelp"},
};

// Covers the six results that taskButtonResults can deliver. A result added there needs an entry
// here and in taskButtonName, or its button appears without text and object name.
QString taskCaption(int result)
{
    switch (result) {
    case mrOk:
        return QStringLiteral("OK");
    case mrYes:
        return QStringLiteral("&Ja");
    case mrNo:
        return QStringLiteral("&Nein");
    case mrCancel:
        return QStringLiteral("Abbrechen");
    case mrRetry:
        return QStringLiteral("&Wiederholen");
    case mrClose:
        return QStringLiteral("&Schließen");
    default:
        return QString();
    }
}

QString taskButtonName(int result)
{
    switch (result) {
    case mrOk:
        return QStringLiteral("btnOK");
    case mrYes:
        return QStringLiteral("btnYes");
    case mrNo:
        return QStringLiteral("btnNo");
    case mrCancel:
        return QStringLiteral("btnCancel");
    case mrRetry:
        return QStringLiteral("btnRetry");
    case mrClose:
        return QStringLiteral("btnClose");
    default:
        return QString();
    }
}

// The dialog in the role of the task dialog: instruction, content, optional details, German buttons and
// the footer. Escape closes it only when there is a Cancel button (result 2) or only OK (result 1).
class TaskDialogForm : public QDialog
{
public:
    // The scroll area holds just the content and the details; instruction, buttons, check box and
    // footer stand outside it, which is why fitToTexts can measure the two parts apart.
    TaskDialogForm(const NkDlg::TaskDialogParams &p, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("NkDlgTaskDialog"));
        setWindowTitle(p.caption.isEmpty() ? NkDlg::titleOf(p.type) : p.caption);
        setModal(true);
        auto *outer = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        outer->addLayout(top);
        if (p.type != MsgDlgType::Custom) {
            auto *icon = new QLabel(this);
            icon->setObjectName(QStringLiteral("lblIcon"));
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            icon->setPixmap(style()->standardIcon(iconOf(p.type), nullptr, this).pixmap(size, size));
            icon->setAlignment(Qt::AlignTop);
            top->addWidget(icon);
        }
        auto *column = new QVBoxLayout;
        top->addLayout(column, 1);
        auto *instruction = new QLabel(p.instruction, this);
        instruction->setObjectName(QStringLiteral("lblInstruction"));
        // Plain text keeps a message containing "<b>" or an address in angle brackets as written
        // instead of reading it as markup.
        instruction->setTextFormat(Qt::PlainText);
        instruction->setWordWrap(true);
        QFont big = instruction->font();
        big.setPointSizeF(big.pointSizeF() * 1.25);
        instruction->setFont(big);
        instruction->setStyleSheet(QStringLiteral("color: #003399;"));
        column->addWidget(instruction);
        // The rest scrolls where it is taller than the screen leaves room for: the buttons stay reachable.
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("scrTexts"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *inner = new QWidget(m_scroll);
        inner->setAutoFillBackground(false);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *texts = new QVBoxLayout(inner);
        texts->setContentsMargins(0, 0, 0, 0);
        auto *content = new QLabel(p.content, inner);
        content->setObjectName(QStringLiteral("lblContent"));
        content->setTextFormat(Qt::PlainText);
        content->setWordWrap(true);
        content->setVisible(!p.content.isEmpty());
        texts->addWidget(content);
        if (!p.expandedText.isEmpty()) {
            // The names tell the state of the details, not of the button: "Verstecken" stands
            // while they are open, "Anzeigen" while they are closed.
            const QString shown = p.detailsShownCaption.isEmpty() ? QStringLiteral("Verstecken") : p.detailsShownCaption;
            const QString hidden = p.detailsHiddenCaption.isEmpty() ? QStringLiteral("Anzeigen") : p.detailsHiddenCaption;
            auto *details = new QPushButton(hidden, inner);
            details->setObjectName(QStringLiteral("btnDetails"));
            // An auto-default button takes over the Enter key when it gets the focus; without this
            // Enter could toggle the details instead of pressing the dialog's default button.
            details->setAutoDefault(false);
            auto *expanded = new QLabel(p.expandedText, inner);
            expanded->setObjectName(QStringLiteral("lblExpanded"));
            expanded->setTextFormat(Qt::PlainText);
            expanded->setWordWrap(true);
            expanded->hide();
            connect(details, &QPushButton::clicked, this, [this, details, expanded, shown, hidden] {
                expanded->setVisible(!expanded->isVisible());
                details->setText(expanded->isVisible() ? shown : hidden);
                // The texts have a new height now, so the window grows for the opened details and
                // shrinks again when they close.
                fitToTexts();
            });
            texts->addWidget(details, 0, Qt::AlignLeft);
            texts->addWidget(expanded);
        }
        texts->addStretch(1);
        m_scroll->setWidget(inner);
        column->addWidget(m_scroll, 1);

        auto *row = new QHBoxLayout;
        row->addStretch(1);
        bool first = true;
        for (int result : NkDlg::taskButtonResults(p.buttons)) {
            auto *b = new QPushButton(taskCaption(result), this);
            b->setObjectName(taskButtonName(result));
            b->setAutoDefault(true);
            if (first) {
                b->setDefault(true);
                b->setFocus();
                first = false;
            }
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
            row->addWidget(b);
            m_results << result;
        }
        outer->addLayout(row);
        if (!p.verificationText.isEmpty()) {
            m_verification = new QCheckBox(p.verificationText, this);
            m_verification->setObjectName(QStringLiteral("cbVerification"));
            outer->addWidget(m_verification);
        }

        auto *footer = new QHBoxLayout;
        auto *footIcon = new QLabel(this);
        footIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(16, 16));
        footer->addWidget(footIcon);
        QString links = QStringLiteral("Tolvar Mailclient");
        auto link = [](const QString &url, const QString &label) {
            const QUrl u(url);
            // Links other than http and https come back empty and vanish from the footer together
            // with their label; with neither address usable, just the program's name is left.
            if (url.isEmpty() || !(u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")))
                return QString();
            // Both values go into one arg call. A fully encoded address can contain "%20", which a
            // second, separate arg call would take for a place marker.
            return QStringLiteral(" <a href=\"%1\">%2</a>").arg(u.toString(QUrl::FullyEncoded).toHtmlEscaped(), label);
        };
        if (!p.footer.isEmpty()) {
            links = p.footer.toHtmlEscaped(); // a text's own footer stands in place of the program's
        } else {
            QMutexLocker lock(&g_hookMutex);
            links += link(g_homepage, QStringLiteral("Homepage")) + link(g_faq, QStringLiteral("FAQ"));
        }
        auto *footText = new QLabel(links, this);
        footText->setObjectName(QStringLiteral("lblFooter"));
        footText->setTextFormat(Qt::RichText);
        footText->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(footText, &QLabel::linkActivated, this, [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
        footer->addWidget(footText, 1);
        outer->addLayout(footer);
    }

    // Escape and the window's close button both arrive here. Where neither case fits, as with Yes
    // and No alone, done is not called and the box stays open until a button is pressed.
    void reject() override
    {
        if (m_results.contains(int(mrCancel)))
            done(mrCancel);
        else if (m_results == QList<int>{mrOk})
            done(mrOk);
    }

    bool verified() const { return m_verification && m_verification->isChecked(); }

protected:
    // The size first taken comes from the texts' metrics before the fonts were applied: a long wrapped text
    // then needs more height at the width the dialog got than it has, and would be cut at both ends.
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        fitToTexts();
    }

private:
    // As tall as the wrapped texts need, at most as the screen's free area leaves room for with the window's
    // frame (not known before the window manager framed it: a title bar's height is kept free then); the
    // texts scroll beyond that, and the box is moved back onto the screen.
    void fitToTexts()
    {
        QWidget *inner = m_scroll->widget();
        const int textWidth = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : inner->width();
        const int textHeight = inner->layout()->totalHeightForWidth(textWidth);
        // A minimum left from an earlier call, say with the details open, would count in the
        // heights measured next and keep the box from shrinking.
        m_scroll->setMinimumHeight(0);
        // The height of what lies outside the scroll area: margins, instruction, buttons, check
        // box and footer.
        const int others = layout()->totalHeightForWidth(width()) - m_scroll->sizeHint().height();
        const QRect area = screen() ? screen()->availableGeometry() : QRect();
        int frameTop = geometry().top() - frameGeometry().top();
        int frameBottom = frameGeometry().bottom() - geometry().bottom();
        if (frameTop <= 0) {
            frameTop = 2 * fontMetrics().height();
            frameBottom = qMax(frameBottom, 4);
        }
        int room = area.isValid() ? area.height() - frameTop - frameBottom : QWIDGETSIZE_MAX;
        // With others 200, texts 900 and room 1000 the box gets 1000 and the scroll area a minimum
        // of 800, so the last 100 pixels are reached by scrolling.
        const int wanted = qMin(others + textHeight, room);
        m_scroll->setMinimumHeight(qMax(0, qMin(textHeight, wanted - others)));
        if (wanted != height())
            resize(width(), qMax(wanted, minimumSizeHint().height()));
        if (!area.isValid())
            return;
        QRect g = geometry();
        // The bottom edge is put right first and the top edge last, so that in a box too tall for
        // the screen the title bar wins and stays within reach.
        if (g.bottom() + frameBottom > area.bottom())
            g.moveBottom(area.bottom() - frameBottom);
        if (g.top() - frameTop < area.top())
            g.moveTop(area.top() + frameTop);
        // geometry is the area inside the frame, but move places the frame's corner, so the width
        // of the frame is taken off on both axes.
        if (g.topLeft() != geometry().topLeft())
            move(g.topLeft() - QPoint(geometry().left() - frameGeometry().left(), frameTop));
    }

    QScrollArea *m_scroll = nullptr;
    QList<int> m_results;
    QCheckBox *m_verification = nullptr;
};

std::pair<QString, QString> splitInstruction(const QString &text)
{
    QString t = text;
    // Pairs are replaced before single returns; the other way round "a\r\nb" would become two
    // breaks and the content would begin with an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    const qsizetype nl = t.indexOf(u'\n');
    if (nl < 0)
        return {t, QString()};
    return {t.left(nl), t.mid(nl + 1)};
}

} // namespace

// ---- NkDlg ----

QString NkDlg::titleOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return ToolsDeps::resText(QStringLiteral("Warnung"));
    case MsgDlgType::Error:
        return ToolsDeps::resText(QStringLiteral("Fehler"));
    case MsgDlgType::Information:
        return ToolsDeps::resText(QStringLiteral("Information"));
    case MsgDlgType::Confirmation:
        return ToolsDeps::resText(QStringLiteral("Bestätigung"));
    case MsgDlgType::Custom:
        break;
    }
    return QString();
}

// The list fixes the order of the buttons. mbAbort yields mrClose here, shown as "Schließen", so a
// caller offering it must compare with mrClose and not with mrAbort; the classic form does return
// mrAbort. Flags without a line here, such as mbIgnore, add no button.
QList<int> NkDlg::taskButtonResults(MsgDlgButtons buttons)
{
    QList<int> out;
    if (buttons & mbOK)
        out << mrOk;
    if (buttons & mbYes)
        out << mrYes;
    if (buttons & mbNo)
        out << mrNo;
    if (buttons & mbRetry)
        out << mrRetry;
    if (buttons & mbCancel)
        out << mrCancel;
    if (buttons & mbAbort)
        out << mrClose;
    return out;
}

void NkDlg::setFooterLinks(const QString &homepage, const QString &faq)
{
    QMutexLocker lock(&g_hookMutex);
    g_homepage = homepage;
    g_faq = faq;
}

void NkDlg::setTestHook(DialogTestHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_testHook = std::move(hook);
}

std::optional<DialogAnswer> NkDlg::askTestHook(const DialogQuestion &question)
{
    DialogTestHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        // The hook is copied and called after the lock is gone, since it may itself open dialogs
        // or set another hook, which would lock the same mutex again and hang.
        hook = g_testHook;
    }
    if (!hook)
        return std::nullopt;
    return hook(question);
}

int NkDlg::TaskDialog(const TaskDialogParams &given)
{
    // The texts in the language in force (the whole message first, so a text of several lines is found).
    TaskDialogParams p = given;
    p.caption = ShownText(p.caption);
    p.instruction = ShownText(p.instruction);
    p.content = ShownText(p.content);
    p.expandedText = ShownText(p.expandedText);
    p.detailsShownCaption = ShownText(p.detailsShownCaption);
    p.detailsHiddenCaption = ShownText(p.detailsHiddenCaption);
    p.footer = ShownText(p.footer);
    p.verificationText = ShownText(p.verificationText);
    DialogQuestion q;
    q.kind = DialogQuestion::Kind::Message;
    q.title = p.caption.isEmpty() ? titleOf(p.type) : p.caption;
    q.instruction = p.instruction;
    q.content = p.content;
    q.text = p.content.isEmpty() ? p.instruction : p.instruction + u'\n' + p.content;
    q.type = p.type;
    q.buttons = p.buttons;
    if (!p.verificationText.isEmpty())
        q.kind = DialogQuestion::Kind::MessageWithCheck;
    // Set before the ways out below, so the caller's flag holds a defined false also when no box
    // can be shown.
    if (p.verificationChecked)
        *p.verificationChecked = false;
    if (const auto answer = askTestHook(q)) {
        if (p.verificationChecked)
            *p.verificationChecked = answer->checked;
        return answer->result;
    }
    if (!haveWidgets())
        return answerWithoutScreen(p.buttons);
    // p may be captured by reference because onGui returns after the box has closed. The form
    // lives on the GUI thread's stack, so its check box is read before the lambda ends.
    return onGui([&p]() -> int {
        Platform::keepModalWindowsOnTop();
        QWidget *owner = p.owner ? p.owner : Platform::dialogOwner();
        TaskDialogForm form(p, owner);
        Platform::stackOnOpenModal(&form);
        const int result = form.exec();
        if (p.verificationChecked)
            *p.verificationChecked = form.verified();
        return result;
    });
}

int NkDlg::TaskDialogFromText(const QString &text, MsgDlgButtons buttons, QWidget *owner)
{
    TaskDialogText described;
    if (!ShowTaskDialogFromText(text, described))
        return mrNone;
    TaskDialogParams p;
    p.caption = described.Title;
    p.instruction = described.Instruction;
    p.content = described.Content;
    p.expandedText = described.ExpandedText;
    p.detailsShownCaption = described.ExpandedCaption;
    p.detailsHiddenCaption = described.CollapsedCaption;
    p.footer = described.Footer;
    // The icon numbers of the text: 1 warning, 2 question, 3 error, 4 information; the rest none.
    static const MsgDlgType kinds[] = {MsgDlgType::Custom,       MsgDlgType::Warning,     MsgDlgType::Confirmation,
                                       MsgDlgType::Error,        MsgDlgType::Information, MsgDlgType::Custom,
                                       MsgDlgType::Custom};
    // The table has seven entries, so numbers from 0 to 6 are looked up; a number outside gives no
    // icon rather than a read past the end.
    p.type = described.Icon >= 0 && described.Icon < 7 ? kinds[described.Icon] : MsgDlgType::Custom;
    p.buttons = buttons;
    p.owner = owner;
    return TaskDialog(p);
}

int NkDlg::Msg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext, QWidget *owner)
{
    Q_UNUSED(helpContext);
    TaskDialogParams p;
    // The translation runs on the undivided text. "Fehler\nDatei fehlt" then gives the instruction
    // "Fehler" and the content "Datei fehlt", which TaskDialog passes through ShownText once more.
    const auto [instruction, content] = splitInstruction(ShownText(text));
    p.instruction = instruction;
    p.content = content;
    p.type = type;
    p.buttons = buttons;
    p.owner = owner;
    return TaskDialog(p);
}

// ---- Service hook adapter ----

NkDlgServiceHook::NkDlgServiceHook(ServiceHook *inner) : m_inner(inner ? inner : &Services()) {}

// The message box is the one request answered here; the other calls go unchanged to m_inner, which
// the constructor sets to the given hook or, for null, to what Services() returned at that moment.
int NkDlgServiceHook::messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext, QWidget *owner)
{
    return NkDlg::Msg(text, kind, buttons, helpContext, owner);
}

qintptr NkDlgServiceHook::mainStatusText(int code, const QString &text, bool send)
{
    return m_inner->mainStatusText(code, text, send);
}

QString NkDlgServiceHook::askPassword()
{
    return m_inner->askPassword();
}

std::optional<QString> NkDlgServiceHook::askAccountPassword(const QString &label)
{
    return m_inner->askAccountPassword(label);
}

std::optional<QString> NkDlgServiceHook::askNewPassword()
{
    return m_inner->askNewPassword();
}

bool NkDlgServiceHook::chooseUser()
{
    return m_inner->chooseUser();
}

void NkDlgServiceHook::fatalStop(const QString &text)
{
    m_inner->fatalStop(text);
}

void NkDlgServiceHook::statusProgress(quint64 run, const QString &text)
{
    m_inner->statusProgress(run, text);
}

qintptr NkDlgServiceHook::mainCommand(int code, qintptr param, bool send)
{
    return m_inner->mainCommand(code, param, send);
}

void NkDlgServiceHook::testAccount(const AccountTest &test)
{
    m_inner->testAccount(test);
}

// ---- MessageDlgWithCheck ----

namespace {

// The classic form beside TaskDialogForm: one text without an instruction line, the full button
// table, a default button chosen by the caller and a fixed check box.
class CheckMessageForm : public QDialog
{
public:
    CheckMessageForm(const QString &caption, const QString &text, MsgDlgType type, MsgDlgButtons buttons,
                     int defaultResult, QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("MessageDlgWithCheck"));
        setWindowTitle(caption.isEmpty() ? (type == MsgDlgType::Custom ? QApplication::applicationName()
                                                                       : NkDlg::titleOf(type))
                                         : caption);
        auto *outer = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        if (type != MsgDlgType::Custom) {
            auto *icon = new QLabel(this);
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            icon->setPixmap(style()->standardIcon(iconOf(type), nullptr, this).pixmap(size, size));
            icon->setAlignment(Qt::AlignTop);
            top->addWidget(icon);
        }
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("lblMessage"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        top->addWidget(label, 1);
        outer->addLayout(top);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        for (const ButtonKind &k : kClassicButtons) {
            if (!(buttons & k.button))
                continue;
            auto *b = new QPushButton(QString::fromUtf8(k.caption), this);
            b->setObjectName(QString::fromLatin1(k.name));
            const int result = k.result;
            if (result == defaultResult) {
                b->setDefault(true);
                b->setFocus();
            }
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
            row->addWidget(b);
            // Counts mrCancel alone: mbAbort looks alike to the user but returns mrAbort and does
            // not open the way for Escape.
            m_hasCancel = m_hasCancel || result == mrCancel;
        }
        row->addStretch(1);
        outer->addLayout(row);
        m_check = new QCheckBox(QStringLiteral("Diesen Dialog nicht mehr anzeigen"), this);
        m_check->setObjectName(QStringLiteral("cbDontShow"));
        outer->addWidget(m_check);
    }
    bool checked() const { return m_check->isChecked(); }
    // Unlike in TaskDialogForm, a box with nothing but OK stays open on Escape, because
    // m_hasCancel is the sole condition.
    void reject() override
    {
        if (m_hasCancel)
            done(mrCancel);
    }

private:
    QCheckBox *m_check = nullptr;
    bool m_hasCancel = false;
};

} // namespace

int MessageDlgWithCheck(const QString &caption, const QString &text, MsgDlgType type, bool &doNotShow,
                        int helpContext, int defaultResult, MsgDlgButtons buttons)
{
    Q_UNUSED(helpContext);
    // The user chose earlier not to see this message, so the default answer is given at once, even
    // before the test hook is asked.
    if (doNotShow)
        return defaultResult;
    DialogQuestion q;
    q.kind = DialogQuestion::Kind::MessageWithCheck;
    q.title = caption;
    q.text = text;
    q.type = type;
    q.buttons = buttons;
    q.defaultResult = defaultResult;
    if (const auto answer = NkDlg::askTestHook(q)) {
        doNotShow = answer->checked;
        return answer->result;
    }
    if (!haveWidgets())
        return answerWithoutScreen(buttons);
    bool checked = false;
    const int result = onGui([&]() -> int {
        Platform::keepModalWindowsOnTop();
        CheckMessageForm form(caption, text, type, buttons, defaultResult, Platform::dialogOwner());
        Platform::stackOnOpenModal(&form);
        const int r = form.exec();
        checked = form.checked();
        return r;
    });
    // The tick counts whichever button closed the box, so a caller that must not remember a
    // cancelled question has to look at the result too.
    doNotShow = checked;
    return result;
}

// ---- InputQueryStyled ----

bool InputQueryStyled(const QString &caption, const QString &prompt, QString &value)
{
    DialogQuestion q;
    q.kind = DialogQuestion::Kind::InputQuery;
    q.title = caption;
    q.text = prompt;
    // content carries the present value to the hook, while the hook's reply comes back in text.
    q.content = value;
    if (const auto answer = NkDlg::askTestHook(q)) {
        if (answer->result != mrOk)
            return false;
        // The same limit as the line edit's, so a hook cannot deliver a longer value than the user
        // could have typed.
        value = answer->text.left(255);
        return true;
    }
    if (!haveWidgets())
        return false;
    return onGui([&]() -> bool {
        QDialog dialog(Platform::dialogOwner());
        dialog.setObjectName(QStringLiteral("InputQueryStyled"));
        dialog.setWindowTitle(caption);
        auto *layout = new QVBoxLayout(&dialog);
        auto *label = new QLabel(prompt, &dialog);
        label->setObjectName(QStringLiteral("lblPrompt"));
        label->setWordWrap(true);
        layout->addWidget(label);
        auto *edit = new QLineEdit(value, &dialog);
        edit->setObjectName(QStringLiteral("edtValue"));
        edit->setMaxLength(255);
        edit->selectAll();
        const int unit = QFontMetrics(dialog.font()).averageCharWidth();
        // A horizontal dialog unit is a quarter of the average character width. Multiplying first
        // keeps the precision: 7 pixels give 7 * 164 / 4 = 287, whereas 7 / 4 would be cut to 1
        // and give 164.
        edit->setMinimumWidth(unit * 164 / 4); // 164 dialog units
        layout->addWidget(edit);
        auto *buttons = new QDialogButtonBox(&dialog);
        auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("btnOK"));
        ok->setDefault(true);
        auto *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        buttons->setCenterButtons(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        edit->setFocus();
        Platform::stackOnOpenModal(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        value = edit->text();
        return true;
    });
}

QString InputQueryStyled(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    QString value = defaultValue;
    // Cancel and an emptied field both come back as an empty string; a caller that has to tell
    // them apart needs the overload with the bool result.
    return InputQueryStyled(caption, prompt, value) ? value : QString();
}

// ---- File dialogs ----

namespace {

// The file list's sizes and dates in German whatever the process locale is: Qt writes them in the system
// locale, which is English ("bytes", "Dec") under the C locale.
class GermanFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        // Columns 1 and 3 are the size and the date in QFileSystemModel. Other columns, other
        // roles and other source models keep what the base class gives.
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale german(QLocale::German, QLocale::Germany);
        if (index.column() == 3)
            return german.toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        // Steps of 1024 with one decimal and a German comma: 1536 bytes are shown as 1,5 of the
        // next unit.
        return german.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    }
};

// Icons and types of the file list by the name alone. Qt's own provider sniffs a file's first bytes for
// its type: in a folder such as /proc that read blocks for good (/proc/kmsg), and a device or pipe is
// no document to read.
class NameOnlyFileIcons : public QFileIconProvider
{
public:
    // Overriding one icon overload hides the other in this class; this one brings it back
    // unchanged.
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(QFileIconProvider::Folder);
        // MatchExtension looks at the name alone, so the file is not opened, and the bare file
        // name is enough.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? QFileIconProvider::icon(QFileIconProvider::File) : themed;
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir() || info.isRoot())
            return QFileIconProvider::type(info);
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }
};

void SetNameOnlyIcons(QFileDialog *dialog)
{
    // A dialog keeps just the pointer and does not own its provider, so one static object serves
    // the dialogs for as long as they live.
    static NameOnlyFileIcons provider;
    if (dialog->iconProvider() != &provider)
        dialog->setIconProvider(&provider);
}

} // namespace

void LocalizePrintPreview(QWidget *preview)
{
    // Qt opens the preview at two thirds of the screen: at least as wide as its tool bar, so that no
    // command waits behind the bar's "»", within the screen.
    if (auto *bar = preview->findChild<QToolBar *>()) {
        // Style and fonts are applied before the bar is measured; an unpolished button could
        // report another width than the one it is shown with.
        preview->ensurePolished();
        for (QWidget *child : bar->findChildren<QWidget *>())
            child->ensurePolished();
        int needed = bar->sizeHint().width();
        if (QLayout *layout = preview->layout())
            needed += layout->contentsMargins().left() + layout->contentsMargins().right();
        const int room = preview->screen() ? preview->screen()->availableGeometry().width() : needed;
        if (preview->width() < needed)
            preview->resize(std::min(needed, room), preview->height());
    }
    // Matches Qt's form with a decimal point, such as "12.5%". The German "12,5 %" does not match
    // and passes unchanged, so running the conversion twice does no harm.
    static const QRegularExpression qtZoom(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*%\\s*$"));
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto german_ = [german](const QString &text) {
        const QRegularExpressionMatch m = qtZoom.match(text);
        if (!m.hasMatch())
            return text;
        const double value = m.captured(1).toDouble();
        // Whole numbers lose their decimals: "100.0%" becomes "100 %", and "12.5%" becomes "12,5
        // %".
        const bool whole = qFuzzyCompare(value, double(qRound(value)));
        return german.toString(value, 'f', whole ? 0 : 1) + QStringLiteral(" %");
    };
    for (QComboBox *box : preview->findChildren<QComboBox *>()) {
        if (!box->isEditable() || !box->lineEdit())
            continue;
        for (int i = 0; i < box->count(); ++i)
            box->setItemText(i, german_(box->itemText(i)));
        QLineEdit *edit = box->lineEdit();
        edit->setText(german_(edit->text()));
        // The preview rewrites the text on every zoom; the German form follows it.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, german_](const QString &text) {
            const QString shown = german_(text);
            if (shown != text) {
                // Without the blocker setText would send textChanged again and run this handler
                // from inside itself; other listeners are spared the rewritten text too.
                const QSignalBlocker block(edit);
                edit->setText(shown);
            }
        });
        // The preview reads only its own number form: a German one ("12,5 %", typed or chosen) is
        // handed to it here.
        QWidget *view = nullptr;
        for (QWidget *w : preview->findChildren<QWidget *>())
            if (w->inherits("QPrintPreviewWidget"))
                view = w;
        if (!view)
            continue;
        const auto apply = [view, german](QString text) {
            text.remove(QLatin1Char('%'));
            bool ok = false;
            const double value = german.toDouble(text.trimmed(), &ok);
            // Percent becomes a factor: "12,5 %" gives 0.125. Text that is no German number or
            // lies outside 1 to 1000 is dropped and the zoom stays as it is.
            if (ok && value >= 1 && value <= 1000)
                QMetaObject::invokeMethod(view, "setZoomFactor", Q_ARG(qreal, qreal(value / 100.0)));
        };
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, apply] { apply(edit->text()); });
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, apply](int index) {
            if (index >= 0)
                apply(box->itemText(index));
        });
    }
}

namespace {

// Size, type and date are short: each column as wide as its longest entry and its title, also as the
// list fills in; German titles and dates ("Verzeichnis", "16.12.2026 16:43") are longer than Qt's first widths.
void FitFileDialogColumns(QFileDialog *dialog)
{
    // This is the object name inside Qt's own dialog. A dialog without that child, such as a
    // native one, is left as it is.
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView *header = tree->header();
    // The count begins at 1 because column 0, the name, keeps the width Qt or the user gives it.
    for (int i = 1; i < header->count(); ++i)
        header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
}

} // namespace

void LocalizeFileDialog(QFileDialog *dialog, bool save)
{
    if (!dialog)
        return;
    // Has to come first: the labels, the tree and the proxy model belong to Qt's own dialog, and a
    // native one would ignore them.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    SetNameOnlyIcons(dialog);
    // The function runs in the constructor and again in exec. The test keeps a second proxy from
    // replacing the first and leaves one set by a caller in place; the dialog owns the new one.
    if (!dialog->proxyModel())
        dialog->setProxyModel(new GermanFileColumns(dialog));
    const QString action = save ? QStringLiteral("Speichern") : QStringLiteral("Öffnen");
    // Qt's own English titles give way to ours; a caller's title stays.
    static const QStringList qtTitles{QStringLiteral("Save As"), QStringLiteral("Open"), QStringLiteral("Find Directory")};
    if (dialog->windowTitle().isEmpty() || qtTitles.contains(dialog->windowTitle()))
        dialog->setWindowTitle(action);
    dialog->setLabelText(QFileDialog::Accept, action);
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Datei&typ:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Datei&name:"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    dialog->setLabelText(QFileDialog::LookIn, save ? QStringLiteral("Spe&ichern in:") : QStringLiteral("Su&chen in:"));
    // Qt gives only the file name label a buddy; a label without one prints its "&" instead of underlining.
    const std::pair<const char *, const char *> buddies[] = {
        {"lookInLabel", "lookInCombo"}, {"fileNameLabel", "fileNameEdit"}, {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto &[labelName, buddyName] : buddies) {
        auto *label = dialog->findChild<QLabel *>(QLatin1String(labelName));
        auto *buddy = dialog->findChild<QWidget *>(QLatin1String(buddyName));
        if (label && buddy)
            label->setBuddy(buddy);
    }
    FitFileDialogColumns(dialog);
}

namespace {

// Installed on the application, it sees the events of the file dialogs that other code opens
// directly and gives them German columns and name-only icons, but not the labels and titles of
// LocalizeFileDialog.
class FileDialogLocalizer : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                SetNameOnlyIcons(dialog);
                if (!dialog->proxyModel())
                    dialog->setProxyModel(new GermanFileColumns(dialog));
            }
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                FitFileDialogColumns(dialog);
        return false;
    }
};

} // namespace

void LocalizeEveryFileDialog()
{
    static FileDialogLocalizer *localizer = nullptr;
    // A call before the application exists does nothing and can be repeated later. After that the
    // pointer keeps a second filter from being installed.
    if (!localizer && QCoreApplication::instance()) {
        localizer = new FileDialogLocalizer(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(localizer);
    }
}

void LocalizeSaveDialog(QFileDialog *dialog)
{
    LocalizeFileDialog(dialog, true);
}

namespace {

std::optional<QString> askFileHook(QFileDialog *d, DialogQuestion::Kind kind)
{
    DialogQuestion q;
    q.kind = kind;
    q.title = d->windowTitle();
    q.text = d->directory().absolutePath();
    // Just the text of the answer is used: exec takes an empty one as cancelled and a path as
    // accepted, whatever result the hook set.
    if (const auto answer = NkDlg::askTestHook(q))
        return answer->text;
    return std::nullopt;
}

} // namespace

TMyOpenDialog::TMyOpenDialog(QWidget *parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("TMyOpenDialog"));
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    LocalizeFileDialog(this, false);
}

int TMyOpenDialog::exec()
{
    // Assigned on each run, so an answer from an earlier exec does not linger and hide the files
    // chosen in a real dialog.
    m_answered = askFileHook(this, DialogQuestion::Kind::OpenFile);
    if (m_answered)
        return m_answered->isEmpty() ? QDialog::Rejected : QDialog::Accepted;
    // The caller may have changed title, mode or options since the constructor, so the German
    // texts are set once more.
    LocalizeFileDialog(this, false);
    return QFileDialog::exec();
}

namespace {

// A file the program may read as a document: a regular file outside the kernel's pseudo file systems,
// whose "files" block or never end when read (/proc/kmsg).
bool isDocumentFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
#ifdef Q_OS_LINUX
    struct statfs fs;
    // When statfs fails the type is unknown and the file counts as a document.
    if (::statfs(QFile::encodeName(info.absoluteFilePath()).constData(), &fs) == 0) {
        constexpr unsigned long proc = 0x9fa0, sysfs = 0x62656572, debugfs = 0x64626720, tracefs = 0x74726163;
        const auto type = static_cast<unsigned long>(fs.f_type);
        if (type == proc || type == sysfs || type == debugfs || type == tracefs)
            return false;
    }
#endif
    return true;
}

} // namespace

void TMyOpenDialog::accept()
{
    for (const QString &path : selectedFiles()) {
        const QFileInfo info(path);
        // Missing paths and folders go on to Qt's accept, which reports the one and opens the
        // other. What exists and is no document is refused here.
        if (info.exists() && !info.isDir() && !isDocumentFile(path)) {
            NkDlg::Msg(QStringLiteral("\"%1\" ist keine Datei, die geöffnet werden kann.").arg(QDir::toNativeSeparators(path)),
                       MsgDlgType::Warning, mbOK);
            return;
        }
    }
    QFileDialog::accept();
}

QString TMyOpenDialog::fileName() const
{
    if (m_answered)
        return *m_answered;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

QStringList TMyOpenDialog::fileNames() const
{
    // An empty answer means cancelled and must give an empty list, not a list with one empty name.
    if (m_answered)
        return m_answered->isEmpty() ? QStringList() : QStringList{*m_answered};
    return selectedFiles();
}

TMySaveDialog::TMySaveDialog(QWidget *parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("TMySaveDialog"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    LocalizeFileDialog(this, true);
}

int TMySaveDialog::exec()
{
    m_answered = askFileHook(this, DialogQuestion::Kind::SaveFile);
    if (m_answered)
        return m_answered->isEmpty() ? QDialog::Rejected : QDialog::Accepted;
    LocalizeFileDialog(this, true);
    return QFileDialog::exec();
}

QString TMySaveDialog::fileName() const
{
    if (m_answered)
        return *m_answered;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

void TMySaveDialog::setOverwritePrompt(bool on)
{
    // The option says the opposite of the parameter, hence the negation: true clears it and Qt
    // asks before overwriting.
    setOption(QFileDialog::DontConfirmOverwrite, !on);
}

// ---- Styling ----

namespace {

int tagOf(const QObject *o)
{
    // An object without the property gives an invalid variant, which reads as 0, so tag 0 and no
    // tag are the same.
    return o->property("tag").toInt();
}

// An invalid colour means that the panel keeps its palette; styleOne tests for it. Tag 1 has a
// tint of its own for schemes 0 to 2, tag 2 is white there, and both follow the button face in
// schemes 3 to 5.
QColor panelColor(int tag, int scheme, const QPalette &pal)
{
    const QColor buttonFace = pal.color(QPalette::Button);
    if (tag == 1) {
        switch (scheme) {
        case 0:
            return QColor(158, 190, 245);
        case 1:
            return QColor(215, 215, 229);
        case 2:
            return QColor(217, 217, 167);
        case 3:
        case 4:
        case 5:
            return buttonFace;
        default:
            return QColor();
        }
    }
    if (tag == 2) {
        if (scheme >= 3 && scheme <= 5)
            return buttonFace;
        return (scheme >= 0 && scheme <= 2) ? QColor(Qt::white) : QColor();
    }
    return QColor();
}

// Progress bars with tag 1 show their level: red from 70 %, orange from 40 %, else green.
void styleProgressBar(QProgressBar *bar)
{
    auto apply = [bar](int value) {
        const int span = bar->maximum() - bar->minimum();
        // With a range of 0 to 200 the value 150 gives 75 and so red. A bar without a span, as a
        // busy indicator has, counts as 0 percent and avoids the division by zero.
        const int percent = span > 0 ? (value - bar->minimum()) * 100 / span : 0;
        QString from = QStringLiteral("lime"), to = QStringLiteral("rgb(225,255,225)");
        if (percent >= 70) {
            from = QStringLiteral("red");
            to = QStringLiteral("rgb(255,202,202)");
        } else if (percent >= 40) {
            from = QStringLiteral("rgb(255,169,83)");
            to = QStringLiteral("rgb(255,211,168)");
        }
        bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                          "stop:0 %1, stop:1 %2); }")
                               .arg(from, to));
    };
    // Forms are styled repeatedly. The property keeps a second connection from being made, while
    // the colour is still brought up to date on each call.
    if (!bar->property("tolvarLevelStyled").toBool()) {
        bar->setProperty("tolvarLevelStyled", true);
        QObject::connect(bar, &QProgressBar::valueChanged, bar, apply);
    }
    apply(bar->value());
}

// The button rule: the hint of a tool button comes from its action.
void applyButtonRule(QObject *o)
{
    auto *button = qobject_cast<QToolButton *>(o);
    // The mark makes this a one-time step; a button restyled later keeps the hint it got first.
    if (!button || !button->defaultAction() || button->property("tolvarHintDone").toBool())
        return;
    QAction *action = button->defaultAction();
    QString caption = action->text();
    // This removes the two characters backslash and n, not a line break.
    caption.remove(QLatin1String("\\n"));
    QString title = caption;
    if (!action->shortcut().isEmpty())
        title = caption + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(" )");
    const QString hint = ToolsDeps::resText(action->statusTip().isEmpty() ? action->text() : action->statusTip());
    // The tags make the tool tip rich text, so both parts are escaped; a "<" in a caption would
    // otherwise be read as markup.
    button->setToolTip(hint.isEmpty() ? title : QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), hint.toHtmlEscaped()));
    button->setProperty("tolvarHintDone", true);
}

void toolbarStep(QWidget *form, QObject *o)
{
    const int formTag = tagOf(form);
    // Windows with a tag below 5, untagged ones among them, keep their tool bars as they are.
    if (formTag < 5)
        return;
    if (auto *bar = qobject_cast<QToolBar *>(o)) {
        const int tag = tagOf(bar);
        const int symbol = ToolsDeps::symbolIndex();
        // Tag 11 fixes a bar at 16. With the setting 32 a bar of tag 1 gets 32 and the others 24;
        // a setting other than 16, 24 or 32 leaves size 0.
        int size = 0;
        if (tag == 11)
            size = 16;
        else if (symbol == 16 || symbol == 24)
            size = symbol;
        else if (symbol == 32)
            size = tag == 1 ? 32 : 24;
        bar->setIconSize(size > 0 ? QSize(size, size) : QSize(0, 0));
        if (formTag == 5 || formTag == 6) {
            const bool captions = ToolsDeps::symbolCaption();
            for (QToolButton *b : bar->findChildren<QToolButton *>()) {
                const int btag = tagOf(b);
                if (btag == 11 || btag < 0)
                    continue;
                // With captions on, tag 2 makes no difference; with captions off, it keeps the
                // text beside the icon while the other buttons show the icon alone.
                if (captions)
                    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                else
                    b->setToolButtonStyle(btag == 2 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
            }
        }
    }
}

// The first matching branch ends the function, and the order matters: a tool button is also a
// QAbstractButton, a label and a text edit are also frames, and a tree is also an item view, so
// the special cases stand before the general ones.
void styleOne(QWidget *form, QObject *o, const QFont &formFont)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (!w)
        return;
    const int tag = tagOf(w);
    if (qobject_cast<QToolButton *>(w)) {
        applyButtonRule(w);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (IsVistaOrLater() && !label->wordWrap())
            label->setMinimumHeight(17);
        return;
    }
    if (auto *bar = qobject_cast<QProgressBar *>(w)) {
        if (tag == 1)
            styleProgressBar(bar);
        return;
    }
    if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)) {
        if (tag == 1)
            w->setFont(QFont(QStringLiteral("Courier New"), 9));
        else
            w->setFont(TextFont());
        return;
    }
    // A tree takes the form font's size but keeps its own family. One marked with listView goes on
    // to the next branch and takes both.
    if (qobject_cast<QTreeView *>(w) && !w->property("listView").toBool()) {
        QFont f = w->font();
        f.setPointSizeF(formFont.pointSizeF());
        w->setFont(f);
        return;
    }
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
        || qobject_cast<QAbstractItemView *>(w)) {
        QFont f = w->font();
        f.setFamily(formFont.family());
        f.setPointSizeF(formFont.pointSizeF());
        w->setFont(f);
        return;
    }
    // Panels: containers with a layout.
    if (w->layout() && (qobject_cast<QFrame *>(w) || w->metaObject() == &QWidget::staticMetaObject)) {
        const QMargins m = w->layout()->contentsMargins();
        // Panels whose layout was set flush, with a left margin of 0, stay flush.
        if (m.left() > 0)
            w->layout()->setContentsMargins(10, 10, 10, 10);
        const QColor c = panelColor(tag, ToolsDeps::colorScheme(), w->palette());
        if (c.isValid()) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, c);
            w->setPalette(pal);
            // A child widget does not paint its Window colour by itself, so the new colour would
            // stay unseen without this.
            w->setAutoFillBackground(true);
        }
    }
    Q_UNUSED(form);
}

QFont makeFormFont()
{
    return QFontDatabase::systemFont(QFontDatabase::TitleFont);
}

} // namespace

QFont FormFont()
{
    // Asked once and kept, so a system font changed while the program runs is not followed. The
    // first call needs a running GUI application, as the font database does.
    static const QFont font = makeFormFont();
    return font;
}

QFont TextFont()
{
    static const QFont font = [] {
        QFont f = makeFormFont();
        f.setFamily(IsVistaOrLater() ? QStringLiteral("Calibri") : QStringLiteral("Arial"));
        return f;
    }();
    return font;
}

namespace {

// A window whose texts grew with the styler's font takes the room they need at once: shown later, it
// would keep the size it was mapped with (a window manager holds it) and cut its labels. A window that
// had the size its contents asked for gets the size they ask for now; one sized otherwise grows to its
// minimum. A window not yet sized is left to the size its first show gives it.
void fitWindowToContents(QWidget *window, bool sizedByHint)
{
    QLayout *layout = window->layout();
    if (!layout || !(window->isVisible() || window->testAttribute(Qt::WA_Resized)))
        return;
    // The layout may still hold hints measured with the old font; it has to drop them before it is
    // asked again.
    layout->invalidate();
    layout->activate();
    QSize size = window->size().expandedTo(sizedByHint ? layout->totalSizeHint() : layout->totalMinimumSize());
    // The height of wrapped labels depends on the width, so it is asked for once the width is
    // settled.
    if (layout->hasHeightForWidth())
        size.setHeight(qMax(size.height(), layout->totalHeightForWidth(size.width())));
    size = size.boundedTo(window->maximumSize());
    if (size != window->size())
        window->resize(size);
}

} // namespace

void StyleForm(QWidget *form, bool perComponent)
{
    if (!form)
        return;
    // Measured before the font changes: afterwards sizeHint answers for the new font and the
    // comparison would no longer tell how the window was sized.
    const bool sizedByHint = form->isWindow() && form->size() == form->sizeHint();
    QFont formFont = FormFont();
    // Choice 1 makes the font a point smaller and 3 a point larger; other values keep the system
    // size. formFont is a copy, so the shared one stays unchanged.
    const int choice = ToolsDeps::defaultFontSize();
    if (choice == 1)
        formFont.setPointSizeF(formFont.pointSizeF() - 1);
    else if (choice == 3)
        formFont.setPointSizeF(formFont.pointSizeF() + 1);
    form->setFont(formFont);
    const QList<QObject *> all = form->findChildren<QObject *>();
    // With perComponent the tool bar step follows each object's own styling at once; otherwise it
    // runs as a second pass below, when the whole form has its fonts.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        styleOne(form, all[i], formFont);
        if (perComponent)
            toolbarStep(form, all[i]);
    }
    if (!perComponent)
        for (qsizetype i = all.size() - 1; i >= 0; --i)
            toolbarStep(form, all[i]);
    if (form->isWindow())
        fitWindowToContents(form, sizedByHint);
}

void StyleMainFormComponents(QWidget *mainForm)
{
    if (!mainForm)
        return;
    for (QObject *o : mainForm->findChildren<QObject *>())
        applyButtonRule(o);
}

void UpdateToolbarForms()
{
    if (!haveWidgets())
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Exactly tag 5 is meant, so windows of tag 6, whose bars toolbarStep would also treat,
        // are left out, as are windows without an action among their children.
        if (tagOf(w) != 5 || w->findChildren<QAction *>().isEmpty())
            continue;
        for (QObject *o : w->findChildren<QObject *>())
            toolbarStep(w, o);
    }
}

void RestyleActionManagers()
{
    if (!haveWidgets())
        return;
    // Goes through the full StyleForm, so window fonts and sizes are renewed too. Hints already
    // marked as done and level connections are not made twice.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->findChildren<QToolBar *>().isEmpty())
            StyleForm(w, true);
}

void RestyleToolbars()
{
    if (!haveWidgets())
        return;
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QToolBar *bar : w->findChildren<QToolBar *>())
            bar->update();
}

// ---- Column widths ----

void FitColumnTitles(QHeaderView *header)
{
    if (!header || !header->model())
        return;
    header->ensurePolished();
    // Columns are widened to their title where needed and not narrowed: 40 pixels with a title of
    // 60 become 60, while 100 stay 100. Hidden ones are passed over.
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i))
            header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i)));
}

void BindListViewColumns(QAbstractItemView *view, const QString &iniFile, const QString &section, bool save)
{
    auto *tree = qobject_cast<QTreeView *>(view);
    if (!tree || iniFile.isEmpty() || section.isEmpty())
        return;
    QHeaderView *header = tree->header();
    Platform::IniFile ini(iniFile);
    if (save) {
        ini.writeInteger(section, QStringLiteral("Count"), header->count());
        // A hidden section reports size 0, and that is the value by which loading recognises it.
        for (int i = 0; i < header->count(); ++i)
            ini.writeInteger(section, QStringLiteral("Column%1").arg(i), header->sectionSize(i));
        ini.updateFile();
        return;
    }
    // The columns present now set the loop, so stored widths beyond them are not read; the saved
    // Count is not consulted.
    for (int i = 0; i < header->count(); ++i) {
        // A stored width of 0 is a hidden column and stays hidden; a missing key keeps the default.
        const int width = ini.readInteger(section, QStringLiteral("Column%1").arg(i), -1);
        if (width == 0)
            header->hideSection(i);
        else if (width > 0) {
            header->showSection(i);
            header->resizeSection(i, width);
        }
    }
}

void BindListViewColumns(QAbstractItemView *view, const QString &section, bool save)
{
    const QString root = ToolsDeps::mailRootFolder();
    // Without a mail folder there is no place for the file, so widths are neither loaded nor
    // saved.
    if (root.isEmpty())
        return;
    BindListViewColumns(view, root + QStringLiteral("Columns7.ini"), section, save);
}

void KeepFormSizeInMailFolder(QWidget *window, const QString &section, const QSize &minimum, bool restore)
{
    KeepFormSize(window, section, [] { return ToolsDeps::formSizeFile(); }, minimum, restore);
}

// Just the listed sizes are matched, without rounding: "18" gives 4, "24" gives 5, while "20",
// "12" and text that is no number give 3.
int FontSizeToIndex(const QString &sizeText)
{
    bool ok = false;
    int size = sizeText.trimmed().toInt(&ok);
    if (!ok)
        size = 12;
    switch (size) {
    case 8:
        return 1;
    case 10:
        return 2;
    case 18:
        return 4;
    case 24:
        return 5;
    case 36:
        return 6;
    case 48:
        return 7;
    default:
        return 3;
    }
}

// The buttons are not connected here: the caller has to tie their clicks to the dialog. The dialog
// owns them, so the returned pointers are for use and not for deleting.
OkCancelButtons AddOkCancelRow(QDialog *dialog, QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Ok"), dialog);
    ok->setObjectName(QStringLiteral("aOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    cancel->setObjectName(QStringLiteral("aCancel"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel};
}

TDigitsEdit::TDigitsEdit(int digits, QWidget *parent) : QLineEdit(parent), m_digits(digits)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TDigitsEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    const QMargins margins = textMargins();
    // Qt's line edit keeps 2 pixels of room each side of the text; one digit more leaves room for the cursor.
    const int width = fm.horizontalAdvance(QString(m_digits + 1, QLatin1Char('0'))) + 4 + margins.left() + margins.right();
    // The style adds its frame to the bare text width. For 3 digits the text part is four zeros
    // wide plus 4 pixels and the margins.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize contents(width, QLineEdit::sizeHint().height());
    const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
    // The height is already a whole line edit's: keep it, take the framed width.
    return {framed.width(), contents.height()};
}

QSize TDigitsEdit::minimumSizeHint() const
{
    return sizeHint();
}


// Returns the menu button alone; the help button can be found by its object name. Menu and help
// action stay with their owners, while the corner widget belongs to the pager.
QToolButton *AddPagerCorner(QTabWidget *pager, QMenu *menu, QAction *help)
{
    auto *corner = new QWidget(pager);
    corner->setObjectName(QStringLiteral("PagerCorner"));
    auto *row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *menuButton = new QToolButton(corner);
    menuButton->setObjectName(QStringLiteral("MainMenuButton"));
    menuButton->setText(QStringLiteral("Menü"));
    menuButton->setAutoRaise(true);
    // Opens at the mouse pointer. With the menu as context the connection ends together with it,
    // so a late click cannot reach a deleted menu.
    QObject::connect(menuButton, &QToolButton::clicked, menu, [menu] { menu->popup(QCursor::pos()); });
    row->addWidget(menuButton);
    auto *helpButton = new QToolButton(corner);
    helpButton->setObjectName(QStringLiteral("PagerHelpButton"));
    helpButton->setText(QStringLiteral("?"));
    helpButton->setToolTip(QStringLiteral("Hilfe Online"));
    helpButton->setAutoRaise(true);
    QObject::connect(helpButton, &QToolButton::clicked, help, &QAction::trigger);
    row->addWidget(helpButton);
    pager->setCornerWidget(corner, Qt::TopRightCorner);
    return menuButton;
}
