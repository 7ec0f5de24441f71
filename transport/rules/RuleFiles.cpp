/*
 * Reads and rewrites the rule records in the engine's rules file, and turns rules and junk list
 * lines into text for display. The functions that touch the file do so inside the engine's Locked
 * call; the writers load it whole, change the records in memory and save it whole. A record number
 * is the record's position in the file counted from 1, so numbers read before a deletion or a
 * reordering no longer fit and must be read again. A writer that got as far as the lock sets
 * RulesChanged even if it failed.
 */
#include "transport/rules/RuleFiles.h"

#include "core/unitdynRecords.h"
#include "platform/CodePage.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int kFirstDataField = 2;
// Fields 0 and 1 come before the data: 0 holds the field count, so a full record counts 2 + 17 =
// 19.
constexpr int kDataFields = 17;

// A record that can't be parsed is still returned, with Valid false, so that the list keeps the
// positions of the file.
TRuleRecord recordAt(const TdyRecords &records, int r)
{
    TRuleRecord out;
    out.RecordNo = r + 1;
    QStringList fields;
    for (int f = 0; f < kDataFields; ++f)
        fields.append(records.fieldText(r, f + kFirstDataField));
    out.Valid = THRules::RuleFromFields(fields, out.Rule);
    out.Rule.RecordNo = out.RecordNo;
    return out;
}

void setField(TdyRecord &record, int field, const QByteArray &value)
{
    // A short record is padded first: setting field 9 in one of 5 fields makes it 10 long, and
    // field 0 then becomes "10".
    while (record.size() <= field)
        record.append(QByteArray());
    record[field] = value;
    record[0] = QByteArray::number(record.size());
}

} // namespace

THRules &RulesEngine()
{
    if (!HRules)
        HRules = std::make_unique<THRules>();
    return *HRules;
}

std::vector<TRuleRecord> ReadRuleRecords()
{
    THRules &engine = RulesEngine();
    return engine.Locked([&] {
        std::vector<TRuleRecord> out;
        // No file means no rules, not an error.
        if (!QFile::exists(engine.RulesPath))
            return out;
        TdyRecords records(engine.RulesPath);
        records.LoadFromFile();
        for (int r = 0; r < records.Records.size(); ++r)
            out.push_back(recordAt(records, r));
        return out;
    });
}

QString RuleKindText(const TRules &rule)
{
    return rule.Kind < 6 ? QString::fromUtf8(RuleKindNames[rule.Kind]) : QString();
}

QString RuleContentText(const TRules &rule)
{
    QString text = rule.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trailing empty lines don't count as more text: "a\r\n" gives "a", while "a\r\nb" gives "a
    // ...".
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines.size() > 1 ? lines.first() + QStringLiteral(" ...") : lines.value(0);
}

QString RuleActionText(const TRules &rule)
{
    return rule.Action < 5 ? QString::fromUtf8(RuleActionNames[rule.Action]) : QString();
}

QString RuleRecordDescription(const TRuleRecord &record)
{
    if (!record.Valid)
        return QStringLiteral("(Regel beschädigt)");
    return THRules::DescribeRule(record.Rule);
}

// Records whose number is not in the hash keep their mark.
bool WriteRuleChecks(const QHash<int, bool> &enabledByRecord)
{
    THRules &engine = RulesEngine();
    const bool ok = engine.Locked([&] {
        TdyRecords records(engine.RulesPath);
        if (!records.LoadFromFile())
            return false;
        bool changed = false;
        for (int r = 0; r < records.Records.size(); ++r) {
            const auto it = enabledByRecord.constFind(r + 1);
            if (it == enabledByRecord.constEnd())
                continue;
            // Only a disabled rule carries a mark; an empty field means enabled.
            const QByteArray mark = it.value() ? QByteArray() : QByteArray("false");
            const int field = kFirstDataField + 7;
            // A field missing from a short record reads as empty, so an enabled rule there is left
            // unpadded.
            if (records.Records[r].value(field) == mark)
                continue;
            setField(records.Records[r], field, mark);
            changed = true;
        }
        return !changed || records.SaveToFile();
    });
    RulesChanged = true;
    return ok;
}

bool DeleteRuleRecords(const QList<int> &recordNos)
{
    THRules &engine = RulesEngine();
    QList<int> sorted = recordNos;
    // Highest number first, because each removal moves the later records up: after removing 2, the
    // old 5 would be 4.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    const bool ok = engine.Locked([&] {
        TdyRecords records(engine.RulesPath);
        if (!records.LoadFromFile())
            return false;
        for (int no : std::as_const(sorted))
            if (no >= 1 && no <= records.Records.size())
                records.Records.removeAt(no - 1);
        records.RecordCount = int(records.Records.size());
        return records.SaveToFile();
    });
    RulesChanged = true;
    return ok;
}

bool StoreRule(int recordNo, const TRules &rule, QString *error)
{
    // Checked before the file is opened, so a rejected text changes nothing and leaves
    // RulesChanged alone.
    for (const QString &text : {rule.Text, rule.FolderName, rule.FolderFile}) {
        const QString problem = RuleTextProblem(text);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
    }
    THRules &engine = RulesEngine();
    const bool ok = engine.Locked([&] {
        TdyRecords records(engine.RulesPath);
        if (!records.LoadFromFile())
            return false; // a damaged file is not written over
        TdyRecord record{QByteArray::number(kFirstDataField + kDataFields), QByteArray("1")};
        for (const QString &field : THRules::RuleFields(rule))
            record.append(Platform::toAnsi(field));
        // An existing rule is replaced in place and keeps its field 1; a number outside the file,
        // such as -2, appends a new record.
        if (recordNo >= 1 && recordNo <= records.Records.size()) {
            record[1] = records.Records[recordNo - 1].value(1, QByteArray("1"));
            records.Records[recordNo - 1] = record;
        } else {
            records.Records.append(record);
        }
        records.RecordCount = int(records.Records.size());
        return records.SaveToFile();
    });
    // A failed load ends here too, with the same message.
    if (!ok && error)
        *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(engine.RulesPath);
    RulesChanged = true;
    return ok;
}

bool WriteRuleOrder(const QList<int> &recordNos)
{
    THRules &engine = RulesEngine();
    const bool ok = engine.Locked([&] {
        TdyRecords records(engine.RulesPath);
        if (!records.LoadFromFile())
            return false;
        // No record is lost or doubled: with A B C D in the file, the numbers 3, 1, 3, 9 give C A
        // B D.
        QList<TdyRecord> ordered;
        QList<bool> taken(records.Records.size(), false);
        for (int no : recordNos) {
            if (no >= 1 && no <= records.Records.size() && !taken[no - 1]) {
                ordered.append(records.Records[no - 1]);
                taken[no - 1] = true;
            }
        }
        for (int r = 0; r < records.Records.size(); ++r)
            if (!taken[r])
                ordered.append(records.Records[r]);
        records.Records = ordered;
        return records.SaveToFile();
    });
    RulesChanged = true;
    return ok;
}

// An empty result means the text can be stored; otherwise the message names the first character
// without an ANSI code.
QString RuleTextProblem(const QString &text)
{
    for (const QChar ch : text) {
        if (Platform::unicodeToAnsi(ch.unicode()) < 0)
            return QStringLiteral("Das Zeichen \"%1\" kann in den Filterregeln nicht gespeichert werden. Bitte ändern Sie "
                                  "den Text.")
                .arg(ch);
    }
    return {};
}

// Lines starting with "!" come first, each group sorted without regard to case: "b", "!z", "A"
// becomes "!z", "A", "b".
QStringList SortConditionLines(const QStringList &lines)
{
    QStringList negated, plain;
    for (const QString &line : lines)
        (line.startsWith(QLatin1Char('!')) ? negated : plain).append(line);
    auto byText = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(negated.begin(), negated.end(), byText);
    std::sort(plain.begin(), plain.end(), byText);
    return negated + plain;
}

// Cuts at the first "=" and then at the first blank after it: "abc=12 d e" gives "abc", "12" and
// "d e". Without "=" the whole line is the entry.
TJunkRow SplitJunkLine(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {line, QString(), QString()};
    const QString value = line.mid(eq + 1);
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    return {line.left(eq), blank < 0 ? value : value.left(blank), blank < 0 ? QString() : value.mid(blank + 1)};
}

// Both separators are written even for empty parts, so a bare "abc" comes back from SplitJunkLine
// as "abc= ".
QString JoinJunkLine(const TJunkRow &row)
{
    return row.Entry + QLatin1Char('=') + row.Count + QLatin1Char(' ') + row.LastHit;
}
