/*
 * Lets the user edit one account's blacklist settings, the junk list and the white list, keeping
 * edits in the widgets until OK. The settings dialog fills its marks and fields from the service
 * list and the account's ini section, then checks the number ranges before writing the section
 * back. The two list dialogs take the engine's lines when they open and hand them back on OK
 * together with the edited ones. Shared helpers supply the entry prompt and the button row, whose
 * OK button reaches each list dialog's own accept. A failed check or save leaves the dialog open.
 */
#include "transport/rules/SpamDialogs.h"

#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "transport/rules/RuleDialogs.h"
#include "transport/rules/RuleFiles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

void spamWarn(const QString &text)
{
    NkDlg::Msg(text, MsgDlgType::Warning, mbOK);
}

// Only the given digits pass (Backspace, Enter and cursor keys as usual); anything else beeps.
class KeyGate : public QObject
{
public:
    // lowest is the smallest digit let through: u'0' admits 0 to 9, u'1' would admit 1 to 9. The
    // parent owns the filter.
    KeyGate(QObject *parent, char16_t lowest) : QObject(parent), m_lowest(lowest) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Backspace and Enter carry a control character and cursor keys no text, so they pass
            // the first two tests. A letter such as "a" lies above '9' and is stopped.
            if (!text.isEmpty() && text.at(0).isPrint() && !(text.at(0) >= QChar(m_lowest) && text.at(0) <= u'9')) {
                QApplication::beep();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    char16_t m_lowest;
};

// "Eintrag": the address or domain, empty when cancelled; nullopt when cancelled.
std::optional<QString> askEntry(const QString &preset)
{
    QString value = preset;
    if (!InputQueryStyled(QStringLiteral("Eintrag"), QStringLiteral("Geben Sie die Adresse oder Domain ein:"), value))
        return std::nullopt;
    // Trimming comes before the test, so an entry of blanks alone draws the warning and returns
    // nullopt. Callers then leave their list as it is, just as after a cancel.
    value = value.trimmed();
    if (value.isEmpty()) {
        NkDlg::TaskDialogParams warn;
        warn.caption = QStringLiteral("Eintrag");
        warn.instruction = QStringLiteral("Fehlerhafte Eingabe");
        warn.type = MsgDlgType::Warning;
        NkDlg::TaskDialog(warn);
        return std::nullopt;
    }
    return value;
}

// Sets the caller's button pointers through the references, so connections to add, edit and del
// must come after this call. The buttons get their parent when the caller puts the row into its
// layout.
QHBoxLayout *listButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QPushButton *&add,
                         QPushButton *&edit, QPushButton *&del)
{
    auto *row = new QHBoxLayout;
    add = new QPushButton(QStringLiteral("Hinzufügen"));
    edit = new QPushButton(QStringLiteral("Bearbeiten"));
    del = new QPushButton(QStringLiteral("Löschen"));
    ok = new QPushButton(QStringLiteral("OK"));
    cancel = new QPushButton(QStringLiteral("Abbrechen"));
    for (QPushButton *b : {add, edit, del})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    for (QPushButton *b : {add, edit, del, cancel})
        b->setAutoDefault(false);
    // accept is virtual, so this runs the list dialog's override, which saves before it closes.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

constexpr int kOpenedLineRole = Qt::UserRole + 1;

} // namespace

// ---- spam settings ----

TfmXEDialogSpamCheck::TfmXEDialogSpamCheck(const QString &accountName, QWidget *owner, const QString &servicesFile)
    : QDialog(owner), m_account(accountName)
{
    setObjectName(QStringLiteral("TfmXEDialogSpamCheck"));
    setWindowTitle(QStringLiteral("Spamprüfung bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral(
        "Kreuzen Sie die Blacklisten an (Standard empfohlen) mit denen Sie Ihre Mails auf Spamverdacht prüfen wollen. "
        "Bitte beachten Sie die Lizenzbedingungen der Blacklist-Server."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *middle = new QHBoxLayout;
    cbBlackList = new QListWidget;
    cbBlackList->setObjectName(QStringLiteral("cbBlackList"));
    middle->addWidget(cbBlackList, 1);
    auto *infoBox = new QGroupBox(QStringLiteral("Info"));
    auto *il = new QVBoxLayout(infoBox);
    Info = new QTextBrowser;
    Info->setObjectName(QStringLiteral("Info"));
    Info->setOpenLinks(false);
    il->addWidget(Info);
    middle->addWidget(infoBox, 1);
    layout->addLayout(middle, 1);

    auto *serverBox = new QGroupBox(QStringLiteral("Auswahl Blacklistserver"));
    serverBox->setObjectName(QStringLiteral("rgServer"));
    auto *sl = new QHBoxLayout(serverBox);
    rgServer = new QButtonGroup(this);
    const char *presets[] = {"Standard", "Aggressiv", "Sehr aggressiv"};
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(presets[i]));
        // The id is the preset number that idClicked passes on, so the order of the captions must
        // match SpamPresetNames and the 2 tested in applyPreset.
        rgServer->addButton(rb, i);
        sl->addWidget(rb);
    }
    layout->addWidget(serverBox);

    auto *grid = new QHBoxLayout;
    grid->addWidget(new QLabel(QStringLiteral("Kennung:")));
    EIdentifier = new QLineEdit;
    EIdentifier->setObjectName(QStringLiteral("EIdentifier"));
    grid->addWidget(EIdentifier);
    cbCacheHour = new QCheckBox(QStringLiteral("Gefunde IP's lokal zwischenspeichern"));
    grid->addWidget(cbCacheHour);
    eCacheHour = new QLineEdit;
    eCacheHour->setObjectName(QStringLiteral("eCacheHour"));
    eCacheHour->setMaxLength(2);
    eCacheHour->setMaximumWidth(40);
    // This stops typed characters only; pasted text does not pass through it as printable key
    // presses, so the parsing and range checks in Save must stay.
    eCacheHour->installEventFilter(new KeyGate(eCacheHour, u'0'));
    grid->addWidget(eCacheHour);
    grid->addWidget(new QLabel(QStringLiteral("Stunden")));
    layout->addLayout(grid);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("Timeout (Sekunden)")));
    eTimeOut = new QLineEdit;
    eTimeOut->setObjectName(QStringLiteral("eTimeOut"));
    eTimeOut->setMaxLength(2);
    eTimeOut->setMaximumWidth(40);
    eTimeOut->installEventFilter(new KeyGate(eTimeOut, u'0'));
    row2->addWidget(eTimeOut);
    cbDoCheck = new QCheckBox(QStringLiteral("Spamprüfung aktivieren"));
    row2->addWidget(cbDoCheck);
    row2->addStretch();
    layout->addLayout(row2);
    auto *buttons = new QHBoxLayout;
    bRule = new QPushButton(QStringLiteral("Filterregel"));
    bOk = new QPushButton(QStringLiteral("OK"));
    bCancel = new QPushButton(QStringLiteral("Abbrechen"));
    bRule->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    buttons->addWidget(bRule);
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    layout->addLayout(buttons);

    // Rows follow the order of m_services, and applyPreset, showInfo and Save use the row number
    // as an index into it. Sorting the widget or skipping a service here would break that pairing.
    m_services = LoadSpamServices(servicesFile);
    for (const TSpamService &s : std::as_const(m_services)) {
        auto *item = new QListWidgetItem(s.Name, cbBlackList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    const TSpamDialogValues values = ReadSpamDialogValues(OptionsIni, accountName);
    EIdentifier->setText(values.Identifier);
    cbCacheHour->setChecked(values.Cache);
    eCacheHour->setText(QString::number(values.CacheHours));
    eTimeOut->setText(QString::number(values.TimeOut));
    // With a stored section the marks come from its zones, matched without regard to case. No
    // radio button is selected then, because the section holds zones and not the preset.
    if (values.HasSection) {
        for (int i = 0; i < m_services.size(); ++i)
            if (!m_services[i].Zone.isEmpty() && values.Zones.contains(m_services[i].Zone, Qt::CaseInsensitive))
                cbBlackList->item(i)->setCheckState(Qt::Checked);
    } else {
        // Checking the button from code does not raise idClicked, so the preset is applied by a
        // direct call.
        rgServer->button(0)->setChecked(true);
        applyPreset(0);
    }
    cbDoCheck->setChecked(values.Check);
    m_wasOff = !values.Check;
    // The toggled connections are made only after the values are filled in, so the starting state
    // of this button and of eCacheHour is set by hand.
    bRule->setEnabled(values.Check);

    connect(rgServer, &QButtonGroup::idClicked, this, [this](int id) { applyPreset(id); });
    connect(cbBlackList, &QListWidget::currentRowChanged, this, [this](int row) { showInfo(row); });
    connect(cbBlackList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { showInfo(cbBlackList->row(item)); });
    connect(Info, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    connect(cbDoCheck, &QCheckBox::toggled, bRule, &QPushButton::setEnabled);
    connect(cbCacheHour, &QCheckBox::toggled, eCacheHour, &QLineEdit::setEnabled);
    eCacheHour->setEnabled(values.Cache);
    connect(bRule, &QPushButton::clicked, this, [this] {
        // The wizard gets the identifier as it stands in the field, saved or not. RulesChanged is
        // set as soon as the wizard is accepted, and cancelling this dialog later does not reset
        // it.
        TfmXEDialogRuleAdd wizard(-2, true, EIdentifier->text(), this);
        if (wizard.exec() == QDialog::Accepted)
            RulesChanged = true;
    });
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 460);
}

// Sets each row's mark anew, so marks made by hand are lost. Names are compared whole: preset 0
// checks "Spamhaus SBL" but not "Spamhaus SBL+XBL". Preset 2 checks every row without looking at
// the name list, which is empty for it.
void TfmXEDialogSpamCheck::applyPreset(int preset)
{
    const QStringList names = SpamPresetNames(preset);
    for (int i = 0; i < cbBlackList->count(); ++i) {
        const bool on = preset == 2 || names.contains(m_services.value(i).Name);
        cbBlackList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// row is -1 when the list has no current row; the box is then cleared.
void TfmXEDialogSpamCheck::showInfo(int row)
{
    if (row < 0 || row >= m_services.size()) {
        Info->clear();
        return;
    }
    Info->setHtml(SpamInfoHtml(m_services.at(row)));
}

// Both numbers are checked before anything is written, so a refused value leaves the ini section
// as it was. Returning false makes accept keep the dialog open.
bool TfmXEDialogSpamCheck::Save()
{
    TSpamDialogValues values;
    bool ok = false;
    // An empty field gives 0 with ok false. That matters only while caching is on; with the box
    // off, the hours are neither checked nor stored.
    const int hours = eCacheHour->text().toInt(&ok);
    if (cbCacheHour->isChecked() && (!ok || hours < 1 || hours > 99)) {
        spamWarn(QStringLiteral("Bitte geben Sie für die Zwischenspeicherung 1 bis 99 Stunden ein."));
        eCacheHour->setFocus();
        return false;
    }
    // The field takes two characters, so 61 to 99 can be typed and are refused here.
    const int timeOut = eTimeOut->text().toInt(&ok);
    if (!ok || timeOut < 1 || timeOut > 60) {
        spamWarn(QStringLiteral("Bitte geben Sie als Timeout 1 bis 60 Sekunden ein."));
        eTimeOut->setFocus();
        return false;
    }
    // Asked only if the check was off at opening and still is, so a user who has just switched it
    // off is not asked. It must come before values.Check is read below, or a Yes would not be
    // saved.
    if (!cbDoCheck->isChecked() && m_wasOff
        && NkDlg::Msg(QStringLiteral("Spam-Prüfung aktivieren?"), MsgDlgType::Confirmation, mbYesNo) == mrYes)
        cbDoCheck->setChecked(true);
    for (int i = 0; i < cbBlackList->count(); ++i)
        if (cbBlackList->item(i)->checkState() == Qt::Checked && !m_services.value(i).Zone.isEmpty())
            values.Zones.append(m_services.value(i).Zone);
    values.Check = cbDoCheck->isChecked();
    values.Identifier = EIdentifier->text();
    values.Cache = cbCacheHour->isChecked();
    // A negative number stands for caching off; ReadSpamDialogValues turns it back into Cache =
    // false.
    values.CacheHours = cbCacheHour->isChecked() ? hours : -1;
    values.TimeOut = timeOut;
    WriteSpamDialogValues(OptionsIni, m_account, values);
    return true;
}

void TfmXEDialogSpamCheck::accept()
{
    if (Save())
        QDialog::accept();
}

// ---- junk list ----

TfmXEDialogListJunk::TfmXEDialogListJunk(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogListJunk"));
    setWindowTitle(QStringLiteral("Bearbeiten Junkliste"));
    auto *layout = new QVBoxLayout(this);
    lvJunk = new QTreeWidget;
    lvJunk->setObjectName(QStringLiteral("lvJunk"));
    lvJunk->setRootIsDecorated(false);
    lvJunk->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvJunk->setHeaderLabels({QStringLiteral("Domain Adresse"), QStringLiteral("Aktionen"), QStringLiteral("Letzte Aktion")});
    lvJunk->setColumnWidth(0, 220);
    layout->addWidget(lvJunk, 1);
    layout->addLayout(listButtons(this, bOk, bCancel, bAdd, bEdit, bDelete));
    // This copy stays unchanged while the dialog is open, so that accept can give the engine both
    // the opening state and the edited one.
    m_opened = RulesEngine().CurrentJunkListLines();
    for (const QString &line : std::as_const(m_opened)) {
        const TJunkRow r = SplitJunkLine(line);
        auto *row = new QTreeWidgetItem(lvJunk, {r.Entry, r.Count, r.LastHit});
        // The whole line is kept beside the split columns, so an untouched row goes back exactly
        // as it came and not rebuilt by JoinJunkLine.
        row->setData(0, kOpenedLineRole, line);
    }
    connect(bAdd, &QPushButton::clicked, this, [this] { add(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { edit(); });
    connect(bDelete, &QPushButton::clicked, this, [this] { remove(); });
    // With extended selection the current row can be unselected, for instance after a Ctrl click,
    // so both are tested. edit changes the current row alone, even when several are selected.
    connect(lvJunk, &QTreeWidget::itemSelectionChanged, this, [this] {
        bEdit->setEnabled(lvJunk->currentItem() && lvJunk->currentItem()->isSelected());
    });
    bEdit->setEnabled(false);
    resize(520, 380);
}

void TfmXEDialogListJunk::add()
{
    const auto entry = askEntry(QString());
    if (!entry)
        return;
    // The new row carries no opened line, so accept joins its line from these three columns, with
    // a count of 0 and today's date.
    auto *row = new QTreeWidgetItem(lvJunk, {*entry, QStringLiteral("0"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))});
    lvJunk->clearSelection();
    lvJunk->setCurrentItem(row);
    lvJunk->scrollToItem(row);
}

void TfmXEDialogListJunk::edit()
{
    QTreeWidgetItem *row = lvJunk->currentItem();
    if (!row)
        return;
    const auto entry = askEntry(row->text(0));
    if (!entry)
        return;
    row->setText(0, *entry);
    // Clearing the role marks the row as changed. Otherwise accept would send the opened line and
    // the new entry would be lost. Count and last hit keep their shown values.
    row->setData(0, kOpenedLineRole, QVariant());
}

void TfmXEDialogListJunk::remove()
{
    // Deleting a QTreeWidgetItem also takes it out of the tree. selectedItems returns a separate
    // list, so the loop is not disturbed, and an empty selection does nothing.
    qDeleteAll(lvJunk->selectedItems());
}

void TfmXEDialogListJunk::accept()
{
    QStringList lines;
    for (int i = 0; i < lvJunk->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lvJunk->topLevelItem(i);
        const QVariant opened = row->data(0, kOpenedLineRole);
        // A row the user left alone keeps its line, so the engine's newer counters win.
        lines.append(opened.isValid() ? opened.toString() : JoinJunkLine({row->text(0), row->text(1), row->text(2)}));
    }
    // On failure the rows stay in place, so the user can try again or cancel.
    if (!RulesEngine().ApplyJunkListEdit(m_opened, lines)) {
        spamWarn(QStringLiteral("Die Junkliste konnte nicht gespeichert werden."));
        return;
    }
    QDialog::accept();
}

// ---- white list ----

TfmXEDialogListWhite::TfmXEDialogListWhite(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogListWhite"));
    setWindowTitle(QStringLiteral("Whiteliste bearbeiten "));
    auto *layout = new QVBoxLayout(this);
    ListItems = new QListWidget;
    ListItems->setObjectName(QStringLiteral("ListItems"));
    layout->addWidget(ListItems, 1);
    layout->addLayout(listButtons(this, bOk, bCancel, bAdd, bEdit, bDelete));
    // White list lines are shown and edited whole, so the rows need no stored original as in the
    // junk list.
    m_opened = RulesEngine().CurrentWhiteListLines();
    ListItems->addItems(m_opened);
    connect(bAdd, &QPushButton::clicked, this, [this] { add(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { edit(); });
    connect(bDelete, &QPushButton::clicked, this, [this] { remove(); });
    connect(ListItems, &QListWidget::itemSelectionChanged, this, [this] {
        bEdit->setEnabled(!ListItems->selectedItems().isEmpty());
        bDelete->setEnabled(!ListItems->selectedItems().isEmpty());
    });
    bEdit->setEnabled(false);
    bDelete->setEnabled(false);
    resize(420, 360);
}

void TfmXEDialogListWhite::add()
{
    if (const auto entry = askEntry(QString()))
        ListItems->addItem(*entry);
}

void TfmXEDialogListWhite::edit()
{
    QListWidgetItem *item = ListItems->currentItem();
    if (!item)
        return;
    if (const auto entry = askEntry(item->text()))
        item->setText(*entry);
}

void TfmXEDialogListWhite::remove()
{
    // Deleting the item removes its row as well; with no current item this deletes a null pointer,
    // which has no effect.
    delete ListItems->currentItem();
}

void TfmXEDialogListWhite::accept()
{
    QStringList lines;
    for (int i = 0; i < ListItems->count(); ++i)
        lines.append(ListItems->item(i)->text());
    // The base accept closes the dialog, so it runs only once the engine has taken the lines.
    if (!RulesEngine().ApplyWhiteListEdit(m_opened, lines)) {
        spamWarn(QStringLiteral("Die White-Liste konnte nicht gespeichert werden."));
        return;
    }
    QDialog::accept();
}
