#pragma once
// The binding table of the options dialog: every control with its page, group, caption, where its
// value is stored (section, key, record field), how it is encoded and what an empty field means. The
// dialog builds its controls from the table and moves values through the functions below, so the
// whole load/save path can run without widgets.
#include "calendar/CalDM.h"
#include "core/UnitStates.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <variant>

namespace Platform {
class IniFile;
}

enum class TOptionKind {
    Check,    // bool
    Number,   // text of digits; an empty or unreadable field saves the fallback
    Text,     // text
    Choice,   // combo box index
    Radio,    // radio group index
    Color,    // 0x00BBGGRR as int
    Font,     // font family name
    FontSize, // index into the size list
};

enum class TOptionEncoding {
    Plain,
    Inverted,   // a check box that shows the opposite of the stored flag
    Mapped,     // index i stores map[i]; an unknown value loads as mapDefault
    MonthStart, // index 0 stores 0, index 1 stores 7; below 1 loads as that index, else 1
};

using TOptionField = std::variant<std::monostate, bool TStates::*, qint32 TStates::*, QString TStates::*,
                                  bool TStatesCal::*, qint32 TStatesCal::*, QString TStatesCal::*>;

struct TOptionBinding
{
    const char *control = nullptr; // object name
    int page = 0;
    const char *group = "";
    const char *caption = "";
    const char *suffix = nullptr;  // text after a number field
    TOptionKind kind = TOptionKind::Check;
    const char *section = nullptr; // nullptr: the current user's section
    const char *key = nullptr;
    TOptionField field{};          // monostate: the value lives only in the file
    TOptionEncoding encoding = TOptionEncoding::Plain;
    int fallback = 0;              // Number: value of an empty field; file-only Int/Bool: default
    int maximum = 99999999;        // Number: larger values are cut to this
    const char *defaultText = "";  // file-only Text: default
    const char *items = nullptr;   // Choice, Radio: entries separated by '|'
    QList<int> map{};              // Mapped
    int mapDefault = 0;
    bool secondKey = false;        // one control writing a second key: loads nothing
    const char *heading = nullptr; // a title of its own above the control (and those after it)
};

// The page captions of the left list, in page order.
const QStringList &OptionPages();
// Every binding, in the order of the pages and their tables.
const QList<TOptionBinding> &OptionBindings();
const TOptionBinding *FindOptionBinding(const QString &control, const char *key = nullptr);

QStringList OptionItems(const TOptionBinding &binding);
// The section a binding's key lives in.
QString OptionSection(const TOptionBinding &binding);
bool IsCalendarBinding(const TOptionBinding &binding);

// The value the control shows for what the record (or the file, for file-only keys) holds.
QVariant OptionControlValue(const TOptionBinding &binding, const Platform::IniFile *ini);
// Takes the control's value into the record; when it differs there, writes the key (not for the
// calendar, whose section is written as a whole). True when the value changed.
bool StoreOptionControlValue(const TOptionBinding &binding, const QVariant &controlValue, Platform::IniFile *ini);

// "BackUp Next Date" after a save: moves to today + interval only when the interval changed.
double NextBackupDate(int oldInterval, int newInterval, double storedNext, const QDate &today);
double DayNumber(const QDate &date);
QDate DateOfDayNumber(double days);

// "Zurücksetzen": keeps numbered copies of the options file and of the layout files Columns7.ini and
// FormSize9.ini in the mail folder, removes the layout files, and erases from the options file only
// what the dialog owns (the user's section, font, colour scheme, page, marks, calendar, the quote
// replacement key); other sections (junk list, vCard, backup) stay. False when the file could not be
// written.
bool ResetOptionsFile(Platform::IniFile &ini, const QString &mailFolder);

// The sizes of the writing font and the colour schemes.
const QStringList &FontSizeEntries();
const QStringList &ColourSchemeNames();
// Time-outs are bounded: 0 (no time-out) up to this many seconds.
constexpr int kMaxTimeOutSeconds = 600;
