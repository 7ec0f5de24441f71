/*
 * Builds and drives the dialog that compares a period of the local calendar with an online one and
 * copies appointments either way. Connect asks m_access for a token; its ready signal creates
 * m_sync, which lists the calendars, and selecting the first of them loads the online events. Each
 * side keeps its appointments in one sorted list that feeds both a table and a planner page.
 * m_running marks a request under way, and updateEnabling derives the state of the buttons from
 * it, so it has to be called after each change of state.
 */
#include "calendar/online/TfmXEDialogCalSync.h"

#include "calendar/online/OnlineCalendar.h"
#include "calendar/page/AppointmentQuery.h"
#include "calendar/page/PlannerViews.h"
#include "core/ServiceHook.h"
#include "platform/OnlineAuth.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexed by the button IDs of RG1, so the order here is the order of the radio buttons.
constexpr int kDays[] = {7, 28, 90};
constexpr int kPlannerColumn = 90; // pixels of a day column; a long period scrolls sideways
constexpr int kPlannerGutter = 52;  // the time scale left of the columns

// A planner page: the day columns in a sideways scrolling area.
QWidget *plannerPage(TPlannerDayView *&planner, const char *name, QWidget *parent)
{
    // The planner fills the area but does not shrink below its minimum width, which fillPlanner
    // sets from the number of days; beyond that the area scrolls. The new planner is handed back
    // through the reference, while the return value is the page for the tab.
    auto *area = new QScrollArea(parent);
    area->setObjectName(QLatin1String(name) + QStringLiteral("Page"));
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    planner = new TPlannerDayView(area);
    planner->setObjectName(QLatin1String(name));
    area->setWidget(planner);
    return area;
}

// The notes column: short notes whole, longer ones their first two lines and "...".
QString notesColumn(const QString &notes)
{
    // Line ends are unified for counting only; a short note is returned as it came. "a", "b" and
    // "c" on three lines become "a" and "b...". A line break at the end counts as a further, empty
    // line, so two lines closed by a break are shortened too.
    const QStringList lines = QString(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return notes;
    return lines.at(0) + QStringLiteral("\r\n") + lines.at(1) + QStringLiteral("...");
}

// A row that sorts "LfdNr" as a number and "Datum"/"Uhrzeit" by the appointment's start.
class TCalSyncRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The shown texts would sort wrongly: "10" comes before "9", and a German date begins with the
    // day. The start is therefore kept as a QDateTime under Qt::UserRole of column 1, and fillList
    // must set it for each row.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == 0)
            return text(0).toInt() < other.text(0).toInt();
        if (c == 1)
            return data(1, Qt::UserRole).toDateTime() < other.data(1, Qt::UserRole).toDateTime();
        // The time of day alone counts here, so 08:00 of a later day comes before 09:00 of an
        // earlier one.
        if (c == 2)
            return data(1, Qt::UserRole).toDateTime().time() < other.data(1, Qt::UserRole).toDateTime().time();
        return QString::localeAwareCompare(text(c), other.text(c)) < 0;
    }
};

} // namespace

// Kind 1 has its own section and any other value falls to the second one. The same name serves to
// look up the service, to clear its tokens and as the service part of the ID map key, so changing
// it would cut off the existing links.
QString TfmXEDialogCalSync::tokenSectionOf(int kind)
{
    return kind == 1 ? QStringLiteral("GTokens") : QStringLiteral("LTokens");
}

// Signing in is not enough: without a valid API address there is nothing to send the calendar
// requests to.
bool TfmXEDialogCalSync::serviceConfigured(int kind)
{
    const Platform::OnlineService service = Platform::onlineService(tokenSectionOf(kind));
    return service.configured() && service.apiUrl.isValid();
}

TfmXEDialogCalSync::TfmXEDialogCalSync(int kind, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_section(tokenSectionOf(kind)),
      m_serviceName(kind == 1 ? QStringLiteral("Google") : QStringLiteral("Windows Live"))
{
    setObjectName(QStringLiteral("TfmXEDialogCalSync"));
    setWindowTitle(QStringLiteral("Kalender Synchronisieren"));
    auto *layout = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    bConnect = new QPushButton(QStringLiteral("Verbinden"), this);
    bConnect->setObjectName(QStringLiteral("bConnect"));
    left->addWidget(bConnect);
    left->addWidget(new QLabel(QStringLiteral("Kalendergruppe"), this));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMaximumHeight(110);
    left->addWidget(ListBox1);
    left->addWidget(new QLabel(QStringLiteral("Start"), this));
    AdvDateTimePicker1 = new QDateEdit(QDate::currentDate(), this);
    AdvDateTimePicker1->setObjectName(QStringLiteral("AdvDateTimePicker1"));
    AdvDateTimePicker1->setCalendarPopup(true);
    AdvDateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    left->addWidget(AdvDateTimePicker1);
    auto *days = new QGroupBox(QStringLiteral("Nächsten Termine"), this);
    auto *daysLayout = new QVBoxLayout(days);
    // The IDs 0 to 2 are indexes into kDays; periodEnd relies on this.
    RG1 = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QStringLiteral("%1 Tage").arg(kDays[i]), days);
        radio->setObjectName(QStringLiteral("rbDays%1").arg(kDays[i]));
        RG1->addButton(radio, i);
        daysLayout->addWidget(radio);
    }
    RG1->button(0)->setChecked(true);
    left->addWidget(days);
    L1 = new QLabel(this);
    L1->setObjectName(QStringLiteral("L1"));
    L2 = new QLabel(this);
    L2->setObjectName(QStringLiteral("L2"));
    left->addWidget(L1);
    left->addWidget(L2);
    auto *direction = new QGroupBox(QStringLiteral("Kalender"), this);
    auto *directionLayout = new QVBoxLayout(direction);
    // ID 0 means import and 1 export, as the tests of checkedId below expect.
    RadioGroup1 = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(i == 0 ? QStringLiteral("Importieren") : QStringLiteral("Exportieren"), direction);
        radio->setObjectName(i == 0 ? QStringLiteral("rbImport") : QStringLiteral("rbExport"));
        RadioGroup1->addButton(radio, i);
        directionLayout->addWidget(radio);
    }
    RadioGroup1->button(0)->setChecked(true);
    left->addWidget(direction);
    left->addStretch();
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    AOP = new QTabWidget(this);
    AOP->setObjectName(QStringLiteral("AOP"));
    const auto makeList = [this](const char *name) {
        auto *list = new QTreeWidget(this);
        list->setObjectName(QLatin1String(name));
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QStringLiteral("LfdNr"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), QStringLiteral("Termin"),
                               QStringLiteral("Notiz")});
        list->header()->setSectionResizeMode(3, QHeaderView::Stretch);
        list->setSortingEnabled(true);
        // Starts in order of date; column 1 compares by the full start, including the time.
        list->sortByColumn(1, Qt::AscendingOrder);
        return list;
    };
    lvCloud = makeList("lvCloud");
    lvLocal = makeList("lvLocal");
    m_cloudQuery = std::make_unique<TAppointmentQuery>();
    m_localQuery = std::make_unique<TAppointmentQuery>();
    // The order of the tabs is fixed: directionChanged takes pages 0 and 1 for the import and 2
    // and 3 for the export, and the load methods switch to 0 or 2.
    AOP->addTab(lvCloud, QStringLiteral("Import Terminliste ") + m_serviceName);
    AOP->addTab(plannerPage(CloudPlanner, "CloudPlanner", this), QStringLiteral("Import Planer ") + m_serviceName);
    AOP->addTab(lvLocal, QStringLiteral("Export Terminliste ") + m_serviceName);
    AOP->addTab(plannerPage(LocalPlanner, "LocalPlanner", this), QStringLiteral("Export Planer ") + m_serviceName);
    // The planners get plain pointers; the dialog keeps the queries in its unique_ptr members.
    CloudPlanner->setQuery(m_cloudQuery.get());
    LocalPlanner->setQuery(m_localQuery.get());
    right->addWidget(AOP, 1);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setVisible(false);
    right->addWidget(pbProgress);
    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    right->addWidget(lInfo);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // In a dialog, push buttons react to Enter by default. Without this, Enter in the date
        // field could start an import or export.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(bImport, "bImport", QStringLiteral("Importieren"));
    button(bExport, "bExport", QStringLiteral("Exportieren"));
    button(bRefresh, "bRefresh", QStringLiteral("Aktualisieren"));
    button(bReset, "bReset", QStringLiteral("Zurücksetzen"));
    bReset->setToolTip(QStringLiteral("Verbindung zurücksetzen"));
    button(bCancel, "bCancel", QStringLiteral("Abbrechen"));
    buttons->addStretch();
    button(bClose, "bClose", QStringLiteral("Schließen"));
    right->addLayout(buttons);
    layout->addLayout(right, 1);
    bConnect->setAutoDefault(false);
    resize(860, 520);

    m_access = new Platform::OnlineAccess(Platform::onlineService(m_section), this);
    // Runs after each successful sign-in, also after a renewal, and starts afresh with a new
    // m_sync carrying the new token.
    connect(m_access, &Platform::OnlineAccess::ready, this, [this](const QString &token) {
        m_token = token;
        m_connected = true;
        // A renewal is requested from inside a signal handler of the old object, so that object is
        // deleted later and not at once. The new one begins without a calendar; LoadOnlinePeriod
        // and ExportPeriod set it.
        if (m_sync)
            m_sync->deleteLater();
        m_sync = new TOnlineCalendarSync(m_section, Platform::onlineService(m_section).apiUrl, token, QString(), this);
        connect(m_sync, &TOnlineCalendarSync::calendarsListed, this, [this](const QList<QPair<QString, QString>> &calendars, const QString &error) {
            m_running = false;
            if (error == QLatin1String("Zugriff verweigert") && !m_renewed) {
                // The stored token was refused: ask again once, by refresh or a new sign-in.
                m_renewed = true;
                m_connected = false;
                updateEnabling();
                m_access->renew();
                return;
            }
            ListBox1->clear();
            for (const auto &[id, name] : calendars) {
                auto *item = new QListWidgetItem(name, ListBox1);
                // The row shows the name, but requests need the ID; calendarId reads it from here.
                item->setData(Qt::UserRole, id);
            }
            if (!error.isEmpty())
                report(error, true);
            // Selecting the row triggers currentRowChanged and thereby the load, so calling
            // LoadOnlinePeriod here as well would load twice. Without calendars the direct call
            // empties the online pages.
            if (ListBox1->count() > 0)
                ListBox1->setCurrentRow(0); // loads the period
            else
                LoadOnlinePeriod();
            updateEnabling();
        });
        // Set before the request goes out, so the buttons are locked until calendarsListed clears
        // it.
        m_running = true;
        lInfo->setText(QStringLiteral("Verbunden mit %1").arg(m_serviceName));
        m_sync->listCalendars();
        updateEnabling();
    });
    connect(m_access, &Platform::OnlineAccess::failed, this, [this](const QString &message) {
        m_connected = false;
        report(message, true);
        updateEnabling();
    });

    connect(bConnect, &QPushButton::clicked, this, &TfmXEDialogCalSync::Connect);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list can report row -1, which is no choice of a calendar.
        if (row >= 0)
            LoadOnlinePeriod();
    });
    connect(RadioGroup1, &QButtonGroup::idClicked, this, &TfmXEDialogCalSync::directionChanged);
    // Another number of days loads nothing by itself; the pages follow with bRefresh.
    connect(RG1, &QButtonGroup::idClicked, this, [this] { updateEnabling(); });
    connect(bRefresh, &QPushButton::clicked, this, [this] {
        if (RadioGroup1->checkedId() == 0)
            LoadOnlinePeriod();
        else
            LoadLocalPeriod();
    });
    connect(bReset, &QPushButton::clicked, this, &TfmXEDialogCalSync::Reset);
    connect(bImport, &QPushButton::clicked, this, &TfmXEDialogCalSync::ImportChecked);
    connect(bExport, &QPushButton::clicked, this, &TfmXEDialogCalSync::ExportPeriod);
    connect(bCancel, &QPushButton::clicked, this, [this] {
        if (m_sync)
            m_sync->cancel();
    });
    connect(bClose, &QPushButton::clicked, this, &TfmXEDialogCalSync::reject);
    if (!serviceConfigured(kind))
        lInfo->setText(Platform::onlineNotConfiguredText());
    // Brings tabs and buttons in line with the preset import direction; for an import this loads
    // nothing.
    directionChanged();
}

// Defined here because unique_ptr needs the complete TAppointmentQuery to delete it, and this
// source includes it.
TfmXEDialogCalSync::~TfmXEDialogCalSync() = default;

void TfmXEDialogCalSync::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Connects by itself at the first show only, so hiding and showing the dialog again keeps what
    // is loaded. An unconfigured service is left alone, since Connect would greet the user with an
    // error box.
    if (!m_shownOnce && serviceConfigured(m_kind)) {
        m_shownOnce = true;
        Connect();
    }
}

// Closing by button or Esc ends here, so an export under way stops before its next event.
void TfmXEDialogCalSync::reject()
{
    if (m_sync)
        m_sync->cancel();
    QDialog::reject();
}

QDateTime TfmXEDialogCalSync::periodStart() const
{
    return AdvDateTimePicker1->date().startOfDay();
}

// The end is exclusive: 1 June with the first choice gives 8 June 00:00, which covers the seven
// days up to 7 June. The clamp turns checkedId -1, returned when no button is checked, into the
// first choice.
QDateTime TfmXEDialogCalSync::periodEnd() const
{
    return periodStart().addDays(kDays[qBound(0, RG1->checkedId(), 2)]);
}

// Empty when no row is current; the callers take that as "no calendar chosen".
QString TfmXEDialogCalSync::calendarId() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Sets each state from scratch and keeps none of its own, so it may be called at any time and more
// than once. Locking the calendar list and the action buttons while m_running is set is what keeps
// a second request from starting.
void TfmXEDialogCalSync::updateEnabling()
{
    const bool configured = serviceConfigured(m_kind);
    const bool importing = RadioGroup1->checkedId() == 0;
    // Once a sign-in was started, "Verbinden" stays off; "Zurücksetzen" asks again.
    bConnect->setEnabled(configured && !m_connected && !m_access->signInStarted() && !m_running);
    bImport->setVisible(importing);
    bExport->setVisible(!importing);
    bImport->setEnabled(m_connected && !m_running && lvCloud->topLevelItemCount() > 0);
    // An export also needs a chosen calendar as its target, while an import works on events
    // already loaded.
    bExport->setEnabled(m_connected && !m_running && lvLocal->topLevelItemCount() > 0 && !calendarId().isEmpty());
    bRefresh->setEnabled(m_connected && !m_running && !calendarId().isEmpty());
    bReset->setEnabled(configured && !m_running);
    bCancel->setEnabled(m_running);
    pbProgress->setVisible(m_running);
    ListBox1->setEnabled(!m_running);
}

void TfmXEDialogCalSync::report(const QString &text, bool error)
{
    // Kept because ImportChecked shows the same text again in its own message box.
    m_lastMessage = text;
    lInfo->setText(text);
    if (error)
        Services().messageBox(text, MsgKind::Error, mbOK, 0, this);
}

void TfmXEDialogCalSync::directionChanged()
{
    const bool importing = RadioGroup1->checkedId() == 0;
    // For an import, pages 0 and 1 give true == true and are shown, while 2 and 3 give false ==
    // true and are hidden; for an export it is the other way round.
    for (int page = 0; page < 4; ++page)
        AOP->setTabVisible(page, (page < 2) == importing);
    AOP->setCurrentIndex(importing ? 0 : 2);
    // The local side needs no connection and can be filled at once.
    if (!importing)
        LoadLocalPeriod();
    updateEnabling();
}

void TfmXEDialogCalSync::Connect()
{
    // Everything shown belongs to the previous connection, so it is emptied before the new one is
    // asked for. The planners are refilled from the emptied lists, as clearing the lists alone
    // would leave their old blocks in place.
    lvCloud->clear();
    lvLocal->clear();
    ListBox1->clear();
    m_cloudItems.clear();
    m_localItems.clear();
    fillPlanner(CloudPlanner, *m_cloudQuery, m_cloudItems);
    fillPlanner(LocalPlanner, *m_localQuery, m_localItems);
    if (!serviceConfigured(m_kind)) {
        report(Platform::onlineNotConfiguredText(), true);
        return;
    }
    lInfo->setText(QStringLiteral("Verbinde mit %1").arg(m_serviceName));
    // The outcome arrives through ready or failed. The buttons are refreshed after this call
    // because signInStarted may have changed with it.
    m_access->connectService();
    updateEnabling();
}

// The stored tokens and the connected state go first, so that Connect begins without the old
// sign-in.
void TfmXEDialogCalSync::Reset()
{
    Platform::clearTokens(m_section);
    m_connected = false;
    m_token.clear();
    Connect();
}

void TfmXEDialogCalSync::fillList(QTreeWidget *list, const QList<TPlannerItem> &items)
{
    list->clear();
    // With sorting on, a row would move while its cells are still being filled, and be compared
    // before its start is set.
    list->setSortingEnabled(false); // rows are filled whole, then sorted
    const QLocale german(QLocale::German, QLocale::Germany);
    for (int i = 0; i < items.size(); ++i) {
        const TPlannerItem &item = items.at(i);
        auto *row = new TCalSyncRow(list);
        // Numbered in the order of the list passed in, which the callers have sorted by start; the
        // number stays with the row when the user sorts by another column.
        row->setText(0, QString::number(i + 1));
        row->setText(1, german.toString(item.Start.date(), QLocale::ShortFormat));
        row->setText(2, german.toString(item.Start.time(), QStringLiteral("HH:mm")));
        row->setText(3, item.Subject);
        row->setText(4, notesColumn(item.Notes));
        if (item.Alarm)
            row->setIcon(0, ReminderMark()); // as the appointment list marks a reminder
        row->setCheckState(0, Qt::Checked);
        // The index into the item list, one less than the shown number. ImportChecked finds the
        // appointment by it, since the position of a row changes with sorting.
        row->setData(0, Qt::UserRole, i);
        row->setData(1, Qt::UserRole, item.Start);
    }
    list->setSortingEnabled(true);
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
}

void TfmXEDialogCalSync::fillPlanner(TPlannerDayView *planner, TAppointmentQuery &query, const QList<TPlannerItem> &items)
{
    query.setItems(items);
    const int days = int(periodStart().daysTo(periodEnd()));
    // Seven days need 52 + 7 * 90 = 682 pixels and 90 days 52 + 90 * 90 = 8152; the surrounding
    // area scrolls what does not fit.
    planner->setMinimumWidth(kPlannerGutter + days * kPlannerColumn);
    planner->setDays(periodStart().date(), days);
}

void TfmXEDialogCalSync::LoadOnlinePeriod()
{
    // Emptied before the checks, so that a missing connection or a failed load leaves no events of
    // another calendar or period to import.
    lvCloud->clear();
    m_cloudItems.clear();
    fillPlanner(CloudPlanner, *m_cloudQuery, m_cloudItems);
    const QString id = calendarId();
    if (!m_connected || id.isEmpty() || !m_sync) {
        lInfo->setText(QStringLiteral("Keine Verbindung oder keine Kalendergruppe gewählt."));
        updateEnabling();
        return;
    }
    L1->setText(QLocale(QLocale::German, QLocale::Germany).toString(periodStart(), QLocale::ShortFormat));
    L2->setText(QLocale(QLocale::German, QLocale::Germany).toString(periodEnd(), QLocale::ShortFormat));
    m_sync->setCalendar(id);
    m_running = true;
    // A range of 0 to 0 makes the bar show activity without a percentage, as the number of events
    // is not known yet.
    pbProgress->setRange(0, 0);
    updateEnabling();
    // Connected anew for each load and gone after one signal; a lasting connection would add one
    // more handler with each load. Two loads at once would share the first answer, which the
    // locked controls prevent.
    connect(m_sync, &TOnlineCalendarSync::loaded, this, [this](const QList<TPlannerItem> &events, const QString &error) {
        m_running = false;
        m_cloudItems = events;
        // Must come before fillList, whose rows store indexes into this order. Events with the
        // same start keep the order of the service.
        std::stable_sort(m_cloudItems.begin(), m_cloudItems.end(), [](const TPlannerItem &a, const TPlannerItem &b) { return a.Start < b.Start; });
        fillList(lvCloud, m_cloudItems);
        fillPlanner(CloudPlanner, *m_cloudQuery, m_cloudItems);
        AOP->setCurrentIndex(0);
        if (!error.isEmpty())
            report(error, true);
        else
            lInfo->setText(QStringLiteral("%1 Termin(e) im Kalender %2").arg(m_cloudItems.size()).arg(ListBox1->currentItem()->text()));
        updateEnabling();
    }, Qt::SingleShotConnection);
    m_sync->loadPeriod(periodStart(), periodEnd());
}

void TfmXEDialogCalSync::LoadLocalPeriod()
{
    // Read synchronously from the planner, so m_running is not touched and no answer has to be
    // awaited.
    m_localItems = TOnlineCalendarSync::localPeriod(periodStart(), periodEnd());
    std::stable_sort(m_localItems.begin(), m_localItems.end(), [](const TPlannerItem &a, const TPlannerItem &b) { return a.Start < b.Start; });
    fillList(lvLocal, m_localItems);
    fillPlanner(LocalPlanner, *m_localQuery, m_localItems);
    AOP->setCurrentIndex(2);
    lInfo->setText(QStringLiteral("%1 Termin(e) im lokalen Kalender").arg(m_localItems.size()));
    L1->setText(QLocale(QLocale::German, QLocale::Germany).toString(periodStart(), QLocale::ShortFormat));
    L2->setText(QLocale(QLocale::German, QLocale::Germany).toString(periodEnd(), QLocale::ShortFormat));
    updateEnabling();
}

void TfmXEDialogCalSync::ImportChecked()
{
    // importItems runs to its end within this call, so m_running is tested but not set.
    if (!m_sync || m_running)
        return;
    QList<TPlannerItem> chosen;
    for (int i = 0; i < lvCloud->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lvCloud->topLevelItem(i);
        // Check marks count whatever the sorting, because the stored index and not the row
        // position picks the event. The events come from the last load and are not fetched again.
        if (row->checkState(0) == Qt::Checked)
            chosen << m_cloudItems.value(row->data(0, Qt::UserRole).toInt());
    }
    QString error;
    // After a failure the dialog stays open with its list and check marks, so the user can try
    // again.
    if (!m_sync->importItems(chosen, &error)) {
        report(error, true);
        return;
    }
    // Once true it stays true. Updates count as well as additions, since both change the local
    // calendar.
    Imported = Imported || m_sync->count().added + m_sync->count().updated > 0;
    report(OnlineImportCountText(m_sync->count()), false);
    Services().messageBox(m_lastMessage, MsgKind::Information, mbOK, 0, this);
    accept();
}

void TfmXEDialogCalSync::ExportPeriod()
{
    // calendarId is tested here too, because without it the request path would name no calendar.
    if (!m_sync || m_running || calendarId().isEmpty())
        return;
    // Every appointment of the period goes; the check marks of the list do not restrict it.
    LoadLocalPeriod();
    m_sync->setCalendar(calendarId());
    m_running = true;
    // At least 1, because an empty period would otherwise give the range 0 to 0, which shows
    // endless activity.
    pbProgress->setRange(0, qMax(1, int(m_localItems.size())));
    pbProgress->setValue(0);
    updateEnabling();
    // This connection lasts for many signals, so the finished handler has to remove it; otherwise
    // the next export would run it twice for each step.
    connect(m_sync, &TOnlineCalendarSync::progress, this, [this](int done, int total) {
        pbProgress->setValue(done);
        lInfo->setText(QStringLiteral("%1 von %2 Termin(en) exportiert").arg(done).arg(total));
    });
    connect(m_sync, &TOnlineCalendarSync::finished, this, [this](const QString &error) {
        disconnect(m_sync, &TOnlineCalendarSync::progress, this, nullptr);
        m_running = false;
        const TOnlineCalendarCount &c = m_sync->count();
        // The counts are shown after an error or cancel too, as the events written so far remain
        // online: for example "3 von 10 Termin(en) exportiert (1 neu, 2 aktualisiert).
        // Abgebrochen."
        const QString counts = QStringLiteral("%1 von %2 Termin(en) exportiert (%3 neu, %4 aktualisiert)")
                                   .arg(c.added + c.updated).arg(m_sync->exportTotal()).arg(c.added).arg(c.updated);
        // A cancel by the user needs no error box.
        report(error.isEmpty() ? counts : counts + QStringLiteral(". ") + error, !error.isEmpty() && error != QLatin1String("Abgebrochen."));
        updateEnabling();
    }, Qt::SingleShotConnection);
    // Comes last: for an empty period finished is emitted inside this call, so the handlers and
    // m_running must already be in place.
    m_sync->exportPeriod(periodStart(), periodEnd());
}
