/*
 * Keeps two parallel sides, online and local, each with an item list, a query, a tree and a day
 * planner. The helpers fillList and fillPlanner take the side to fill as arguments, so both sides
 * can share them. The service is fixed by the kind given to the constructor. Callers follow the
 * state through connected(), busy() and lastMessage().
 */
#pragma once
// "Kalender Synchronisieren": exchanges the appointments of a period with one calendar of an online
// service. Import takes the checked online events, export writes every local appointment of the period.
#include "calendar/CalDM.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TAppointmentQuery;
class TOnlineCalendarSync;
class TPlannerDayView;
namespace Platform {
class OnlineAccess;
}

class TfmXEDialogCalSync : public QDialog
{
    Q_OBJECT
public:
    // kind 0: Windows Live ("LTokens"), 1: Google ("GTokens").
    explicit TfmXEDialogCalSync(int kind, QWidget *parent = nullptr);
    // Must be defined where TAppointmentQuery is complete: the unique_ptr members delete it, and
    // this header only forward-declares it.
    ~TfmXEDialogCalSync() override;

    // Static, so a caller can ask about a service by the constructor's kind number without
    // creating a dialog.
    static QString tokenSectionOf(int kind);
    static bool serviceConfigured(int kind);

    void Connect();
    void Reset();
    void LoadOnlinePeriod();
    void LoadLocalPeriod();
    void ImportChecked();
    void ExportPeriod();
    bool connected() const { return m_connected; }
    bool busy() const { return m_running; }
    bool Imported = false;
    QString lastMessage() const { return m_lastMessage; }
    QDateTime periodStart() const;
    QDateTime periodEnd() const;

    // The widget pointers are null until they are assigned, so test them before use in code that
    // may run early.
    QPushButton *bConnect = nullptr, *bImport = nullptr, *bExport = nullptr, *bRefresh = nullptr, *bReset = nullptr,
                *bCancel = nullptr, *bClose = nullptr;
    QListWidget *ListBox1 = nullptr;
    QDateEdit *AdvDateTimePicker1 = nullptr;
    QButtonGroup *RG1 = nullptr;
    QButtonGroup *RadioGroup1 = nullptr;
    QLabel *L1 = nullptr, *L2 = nullptr, *lInfo = nullptr;
    QTabWidget *AOP = nullptr;
    QTreeWidget *lvCloud = nullptr, *lvLocal = nullptr;
    // The same appointments in day columns, one per day of the period.
    TPlannerDayView *CloudPlanner = nullptr, *LocalPlanner = nullptr;
    QProgressBar *pbProgress = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void directionChanged();
    void updateEnabling();
    void report(const QString &text, bool error);
    void fillList(QTreeWidget *list, const QList<TPlannerItem> &items);
    void fillPlanner(TPlannerDayView *planner, TAppointmentQuery &query, const QList<TPlannerItem> &items);
    QString calendarId() const;

    int m_kind;
    QString m_section, m_serviceName;
    Platform::OnlineAccess *m_access = nullptr;
    TOnlineCalendarSync *m_sync = nullptr;
    QString m_token;
    bool m_connected = false;
    bool m_running = false;
    bool m_shownOnce = false;
    bool m_renewed = false;
    QList<TPlannerItem> m_cloudItems, m_localItems;
    // Owned by the dialog and null at first. fillPlanner takes its query by reference, so one has
    // to be created before that call.
    std::unique_ptr<TAppointmentQuery> m_cloudQuery, m_localQuery;
    QString m_lastMessage;
};
