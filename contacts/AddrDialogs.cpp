/*
 * Three dialogs carry contacts between files and the address book: a three-page import wizard for
 * separated text or LDIF, a CSV export by group, and an import from another program's CSV export.
 * They gather the user's choices, while parsing and storing are done by the helpers they call. In
 * the wizard, m_csv.map is the real field mapping and the tree merely shows it: takeChecks copies
 * the ticks back, fillList rebuilds the rows and updateActions derives what is enabled. All three
 * dialogs call EnsureAddressBook before they hand AddrDataBase on, and they stay open when a step
 * reports failure.
 */
#include "contacts/AddrDialogs.h"

#include "contacts/AddrDataBase.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    // The parent owns the button, so the dialogs keep plain pointers and never delete them.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Builds a file dialog filter that matches an extension in either case, even where file names are
// case-sensitive. Each letter becomes a bracket pair and other characters stay as they are:
// caption "CSV Format" with "csv" gives "CSV Format (*.[cC][sS][vV])", and "mp3" would give
// "*.[mM][pP]3". Several extensions are joined by a space inside the one pair of parentheses.
QString CaseInsensitiveFilter(const QString &caption, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &ext : extensions) {
        QString p = QStringLiteral("*.");
        for (QChar c : ext)
            p += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper()) : QString(c);
        patterns << p;
    }
    return QStringLiteral("%1 (%2)").arg(caption, patterns.join(u' '));
}

// ---------------------------------------------------------------------------------------------------
// Import wizard

TfmXEDialogAddrImport::TfmXEDialogAddrImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAddrImport"));
    setWindowTitle(QStringLiteral("Adressen importieren"));
    // Holds the wizard's pages; the handlers refer to them by index, 0 for the format, 1 for group
    // name and field mapping, 2 for the final step.
    AdvOP = new QStackedWidget(this);
    AdvOP->setObjectName(QStringLiteral("AdvOP"));

    auto *page1 = new QWidget;
    auto *l1 = new QVBoxLayout(page1);
    l1->addWidget(new QLabel(QStringLiteral("Wählen Sie das zu importierende Adressbuch-Format"), page1));
    rbText = new QRadioButton(QStringLiteral("Adressbuch im Textformat (Komma oder Semikolon getrennt)"), page1);
    rbText->setObjectName(QStringLiteral("rbText"));
    // One format is ticked from the start, and the rest of the wizard tests rbLdif alone: whatever
    // is not LDIF is treated as separated text.
    rbText->setChecked(true);
    rbLdif = new QRadioButton(QStringLiteral("Adressbuch im LDIF-Format (Thunderbird)"), page1);
    rbLdif->setObjectName(QStringLiteral("rbLdif"));
    l1->addWidget(rbText);
    l1->addWidget(rbLdif);
    l1->addStretch();

    auto *page2 = new QWidget;
    auto *l2 = new QVBoxLayout(page2);
    auto *form = new QFormLayout;
    eGroupName = new QLineEdit(page2);
    eGroupName->setObjectName(QStringLiteral("eGroupName"));
    form->addRow(QStringLiteral("Gruppenname"), eGroupName);
    l2->addLayout(form);
    LV = new QTreeWidget(page2);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setHeaderLabels({QStringLiteral("Felder Tolvar"), QStringLiteral("Import Felder")});
    LV->setRootIsDecorated(false);
    l2->addWidget(LV);
    auto *moves = new QHBoxLayout;
    // These four act on the mapping page only. cUp and cDown shift the selected mapping row, cBack
    // and cForward step through the records of the file as a preview; aBack and aForward further
    // down turn the wizard's pages.
    cUp = button(page2, QStringLiteral("nach oben"), "cUp");
    cDown = button(page2, QStringLiteral("Nach unten"), "cDown");
    cBack = button(page2, QStringLiteral("Zurück"), "cBack");
    cForward = button(page2, QStringLiteral("Vor"), "cForward");
    for (QPushButton *b : {cUp, cDown, cBack, cForward})
        moves->addWidget(b);
    l2->addLayout(moves);

    auto *page3 = new QWidget;
    auto *l3 = new QVBoxLayout(page3);
    l3->addWidget(new QLabel(QStringLiteral("Drücken Sie Fertigstellen um die Addressen zu übernehmen"), page3));
    l3->addWidget(new QLabel(QStringLiteral("Fortschritt"), page3));
    PB = new QProgressBar(page3);
    PB->setObjectName(QStringLiteral("PB"));
    // Stays hidden until aFinishExecute has a record count to measure against.
    PB->setVisible(false);
    l3->addWidget(PB);
    l3->addStretch();

    // The pages were created without a parent; adding them here gives them to the stack. The order
    // of these three calls fixes the page indexes that the handlers compare with.
    AdvOP->addWidget(page1);
    AdvOP->addWidget(page2);
    AdvOP->addWidget(page3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AdvOP);
    auto *row = new QHBoxLayout;
    aBack = button(this, QStringLiteral("Zurück"), "aBack");
    aForward = button(this, QStringLiteral("Weiter"), "aForward");
    aFinish = button(this, QStringLiteral("Fertigstellen"), "aFinish");
    aCancel = button(this, QStringLiteral("Abbrechen"), "aCancel");
    row->addStretch();
    for (QPushButton *b : {aBack, aForward, aFinish, aCancel})
        row->addWidget(b);
    layout->addLayout(row);

    connect(aBack, &QPushButton::clicked, this, &TfmXEDialogAddrImport::aBackExecute);
    connect(aForward, &QPushButton::clicked, this, &TfmXEDialogAddrImport::aForwardExecute);
    connect(aFinish, &QPushButton::clicked, this, &TfmXEDialogAddrImport::aFinishExecute);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cUp, &QPushButton::clicked, this, [this] {
        // The ticks exist only in the tree until they are taken over, and fillList rebuilds the
        // tree from the map, so without this call first the user's latest ticks would be lost. The
        // same holds for the next three handlers.
        takeChecks();
        const int r = LV->indexOfTopLevelItem(LV->currentItem());
        m_csv.moveRow(r, -1);
        fillList();
        // The rebuild dropped the selection, so the moved row is selected again at its new place
        // and repeated clicks keep moving it: row 3 becomes row 2, then row 1. updateActions
        // enables cUp only from row 1 on, so the index does not fall below 0.
        LV->setCurrentItem(LV->topLevelItem(r - 1));
    });
    connect(cDown, &QPushButton::clicked, this, [this] {
        takeChecks();
        const int r = LV->indexOfTopLevelItem(LV->currentItem());
        m_csv.moveRow(r, 1);
        fillList();
        // The target row exists because cDown is disabled on the last row.
        LV->setCurrentItem(LV->topLevelItem(r + 1));
    });
    connect(cBack, &QPushButton::clicked, this, [this] {
        takeChecks();
        m_csv.showPreview(m_csv.previewLine - 1);
        fillList();
    });
    connect(cForward, &QPushButton::clicked, this, [this] {
        takeChecks();
        m_csv.showPreview(m_csv.previewLine + 1);
        fillList();
    });
    // Row selection and group name both decide which buttons are usable, so either change
    // recomputes them.
    connect(LV, &QTreeWidget::currentItemChanged, this, &TfmXEDialogAddrImport::updateActions);
    connect(eGroupName, &QLineEdit::textChanged, this, &TfmXEDialogAddrImport::updateActions);
    StyleForm(this);
    FitColumnTitles(LV->header());
    // The connections above react to changes only; this call sets the state the dialog opens with.
    updateActions();
}

// Recomputes all button states from the current page, format, data and selection instead of
// adjusting single buttons. It has to run after each change of one of these that no connected
// signal reports, such as a page turn.
void TfmXEDialogAddrImport::updateActions()
{
    const int page = AdvOP->currentIndex();
    const bool ldif = rbLdif->isChecked();
    aBack->setEnabled(page > 0);
    aForward->setEnabled(page < 2);
    // Counts the records of the chosen format only, so data of the other format does not enable
    // aFinish.
    const int lines = ldif ? int(m_ldif.size()) : int(m_csv.records.size());
    aFinish->setEnabled(page == 2 && lines > 0 && !eGroupName->text().isEmpty());
    cBack->setEnabled(page == 1 && m_csv.previewLine > 0);
    cForward->setEnabled(page == 1 && m_csv.previewLine < m_csv.records.size() - 1);
    // Without a selected row this is -1, which fails both tests below and disables cUp and cDown.
    const int row = LV->currentItem() ? LV->indexOfTopLevelItem(LV->currentItem()) : -1;
    cUp->setEnabled(row > 0);
    cDown->setEnabled(row >= 0 && row < LV->topLevelItemCount() - 1);
    // The LDIF import takes no field mapping, so page 1 shows just the group name for it.
    for (QWidget *w : {static_cast<QWidget *>(LV), static_cast<QWidget *>(cBack), static_cast<QWidget *>(cForward),
                       static_cast<QWidget *>(cUp), static_cast<QWidget *>(cDown)})
        w->setVisible(!ldif);
}

// Asks for a file of the chosen format and parses it into m_ldif or m_csv. Returns false when the
// user cancels or the file can't be read, the latter after a message; the caller then stays on the
// first page.
bool TfmXEDialogAddrImport::chooseFile()
{
    TMyOpenDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (rbLdif->isChecked())
        dialog.setNameFilters({CaseInsensitiveFilter(QStringLiteral("LDIF format"), {QStringLiteral("ldif")})});
    else {
        dialog.setNameFilters({CaseInsensitiveFilter(QStringLiteral("Text format"), {QStringLiteral("txt")}),
                               CaseInsensitiveFilter(QStringLiteral("CSV Format"), {QStringLiteral("csv")})});
        // The CSV filter is listed last but preselected.
        dialog.selectNameFilter(dialog.nameFilters().last());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString path = dialog.fileName();
    // Suggests the file name without its last extension as the group, so "friends.2.csv" gives
    // "friends.2". The user can change it on the next page, but aFinish stays disabled while it is
    // empty.
    eGroupName->setText(QFileInfo(path).completeBaseName());
    QString error;
    if (rbLdif->isChecked()) {
        QFile f(path);
        // Two failures share this branch, and isOpen tells them apart: an open file got here
        // because of its size, a closed one has its reason in errorString.
        if (!f.open(QIODevice::ReadOnly) || f.size() > ContactCsvImport::MaxFileSize) {
            Services().messageBox(f.isOpen() ? QStringLiteral("Die Datei ist zu groß.") : f.errorString(), MsgKind::Error, mbOK);
            return false;
        }
        m_ldif = ParseLdif(DecodeTextFile(f.read(ContactCsvImport::MaxFileSize)));
    } else if (!m_csv.load(path, &error)) {
        Services().messageBox(error, MsgKind::Error, mbOK);
        return false;
    }
    fillList();
    return true;
}

// Rebuilds the tree from m_csv.map, one item per map row in the same order; takeChecks relies on
// that match. Clearing also drops the selection, so a caller that wants a row selected must set it
// afterwards.
void TfmXEDialogAddrImport::fillList()
{
    LV->clear();
    for (const ImportMapRow &row : m_csv.map) {
        // Passing the tree to the constructor appends the item and makes the tree its owner.
        auto *item = new QTreeWidgetItem(LV, {row.caption, row.value});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    updateActions();
}

// Copies the ticks from the tree into m_csv.map by row number. It must run before the map is
// reordered or the tree refilled, because afterwards the row numbers no longer belong together.
// Both sizes bound the loop, so a tree that is still empty changes nothing.
void TfmXEDialogAddrImport::takeChecks()
{
    for (int r = 0; r < LV->topLevelItemCount() && r < m_csv.map.size(); ++r)
        m_csv.map[r].checked = LV->topLevelItem(r)->checkState(0) == Qt::Checked;
}

void TfmXEDialogAddrImport::aForwardExecute()
{
    const int page = AdvOP->currentIndex();
    // The file is asked for on the first step forward. m_fileRead is set only after a successful
    // load, so after a cancel or an unreadable file the next click asks again, while coming back
    // to this page later keeps the loaded data and mapping.
    if (page == 0 && !m_fileRead) {
        if (!chooseFile())
            return;
        m_fileRead = true;
    }
    if (page == 1)
        takeChecks();
    AdvOP->setCurrentIndex(std::min(page + 1, 2));
    updateActions();
}

void TfmXEDialogAddrImport::aBackExecute()
{
    if (AdvOP->currentIndex() == 1)
        takeChecks();
    AdvOP->setCurrentIndex(std::max(AdvOP->currentIndex() - 1, 0));
    updateActions();
}

// Runs the import in the GUI thread and reports the result. A negative count means the book could
// not be opened: the dialog then stays open for another try. Zero or more is a finished import and
// closes it.
void TfmXEDialogAddrImport::aFinishExecute()
{
    takeChecks();
    EnsureAddressBook();
    const bool ldif = rbLdif->isChecked();
    // At least 1, because a progress bar whose minimum and maximum are both 0 shows an endless
    // busy animation.
    PB->setMaximum(std::max(1, int(ldif ? m_ldif.size() : m_csv.records.size())));
    PB->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Called by the import with a record index, hence the + 1: with 200 records, index 199 fills
    // the bar.
    auto progress = [this](int n) {
        PB->setValue(n + 1);
        // Lets the bar repaint during the loop but holds back clicks and keys, so the user can't
        // start a second import or cancel in the middle of this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Only the LDIF import fills this; for separated text it stays 0 and the second sentence of
    // the message is left out.
    int known = 0;
    m_imported = ldif ? ImportLdifEntries(AddrDataBase, m_ldif, eGroupName->text(), progress, &known)
                      : m_csv.importInto(AddrDataBase, eGroupName->text(), progress);
    // Comes before the error test so that the wait cursor is also removed on failure; override
    // cursors stack, and each one set needs its own restore.
    QApplication::restoreOverrideCursor();
    PB->setVisible(false);
    if (m_imported < 0) {
        Services().messageBox(QStringLiteral("Das Adressbuch kann nicht geöffnet werden."), MsgKind::Error, mbOK);
        return;
    }
    // The import ends with one line of what arrived where.
    QString said = m_imported == 1 ? QStringLiteral("1 Kontakt in die Gruppe \"%1\" importiert.").arg(eGroupName->text())
                                   : QStringLiteral("%1 Kontakte in die Gruppe \"%2\" importiert.").arg(m_imported).arg(eGroupName->text());
    if (known > 0)
        said += known == 1 ? QStringLiteral(" 1 Kontakt war schon in der Gruppe und wurde nicht noch einmal angelegt.")
                           : QStringLiteral(" %1 Kontakte waren schon in der Gruppe und wurden nicht noch einmal angelegt.").arg(known);
    Services().messageBox(said, MsgKind::Information, mbOK);
    accept();
}

// ---------------------------------------------------------------------------------------------------
// Export

TfmXEDialogAddrExport::TfmXEDialogAddrExport(const QStringList &groups, QWidget *parent) : QDialog(parent)
{
    // Puts the dialog together; groups supplies the names offered next to "(Alle)".
    setObjectName(QStringLiteral("fmXEDialogAddrExport"));
    setWindowTitle(QStringLiteral("Adressbuch exportieren"));
    eFileName = new QLineEdit(this);
    eFileName->setObjectName(QStringLiteral("eFileName"));
    // The path can only come from the save dialog, which is also what enables aExport, so an
    // export never starts without a file name.
    eFileName->setReadOnly(true);
    aFileSearch = button(this, QStringLiteral("Durchsuchen..."), "aFileSearch");
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // aExportExecute picks the separator by position in this list, so the order must match the
    // test there.
    cbFormat->addItems({QStringLiteral("Komma-getrennt (CSV)"), QStringLiteral("Tab-getrennt (CSV)")});
    cbGruppe = new QComboBox(this);
    cbGruppe->setObjectName(QStringLiteral("cbGruppe"));
    // Editable, so a group name can also be typed; the export takes the text, not the index.
    cbGruppe->setEditable(true);
    cbGruppe->addItem(QStringLiteral("(Alle)"));
    // Skips contacts' empty group and names already listed. The comparison respects case, so
    // "Work" and "work" both appear.
    for (const QString &g : groups)
        if (!g.isEmpty() && cbGruppe->findText(g, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            cbGruppe->addItem(g);
    cbGruppe->setCurrentIndex(0);
    cbOnlyAddress = new QCheckBox(QStringLiteral("Nur Name und  Emailadresse exportieren"), this);
    cbOnlyAddress->setObjectName(QStringLiteral("cbOnlyAddress"));
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    aExport = button(this, QStringLiteral("&Exportieren"), "aExport");
    aExport->setEnabled(false);
    aCancel = button(this, QStringLiteral("Abbrechen"), "aCancel");

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(eFileName);
    fileRow->addWidget(aFileSearch);
    form->addRow(QStringLiteral("Export nach:"), fileRow);
    form->addRow(QStringLiteral("Format:"), cbFormat);
    form->addRow(QStringLiteral("Gruppe:"), cbGruppe);
    layout->addLayout(form);
    layout->addWidget(cbOnlyAddress);
    layout->addWidget(PB);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(aExport);
    row->addWidget(aCancel);
    layout->addLayout(row);
    connect(aFileSearch, &QPushButton::clicked, this, &TfmXEDialogAddrExport::aFileSearchExecute);
    connect(aExport, &QPushButton::clicked, this, &TfmXEDialogAddrExport::aExportExecute);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
}

void TfmXEDialogAddrExport::aFileSearchExecute()
{
    TMySaveDialog dialog(this);
    dialog.setNameFilters({CaseInsensitiveFilter(QStringLiteral("CSV-Datei"), {QStringLiteral("csv")}),
                           CaseInsensitiveFilter(QStringLiteral("Textdatei"), {QStringLiteral("txt")})});
    // Completes a name typed without an extension: "contacts" becomes "contacts.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOverwritePrompt(true);
    dialog.selectFile(GetExeBaseName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFileInfo chosen(dialog.fileName());
    // Only the file name passes through MakeValidFileName; the folder is kept as chosen.
    eFileName->setText(chosen.absolutePath() + u'/' + MakeValidFileName(chosen.fileName()));
    aExport->setEnabled(true);
}

void TfmXEDialogAddrExport::aExportExecute()
{
    EnsureAddressBook();
    ContactCsvExportOptions options;
    options.separator = cbFormat->currentIndex() == 1 ? u'\t' : u',';
    options.group = cbGruppe->currentText();
    options.onlyAddress = cbOnlyAddress->isChecked();
    // One step more than there are contacts: with 10 contacts the maximum is 11, reached when the
    // callback gets 10. The lower limit of 1 again avoids the busy animation.
    PB->setMaximum(std::max(1, CountContacts(AddrDataBase) + 1));
    QString error;
    const int rows = ExportContactsCsv(AddrDataBase, eFileName->text(), options, &error, [this](int n) {
        PB->setValue(n + 1);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // A negative result is a failure described in error, and the dialog stays open with its
    // settings. An export of 0 rows counts as success and closes it.
    if (rows < 0) {
        Services().messageBox(error, MsgKind::Error, mbOK);
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------------
// The other program's contacts

TfmXEDialogContactsImportOutLook::TfmXEDialogContactsImportOutLook(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogContactsImportOutLook"));
    setWindowTitle(QStringLiteral("Import Outlook Kontakte"));
    lvContacts = new QTreeWidget(this);
    lvContacts->setObjectName(QStringLiteral("lvContacts"));
    lvContacts->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("eMail")});
    lvContacts->setRootIsDecorated(false);
    // Needed for picking several contacts and for aAll, which selects every row.
    lvContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    aConnect = button(this, QStringLiteral("Verbinden"), "aConnect");
    aAll = button(this, QStringLiteral("Alle auswählen"), "aAll");
    aNone = button(this, QStringLiteral("Keine auswählen"), "aNone");
    aImport = button(this, QStringLiteral("Importieren"), "aImport");
    aCancel = button(this, QStringLiteral("Abbrechen"), "aCancel");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Outlook Kontakte-Liste"), this));
    layout->addWidget(lvContacts);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {aConnect, aAll, aNone})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(aImport);
    row->addWidget(aCancel);
    layout->addLayout(row);
    aImport->setEnabled(false);
    // aImport follows the selection however it came about, by mouse, aAll or aNone, so an import
    // always starts with at least one contact.
    connect(lvContacts, &QTreeWidget::itemSelectionChanged, this,
            [this] { aImport->setEnabled(!lvContacts->selectedItems().isEmpty()); });
    connect(aConnect, &QPushButton::clicked, this, &TfmXEDialogContactsImportOutLook::aConnectExecute);
    connect(aAll, &QPushButton::clicked, lvContacts, &QTreeWidget::selectAll);
    connect(aNone, &QPushButton::clicked, lvContacts, &QTreeWidget::clearSelection);
    connect(aImport, &QPushButton::clicked, this, &TfmXEDialogContactsImportOutLook::aImportExecute);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
}

// Reads the contacts from a CSV file chosen by the user and appends them to the list. Nothing is
// cleared first, so a second file adds its contacts below those of the first.
void TfmXEDialogContactsImportOutLook::aConnectExecute()
{
    // The program's own CSV export of its contacts stands in for its automation interface.
    TMyOpenDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({CaseInsensitiveFilter(QStringLiteral("Outlook-Kontakte (CSV)"), {QStringLiteral("csv")})});
    if (dialog.exec() != QDialog::Accepted)
        return;
    OutlookCsvSource source(dialog.fileName());
    QString error;
    if (!source.open(&error)) {
        // The file's fault is named too, so that the user can choose another one.
        Services().messageBox(QStringLiteral("Outlook kann nicht geöffnet werden")
                                  + (error.isEmpty() ? QString() : QLatin1Char('\n') + error),
                              MsgKind::Error, mbOK);
        return;
    }
    for (const OutlookContactItem &item : source.items()) {
        // The row and the entry in m_items are added together and must stay in step:
        // aImportExecute finds a contact by its row number. Sorting the tree or removing a row on
        // its own would import the wrong people.
        new QTreeWidgetItem(lvContacts, {item.properties.value(QStringLiteral("FullName")),
                                         item.properties.value(QStringLiteral("Email1Address"))});
        m_items << item;
    }
}

// Collects the selected contacts in list order, writes them to the book and closes the dialog
// after telling the count.
void TfmXEDialogContactsImportOutLook::aImportExecute()
{
    QList<OutlookContactItem> chosen;
    for (int r = 0; r < lvContacts->topLevelItemCount(); ++r)
        if (lvContacts->topLevelItem(r)->isSelected())
            chosen << m_items.value(r);
    EnsureAddressBook();
    const int written = ImportOutlookContacts(AddrDataBase, chosen);
    Imported = written > 0;
    // Only ever raises the flag. An import that wrote nothing must not clear a change reported
    // earlier that the contact lists have not yet reloaded.
    ContactsChanged = ContactsChanged || Imported;
    Services().messageBox(QStringLiteral("%1 Kontakte übertragen.Import-Dialog wird geschlossen").arg(written),
                          MsgKind::Information, mbOK);
    accept();
}
