/*
 * Runs the to-do editor as a modal dialog around one TToDoItem. AddToDoDialog prepares a new item
 * and EditToDoDialog reads an existing row; both hand it to runToDoEditor, which fills the
 * controls, waits for the user and, after OK, stores the controls back and writes the item. The
 * constructor has to load the status and priority lists before fill can select in them.
 */
#include "calendar/editor/TfmXEDialogCalAddToDo.h"

#include "calendar/editor/HeaderPicture.h"

#include "calendar/CalendarCaptions.h"
#include "core/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

TfmXEDialogCalAddToDo *fmXEDialogCalAddToDo = nullptr;

TfmXEDialogCalAddToDo::TfmXEDialogCalAddToDo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogCalAddToDo"));
    setWindowTitle(QStringLiteral("Eintrag bearbeiten"));
    HTMLStaticText1 = new QLabel(this);
    HTMLStaticText1->setObjectName(QStringLiteral("HTMLStaticText1"));
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    EdSubject = new QLineEdit(page);
    EdSubject->setObjectName(QStringLiteral("EdSubject"));
    EdSubject->setMaxLength(ToDoSubjectLength); // what the to-do file keeps
    form->addRow(QStringLiteral("Betreff"), EdSubject);
    CreateDate = new QDateEdit(page);
    CreateDate->setObjectName(QStringLiteral("CreateDate"));
    CreateDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Start"), CreateDate);
    DueDate = new QDateEdit(page);
    DueDate->setObjectName(QStringLiteral("DueDate"));
    DueDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Fällig"), DueDate);
    EdResource = new QLineEdit(page);
    EdResource->setObjectName(QStringLiteral("EdResource"));
    EdResource->setMaxLength(50);
    form->addRow(QStringLiteral("Zuständig"), EdResource);
    ImagePicker = new QComboBox(page);
    ImagePicker->setObjectName(QStringLiteral("ImagePicker"));
    // The position in this list is what store puts into Image, so reordering the six symbols would
    // change the picture of to-dos already saved.
    for (const char *s : {"\u2014", "\u2605", "\u260E", "\u2709", "\u2691", "\u2714"})
        ImagePicker->addItem(QString::fromUtf8(s));
    form->addRow(QStringLiteral("Symbol"), ImagePicker);
    CBPriority = new QComboBox(page);
    CBPriority->setObjectName(QStringLiteral("CBPriority"));
    form->addRow(QStringLiteral("Priorität"), CBPriority);
    CBStatus = new QComboBox(page);
    CBStatus->setObjectName(QStringLiteral("CBStatus"));
    form->addRow(QStringLiteral("&Status"), CBStatus);
    auto *done = new QHBoxLayout;
    SpinComplete = new QSpinBox(page);
    SpinComplete->setObjectName(QStringLiteral("SpinComplete"));
    SpinComplete->setRange(0, 100);
    CompBar = new QProgressBar(page);
    CompBar->setObjectName(QStringLiteral("CompBar"));
    CompBar->setRange(0, 100);
    cbComplete = new QCheckBox(QStringLiteral("Fertig"), page);
    cbComplete->setObjectName(QStringLiteral("cbComplete"));
    CompDate = new QDateEdit(QDate::currentDate(), page);
    CompDate->setObjectName(QStringLiteral("CompDate"));
    CompDate->setCalendarPopup(true);
    done->addWidget(SpinComplete);
    done->addWidget(CompBar, 1);
    done->addWidget(cbComplete);
    done->addWidget(CompDate);
    form->addRow(QStringLiteral("Fertig %"), done);
    pages->addTab(page, QStringLiteral("Aufgabe"));
    Notes = new QTextEdit;
    Notes->setObjectName(QStringLiteral("Notes"));
    Notes->setAcceptRichText(false);
    pages->addTab(Notes, QStringLiteral("Notiz"));
    auto *buttons = new QDialogButtonBox(this);
    aOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    aOk->setObjectName(QStringLiteral("aOk"));
    aCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    auto *column = new QVBoxLayout(this);
    HeaderPicture = AddEditorHeaderRow(this, column, HTMLStaticText1);
    column->addWidget(pages, 1);
    column->addWidget(buttons);

    // A language without captions falls back to index 0. That fallback is dereferenced on every
    // call, even when the language has captions of its own, so index 0 must exist.
    const auto captions = ToDoCaptions(LanguageIndex).value_or(*ToDoCaptions(0));
    CBStatus->addItems(captions.statusTexts);
    CBPriority->addItems(captions.priorityTexts);

    connect(SpinComplete, &QSpinBox::valueChanged, CompBar, &QProgressBar::setValue);
    // Ticking the box sets 100 percent and today's date. Unticking changes neither, and reaching
    // 100 in the spin box does not tick it.
    connect(cbComplete, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            SpinComplete->setValue(100);
            CompDate->setDate(QDate::currentDate());
        }
    });
    connect(EdSubject, &QLineEdit::textChanged, this, [this] { aOk->setEnabled(!EdSubject->text().trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Setting an empty text on the still empty line edit emits no textChanged, so without this
    // line OK would be enabled for a to-do without a subject.
    aOk->setEnabled(false);
}

void TfmXEDialogCalAddToDo::fill(const TToDoItem &t, bool existing)
{
    m_existing = existing;
    EdSubject->setText(t.Subject);
    CreateDate->setDate(t.Creation.isValid() ? t.Creation.date() : QDate::currentDate());
    DueDate->setDate(t.DueDate.isValid() ? t.DueDate.date() : QDate::currentDate());
    Notes->setPlainText(t.Notes);
    SpinComplete->setValue(t.Completion);
    // valueChanged is silent when the value stays the same: a completion of 0 meets a spin box
    // already at 0, so the bar has to be set directly.
    CompBar->setValue(t.Completion);
    // A finished to-do triggers the toggled handler here, which puts 100 into the spin box and
    // today into CompDate. The stored completion date is therefore applied further down; set
    // earlier, it would be overwritten.
    cbComplete->setChecked(t.Complete);
    // Values outside a list move to its nearest end: with six symbols, 9 becomes 5 and -1 becomes
    // 0. std::clamp needs at least one entry in the list.
    ImagePicker->setCurrentIndex(std::clamp(t.Image, 0, ImagePicker->count() - 1));
    CBPriority->setCurrentIndex(std::clamp(t.Priority, 0, CBPriority->count() - 1));
    CBStatus->setCurrentIndex(std::clamp(t.Status, 0, CBStatus->count() - 1));
    EdResource->setText(t.Resource);
    if (t.CompletionDate.isValid())
        CompDate->setDate(t.CompletionDate.date());
    // The header uses the date in the control, not t.DueDate, so a to-do without a due date gets a
    // header for today. Later changes of the control do not rebuild it.
    const THeader h = ToDoHeader(existing, DueDate->date());
    setWindowTitle(h.caption);
    m_headerHtml = h.html;
    HeaderPicture->setPixmap(EditorHeaderPicture(HeaderPictureName(h.html)));
    HTMLStaticText1->setText(HeaderWithoutPicture(h.html));
}

void TfmXEDialogCalAddToDo::store(TToDoItem &t) const
{
    t.Subject = EdSubject->text().left(ToDoSubjectLength);
    t.Creation = QDateTime(CreateDate->date(), QTime(0, 0));
    t.DueDate = QDateTime(DueDate->date(), QTime(0, 0));
    t.Complete = cbComplete->isChecked();
    if (t.Complete)
        t.CompletionDate = CompDate->date().isValid() ? QDateTime(CompDate->date(), QTime(0, 0)) : QDateTime();
    t.Notes = Notes->toPlainText();
    t.Completion = SpinComplete->value();
    t.Image = ImagePicker->currentIndex();
    t.Priority = CBPriority->currentIndex();
    t.Status = CBStatus->currentIndex();
    t.Resource = EdResource->text();
}

void TfmXEDialogCalAddToDo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EdSubject->setFocus();
}

namespace {
bool runToDoEditor(TCalDM &dm, TToDoItem &todo, bool existing, QWidget *parent)
{
    TfmXEDialogCalAddToDo dialog(parent);
    fmXEDialogCalAddToDo = &dialog;
    dialog.fill(todo, existing);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Cleared before the result is looked at, so OK and cancel both leave no pointer to a dialog
    // that is about to go out of scope.
    fmXEDialogCalAddToDo = nullptr;
    if (!ok)
        return false;
    dialog.store(todo);
    StatesCal.NoAlarmWindow = false;
    // A negative result counts as failure and leaves Modified as it was.
    if (StoreToDo(dm, todo) < 0)
        return false;
    dm.Modified = true;
    return true;
}
} // namespace

bool AddToDoDialog(TCalDM &dm, const QString &subject, const QString &notes, QWidget *parent, QString *key)
{
    TToDoItem t;
    t.Image = 0;
    t.Creation = QDateTime(QDate::currentDate(), QTime(0, 0));
    t.DueDate = QDateTime(QDate::currentDate().addDays(StatesCal.ToDoDueDiff), QTime(0, 0));
    t.Subject = subject;
    t.Priority = 2;
    t.Status = 0;
    t.Notes = notes;
    const bool ok = runToDoEditor(dm, t, false, parent);
    // The editor worked on t by reference, so Key is read after the store. On cancel or failure
    // the caller's string is not touched.
    if (ok && key)
        *key = t.Key;
    return ok;
}

bool EditToDoDialog(TCalDM &dm, const QString &key, QWidget *parent)
{
    // A closed table and an unknown key both end as -1, and no dialog opens.
    const int row = dm.toDoOpen() ? dm.CDSToDo.findRow(QStringLiteral("KEY"), key) : -1;
    if (row < 0)
        return false;
    TToDoItem t = ReadToDo(dm, row);
    return runToDoEditor(dm, t, true, parent);
}
