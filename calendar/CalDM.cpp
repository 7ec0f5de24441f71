/*
 * Keeps the calendar's options, appointments, to-dos, categories and holiday list in memory and
 * moves them between the option file, the data files and the planner views. StatesCal is filled
 * first, because the data module takes its file paths and the chosen holiday regions from it. Each
 * data set then passes through openSet, saveSet and closeSet with its own open flag; a set that
 * could not be loaded keeps that flag false, so nothing is written over its file. A successful
 * save also closes the set, so OpenAll has to follow before appointments can be found or stored
 * again.
 */
#include "calendar/CalDM.h"

#include "core/DataFileRecovery.h"
#include "core/DataFilePaths.h"
#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "platform/IniFile.h"
#include "platform/SmallFile.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

using Platform::DataPacketTable;
using Platform::FieldDef;
using Platform::FieldType;

// Holds only the initialisers of the struct, with empty file paths, until LoadCalendarSettings has
// run.
TStatesCal StatesCal;
// Set by the TCalDM constructor and reset by its destructor, so creating or deleting the object is
// enough to keep this pointer right.
TCalDM *CalDM = nullptr;

namespace {

const QString Section = QStringLiteral("Calendar");

// One stored option: its name in the section, the member of StatesCal it belongs to, and the value
// used when the name is absent. Loading and saving walk the same tables, so a key cannot be read
// under one name and written under another.
struct IntKey { const char *key; qint32 TStatesCal::*field; qint32 def; };
struct BoolKey { const char *key; bool TStatesCal::*field; bool def; };

// A new numeric option needs a row here to be stored at all; RememberBtnPressed has none in either
// table and so lasts only for the run. The defaults repeat the initialisers in TStatesCal, for
// instance 16 and 40 for ActiveStart and ActiveEnd, and both places have to change together.
const IntKey IntKeys[] = {
    {"SortCalEventsColumn", &TStatesCal::SortCalEventsColumn, 0},
    {"SortCalenderColumn", &TStatesCal::SortCalenderColumn, 3},
    {"AppointmentList", &TStatesCal::AppointmentList, 6},
    {"AppointmentListEvents", &TStatesCal::AppointmentListEvents, 1},
    {"CalendarSoundPlay", &TStatesCal::CalendarSoundPlay, 1},
    {"NumberOfDays", &TStatesCal::NumberOfDays, 1},
    {"GapFromTo", &TStatesCal::GapFromTo, 2},
    {"HourDivider", &TStatesCal::HourDivider, 4},
    {"CaptionType", &TStatesCal::CaptionType, 1},
    {"AlarmIndex", &TStatesCal::AlarmIndex, 1},
    {"ActiveStart", &TStatesCal::ActiveStart, 16},
    {"ActiveEnd", &TStatesCal::ActiveEnd, 40},
    {"MonthStartDay", &TStatesCal::MonthStartDay, 1},
    {"ToDoDueDiff", &TStatesCal::ToDoDueDiff, 7},
    {"ToDoGridLines", &TStatesCal::ToDoGridLines, 1},
    {"ToDoSelect", &TStatesCal::ToDoSelect, 0},
    {"BandsActivePrimary", &TStatesCal::BandsActivePrimary, 16705483},
    {"BandsActiveSecondary", &TStatesCal::BandsActiveSecondary, 16439727},
    {"BandsNonActivePrimary", &TStatesCal::BandsNonActivePrimary, 12632256},
    {"BandsNonActiveSecondary", &TStatesCal::BandsNonActiveSecondary, 11053224},
    {"SyncCalStart", &TStatesCal::SyncCalStart, 2},
    {"SyncCalEnd", &TStatesCal::SyncCalEnd, 4},
    {"AlarmDaysBefore", &TStatesCal::AlarmDaysBefore, 7},
};

const BoolKey BoolKeys[] = {
    {"SortCalEventsColumnTo", &TStatesCal::SortCalEventsColumnTo, false},
    {"SortCalenderColumnTo", &TStatesCal::SortCalenderColumnTo, false},
    {"AlarmChecked", &TStatesCal::AlarmChecked, false},
    {"ActiveHoursOnly", &TStatesCal::ActiveHoursOnly, true},
    {"ShowDaysBefore", &TStatesCal::ShowDaysBefore, true},
    {"ShowDaysAfter", &TStatesCal::ShowDaysAfter, true},
    {"ShowGotoToday", &TStatesCal::ShowGotoToday, true},
    {"ShowSelection", &TStatesCal::ShowSelection, true},
    {"ShowToday", &TStatesCal::ShowToday, true},
    {"ShowWeeks", &TStatesCal::ShowWeeks, true},
    {"ShowRegister", &TStatesCal::ShowRegister, true},
    {"IsoWeekNumber", &TStatesCal::IsoWeekNumber, true},
    {"MonthShowLines", &TStatesCal::MonthShowLines, true},
    {"ToDoShowPriorityText", &TStatesCal::ToDoShowPriorityText, true},
    {"ToDoPreview", &TStatesCal::ToDoPreview, true},
    {"ToDoEditable", &TStatesCal::ToDoEditable, true},
    {"BandsShow", &TStatesCal::BandsShow, false},
    {"SyncAppointAll", &TStatesCal::SyncAppointAll, false},
    {"NoAlarmWindow", &TStatesCal::NoAlarmWindow, false},
};

// Runs the body on the given option file, or on Options9.ini opened for the call.
template <typename F>
void withIni(Platform::IniFile *ini, F body)
{
    // A file handed in belongs to the caller: the body changes it, but updateFile is not called on
    // it here. Only the file opened below is updated before it goes out of scope.
    if (ini) {
        body(*ini);
        return;
    }
    Platform::IniFile own(GetMailFilePath(QStringLiteral("Options9.ini")));
    body(own);
    own.updateFile();
}

QString numbered(const QString &file, int n)
{
    return file + u'.' + QString::number(n);
}

// Serves both directions of the colour conversion. Red is the lowest byte, so 0x0000FF is clRed
// and 0xFF0000 is clBlue.
struct NamedColor { qint64 value; const char *name; };
const NamedColor NamedColors[] = {
    {0x000000, "clBlack"},  {0x000080, "clMaroon"}, {0x008000, "clGreen"},   {0x008080, "clOlive"},
    {0x800000, "clNavy"},   {0x800080, "clPurple"}, {0x808000, "clTeal"},    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"},    {0x00FF00, "clLime"},    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},   {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},   {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
};

// The rows written to a new category file. The colour is kept as a number here and goes through
// ColorToText, because the COLOR column of the categories is text.
struct DefaultCategory { const char *german; const char *english; qint64 color; };
const DefaultCategory DefaultCategories[] = {
    {"Keine", "None", 0xFFFFFF},           {"Wichtig", "Important", 0xFFFAFA},
    {"Geschäftlich", "Business", 0xCDB38B}, {"Privat", "Privat", 0xFFFACD},
    {"Urlaub", "Holiday", 0xC1CDC1},       {"Meeting", "Meeting", 0xEED5D2},
    {"Diverses", "Diverses", 0x836FFF},    {"Persönlich", "miscellaneous", 0x63B8FF},
    {"Anruf", "Call", 0xBBFFFF},           {"Krank", "Ill", 0x97FFFF},
    {"Ereignis", "Event", 0xFFFFE0},       {"Reise", "Tour", 0xEE8262},
};

// Holiday.txt of the installation holds a few dozen kilobytes: it is read only as a regular file of at
// most this size (a FIFO would block the calendar, a huge file slow every month shown).
constexpr qint64 kMaxHolidayFile = 1024 * 1024;

// The lines of Holiday.txt; false (with the person told why) when it is missing or cannot be read.
bool readHolidayLines(QStringList &lines)
{
    const QString path = GetHolidayFile();
    if (!QFileInfo::exists(path)) {
        Services().messageBox(QStringLiteral("Datei %1 fehlt.").arg(QStringLiteral("Holiday.txt")), MsgKind::Warning, mbOK);
        return false;
    }
    QByteArray bytes;
    if (!Platform::readSmallFile(path, kMaxHolidayFile, bytes)) {
        Services().messageBox(QStringLiteral("Die Datei %1 kann nicht gelesen werden: Sie ist keine gewöhnliche Datei oder "
                                             "größer als 1 MB. Die Feiertage bleiben, wie sie waren.")
                                  .arg(QDir::toNativeSeparators(path)),
                              MsgKind::Warning, mbOK);
        return false;
    }
    // The two-character line end comes first in the pattern; otherwise a CR LF pair would be split
    // twice and give an extra empty line.
    lines = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    return true;
}

// Collects the region names from the lines that begin with a bracket, in file order and with
// duplicates kept.
QStringList regionsOf(const QStringList &lines)
{
    QStringList regions;
    for (const QString &line : lines) {
        if (!line.startsWith(u'['))
            continue;
        const qsizetype close = line.indexOf(u']');
        // For "[Bayern]" the closing bracket is at 7, so 6 characters from position 1 give
        // "Bayern". Without a closing bracket the length is -1, which takes the rest of the line.
        regions.append(line.mid(1, close > 0 ? close - 1 : -1));
    }
    return regions;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Settings and files

int MonthStartWeekday(qint32 stored)
{
    return stored < 1 ? 1 : 7;
}

void LoadCalendarSettings(Platform::IniFile *ini)
{
    withIni(ini, [](Platform::IniFile &f) {
        // A missing key yields the default of its row, so an absent or empty section gives a
        // complete set of options.
        for (const IntKey &k : IntKeys)
            StatesCal.*k.field = f.readInteger(Section, QLatin1String(k.key), k.def);
        for (const BoolKey &k : BoolKeys)
            StatesCal.*k.field = f.readBool(Section, QLatin1String(k.key), k.def);
        StatesCal.CalendarSoundFile = f.readString(Section, QStringLiteral("CalendarSoundFile"),
                                                   GetProgramFolder() + QStringLiteral("sound/dingdong.wav"));
        StatesCal.Holiday = f.readString(Section, QStringLiteral("Holiday"));
    });
    // The three paths are not options: they are worked out anew on each load, and asking for them
    // also creates the Calendar folder. This must come before OpenAll, which opens whatever paths
    // StatesCal holds.
    StatesCal.CategoryFile = GetCalendarFile(QStringLiteral("Category.xml"), true);
    StatesCal.CalendarFile = GetCalendarFile(QStringLiteral("Calendar4.xml"), true);
    StatesCal.TodoFile = GetCalendarFile(QStringLiteral("Todo4.xml"), true);
}

void SaveCalendarSettings(Platform::IniFile *ini)
{
    withIni(ini, [](Platform::IniFile &f) {
        for (const IntKey &k : IntKeys)
            f.writeInteger(Section, QLatin1String(k.key), StatesCal.*k.field);
        for (const BoolKey &k : BoolKeys)
            f.writeBool(Section, QLatin1String(k.key), StatesCal.*k.field);
        f.writeString(Section, QStringLiteral("CalendarSoundFile"), StatesCal.CalendarSoundFile);
        f.writeString(Section, QStringLiteral("Holiday"), StatesCal.Holiday);
    });
}

// Erases the section and loads again, so each option falls back to its default. With a null file
// the two steps open Options9.ini separately; the first updates it before the second reads it.
void ResetCalendarSettings(Platform::IniFile *ini)
{
    withIni(ini, [](Platform::IniFile &f) { f.eraseSection(Section); });
    LoadCalendarSettings(ini);
}

// The path is the same whether or not the folder is created. The mail root folder is joined
// directly, so it has to end with a slash.
QString GetCalendarFile(const QString &name, bool createFolder)
{
    const QString folder = GetMailRootFolder() + QStringLiteral("Calendar/");
    if (createFolder)
        Platform::makePrivateFolder(folder);
    return folder + name;
}

QString GetHolidayFile()
{
    QString folder = GetProgramFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("Calendar/Holiday.txt");
}

// The columns of a planner table that starts without a file; an existing file is loaded without
// consulting this list. The number is the length of a String column and 0 for the other types. The
// names are the ones used by PlannerFieldsToItem, PlannerItemToFields and StoreAppointment, so a
// renamed column must change in all of them.
QList<FieldDef> PlannerFieldDefs()
{
    using T = FieldType;
    return {{"KEYFIELD", T::String, 40},   {"STARTTIME", T::DateTime, 0}, {"ENDTIME", T::DateTime, 0},
            {"NOTES", T::FormattedMemo, 0}, {"COLOR", T::Int64, 0},      {"STATUS", T::Int16, 0},
            {"RECURRENCY", T::String, 250}, {"RESOURCE", T::Int64, 0},   {"MINTIME", T::DateTime, 0},
            {"MAXTIME", T::DateTime, 0},   {"SUBJECT", T::FormattedMemo, 0}, {"HOLIDAY", T::Boolean, 0},
            {"ID", T::Int64, 0},           {"UID", T::String, 40},       {"ATTACHMENT", T::FormattedMemo, 0},
            {"ID1", T::Int64, 0},          {"ID2", T::Int64, 0},         {"ID3", T::Int64, 0},
            {"CHAR1", T::String, 255},     {"CHAR2", T::String, 255},    {"MEMO1", T::FormattedMemo, 0},
            {"MEMO2", T::FormattedMemo, 0}, {"ALARM", T::Boolean, 0},    {"TIMEBEFORE", T::DateTime, 0},
            {"COMPLETION", T::Int64, 0},   {"LOCATION", T::String, 50}};
}

QList<FieldDef> ToDoFieldDefs()
{
    using T = FieldType;
    return {{"KEY", T::String, 40},        {"SUBJECT", T::String, 40},     {"CATEGORY", T::String, 40},
            {"NOTES", T::FormattedMemo, 0}, {"STATUS", T::Int16, 0},       {"PRIORITY", T::Int16, 0},
            {"CREATION", T::DateTime, 0},  {"DUEDATE", T::DateTime, 0},    {"COMPLETIONDATE", T::DateTime, 0},
            {"COMPLETE", T::Boolean, 0},   {"COMPLETION", T::Int16, 0},    {"RESOURCE", T::String, 50},
            {"PROJECT", T::String, 40},    {"IMAGE", T::Int16, 0},         {"TOTALTIME", T::DateTime, 0},
            {"ALARMTIME", T::DateTime, 0}, {"ALARM", T::Boolean, 0},       {"TIMEBEFORE", T::DateTime, 0}};
}

QList<FieldDef> CategoryFieldDefs()
{
    return {{"GERMAN", FieldType::String, 20}, {"ENGLISH", FieldType::String, 50}, {"COLOR", FieldType::String, 10}};
}

// White gives "clWhite"; 0xFFFAFA is not in the table and gives "$00FFFAFA", padded with zeros to
// eight digits.
QString ColorToText(qint64 color)
{
    for (const NamedColor &c : NamedColors)
        if (c.value == color)
            return QLatin1String(c.name);
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts what ColorToText writes and plain decimal numbers too: "$00CDB38B" and "13480843" give
// the same colour. Names match in any case; empty or unreadable text gives the fallback.
qint64 TextToColor(const QString &text, qint64 fallback)
{
    for (const NamedColor &c : NamedColors)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    bool ok = false;
    const qint64 v = text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok);
    return ok ? v : fallback;
}

// ---------------------------------------------------------------------------------------------------
// Planner binding

void PlannerFieldsToItem(const DataPacketTable &t, int row, TPlannerItem &item, bool wideView)
{
    item.Key = t.text(row, QStringLiteral("KEYFIELD"));
    item.Start = t.dateTime(row, QStringLiteral("STARTTIME"));
    item.End = t.dateTime(row, QStringLiteral("ENDTIME"));
    item.Notes = t.text(row, QStringLiteral("NOTES"));
    item.Subject = t.text(row, QStringLiteral("SUBJECT"));
    item.Changed = true;
    // An absent colour has to be told apart from a stored 0, which is black; only the absent one
    // becomes white.
    item.Color = t.value(row, QStringLiteral("COLOR")).isValid() ? t.integer(row, QStringLiteral("COLOR")) : 0xFFFFFF;
    item.CaptionBackground = item.Color;
    item.Status = qint32(t.integer(row, QStringLiteral("STATUS")));
    item.Shape = item.Status == 3 ? ItemShape::Rounded : item.Status == 5 ? ItemShape::Hexagon : ItemShape::Rectangle;
    item.Category = qint32(t.integer(row, QStringLiteral("ID")));
    item.Attachment = t.text(row, QStringLiteral("ATTACHMENT"));
    // Wide views force caption type 1 whatever the option says.
    item.CaptionType = wideView ? 1 : StatesCal.CaptionType;
    item.Recurrency = t.text(row, QStringLiteral("RECURRENCY"));
    item.Alarm = t.boolean(row, QStringLiteral("ALARM"));
    item.AlarmTime = t.dateTime(row, QStringLiteral("TIMEBEFORE"));
    item.Location = t.text(row, QStringLiteral("LOCATION"));
    // Read back too: an item that did not carry its UID would clear it on the next write.
    item.UID = t.text(row, QStringLiteral("UID"));
    // Emptied first, so that an item filled a second time does not collect its images twice. Image
    // 0 marks an alarm and image 1 a recurrence; an appointment with both shows them in that
    // order.
    item.Images.clear();
    if (item.Alarm)
        item.Images.append(0);
    if (!item.Recurrency.isEmpty())
        item.Images.append(1);
}

// Leaves out the key, both times, the subject and the notes, which StoreAppointment writes itself.
// Another caller of this function has to set those columns on its own.
void PlannerItemToFields(const TPlannerItem &item, DataPacketTable &t, int row)
{
    t.setValue(row, QStringLiteral("COLOR"), item.Color);
    t.setValue(row, QStringLiteral("STATUS"), item.Status);
    t.setValue(row, QStringLiteral("ALARM"), item.Alarm);
    t.setValue(row, QStringLiteral("TIMEBEFORE"), item.AlarmTime);
    t.setValue(row, QStringLiteral("ID"), item.Category);
    t.setValue(row, QStringLiteral("RECURRENCY"), item.Recurrency);
    t.setValue(row, QStringLiteral("UID"), item.UID);
    t.setValue(row, QStringLiteral("LOCATION"), item.Location);
    t.setValue(row, QStringLiteral("ATTACHMENT"), item.Attachment);
}

// ---------------------------------------------------------------------------------------------------
// Data module

TCalDM::TCalDM()
{
    // The order matters: LoadHolidays needs the region names and OpenAll the file paths, and both
    // come from the settings.
    CalDM = this;
    LoadCalendarSettings(OptionsIni);
    LoadHolidays();
    OpenAll();
    // A restore from a backup replaces the files: read them again, never writing the old rows over them.
    const auto reload = [this] {
        // openSet closes an open set before loading, and closeSet saves a dirty one. Marking both
        // clean makes that step drop the rows instead of writing them over the restored files.
        CDSPlanner.markClean();
        CDSToDo.markClean();
        Modified = false;
        OpenAll();
    };
    DataFiles::SetReloadHandler(DataFiles::Calendar, reload);
    DataFiles::SetReloadHandler(DataFiles::Todo, reload);
    // The providers read StatesCal when they are called, so they follow a path changed by a later
    // load of the settings.
    DataFiles::SetPathProvider(DataFiles::Calendar, [] { return StatesCal.CalendarFile; });
    DataFiles::SetPathProvider(DataFiles::Todo, [] { return StatesCal.TodoFile; });
}

TCalDM::~TCalDM()
{
    // The reload handlers hold a pointer to this object, so they are removed before anything else
    // is taken down.
    for (DataFiles::Kind kind : {DataFiles::Calendar, DataFiles::Todo}) {
        DataFiles::SetReloadHandler(kind, {});
        DataFiles::SetPathProvider(kind, {});
    }
    // An exception leaving a destructor would end the program, so a failure here is swallowed.
    try {
        SaveCalendarSettings(OptionsIni);
        // SaveAll rotates the backup copies and closes what it wrote, which makes the two calls
        // below do nothing. Without Modified they still write a dirty set, but leave the copies as
        // they are. After a failed save they try a dirty set once more.
        if (Modified)
            SaveAll();
        closeSet(CDSPlanner, m_plannerOpen, StatesCal.CalendarFile);
        closeSet(CDSToDo, m_toDoOpen, StatesCal.TodoFile);
    } catch (...) {
    }
    // Each constructor takes over the global pointer, so an older object must not clear the
    // pointer to a newer one.
    if (CalDM == this)
        CalDM = nullptr;
}

// Writes the set only when it is dirty, then empties it. The open flag falls only after a
// successful write, so false means the rows are still in memory and the set is still usable. A set
// that is not open counts as closed.
bool TCalDM::closeSet(DataPacketTable &set, bool &open, const QString &file)
{
    if (!open)
        return true;
    if (set.isDirty()) {
        QString why;
        if (!set.saveToFile(file, &why)) {
            Services().messageBox(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.\n%2").arg(file, why),
                                  MsgKind::Error, mbOK);
            return false; // the rows stay open; nothing is lost
        }
    }
    open = false;
    set.clearRows();
    set.markClean();
    return true;
}

// Returns whether the set is usable afterwards, not whether the file was read: it is also true for
// a new empty table and for old rows that could not be saved.
bool TCalDM::openSet(DataPacketTable &set, bool &open, const QString &file, const QList<FieldDef> &fields,
                     const QString &damagedText)
{
    if (open && !closeSet(set, open, file))
        return true; // unsaved rows that could not be written stay as they are
    // A missing file is the normal first start: the table gets its columns and no rows, and the
    // file appears only with the first save.
    if (!QFileInfo::exists(file)) {
        set.setFields(fields);
        set.markClean();
        open = true;
        return true;
    }
    if (set.loadFromFile(file)) {
        open = true;
        return true;
    }
    // Each candidate copy is tried in a temporary table, so the real set is not touched while the
    // copies are tested. The last function tells the recovery how copy n is named.
    const bool restored = RecoverDataFile(
        file, damagedText, [](const QString &copy) { return DataPacketTable().loadFromFile(copy); },
        [&file](int n) { return numbered(file, n); });
    // The tests above did not fill the set, so the restored file is loaded once more. If this
    // fails the set stays closed: saveSet then skips it and StoreAppointment returns -1.
    open = restored && set.loadFromFile(file);
    return open;
}

bool TCalDM::OpenPlanner()
{
    return openSet(CDSPlanner, m_plannerOpen, StatesCal.CalendarFile, PlannerFieldDefs(),
                   QStringLiteral("Die Planer-Datenbank ist fehlerhaft und kann nicht geladen werden.\\n"
                                  "Versuche die vorhergehende Datensicherung zu starten."));
}

bool TCalDM::OpenToDo()
{
    return openSet(CDSToDo, m_toDoOpen, StatesCal.TodoFile, ToDoFieldDefs(),
                   QStringLiteral("Die Aufgaben-Datenbank ist fehlerhaft und kann nicht geladen werden.\\n"
                                  "Versuche die vorhergehende Datensicherung zu starten."));
}

void TCalDM::OpenAll()
{
    OpenPlanner();
    OpenToDo();
}

// Writes an open set whether or not it is dirty. A set that is not open counts as success, since
// there is nothing to write.
bool TCalDM::saveSet(DataPacketTable &set, bool &open, const QString &file)
{
    if (!open)
        return true;
    QString why;
    // The new file is written only when the rotation succeeded; if either step fails, the rows
    // stay open and the reason is shown.
    if (!Platform::RotateFileCopies({file, numbered(file, 1), numbered(file, 2), numbered(file, 3)}, &why)
        || !set.saveToFile(file, &why)) {
        Services().messageBox(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.\n%2").arg(file, why),
                              MsgKind::Error, mbOK);
        return false;
    }
    return closeSet(set, open, file);
}

bool TCalDM::SaveAll()
{
    // Both saves run before the results are combined, so a failed planner does not keep the to-dos
    // from being written. After a partial failure the saved set is closed, the other stays open
    // and Modified stays as it was.
    const bool planner = saveSet(CDSPlanner, m_plannerOpen, StatesCal.CalendarFile);
    const bool toDo = saveSet(CDSToDo, m_toDoOpen, StatesCal.TodoFile);
    if (planner && toDo)
        Modified = false;
    return planner && toDo;
}

void TCalDM::LoadCategories()
{
    const QString file = StatesCal.CategoryFile;
    // A damaged file fails the first round and is put aside; the second round then finds no file
    // and creates the defaults. If the file is still there and fails again, the loop ends and both
    // lists keep their earlier contents.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok = true;
        if (QFileInfo::exists(file)) {
            ok = CDSCategory.loadFromFile(file);
        } else {
            CDSCategory.setFields(CategoryFieldDefs());
            for (const DefaultCategory &c : DefaultCategories) {
                const int r = CDSCategory.appendRow();
                CDSCategory.setValue(r, QStringLiteral("GERMAN"), QString::fromUtf8(c.german));
                CDSCategory.setValue(r, QStringLiteral("ENGLISH"), QString::fromUtf8(c.english));
                CDSCategory.setValue(r, QStringLiteral("COLOR"), ColorToText(c.color));
            }
            QString why;
            // A failed save is only reported: the default rows are in the table already, so the
            // lists below are filled all the same.
            if (!CDSCategory.saveToFile(file, &why))
                Services().messageBox(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.\n%2").arg(file, why),
                                      MsgKind::Error, mbOK);
        }
        if (ok) {
            // The two lists run in parallel: entry n of CategoryColors belongs to entry n of
            // CategoryNames. The table is needed only for this copying and is emptied afterwards.
            CategoryNames.clear();
            CategoryColors.clear();
            const QString column = LanguageIndex == 1 ? QStringLiteral("ENGLISH") : QStringLiteral("GERMAN");
            for (int r = 0; r < CDSCategory.rowCount(); ++r) {
                CategoryNames.append(CDSCategory.text(r, column));
                CategoryColors.append(CDSCategory.text(r, QStringLiteral("COLOR")));
            }
            CDSCategory.clearRows();
            CDSCategory.markClean();
            return;
        }
        // The damaged file is kept aside before the defaults are written in its place.
        Platform::KeepDamagedFile(file);
        Services().messageBox(ResText(QStringLiteral("Die Datenbank %1 ist fehlerhaft.\\nVersuche neue Datenbank zu erstellen")
                                          .arg(QDir::toNativeSeparators(file))),
                              MsgKind::Error, mbOK);
    }
}

void TCalDM::LoadHolidayRegions()
{
    // Reading the regions changes no data: Modified stays as it is.
    QStringList lines;
    // When the file cannot be read, the regions found earlier stay.
    if (readHolidayLines(lines))
        HolidayRegions = regionsOf(lines);
}

// Gathers the lines of the chosen regions into HolidayLines. An empty choice clears them without
// touching the file, while an unreadable file leaves them as they were.
void TCalDM::LoadHolidays()
{
    if (StatesCal.Holiday.isEmpty()) {
        HolidayLines.clear();
        return;
    }
    QStringList lines;
    if (!readHolidayLines(lines))
        return;
    HolidayRegions = regionsOf(lines);
    HolidayLines.clear();
    // The file is scanned from the start for each name, so the lines follow the order of the
    // option, not of the file. That order counts: when two regions name the same day, HolidayName
    // keeps the first. Names the file does not list are skipped.
    for (const QString &name : StatesCal.Holiday.split(u',')) {
        if (!HolidayRegions.contains(name, Qt::CaseInsensitive))
            continue;
        const QString marker = u'[' + name + u']';
        bool inRegion = false;
        for (const QString &line : lines) {
            if (!inRegion) {
                inRegion = line.contains(marker) || line.compare(name, Qt::CaseInsensitive) == 0;
                continue;
            }
            // The next bracketed line ends the region; blank lines inside it are skipped.
            if (line.startsWith(u'['))
                break;
            if (!line.trimmed().isEmpty())
                HolidayLines.append(line);
        }
    }
}

QString TCalDM::HolidayName(const QDate &date) const
{
    // Asked for every day shown: the lines are read into a table once. The table keeps a copy of the
    // list it was made from, so any change of HolidayLines gives the list new data and a new table.
    if (m_holidaysOf.constData() != HolidayLines.constData() || m_holidaysOf.size() != HolidayLines.size()) {
        m_holidaysOf = HolidayLines;
        m_holidayByDate.clear();
        for (const QString &line : HolidayLines) {
            // The first comma separates name and date: "Neujahr,2024/1/1" gives the name "Neujahr"
            // and the parts 2024, 1 and 1. Spaces around the date and its parts do no harm, and an
            // impossible day such as 2023/2/30 is dropped.
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0)
                continue;
            const QStringList parts = line.mid(comma + 1).trimmed().split(u'/');
            if (parts.size() != 3)
                continue; // a date that is not three numbers names no day
            bool y = false, m = false, d = false;
            const QDate day(parts[0].trimmed().toInt(&y), parts[1].trimmed().toInt(&m), parts[2].trimmed().toInt(&d));
            if (y && m && d && day.isValid() && !m_holidayByDate.contains(day))
                m_holidayByDate.insert(day, line.left(comma)); // the first line for a day names it
        }
    }
    // A day without a holiday gives an empty string.
    return m_holidayByDate.value(date);
}

int TCalDM::FindAppointment(const QString &key) const
{
    // An empty key is turned away here, so it cannot match a row whose key column is empty.
    if (!m_plannerOpen || key.isEmpty())
        return -1;
    return CDSPlanner.findRow(QStringLiteral("KEYFIELD"), key);
}

// The row is passed on unchecked, so a -1 from FindAppointment has to be caught by the caller.
TPlannerItem TCalDM::ReadAppointment(int row, bool wideView) const
{
    TPlannerItem item;
    PlannerFieldsToItem(CDSPlanner, row, item, wideView);
    return item;
}

int TCalDM::StoreAppointment(TPlannerItem &item)
{
    if (!m_plannerOpen)
        return -1;
    // The item is taken by reference so that the new key reaches the caller; storing the same item
    // again then updates its row instead of adding another.
    if (item.Key.isEmpty())
        item.Key = NewGuidText();
    int row = FindAppointment(item.Key);
    // Only a new row gets its key written; an existing one was found by that key.
    if (row < 0) {
        row = CDSPlanner.appendRow();
        CDSPlanner.setValue(row, QStringLiteral("KEYFIELD"), item.Key);
    }
    CDSPlanner.setValue(row, QStringLiteral("STARTTIME"), item.Start);
    CDSPlanner.setValue(row, QStringLiteral("ENDTIME"), item.End);
    CDSPlanner.setValue(row, QStringLiteral("SUBJECT"), item.Subject);
    CDSPlanner.setValue(row, QStringLiteral("NOTES"), item.Notes);
    PlannerItemToFields(item, CDSPlanner, row);
    return row;
}

TCalDM *EnsureCalDM()
{
    // The result of new is not assigned because the constructor sets CalDM itself.
    if (!CalDM)
        new TCalDM;
    return CalDM;
}

void FreeCalDM()
{
    // Does nothing when CalDM is null. The destructor clears the pointer, so a later EnsureCalDM
    // builds a new module.
    delete CalDM;
}
