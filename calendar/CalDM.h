#pragma once
// What the calendar keeps between runs: the options of section "Calendar" (StatesCal), and the data
// module CalDM with the appointments (Calendar4.xml), to-dos (Todo4.xml) and categories (Category.xml),
// the holiday list and the two conversions between an appointment row and a planner item.
//
// A file that fails to load is kept aside and never written over; its numbered copies are tried in
// order. Saves rotate the copies first and replace the file atomically; a failed save is reported and
// leaves Modified set. Main thread only.
#include "platform/DataPacketTable.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {
class IniFile;
}

struct TStatesCal
{
    qint32 SortCalEventsColumn = 0;
    bool SortCalEventsColumnTo = false;
    qint32 SortCalenderColumn = 3;
    bool SortCalenderColumnTo = false;
    qint32 AppointmentList = 6;
    qint32 AppointmentListEvents = 1;
    QString CalendarSoundFile;
    qint32 CalendarSoundPlay = 1;
    QString CategoryFile;
    QString CalendarFile;
    QString TodoFile;
    qint32 NumberOfDays = 1;
    qint32 GapFromTo = 2;
    qint32 HourDivider = 4;
    qint32 CaptionType = 1;
    bool AlarmChecked = false;
    qint32 AlarmIndex = 1;
    qint32 ActiveStart = 16;
    qint32 ActiveEnd = 40;
    bool ActiveHoursOnly = true;
    bool ShowDaysBefore = true;
    bool ShowDaysAfter = true;
    bool ShowGotoToday = true;
    bool ShowSelection = true;
    bool ShowToday = true;
    bool ShowWeeks = true;
    bool ShowRegister = true;
    bool IsoWeekNumber = true;
    bool MonthShowLines = true;
    qint32 MonthStartDay = 1;
    qint32 ToDoDueDiff = 7;
    bool ToDoShowPriorityText = true;
    qint32 ToDoGridLines = 1;
    bool ToDoPreview = true;
    qint32 ToDoSelect = 0;
    bool ToDoEditable = true;
    QString Holiday;
    bool BandsShow = false;
    qint32 BandsActivePrimary = 16705483;
    qint32 BandsActiveSecondary = 16439727;
    qint32 BandsNonActivePrimary = 12632256;
    qint32 BandsNonActiveSecondary = 11053224;
    qint32 SyncCalStart = 2;
    qint32 SyncCalEnd = 4;
    bool SyncAppointAll = false;
    bool NoAlarmWindow = false;
    qint32 AlarmDaysBefore = 7;
    bool RememberBtnPressed = false;
};
extern TStatesCal StatesCal;

// Without an option file each call opens Options9.ini in the mail folder for its own duration.
void LoadCalendarSettings(Platform::IniFile *ini);
// The first weekday (1 Monday ... 7 Sunday) of a stored MonthStartDay, read as the options page shows
// it: below 1 is "Montag", any other value (the default 1 too) "Sonntag".
int MonthStartWeekday(qint32 stored);
void SaveCalendarSettings(Platform::IniFile *ini);
void ResetCalendarSettings(Platform::IniFile *ini);
QString GetCalendarFile(const QString &name, bool createFolder);
// Holiday.txt in the folder "Calendar" beside the program.
QString GetHolidayFile();

QList<Platform::FieldDef> PlannerFieldDefs();
QList<Platform::FieldDef> ToDoFieldDefs();
QList<Platform::FieldDef> CategoryFieldDefs();
// "clWhite" and the other standard colour names, else "$" and eight hex digits of 0x00BBGGRR.
QString ColorToText(qint64 color);
qint64 TextToColor(const QString &text, qint64 fallback = 0xFFFFFF);

enum class ItemShape { Rectangle, Rounded, Hexagon };

// One appointment as the planner views show it.
struct TPlannerItem
{
    QString Key;
    QDateTime Start, End;
    QString Subject; // caption text
    QString Notes;
    qint64 Color = 0xFFFFFF;
    qint64 CaptionBackground = 0xFFFFFF;
    qint32 Status = 0;
    ItemShape Shape = ItemShape::Rectangle;
    qint32 Category = 0;
    QString Attachment;
    qint32 CaptionType = 1;
    QString Recurrency;
    bool Alarm = false;
    QDateTime AlarmTime; // TIMEBEFORE: the start minus the lead time
    QString Location;
    QString UID; // identifier of an online or imported event
    QList<int> Images;
    bool Changed = false;
};

// wideView: the month view or a day view showing more than five days (captions show the subject only).
void PlannerFieldsToItem(const Platform::DataPacketTable &table, int row, TPlannerItem &item, bool wideView = false);
// Writes every field the item carries, also the ones it clears (an empty location or recurrence, the
// first category), so that clearing a value reaches the file.
void PlannerItemToFields(const TPlannerItem &item, Platform::DataPacketTable &table, int row);

class TCalDM
{
public:
    TCalDM();  // settings, holidays, both data sets opened
    ~TCalDM(); // settings saved, SaveAll when Modified; never throws

    Platform::DataPacketTable CDSPlanner, CDSToDo, CDSCategory;
    bool plannerOpen() const { return m_plannerOpen; }
    bool toDoOpen() const { return m_toDoOpen; }

    QStringList HolidayLines, HolidayRegions, CategoryNames, CategoryColors;
    bool Modified = false;

    void OpenAll();
    bool OpenPlanner();
    bool OpenToDo();
    // Saves both data sets (rotating their copies) and closes them; Modified false only when both were
    // written. Callers reopen with OpenAll.
    bool SaveAll();
    void LoadCategories();
    void LoadHolidayRegions();
    void LoadHolidays();
    QString HolidayName(const QDate &date) const;

    // Appointments by key (headless planner source).
    int FindAppointment(const QString &key) const;
    TPlannerItem ReadAppointment(int row, bool wideView = false) const;
    // Updates the row with the item's key or appends one (a new GUID key when the item has none);
    // returns the row, -1 when the appointments are not open.
    int StoreAppointment(TPlannerItem &item);

private:
    bool openSet(Platform::DataPacketTable &set, bool &open, const QString &file, const QList<Platform::FieldDef> &fields,
                 const QString &damagedText);
    bool saveSet(Platform::DataPacketTable &set, bool &open, const QString &file);
    bool closeSet(Platform::DataPacketTable &set, bool &open, const QString &file);

    bool m_plannerOpen = false;
    mutable QStringList m_holidaysOf;             // the HolidayLines the table below was made from
    mutable QHash<QDate, QString> m_holidayByDate;
    bool m_toDoOpen = false;
};
extern TCalDM *CalDM;
// Creates CalDM on first use (what the calendar page does); FreeCalDM at the end of the run.
TCalDM *EnsureCalDM();
void FreeCalDM();
