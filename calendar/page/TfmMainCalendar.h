#pragma once
// "Kalender und Aufgaben": the calendar page with its four views (day planner, month grid, list, to-dos),
// the small month calendar and the events panel in its left panel, and its actions grouped by ribbon
// page for the shell to put on a tool-bar pager. Created once by ShowCalendar; main thread only.
#include "calendar/editor/AppointmentEditing.h"
#include "calendar/page/AppointmentQuery.h"
#include "platform/WindowMessages.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QCalendarWidget;
class TSmallMonthCalendar;
class QComboBox;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTabWidget;
class QTreeView;
class QTreeWidget;
class TPlannerDayView;
class TPlannerMonthView;
class TfmXEDialogCalAdd;

class TfmMainCalendar : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMainCalendar(QWidget *parent = nullptr);
    // The page's topic in the online help.
    static constexpr int HelpContext = 3000;
    ~TfmMainCalendar() override;

    Platform::WindowHandle handle() const { return m_handle; }
    Platform::MessageResult handleMessage(const Platform::Message &message);

    // The actions by ribbon page ("Start", "Kalender", "Aufgabe", "Ansicht", "Extra"), in order.
    struct TRibbonPage
    {
        QString name, caption;
        QList<QAction *> actions;
    };
    QList<TRibbonPage> ribbonPages() const { return m_ribbon; }
    QAction *action(const QString &name) const { return m_actions.value(name); }
    QMenu *mainMenu() const { return PMMainMenu; }

    void BuildViews();
    void SetDate(const QDateTime &moment);
    QDate currentDate() const { return m_current; }
    void SetDayMode(int days);
    void ApplyActiveHours();
    void ApplyViewSwitches();
    void ApplyLanguage();
    void UpdateActions();
    // 412: every view from the data module again.
    void RefreshAll();
    void FillList();             // 419
    void ShowEventsPanel(int period); // 418
    void FillToDoList();

    void cCalNewExecute();
    void cCalEditExecute();
    void cCalDeleteExecute();
    void cCalNewTodoExecute();
    void cCalEditToDoExecute();
    void cCalDeleteToDoExecute();
    void cPrintExecute(bool preview);
    void GeneratePDF1Execute();
    void cExportExchangeExecute();
    void cCalMailExecute();
    void cImportFileExecute();
    void cExportHTMLExecute();

    // Opens the appointment (an occurrence of a series starts at occurrenceStart) in the editor;
    // mode 1 existing, 2 opened from a reminder. True after OK.
    bool EditAppointment(const QString &key, const QDateTime &occurrenceStart, int mode);
    // Moves an occurrence (dragged in the day view); a series asks first.
    // Moves (or, with an end, resizes) an appointment's occurrence; a series asks whether all of it.
    void MoveItem(const TOccurrence &occurrence, const QDateTime &newStart, const QDateTime &newEnd = {});
    QString AddToDo(const QString &subject, const QString &notes);
    bool EditToDo();
    QString selectedToDoKey() const;
    QString selectedKey() const; // of the current page's selection
    // Shown before the editor, for tests and for the vCalendar flow.
    std::function<void(TfmXEDialogCalAdd &)> beforeEditor;
    // Whether a change of one date of a series moves the whole series; asked when not set.
    std::function<int()> askSeriesOrDate;

    const TAppointmentQuery &query() const { return m_query; }

    // Controls by their design names.
    QWidget *PanelLeft;
    TSmallMonthCalendar *PlannerCalendar;
    QWidget *PanelEvents;
    QTreeWidget *EventsLV;
    QComboBox *cbAppointmentEvents;
    QTabWidget *AOP;
    TPlannerDayView *MainPlanner;
    TPlannerMonthView *PlannerMonthView;
    QComboBox *cbAppointment;
    QTreeWidget *ListView;
    QTreeView *TodoListNormal;
    QStandardItemModel *ToDoModel;
    QMenu *AdvPMTodo; // the to-do list's pop-up menu
    // Behind the ribbon's "Einstellungen", "Import und Export", "Import" and "Export".
    QMenu *AdvPMView, *AdvPMExtra, *PMImport, *PMExport;
    QMenu *PMMainMenu;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *addAction(const QString &name, const QString &caption, const QString &page);
    void buildActions();
    void pageChanged(int index);
    void reloadQuery();
    QList<TPlannerItem> selectedItems(bool all) const;
    bool storeEditor(TfmXEDialogCalAdd &editor, const TPlannerItem &original, const QDateTime &occurrenceStart);
    void openFromReminder(const QString &key, bool toDo, const QDateTime &moment);
    void sortList(int column, bool flip);

    Platform::WindowHandle m_handle = 0;
    QHash<QString, QAction *> m_actions;
    QList<TRibbonPage> m_ribbon;
    TAppointmentQuery m_query;
    QDate m_current = QDate::currentDate();
    bool m_loading = true;
    bool m_queryStale = true;
    QList<QPair<QString, QDateTime>> m_listKeys;
};
extern TfmMainCalendar *fmMainCalendar;

// Creates the data module and the page on first use (built, hidden); the shell docks and shows it.
TfmMainCalendar *ShowCalendar();
// The first event of a vCalendar file in the appointment editor; after OK and "Wollen Sie die
// Kalenderdaten speichern?" it becomes a new appointment. True when one was stored.
bool ImportVcsToCalendar(const QString &path);
