/*
 * Gathers search criteria from a form, runs the search over all folders, a chosen one or the
 * selected one, and reports when nothing was found. "Starten" leads through cStartExecute, which
 * stores criteria() in m_search, to startFind, which chooses the scope and calls StartFind. The
 * event hook given to m_search lets clicks and timer ticks arrive in the middle of a search, so
 * handlers must expect to run while startFind is still on the stack. The enabled state of btnBreak
 * serves as the "search running" flag for updateActions and closeEvent.
 */
#include "store/TfmXEDialogSearchAdvanced.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/OnlineHelp.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "store/TfmXEDialogFolderSelect.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// NoInsert keeps Qt from adding typed text on Enter, so the drop-down list grows only through
// remember().
QComboBox *textCriterion(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Keeps a used text for as long as the window lives; nothing here writes it to disk. Empty texts
// and exact repeats are skipped, while "Rechnung" and "rechnung" become two entries.
void remember(QComboBox *box)
{
    const QString text = box->currentText();
    if (!text.isEmpty() && box->findText(text, Qt::MatchExactly) < 0)
        box->addItem(text);
}

} // namespace

TfmXEDialogSearchAdvanced::TfmXEDialogSearchAdvanced(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TfmXEDialogSearchAdvanced"));
    setWindowTitle(QStringLiteral("Erweiterte Suche"));
    auto *layout = new QVBoxLayout(this);
    auto *subtitle = new QLabel(QStringLiteral("Suchen mit umfangreichen unterschiedlichen Suchoptionen"), this);
    subtitle->setObjectName(QStringLiteral("lSubtitle"));
    layout->addWidget(subtitle);
    auto *grid = new QGridLayout;
    int row = 0;
    // Label and field share a row, and the counter moves on only after the second is placed. The
    // lambda holds row by reference, so calls can be mixed with widgets placed by hand.
    auto addRow = [&](const char *caption, QWidget *widget) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(widget, row++, 1);
    };
    addRow("Von:", cbFrom = textCriterion(this, "cbFrom"));
    addRow("An:", cbTo = textCriterion(this, "cbTo"));
    addRow("Betreff:", cbSubject = textCriterion(this, "cbSubject"));
    addRow("Text:", cbBody = textCriterion(this, "cbBody"));
    addRow("Kopfzeilen:", cbHeader = textCriterion(this, "cbHeader"));
    cbMarked = new QCheckBox(QStringLiteral("Die Nachricht ist markiert (Etikett)"), this);
    cbMarked->setObjectName(QStringLiteral("cbMarked"));
    cbAttach = new QCheckBox(QStringLiteral("Die Nachricht hat einen Anhang"), this);
    cbAttach->setObjectName(QStringLiteral("cbAttach"));
    cbUnRead = new QCheckBox(QStringLiteral("Die Nachricht ist ungelesen"), this);
    cbUnRead->setObjectName(QStringLiteral("cbUnRead"));
    for (QCheckBox *box : {cbMarked, cbAttach, cbUnRead})
        grid->addWidget(box, row++, 0, 1, 2);
    chkFrom = new QCheckBox(QStringLiteral("Vom:"), this);
    chkFrom->setObjectName(QStringLiteral("chkFrom"));
    DTP_From = new QDateEdit(QDate::currentDate(), this);
    DTP_From->setObjectName(QStringLiteral("DTP_From"));
    chkTo = new QCheckBox(QStringLiteral("Bis:"), this);
    chkTo->setObjectName(QStringLiteral("chkTo"));
    DTP_To = new QDateEdit(QDate::currentDate(), this);
    DTP_To->setObjectName(QStringLiteral("DTP_To"));
    for (QDateEdit *edit : {DTP_From, DTP_To})
        edit->setCalendarPopup(true);
    grid->addWidget(chkFrom, row, 0);
    grid->addWidget(DTP_From, row++, 1);
    grid->addWidget(chkTo, row, 0);
    grid->addWidget(DTP_To, row++, 1);
    cbHighlight = new QComboBox(this);
    cbHighlight->setObjectName(QStringLiteral("cbHighlight"));
    addRow("Etikettiert:", cbHighlight);
    auto *folderRow = new QHBoxLayout;
    cbFolder = new QComboBox(this);
    cbFolder->setObjectName(QStringLiteral("cbFolder"));
    // Index 0 carries no file name and stands for the whole tree; startFind treats only higher
    // indexes as a folder.
    cbFolder->addItem(QStringLiteral("Alle"));
    spFolder = new QPushButton(QStringLiteral("..."), this);
    spFolder->setObjectName(QStringLiteral("spFolder"));
    spFolder->setToolTip(QStringLiteral("Ordner auswählen"));
    folderRow->addWidget(cbFolder, 1);
    folderRow->addWidget(spFolder);
    grid->addWidget(new QLabel(QStringLiteral("In Ordner:"), this), row, 0);
    grid->addLayout(folderRow, row++, 1);
    cbFolderSelect = new QCheckBox(QStringLiteral("Im selektierten Ordner suchen"), this);
    cbFolderSelect->setObjectName(QStringLiteral("cbFolderSelect"));
    grid->addWidget(cbFolderSelect, row++, 0, 1, 2);
    layout->addLayout(grid);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setVisible(false);
    layout->addWidget(progress);
    auto *buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("Starten"), this);
    btnStart->setObjectName(QStringLiteral("cStart"));
    btnNewSearch = new QPushButton(QStringLiteral("Neue Suche"), this);
    btnNewSearch->setObjectName(QStringLiteral("cNewSearch"));
    btnBreak = new QPushButton(QStringLiteral("Anhalten"), this);
    btnBreak->setObjectName(QStringLiteral("cBreak"));
    // Must be off before the first updateActions(), which would otherwise take a search to be
    // running.
    btnBreak->setEnabled(false);
    btnHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btnHelp->setObjectName(QStringLiteral("cHelp"));
    for (QPushButton *b : {btnStart, btnNewSearch, btnBreak, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    // The bar shows activity, not progress: it climbs by 5 every 100 ms and falls from 95 back to
    // 0, one round in two seconds.
    connect(m_timer, &QTimer::timeout, this, [this] { progress->setValue((progress->value() + 5) % 100); });
    connect(btnStart, &QPushButton::clicked, this, &TfmXEDialogSearchAdvanced::cStartExecute);
    connect(btnNewSearch, &QPushButton::clicked, this, &TfmXEDialogSearchAdvanced::cNewSearchExecute);
    connect(btnBreak, &QPushButton::clicked, this, &TfmXEDialogSearchAdvanced::cBreakExecute);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(1020, this); });
    connect(spFolder, &QPushButton::clicked, this, [this] {
        // The plain pick: an encrypted folder is refused here and adds nothing (not the inbox instead).
        if (TTreeNode *node = PickFolder(QStringLiteral("Wählen Sie den Ordner aus:")).node)
            addFolder(node);
    });
    // Connected after all widgets exist, because updateActions() reads most of them. The folder
    // choices are left out, as they do not count as criteria.
    for (QComboBox *box : {cbFrom, cbTo, cbSubject, cbBody, cbHeader})
        connect(box, &QComboBox::editTextChanged, this, &TfmXEDialogSearchAdvanced::updateActions);
    for (QCheckBox *box : {cbMarked, cbAttach, cbUnRead, chkFrom, chkTo})
        connect(box, &QCheckBox::toggled, this, &TfmXEDialogSearchAdvanced::updateActions);
    connect(cbHighlight, &QComboBox::currentIndexChanged, this, &TfmXEDialogSearchAdvanced::updateActions);
    m_search.ProcessEvents = [] { QApplication::processEvents(); };
    fillLabels();
    updateActions();
    TranslateForm(this);
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogSearchAdvanced"));
}

TfmXEDialogSearchAdvanced::~TfmXEDialogSearchAdvanced() = default;

// Appends without clearing, so it is meant to run once. Without OptionsIni the list stays empty
// and its index stays -1, which criteria() turns into 0.
void TfmXEDialogSearchAdvanced::fillLabels()
{
    if (OptionsIni) {
        LoadMarkColors(*OptionsIni);
        for (int i = 0; i < 7; ++i) {
            // The label's colour as a square before its name.
            QPixmap square(16, 16);
            square.fill(Qt::transparent);
            QPainter painter(&square);
            // QRect includes both corner points, so this fills pixels 2 to 13, a 12 by 12 square
            // with a transparent margin of two pixels on each side.
            painter.fillRect(QRect(QPoint(2, 2), QPoint(13, 13)), QColor(States.MarkColor[size_t(i)]));
            // Painting has to end before the pixmap is handed to the icon.
            painter.end();
            cbHighlight->addItem(QIcon(square), States.MarkNames[size_t(i)]);
        }
        cbHighlight->addItem(QStringLiteral("(Alle)"));
    }
    cbHighlight->setCurrentIndex(0);
}

// "Starten" needs at least one criterion and no running search. The first label entry does not
// count as a criterion. startFind calls this by hand, since switching btnBreak triggers none of
// the connected signals.
void TfmXEDialogSearchAdvanced::updateActions()
{
    bool any = cbMarked->isChecked() || cbAttach->isChecked() || cbUnRead->isChecked() || chkFrom->isChecked()
            || chkTo->isChecked() || cbHighlight->currentIndex() > 0;
    for (QComboBox *box : {cbFrom, cbTo, cbSubject, cbBody, cbHeader})
        any = any || !box->currentText().isEmpty();
    btnStart->setEnabled(any && !btnBreak->isEnabled());
}

TSearchCriteria TfmXEDialogSearchAdvanced::criteria() const
{
    TSearchCriteria c;
    c.From = cbFrom->currentText();
    c.To = cbTo->currentText();
    c.Subject = cbSubject->currentText();
    c.Body = cbBody->currentText();
    c.Header = cbHeader->currentText();
    // The last entry is "(Alle)", whatever the number of label names.
    const int label = cbHighlight->currentIndex();
    // With seven labels the list has eight entries: index 7 gives LabelAll, index 3 gives 3. In an
    // empty list both the index and count() - 1 are -1, and the test for > 0 keeps that from
    // counting as "(Alle)"; qMax then makes it 0.
    c.Label = label > 0 && label == cbHighlight->count() - 1 ? TSearchCriteria::LabelAll : qMax(label, 0);
    // Needs c.Label, so it has to follow the line above.
    c.StatusCriterion = TSearchCriteria::statusOf(cbUnRead->isChecked(), cbMarked->isChecked(), cbAttach->isChecked(), c.Label);
    c.DateFromOn = chkFrom->isChecked();
    c.DateToOn = chkTo->isChecked();
    // The date fields hold a day even when unused, so the two flags above tell whether it applies.
    // Both days are passed as midnight, 0:00.
    c.DateFrom = QDateTime(DTP_From->date(), QTime(0, 0));
    c.DateTo = QDateTime(DTP_To->date(), QTime(0, 0));
    return c;
}

void TfmXEDialogSearchAdvanced::cStartExecute()
{
    TTreeNode *selected = FolderTree ? FolderTree->selected() : nullptr;
    // Refused before anything is switched on, so this early return has nothing to undo. The
    // selected folder matters only when the box to search in it is ticked.
    if (cbFolderSelect->isChecked() && selected && OrdnerDataOf(selected) && OrdnerDataOf(selected)->NotSaved) {
        Services().messageBox(ResText(QStringLiteral("Dieser Ordner ist ein temporärer Suchordner.\\nBitte wählen Sie einen anderen Ordner")),
                              MsgKind::Custom, mbOK, 0, this);
        return;
    }
    progress->setValue(0);
    progress->setVisible(true);
    m_timer->start();
    for (QComboBox *box : {cbFrom, cbTo, cbSubject, cbBody, cbHeader})
        remember(box);
    m_search.Criteria = criteria();
    // A node left from the previous search would be taken below as a result of this one.
    m_search.ResultNode = nullptr;
    startFind();
    if (m_search.ResultNode) {
        raise();
        m_search.ResultNode->makeVisible();
    } else {
        Services().messageBox(ResText(QStringLiteral("Erweiterte Suche\\nKeine Nachrichten gefunden")), MsgKind::Custom, mbOK,
                              0, this);
    }
    progress->setValue(100);
    progress->setVisible(false);
    m_timer->stop();
}

// Everything switched before StartFind is put back after it, so a new early return in between
// would leave the wait cursor, the buttons or the highlighting in the wrong state.
void TfmXEDialogSearchAdvanced::startFind()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Has to precede updateActions(), which disables "Starten" because of it; otherwise a click
    // handled during the search could start a second one inside the first.
    btnBreak->setEnabled(true);
    btnNewSearch->setEnabled(false);
    updateActions();
    // The user's setting is saved rather than assumed, since the highlighting may already have
    // been off.
    const bool highlight = States.ListViewHighLight;
    States.ListViewHighLight = false;
    TTreeNode *scope = nullptr;
    bool any = true;
    // The tick box outranks the folder list. If it is ticked but no folder is selected, the list
    // decides.
    if (cbFolderSelect->isChecked() && FolderTree && FolderTree->selected()) {
        scope = FolderTree->selected();
    } else if (cbFolder->currentIndex() > 0) {
        // The entry stores a file name, not a node pointer, so a folder removed since it was
        // picked leads to a failed lookup and not to a dangling pointer.
        scope = FolderTree ? FindNodeByFileName(FolderTree, cbFolder->currentData().toString(), false) : nullptr;
        any = scope != nullptr; // a folder gone from the tree is simply not searched
    }
    // A null scope is also what "Alle" passes, so without this test a vanished folder would turn
    // into a search of the whole tree.
    if (any)
        m_search.StartFind(scope);
    btnBreak->setEnabled(false);
    btnNewSearch->setEnabled(true);
    updateActions();
    ShowStatusText(0, windowTitle() + QLatin1Char(' ') + ResText(QStringLiteral(" beendet")), false);
    States.ListViewHighLight = highlight;
    QApplication::restoreOverrideCursor();
}

// The texts are remembered before they are cleared, so they can be picked again from the lists.
// Each cleared field runs updateActions() through its signal.
void TfmXEDialogSearchAdvanced::cNewSearchExecute()
{
    for (QComboBox *box : {cbFrom, cbTo, cbSubject, cbBody, cbHeader}) {
        remember(box);
        box->setEditText(QString());
    }
    cbHighlight->setCurrentIndex(0);
    if (isVisible())
        cbFrom->setFocus();
    cbMarked->setChecked(false);
    cbAttach->setChecked(false);
}

// Only leaves a request; the search ends when it notices the flag, and startFind resets the
// buttons after StartFind returns.
void TfmXEDialogSearchAdvanced::cBreakExecute()
{
    m_search.StopRequested = true;
    progress->setVisible(false);
}

void TfmXEDialogSearchAdvanced::addFolder(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return;
    if (data->bEnCrypted) {
        Services().messageBox(ResText(QStringLiteral("Verschlüsselte Ordner können für diese Operation nicht genutzt werden.")),
                              MsgKind::Custom, mbOK, 0, this);
        return;
    }
    // Unticked because the box would override the folder about to be added.
    cbFolderSelect->setChecked(false);
    cbFolder->addItem(node->text(), data->sFileName);
    cbFolder->setCurrentIndex(cbFolder->count() - 1);
}

// During a search the first attempt to close only requests the stop. The window has to stay, since
// startFind is still working with its members, and the user closes it again once the search has
// ended.
void TfmXEDialogSearchAdvanced::closeEvent(QCloseEvent *event)
{
    m_search.StopRequested = true;
    if (btnBreak->isEnabled())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

// A plain QWidget has no default button, so Enter is mapped to "Starten" here. It beeps when that
// button is disabled, whether for lack of criteria or because a search is running.
void TfmXEDialogSearchAdvanced::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (btnStart->isEnabled())
            cStartExecute();
        else
            QApplication::beep();
        return;
    }
    QWidget::keyPressEvent(event);
}
