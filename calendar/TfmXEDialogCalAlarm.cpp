/*
 * Shows due reminders in a window that comes up by itself, and passes the user's actions on to the
 * data module. CheckAlarms is the way in: it stops when reminders are switched off, creates the
 * single window when needed and starts runPass. The pass fills the list from a fresh snapshot and
 * compares it with the entries announced earlier; endOfPass then decides whether to show, raise or
 * close the window. The row data carries key, moment and kind to the button handlers, which find
 * the entry again by key. StatesCal.RememberBtnPressed marks a pass the user asked for and lasts
 * for that one pass.
 */
#include "calendar/TfmXEDialogCalAlarm.h"

#include "core/FileTools.h"
#include "core/UnitMainIni.h"
#include "platform/FormSize.h"
#include "core/ServiceHook.h"
#include "core/uToolsCompStyle.h"
#include "platform/ModalStacking.h"
#include "platform/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

// Set by CheckAlarms and reset by the destructor. The window is hidden rather than destroyed on
// closing, so its postponements and announced entries last from one check to the next.
TfmXEDialogCalAlarm *fmXEDialogCalAlarm = nullptr;

namespace {

// Stored on column 0 of each row. The handlers read these instead of the visible text, which is
// neither unique nor complete.
enum Role { KeyRole = Qt::UserRole, MomentRole, ToDoRole };

// Setting 1 plays the named sound, a higher value the user's file, anything lower nothing. When
// the file does not exist, the first argument turns true as it is for setting 1.
void playSound()
{
    if (StatesCal.CalendarSoundPlay == 1)
        PlaySoundFile(true, QString(), QStringLiteral("MailBeep"));
    else if (StatesCal.CalendarSoundPlay > 1)
        PlaySoundFile(!QFileInfo::exists(StatesCal.CalendarSoundFile), StatesCal.CalendarSoundFile, QStringLiteral("MailBeep"));
}

// A row's mark: a calendar page for an appointment, a ticked box for a to-do (the program's pictures,
// else drawn).
QIcon rowMark(bool toDo)
{
    const QString file = toDo ? QStringLiteral(":/icons/tb/16/265.png") : QStringLiteral(":/icons/nav/16/2.png");
    if (QFileInfo::exists(file))
        return QIcon(file);
    // The drawn mark is the fallback when the resource picture is not found. The half-pixel
    // coordinates put the frame's lines on pixel centres of the 16 by 16 picture.
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (toDo) {
        p.drawLine(QPointF(4.5, 8), QPointF(7, 10.5));
        p.drawLine(QPointF(7, 10.5), QPointF(11.5, 5));
    } else {
        p.fillRect(QRectF(3, 3, 10, 3), QColor(0xC0, 0x30, 0x30));
        p.drawPoint(QPointF(6, 9));
        p.drawPoint(QPointF(10, 9));
    }
    return QIcon(mark);
}

} // namespace

TfmXEDialogCalAlarm::TfmXEDialogCalAlarm(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmXEDialogCalAlarm"));
    setWindowTitle(QStringLiteral("Erinnerung"));
    LStart = new QLabel(this);
    LStart->setObjectName(QStringLiteral("LStart"));
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setHeaderLabels({QStringLiteral("Betreff"), QStringLiteral("Fällig")});
    LV->setRootIsDecorated(false);
    // The due text ("Seit 2 Tage, 3 Stunden, 5 Minuten") is shown whole; the subject takes the rest.
    LV->header()->setStretchLastSection(false);
    LV->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LV->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    cbNoAlarmWindow = new QCheckBox(QStringLiteral("Erinnerung nicht mehr anzeigen"), this);
    cbNoAlarmWindow->setObjectName(QStringLiteral("cbNoAlarmWindow"));
    cbNoAlarmWindowTemp = new QCheckBox(QStringLiteral("Erinnerung bis zum nächsten Start nicht mehr anzeigen"), this);
    cbNoAlarmWindowTemp->setObjectName(QStringLiteral("cbNoAlarmWindowTemp"));
    cbNextTime = new QComboBox(this);
    cbNextTime->setObjectName(QStringLiteral("cbNextTime"));
    // The position in this list is passed to RememberAgain as the interval index, so the items
    // must not be sorted or filtered here.
    cbNextTime->addItems(RememberAgainItems());
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cRememberAgain = button(QStringLiteral("Erneut erinnern"), "cRememberAgain");
    cOpen = button(QStringLiteral("Öffnen"), "cOpen");
    cRemove = button(QStringLiteral("Entfernen"), "cRemove");
    cClose = button(QStringLiteral("Schließen"), "cClose");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LStart);
    layout->addWidget(LV);
    auto *again = new QHBoxLayout;
    again->addWidget(cbNextTime);
    again->addWidget(cRememberAgain);
    again->addStretch();
    again->addWidget(cOpen);
    again->addWidget(cRemove);
    layout->addLayout(again);
    layout->addWidget(cbNoAlarmWindow);
    layout->addWidget(cbNoAlarmWindowTemp);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cClose);
    layout->addLayout(row);

    // Clearing and refilling the list can change the current row as well, so both functions must
    // cope with having no row.
    connect(LV, &QTreeWidget::currentItemChanged, this, [this] {
        showStart();
        updateActions();
    });
    connect(LV, &QTreeWidget::itemDoubleClicked, this, &TfmXEDialogCalAlarm::cOpenExecute);
    connect(cRemove, &QPushButton::clicked, this, &TfmXEDialogCalAlarm::cRemoveExecute);
    connect(cRememberAgain, &QPushButton::clicked, this, &TfmXEDialogCalAlarm::cRememberAgainExecute);
    connect(cOpen, &QPushButton::clicked, this, &TfmXEDialogCalAlarm::cOpenExecute);
    connect(cClose, &QPushButton::clicked, this, &TfmXEDialogCalAlarm::cCloseExecute);
    // Styling comes before the width is measured below, because it can change the list's font.
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogCalAlarm"));
    // Measured in the font the styler gave the list.
    const QFontMetrics fm = LV->fontMetrics();
    // Wide enough for a long due text next to a subject of ordinary length, with 48 pixels to
    // spare for the icon, margins and frame.
    LV->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Seit 10 Tage, 23 Stunden, 59 Minuten"))
                        + fm.horizontalAdvance(QStringLiteral("Zahnarzt Dr. Wiedemann, Kontrolle")) + 48);
    updateActions();
}

bool TfmXEDialogCalAlarm::event(QEvent *event)
{
    // The base class handles the event first, so the position checked below is the one after the
    // event.
    const bool done = QDialog::event(event);
    // The window comes up by itself, often where it was last: its whole frame, the title bar first, lies
    // in the screen's free area, also once a window manager has put its frame around it.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && isVisible() && !isMinimized() && screen()) {
        const QRect room = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        QPoint to = frame.topLeft();
        // right() is the last pixel inside the area, hence the + 1. On a screen from 0 to 1919
        // with a frame 500 wide, x = 1600 becomes min(1600, 1420) = 1420. The max is applied last,
        // so a frame larger than the screen keeps its left and top edges in view.
        to.setX(std::max(room.left(), std::min(to.x(), room.right() + 1 - frame.width())));
        to.setY(std::max(room.top(), std::min(to.y(), room.bottom() + 1 - frame.height())));
        // move causes another Move event and so comes back here. Moving just when the position
        // differs ends that after the correction.
        if (to != frame.topLeft())
            move(to);
    }
    return done;
}

TfmXEDialogCalAlarm::~TfmXEDialogCalAlarm()
{
    // The comparison matters if a second window exists: destroying that one must not clear the
    // pointer to the shared one.
    if (fmXEDialogCalAlarm == this)
        fmXEDialogCalAlarm = nullptr;
}

void TfmXEDialogCalAlarm::updateActions()
{
    QTreeWidgetItem *item = LV->currentItem();
    cOpen->setEnabled(item);
    cRemove->setEnabled(item);
    // A later reminder is for appointments only: a to-do is due until it is done.
    const bool appointment = item && !item->data(0, ToDoRole).toBool();
    cbNextTime->setEnabled(appointment);
    cRememberAgain->setEnabled(appointment);
}

void TfmXEDialogCalAlarm::showStart()
{
    // Cleared first, so that no old start remains when the list has no current row.
    LStart->clear();
    if (QTreeWidgetItem *item = LV->currentItem())
        LStart->setText(QLocale(QLocale::German).toString(item->data(0, MomentRole).toDateTime(),
                                                          QStringLiteral("'Beginn: 'dddd, d MMMM, yyyy, hh:mm")));
}

void TfmXEDialogCalAlarm::runPass(TCalDM &dm, const QDateTime &now)
{
    // Kept for the button handlers, which run long after the pass. The data module must outlive
    // the window's use of it.
    m_dm = &dm;
    if (!dm.plannerOpen() || !dm.toDoOpen())
        dm.OpenAll();
    // The rows are built anew, so item pointers taken before a pass are invalid after it.
    LV->clear();
    const QList<TAlarmItem> due = ScanDueReminders(TakeAlarmSnapshot(dm), now, StatesCal.AlarmDaysBefore, postponed);
    QHash<QString, bool> announced;
    bool fresh = false;
    for (const TAlarmItem &a : due) {
        // The due text counts to the start or due date, while the reminder moment serves below to
        // decide whether the window should come up.
        auto *item = new QTreeWidgetItem(LV, {a.Caption, RelativeTimeText(a.Due, now)});
        item->setData(0, KeyRole, a.Key);
        item->setData(0, MomentRole, a.Moment);
        item->setData(0, ToDoRole, a.ToDo);
        item->setIcon(0, rowMark(a.ToDo));
        // The key alone would not do: the dates of a series share it, and a new date has to count
        // as a new entry.
        const QString id = a.Key + QLatin1Char('\n') + a.Moment.toString(Qt::ISODateWithMs);
        // The scan also lists entries whose moment lies ahead, within the days set. For those this
        // is false until the moment is reached.
        const bool come = a.Remind.isValid() && a.Remind <= now;
        const auto before = m_announced.constFind(id);
        // An entry can raise the window twice: when it is first listed, and once more when its
        // moment comes. Listed at 9:00 with a moment of 10:00 it is fresh at 9:00, quiet at 9:30
        // and fresh again in the first pass from 10:00 on.
        if (before == m_announced.cend() || (come && !*before))
            fresh = true;
        // Once true, the mark stays true while the entry remains listed, so a moment that has come
        // is announced once.
        announced.insert(id, come || (before != m_announced.cend() && *before));
    }
    // An entry that left the list (dismissed, postponed) counts as new when it comes back.
    m_announced = announced;
    endOfPass(fresh);
}

void TfmXEDialogCalAlarm::endOfPass(bool fresh)
{
    // Each pass sets the choice back to the first interval, also while the window is open.
    cbNextTime->setCurrentIndex(0);
    const bool rows = LV->topLevelItemCount() > 0;
    if (!isVisible()) {
        // Without a new entry a timed check leaves the closed window closed; a check the user
        // asked for shows it whenever there are rows.
        if (rows && (fresh || StatesCal.RememberBtnPressed)) {
            Platform::showWithoutTakingTyping(this);
            Platform::bringToFrontWhenFree(this);
            playSound();
        } else if (!rows && StatesCal.RememberBtnPressed) {
            // The message is for a pass the user asked for. A timed check that finds nothing stays
            // silent.
            Services().messageBox(QStringLiteral("Es sind keine Erinnerungen für die nächsten %1 Tage vorhanden")
                                      .arg(StatesCal.AlarmDaysBefore),
                                  MsgKind::Information, mbOK);
        }
    } else if (!rows) {
        // Closing goes through done, which takes over the two boxes while the window is still
        // visible.
        close();
    } else if (fresh || StatesCal.RememberBtnPressed) {
        // Come again while open: it may lie under the main window since a dialog closed.
        if (isMinimized()) {
            showNormal();
            playSound();
        }
        Platform::bringToFrontWhenFree(this);
    }
    // Reset on every path, so that the next timed check is not taken for one the user asked for.
    StatesCal.RememberBtnPressed = false;
    updateActions();
}

void TfmXEDialogCalAlarm::cRemoveExecute()
{
    QTreeWidgetItem *item = LV->currentItem();
    if (!item || !m_dm)
        return;
    const QString key = item->data(0, KeyRole).toString();
    if (item->data(0, ToDoRole).toBool()) {
        if (!FinishToDo(*m_dm, key)) {
            Services().messageBox(QStringLiteral("Objekt nicht vorhanden"), MsgKind::Warning, mbOK);
            return;
        }
        // A finished to-do just loses its row, without a new pass. Deleting a tree item takes it
        // out of the list, so the count below is already right.
        delete item;
        if (LV->topLevelItemCount() == 0)
            close();
        updateActions();
        return;
    }
    if (!DismissAppointmentReminder(*m_dm, key)) {
        Services().messageBox(QStringLiteral("Objekt nicht vorhanden"), MsgKind::Warning, mbOK);
        return;
    }
    // "Terminliste" drops the appointment's reminder mark.
    Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmMainCalendar")), Platform::WM_CALENDARCOMMAND, 419);
    // The pass also lets m_announced forget the dismissed entry.
    runPass(*m_dm); // the new pass closes the window when nothing is left
}

void TfmXEDialogCalAlarm::cRememberAgainExecute()
{
    QTreeWidgetItem *item = LV->currentItem();
    if (!item || !m_dm || item->data(0, ToDoRole).toBool())
        return;
    // The row's moment is the start of the listed occurrence. RememberAgain needs it for a series
    // and ignores it for a single appointment.
    if (!RememberAgain(*m_dm, item->data(0, KeyRole).toString(), cbNextTime->currentIndex(), postponed,
                       QDateTime::currentDateTime(), item->data(0, MomentRole).toDateTime()))
        Services().messageBox(QStringLiteral("Objekt nicht vorhanden"), MsgKind::Warning, mbOK);
    else
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmMainCalendar")), Platform::WM_CALENDARCOMMAND, 419);
    // Goes through CheckAlarms, not runPass, so the two boxes are respected here as well. It runs
    // after a failure too, which drops the row of an appointment that is gone.
    CheckAlarms(*m_dm);
}

void TfmXEDialogCalAlarm::cOpenExecute()
{
    QTreeWidgetItem *item = LV->currentItem();
    if (!item)
        return;
    // The window's own handler wins over the shared one. Both are lvalues of one type, so the
    // reference binds to the handler itself and not to a copy.
    const auto &open = openEntry ? openEntry : CalAlarmOpenHandler;
    // For a to-do the moment is its creation date, not its due date.
    if (open)
        open(item->data(0, KeyRole).toString(), item->data(0, ToDoRole).toBool(), item->data(0, MomentRole).toDateTime());
}

void TfmXEDialogCalAlarm::cCloseExecute()
{
    close();
}

void TfmXEDialogCalAlarm::done(int result)
{
    // Once the window is hidden its boxes no longer speak for the user, and a second call must not
    // write the setting again.
    if (isVisible()) {
        if (cbNoAlarmWindow->isChecked() || cbNoAlarmWindowTemp->isChecked())
            Platform::postMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 406);
        // Has to happen before the base call, which hides the window.
        StatesCal.NoAlarmWindow = cbNoAlarmWindow->isChecked();
    }
    QDialog::done(result);
}

std::function<void(const QString &, bool, const QDateTime &)> CalAlarmOpenHandler;

bool CheckAlarms(TCalDM &dm, const QDateTime &now)
{
    // Tested before the window is created, so with reminders off no window comes into being.
    if (StatesCal.NoAlarmWindow)
        return true;
    if (!fmXEDialogCalAlarm)
        fmXEDialogCalAlarm = new TfmXEDialogCalAlarm;
    // Only the user ticks the box: a check that ticked it itself would silence every later check of
    // this run, and reminders of appointments saved meanwhile would never come.
    if (fmXEDialogCalAlarm->cbNoAlarmWindowTemp->isChecked())
        return true;
    // Set once as the window comes: a tick the person gave it stands while it is open.
    if (!fmXEDialogCalAlarm->isVisible())
        fmXEDialogCalAlarm->cbNoAlarmWindow->setChecked(StatesCal.NoAlarmWindow);
    fmXEDialogCalAlarm->runPass(dm, now);
    return true;
}

void cCalRemember(TCalDM &dm, const QDateTime &now)
{
    // The setting and both boxes are reset before the check; CheckAlarms would otherwise return
    // without a pass.
    StatesCal.NoAlarmWindow = false;
    if (fmXEDialogCalAlarm) {
        fmXEDialogCalAlarm->cbNoAlarmWindowTemp->setChecked(false);
        fmXEDialogCalAlarm->cbNoAlarmWindow->setChecked(false); // "Erinnerung" asks for reminders again
    }
    // Read by endOfPass, which then shows entries already announced, or says that there are none,
    // and resets the flag.
    StatesCal.RememberBtnPressed = true;
    CheckAlarms(dm, now);
}
