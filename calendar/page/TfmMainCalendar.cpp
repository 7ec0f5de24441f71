/*
 * Runs the calendar page: a left panel with a small month and the current events, beside four tabs
 * for the day planner, the month, the appointment list and the to-do list. CalDM holds the stored
 * entries; m_query is loaded from it and feeds the appointment views, while the to-do list reads
 * CalDM directly. A stored change is normally followed by saveAndReopen and then by RefreshAll or
 * FillToDoList. m_current is the day the views share, and m_loading marks updates made by the page
 * itself, so that handlers testing it don't take them for user input. ShowCalendar constructs the
 * page and then calls BuildViews, which needs the finished views and actions.
 */
#include "calendar/page/TfmMainCalendar.h"
#include "calendar/CalendarPrint.h"
#include "core/uToolsCompStyle.h"

#include "calendar/CalExchangeDialogs.h"
#include "calendar/CalendarCaptions.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "calendar/VCalendar.h"
#include "calendar/editor/TfmXEDialogCalAdd.h"
#include "calendar/editor/TfmXEDialogCalAddToDo.h"
#include "calendar/online/TfmXEDialogCalSync.h"
#include "calendar/page/CalendarPageLogic.h"
#include "calendar/page/PlannerViews.h"
#include "calendar/page/SmallMonthCalendar.h"
#include "core/FileTools.h"
#include "core/OnlineHelp.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/OnlineAuth.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QSaveFile>
#include <QPdfWriter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// The current page, set by the constructor and cleared by the destructor, so null means that no
// page exists. ShowCalendar tests it to decide whether a page has to be built.
TfmMainCalendar *fmMainCalendar = nullptr;

namespace {

constexpr int KeyRole = Qt::UserRole + 1;
// Start of the occurrence a row stands for, kept beside the key in ListView and EventsLV. A series
// has one key but many starts, so the key alone would not tell the editor which date was
// double-clicked.
constexpr int StartRole = Qt::UserRole + 2;
const QString NoSelection = QStringLiteral("Sie haben keinen Eintrag ausgewählt");

// "Fertig %" as a bar.
class TPercentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class is called with an empty index, so it draws the cell's background and
    // selection but no text; the bar and its label are then painted on top. Painter changes lie
    // between save and restore because the painter is shared with the cells drawn afterwards.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, QModelIndex());
        // Clamped so that a stored value outside 0 to 100 can neither draw past the frame nor give
        // a negative width. A cell without a number counts as 0.
        const int percent = std::clamp(index.data(Qt::EditRole).toInt(), 0, 100);
        const QRect r = option.rect.adjusted(3, 4, -3, -4);
        p->save();
        p->setPen(Qt::gray);
        p->setBrush(Qt::white);
        p->drawRect(r);
        // The outline drawn with a one pixel pen leaves width - 1 by height - 1 pixels inside, and
        // the bar fills its share of that. A cell 80 wide gives a frame of 74, so 50 % fills 73 *
        // 50 / 100 = 36 pixels and 100 % fills 73.
        p->fillRect(QRect(r.left() + 1, r.top() + 1, (r.width() - 1) * percent / 100, r.height() - 1), QColor(0x5B, 0xB0, 0x5B));
        p->setPen(Qt::black);
        p->drawText(r, Qt::AlignCenter, QStringLiteral("%1 %").arg(percent));
        p->restore();
    }
    // At least 80 by 22 pixels, so that the frame, which is inset by 3 and 4 pixels on each side,
    // still has room for the label.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(80, 22));
    }
};

bool askDelete(const QString &question)
{
    // With States.AskDelete switched off the question is skipped and the answer counts as yes.
    // Otherwise anything but the Yes button, closing the box included, stops the deletion.
    return !States.AskDelete || Services().messageBox(question, MsgKind::Confirmation, mbYes | mbNo) == mrYes;
}

// Writes pending changes and makes sure that both the appointment and the to-do tables are open
// afterwards. It does not touch m_query or any view: callers must follow it with RefreshAll, with
// FillToDoList, or with m_queryStale = true and a reload, or the screen keeps showing the old
// state.
void saveAndReopen()
{
    if (!CalDM)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Nothing is written when no change is pending, so code that alters CalDM directly has to set
    // Modified before it calls this.
    if (CalDM->Modified)
        CalDM->SaveAll();
    // Opens the tables again only if one of them is closed at this point; tables that stayed open
    // are left as they are.
    if (!CalDM->plannerOpen() || !CalDM->toDoOpen())
        CalDM->OpenAll();
    QApplication::restoreOverrideCursor();
}

// The program's open dialog in the calendar's import folder; empty when cancelled.
QString askOpenFile(QWidget *owner, const QString &title, const QString &filters)
{
    TMyOpenDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(States.PathInsertCal);
    // Callers pass the filters as one string separated by ";;", the form Qt's static file dialogs
    // use, while setNameFilters wants a list.
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    return dialog.exec() == QDialog::Accepted ? dialog.fileName() : QString();
}

// The program's save dialog in the calendar's export folder, asking before it overwrites; empty when
// cancelled.
QString askSaveFile(QWidget *owner, const QString &title, const QString &name, const QString &filter, const QString &suffix)
{
    TMySaveDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setDirectory(States.PathInsertCal);
    dialog.selectFile(name);
    dialog.setNameFilter(filter);
    // Appended when the user types a name without an extension: with "bmp", the input "plan"
    // becomes "plan.bmp".
    dialog.setDefaultSuffix(suffix);
    dialog.setOverwritePrompt(true);
    return dialog.exec() == QDialog::Accepted ? dialog.fileName() : QString();
}

void sayNotWritten(const QString &file)
{
    Services().messageBox(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(QDir::toNativeSeparators(file)),
                          MsgKind::Error, mbOK);
}

// Renders the HTML into a temporary PDF and hands that to the system's PDF viewer. Returns the
// path of the PDF, or an empty string after the reason for a failure has been shown.
QString openInViewer(const QString &html, const QString &title)
{
    const QString pdf = GetTempFileNameExt(QStringLiteral(".PDF"));
    QString why;
    if (!WriteHtmlPdf(html, pdf, title, &why)) {
        Services().messageBox(why, MsgKind::Error, mbOK);
        return {};
    }
    // The viewer is a separate program that may read the file long after this returns, so the PDF
    // is not deleted here but entered in the list of temporary files, if that list exists.
    if (TempFileList)
        TempFileList->append(pdf);
    QDesktopServices::openUrl(QUrl::fromLocalFile(pdf));
    return pdf;
}

} // namespace

TfmMainCalendar::TfmMainCalendar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmMainCalendar"));
    setWindowTitle(QStringLiteral("Kalender und Aufgaben"));
    setFocusPolicy(Qt::StrongFocus);
    // Set here and not by the caller, so code that runs during the rest of the construction and in
    // BuildViews already finds the page through the global pointer.
    fmMainCalendar = this;
    // Messages for this window arrive in handleMessage. The callback captures this, so the
    // destructor has to unregister the handle before the object is gone.
    m_handle = Platform::registerWindow(this, [this](const Platform::Message &m) { return handleMessage(m); },
                                        QStringLiteral("TfmMainCalendar"));

    // Left panel: small calendar and the events panel.
    PanelLeft = new QWidget(this);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto *left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(2, 2, 2, 2);
    PlannerCalendar = new TSmallMonthCalendar(PanelLeft);
    PlannerCalendar->setObjectName(QStringLiteral("PlannerCalendar"));
    // Language 1 gets British English and every other language gets German. ApplyLanguage makes
    // the same choice again when the language changes, so both places have to be kept alike.
    PlannerCalendar->setLocale(LanguageIndex == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                  : QLocale(QLocale::German, QLocale::Germany));
    left->addWidget(PlannerCalendar);
    PanelEvents = new QWidget(PanelLeft);
    PanelEvents->setObjectName(QStringLiteral("PanelEvents"));
    auto *events = new QVBoxLayout(PanelEvents);
    events->setContentsMargins(0, 0, 0, 0);
    events->addWidget(new QLabel(QStringLiteral("Aktuelle Termine"), PanelEvents));
    EventsLV = new QTreeWidget(PanelEvents);
    EventsLV->setObjectName(QStringLiteral("LV"));
    EventsLV->setHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Ereignis")});
    EventsLV->setRootIsDecorated(false);
    EventsLV->setColumnWidth(0, 100);
    events->addWidget(EventsLV, 1);
    cbAppointmentEvents = new QComboBox(PanelEvents);
    cbAppointmentEvents->setObjectName(QStringLiteral("cbAppointmentEvents"));
    cbAppointmentEvents->addItems(EventsPeriodTexts());
    events->addWidget(cbAppointmentEvents);
    left->addWidget(PanelEvents, 1);

    // The four views.
    AOP = new QTabWidget(this);
    AOP->setObjectName(QStringLiteral("AOP"));
    MainPlanner = new TPlannerDayView(AOP);
    // The views get the address of the page's own m_query. reloadQuery loads new data into that
    // same object, so the pointer stays valid, but a view shows the new data only after its
    // reload.
    MainPlanner->setQuery(&m_query);
    AOP->addTab(MainPlanner, QStringLiteral("Kalender"));
    PlannerMonthView = new TPlannerMonthView(AOP);
    PlannerMonthView->setQuery(&m_query);
    AOP->addTab(PlannerMonthView, QStringLiteral("Monatskalender"));
    auto *listPage = new QWidget(AOP);
    listPage->setObjectName(QStringLiteral("AOP3"));
    auto *listColumn = new QVBoxLayout(listPage);
    cbAppointment = new QComboBox(listPage);
    cbAppointment->setObjectName(QStringLiteral("cbAppointment"));
    cbAppointment->addItems(ListPeriodTexts());
    listColumn->addWidget(cbAppointment);
    ListView = new QTreeWidget(listPage);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setHeaderLabels({QStringLiteral("LfdNr"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                               QStringLiteral("Termin"), QStringLiteral("Notiz")});
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->header()->setSectionsClickable(true);
    listColumn->addWidget(ListView, 1);
    AOP->addTab(listPage, QStringLiteral("Terminliste"));
    TodoListNormal = new QTreeView(AOP);
    TodoListNormal->setObjectName(QStringLiteral("TodoListNormal"));
    // The eight columns are symbol, done, priority, subject, creation, due, percent and notes.
    // Their numbers are used directly elsewhere: 1 and 3 in the itemChanged handler, 6 for the
    // bar, 7 for the preview switch, and 0 carries the key.
    ToDoModel = new QStandardItemModel(0, 8, TodoListNormal);
    ToDoModel->setHorizontalHeaderLabels(ToDoColumnCaptions());
    TodoListNormal->setModel(ToDoModel);
    TodoListNormal->setRootIsDecorated(false);
    TodoListNormal->setItemDelegateForColumn(6, new TPercentDelegate(TodoListNormal));
    TodoListNormal->setSelectionBehavior(QAbstractItemView::SelectRows);
    TodoListNormal->setColumnWidth(0, 28);
    TodoListNormal->setColumnWidth(3, 220);
    AOP->addTab(TodoListNormal, QStringLiteral("Aufgaben"));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("SplitterCalendar"));
    split->addWidget(PanelLeft);
    split->addWidget(AOP);
    split->setStretchFactor(1, 1);
    split->setSizes({230, 800});
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(split);

    // Must come after the views exist, because it sets up the to-do list's context menu, and
    // before the connections below, whose handlers call UpdateActions and look the actions up by
    // name.
    buildActions();

    // Events.
    connect(AOP, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
    connect(MainPlanner, &TPlannerDayView::emptyDoubleClicked, this, [this] { cCalNewExecute(); });
    // An occurrence's item is an index into m_query and holds good only until the next reload, so
    // it is turned into the lasting key right away.
    connect(MainPlanner, &TPlannerDayView::itemDoubleClicked, this,
            [this](const TOccurrence &o) { EditAppointment(m_query.item(o.item).Key, o.start, 1); });
    // A move gives only the new start, and MoveItem then keeps the length. A resize, connected
    // next, passes the old start with a new end.
    connect(MainPlanner, &TPlannerDayView::itemMoved, this, [this](const TOccurrence &o, const QDateTime &to) {
        MoveItem(o, to);
    });
    connect(MainPlanner, &TPlannerDayView::itemResized, this,
            [this](const TOccurrence &o, const QDateTime &end) { MoveItem(o, o.start, end); });
    connect(MainPlanner, &TPlannerDayView::selectionChanged, this, [this] { UpdateActions(); });
    connect(PlannerMonthView, &TPlannerMonthView::itemDoubleClicked, this,
            [this](const TOccurrence &o) { EditAppointment(m_query.item(o.item).Key, o.start, 1); });
    connect(PlannerMonthView, &TPlannerMonthView::emptyDoubleClicked, this, [this](const QDate &day) {
        // ActiveStart counts half hours: 17 gives 17 / 2 = 8 hours and 17 % 2 * 30 = 30 minutes,
        // so 8:30. SetDate keeps just the date; cCalNewExecute works out the start time again by
        // the same rule.
        SetDate(QDateTime(day, QTime(StatesCal.ActiveStart / 2, StatesCal.ActiveStart % 2 * 30)));
        cCalNewExecute();
    });
    connect(PlannerMonthView, &TPlannerMonthView::dateChanged, this, [this](const QDate &d) { SetDate(QDateTime(d, QTime(0, 0))); });
    connect(PlannerMonthView, &TPlannerMonthView::selectionChanged, this, [this] { UpdateActions(); });
    connect(PlannerCalendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        // The appointment list and the to-do list have no current day to show, so a click in the
        // small calendar leads from them to the day planner. The day and month views stay open and
        // only move to the date.
        if (AOP->currentIndex() >= 2)
            AOP->setCurrentIndex(0);
        SetDate(QDateTime(d, QTime(0, 0)));
    });
    connect(PlannerCalendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // Skips page changes the program caused itself and those that stay in the month already
        // shown. Without this, SetDate selecting a day in another month would come back here and
        // set the date again.
        if (m_loading || (year == m_current.year() && month == m_current.month()))
            return;
        // Paging keeps the day of the month where it can and otherwise takes the month's last day:
        // from 31 January to a February of 28 days, min(31, 28) gives the 28th. An impossible day
        // would make the date invalid.
        SetDate(QDateTime(QDate(year, month, std::min(m_current.day(), QDate(year, month, 1).daysInMonth())), QTime(0, 0)));
    });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        EditAppointment(item->data(0, KeyRole).toString(), item->data(0, StartRole).toDateTime(), 1);
    });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortList(column, true); });
    connect(cbAppointment, &QComboBox::activated, this, [this] { FillList(); });
    connect(cbAppointmentEvents, &QComboBox::activated, this, [this](int index) { ShowEventsPanel(index); });
    connect(EventsLV, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        EditAppointment(item->data(0, KeyRole).toString(), item->data(0, StartRole).toDateTime(), 1);
    });
    connect(EventsLV->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column > 1)
            return;
        // Clicking the column that is already sorted reverses the direction; clicking the other
        // one starts ascending. With column 0 ascending, a click on 0 gives descending, and a
        // click on 1 after that gives ascending. Both values are kept in StatesCal, where
        // ShowEventsPanel reads them for the next fill.
        const bool mark = column == StatesCal.SortCalEventsColumn ? !StatesCal.SortCalEventsColumnTo : false;
        EventsLV->sortItems(column, mark ? Qt::DescendingOrder : Qt::AscendingOrder);
        StatesCal.SortCalEventsColumn = column;
        StatesCal.SortCalEventsColumnTo = mark;
    });
    connect(TodoListNormal, &QTreeView::doubleClicked, this, [this] { EditToDo(); });
    // The selection model belongs to the model set with setModel. Setting another model on the
    // view would create a new one, and this connection would no longer report anything.
    connect(TodoListNormal->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(ToDoModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        // Edited in the list: subject and done.
        if (m_loading || !CalDM)
            return;
        // The key sits in column 0 whichever cell was changed, so it is fetched through the row
        // and not from the changed item.
        const QString key = ToDoModel->item(item->row(), 0)->data(KeyRole).toString();
        // Looked up by key because the model's row need not match the table's row any longer. An
        // entry that has gone in the meantime gives a negative row and the change is dropped.
        const int row = CalDM->CDSToDo.findRow(QStringLiteral("KEY"), key);
        if (row < 0)
            return;
        // The whole stored entry is read, one field is changed and the entry is stored again, so
        // fields the list does not show keep their values.
        TToDoItem t = ReadToDo(*CalDM, row);
        if (item->column() == 3)
            t.Subject = item->text().left(ToDoSubjectLength);
        else if (item->column() == 1) {
            t.Complete = item->checkState() == Qt::Checked;
            // Ticking a task as done also sets it to 100 percent and enters today, at midnight, as
            // the completion date.
            if (t.Complete) {
                t.Completion = 100;
                t.CompletionDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            }
        } else
            return;
        StoreToDo(*CalDM, t);
        // Marks the change as pending without writing the file. It is written by the next
        // saveAndReopen, for instance when pageChanged sees Modified on a change of tab.
        CalDM->Modified = true;
    });
    // The reminder window opens entries on this page.
    CalAlarmOpenHandler = [this](const QString &key, bool toDo, const QDateTime &moment) { openFromReminder(key, toDo, moment); };
}

TfmMainCalendar::~TfmMainCalendar()
{
    // The handler captures this page, so it is cleared first; a reminder opened later would
    // otherwise call into a destroyed object.
    CalAlarmOpenHandler = nullptr;
    Platform::unregisterWindow(m_handle);
    // Cleared only if the pointer still means this page, so that a page created later is not lost
    // when an older one is destroyed.
    if (fmMainCalendar == this)
        fmMainCalendar = nullptr;
}

// Registers an action under its name and puts it on a ribbon page. If the name exists already,
// that action is returned and the caption is ignored, so one action can stand on several pages. It
// must then not be connected a second time, or one click would run the command twice. An empty
// page name leaves it off the ribbon.
QAction *TfmMainCalendar::addAction(const QString &name, const QString &caption, const QString &page)
{
    QAction *a = m_actions.value(name);
    if (!a) {
        a = new QAction(caption, this);
        a->setObjectName(name);
        m_actions.insert(name, a);
    }
    if (!page.isEmpty())
        for (TRibbonPage &p : m_ribbon)
            if (p.name == page)
                p.actions << a;
    return a;
}

void TfmMainCalendar::buildActions()
{
    // The pages must exist before the first addAction call, which looks them up by name and
    // silently places nothing when no page matches. The order here is also their order in
    // m_ribbon.
    m_ribbon = {{QStringLiteral("PageStart"), QStringLiteral("Start"), {}},
                {QStringLiteral("PageCalendar"), QStringLiteral("Kalender"), {}},
                {QStringLiteral("PageToDo"), QStringLiteral("Aufgabe"), {}},
                {QStringLiteral("PageView"), QStringLiteral("Ansicht"), {}},
                {QStringLiteral("PageExtra"), QStringLiteral("Extra"), {}}};
    const QString start = QStringLiteral("PageStart"), cal = QStringLiteral("PageCalendar"),
                  todo = QStringLiteral("PageToDo"), view = QStringLiteral("PageView"), extra = QStringLiteral("PageExtra");
    connect(addAction(QStringLiteral("cCalNew"), QStringLiteral("Neuer Eintrag"), {}), &QAction::triggered, this, [this] { cCalNewExecute(); });
    connect(addAction(QStringLiteral("cCalNewLong"), QStringLiteral("Neuer Termin"), start), &QAction::triggered, this, [this] { cCalNewExecute(); });
    connect(addAction(QStringLiteral("cCalNewTodo"), QStringLiteral("Neue Aufgabe"), start), &QAction::triggered, this, [this] { cCalNewTodoExecute(); });
    connect(addAction(QStringLiteral("cCalEdit"), QStringLiteral("Bearbeiten"), start), &QAction::triggered, this, [this] { cCalEditExecute(); });
    connect(addAction(QStringLiteral("cCalDelete"), QStringLiteral("Löschen"), start), &QAction::triggered, this, [this] { cCalDeleteExecute(); });
    connect(addAction(QStringLiteral("cModeActiveDay"), QStringLiteral("Heute"), start), &QAction::triggered, this, [this] {
        SetDate(QDateTime::currentDateTime());
        SetDayMode(1);
    });
    QAction *remember = addAction(QStringLiteral("cCalRemember"), QStringLiteral("Erinnerung"), start);
    remember->setToolTip(QStringLiteral("Fenster Erinnerung zeigen"));
    connect(remember, &QAction::triggered, this, [] {
        if (CalDM)
            cCalRemember(*CalDM);
    });
    const struct { const char *name; const char *caption; int days; } modes[] = {
        {"cModeDay", "1 Tag", 1}, {"cModeDay5", "5 Tage", 5}, {"cModeWeek", "1 Woche", 7}};
    // The number of days is copied into each handler, because the loop variable and the array are
    // gone by the time an action is clicked.
    for (const auto &m : modes)
        connect(addAction(QString::fromLatin1(m.name), QString::fromUtf8(m.caption), cal), &QAction::triggered, this,
                [this, days = m.days] { SetDayMode(days); });
    connect(addAction(QStringLiteral("cModeMonth"), QStringLiteral("1 Monat"), cal), &QAction::triggered, this, [this] { AOP->setCurrentIndex(1); });
    connect(addAction(QStringLiteral("cModeList"), QStringLiteral("Terminliste"), cal), &QAction::triggered, this, [this] { AOP->setCurrentIndex(2); });
    QAction *active = addAction(QStringLiteral("cActiveHoursOnly"), QStringLiteral("Nur aktive Stunden"), cal);
    active->setCheckable(true);
    // triggered comes from a user's click and not from setChecked, so setting the tick from the
    // stored state in BuildViews does not run this handler.
    connect(active, &QAction::triggered, this, [this](bool on) {
        StatesCal.ActiveHoursOnly = on;
        ApplyActiveHours();
    });
    // Puts the action created for the start page on the task page as well. The caption is left
    // empty because it is not used for an existing action, and the click is connected already.
    addAction(QStringLiteral("cCalNewTodo"), {}, todo);
    connect(addAction(QStringLiteral("cCalEditToDo"), QStringLiteral("Aufgabe bearbeiten"), todo), &QAction::triggered, this, [this] { cCalEditToDoExecute(); });
    connect(addAction(QStringLiteral("cCalDeleteToDo"), QStringLiteral("Aufgabe löschen"), todo), &QAction::triggered, this, [this] { cCalDeleteToDoExecute(); });
    // The to-do list's pop-up menu.
    AdvPMTodo = new QMenu(this);
    AdvPMTodo->setObjectName(QStringLiteral("AdvPMTodo"));
    AdvPMTodo->addActions({action(QStringLiteral("cCalNewTodo")), action(QStringLiteral("cCalEditToDo")),
                           action(QStringLiteral("cCalDeleteToDo"))});
    TodoListNormal->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TodoListNormal, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu shares its actions with the ribbon, so their enabled state is brought up to
        // date just before it opens.
        UpdateActions();
        AdvPMTodo->popup(TodoListNormal->viewport()->mapToGlobal(at));
    });

    // Pairs each display switch with its field in StatesCal through a member pointer, so one
    // handler serves the whole table. A new switch also needs an entry in ApplyViewSwitches, which
    // sets the ticks from these fields by the same names.
    const struct { const char *name; const char *caption; bool TStatesCal::*field; } switches[] = {
        {"cShowDaysBefore", "Tage vor aktuellem Monat anzeigen", &TStatesCal::ShowDaysBefore},
        {"cShowDaysAfter", "Tage nach aktuellem Monat anzeigen", &TStatesCal::ShowDaysAfter},
        {"cShowGotoToday", "\"Heute\" anzeigen", &TStatesCal::ShowGotoToday},
        {"cShowSelection", "Ausgewählten Tag markieren", &TStatesCal::ShowSelection},
        {"cShowToday", "\"Heute\" markieren", &TStatesCal::ShowToday},
        {"cShowWeeks", "Woche anzeigen", &TStatesCal::ShowWeeks},
        {"cMonthShowLines", "Linien anzeigen", &TStatesCal::MonthShowLines},
        {"cToDoPreview", "Vorschau Aufgaben in Liste", &TStatesCal::ToDoPreview},
        {"cShowRegister", "Register anzeigen", &TStatesCal::ShowRegister},
        {"cToDoEditable", "Aufgaben in Liste bearbeiten", &TStatesCal::ToDoEditable},
    };
    for (const auto &s : switches) {
        QAction *a = addAction(QString::fromLatin1(s.name), QString::fromUtf8(s.caption), view);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, field = s.field](bool on) {
            // The field is changed first, because ApplyViewSwitches takes its values from
            // StatesCal and not from the action.
            StatesCal.*field = on;
            ApplyViewSwitches();
        });
    }
    connect(addAction(QStringLiteral("cPrintPreview"), QStringLiteral("Vorschau"), extra), &QAction::triggered, this, [this] { cPrintExecute(true); });
    connect(addAction(QStringLiteral("cPrint"), QStringLiteral("Drucken"), extra), &QAction::triggered, this, [this] { cPrintExecute(false); });
    connect(addAction(QStringLiteral("GeneratePDF1"), QStringLiteral("PDF erzeugen"), extra), &QAction::triggered, this, [this] { GeneratePDF1Execute(); });
    connect(addAction(QStringLiteral("cImportFile"), QStringLiteral("Kalender"), {}), &QAction::triggered, this, [this] { cImportFileExecute(); });
    connect(addAction(QStringLiteral("cImportOutlook"), QStringLiteral("Outlook"), {}), &QAction::triggered, this, [this] {
        const QString file = askOpenFile(this, QStringLiteral("Outlook"), QStringLiteral("CSV-Datei (*.csv)"));
        // A negative result means failure and leaves the page as it is. Zero or more counts as
        // success: the data is saved and every view is filled again.
        if (!file.isEmpty() && CalDM && ImportOutlookCalendar(*CalDM, file, this) >= 0) {
            saveAndReopen();
            m_queryStale = true;
            RefreshAll(); // the import has said "erfolgreich empfangen" itself
        }
    });
    for (auto [name, caption, kind] : {std::tuple{"cSyncGoogle", "Google", 1}, std::tuple{"cSyncWindowsLive", "Windows Live", 0}}) {
        QAction *sync = addAction(QString::fromLatin1(name), QString::fromLatin1(caption), extra);
        // A service not set up for this installation leaves its action off, saying why.
        if (!TfmXEDialogCalSync::serviceConfigured(kind)) {
            sync->setEnabled(false);
            sync->setToolTip(Platform::onlineNotConfiguredText());
            sync->setStatusTip(Platform::onlineNotConfiguredText());
        }
        connect(sync, &QAction::triggered, this, [this, kind = kind] {
            // Asked again at the click, because the check above ran just once, when the page was
            // built.
            if (!TfmXEDialogCalSync::serviceConfigured(kind)) {
                Services().messageBox(Platform::onlineNotConfiguredText(), MsgKind::Warning, mbOK, 0, this);
                return;
            }
            TfmXEDialogCalSync dialog(kind, this);
            dialog.exec();
            // Decided by what the dialog imported and not by how it was closed, so entries already
            // received appear even if the user then cancels.
            if (dialog.Imported) {
                m_queryStale = true;
                RefreshAll();
            }
        });
    }
    QAction *exportFile = addAction(QStringLiteral("cExportExchange"), QStringLiteral("In Datei"), {});
    exportFile->setToolTip(QStringLiteral("im Format vcs"));
    connect(exportFile, &QAction::triggered, this, [this] { cExportExchangeExecute(); });
    QAction *mail = addAction(QStringLiteral("cCalMail"), QStringLiteral("Versenden"), {});
    mail->setToolTip(QStringLiteral("als Nachricht versenden"));
    connect(mail, &QAction::triggered, this, [this] { cCalMailExecute(); });
    connect(addAction(QStringLiteral("cExportHTML"), QStringLiteral("HTML-Export"), {}), &QAction::triggered, this, [this] { cExportHTMLExecute(); });
    connect(addAction(QStringLiteral("cExportBMP"), QStringLiteral("BMP-Format"), {}), &QAction::triggered, this, [this] {
        const QString file = askSaveFile(this, QStringLiteral("BMP-Format"), QStringLiteral("Tolvar Calendar.bmp"),
                                         QStringLiteral("BMP-Datei (*.bmp)"), QStringLiteral("bmp"));
        if (file.isEmpty())
            return;
        // Takes the month view on tab 1, the list on tab 2 and the day planner otherwise.
        // UpdateActions enables the command on tabs 0 to 2 only, so the to-do list does not fall
        // into the last case by a click.
        QWidget *view = AOP->currentIndex() == 1   ? static_cast<QWidget *>(PlannerMonthView)
                        : AOP->currentIndex() == 2 ? static_cast<QWidget *>(ListView)
                                                   : MainPlanner;
        // Scaled to fit into 1024 by 768 without distortion, so usually only one side reaches its
        // limit: a view of 1600 by 900 becomes 1024 by 576. Smaller views are enlarged in the same
        // way.
        if (view->grab().scaled(1024, 768, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(file, "BMP"))
            UpdateCalendarExportFolder(file);
        else
            sayNotWritten(file);
    });
    connect(addAction(QStringLiteral("aPreviewHelpFAQ"), QStringLiteral("FAQ"), extra), &QAction::triggered, this, [] {
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 650, 653);
    });
    connect(addAction(QStringLiteral("cHelp"), QStringLiteral("Hilfe Online"), extra), &QAction::triggered, this,
            [this] { ShowHelpTopic(HelpContext, this); });

    // Choices behind one button each: the display settings, and the imports and exports ("Import",
    // "Export" on the "Extra" page, both under "Import und Export" on "Start").
    const auto menuOf = [this](const QString &name, const QStringList &actions) {
        auto *menu = new QMenu(this);
        menu->setObjectName(name);
        for (const QString &n : actions)
            menu->addAction(m_actions.value(n));
        return menu;
    };
    const QStringList imports = {"cImportFile", "cImportOutlook"},
                      exports = {"cCalMail", "cExportExchange", "cExportHTML", "cExportBMP"};
    QStringList switchNames;
    for (const auto &s : switches)
        switchNames << QString::fromLatin1(s.name);
    AdvPMView = menuOf(QStringLiteral("AdvPMView"), switchNames);
    AdvPMView->addSeparator();
    AdvPMView->addAction(action(QStringLiteral("cActiveHoursOnly")));
    PMImport = menuOf(QStringLiteral("PMImport"), imports);
    PMExport = menuOf(QStringLiteral("PMExport"), exports);
    AdvPMExtra = menuOf(QStringLiteral("AdvPMExtra"), {});
    AdvPMExtra->addSection(QStringLiteral("Import"));
    AdvPMExtra->addActions(PMImport->actions());
    AdvPMExtra->addSection(QStringLiteral("Export"));
    AdvPMExtra->addActions(PMExport->actions());
    addAction(QStringLiteral("aCalView"), QStringLiteral("Einstellungen"), start)->setMenu(AdvPMView);
    addAction(QStringLiteral("aCalExtra"), QStringLiteral("Import und Export"), start)->setMenu(AdvPMExtra);
    QAction *importButton = addAction(QStringLiteral("aImport"), QStringLiteral("Import"), {});
    importButton->setMenu(PMImport);
    QAction *exportButton = addAction(QStringLiteral("aExport"), QStringLiteral("Export"), {});
    exportButton->setMenu(PMExport);
    for (TRibbonPage &p : m_ribbon)
        if (p.name == extra) { // after the printing commands
            // PageExtra starts with preview, print and PDF, so the PDF action has index 2 and at
            // is 3. Both buttons go in at that same index, export first, so import pushes it along
            // and the order becomes PDF, import, export.
            const qsizetype at = p.actions.indexOf(action(QStringLiteral("GeneratePDF1"))) + 1;
            p.actions.insert(at, exportButton);
            p.actions.insert(at, importButton);
        }

    PMMainMenu = new QMenu(this);
    PMMainMenu->setObjectName(QStringLiteral("PMMainMenu"));
    const QList<std::pair<QString, QStringList>> groups = {
        {QStringLiteral("Neuer Eintrag"), {"cCalNewLong", "cCalNewTodo"}},
        {QStringLiteral("Bearbeiten"), {"cCalEdit", "cCalDelete"}},
        {QStringLiteral("Drucken"), {"cPrintPreview", "cPrint"}},
        {QStringLiteral("Auswahl Kalender"), {"cModeActiveDay", "cModeDay", "cModeDay5", "cModeWeek", "cModeMonth"}},
        {QStringLiteral("Import"), {"cImportFile", "cImportOutlook"}},
        {QStringLiteral("Export"), {"cCalMail", "cExportExchange", "cExportHTML", "cExportBMP"}},
        {QStringLiteral("Online"), {"cSyncGoogle", "cSyncWindowsLive"}},
        {QStringLiteral("Hilfe"), {"aPreviewHelpFAQ", "cHelp"}}};
    for (const auto &g : groups) {
        PMMainMenu->addSection(g.first);
        for (const QString &n : g.second)
            PMMainMenu->addAction(m_actions.value(n));
    }
    PMMainMenu->addSeparator();
    QAction *settings = PMMainMenu->addAction(QStringLiteral("Einstellungen"));
    connect(settings, &QAction::triggered, this, [] {
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_SHOWPAGE, 151);
    });
}

// First fill of a newly constructed page, from the stored settings. m_loading stays set throughout
// so that the tab and month signals raised on the way do not start reloads; UpdateActions at the
// end then sees the finished state. The appointment list is left out here and is filled when its
// tab is opened.
void TfmMainCalendar::BuildViews()
{
    m_loading = true;
    m_current = QDate::currentDate();
    PlannerCalendar->setSelectedDate(m_current);
    action(QStringLiteral("cActiveHoursOnly"))->setChecked(StatesCal.ActiveHoursOnly);
    MainPlanner->setHolidayProvider([](const QDate &d) { return CalDM ? CalDM->HolidayName(d) : QString(); });
    PlannerMonthView->setHolidayProvider([](const QDate &d) { return CalDM ? CalDM->HolidayName(d) : QString(); });
    // The stored index is forced into the range of the box, so a setting outside the present
    // entries still selects an existing one.
    cbAppointment->setCurrentIndex(std::clamp(StatesCal.AppointmentList, 0, int(cbAppointment->count()) - 1));
    cbAppointmentEvents->setCurrentIndex(std::clamp(StatesCal.AppointmentListEvents, 0, int(cbAppointmentEvents->count()) - 1));
    // Comes before the steps that display days, since both planner views draw their entries from
    // m_query.
    reloadQuery();
    ApplyLanguage();
    ApplyViewSwitches();
    ApplyActiveHours();
    SetDayMode(StatesCal.NumberOfDays);
    FillToDoList();
    m_loading = false;
    UpdateActions();
}

// Reads m_query anew from CalDM, opening the tables first if needed. Occurrence indices obtained
// earlier must not be used afterwards; keys remain usable. Without CalDM the old content and the
// stale mark stay as they are.
void TfmMainCalendar::reloadQuery()
{
    if (!CalDM)
        return;
    if (!CalDM->plannerOpen())
        CalDM->OpenAll();
    m_query.load(*CalDM);
    m_queryStale = false;
}

// Moves the day planner, the small calendar and the month view to one common day. Only the date of
// the moment is used. m_current is set first, so a handler called from one of the views already
// sees the new day.
void TfmMainCalendar::SetDate(const QDateTime &moment)
{
    m_current = moment.date();
    // The earlier value is restored instead of false, because BuildViews reaches this through
    // SetDayMode while its own loading phase must go on.
    const bool wasLoading = m_loading;
    m_loading = true;
    MainPlanner->setDays(m_current, MainPlanner->dayCount());
    PlannerCalendar->setSelectedDate(m_current);
    PlannerMonthView->setDate(m_current);
    m_loading = wasLoading;
}

// Shows the day planner with the given number of days and remembers that number, limited to 1 to
// 31, in StatesCal: 0 becomes 1 and 40 becomes 31.
void TfmMainCalendar::SetDayMode(int days)
{
    days = std::clamp(days, 1, 31);
    AOP->setCurrentIndex(0);
    StatesCal.NumberOfDays = days;
    // Has to come before SetDate, which passes the planner's own dayCount back to it and would
    // otherwise keep the previous number of days.
    MainPlanner->setDays(m_current, days);
    SetDate(QDateTime(m_current, QTime(0, 0)));
    UpdateActions();
}

void TfmMainCalendar::ApplyActiveHours()
{
    MainPlanner->setActiveHours(StatesCal.ActiveStart, StatesCal.ActiveEnd, StatesCal.ActiveHoursOnly);
}

// Carries the display settings in StatesCal over to the ticks, both calendars, the tab bar, the
// to-do list and the planner's colours. It can be called at any time and sets everything again,
// whichever switch was changed.
void TfmMainCalendar::ApplyViewSwitches()
{
    const struct { const char *name; bool value; } marks[] = {
        {"cShowDaysBefore", StatesCal.ShowDaysBefore}, {"cShowDaysAfter", StatesCal.ShowDaysAfter},
        {"cShowGotoToday", StatesCal.ShowGotoToday},   {"cShowSelection", StatesCal.ShowSelection},
        {"cShowToday", StatesCal.ShowToday},           {"cShowWeeks", StatesCal.ShowWeeks},
        {"cMonthShowLines", StatesCal.MonthShowLines}, {"cToDoPreview", StatesCal.ToDoPreview},
        {"cShowRegister", StatesCal.ShowRegister},     {"cToDoEditable", StatesCal.ToDoEditable}};
    // setChecked does not raise triggered, so ticking the actions here does not lead back into the
    // handler that called this method.
    for (const auto &m : marks)
        action(QString::fromLatin1(m.name))->setChecked(m.value);
    PlannerMonthView->setOptions(StatesCal.MonthShowLines, StatesCal.ShowDaysBefore, StatesCal.ShowDaysAfter,
                                 StatesCal.ShowWeeks, StatesCal.ShowToday, StatesCal.ShowSelection,
                                 MonthStartWeekday(StatesCal.MonthStartDay),
                                 StatesCal.IsoWeekNumber);
    // This format only shows or hides the week column. Whether its numbers follow ISO or count
    // from 1 January is passed on through the first argument of setDisplay below.
    PlannerCalendar->setVerticalHeaderFormat(StatesCal.ShowWeeks ? QCalendarWidget::ISOWeekNumbers
                                                                 : QCalendarWidget::NoVerticalHeader);
    PlannerCalendar->setFirstDayOfWeek(Qt::DayOfWeek(MonthStartWeekday(StatesCal.MonthStartDay)));
    PlannerCalendar->setDisplay(StatesCal.IsoWeekNumber, StatesCal.ShowToday, StatesCal.ShowSelection, StatesCal.ShowDaysBefore,
                                StatesCal.ShowDaysAfter, StatesCal.ShowGotoToday);
    AOP->tabBar()->setVisible(StatesCal.ShowRegister);
    // Column 7 holds the first line of a task's notes. It is filled in either case and merely
    // hidden, so switching the preview needs no refill.
    TodoListNormal->setColumnHidden(7, !StatesCal.ToDoPreview);
    // This opens the list for typing as a whole; which cells accept it is decided by FillToDoList,
    // which leaves just the subject editable.
    TodoListNormal->setEditTriggers(StatesCal.ToDoEditable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                           : QAbstractItemView::NoEditTriggers);
    QList<QColor> bands;
    // setBands receives the colours by position: active primary, active secondary, then the two
    // for the inactive hours. The order of this list must not change on its own.
    for (qint32 c : {StatesCal.BandsActivePrimary, StatesCal.BandsActiveSecondary, StatesCal.BandsNonActivePrimary,
                     StatesCal.BandsNonActiveSecondary})
        bands << ColorFromValue(c);
    MainPlanner->setBands(StatesCal.BandsShow, bands);
}

// Renews the texts that depend on LanguageIndex without rebuilding the page. BuildViews calls it
// once, and message 402 calls it again on a running page.
void TfmMainCalendar::ApplyLanguage()
{
    PlannerCalendar->setLocale(LanguageIndex == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                  : QLocale(QLocale::German, QLocale::Germany));
    PlannerCalendar->applyCaptions(MonthCaptions(LanguageIndex));
    PlannerMonthView->applyCaptions(MonthCaptions(LanguageIndex));
    ToDoModel->setHorizontalHeaderLabels(ToDoColumnCaptions());
    if (CalDM)
        CalDM->LoadCategories();
    // The reminder window may not exist; if it does, its choices are replaced completely, so the
    // old language's entries do not stay in the box beside the new ones.
    if (fmXEDialogCalAlarm) {
        fmXEDialogCalAlarm->cbNextTime->clear();
        fmXEDialogCalAlarm->cbNextTime->addItems(RememberAgainItems());
    }
}

// Enables commands by the open tab and by whether something is selected on it. The tabs are 0 day
// planner, 1 month, 2 appointment list and 3 tasks. It is called after selection changes, tab
// changes and refills, as any of these can change the answer.
void TfmMainCalendar::UpdateActions()
{
    const int page = AOP->currentIndex();
    bool selected = false;
    switch (page) {
    case 0: selected = MainPlanner->hasSelection(); break;
    case 1: selected = PlannerMonthView->hasSelection(); break;
    case 2: selected = !ListView->selectedItems().isEmpty(); break;
    case 3: selected = !selectedToDoKey().isEmpty(); break;
    default: break;
    }
    action(QStringLiteral("cCalEdit"))->setEnabled(selected);
    action(QStringLiteral("cCalDelete"))->setEnabled(selected);
    // Mail carries appointments, so a selected task on tab 3 does not enable it.
    action(QStringLiteral("cCalMail"))->setEnabled(selected && page <= 2);
    action(QStringLiteral("cPrint"))->setEnabled(page >= 0 && page <= 3);
    // The month view prints straight into a PDF: it has no preview.
    action(QStringLiteral("cPrintPreview"))->setEnabled(page >= 0 && page <= 3 && page != 1);
    // GeneratePDF1Execute prints the day planner's range whatever tab is open, so the command is
    // offered only where that range is visible.
    action(QStringLiteral("GeneratePDF1"))->setEnabled(page == 0);
    action(QStringLiteral("cCalEditToDo"))->setEnabled(page == 3 && selected);
    action(QStringLiteral("cCalDeleteToDo"))->setEnabled(page == 3 && selected);
    action(QStringLiteral("cExportExchange"))->setEnabled(page <= 2);
    action(QStringLiteral("cImportFile"))->setEnabled(page <= 2);
    action(QStringLiteral("cImportOutlook"))->setEnabled(page <= 2);
    action(QStringLiteral("cMonthShowLines"))->setEnabled(page == 1);
    action(QStringLiteral("cActiveHoursOnly"))->setEnabled(page == 0);
    action(QStringLiteral("cExportHTML"))->setEnabled(page == 0 || page == 2);
    action(QStringLiteral("cExportBMP"))->setEnabled(page >= 0 && page <= 2);
}

void TfmMainCalendar::pageChanged(int index)
{
    // While the page is loading, neither files nor views are touched; the loading code fills what
    // it needs itself.
    if (m_loading)
        return;
    // Only unsaved changes make the files be written and read again; views read the query.
    if (CalDM && CalDM->Modified) {
        saveAndReopen();
        m_queryStale = true;
    }
    // m_queryStale is set above after saving, and by the imports. The query is read again once
    // here, before the newly opened view draws from it.
    if (m_queryStale)
        reloadQuery();
    if (QWidget *w = AOP->widget(index))
        w->setFocus();
    switch (index) {
    case 0: MainPlanner->reload(); break;
    case 1:
        // The shared day is handed over before reload, so the month view opens on the month last
        // chosen elsewhere.
        PlannerMonthView->setDate(m_current);
        PlannerMonthView->reload();
        break;
    case 2: FillList(); break;
    case 3: FillToDoList(); break;
    default: break;
    }
    UpdateActions();
}

// Brings the whole page up to the stored state. The query is loaded first because the planner
// views, the list and the events panel read it; the actions come last because refilling can clear
// a selection.
void TfmMainCalendar::RefreshAll()
{
    reloadQuery();
    MainPlanner->reload();
    PlannerCalendar->update();
    PlannerMonthView->reload();
    FillList();
    ShowEventsPanel(cbAppointmentEvents->currentIndex());
    FillToDoList();
    UpdateActions();
}

// Fills the appointment list for the period chosen in the box, in the stored sort order, and
// remembers the period. The old rows are discarded, so selected rows do not survive a refill.
void TfmMainCalendar::FillList()
{
    const int period = cbAppointment->currentIndex();
    QList<TListRow> rows = AppointmentListRows(m_query, ListPeriod(period));
    // The list has five columns, so a stored column outside 0 to 4 is forced to the nearest one.
    const int column = std::clamp(StatesCal.SortCalenderColumn, 0, 4);
    // The rows are sorted as data before items are made of them; the tree is not asked to sort.
    // The indicator set further down therefore only displays the order and has to repeat the same
    // column and direction.
    SortListRows(rows, column, StatesCal.SortCalenderColumnTo);
    ListView->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const TListRow &r : rows) {
        // The items have no owner until addTopLevelItems hands them to the list in one go.
        auto *item = new QTreeWidgetItem({r.number, r.date, r.time, r.subject, r.note});
        item->setData(0, KeyRole, r.key);
        item->setData(0, StartRole, r.start);
        if (r.alarm)
            item->setIcon(0, ReminderMark());
        items << item;
    }
    ListView->addTopLevelItems(items);
    ListView->header()->setSortIndicator(column, StatesCal.SortCalenderColumnTo ? Qt::DescendingOrder : Qt::AscendingOrder);
    StatesCal.AppointmentList = period;
}

void TfmMainCalendar::sortList(int column, bool)
{
    // Each column keeps its mark; a click sorts with it and then turns it round.
    static QHash<int, bool> marks;
    // On the current column the direction turns round; on another, its remembered mark is used,
    // ascending at first. With column 1 current, clicks on 0, 0, 1 and 0 sort column 0 ascending,
    // then descending, then column 1, and then column 0 ascending again, because each click stores
    // the opposite of what it used.
    const bool mark = column == StatesCal.SortCalenderColumn ? !StatesCal.SortCalenderColumnTo : marks.value(column, false);
    StatesCal.SortCalenderColumn = column;
    StatesCal.SortCalenderColumnTo = mark;
    marks.insert(column, !mark);
    FillList();
}

// Fills the events panel for a period and stores the choice. Each occurrence gets its own row, so
// a series can appear several times with one key and different starts. Called by the box, by
// RefreshAll and by message 418.
void TfmMainCalendar::ShowEventsPanel(int period)
{
    StatesCal.AppointmentListEvents = period;
    // The box is set as well because the period may come from a message; setting it from code does
    // not raise activated, so this does not call itself again.
    cbAppointmentEvents->setCurrentIndex(std::clamp(period, 0, int(cbAppointmentEvents->count()) - 1));
    TPeriod p = ListPeriod(period);
    // A limited period begins one day earlier here, so a period from 10 March also shows the 9th.
    // The start used for all dates is a marker for "no limit" and must stay unchanged for the
    // comparison to keep working.
    if (p.from != AllDates().from)
        p.from = p.from.addDays(-1);
    EventsLV->clear();
    const QList<TOccurrence> occ = m_query.occurrences(p.from, p.to, ListSeriesLimit(p), ListSeriesStart(p));
    QList<QTreeWidgetItem *> items;
    for (auto it = occ.crbegin(); it != occ.crend(); ++it) {
        auto *item = new QTreeWidgetItem({it->start.toString(QStringLiteral("dd.MM.yy HH:mm")), m_query.item(it->item).Subject});
        item->setData(0, KeyRole, m_query.item(it->item).Key);
        item->setData(0, StartRole, it->start);
        item->setData(0, Qt::UserRole + 3, it->start);
        items << item;
    }
    EventsLV->addTopLevelItems(items);
    EventsLV->sortItems(std::clamp(StatesCal.SortCalEventsColumn, 0, 1),
                        StatesCal.SortCalEventsColumnTo ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Rebuilds the task rows from CalDM and selects the same task again afterwards. m_loading is set
// meanwhile so that changes to the model are not stored back as if the user had edited a cell, and
// its earlier value is restored for callers that are loading themselves.
void TfmMainCalendar::FillToDoList()
{
    if (!CalDM)
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    // Read before the rows are removed, since the selection goes with them. The key finds the task
    // again even if its row has changed; a deleted task simply stays unselected.
    const QString selected = selectedToDoKey();
    ToDoModel->removeRows(0, ToDoModel->rowCount());
    // A language without task captions falls back to language 0. The argument of value_or is
    // evaluated in either case, so language 0 must have captions or this dereferences an empty
    // optional.
    const QStringList priorities = ToDoCaptions(LanguageIndex).value_or(*ToDoCaptions(0)).priorityTexts;
    const QLocale l = CalendarLocale();
    for (int r = 0; CalDM->toDoOpen() && r < CalDM->CDSToDo.rowCount(); ++r) {
        const TToDoItem t = ReadToDo(*CalDM, r);
        QList<QStandardItem *> row;
        // Image is used as an index into these symbols: 0 is blank and 5 is the tick. value
        // returns an empty string for a number outside the list, so an unknown image shows
        // nothing.
        auto *symbol = new QStandardItem(QStringList{"", "\u2605", "\u260E", "\u2709", "\u2691", "\u2714"}.value(t.Image));
        symbol->setData(t.Key, KeyRole);
        symbol->setEditable(false);
        auto *done = new QStandardItem;
        done->setCheckable(true);
        done->setCheckState(t.Complete ? Qt::Checked : Qt::Unchecked);
        // This stops typing into the cell only. The check box is governed by its own flag and can
        // still be ticked, which the itemChanged handler then stores.
        done->setEditable(false);
        auto *prio = new QStandardItem(priorities.value(t.Priority));
        prio->setEditable(false);
        auto *subject = new QStandardItem(t.Subject);
        if (t.Complete) {
            QFont f = subject->font();
            f.setStrikeOut(true);
            subject->setFont(f);
        }
        const auto date = [&](const QDateTime &d) {
            auto *i = new QStandardItem(d.isValid() ? l.toString(d.date(), QLocale::ShortFormat) : QStringLiteral("Kein"));
            i->setEditable(false);
            return i;
        };
        auto *percent = new QStandardItem;
        // Stored under the edit role as a number, which is where TPercentDelegate reads it. A
        // finished task shows 100 whatever its stored percentage is.
        percent->setData(t.Complete ? 100 : t.Completion, Qt::EditRole);
        percent->setEditable(false);
        // Only the first line of the notes is taken, which keeps each row one line high.
        auto *notes = new QStandardItem(t.Notes.section(u'\n', 0, 0));
        notes->setEditable(false);
        QStandardItem *due = date(t.DueDate);
        // Compared by date, so a task due today is not yet red. Finished tasks and those without a
        // due date stay black.
        if (!t.Complete && t.DueDate.isValid() && t.DueDate.date() < QDate::currentDate())
            due->setForeground(Qt::red);
        row << symbol << done << prio << subject << date(t.Creation) << due << percent << notes;
        ToDoModel->appendRow(row);
        if (t.Key == selected)
            TodoListNormal->setCurrentIndex(ToDoModel->index(ToDoModel->rowCount() - 1, 3));
    }
    m_loading = wasLoading;
}

// The key of the selected task, or an empty string. A view can keep a current index whose row is
// no longer selected, so both are checked; otherwise a command could act on a row that is not
// highlighted.
QString TfmMainCalendar::selectedToDoKey() const
{
    const QModelIndex i = TodoListNormal->currentIndex();
    if (!i.isValid() || !TodoListNormal->selectionModel()->isRowSelected(i.row(), QModelIndex()))
        return {};
    return ToDoModel->item(i.row(), 0)->data(KeyRole).toString();
}

// The key of the selected entry on the open tab, or an empty string when nothing is selected
// there. On tab 3 it is the key of a task, so callers must look at the tab before they use it for
// an appointment.
QString TfmMainCalendar::selectedKey() const
{
    switch (AOP->currentIndex()) {
    case 0: return MainPlanner->selectedKey();
    case 1: return PlannerMonthView->selectedKey();
    case 2: return ListView->currentItem() && ListView->currentItem()->isSelected()
                       ? ListView->currentItem()->data(0, KeyRole).toString() : QString();
    case 3: return selectedToDoKey();
    default: return {};
    }
}

void TfmMainCalendar::keyPressEvent(QKeyEvent *event)
{
    // A key on the page itself starts a new appointment; keys in its lists stay theirs.
    if (focusWidget() == this || !focusWidget()) {
        // Keys that produce no text, such as arrows and function keys, and combinations with Ctrl
        // or Alt go on to the base class, so shortcuts do not open an editor.
        if (event->text().isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (action(QStringLiteral("cCalNew"))->isEnabled())
            cCalNewExecute();
        else
            QApplication::beep();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- appointments ----

bool TfmMainCalendar::storeEditor(TfmXEDialogCalAdd &editor, const TPlannerItem &original, const QDateTime &occurrenceStart)
{
    // The editor writes into a copy of the stored entry, so fields it does not handle keep their
    // values and a cancel further down leaves nothing changed.
    TPlannerItem edited = original;
    editor.StoreTo(edited);
    const bool series = !original.Recurrency.trimmed().isEmpty();
    if (!series) {
        CalDM->StoreAppointment(edited);
        CalDM->Modified = true;
        return true;
    }
    // Without a valid occurrence the edit refers to the start of the series itself.
    const QDateTime occStart = occurrenceStart.isValid() ? occurrenceStart : original.Start;
    const qint64 length = original.Start.secsTo(original.End);
    // Compares with the times the editor was given, not with the series' first date. For an
    // occurrence from 9:00 to 10:00, changing only the subject is no move; setting it to 9:30 to
    // 10:30, or just its end to 11:00, is one.
    const bool moved = edited.Start != occStart || edited.End != occStart.addSecs(length);
    bool wholeSeries = true;
    // The question is asked only if the time changed and the repeat rule did not. Other edits
    // apply to the whole series without asking. askSeriesOrDate, when set, answers in place of the
    // message box and must return the same result codes.
    if (moved && edited.Recurrency == original.Recurrency) {
        const int answer = askSeriesOrDate ? askSeriesOrDate()
                                           : Services().messageBox(QStringLiteral("Dieser Termin gehört zu einer Serie.\n"
                                                                                  "Wollen Sie die ganze Serie verschieben?\n"
                                                                                  "(Nein: nur diesen einen Termin)"),
                                                                   MsgKind::Confirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel)
            return false;
        wholeSeries = answer == mrYes;
    }
    StoreOccurrenceEdit(*CalDM, original, occStart, edited, wholeSeries);
    return true;
}

// Opens the editor for one appointment. For a series, occurrenceStart names the date meant; an
// invalid one means the entry's own start. Returns true only after the change was stored and the
// page refreshed; a missing entry, a cancelled editor or a cancelled series question gives false.
bool TfmMainCalendar::EditAppointment(const QString &key, const QDateTime &occurrenceStart, int mode)
{
    if (!CalDM)
        return false;
    const int row = CalDM->FindAppointment(key);
    if (row < 0) {
        Services().messageBox(QStringLiteral("Objekt nicht vorhanden"), MsgKind::Warning, mbOK);
        return false;
    }
    const TPlannerItem original = CalDM->ReadAppointment(row);
    TPlannerItem shown = original;
    if (!original.Recurrency.isEmpty() && occurrenceStart.isValid() && occurrenceStart != original.Start) {
        // The editor shows the occurrence's own date.
        const qint64 length = original.Start.secsTo(original.End);
        // The reminder keeps its distance to the start: with a series starting at 9:00 and an
        // alarm at 8:45 the lead is 900 seconds, so an occurrence at 9:00 three weeks later shows
        // its alarm at 8:45 of that day.
        const qint64 lead = original.AlarmTime.isValid() ? original.AlarmTime.secsTo(original.Start) : 0;
        shown.Start = occurrenceStart;
        shown.End = occurrenceStart.addSecs(length);
        shown.AlarmTime = occurrenceStart.addSecs(-lead);
    }
    TfmXEDialogCalAdd editor(this);
    editor.FillForMode(mode, &shown);
    // Optional hook that gets the filled editor just before it is shown. cCalNewExecute and
    // ImportVcsToCalendar call it at the same point.
    if (beforeEditor)
        beforeEditor(editor);
    if (editor.exec() != QDialog::Accepted)
        return false;
    if (!storeEditor(editor, original, occurrenceStart.isValid() ? occurrenceStart : original.Start))
        return false;
    saveAndReopen();
    // Mode 2 is what openFromReminder passes. The reminders are checked again if their window is
    // still open, because the edit may have changed the one just shown there; this happens after
    // saving.
    if (mode == 2 && fmXEDialogCalAlarm && fmXEDialogCalAlarm->isVisible())
        CheckAlarms(*CalDM);
    RefreshAll();
    return true;
}

// Stores a drag or a resize from the day planner. newEnd is valid for a resize only; for a move
// the end is derived. For a series the user decides between the whole series and this one date.
void TfmMainCalendar::MoveItem(const TOccurrence &occurrence, const QDateTime &newStart, const QDateTime &newEnd)
{
    if (!CalDM || occurrence.item < 0)
        return;
    const TPlannerItem &it = m_query.item(occurrence.item);
    // A copy of the key, taken because the reference points into m_query, which RefreshAll loads
    // anew.
    const QString key = it.Key;
    bool wholeSeries = true;
    if (occurrence.recurring) {
        const int answer = askSeriesOrDate ? askSeriesOrDate()
                                           : Services().messageBox(QStringLiteral("Dieser Termin gehört zu einer Serie.\n"
                                                                                  "Wollen Sie die ganze Serie verschieben?\n"
                                                                                  "(Nein: nur diesen einen Termin)"),
                                                                   MsgKind::Confirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel) {
            // The planner may already show the entry at its new place, so cancelling draws it
            // again from the unchanged query.
            MainPlanner->reload();
            return;
        }
        wholeSeries = answer == mrYes;
    }
    // Without a new end the length is kept: an entry from 9:00 to 9:45 moved to 14:00 ends at
    // 14:45.
    const QDateTime end = newEnd.isValid() ? newEnd : newStart.addSecs(occurrence.start.secsTo(occurrence.end));
    MoveOccurrence(*CalDM, key, occurrence.start, newStart, end, wholeSeries);
    saveAndReopen();
    RefreshAll();
    Platform::postMessage(m_handle, Platform::WM_CALENDARCOMMAND, 418, cbAppointmentEvents->currentIndex());
}

void TfmMainCalendar::cCalNewExecute()
{
    if (!CalDM)
        return;
    // A new appointment starts from the planner's selection, so its tab is opened first, whichever
    // tab the command came from.
    if (AOP->currentIndex() != 0)
        AOP->setCurrentIndex(0);
    TPlannerItem item;
    // The selected time is used only if it lies on a day now shown, from firstDay up to but not
    // including firstDay + dayCount; a selection left over from other days would put the entry out
    // of sight. Otherwise it starts on the current day at the first active half hour: 17 gives
    // 8:30. The % 24 turns 48 half hours into 0:00, where hour 24 would be an invalid time.
    item.Start = MainPlanner->selectionStart().isValid() && MainPlanner->selectionStart().date() >= MainPlanner->firstDay()
                         && MainPlanner->selectionStart().date() < MainPlanner->firstDay().addDays(MainPlanner->dayCount())
                     ? MainPlanner->selectionStart()
                     : QDateTime(m_current, QTime(StatesCal.ActiveStart / 2 % 24, StatesCal.ActiveStart % 2 * 30));
    item.End = item.Start.addSecs(30 * 60);
    TfmXEDialogCalAdd editor(this);
    editor.FillForMode(0, &item);
    if (beforeEditor)
        beforeEditor(editor);
    if (editor.exec() == QDialog::Accepted) {
        CalDM->StoreAppointment(item);
        CalDM->Modified = true;
        saveAndReopen();
        RefreshAll();
        MainPlanner->selectKey(item.Key, item.Start);
    }
    Platform::postMessage(m_handle, Platform::WM_CALENDARCOMMAND, 418, cbAppointmentEvents->currentIndex());
}

// Opens the editor that fits the tab. The planner and month views report no selection as an
// occurrence with a negative item, which must be caught before it is used as an index into
// m_query.
void TfmMainCalendar::cCalEditExecute()
{
    switch (AOP->currentIndex()) {
    case 0:
    case 1: {
        const TOccurrence o = AOP->currentIndex() == 0 ? MainPlanner->selectedOccurrence() : PlannerMonthView->selectedOccurrence();
        if (o.item < 0) {
            Services().messageBox(NoSelection, MsgKind::Error, mbOK);
            return;
        }
        EditAppointment(m_query.item(o.item).Key, o.start, 1);
        break;
    }
    case 2:
        if (QTreeWidgetItem *item = ListView->currentItem())
            EditAppointment(item->data(0, KeyRole).toString(), item->data(0, StartRole).toDateTime(), 1);
        break;
    case 3: EditToDo(); break;
    default: break;
    }
}

// Deletes what is selected on the open tab; tasks go their own way on tab 3. Only keys are
// collected, without dates, and the user is asked once for the whole selection.
void TfmMainCalendar::cCalDeleteExecute()
{
    if (!CalDM)
        return;
    const int page = AOP->currentIndex();
    if (page == 3) {
        cCalDeleteToDoExecute();
        return;
    }
    QStringList keys;
    if (page == 0 && MainPlanner->hasSelection())
        keys << MainPlanner->selectedKey();
    else if (page == 1 && PlannerMonthView->hasSelection())
        keys << PlannerMonthView->selectedKey();
    else if (page == 2)
        for (QTreeWidgetItem *item : ListView->selectedItems())
            keys << item->data(0, KeyRole).toString();
    // The list can show several dates of a series, which share one key, so selecting three of them
    // still asks for a single deletion.
    keys.removeDuplicates();
    if (keys.isEmpty()) {
        Services().messageBox(NoSelection, MsgKind::Error, mbOK);
        return;
    }
    if (!askDelete(QStringLiteral("Wollen Sie den Termin löschen?")))
        return;
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        DeleteAppointment(*CalDM, *it);
    CalDM->Modified = true;
    saveAndReopen();
    RefreshAll();
}

// Opens the dialog for a new task, filled with the given subject and notes, and returns the new
// task's key. The result is empty when there is no CalDM or the dialog was cancelled, and then
// nothing is saved.
QString TfmMainCalendar::AddToDo(const QString &subject, const QString &notes)
{
    if (!CalDM)
        return {};
    QString key;
    if (!AddToDoDialog(*CalDM, subject, notes, this, &key))
        return {};
    saveAndReopen();
    FillToDoList();
    return key;
}

void TfmMainCalendar::cCalNewTodoExecute()
{
    // The task tab is opened first, so the new row is visible when the dialog closes.
    AOP->setCurrentIndex(3);
    AddToDo(QString(), QString());
}

// Edits the selected task and returns true only if the dialog stored something. Reached by double
// click, by both edit commands and from a reminder, which selects the row beforehand.
bool TfmMainCalendar::EditToDo()
{
    const QString key = selectedToDoKey();
    if (key.isEmpty()) {
        Services().messageBox(NoSelection, MsgKind::Error, mbOK);
        return false;
    }
    if (!CalDM || !EditToDoDialog(*CalDM, key, this))
        return false;
    if (fmXEDialogCalAlarm && fmXEDialogCalAlarm->isVisible())
        CheckAlarms(*CalDM);
    saveAndReopen();
    FillToDoList();
    return true;
}

void TfmMainCalendar::cCalEditToDoExecute()
{
    EditToDo();
}

void TfmMainCalendar::cCalDeleteToDoExecute()
{
    const QString key = selectedToDoKey();
    if (key.isEmpty() || !CalDM) {
        Services().messageBox(NoSelection, MsgKind::Error, mbOK);
        return;
    }
    if (!askDelete(QStringLiteral("Wollen Sie die Aufgabe löschen?")))
        return;
    DeleteToDo(*CalDM, key);
    CalDM->Modified = true;
    saveAndReopen();
    FillToDoList();
    UpdateActions();
}

// ---- output ----

void TfmMainCalendar::cPrintExecute(bool preview)
{
    // Prints what the open tab shows. The day planner, the list and the tasks are turned into
    // HTML; the month is printed as a picture of its widget. The list follows the period chosen in
    // its box. An empty list or task table prints nothing.
    switch (AOP->currentIndex()) {
    case 0:
        if (MainPlanner->itemCount() > 0)
            PrintCalendarHtml(this, DayViewHtml(m_query, MainPlanner->firstDay(), MainPlanner->dayCount(), CalDM), preview);
        else // said, rather than a click without an answer
            Services().messageBox(QStringLiteral("Im angezeigten Zeitraum gibt es keine Termine zum Drucken."),
                                  MsgKind::Information, mbOK);
        break;
    case 1:
        if (!preview) // the month view has no preview
            PrintCalendarPicture(this, PlannerMonthView->grab(), false);
        break;
    case 2: {
        QList<TListRow> rows = AppointmentListRows(m_query, ListPeriod(cbAppointment->currentIndex()));
        if (!rows.isEmpty())
            PrintCalendarHtml(this, ListHtml(rows), preview);
        break;
    }
    case 3: {
        QList<TToDoItem> todos;
        // Tests CalDM and the open table on each pass, so missing data simply gives an empty list.
        for (int r = 0; CalDM && CalDM->toDoOpen() && r < CalDM->CDSToDo.rowCount(); ++r)
            todos << ReadToDo(*CalDM, r);
        if (!todos.isEmpty())
            PrintCalendarHtml(this, ToDoReportHtml(todos), preview);
        break;
    }
    default: break;
    }
}

void TfmMainCalendar::GeneratePDF1Execute()
{
    openInViewer(DayViewHtml(m_query, MainPlanner->firstDay(), MainPlanner->dayCount(), CalDM), QStringLiteral("Kalender"));
}

// Collects the appointments for export and mail, each once. With all set, the open view decides
// the range: the planner's shown days, the month grid or every row of the list, not everything
// stored. The task tab yields nothing.
QList<TPlannerItem> TfmMainCalendar::selectedItems(bool all) const
{
    QList<TPlannerItem> items;
    QStringList keys;
    switch (AOP->currentIndex()) {
    case 0:
        if (all)
            for (int d = 0; d < MainPlanner->dayCount(); ++d)
                for (const TOccurrence &o : MainPlanner->dayOccurrences(d))
                    keys << m_query.item(o.item).Key;
        else if (MainPlanner->hasSelection())
            keys << MainPlanner->selectedKey();
        break;
    case 1:
        if (all) {
            const QDate first = PlannerMonthView->firstShownDay();
            // The month grid spans 42 days, six full weeks, so days of the months before and after
            // count as well.
            for (int d = 0; d < 42; ++d)
                for (const TOccurrence &o : PlannerMonthView->dayItems(first.addDays(d)))
                    keys << m_query.item(o.item).Key;
        } else if (PlannerMonthView->hasSelection())
            keys << PlannerMonthView->selectedKey();
        break;
    case 2:
        for (int i = 0; i < ListView->topLevelItemCount(); ++i)
            if (all || ListView->topLevelItem(i)->isSelected())
                keys << ListView->topLevelItem(i)->data(0, KeyRole).toString();
        break;
    default: break;
    }
    // An entry found on several days, such as a daily series, would otherwise be exported once for
    // each of them. Keys the query no longer knows are then left out.
    keys.removeDuplicates();
    for (const QString &k : keys)
        if (const int i = m_query.indexOfKey(k); i >= 0)
            items << m_query.item(i);
    return items;
}

void TfmMainCalendar::cExportExchangeExecute()
{
    TfmXEDialogCalExportSelect dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<TPlannerItem> items = selectedItems(dialog.allEntries());
    // An empty result is reported only when the user asked for the selection; with all entries
    // chosen the export goes on.
    if (!dialog.allEntries() && items.isEmpty()) {
        Services().messageBox(NoSelection, MsgKind::Error, mbOK);
        return;
    }
    if (dialog.sendPerMail()) {
        SendAppointmentsByMail(items);
        return;
    }
    const QString file = askSaveFile(this, QStringLiteral("In Datei"), QStringLiteral("Tolvar Calendar.vcs"),
                                     QStringLiteral("vKalender (*.vcs)"), QStringLiteral("vcs"));
    if (file.isEmpty())
        return;
    QString why;
    if (!ExportVcsFile(items, file, &why))
        Services().messageBox(why, MsgKind::Error, mbOK);
    UpdateCalendarExportFolder(file);
}

void TfmMainCalendar::cCalMailExecute()
{
    // Only the first of the selected appointments is sent, even if several rows are marked in the
    // list.
    const QList<TPlannerItem> items = selectedItems(false);
    if (!items.isEmpty())
        SendAppointmentsByMail(items.mid(0, 1));
}

void TfmMainCalendar::cExportHTMLExecute()
{
    const QString file = askSaveFile(this, QStringLiteral("HTML-Export"), QStringLiteral("Tolvar Calendar.html"),
                                     QStringLiteral("HTML-Datei (*.html *.htm)"), QStringLiteral("html"));
    if (file.isEmpty())
        return;
    // From the list tab all appointments are exported, regardless of the period chosen in its box.
    // From any other tab it is the day planner's shown range.
    const QString html = AOP->currentIndex() == 2
                             ? ListHtml(AppointmentListRows(m_query, AllDates()))
                             : DayViewHtml(m_query, MainPlanner->firstDay(), MainPlanner->dayCount(), CalDM);
    // QSaveFile writes to a temporary file and replaces the target in commit, so an existing file
    // survives a failed export. The conditions run in order, and a failure at opening, writing or
    // committing ends in the same message.
    QSaveFile f(file);
    if (f.open(QIODevice::WriteOnly) && f.write(html.toUtf8()) >= 0 && f.commit())
        UpdateCalendarExportFolder(file);
    else
        sayNotWritten(file);
}

void TfmMainCalendar::cImportFileExecute()
{
    if (!CalDM)
        return;
    const QString file = askOpenFile(this, QStringLiteral("Kalender"),
                                     QStringLiteral("Kalender (*.vcs *.ics);;vKalender (*.vcs);;iCalendar (*.ics)"));
    if (file.isEmpty())
        return;
    QString why;
    QStringList keys;
    VcsImportCounts counts;
    const int n = ImportVcsFile(CalDM, file, &why, &keys, &counts);
    UpdateCalendarExportFolder(file);
    if (n < 0) {
        Services().messageBox(why, MsgKind::Error, mbOK);
        return;
    }
    // Saving and refreshing come before the editor below, which looks the new entry up by its key.
    saveAndReopen();
    RefreshAll();
    // A single imported appointment is opened at once for checking; the invalid date makes the
    // editor use the entry's own start.
    if (n == 1 && !keys.isEmpty()) {
        EditAppointment(keys.first(), QDateTime(), 1);
        return;
    }
    // Where no appointment opens, one line says what arrived.
    Services().messageBox(VcsImportSummaryText(QFileInfo(file).fileName(), counts), MsgKind::Information, mbOK);
}

// ---- messages ----

void TfmMainCalendar::openFromReminder(const QString &key, bool toDo, const QDateTime &moment)
{
    // Tasks are looked up in the list's model and appointments in the query. The reminder may name
    // an entry that was deleted since, and then a message is shown instead of an editor.
    if (toDo) {
        for (int r = 0; r < ToDoModel->rowCount(); ++r)
            if (ToDoModel->item(r, 0)->data(KeyRole).toString() == key) {
                // Switching the tab can refill the model through pageChanged, so the index is
                // built only after it. EditToDo works on the selection, which is why the row has
                // to be selected first.
                AOP->setCurrentIndex(3);
                TodoListNormal->setCurrentIndex(ToDoModel->index(r, 3));
                EditToDo();
                return;
            }
        Services().messageBox(QStringLiteral("Objekt nicht vorhanden"), MsgKind::Warning, mbOK);
        return;
    }
    if (m_query.indexOfKey(key) < 0) {
        // The entry may have been stored after the query was last loaded, so it is read once more
        // before the entry is reported as missing.
        reloadQuery();
        if (m_query.indexOfKey(key) < 0) {
            Services().messageBox(QStringLiteral("Objekt nicht vorhanden"), MsgKind::Warning, mbOK);
            return;
        }
    }
    // Without a valid moment the planner goes to the entry's own start. The key is known to be
    // present here, so the index is not negative.
    SetDate(moment.isValid() ? moment : m_query.item(m_query.indexOfKey(key)).Start);
    AOP->setCurrentIndex(0);
    EditAppointment(key, moment, 2);
}

// Runs commands that other parts of the program send to this window, and returns 1 for a command
// it knows and 0 for anything else. The message's text carries an entry key for 398, 400 and 409,
// and its value the period for 418. Some commands open dialogs, so a sender that waits for the
// result can wait until the user closes them.
Platform::MessageResult TfmMainCalendar::handleMessage(const Platform::Message &m)
{
    if (m.id != Platform::WM_CALENDARCOMMAND)
        return 0;
    switch (m.code()) {
    case 398: EditAppointment(m.text(), QDateTime(), 1); break;
    case 400: openFromReminder(m.text(), false, QDateTime()); break;
    case 401: cCalDeleteExecute(); break;
    case 402: ApplyLanguage(); break;
    case 407: cCalNewExecute(); break;
    case 409: openFromReminder(m.text(), true, QDateTime()); break;
    case 412: RefreshAll(); break;
    case 417:
        if (CalDM)
            CheckAlarms(*CalDM);
        break;
    case 418: ShowEventsPanel(int(m.value())); break;
    case 419: // a reminder changed in the reminder window: the list shows the stored state
        reloadQuery();
        FillList();
        break;
    default: return 0;
    }
    return 1;
}

// Returns the calendar page and builds it on the first call. EnsureCalDM has to come first,
// because BuildViews reads its data from CalDM.
TfmMainCalendar *ShowCalendar()
{
    EnsureCalDM();
    if (!fmMainCalendar) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The constructor stores the page in fmMainCalendar itself, so the local pointer serves
        // only to call BuildViews. The page has no parent yet; placing it in a window is left to
        // the caller.
        auto *page = new TfmMainCalendar;
        page->BuildViews();
        QApplication::restoreOverrideCursor();
    }
    return fmMainCalendar;
}

// Opens a calendar file in the editor as a new appointment, creating the page if necessary. It is
// stored only if the file can be read, the editor is accepted and the following question is
// answered with yes; each other way out returns false and changes no data.
bool ImportVcsToCalendar(const QString &path)
{
    TfmMainCalendar *page = ShowCalendar();
    TfmXEDialogCalAdd editor(page);
    if (!editor.FillFromVcs(path))
        return false;
    if (page->beforeEditor)
        page->beforeEditor(editor);
    if (editor.exec() != QDialog::Accepted)
        return false;
    if (Services().messageBox(QStringLiteral("Wollen Sie die Kalenderdaten speichern?"), MsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    TPlannerItem item;
    editor.StoreTo(item);
    CalDM->StoreAppointment(item);
    CalDM->Modified = true;
    saveAndReopen();
    // The new entry reaches the views only through this reload, since saveAndReopen leaves the
    // query alone.
    page->RefreshAll();
    return true;
}
