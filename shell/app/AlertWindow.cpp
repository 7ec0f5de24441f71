/*
 * Gathers new-mail notices per account and shows them in a small window that lives from the first
 * notice until it closes. A notice only fills the window, creating it hidden if needed; message
 * 515 shows it, and being shown starts the timer and plays the sound. The entry vector and the
 * list widget hold the same accounts in the same row order, so each change must reach both.
 * Closing deletes the window, and its destructor clears the global pointer the free functions work
 * through.
 */
#include "shell/app/AlertWindow.h"

#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "shell/app/MessageHub.h"
#include "transport/imap/IMAPConnection.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfmAlertWindow *fmAlertWindow = nullptr;

namespace {

Platform::WindowHandle mainWindowHandle()
{
    return Platform::findWindow(QStringLiteral("TfmBrisel"));
}

} // namespace

TfmAlertWindow::TfmAlertWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmAlertWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window comes up while the user may be typing elsewhere, so it must not take the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto *top = new QHBoxLayout(Panel);
    top->setContentsMargins(6, 2, 2, 2);
    Caption = new QLabel(QStringLiteral("Tolvar Info-Center"), Panel);
    Caption->setObjectName(QStringLiteral("Caption"));
    Caption->setTextFormat(Qt::PlainText);
    BtnClose = new QToolButton(Panel);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setText(QStringLiteral("×"));
    BtnClose->setAutoRaise(true);
    top->addWidget(Caption, 1);
    top->addWidget(BtnClose);
    layout->addWidget(Panel);
    SLB = new QListWidget(this);
    SLB->setObjectName(QStringLiteral("SLB"));
    SLB->setSelectionMode(QAbstractItemView::NoSelection);
    // The list puts this space on every side of an item: 3 above and 3 below make the 6 per entry
    // that resizeAndPlace adds to the item height.
    SLB->setSpacing(VertSpacing / 2);
    SLB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(SLB);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    // The setting is in seconds, the counter in milliseconds: 5 gives 5000, reached on the 50th
    // tick.
    m_limit = States.ShowInfoBottomRightDisplayTime * 1000;
    connect(Timer1, &QTimer::timeout, this, &TfmAlertWindow::TimerTick);
    connect(BtnClose, &QToolButton::clicked, this, &QWidget::close);
    // The row is looked up at the click, because removing an entry shifts the ones below it.
    connect(SLB, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ClickEntry(SLB->row(item)); });
}

TfmAlertWindow::~TfmAlertWindow()
{
    if (fmAlertWindow == this)
        fmAlertWindow = nullptr;
}

int TfmAlertWindow::entryCount() const
{
    return int(m_entries.size());
}

const TAlertData &TfmAlertWindow::entry(int row) const
{
    // The index is checked: a negative row turns into a huge size_t, so at() throws for it as for
    // a row past the end.
    return m_entries.at(size_t(row));
}

bool TfmAlertWindow::AddEntry(const QString &accountName, const QString &count)
{
    m_hasNew = true;
    m_elapsed = 0;
    // Account names and counts come from outside: shown as text, never as markup.
    const auto entryText = [](const TAlertData &d) {
        // Both texts go in with one arg call, so a "%2" inside an account name is not taken for a
        // placeholder.
        return QStringLiteral("<b>%1</b><br>%2")
            .arg(QStringLiteral("Konto %1 ").arg(d.AccountName).toHtmlEscaped(),
                 QStringLiteral(" %1 neue Nachricht(en)").arg(d.Count).toHtmlEscaped());
    };
    const auto showCount = [this](const QString &text) {
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        // The title shows the count of the account just reported, not a sum over the entries; a
        // text that is no number shows as 0.
        Caption->setText(QStringLiteral("Tolvar Info-Center. Nachrichten %1").arg(ok ? number : 0));
    };
    for (size_t row = 0; row < m_entries.size(); ++row) {
        TAlertData &d = m_entries[row];
        if (d.AccountName.compare(accountName, Qt::CaseInsensitive) != 0)
            continue;
        // Each notice counts the messages that came since the one before: the entry shows them all.
        bool knownOk = false, moreOk = false;
        const qlonglong known = d.Count.trimmed().toLongLong(&knownOk);
        const qlonglong more = count.trimmed().toLongLong(&moreOk);
        // "2" followed by "3" gives "5". If either text is no number, the new one replaces the
        // old.
        d.Count = knownOk && moreOk ? QString::number(known + more) : count;
        if (auto *label = qobject_cast<QLabel *>(SLB->itemWidget(SLB->item(int(row)))))
            label->setText(entryText(d));
        showCount(d.Count);
        return false;
    }
    m_entries.push_back({accountName, count});
    auto *label = new QLabel(entryText(m_entries.back()));
    label->setTextFormat(Qt::RichText);
    // The label covers its row; clicks must pass through it to the list, or itemClicked would not
    // fire.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *item = new QListWidgetItem(SLB);
    item->setSizeHint(QSize(0, ItemHeight));
    SLB->setItemWidget(item, label);
    showCount(count);
    SLB->scrollToItem(item);
    resizeAndPlace();
    return true;
}

void TfmAlertWindow::resizeAndPlace()
{
    const int n = entryCount();
    if (n > 5) {
        // From the sixth entry on the height stays as it was and the list scrolls. The bar waits
        // until the window is visible; showEvent calls this method again for that.
        SLB->setVerticalScrollBarPolicy(isVisible() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    } else {
        SLB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Three entries take 3 * (50 + 6) = 168 pixels plus the height of the caption.
        const int listHeight = Caption->sizeHint().height() + n * (ItemHeight + VertSpacing);
        SLB->setFixedHeight(listHeight);
        setFixedHeight(Panel->sizeHint().height() + listHeight);
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() and bottom() are the last pixel inside, hence the + 1. With right() at 1919
    // and a width of 300, x is 1613, leaving 7 pixels free at the right edge.
    move(area.right() + 1 - width() - 7, area.bottom() + 1 - height() - 2);
}

void TfmAlertWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_elapsed = 0;
    Timer1->start();
    m_hasNew = false;
    resizeAndPlace();
    // 1 plays MailBeep, higher values the user's file with MailBeep as fallback when it doesn't
    // exist; 0 or less stays silent.
    if (States.SoundPlay == 1)
        PlaySoundFile(true, QString(), QStringLiteral("MailBeep"));
    else if (States.SoundPlay > 1) {
        if (QFile::exists(States.SoundFile))
            PlaySoundFile(false, States.SoundFile, QString());
        else
            PlaySoundFile(true, QString(), QStringLiteral("MailBeep"));
    }
}

void TfmAlertWindow::TimerTick()
{
    m_elapsed += 100;
    if (m_elapsed >= m_limit) {
        m_elapsed = 0;
        Timer1->stop();
        close();
    }
}

void TfmAlertWindow::ClickEntry(int row)
{
    if (row < 0 || row >= entryCount())
        return;
    TTreeNode *inbox = IMAPGetAccountInbox(m_entries.at(size_t(row)).AccountName);
    // For an account without an inbox nothing changes: the entry stays listed.
    if (!inbox)
        return;
    // Vector and list lose the same row together, or later clicks would open another account's
    // inbox.
    m_entries.erase(m_entries.begin() + row);
    delete SLB->takeItem(row);
    resizeAndPlace();
    const Platform::WindowHandle main = mainWindowHandle();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("TfmBrisel") && w->isMinimized())
            w->showNormal();
    if (main)
        Platform::sendMessage(main, Platform::WM_MAINCOMMAND, 664, 0);
    if (FolderTree)
        FolderTree->setSelected(inbox);
    if (m_entries.empty())
        close();
}

void ShowNewMailAlert(const QString &accountName, const QString &count)
{
    if (!States.ShowInfoBottomRight)
        return;
    if (!fmAlertWindow)
        fmAlertWindow = new TfmAlertWindow();
    fmAlertWindow->AddEntry(accountName, count);
}

void ShowAlertWindow()
{
    if (!fmAlertWindow || fmAlertWindow->entryCount() == 0)
        return;
    // On a window already visible this triggers no showEvent, so the sound isn't repeated;
    // AddEntry has restarted the display time by itself.
    fmAlertWindow->show();
    fmAlertWindow->raise();
}

void InstallAlertWindow(TMessageHub &hub, QObject *owner)
{
    hub.on(Platform::WM_MAINCOMMAND, 515, [](const Platform::Message &) {
        ShowAlertWindow();
        return 0;
    });
    // A child of its own, so the window goes at the owner's end among the owner's other parts.
    QObject::connect(new QObject(owner), &QObject::destroyed, [] { delete fmAlertWindow; });
}
