#pragma once
// The rule editors' work on "Rules.da1", the junk list and the white list, always through the rule
// engine and under its lock: the file itself is read (whether or not rules are switched on), changed
// and written back, and the engine reloads before the next receive run. No widgets here.
#include "transport/HRules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The program's engine, made when nothing has made it yet.
THRules &RulesEngine();

// One record of the rule file as the file holds it.
struct TRuleRecord
{
    int RecordNo = 0; // position in the file from 1
    bool Valid = false;
    TRules Rule;
};

std::vector<TRuleRecord> ReadRuleRecords();
// The list row texts: kind name, the first condition line (" ..." when more follow), action name.
QString RuleKindText(const TRules &rule);
QString RuleContentText(const TRules &rule);
QString RuleActionText(const TRules &rule);
QString RuleRecordDescription(const TRuleRecord &record);

// Enabled marks by record number; records not named keep theirs.
bool WriteRuleChecks(const QHash<int, bool> &enabledByRecord);
bool DeleteRuleRecords(const QList<int> &recordNos);
// Stores the rule at its record number, or appends it for recordNo <= 0. Refuses (with the German
// reason in error) a rule whose texts the 8-bit file cannot hold.
bool StoreRule(int recordNo, const TRules &rule, QString *error);
// Writes the records anew in this order; records not named follow in their old order.
bool WriteRuleOrder(const QList<int> &recordNos);

// Empty when the text fits the file's 8-bit code page, else the German message.
QString RuleTextProblem(const QString &text);
// The condition lines sorted, a leading "!" line (it turns the rule into "does not contain") first.
QStringList SortConditionLines(const QStringList &lines);

// A junk list line split for the dialog: entry, hit count, time of the last hit.
struct TJunkRow
{
    QString Entry;
    QString Count;
    QString LastHit;
};
TJunkRow SplitJunkLine(const QString &line);
QString JoinJunkLine(const TJunkRow &row);
