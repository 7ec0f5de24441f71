/*
 * Lists the CD recorders, lets the user pick one and burns a folder with it. UpdateRecorders fills
 * the settings page, a change of row there leads to ShowProperties, and SelectRecorder makes the
 * row the active recorder in CdBurn. Burn blocks its caller, but its callbacks process events, so
 * the window is redrawn and the cancel click arrives: m_burning turns that click into m_cancel,
 * which CdBurn is given a pointer to. UpdateRecorders belongs before Burn, because Burn prefers
 * the selected row.
 */
#include "store/TfmXEDialogCDBurn.h"

#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "store/CDArchive.h"
#include "store/CDBurn.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The two boxes keep their state for the program's run: what the user set under "Einstellungen" (opened
// from the archive wizard) holds for the burn the wizard then hands over.
struct BurnChoices
{
    bool multiSession = true;
    bool deleteTempTree = true;
};
// The static is made on the first call and shared by every dialog of the process. Nothing here
// writes it to disk, so a new program start begins with both boxes ticked.
BurnChoices &burnChoices()
{
    static BurnChoices choices;
    return choices;
}
} // namespace

// m_active starts with the recorder CdBurn holds as active, so a choice made in an earlier dialog
// carries over. No scan runs here: the recorder list stays empty until UpdateRecorders is called.
TfmXEDialogCDBurn::TfmXEDialogCDBurn(QWidget *owner) : QDialog(owner), m_active(CdBurn::ActiveRecorder())
{
    setObjectName(QStringLiteral("TfmXEDialogCDBurn"));
    setWindowTitle(QStringLiteral("Archiv brennen"));
    auto *layout = new QVBoxLayout(this);
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    layout->addWidget(pcPages, 1);
    const auto list = [](const char *name, QWidget *parent) {
        auto *l = new QListWidget(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    AdvOP1 = new QWidget(pcPages);
    AdvOP1->setObjectName(QStringLiteral("AdvOP1"));
    auto *settings = new QGridLayout(AdvOP1);
    settings->addWidget(new QLabel(QStringLiteral("verfügbare Formate"), AdvOP1), 0, 0);
    lbFormats = list("lbFormats", AdvOP1);
    lbFormats->setMaximumHeight(60);
    settings->addWidget(lbFormats, 1, 0);
    settings->addWidget(new QLabel(QStringLiteral("Brenner"), AdvOP1), 2, 0);
    lbRecorders = list("lbRecorders", AdvOP1);
    settings->addWidget(lbRecorders, 3, 0);
    settings->addWidget(new QLabel(QStringLiteral("Eigenschaften"), AdvOP1), 0, 1);
    lbProps = list("lbProps", AdvOP1);
    settings->addWidget(lbProps, 1, 1, 3, 1);
    auto *buttons = new QHBoxLayout;
    aUpdate = new QPushButton(QStringLiteral("Update Brenner Info"), AdvOP1);
    aUpdate->setObjectName(QStringLiteral("aUpdate"));
    aSelect = new QPushButton(QStringLiteral("Brenner wählen"), AdvOP1);
    aSelect->setObjectName(QStringLiteral("aSelect"));
    buttons->addWidget(aUpdate);
    buttons->addWidget(aSelect);
    buttons->addStretch();
    settings->addLayout(buttons, 4, 0, 1, 2);
    AdvcbMultiSession = new QCheckBox(QStringLiteral("Multi-Session ( Nachträgliches hinzufügen von Dateien erlauben )"), AdvOP1);
    AdvcbMultiSession->setObjectName(QStringLiteral("AdvcbMultiSession"));
    AdvcbMultiSession->setChecked(burnChoices().multiSession);
    settings->addWidget(AdvcbMultiSession, 5, 0, 1, 2);
    AdvOCB_DelTempTree = new QCheckBox(QStringLiteral("Dateien im temporären Ordner löschen"), AdvOP1);
    AdvOCB_DelTempTree->setObjectName(QStringLiteral("AdvOCB_DelTempTree"));
    AdvOCB_DelTempTree->setChecked(burnChoices().deleteTempTree);
    settings->addWidget(AdvOCB_DelTempTree, 6, 0, 1, 2);
    pcPages->addTab(AdvOP1, QStringLiteral("Einstellungen"));

    AdvOP2 = new QWidget(pcPages);
    AdvOP2->setObjectName(QStringLiteral("AdvOP2"));
    auto *process = new QVBoxLayout(AdvOP2);
    auto *title = new QLabel(QStringLiteral("Archiv brennen"), AdvOP2);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    process->addWidget(title);
    process->addWidget(new QLabel(QStringLiteral("Daten einlesen"), AdvOP2));
    prbData = new QProgressBar(AdvOP2);
    prbData->setObjectName(QStringLiteral("prbData"));
    prbData->setValue(0);
    process->addWidget(prbData);
    process->addWidget(new QLabel(QStringLiteral("Brennen"), AdvOP2));
    prbBurn = new QProgressBar(AdvOP2);
    prbBurn->setObjectName(QStringLiteral("prbBurn"));
    prbBurn->setValue(0);
    process->addWidget(prbBurn);
    memMessages = new QPlainTextEdit(AdvOP2);
    memMessages->setObjectName(QStringLiteral("memMessages"));
    memMessages->setReadOnly(true);
    process->addWidget(memMessages, 1);
    pcPages->addTab(AdvOP2, QStringLiteral("Vorgang"));
    pcPages->setCurrentWidget(AdvOP2);

    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    row->addWidget(BtnClose);
    layout->addLayout(row);
    // One button with two roles. During a burn it only asks for the stop, since accept() would
    // close the dialog while Burn is still writing to its widgets; the burn ends when BurnFolder
    // returns.
    connect(BtnClose, &QPushButton::clicked, this, [this] {
        if (m_burning) { // "Abbrechen"
            m_cancel = true;
            return;
        }
        accept();
    });
    // Connected after the boxes got their remembered state. Each toggle is stored at once, so it
    // counts however the dialog is closed.
    connect(AdvcbMultiSession, &QCheckBox::toggled, this, [](bool on) { burnChoices().multiSession = on; });
    connect(AdvOCB_DelTempTree, &QCheckBox::toggled, this, [](bool on) { burnChoices().deleteTempTree = on; });
    connect(aUpdate, &QPushButton::clicked, this, &TfmXEDialogCDBurn::UpdateRecorders);
    connect(aSelect, &QPushButton::clicked, this, &TfmXEDialogCDBurn::SelectRecorder);
    connect(lbRecorders, &QListWidget::currentRowChanged, this, &TfmXEDialogCDBurn::ShowProperties);
    resize(560, 420);
    StyleForm(this);
    TranslateForm(this);
}

void TfmXEDialogCDBurn::showSettings()
{
    pcPages->setCurrentWidget(AdvOP1);
}

// Rebuilds the list in three steps: the scanned recorders, the addresses no scan finds, then the
// selection. Each item shows a text but carries its address under Qt::UserRole, and the other
// methods work with that address.
void TfmXEDialogCDBurn::UpdateRecorders()
{
    QApplication::setOverrideCursor(Qt::WaitCursor); // the scan for recorders takes a moment
    lbFormats->clear();
    lbFormats->addItem(QStringLiteral("Joilet Daten CD")); // the one format burnt here
    // Clearing and filling can change the current row, and each change would query a recorder
    // through ShowProperties. The signals stay off until the list is complete.
    lbRecorders->blockSignals(true);
    lbRecorders->clear();
    for (const CdBurn::Recorder &recorder : CdBurn::ListRecorders()) {
        auto *item = new QListWidgetItem(recorder.text, lbRecorders);
        item->setData(Qt::UserRole, recorder.address);
    }
    // An image file is found by no scan: the one asked for, and the one chosen earlier.
    for (const QString &address : {m_active, extraAddress}) {
        // findItems compares the visible text, so an address counts as listed when some text
        // begins with it. If m_active and extraAddress are equal, the second pass finds the item
        // the first one added and skips it.
        if (address.isEmpty() || !lbRecorders->findItems(address, Qt::MatchStartsWith).isEmpty())
            continue;
        auto *item = new QListWidgetItem(address, lbRecorders);
        item->setData(Qt::UserRole, address);
    }
    lbRecorders->blockSignals(false);
    // A recorder plugged in or out since the last look is told in the report.
    QStringList addresses;
    for (int i = 0; i < lbRecorders->count(); ++i)
        addresses << lbRecorders->item(i)->data(Qt::UserRole).toString();
    // The first look has nothing to compare with, and m_recordersSeen keeps it silent. The
    // comparison covers addresses and their order, including the image files added above: a list
    // of one address followed by a list of two is reported.
    if (m_recordersSeen && addresses != m_recorders)
        addReport(QStringLiteral("Liste der Recorder geändert"));
    m_recorders = addresses;
    m_recordersSeen = true;
    lbProps->clear();
    // Row 0 is the default and the active recorder's row takes precedence. With an empty list the
    // value stays -1, nothing is selected and the properties remain empty.
    int current = lbRecorders->count() > 0 ? 0 : -1;
    for (int i = 0; i < lbRecorders->count(); ++i)
        if (!m_active.isEmpty() && lbRecorders->item(i)->data(Qt::UserRole).toString() == m_active)
            current = i;
    // The signals are on again by now, so this change of row calls ShowProperties and fills
    // lbProps, which was cleared above.
    if (current >= 0)
        lbRecorders->setCurrentRow(current);
    QApplication::restoreOverrideCursor();
}

// The list is cleared first, so a missing selection or a failed query (a result other than 0)
// leaves it empty instead of showing the previous recorder's lines.
void TfmXEDialogCDBurn::ShowProperties()
{
    lbProps->clear();
    const QString address = selectedAddress();
    CdBurn::RecorderProperties properties;
    if (address.isEmpty() || CdBurn::QueryRecorder(address, properties) != 0)
        return;
    lbProps->addItems(CdBurn::RecorderPropertyLines(properties));
}

// An empty text means that the recorder passed the check. Only then are m_active and CdBurn's own
// choice changed, and both together; a refused recorder leaves the former choice in place.
bool TfmXEDialogCDBurn::SelectRecorder()
{
    const QString address = selectedAddress();
    const QString text = address.isEmpty() ? QStringLiteral("Kein Brenner in Liste gewählt\n( IMAPI_NO_RECORDER_FOUND )")
                                           : CdBurn::ImapiErrorText(CdBurn::CheckRecorder(address));
    if (!text.isEmpty()) {
        Services().messageBox(text, MsgKind::Error, mbOK, 0, this);
        return false;
    }
    m_active = address;
    CdBurn::SetActiveRecorder(address);
    return true;
}

// Returns an empty string when no row is current, which the callers take as no selection.
QString TfmXEDialogCDBurn::selectedAddress() const
{
    const QListWidgetItem *item = lbRecorders->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TfmXEDialogCDBurn::addReport(const QString &text)
{
    // The pattern gives 16 characters, 10 for the date, a space and 5 for the time, so the texts
    // of the report start in the same column.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")).rightJustified(16);
    memMessages->appendPlainText(time + u' ' + text);
    // Burn holds up the event loop, so the new line is drawn and a click on the cancel button is
    // delivered from here.
    QApplication::processEvents();
}

// Burns the folder, then cleans up according to the result code, where 0 is success. The order at
// the end matters: CdArchive::FinishBurn is given the folder and the result, after a failure too,
// and only then may the folder be deleted.
qint64 TfmXEDialogCDBurn::Burn(const QString &folder)
{
    // Reset for each run, or a cancel from an earlier burn would still be set when this one
    // starts.
    m_cancel = false;
    m_burning = true;
    pcPages->setCurrentWidget(AdvOP2);
    BtnClose->setText(QStringLiteral("Abbrechen"));
    CdBurn::Options options;
    options.multiSession = AdvcbMultiSession->isChecked();
    options.cancel = &m_cancel;
    options.report = [this](const QString &line) { addReport(line); };
    // The maximum is set before the value because QProgressBar ignores a value outside its range:
    // with the default maximum of 100, a value of 150 out of 200 would be dropped.
    options.progress = [this](qint64 done, qint64 total) {
        prbBurn->setMaximum(int(total));
        prbBurn->setValue(int(done));
        QApplication::processEvents();
    };
    options.dataProgress = [this](qint64 done, qint64 total) {
        prbData->setMaximum(int(total));
        prbData->setValue(int(done));
        QApplication::processEvents();
    };
    // The recorder selected in the list (at first the one chosen before, see UpdateRecorders).
    const QString address = selectedAddress().isEmpty() ? m_active : selectedAddress();
    // The address can still be empty here, with no row selected and no active recorder. The result
    // code decides what the user is told.
    const qint64 result = CdBurn::BurnFolder(folder, address, options);
    // Cleared before the message boxes and the cleanup, so the button closes the dialog again from
    // here on.
    m_burning = false;
    // If no progress report came in a fresh dialog, the maximum is still the default 100 and the
    // bar jumps from 0 to full.
    if (result == 0) // a short burn may end before its first progress report
        prbBurn->setValue(prbBurn->maximum());
    // Neither branch returns, because the steps below need the result after a failed burn too.
    if (result == CdBurn::NoRecorder) {
        Services().messageBox(QStringLiteral("Keinen Recorder gefunden"), MsgKind::Information, mbOK);
    } else if (result != 0) {
        addReport(CdBurn::ImapiErrorText(result));
        Services().messageBox(CdBurn::ImapiErrorText(result), MsgKind::Error, mbOK);
    }
    // Messages an archive run took into the folder leave their own folders only now, after a good burn.
    CdArchive::FinishBurn(folder, result);
    // The folder may hold the only copy of the archive: it goes only after a good burn.
    if (result == 0 && AdvOCB_DelTempTree->isChecked())
        DeleteFolder(folder);
    // Set after a failure too: the caption says that the run is over, not that it went well.
    BtnClose->setText(QStringLiteral("Fertig"));
    return result;
}

// The dialog lives on the heap and deletes itself on closing, because it stays open after this
// function returns. It is shown and drawn before the scan, which takes a moment. The scan then
// selects the recorder that Burn uses. The return value is true whatever the outcome; the user
// reads that in the dialog.
bool BurnFilesToCD(const QString &folder)
{
    auto *dialog = new TfmXEDialogCDBurn;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QApplication::processEvents();
    dialog->UpdateRecorders();
    dialog->Burn(folder);
    return true;
}

// Tests the first recorder of the scan, not the one chosen in the dialog. With an empty list the
// NoRecorder code takes the place of a check result, so the user gets a reason in that case too.
bool CheckCDRecorder()
{
    const QList<CdBurn::Recorder> recorders = CdBurn::ListRecorders();
    const qint64 result = recorders.isEmpty() ? CdBurn::NoRecorder : CdBurn::CheckRecorder(recorders.first().address);
    if (result == 0)
        return true;
    Services().messageBox(CdBurn::ImapiErrorText(result), MsgKind::Information, mbOK);
    return false;
}
