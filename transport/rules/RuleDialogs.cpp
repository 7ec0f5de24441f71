/*
 * Lets the user create, edit, order, switch on and off, print and delete mail filter rules. The
 * dialogs keep no rules of their own: they read them with ReadRuleRecords, write them back through
 * the store functions, and tell them apart by the record number, which the list items carry under
 * kRecordRole. The settings page opens the wizard and the sort dialog, writes its check boxes
 * before it does so, and rebuilds its list after an accepted change. It also sets RulesChanged,
 * upon which a receive run reads the rules again before it starts.
 */
#include "transport/rules/RuleDialogs.h"

#include "core/Protocol.h"
#include "core/FolderTree.h"
#include "core/OnlineHelp.h"
#include "core/FolderNodes.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "store/TfmXEDialogFolderSelect.h"
#include "transport/rules/RuleFiles.h"
#include "transport/rules/SpamDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Both functions are empty until the program sets them. Calling an empty std::function throws, so
// updateButtons disables the print and protocol buttons while they are empty, and the handlers
// test them once more.
std::function<void(const QString &)> TfmXESettingsRules::PrintHtml;
std::function<void(QWidget *, const QString &)> TfmXESettingsRules::ShowTextFile;

namespace {

// Holds the record number of the rule behind an item. The number shown to the user is only the
// position in the list and must not be used to address a rule.
constexpr int kRecordRole = Qt::UserRole + 1;

// The answer is one of the dialog result codes; callers compare it with mrYes, so closing the
// question in another way counts as no.
int ask(const QString &text)
{
    return NkDlg::Msg(text, MsgDlgType::Confirmation, mbYesNo);
}

void warn(const QString &text)
{
    NkDlg::Msg(text, MsgDlgType::Warning, mbOK);
}

// Accepts CR LF and LF line ends and drops empty lines: "a", an empty line and "b" give two
// entries. A file that cannot be opened gives an empty list, the same as an empty file.
QStringList readTextFileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = Platform::fromAnsi(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

// Digits only (Backspace and Enter pass as usual); anything else beeps.
class DigitsOnly : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            // Keys without text and control characters such as Backspace are not printable and
            // pass on to the field. "5" passes as a digit; "a" beeps and is swallowed by returning
            // true.
            if (!text.isEmpty() && text.at(0).isPrint() && !(text.at(0) >= u'0' && text.at(0) <= u'9')) {
                QApplication::beep();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs the action on a click into the (read-only) field.
class ClickOpens : public QObject
{
public:
    // The parent is the watched field, so the filter is deleted together with it.
    ClickOpens(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast requires that the filter is installed on widgets only. A disabled field must
        // not open anything, hence the test; actionChanged relies on it to block the folder picker
        // for actions without a folder.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QWidget *>(watched)->isEnabled()) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Captures the dialog that installs the filter. The filter belongs to a field of that dialog
    // and does not outlive it.
    std::function<void()> m_action;
};

} // namespace

// ---- wizard ----

TfmXEDialogRuleAdd::TfmXEDialogRuleAdd(int recordNo, bool enabled, const QString &presetText, QWidget *owner)
    : QDialog(owner), m_recordNo(recordNo), m_enabled(enabled)
{
    // Builds the pages, connects the signals, sets the defaults and only then loads the stored
    // rule over them. A record number below 1 means a new rule. enabled is merely carried through
    // to the saved rule, since the wizard has no control for it.
    setObjectName(QStringLiteral("TfmXEDialogRuleAdd"));
    setWindowTitle(QStringLiteral("Filterregel"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("LPage"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // Navigation works on the stack's index, so the pages must be added in the order of the page
    // constants: text, condition, action, confirmation.
    AdvOP = new QStackedWidget(this);
    AdvOP->setObjectName(QStringLiteral("AdvOP"));
    layout->addWidget(AdvOP);

    // Text
    auto *text = new QWidget;
    // The object names of the pages also serve as the heading, passed through ShownText; renaming
    // a page changes what the user reads.
    text->setObjectName(QStringLiteral("Text"));
    auto *tl = new QVBoxLayout(text);
    tl->addWidget(new QLabel(QStringLiteral("E-Mail-Adresse, Domainname oder Textteil:")));
    // The preset goes into the entry field and not into the list. The user still has to insert it
    // before it becomes part of the rule.
    eFilter = new QLineEdit(presetText);
    eFilter->setObjectName(QStringLiteral("eFilter"));
    tl->addWidget(eFilter);
    tl->addWidget(new QLabel(QStringLiteral("Liste der Filter")));
    auto *listRow = new QHBoxLayout;
    lbFilter = new QListWidget;
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    lbFilter->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listRow->addWidget(lbFilter, 1);
    auto *cmds = new QVBoxLayout;
    bInsert = new QPushButton(QStringLiteral("Einfügen"));
    SetTranslationNote(bInsert, "insert-entry"); // adds the typed text, pastes nothing
    bChange = new QPushButton(QStringLiteral("Ändern"));
    bRemove = new QPushButton(QStringLiteral("Entfernen"));
    bImport = new QPushButton(QStringLiteral("Importieren"));
    bSaveAs = new QPushButton(QStringLiteral("Speichern &unter..."));
    for (QPushButton *b : {bInsert, bChange, bRemove, bImport, bSaveAs}) {
        // Without this, Enter in the entry field would also press a button of the dialog, while it
        // is meant to insert the typed text.
        b->setAutoDefault(false);
        cmds->addWidget(b);
    }
    cmds->addStretch();
    listRow->addLayout(cmds);
    tl->addLayout(listRow);
    AdvOP->addWidget(text);

    // Bedingung
    auto *cond = new QWidget;
    cond->setObjectName(QStringLiteral("Bedingung"));
    auto *cl = new QVBoxLayout(cond);
    auto *filterBox = new QGroupBox(QStringLiteral("Wenn Adresse, Domain oder Text steht in..."));
    filterBox->setObjectName(QStringLiteral("rgFilter"));
    auto *fl = new QVBoxLayout(filterBox);
    rgFilter = new QButtonGroup(this);
    rgFilter->setExclusive(false); // "Oder..." clears it; exclusivity is kept by hand
    // The position in this array becomes the button id and is saved as the rule's Kind, so a new
    // order here would change the meaning of stored rules. Kind 5 is the separate choice in the
    // box below.
    const char *kinds[] = {"Der \"An\"-Adresse", "Der \"Von\"-Adresse", "Der Betreffzeile", "Im Header (Kopfzeilen)",
                           "\"Von\"-Adresse grösser als (kb)"};
    for (int i = 0; i < 5; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(kinds[i]));
        // Qt refuses to uncheck the checked button of an exclusive set, and the other box has to
        // be able to clear all five.
        rb->setAutoExclusive(false);
        rgFilter->addButton(rb, i);
        // The fifth choice shares its line with the size field, which belongs to it alone.
        if (i < 4) {
            fl->addWidget(rb);
        } else {
            auto *sizeRow = new QHBoxLayout;
            sizeRow->addWidget(rb);
            eSize = new QLineEdit;
            eSize->setObjectName(QStringLiteral("eSize"));
            eSize->setMaximumWidth(80);
            // The filter is a child of the field and goes with it.
            eSize->installEventFilter(new DigitsOnly(eSize));
            sizeRow->addWidget(eSize);
            sizeRow->addStretch();
            fl->addLayout(sizeRow);
        }
    }
    cl->addWidget(filterBox);
    auto *ownBox = new QGroupBox(QStringLiteral("Oder..."));
    ownBox->setObjectName(QStringLiteral("rgfilterEigene"));
    auto *ol = new QVBoxLayout(ownBox);
    rgfilterEigene = new QRadioButton(QStringLiteral("\"An\"-Adresse ist NICHT eine E-Mail-Adresse meiner Konten"));
    rgfilterEigene->setAutoExclusive(false);
    ol->addWidget(rgfilterEigene);
    cl->addWidget(ownBox);
    cl->addStretch();
    AdvOP->addWidget(cond);

    // Aktion
    auto *act = new QWidget;
    act->setObjectName(QStringLiteral("Aktion"));
    auto *al = new QVBoxLayout(act);
    auto *actionBox = new QGroupBox(QStringLiteral("Dann Nachricht..."));
    actionBox->setObjectName(QStringLiteral("rgAction"));
    auto *abl = new QVBoxLayout(actionBox);
    rgAction = new QButtonGroup(this);
    // As with the conditions, the position is the id and is saved as the rule's Action: 0 and 1
    // need a folder, 2 has a fixed one, 3 and 4 have none.
    const char *actions[] = {"In Ordner kopieren", "In Ordner verschieben", "In Ordner \"gelöschte Mails\"",
                             "Auf dem Server belassen", "Auf dem Server löschen"};
    for (int i = 0; i < 5; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(actions[i]));
        // This group stays exclusive, the default of QButtonGroup, so no handling by hand is
        // needed once a first button is checked.
        rgAction->addButton(rb, i);
        abl->addWidget(rb);
    }
    auto *folderRow = new QHBoxLayout;
    eOrdner = new QLineEdit;
    eOrdner->setObjectName(QStringLiteral("eOrdner"));
    // Typing is ruled out because the rule is saved from FolderName and FolderFile, which only
    // pickFolder and load set; typed text would not reach them.
    eOrdner->setReadOnly(true);
    spOrdner = new QPushButton(QStringLiteral("Ordner auswählen"));
    spOrdner->setObjectName(QStringLiteral("spOrdner"));
    spOrdner->setAutoDefault(false);
    folderRow->addWidget(eOrdner, 1);
    folderRow->addWidget(spOrdner);
    abl->addLayout(folderRow);
    al->addWidget(actionBox);
    al->addStretch();
    AdvOP->addWidget(act);

    // Bestätigung
    auto *conf = new QWidget;
    conf->setObjectName(QStringLiteral("Bestätigung"));
    auto *cfl = new QVBoxLayout(conf);
    auto *done = new QLabel(QStringLiteral("Klicken Sie auf \"Fertigstellen\", um die Filterregel zu speichern."));
    done->setWordWrap(true);
    cfl->addWidget(done);
    cfl->addStretch();
    AdvOP->addWidget(conf);
    // The label is the context object, so the connection ends when the label is destroyed.
    connect(AdvOP, &QStackedWidget::currentChanged, heading,
            [this, heading](int) { heading->setText(ShownText(AdvOP->currentWidget()->objectName())); });
    // The first page became current when it was added, before the connection existed, so its
    // heading has to be set here.
    heading->setText(ShownText(text->objectName()));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bBack = new QPushButton(QStringLiteral("Zurück"));
    bNext = new QPushButton(QStringLiteral("Weiter"));
    bFinish = new QPushButton(QStringLiteral("Fertigstellen"));
    bCancel = new QPushButton(QStringLiteral("Abbrechen"));
    for (QPushButton *b : {bBack, bNext, bFinish, bCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(eFilter, &QLineEdit::returnPressed, this, [this] {
        if (!eFilter->text().isEmpty())
            insertText();
    });
    connect(eFilter, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(lbFilter, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(bInsert, &QPushButton::clicked, this, [this] { insertText(); });
    // Only copies the line into the entry field. The line stays selected, and insertText then
    // replaces it with the edited text.
    connect(bChange, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = lbFilter->currentItem())
            eFilter->setText(item->text());
    });
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a separate
    // list, so the deletion does not disturb the loop.
    connect(bRemove, &QPushButton::clicked, this, [this] { qDeleteAll(lbFilter->selectedItems()); updateButtons(); });
    connect(bImport, &QPushButton::clicked, this, [this] {
        TMyOpenDialog dialog(this);
        dialog.setNameFilters({QStringLiteral("Textdatei (*.txt)"), QStringLiteral("Alle Dateien (*.*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
            return;
        const QString path = dialog.fileName();
        // Each line is added before the next is looked up, so a text that occurs twice in the file
        // is also taken once only.
        for (const QString &line : readTextFileLines(path))
            if (lbFilter->findItems(line, Qt::MatchExactly).isEmpty())
                lbFilter->addItem(line);
        updateButtons();
    });
    connect(bSaveAs, &QPushButton::clicked, this, [this] {
        TMySaveDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Speichern"));
        dialog.setNameFilter(QStringLiteral("Textdatei (*.txt)"));
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
            return;
        QString path = dialog.fileName();
        // A name that still has no extension gets one here: "filter" becomes "filter.txt".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".txt");
        // One ANSI line per entry with CR LF, the form that the import reads back. The bytes are
        // put together first so that the write can be checked against their full size.
        QByteArray bytes;
        for (int i = 0; i < lbFilter->count(); ++i)
            bytes += Platform::toAnsi(lbFilter->item(i)->text()) + "\r\n";
        QFile file(path);
        // A write that stores fewer bytes than asked for is reported in the same way as a file
        // that cannot be opened.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            warn(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path));
    });
    // Clicking a checked button in a group that is not exclusive would uncheck it; the loop sets
    // it again, so one condition always remains after a click. setChecked does not emit idClicked,
    // so the handler does not call itself.
    connect(rgFilter, &QButtonGroup::idClicked, this, [this](int id) {
        for (QAbstractButton *b : rgFilter->buttons())
            b->setChecked(rgFilter->id(b) == id);
        rgfilterEigene->setChecked(false);
        conditionChanged();
    });
    // The counterpart of the handler above: the button is set again in case the click cleared it,
    // and the five others are cleared.
    connect(rgfilterEigene, &QRadioButton::clicked, this, [this] {
        rgfilterEigene->setChecked(true);
        for (QAbstractButton *b : rgFilter->buttons())
            b->setChecked(false);
        conditionChanged();
    });
    connect(rgAction, &QButtonGroup::idClicked, this, [this] { actionChanged(); });
    connect(spOrdner, &QPushButton::clicked, this, [this] { pickFolder(); });
    // A click into the read-only field does the same as the button beside it.
    eOrdner->installEventFilter(new ClickOpens(eOrdner, [this] { pickFolder(); }));
    connect(bNext, &QPushButton::clicked, this, [this] { next(); });
    connect(bBack, &QPushButton::clicked, this, [this] { back(); });
    connect(bFinish, &QPushButton::clicked, this, [this] { finish(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The defaults of a new rule are condition 0 and action 1. They come before load, which
    // overwrites them for an existing rule. Checking buttons from code emits no click signal,
    // which is why conditionChanged and actionChanged are called by hand afterwards.
    rgFilter->button(0)->setChecked(true);
    rgAction->button(1)->setChecked(true);
    load();
    conditionChanged();
    actionChanged();
    setPage(PageText);
    resize(520, 400);
}

// Fills the pages from the stored rule. If the record is not found or not valid, the defaults set
// by the constructor remain.
void TfmXEDialogRuleAdd::load()
{
    // NewRule passes -2 and therefore keeps the defaults.
    if (m_recordNo < 1)
        return;
    for (const TRuleRecord &record : ReadRuleRecords()) {
        if (record.RecordNo != m_recordNo || !record.Valid)
            continue;
        const TRules &rule = record.Rule;
        // The conditions are stored as one text with CR LF between the lines, as finish joins
        // them; empty parts are dropped.
        QString text = rule.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeAll(QString());
        lbFilter->addItems(SortConditionLines(lines));
        // For Kind 5 no id matches, so all five are cleared and the separate button below is
        // checked instead.
        for (QAbstractButton *b : rgFilter->buttons())
            b->setChecked(rgFilter->id(b) == rule.Kind);
        rgfilterEigene->setChecked(rule.Kind == 5);
        // button returns null for an unknown action number; the default then stays checked.
        if (QAbstractButton *b = rgAction->button(rule.Action))
            b->setChecked(true);
        // The stored names are kept beside the shown one, because the field may display the folder
        // in another language.
        FolderName = rule.FolderName;
        FolderFile = rule.FolderFile;
        eOrdner->setText(ShownFolderName(FolderName, FolderFile));
        // A size of 0 means none and is shown as an empty field, not as "0".
        eSize->setText(rule.SizeKB > 0 ? QString::number(rule.SizeKB) : QString());
        return;
    }
}

// Gives the number as it is stored in a rule: 0 to 4 from the group, 5 from the separate button,
// -1 if nothing is checked. The separate button is asked first.
int TfmXEDialogRuleAdd::kind() const
{
    if (rgfilterEigene->isChecked())
        return 5;
    for (QAbstractButton *b : rgFilter->buttons())
        if (b->isChecked())
            return rgFilter->id(b);
    return -1;
}

// Gives -1 if no action is checked; callers have to allow for that.
int TfmXEDialogRuleAdd::action() const
{
    return rgAction->checkedId();
}

void TfmXEDialogRuleAdd::insertText()
{
    const QString text = eFilter->text();
    if (text.isEmpty())
        return;
    // Removed before the search for duplicates, so that a line put back unchanged is not reported
    // as existing. The current item alone is not enough: it can be current without being selected.
    if (QListWidgetItem *item = lbFilter->currentItem(); item && item->isSelected())
        delete item; // editing replaces the selected line
    if (!lbFilter->findItems(text, Qt::MatchExactly).isEmpty()) {
        warn(QStringLiteral("Der Text \"%1\" existiert schon").arg(text));
        return;
    }
    lbFilter->addItem(text);
    eFilter->clear();
    // With a line still selected, the next inserted text would replace it instead of being added.
    lbFilter->clearSelection();
    lbFilter->setCurrentItem(nullptr);
    updateButtons();
}

// Condition 5 needs no text and only condition 4 has a size. finish asks whether eSize is enabled
// to decide if the size is saved, so this must run after each change of the condition.
void TfmXEDialogRuleAdd::conditionChanged()
{
    const int k = kind();
    eFilter->setEnabled(k != 5);
    eSize->setEnabled(k == 4);
}

// Only copying and moving take a folder chosen by the user. finish saves the chosen folder only
// while eOrdner is enabled, so this state decides what is stored and not just what can be clicked.
void TfmXEDialogRuleAdd::actionChanged()
{
    const bool folder = action() == 0 || action() == 1;
    eOrdner->setEnabled(folder);
    spOrdner->setEnabled(folder);
}

// Cancelling, or choosing a node without folder data, leaves the earlier choice untouched.
void TfmXEDialogRuleAdd::pickFolder()
{
    TfmXEDialogFolderSelect picker(this, false);
    picker.lInfo->setText(QStringLiteral("Wählen Sie den Ordner aus:"));
    if (picker.exec() != QDialog::Accepted)
        return;
    const TTreeNode *chosen = picker.chosenNode();
    const TOrdnerData *data = chosen ? OrdnerDataOf(chosen) : nullptr;
    if (!data)
        return;
    // Tested before anything is assigned, so a refused folder does not replace a valid one.
    if (data->bEnCrypted) {
        warn(QStringLiteral("Verschlüsselte Ordner können für diese Operation nicht genutzt werden."));
        return;
    }
    // The names as stored go into the rule; the field gets a readable form that may differ from
    // them.
    FolderName = data->sOrgText;
    FolderFile = data->sFileName;
    eOrdner->setText(ShownFolderName(FolderName, FolderFile, data->Mailbox));
}

int TfmXEDialogRuleAdd::page() const
{
    return AdvOP->currentIndex();
}

// currentChanged is not emitted when the page stays the same and is not connected to the buttons,
// so they are updated here in each case.
void TfmXEDialogRuleAdd::setPage(int page)
{
    AdvOP->setCurrentIndex(page);
    updateButtons();
}

// Whether the entries of a page are sufficient to go on. finish tests the same things again with a
// message, so a new condition belongs in both places.
bool TfmXEDialogRuleAdd::canLeave(int from) const
{
    switch (from) {
    case PageText: return lbFilter->count() > 0 || kind() == 5;
    // toInt gives 0 for an empty or non-numeric text, so one comparison covers these and a typed
    // 0.
    case PageCondition: return kind() != 4 || eSize->text().toInt() != 0;
    // Actions 2, 3 and 4 can be left without a folder; 0 and 1 need one.
    case PageAction: return !eOrdner->text().isEmpty() || action() > 1;
    default: return true;
    }
}

// Stays on the page without a message if the entries are insufficient; the messages come from
// finish.
void TfmXEDialogRuleAdd::next()
{
    if (page() < PageConfirm && canLeave(page()))
        setPage(page() + 1);
}

// Going back needs no check, since nothing is saved before finish.
void TfmXEDialogRuleAdd::back()
{
    if (page() > PageText)
        setPage(page() - 1);
}

// Depends on the page, the entry field and the selection, so it has to run after a change of any
// of them. bNext stays enabled on a page with missing entries; next itself refuses to move on.
void TfmXEDialogRuleAdd::updateButtons()
{
    bNext->setEnabled(page() < PageConfirm);
    bBack->setEnabled(page() > PageText);
    bFinish->setEnabled(page() == PageConfirm);
    bInsert->setEnabled(!eFilter->text().isEmpty());
    const bool selected = !lbFilter->selectedItems().isEmpty();
    bChange->setEnabled(selected);
    bRemove->setEnabled(selected);
}

// Checks everything once more, because entries can be changed after going back. Each failed check
// shows a message, turns to the page concerned and returns false with the dialog still open. Only
// a stored rule closes it.
bool TfmXEDialogRuleAdd::finish()
{
    const int k = kind();
    const int a = action();
    if (lbFilter->count() == 0 && k != 5) {
        warn(QStringLiteral("Sie haben keinen zu filternden Text eingegeben."));
        setPage(PageText);
        eFilter->setFocus();
        return false;
    }
    if ((a == 0 || a == 1) && eOrdner->text().isEmpty()) {
        warn(QStringLiteral("Sie haben noch keinen Ordner für diese Regel ausgewählt."));
        setPage(PageAction);
        return false;
    }
    if (k == 4 && eSize->text().toInt() == 0) {
        warn(QStringLiteral("Sie haben keine Dateigröße angegeben."));
        setPage(PageCondition);
        return false;
    }
    if (k != 4 && k != 5 && eFilter->text() == QLatin1String("*")) {
        warn(QStringLiteral("Der Ersatzstring \"*\" kann nur für die Auswahl: \"Von Adresse größer als\" benutzt werden."));
        setPage(PageCondition);
        return false;
    }
    TRules rule;
    QStringList lines;
    for (int i = 0; i < lbFilter->count(); ++i)
        lines.append(lbFilter->item(i)->text());
    // load splits at the same separator, so the two must be changed together.
    rule.Text = lines.join(QLatin1String("\r\n"));
    // A quint8 would turn -1 into 255, so a missing condition is saved as 5 and a missing action
    // as 1.
    rule.Kind = quint8(k < 0 ? 5 : k);
    rule.Action = quint8(a < 0 ? 1 : a);
    // Action 2 always gets this fixed folder name, not a translated one. For 0 and 1 the chosen
    // folder is saved; for 3 and 4 the field is disabled and both names stay empty.
    if (a == 2) {
        rule.FolderName = rule.FolderFile = QStringLiteral("gelöschte Mails");
    } else if (eOrdner->isEnabled()) {
        rule.FolderName = FolderName; // as stored, whatever language the field shows it in
        rule.FolderFile = FolderFile;
    }
    // A size left over from another condition is not saved: 200 entered for condition 4 becomes 0
    // when the user then switches to condition 0.
    rule.SizeKB = eSize->isEnabled() ? eSize->text().toInt() : 0;
    rule.Enabled = m_enabled;
    QString error;
    // If storing fails, the wizard stays open with all entries and shows the reason that StoreRule
    // gave.
    if (!StoreRule(m_recordNo, rule, &error)) {
        warn(error);
        setPage(PageText);
        return false;
    }
    accept();
    return true;
}

// ---- sort dialog ----

TfmXEDialogRulesSort::TfmXEDialogRulesSort(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogRulesSort"));
    setWindowTitle(QStringLiteral("Filterregeln sortieren"));
    // Set on opening already, so the next run reads the rules again even if the dialog is
    // cancelled.
    RulesChanged = true;
    auto *layout = new QHBoxLayout(this);
    lb = new QListWidget;
    lb->setObjectName(QStringLiteral("lb"));
    layout->addWidget(lb, 1);
    auto *cmds = new QVBoxLayout;
    bUp = new QPushButton(QStringLiteral("Oben"));
    bDown = new QPushButton(QStringLiteral("Unten"));
    bOk = new QPushButton(QStringLiteral("Ok"));
    bCancel = new QPushButton(QStringLiteral("Abbrechen"));
    for (QPushButton *b : {bUp, bDown}) {
        b->setAutoDefault(false);
        cmds->addWidget(b);
    }
    cmds->addStretch();
    cmds->addWidget(bOk);
    cmds->addWidget(bCancel);
    layout->addLayout(cmds);
    // The numbers in the texts are the positions at opening and move along with their lines; they
    // are not renumbered. The order to be saved comes from the record numbers in the item data.
    int position = 1;
    for (const TRuleRecord &record : ReadRuleRecords()) {
        auto *item = new QListWidgetItem(QString::number(position++) + QStringLiteral(" - ") + RuleRecordDescription(record));
        item->setData(kRecordRole, record.RecordNo);
        lb->addItem(item);
    }
    connect(lb, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(bUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(bDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
    // accept is virtual, so this connection reaches the override below, which saves the order
    // first.
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
    resize(560, 320);
}

// Does nothing without a selection or at either end of the list: row 0 with step -1 would give -1.
void TfmXEDialogRulesSort::moveSelected(int step)
{
    const int row = lb->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= lb->count())
        return;
    // takeItem hands the item over to the caller and insertItem gives it back to the list. The
    // target index counts without the taken item, which suits one step in both directions: A, B, C
    // with A moved down becomes B, C and then B, A, C.
    QListWidgetItem *item = lb->takeItem(row);
    lb->insertItem(to, item);
    // Taking the item out moved the selection to another line; set again, the same rule can be
    // moved further by repeated clicks.
    lb->setCurrentRow(to);
    updateButtons();
}

// An empty list has row -1, which disables both buttons.
void TfmXEDialogRulesSort::updateButtons()
{
    const int row = lb->currentRow();
    bUp->setEnabled(row > 0);
    bDown->setEnabled(row >= 0 && row < lb->count() - 1);
}

// Passes the record numbers in their new order: if the last of the records 1, 2, 3 was moved to
// the top, that is 3, 1, 2. The dialog stays open when writing fails, so the order is not lost.
void TfmXEDialogRulesSort::accept()
{
    QList<int> order;
    for (int i = 0; i < lb->count(); ++i)
        order.append(lb->item(i)->data(kRecordRole).toInt());
    if (!WriteRuleOrder(order)) {
        warn(QStringLiteral("Die Filterregeln konnten nicht gespeichert werden."));
        return;
    }
    QDialog::accept();
}

// ---- settings page ----

TfmXESettingsRules::TfmXESettingsRules(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXESettingsRules"));
    setWindowTitle(QStringLiteral("Filterregeln"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lvRules = new QTreeWidget;
    lvRules->setObjectName(QStringLiteral("lvRules"));
    lvRules->setRootIsDecorated(false);
    // Several rules can be deleted at once; editing takes the current one.
    lvRules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRules->setHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Text in"), QStringLiteral("Inhalt"),
                              QStringLiteral("Aktion"), QStringLiteral("in Ordner")});
    lvRules->header()->resizeSection(0, 50);
    lvRules->header()->resizeSection(2, 180);
    lvRules->header()->resizeSection(3, 170);
    top->addWidget(lvRules, 1);
    auto *cmds = new QVBoxLayout;
    cNeu = new QPushButton(QStringLiteral("Neu"));
    cProperty = new QPushButton(QStringLiteral("Bearbeiten"));
    cDelete = new QPushButton(QStringLiteral("Löschen"));
    cSort = new QPushButton(QStringLiteral("Sortieren"));
    cPrint = new QPushButton(QStringLiteral("Drucken"));
    cProtocol = new QPushButton(QStringLiteral("Protokoll"));
    cPropertyWhiteList = new QPushButton(QStringLiteral("White-Liste"));
    cPropertyJunkList = new QPushButton(QStringLiteral("Junkliste"));
    chelp = new QPushButton(QStringLiteral("Hilfe"));
    for (QPushButton *b : {cNeu, cProperty, cDelete, cSort, cPrint, cProtocol, cPropertyWhiteList, cPropertyJunkList, chelp}) {
        // Keeps Enter from pressing one of the commands, such as the one that deletes rules.
        b->setAutoDefault(false);
        cmds->addWidget(b);
    }
    cmds->addStretch();
    top->addLayout(cmds);
    layout->addLayout(top, 1);

    cbDoFilter = new QCheckBox(QStringLiteral("Filterregeln aktivieren"));
    cbDoFilterProt = new QCheckBox(QStringLiteral("Filterprotokoll"));
    cbWhiteListWithAddrBook = new QCheckBox(QStringLiteral("Adressbucheinträge in White-Liste übernehmen"));
    cbDoFilterJunkList = new QCheckBox(QStringLiteral("Junkliste aktivieren"));
    auto *options = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    for (QCheckBox *c : {cbDoFilter, cbDoFilterProt, cbWhiteListWithAddrBook, cbDoFilterJunkList})
        left->addWidget(c);
    options->addLayout(left);
    rgDoRulesJunkDeleteOnServer = new QGroupBox(QStringLiteral("Nachricht aus Junkliste  "));
    rgDoRulesJunkDeleteOnServer->setObjectName(QStringLiteral("rgDoRulesJunkDeleteOnServer"));
    auto *rl = new QVBoxLayout(rgDoRulesJunkDeleteOnServer);
    rbJunkToTrash = new QRadioButton(QStringLiteral("in Ordner gelöschte Mails verschieben"));
    rbJunkDeleteOnServer = new QRadioButton(QStringLiteral("auf dem Server löschen"));
    rl->addWidget(rbJunkToTrash);
    rl->addWidget(rbJunkDeleteOnServer);
    options->addWidget(rgDoRulesJunkDeleteOnServer);
    layout->addLayout(options);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bClose = new QPushButton(QStringLiteral("Schließen"));
    bottom->addWidget(bClose);
    layout->addLayout(bottom);

    // Set before the signals are connected, so no handler runs yet; FillList at the end brings the
    // buttons into line with these values.
    cbDoFilter->setChecked(States.Filter);
    cbDoFilterProt->setChecked(States.FilterProtocol);
    cbWhiteListWithAddrBook->setChecked(States.WhiteListWithBook);
    cbDoFilterJunkList->setChecked(States.FilterJunkList);
    (States.FilterJunkListDelete ? rbJunkDeleteOnServer : rbJunkToTrash)->setChecked(true);

    connect(lvRules, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(lvRules, &QTreeWidget::itemDoubleClicked, this, [this] { EditRule(); });
    connect(cbDoFilterJunkList, &QCheckBox::toggled, this, [this] { updateButtons(); });
    connect(cNeu, &QPushButton::clicked, this, [this] { NewRule(); });
    connect(cProperty, &QPushButton::clicked, this, [this] { EditRule(); });
    connect(cDelete, &QPushButton::clicked, this, [this] { DeleteRules(); });
    connect(cSort, &QPushButton::clicked, this, [this] { SortRules(); });
    connect(cPrint, &QPushButton::clicked, this, [this] { print(); });
    connect(cProtocol, &QPushButton::clicked, this, [this] {
        FlushLogs(); // the newest lines too, which the log holds a few seconds before writing them
        const QString log = GetMailFilePath(QStringLiteral("Filter.log"));
        if (!QFileInfo(log).isFile()) {
            NkDlg::Msg(QStringLiteral("Es gibt noch kein Filterprotokoll.\nEs wird angelegt, sobald eine Filterregel bei "
                                      "eingeschaltetem \"Filterprotokoll\" eine Nachricht bearbeitet."),
                       MsgDlgType::Information, mbOK, 0, this);
            return;
        }
        if (ShowTextFile)
            ShowTextFile(this, log);
    });
    connect(cPropertyWhiteList, &QPushButton::clicked, this, [this] {
        TfmXEDialogListWhite dialog(this);
        dialog.exec();
    });
    connect(cPropertyJunkList, &QPushButton::clicked, this, [this] {
        TfmXEDialogListJunk dialog(this);
        dialog.exec();
    });
    connect(chelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpContext); });
    // Ends in done, as the other ways of closing do, and that is where the settings are saved.
    connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
    FillList();
    resize(760, 460);
}

// Rebuilds all rows from the store. Check marks that were not written before are lost and so is
// the selection, hence the callers run writeChecks first.
void TfmXESettingsRules::FillList()
{
    lvRules->clear();
    int position = 1;
    for (const TRuleRecord &record : ReadRuleRecords()) {
        auto *row = new QTreeWidgetItem(lvRules);
        // Column 0 shows the position, while the record number goes into the item data for editing
        // and deleting.
        row->setText(0, QString::number(position++));
        row->setData(0, kRecordRole, record.RecordNo);
        // A record that could not be read as a rule still gets a row with its description, so that
        // it can be selected and deleted.
        if (record.Valid) {
            row->setText(1, ShownText(RuleKindText(record.Rule)));
            row->setText(2, RuleContentText(record.Rule));
            row->setText(3, ShownText(RuleActionText(record.Rule)));
            row->setText(4, ShownFolderName(record.Rule.FolderName, record.Rule.FolderFile));
        } else {
            row->setText(2, ShownText(RuleRecordDescription(record)));
        }
        // Ticking a row changes only the widget; writeChecks carries it over into the store.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, record.Rule.Enabled ? Qt::Checked : Qt::Unchecked);
    }
    updateButtons();
}

// The commands for single rules need a selection, while sorting and printing need at least one
// rule. Printing and the protocol also need their function to be set.
void TfmXESettingsRules::updateButtons()
{
    const bool selected = !lvRules->selectedItems().isEmpty();
    const bool any = lvRules->topLevelItemCount() > 0;
    cProperty->setEnabled(selected);
    cDelete->setEnabled(selected);
    cPrint->setEnabled(any && PrintHtml != nullptr);
    cSort->setEnabled(any);
    cProtocol->setEnabled(ShowTextFile != nullptr);
    rgDoRulesJunkDeleteOnServer->setEnabled(cbDoFilterJunkList->isChecked());
}

// Collects the states by record number, not by position. An empty list writes nothing. A failure
// is only reported and the caller goes on.
void TfmXESettingsRules::writeChecks()
{
    QHash<int, bool> checks;
    for (int i = 0; i < lvRules->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lvRules->topLevelItem(i);
        checks.insert(row->data(0, kRecordRole).toInt(), row->checkState(0) == Qt::Checked);
    }
    if (!checks.isEmpty() && !WriteRuleChecks(checks))
        warn(QStringLiteral("Die Filterregeln konnten nicht gespeichert werden."));
}

// A cancelled wizard changes nothing, so the list is rebuilt only after acceptance.
void TfmXESettingsRules::NewRule()
{
    writeChecks(); // the wizard's save must not lose the states set here
    // -2 marks a new rule, which starts enabled.
    TfmXEDialogRuleAdd wizard(-2, true, QString(), this);
    if (wizard.exec() == QDialog::Accepted) {
        FillList();
        RulesChanged = true;
    }
}

void TfmXESettingsRules::EditRule()
{
    // The current row can be unselected, for example after a click with Ctrl; such a row is not
    // edited.
    QTreeWidgetItem *row = lvRules->currentItem();
    if (!row || !row->isSelected())
        return;
    writeChecks();
    // The check mark is passed on because the wizard writes the whole rule and cannot show that
    // state. row must not be used after FillList, which deletes the items.
    TfmXEDialogRuleAdd wizard(row->data(0, kRecordRole).toInt(), row->checkState(0) == Qt::Checked, QString(), this);
    if (wizard.exec() == QDialog::Accepted) {
        FillList();
        RulesChanged = true;
    }
}

void TfmXESettingsRules::DeleteRules()
{
    const QList<QTreeWidgetItem *> rows = lvRules->selectedItems();
    if (rows.isEmpty())
        return;
    const QString question = rows.size() == 1 ? QStringLiteral("Wollen Sie die ausgewählte Filterregel wirklich löschen?")
                                              : QStringLiteral("Wollen Sie die %1 ausgewählten Filterregeln wirklich löschen?")
                                                    .arg(rows.size());
    if (ask(question) != mrYes)
        return;
    // Written before the deletion, while each row still has its record; FillList then reads the
    // states of the remaining rules back from the store.
    writeChecks();
    QList<int> numbers;
    for (QTreeWidgetItem *row : rows)
        numbers.append(row->data(0, kRecordRole).toInt());
    if (!DeleteRuleRecords(numbers))
        warn(QStringLiteral("Die Filterregeln konnten nicht gespeichert werden."));
    // Also after a failure, so that the list shows what the store really holds.
    FillList();
    RulesChanged = true;
}

// The dialog reads the records itself, so check marks set here have to be in the store before it
// opens.
void TfmXESettingsRules::SortRules()
{
    writeChecks();
    TfmXEDialogRulesSort dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        FillList();
        RulesChanged = true;
    }
}

void TfmXESettingsRules::print()
{
    if (!PrintHtml)
        return;
    // The text is made from the stored records and not from the rows, so the check marks are
    // written first.
    writeChecks();
    QString html;
    // Condition texts may contain characters such as "<", which would be taken as tags without
    // escaping. The number printed is the record number.
    for (const TRuleRecord &record : ReadRuleRecords())
        html += QString::number(record.RecordNo) + QStringLiteral(" - ")
            + RuleRecordDescription(record).toHtmlEscaped() + QStringLiteral("<br>");
    PrintHtml(html);
}

// The values in States apply from now on in the running program; the ini file, if there is one,
// keeps them for the next start under the current user's section.
void TfmXESettingsRules::StoreSettings()
{
    States.Filter = cbDoFilter->isChecked();
    States.FilterProtocol = cbDoFilterProt->isChecked();
    States.FilterJunkList = cbDoFilterJunkList->isChecked();
    States.WhiteListWithBook = cbWhiteListWithAddrBook->isChecked();
    States.FilterJunkListDelete = rbJunkDeleteOnServer->isChecked();
    if (OptionsIni) {
        const QString section = CurrentUser;
        OptionsIni->writeBool(section, QStringLiteral("Filter"), States.Filter);
        OptionsIni->writeBool(section, QStringLiteral("Filter Protocol"), States.FilterProtocol);
        OptionsIni->writeBool(section, QStringLiteral("Filter JunkList"), States.FilterJunkList);
        OptionsIni->writeBool(section, QStringLiteral("WhiteList With Book"), States.WhiteListWithBook);
        OptionsIni->writeBool(section, QStringLiteral("Filter JunkList Delete"), States.FilterJunkListDelete);
        // Called once after all five values, not after each.
        OptionsIni->updateFile();
    }
    writeChecks();
    RulesChanged = true;
}

// Accepting, rejecting and closing a QDialog all pass through here, so the settings are saved
// whichever way the page is left; there is no discarding. m_stored keeps a second call from saving
// again.
void TfmXESettingsRules::done(int result)
{
    if (!m_stored) {
        m_stored = true;
        StoreSettings();
    }
    QDialog::done(result);
}
