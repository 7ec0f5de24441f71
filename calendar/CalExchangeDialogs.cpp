/*
 * Turns a CSV calendar export into planner appointments and asks what a calendar export should
 * contain. For an import, the text is decoded, cut into records and mapped by its header row to
 * appointments; a preview then shows them as ticked rows, and accepted rows go to the planner. The
 * preview keeps its own list beside the tree, and the two are matched by row number, so both must
 * stay in the same order. Both dialogs are read after they close, while the dialog object still
 * exists.
 */
#include "calendar/CalExchangeDialogs.h"

#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Reduces a column name to lower-case letters and digits, so case, blanks and punctuation don't
// matter: "Start Date" and "start-date" both become "startdate".
QString normalized(const QString &name)
{
    QString out;
    for (QChar c : name.toLower())
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// Column names of the export, English and German, by the property they hold.
QString columnRole(const QString &column)
{
    // Built on the first call and kept. The keys pass through the same normalized() as the lookup;
    // a key inserted in its raw spelling would never be found.
    static const QHash<QString, QString> map = [] {
        const std::pair<const char *, const char *> pairs[] = {
            {"Subject", "Subject"},       {"Betreff", "Subject"},
            {"Start Date", "StartDate"},  {"Beginnt am", "StartDate"},
            {"Start Time", "StartTime"},  {"Beginnt um", "StartTime"},
            {"End Date", "EndDate"},      {"Endet am", "EndDate"},
            {"End Time", "EndTime"},      {"Endet um", "EndTime"},
            {"Description", "Body"},      {"Beschreibung", "Body"},
            {"Location", "Location"},     {"Ort", "Location"},
        };
        QHash<QString, QString> m;
        for (const auto &[c, r] : pairs)
            m.insert(normalized(QString::fromUtf8(c)), QString::fromLatin1(r));
        return m;
    }();
    // An unknown column gives an empty string, which the reader takes as "skip this column".
    return map.value(normalized(column));
}

// Combines two text cells into one date and time. "3/4/2024" fails the dotted pattern and matches
// M/d/yyyy, giving 4 March; "2:30:00 PM" fails both 24-hour patterns and becomes 14:30. Without a
// readable date the result is invalid.
QDateTime dateAndTime(const QString &date, const QString &time)
{
    QDate d;
    for (const char *f : {"d.M.yyyy", "M/d/yyyy", "yyyy-MM-dd"})
        if (!d.isValid())
            d = QDate::fromString(date.trimmed(), QLatin1String(f));
    if (!d.isValid())
        return {};
    // A missing or unreadable time leaves midnight, so a row with only a date is still usable.
    QTime t(0, 0);
    for (const char *f : {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP"}) {
        const QTime parsed = QTime::fromString(time.trimmed(), QLatin1String(f));
        if (parsed.isValid()) {
            t = parsed;
            break;
        }
    }
    return QDateTime(d, t);
}

// Walks the text once, character by character, with "quoted" as its only mode. Separators and line
// breaks inside quotes belong to the field, so a description of several lines stays in one record.
QList<QStringList> parseCsv(const QString &text)
{
    // The separator is chosen from the first line only and holds for the whole text: tab before
    // comma before semicolon. "Betreff;Beginnt am" has neither tab nor comma, so ";" is used.
    const QString first = text.section(QRegularExpression(QStringLiteral("\r\n|\n|\r")), 0, 0);
    const QChar sep = first.contains(u'\t') ? u'\t' : first.contains(u',') ? u',' : u';';
    QList<QStringList> records;
    QStringList fields;
    QString field;
    // "any" records that the current line held something, even if the field is empty now. It keeps
    // a line such as ";;" or a lone pair of quotes as a record, while a blank line is dropped.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character: "a ""b""" yields a
            // "b". This test must come before the closing-quote test, which would otherwise end
            // the field at the first of the two.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == sep) {
            fields << field;
            field.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end; a lone CR or LF ends the record too.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            fields << field;
            if (any || !field.isEmpty())
                records << fields;
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last record may lack a line end, so what is still pending is added here.
    if (any || !field.isEmpty()) {
        fields << field;
        records << fields;
    }
    return records;
}

} // namespace

// Builds the form with the selected entry as the default choice. The radio buttons share the group
// box as parent, which makes them exclude each other. The widgets belong to their Qt parents and
// are freed with the dialog.
TfmXEDialogCalExportSelect::TfmXEDialogCalExportSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogCalExportSelect"));
    setWindowTitle(QStringLiteral("Kalender Export"));
    auto *group = new QGroupBox(QStringLiteral("Auswahl"), this);
    group->setObjectName(QStringLiteral("RG"));
    rbAll = new QRadioButton(QStringLiteral("Alle Einträge"), group);
    rbSelected = new QRadioButton(QStringLiteral("Selektierter Eintrag"), group);
    rbSelected->setChecked(true);
    auto *g = new QVBoxLayout(group);
    g->addWidget(rbAll);
    g->addWidget(rbSelected);
    cbSendPerMail = new QCheckBox(QStringLiteral("Kalender per Mail versenden"), this);
    cbSendPerMail->setObjectName(QStringLiteral("cbSendPerMail"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(cbSendPerMail);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout);
    aOk = buttons.ok;
    aCancel = buttons.cancel;
    connect(aOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
}

bool TfmXEDialogCalExportSelect::allEntries() const
{
    return rbAll->isChecked();
}

bool TfmXEDialogCalExportSelect::sendPerMail() const
{
    return cbSendPerMail->isChecked();
}

void UpdateCalendarExportFolder(const QString &chosenFile)
{
    const QString folder = QFileInfo(chosenFile).absolutePath();
    if (folder.compare(States.PathInsertCal, Qt::CaseInsensitive) == 0)
        return;
    States.PathInsertCal = folder;
    // The folder in States changes even when no option file is open; it then holds only for the
    // running program.
    if (OptionsIni)
        OptionsIni->writeString(CurrentUser, QStringLiteral("Path Insert Cal"), folder);
}

// Appends to "out" without clearing it. A result of true can still mean no appointments, so
// callers must check the list as well.
bool ReadOutlookCalendarCsv(const QString &path, QList<OutlookAppointment> &out, QString *error)
{
    QFile f(path);
    constexpr qint64 MaxSize = 64 * 1024 * 1024;
    // Two failures share this branch: the file is open only if the size limit was exceeded, and
    // that decides which reason is reported.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxSize) {
        if (error)
            *error = f.isOpen() ? QStringLiteral("Die Datei ist zu groß.") : f.errorString();
        return false;
    }
    QByteArray bytes = f.read(MaxSize);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    // Stateless makes an incomplete UTF-8 sequence at the end of the data count as an error as
    // well.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The error state is known only after the decoding above has run. Bytes that are not valid
    // UTF-8 are read again as ANSI text, so exports in either encoding work.
    if (utf8.hasError())
        text = Platform::fromAnsi(bytes);
    const QList<QStringList> records = parseCsv(text);
    if (records.isEmpty())
        return true;
    QStringList roles;
    for (const QString &c : records.first())
        roles << columnRole(c);
    // The start date is the one required column, since rows without a start are dropped below. Its
    // absence marks the file as something other than a calendar export.
    if (!roles.contains(QStringLiteral("StartDate"))) {
        if (error)
            *error = QStringLiteral("Die Datei ist kein Kalender-Export.");
        return false;
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        QHash<QString, QString> v;
        // Stops at the shorter of record and header: missing cells read as empty, surplus ones are
        // ignored. If two columns have the same role, the later one wins.
        for (qsizetype c = 0; c < records[r].size() && c < roles.size(); ++c)
            if (!roles[c].isEmpty())
                v.insert(roles[c], records[r][c]);
        OutlookAppointment a;
        a.subject = v.value(QStringLiteral("Subject"));
        a.location = v.value(QStringLiteral("Location"));
        a.body = v.value(QStringLiteral("Body"));
        a.start = dateAndTime(v.value(QStringLiteral("StartDate")), v.value(QStringLiteral("StartTime")));
        a.end = dateAndTime(v.value(QStringLiteral("EndDate")), v.value(QStringLiteral("EndTime")));
        if (!a.start.isValid())
            continue;
        // Without a readable end the appointment ends when it starts, which the preview shows as a
        // duration of 0.
        if (!a.end.isValid())
            a.end = a.start;
        out << a;
    }
    return true;
}

TfmXECalDialogImportView::TfmXECalDialogImportView(const QList<OutlookAppointment> &items, QWidget *parent)
    : QDialog(parent), m_items(items)
{
    setObjectName(QStringLiteral("fmXECalDialogImportView"));
    setWindowTitle(QStringLiteral("Kalendereinträge in OutLook"));
    lInfo = new QLabel(QStringLiteral("Auswahl der Kalendereinträge"), this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Betreff"), QStringLiteral("Ort"), QStringLiteral("Text"),
                                QStringLiteral("Beginn"), QStringLiteral("Dauer")});
    for (const OutlookAppointment &a : m_items) {
        // Duration in whole minutes: 09:00 to 10:30 is 5400 seconds, shown as 90.
        const qint64 minutes = a.start.secsTo(a.end) / 60;
        // Only the first line of the body is shown; the import takes the full text from m_items,
        // not from the tree.
        auto *row = new QTreeWidgetItem(ListView1, {a.subject, a.location, a.body.section(u'\n', 0, 0),
                                                    a.start.toString(QStringLiteral("dd.MM.yyyy HH:mm")), QString::number(minutes)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
    }
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    aAll = button(QStringLiteral("Alle"), "aAll");
    aNone = button(QStringLiteral("Keine"), "aNone");
    aOk = button(QStringLiteral("OK"), "aOk");
    aCancel = button(QStringLiteral("Abbrechen"), "aCancel");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lInfo);
    layout->addWidget(ListView1);
    auto *row = new QHBoxLayout;
    row->addWidget(aAll);
    row->addWidget(aNone);
    row->addStretch();
    row->addWidget(aOk);
    row->addWidget(aCancel);
    layout->addLayout(row);
    auto checkAll = [this](Qt::CheckState state) {
        for (int r = 0; r < ListView1->topLevelItemCount(); ++r)
            ListView1->topLevelItem(r)->setCheckState(0, state);
    };
    // The lambda takes checkAll by value, because that local is gone once the constructor returns.
    connect(aAll, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(aNone, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
    connect(aOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
}

int TfmXECalDialogImportView::importChecked(TCalDM &dm)
{
    if (!dm.plannerOpen())
        dm.OpenPlanner();
    int written = 0;
    // Row r stands for m_items[r], as the constructor adds rows in list order and sorting is not
    // switched on. Sorting the tree would import the wrong entries.
    for (int r = 0; r < ListView1->topLevelItemCount() && r < m_items.size(); ++r) {
        if (ListView1->topLevelItem(r)->checkState(0) != Qt::Checked)
            continue;
        TPlannerItem item;
        item.Start = m_items[r].start;
        item.End = m_items[r].end;
        item.Notes = m_items[r].body;
        item.Subject = m_items[r].subject;
        // A negative result means the appointment was not stored; it isn't counted, and the
        // remaining rows are still tried.
        if (dm.StoreAppointment(item) >= 0)
            ++written;
    }
    if (written > 0)
        dm.Modified = true;
    return written;
}

// Runs the steps in order and gives -1 for an unreadable file, an empty export or a cancelled
// preview. Accepting the preview with no row ticked gives 0, so callers should tell 0 from -1.
int ImportOutlookCalendar(TCalDM &dm, const QString &csvPath, QWidget *parent)
{
    QList<OutlookAppointment> items;
    QString error;
    if (!ReadOutlookCalendarCsv(csvPath, items, &error)) {
        Services().messageBox(QStringLiteral("Outlook kann nicht geöffnet werden"), MsgKind::Error, mbOK);
        return -1;
    }
    if (items.isEmpty()) {
        Services().messageBox(QStringLiteral("Kann Outlook nicht öffnen oder keine Kalendereinträge im Standard-Ordner von Outlook"),
                              MsgKind::Error, mbOK);
        return -1;
    }
    TfmXECalDialogImportView view(items, parent);
    if (view.exec() != QDialog::Accepted)
        return -1;
    const int written = view.importChecked(dm);
    Services().messageBox(QStringLiteral("\"%1 %2\" erfolgreich empfangen").arg(QStringLiteral("Outlook"), QStringLiteral("Import")),
                          MsgKind::Information, mbOK);
    return written;
}
