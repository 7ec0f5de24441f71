/*
 * Builds the notes page: a tree of notes beside or above a rich text editor, with the tag field,
 * format menu, actions and context menus around them. The tree is the only list of notes; an item
 * carries a raw pointer to its TNoteData, which the page owns. m_open is the note whose text
 * stands in the editor. Moving to another row saves it through saveNote and then loads the new one
 * through showNote. Code that changes the current row itself raises m_showing first, so that this
 * step is skipped. The actions must exist before updateActions runs, and ShowNotes creates the
 * page and loads the list on first use.
 */
#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/CalendarPrint.h"

#include "calendar/notes/NotesPageLogic.h"
#include "core/OnlineHelp.h"
#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QActionGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The one page in use. The constructor sets it and the destructor clears it if it still points to
// that page, so ShowNotes can build a new one after a page has been destroyed.
TfmMainNotes8 *fmMainNotes8 = nullptr;

namespace {

// Both roles are stored in column 0: NoteRole holds the TNoteData pointer as void *, PartRole the
// text that the delegate draws as the second line.
constexpr int NoteRole = Qt::UserRole + 1;
constexpr int PartRole = Qt::UserRole + 2;

// The second, grey line under a note's caption in the layout with the list on the left.
class TNoteLineDelegate : public QStyledItemDelegate
{
public:
    // Keeps a pointer to the page's m_detailView, not a copy, so a change of layout takes effect
    // at the next layout and paint without a new delegate. The bool must outlive the delegate.
    explicit TNoteLineDelegate(bool *detail, QObject *parent) : QStyledItemDelegate(parent), m_detail(detail) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // 58 pixels make room for two lines, 21 for one. The tree uses uniform row heights, so the
        // rows must share one height within a layout, and SetDetailView has to lay them out again
        // after a switch.
        s.setHeight(*m_detail ? 58 : 21);
        return s;
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only column 0 of the layout with the list on the left has two lines; the date column and
        // the whole other layout are drawn the standard way.
        if (!*m_detail || index.column() != 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString caption = opt.text;
        // With the text emptied the style draws only the background, selection and focus. The
        // caption is then drawn by hand, otherwise it would appear twice, once centred over the
        // full row height.
        opt.text.clear();
        const QWidget *view = opt.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, view);
        const bool selected = opt.state & QStyle::State_Selected;
        p->save();
        p->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // In a row 58 high that starts at y 0 the caption takes y 4 to 33, and the grey line below
        // takes y 36 to 55 (bottom is 57, less 21, height 20), so the two never overlap.
        const QRect top = option.rect.adjusted(4, 4, -4, -24);
        p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, opt.fontMetrics.elidedText(caption, Qt::ElideRight, top.width()));
        p->restore();
        p->save();
        p->setPen(QColor(102, 102, 102));
        const QRect line(option.rect.left() + 21, option.rect.bottom() - 21, option.rect.width() - 24, 20);
        // simplified() turns line breaks and runs of blanks into single spaces, so that the
        // preview stays on its one line.
        const QString part = index.data(PartRole).toString().simplified();
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, option.fontMetrics.elidedText(part, Qt::ElideRight, line.width()));
        p->restore();
    }

private:
    bool *m_detail;
};

QString columnsIni()
{
    return GetMailFilePath(QStringLiteral("Columns7.ini"));
}

} // namespace

// Builds the widgets first, then the actions, then the layout, and connects the signals last. The
// order matters: SetDetailView calls updateActions, which looks up actions by name and reads the
// editor, and filling the widgets here must not yet trigger the handlers.
TfmMainNotes8::TfmMainNotes8(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmMainNotes8"));
    fmMainNotes8 = this;
    PanelLeft = new QWidget(this);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto *left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(2, 2, 2, 2);
    MonthCalendar1 = new QCalendarWidget(PanelLeft);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setLocale(LanguageIndex == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                 : QLocale(QLocale::German, QLocale::Germany));
    MonthCalendar1->setSelectedDate(QDate::currentDate());
    left->addWidget(MonthCalendar1);
    left->addWidget(new QLabel(QStringLiteral("Stichworte"), PanelLeft));
    LETags = new QLineEdit(PanelLeft);
    LETags->setObjectName(QStringLiteral("LETags"));
    left->addWidget(LETags);
    left->addStretch();

    SplitterNotes = new QSplitter(Qt::Horizontal, this);
    SplitterNotes->setObjectName(QStringLiteral("SplitterNotes"));
    PanelLeftNotes = new QWidget(SplitterNotes);
    PanelLeftNotes->setObjectName(QStringLiteral("PanelLeftNotes"));
    auto *listColumn = new QVBoxLayout(PanelLeftNotes);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    EditBtnSearch = new QLineEdit(PanelLeftNotes);
    EditBtnSearch->setObjectName(QStringLiteral("EditBtnSearch"));
    EditBtnSearch->setToolTip(QStringLiteral("Suche im aktueller Nachricht und Nachrichtenliste"));
    BtnSearch = new QToolButton(PanelLeftNotes);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setText(QStringLiteral("Suchen"));
    BtnSearch->setToolTip(QStringLiteral("Suchen"));
    search->addWidget(EditBtnSearch, 1);
    search->addWidget(BtnSearch);
    listColumn->addLayout(search);
    LVNotes = new QTreeWidget(PanelLeftNotes);
    LVNotes->setObjectName(QStringLiteral("LVNotes"));
    LVNotes->setRootIsDecorated(false);
    LVNotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVNotes->setUniformRowHeights(true);
    // Only the address of m_detailView is taken here; its value is read from the options further
    // down, before SetDetailView lays out the rows.
    LVNotes->setItemDelegate(new TNoteLineDelegate(&m_detailView, LVNotes));
    LVNotes->header()->setSectionsClickable(true);
    listColumn->addWidget(LVNotes, 1);
    auto *editorPanel = new QWidget(SplitterNotes);
    auto *editorColumn = new QVBoxLayout(editorPanel);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    eTitle = new QLineEdit(editorPanel);
    eTitle->setObjectName(QStringLiteral("eTitle"));
    eTitle->setPlaceholderText(QStringLiteral("Unbenannt"));
    QFont big = eTitle->font();
    big.setPointSize(big.pointSize() + 4);
    eTitle->setFont(big);
    editorColumn->addWidget(eTitle);
    // The editor has to exist before buildFormatBar, which adds the shortcut actions to it. That
    // method also creates AdvDockPanel1, so the bar can enter the layout only afterwards.
    RENotes = new TNoteEditor(editorPanel);
    RENotes->setObjectName(QStringLiteral("RENotes"));
    buildFormatBar(editorPanel);
    editorColumn->addWidget(AdvDockPanel1);
    editorColumn->addWidget(RENotes, 1);
    SplitterNotes->addWidget(PanelLeftNotes);
    SplitterNotes->addWidget(editorPanel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(PanelLeft);
    row->addWidget(SplitterNotes, 1);

    buildActions();
    // Without an options file the list stands on the left. This only reads the setting; it is
    // written when the person uses the aNotesDetailView action.
    m_detailView = OptionsIni ? OptionsIni->readBool(CurrentUser, QStringLiteral("NotesDetailView"), true) : true;
    SetDetailView(m_detailView);

    // The central step between notes. The note being left is saved while the editor still holds
    // its text, then the new one is loaded over it. The save happens only if the previous row is
    // the open note, because saveNote takes its content from the editor and would otherwise put
    // one note's text into another.
    connect(LVNotes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
        if (m_showing)
            return;
        if (previous && noteOf(previous) == m_open && m_open)
            saveNote(m_open);
        if (current)
            showNote(noteOf(current));
        updateActions();
    });
    connect(LVNotes, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showPosition(item); });
    connect(LVNotes, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    connect(LVNotes->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    // textEdited comes from typing only, not from setText, so loading a note's title does not
    // count as a change.
    connect(eTitle, &QLineEdit::textEdited, this, [this] { m_titleChanged = true; });
    connect(eTitle, &QLineEdit::returnPressed, this, [this] { RENotes->setFocus(); });
    connect(RENotes, &QTextEdit::textChanged, this, [this] { updateActions(); });
    connect(EditBtnSearch, &QLineEdit::returnPressed, this, [this] { Search(EditBtnSearch->text()); });
    connect(BtnSearch, &QToolButton::clicked, this, [this] { Search(EditBtnSearch->text()); });
    // Brings the typed tags into their limited form when the field is left. Six tags "a;b;c;d;e;f"
    // come back as five, shown as "a; b; c; d; e". The tags are stored with the note by the next
    // saveNote, not here.
    connect(LETags, &QLineEdit::editingFinished, this, [this] {
        const QStringList tags = LimitNoteTags(LETags->text());
        if (JoinNoteTags(tags) != LETags->text())
            LETags->setText(tags.join(QStringLiteral("; ")));
        m_titleChanged = true;
    });
    updateActions();
}

// The tree items hold plain pointers and do not free the notes, so they are deleted here. The tree
// itself is a child widget and still exists at this point, which is why notes() can be asked.
TfmMainNotes8::~TfmMainNotes8()
{
    for (TNoteData *n : notes())
        delete n;
    if (fmMainNotes8 == this)
        fmMainNotes8 = nullptr;
}

// Returns the action of that name, creating it only the first time, and lists it on the given
// ribbon page. m_ribbon must be filled before. A page name that matches none, such as the empty
// one used for the save formats, leaves the action reachable through m_actions alone.
QAction *TfmMainNotes8::addAction(const QString &name, const QString &caption, const QString &page)
{
    QAction *a = m_actions.value(name);
    if (!a) {
        a = new QAction(caption, this);
        a->setObjectName(name);
        m_actions.insert(name, a);
    }
    for (TRibbonPage &p : m_ribbon)
        if (p.name == page)
            p.actions << a;
    return a;
}

void TfmMainNotes8::buildFormatBar(QWidget *parent)
{
    // One button "Format" with the commands in its menu: it fits beside the narrowest editor, and the
    // keys (Ctrl+B, Ctrl+I, Ctrl+U) work in the editor itself.
    AdvDockPanel1 = new QToolBar(parent);
    AdvDockPanel1->setObjectName(QStringLiteral("AdvDockPanel1"));
    AdvDockPanel1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(AdvDockPanel1);
    menu->setObjectName(QStringLiteral("NotesFormatMenu"));
    QAction *format = AdvDockPanel1->addAction(QStringLiteral("Format"));
    format->setObjectName(QStringLiteral("aNotesFormat"));
    format->setToolTip(QStringLiteral("Format"));
    format->setMenu(menu);
    if (auto *button = qobject_cast<QToolButton *>(AdvDockPanel1->widgetForAction(format)))
        button->setPopupMode(QToolButton::InstantPopup);
    // Applies one change of character format. The format starts empty and receives only the
    // changed property, so merging bold leaves an existing italic or colour as it was. Without a
    // selection the word under the cursor is formatted; the selecting is done on a copy of the
    // cursor, so the visible cursor stays where it is. Merging into the current format also makes
    // the text typed next follow the change.
    const auto apply = [this](const std::function<void(QTextCharFormat &)> &change) {
        QTextCharFormat charFormat;
        change(charFormat);
        QTextCursor cursor = RENotes->textCursor();
        if (!cursor.hasSelection())
            cursor.select(QTextCursor::WordUnderCursor);
        cursor.mergeCharFormat(charFormat);
        RENotes->mergeCurrentCharFormat(charFormat);
        RENotes->setFocus();
    };
    QAction *font = menu->addAction(QStringLiteral("Schriftart..."));
    font->setObjectName(QStringLiteral("aNotesFont"));
    connect(font, &QAction::triggered, this, [this, apply] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, RENotes->currentFont(), this, QStringLiteral("Schriftart"));
        // Only the properties set explicitly in the chosen font are taken over, so the others keep
        // the values they have in the text.
        if (ok)
            apply([&](QTextCharFormat &f) { f.setFont(chosen, QTextCharFormat::FontPropertiesSpecifiedOnly); });
    });
    menu->addSeparator();
    // Makes a checkable menu entry that is also an action of the editor. The shortcut context
    // limits the key to the widgets holding the action and their children, so Ctrl+B does nothing
    // while the title has the focus. An empty key gives an entry without a shortcut.
    const auto toggle = [this, menu](const char *name, const QString &caption, const QKeySequence &key) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        RENotes->addAction(a);
        return a;
    };
    QAction *bold = toggle("aNotesBold", QStringLiteral("Fett"), QKeySequence::Bold);
    QAction *italic = toggle("aNotesItalic", QStringLiteral("Kursiv"), QKeySequence::Italic);
    QAction *underline = toggle("aNotesUnderline", QStringLiteral("Unterstrichen"), QKeySequence::Underline);
    // These handlers hang on triggered, not on toggled: setChecked emits only the latter, so the
    // menu can adjust its check marks when it opens without formatting any text.
    connect(bold, &QAction::triggered, this,
            [apply](bool on) { apply([&](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }); });
    connect(italic, &QAction::triggered, this, [apply](bool on) { apply([&](QTextCharFormat &f) { f.setFontItalic(on); }); });
    connect(underline, &QAction::triggered, this,
            [apply](bool on) { apply([&](QTextCharFormat &f) { f.setFontUnderline(on); }); });
    menu->addSeparator();
    // An action group is exclusive by default, so checking one alignment unchecks the other three.
    auto *alignments = new QActionGroup(AdvDockPanel1);
    const std::pair<const char *, std::pair<QString, Qt::Alignment>> aligns[] = {
        {"aNotesAlignLeft", {QStringLiteral("Linksbündig"), Qt::AlignLeft}},
        {"aNotesAlignCenter", {QStringLiteral("Zentriert"), Qt::AlignHCenter}},
        {"aNotesAlignRight", {QStringLiteral("Rechtsbündig"), Qt::AlignRight}},
        {"aNotesAlignJustify", {QStringLiteral("Blocksatz"), Qt::AlignJustify}}};
    for (const auto &[name, caption] : aligns) {
        QAction *a = toggle(name, caption.first, {});
        alignments->addAction(a);
        const Qt::Alignment alignment = caption.second;
        connect(a, &QAction::triggered, this, [this, alignment] {
            RENotes->setAlignment(alignment);
            RENotes->setFocus();
        });
    }
    menu->addSeparator();
    QAction *bullets = toggle("aNotesBullets", QStringLiteral("Aufzählung"), {});
    connect(bullets, &QAction::triggered, this, [this](bool on) {
        QTextCursor cursor = RENotes->textCursor();
        if (on) {
            cursor.createList(QTextListFormat::ListDisc);
        } else if (QTextList *list = cursor.currentList()) {
            // Taking the block out of its list leaves the list's indentation on it. The block
            // format is therefore read after the removal and its indent set to 0, which brings the
            // line back to the margin.
            list->remove(cursor.block());
            QTextBlockFormat plain = cursor.blockFormat();
            plain.setIndent(0);
            cursor.setBlockFormat(plain);
        }
        RENotes->setFocus();
    });
    // The menu shows the format where the cursor stands.
    connect(menu, &QMenu::aboutToShow, this, [this, bold, italic, underline, alignments, bullets] {
        const QTextCharFormat f = RENotes->currentCharFormat();
        bold->setChecked(f.fontWeight() >= QFont::Bold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
        const Qt::Alignment a = RENotes->alignment();
        // The index follows the order in which the entries were added to the group: left 0,
        // centred 1, right 2, justified 3. Centred text has the AlignHCenter bit and gives 1; text
        // with none of the three bits tested falls to 0, left.
        const int index = a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : a & Qt::AlignJustify ? 3 : 0;
        alignments->actions().at(index)->setChecked(true);
        bullets->setChecked(RENotes->textCursor().currentList() != nullptr);
    });
    // While the title line has the focus the bar is hidden.
    connect(qApp, &QApplication::focusChanged, AdvDockPanel1, [this](QWidget *, QWidget *now) {
        if (now == eTitle || now == RENotes || (now && RENotes->isAncestorOf(now)))
            AdvDockPanel1->setVisible(now != eTitle);
    });
}

// Creates the actions, spreads them over the ribbon pages, and then builds the main menu and the
// list's context menu from the same objects, so enabling or disabling one in updateActions shows
// in those places at once. The pages must be set up first, because addAction searches them, and
// the menus last, because they fetch the actions by name.
void TfmMainNotes8::buildActions()
{
    m_ribbon = {{QStringLiteral("PageFile"), QStringLiteral("Datei"), {}},
                {QStringLiteral("PageStart"), QStringLiteral("Start"), {}},
                {QStringLiteral("PageNote"), QStringLiteral("Notiz"), {}},
                {QStringLiteral("PageView"), QStringLiteral("Ansicht"), {}},
                {QStringLiteral("PageExtra"), QStringLiteral("Extra"), {}}};
    const QString file = QStringLiteral("PageFile"), start = QStringLiteral("PageStart"), note = QStringLiteral("PageNote"),
                  view = QStringLiteral("PageView"), extra = QStringLiteral("PageExtra");
    connect(addAction(QStringLiteral("aNotesNew"), QStringLiteral("Neue Notiz"), start), &QAction::triggered, this, [this] { aNotesNewExecute(); });
    connect(addAction(QStringLiteral("aNotesProperty"), QStringLiteral("Notiz bearbeiten"), start), &QAction::triggered, this,
            [this] { RENotes->setFocus(); });
    connect(addAction(QStringLiteral("aNotesDelete"), QStringLiteral("Notiz löschen"), start), &QAction::triggered, this,
            [this] { aNotesDeleteExecute(); });
    QAction *save = addAction(QStringLiteral("aNotesSave"), QStringLiteral("Speichern"), start);
    save->setToolTip(QStringLiteral("Notiz speichern"));
    connect(save, &QAction::triggered, this, [this] { aNotesSaveExecute(); });
    QAction *mail = addAction(QStringLiteral("aNote2Message"), QStringLiteral("Nachricht erstellen"), note);
    mail->setToolTip(QStringLiteral("Nachricht aus Notiz erstellen"));
    connect(mail, &QAction::triggered, this, [this] { aNote2MessageExecute(); });
    connect(addAction(QStringLiteral("aNotesPrint"), QStringLiteral("Drucken"), note), &QAction::triggered, this, [this] {
        PrintCalendarDocument(this, *RENotes->document(), false);
    });
    const char *const formats[] = {"aNotesSaveText", "aNotesSaveRTE", "aNotesSaveHtml", "aNotesSaveRTF", "aNotesSavePDF"};
    const char *const captions[] = {"reiner Text (TXT)", "RTE Format", "HTML Format", "Richtext Format (RTF)", "PDF Format"};
    // The ribbon offers the formats as one choice "Speichern als ..." with its own short names; the
    // actions with their longer names are the main menu's.
    const char *const ribbonItems[] = {"reiner Text", "RTE Format", "HTML Format", "RTF Format", "PDF Format"};
    auto *saveAsChoice = new QMenu(this);
    saveAsChoice->setObjectName(QStringLiteral("SaveAsRibbonMenu"));
    // The loop index plus one is the format number that SaveAs switches on: index 0 is text (1),
    // index 4 is PDF (5). The three arrays must therefore keep the same order.
    for (int i = 0; i < 5; ++i) {
        QAction *a = addAction(QString::fromLatin1(formats[i]), QString::fromUtf8(captions[i]), {});
        connect(a, &QAction::triggered, this, [this, format = i + 1] { aNotesSaveAsExecute(format); });
        QAction *item = saveAsChoice->addAction(QString::fromUtf8(ribbonItems[i]));
        // The ribbon entry is a separate action because of its shorter name. It passes its click
        // on to the real action and follows that one's enabled state, so updateActions needs to
        // handle only the latter.
        connect(item, &QAction::triggered, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, item, &QAction::setEnabled);
    }
    QAction *saveAsGroup = addAction(QStringLiteral("SaveAsRibbonRG"), QStringLiteral("Speichern als ..."), file);
    saveAsGroup->setMenu(saveAsChoice);
    QAction *open = addAction(QStringLiteral("aNotesOpen"), QStringLiteral("Datei Öffnen"), file);
    open->setToolTip(QStringLiteral("Datei öffnen"));
    connect(open, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Datei Öffnen"), States.PathInsertText,
                                                          QStringLiteral("Text Dateien (*.txt);;RTE Dateien (*.rte);;All Dateien (*)"));
        if (!path.isEmpty())
            aNotesOpenFile(path);
    });
    QAction *detail = addAction(QStringLiteral("aNotesDetailView"), QStringLiteral("Notizen-Liste links"), view);
    detail->setCheckable(true);
    // Only a click by the person stores the choice. updateActions also sets the check mark, but
    // setChecked does not emit triggered, so there is no loop.
    connect(detail, &QAction::triggered, this, [this](bool on) {
        SetDetailView(on);
        if (OptionsIni) {
            OptionsIni->writeBool(CurrentUser, QStringLiteral("NotesDetailView"), on);
            OptionsIni->updateFile();
        }
    });
    connect(addAction(QStringLiteral("aPreviewHelpFAQ"), QStringLiteral("FAQ"), extra), &QAction::triggered, this, [] {
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 650, 653);
    });
    connect(addAction(QStringLiteral("aHelp"), QStringLiteral("Hilfe Online"), extra), &QAction::triggered, this,
            [this] { ShowHelpTopic(HelpContext, this); });

    PMMainMenu = new QMenu(this);
    PMMainMenu->setObjectName(QStringLiteral("PMMainMenu"));
    for (const char *n : {"aNotesNew", "aNotesSave", "aNotesDelete", "aNotesPrint", "aNote2Message", "aNotesOpen"})
        PMMainMenu->addAction(m_actions.value(QString::fromLatin1(n)));
    QMenu *saveAs = PMMainMenu->addMenu(QStringLiteral("Speichern als ..."));
    for (const char *n : formats)
        saveAs->addAction(m_actions.value(QString::fromLatin1(n)));
    // With this policy the context menu consists of the list's own actions, in the order they are
    // added below. The submenu joins them through its menuAction.
    LVNotes->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *n : {"aNotesNew", "aNotesProperty", "aNotesDelete", "aNotesSave"})
        LVNotes->addAction(m_actions.value(QString::fromLatin1(n)));
    LVNotes->addAction(saveAs->menuAction());
    for (const char *n : {"aNotesPrint", "aNote2Message"})
        LVNotes->addAction(m_actions.value(QString::fromLatin1(n)));
}

// Sets what can be used from the selection, the open note and the editor's text. It runs at each
// change of the text as well, so it should stay cheap.
void TfmMainNotes8::updateActions()
{
    const bool selected = !LVNotes->selectedItems().isEmpty();
    action(QStringLiteral("aNotesProperty"))->setEnabled(selected);
    action(QStringLiteral("aNotesDelete"))->setEnabled(selected);
    // Saving by command needs some text in the editor. The automatic save on moving to another
    // note has no such condition.
    action(QStringLiteral("aNotesSave"))->setEnabled(selected && !RENotes->toPlainText().isEmpty());
    action(QStringLiteral("aNote2Message"))->setEnabled(selected);
    // "Speichern als ..." writes the open note: without one there is nothing to write.
    for (const char *n : {"aNotesSaveText", "aNotesSaveRTE", "aNotesSaveHtml", "aNotesSaveRTF", "aNotesSavePDF"})
        action(QString::fromLatin1(n))->setEnabled(selected && m_open);
    action(QStringLiteral("aNotesDetailView"))->setChecked(m_detailView);
}

// The notes in the order of the rows on screen. The list is a copy but the pointers are not, so
// the notes still belong to the page.
QList<TNoteData *> TfmMainNotes8::notes() const
{
    QList<TNoteData *> out;
    for (int i = 0; i < LVNotes->topLevelItemCount(); ++i)
        if (TNoteData *n = noteOf(LVNotes->topLevelItem(i)))
            out << n;
    return out;
}

TNoteData *TfmMainNotes8::noteOf(QTreeWidgetItem *item) const
{
    return item ? static_cast<TNoteData *>(item->data(0, NoteRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *TfmMainNotes8::itemOf(const TNoteData *note) const
{
    for (int i = 0; i < LVNotes->topLevelItemCount(); ++i)
        if (noteOf(LVNotes->topLevelItem(i)) == note)
            return LVNotes->topLevelItem(i);
    return nullptr;
}

// Writes the note's values into its row and must be called after they change, since the row holds
// texts and not a live view. The list on the left has two columns, so tags and creation date are
// blanked there; SetDetailView refreshes the rows to fill them again.
void TfmMainNotes8::refreshItem(QTreeWidgetItem *item)
{
    const TNoteData *n = noteOf(item);
    if (!n)
        return;
    // Dates as the mail list gives them ("Heute 09:12", "Mo 14.12", "01.10.2026").
    const QString date = FormatMailDate(n->Changed);
    item->setText(0, NoteCaption(*n));
    item->setData(0, PartRole, n->NotesPart);
    item->setText(1, date);
    if (!m_detailView) {
        item->setText(2, n->Tags);
        item->setText(3, FormatMailDate(n->Created));
    } else {
        item->setText(2, QString());
        item->setText(3, QString());
    }
}

// Adds a row at the end and ties the note to it. From here on the page frees the note, in
// aNotesDeleteExecute or in the destructor.
QTreeWidgetItem *TfmMainNotes8::appendItem(TNoteData *note)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, NoteRole, QVariant::fromValue(static_cast<void *>(note)));
    LVNotes->addTopLevelItem(item);
    refreshItem(item);
    return item;
}

void TfmMainNotes8::buildColumns()
{
    Platform::IniFile ini(columnsIni());
    // A date ("16.12.2026 16:43") is read whole at the first width.
    const int margin = LVNotes->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LVNotes) + 1;
    // The width is the measured date plus the cell margins and 8 pixels to spare, but at least
    // 100. A text of 110 with a margin of 3 gives 124; one of 80 would give 94 and is raised to
    // 100. A stored width takes precedence over it.
    const int date = std::max(100, LVNotes->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 2 * margin + 8);
    // The two layouts keep their widths in different sections of the file, so a width set in one
    // does not disturb the other.
    if (m_detailView) {
        LVNotes->setColumnCount(2);
        LVNotes->setHeaderLabels({QStringLiteral("Notiz"), QStringLiteral("Datum")});
        LVNotes->setColumnWidth(0, ini.readInteger(QStringLiteral("ColumnsNotes"), QStringLiteral("col0"), 276));
        LVNotes->setColumnWidth(1, ini.readInteger(QStringLiteral("ColumnsNotes"), QStringLiteral("col1"), date));
    } else {
        LVNotes->setColumnCount(4);
        LVNotes->setHeaderLabels({QStringLiteral("Notiz"), QStringLiteral("Datum"), QStringLiteral("Stichworte"),
                                  QStringLiteral("Gesendet")});
        const int defaults[] = {276, date, 175, date};
        for (int c = 0; c < 4; ++c)
            LVNotes->setColumnWidth(c, ini.readInteger(QStringLiteral("MainDetailView"), QStringLiteral("col%1").arg(c), defaults[c]));
    }
}

// Switches between the list on the left and the list above. m_detailView is set first, because
// buildColumns, refreshItem, the delegate and updateActions all read it.
void TfmMainNotes8::SetDetailView(bool listLeft)
{
    m_detailView = listLeft;
    SplitterNotes->setOrientation(listLeft ? Qt::Horizontal : Qt::Vertical);
    if (listLeft) {
        int width = OptionsIni ? OptionsIni->readInteger(CurrentUser, QStringLiteral("SplitterNotesWidth"), 380) : 380;
        if (width < 100)
            width = 380;
        // Stored widths below 100 are replaced by 380, and the editor gets the rest but at least
        // 200. A splitter 1000 wide is divided into 380 and 620; at 300 the rest would be -80, so
        // 200 is asked for and QSplitter fits both into the space.
        SplitterNotes->setSizes({width, std::max(200, SplitterNotes->width() - width)});
    } else {
        // A stored height is honoured within the page; 140 pixels without one.
        int height = OptionsIni ? OptionsIni->readInteger(CurrentUser, QStringLiteral("SplitterNotesHeight"), 140) : 140;
        if (height < 60)
            height = 140;
        SplitterNotes->setSizes({height, std::max(200, SplitterNotes->height() - height)});
    }
    buildColumns();
    for (int i = 0; i < LVNotes->topLevelItemCount(); ++i)
        refreshItem(LVNotes->topLevelItem(i));
    // The row height differs between the layouts, and the rows have to be measured again for it to
    // show.
    LVNotes->doItemsLayout();
    updateActions();
}

// Fills the tree from the store. It appends without clearing, so a second call would show the
// notes twice; ShowNotes asks listLoaded() first.
void TfmMainNotes8::LoadList()
{
    QList<TNoteData *> loaded;
    EnsureNotesIndex();
    LoadNotes(loaded);
    for (TNoteData *n : loaded)
        appendItem(n);
    m_loaded = true;
    // SortByColumn sorts by this flag and then turns it round. The list therefore opens with the
    // latest change on top, and the first click on a header sorts ascending.
    m_descending = true;
    SortByColumn(1);
    m_open = nullptr;
}

// Sorts by rebuilding the rows; the notes themselves live on. One direction flag serves all
// columns and flips with each call, so clicking a second column continues the alternation instead
// of starting afresh.
void TfmMainNotes8::SortByColumn(int column)
{
    QList<TNoteData *> list = notes();
    SortNotes(list, column, m_descending);
    m_descending = !m_descending;
    // Removing and adding rows changes the current one. Without the flag that would save the open
    // note and load others; with it the editor keeps its text, including what is not saved yet.
    m_showing = true;
    QTreeWidgetItem *current = LVNotes->currentItem();
    const TNoteData *currentNote = noteOf(current);
    // Current row and selection are remembered as notes, because the items are deleted below and
    // their pointers would no longer be valid.
    QList<TNoteData *> selected;
    for (QTreeWidgetItem *i : LVNotes->selectedItems())
        selected << noteOf(i);
    while (LVNotes->topLevelItemCount())
        delete LVNotes->takeTopLevelItem(0);
    for (TNoteData *n : list) {
        QTreeWidgetItem *item = appendItem(n);
        if (n == currentNote)
            LVNotes->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        item->setSelected(selected.contains(n));
    }
    m_showing = false;
}

// Loads a note into title, editor and tag field, replacing what is there without saving it; the
// caller saves first. Null empties the title and the text.
void TfmMainNotes8::showNote(TNoteData *note)
{
    m_showing = true;
    m_open = note;
    eTitle->setText(note ? note->Title : QString());
    m_titleChanged = false;
    RENotes->clear();
    if (note) {
        const QString body = GetNoteBodyFile(*note);
        // A note without a body file, such as a new one never written to, shows as empty. After a
        // failed read the editor is cleared too, so no partial text remains. Neither case counts
        // as a change, so saveNote leaves the body file alone until something is typed.
        if (!QFile::exists(body) || !ReadNoteBody(body, *RENotes))
            RENotes->clear();
        QStringList tags, all;
        LoadNoteTags(note->ID, tags, all);
        LETags->setText(tags.join(QStringLiteral("; ")));
        auto *completer = new QCompleter(all, LETags);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // The list of known tags can differ from note to note, so the completer is replaced.
        // Deleting null, when there was none yet, does nothing.
        delete LETags->completer();
        LETags->setCompleter(completer);
    }
    // Must come after loading. If the document still counted as modified, merely looking at a note
    // would rewrite its body and give it a new date on moving away.
    RENotes->document()->setModified(false);
    m_showing = false;
}

// Stores title, tags and text from the input fields into the given note, so it may be called only
// for the note that the editor shows. The index entry is stored on each call, but the body file
// and the change date only when the text was modified: a new title alone keeps the old date and
// with it the place in the sorting.
void TfmMainNotes8::saveNote(TNoteData *note)
{
    if (!note)
        return;
    if (m_titleChanged || RENotes->document()->isModified()) {
        if (RENotes->document()->isModified()) {
            note->Changed = QDateTime::currentDateTime();
            note->NotesPart = MakeNotesPart(RENotes->toPlainText());
            note->Group = QStringLiteral("Alle");
            QString why;
            // A note with ID 0 has no entry yet. It is stored before the path of its body file is
            // asked for, so the file is not written for a note without an ID.
            if (note->ID == 0)
                StoreNoteEntry(*note);
            if (!WriteNoteBody(GetNoteBodyFile(*note), *RENotes->document(), &why))
                Services().messageBox(why, MsgKind::Error, mbOK);
        }
        RENotes->document()->setModified(false);
        m_titleChanged = false;
    }
    note->Group = QStringLiteral("Alle");
    note->Title = MakeNoteTitle(eTitle->text());
    note->Tags = JoinNoteTags(LimitNoteTags(LETags->text()));
    StoreNoteEntry(*note);
    if (QTreeWidgetItem *item = itemOf(note))
        refreshItem(item);
}

void TfmMainNotes8::aNotesSaveExecute()
{
    if (LVNotes->selectedItems().isEmpty() || !m_open)
        return;
    saveNote(m_open);
}

// Saves the open note before the editor is emptied, then creates the new one, stores it at once
// and makes it current. No body file is written yet, because the empty document is marked
// unmodified.
void TfmMainNotes8::aNotesNewExecute()
{
    if (m_open)
        saveNote(m_open);
    auto *note = new TNoteData;
    note->ID = 0;
    note->Created = note->Changed = QDateTime::currentDateTime();
    // Keeps setCurrentItem below from running the switch between notes, which would save and load
    // again what is already in place.
    m_showing = true;
    QTreeWidgetItem *item = appendItem(note);
    eTitle->clear();
    RENotes->clear();
    RENotes->document()->setModified(false);
    m_titleChanged = false;
    m_open = note;
    saveNote(note); // "Unbenannte Notiz" with the tags in the tag editor, under a new ID
    LVNotes->setCurrentItem(item, 0, QItemSelectionModel::Select);
    m_showing = false;
    LVNotes->scrollToItem(LVNotes->selectedItems().value(0, item));
    updateActions();
    // What the person types next names the new note (Return goes on into its text).
    eTitle->setFocus(Qt::OtherFocusReason);
}

// Makes a note from given content, preferring HTML to plain text, and saves it straight away. With
// both empty nothing is created. The open note is saved first because its text is about to be
// replaced.
void TfmMainNotes8::AddNote(const QString &title, const QString &html, const QString &plain)
{
    if (html.isEmpty() && plain.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_open)
        saveNote(m_open);
    auto *note = new TNoteData;
    note->ID = 0;
    note->Created = note->Changed = QDateTime::currentDateTime();
    m_showing = true;
    appendItem(note);
    RENotes->clear();
    m_open = note;
    StoreNoteEntry(*note);
    eTitle->setText(title);
    m_titleChanged = true;
    // HTML passes through the filter for outside references before the editor sees it, so the
    // stored body carries none of them either.
    if (!html.isEmpty())
        RENotes->setHtml(KeepEmbeddedPicturesOnly(html));
    else
        RENotes->setPlainText(plain);
    // Filling the editor by program need not leave the document marked as modified, and saveNote
    // would then skip the body file, the preview and the date.
    RENotes->document()->setModified(true);
    saveNote(note);
    // The next save writes the body again.
    RENotes->document()->setModified(true);
    m_showing = false;
    QApplication::restoreOverrideCursor();
    updateActions();
}

// Deletes the selected notes with their body files and index entries. The order inside the loop
// matters: the body path and the index need the note, so the row goes after them and the note
// itself is freed last.
void TfmMainNotes8::aNotesDeleteExecute()
{
    QList<QTreeWidgetItem *> items = LVNotes->selectedItems();
    // The order of selectedItems is not guaranteed, so the rows are sorted by position and then
    // walked from the bottom up: of rows 0 and 2, row 2 goes first and row 0 keeps its position.
    std::sort(items.begin(), items.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return LVNotes->indexOfTopLevelItem(a) < LVNotes->indexOfTopLevelItem(b);
    });
    // Taking out rows moves the current one. Without the flag the handler would save and load
    // notes in the middle of the deletion.
    m_showing = true;
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        TNoteData *n = noteOf(*it);
        if (!n)
            continue;
        const QString body = GetNoteBodyFile(*n);
        if (QFile::exists(body))
            QFile::remove(body);
        RewriteNotesIndex(n->ID, notes());
        eTitle->clear();
        RENotes->clear();
        RENotes->document()->setModified(false);
        m_titleChanged = false;
        // The open note may be the one about to be freed. With null here, no later save can reach
        // it.
        m_open = nullptr;
        delete LVNotes->takeTopLevelItem(LVNotes->indexOfTopLevelItem(*it));
        delete n;
    }
    // No row stays current, so a click on any remaining note is a change of row and loads it into
    // the emptied editor.
    LVNotes->setCurrentItem(nullptr);
    m_showing = false;
    showPosition(nullptr);
    updateActions();
}

// Shows the place of a row in the list, counted from 1: the third of twelve gives "3/12". A single
// blank overwrites the old text when there is no row.
void TfmMainNotes8::showPosition(QTreeWidgetItem *item)
{
    const int count = LVNotes->topLevelItemCount();
    const QString text = count == 0 || !item ? QStringLiteral(" ")
                                             : QStringLiteral("%1/%2").arg(LVNotes->indexOfTopLevelItem(item) + 1).arg(count);
    Services().mainStatusText(106, text, false);
}

// Marks the cells whose displayed text contains the search text, ignoring case; it filters nothing
// and does not move the selection. Only the columns of the present layout are compared, so tags
// are found just in the layout with four columns, and note bodies are not. An empty text removes
// the marks. Sorting also removes them, since it builds new rows.
void TfmMainNotes8::Search(const QString &text)
{
    for (int i = 0; i < LVNotes->topLevelItemCount(); ++i)
        for (int c = 0; c < LVNotes->columnCount(); ++c)
            LVNotes->topLevelItem(i)->setBackground(c, QBrush());
    if (text.isEmpty())
        return;
    for (int i = 0; i < LVNotes->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = LVNotes->topLevelItem(i);
        for (int c = 0; c < LVNotes->columnCount(); ++c)
            if (item->text(c).contains(text, Qt::CaseInsensitive))
                item->setBackground(c, QColor(0xFF, 0xEB, 0x7A));
    }
}

// Writes what the editor shows at the moment, saved or not, and leaves the stored note untouched.
// An unknown format writes nothing and gives no message.
void TfmMainNotes8::SaveAs(int format, const QString &path)
{
    QString why;
    bool ok = true;
    switch (format) {
    case 1: {
        // QSaveFile writes to a temporary file and replaces the target only in commit(). The &&
        // chain stops at the first failure, so an existing file then stays as it was.
        QSaveFile f(path);
        ok = f.open(QIODevice::WriteOnly) && f.write(DocumentToPlainText(*RENotes->document()).toUtf8()) >= 0 && f.commit();
        break;
    }
    case 2: ok = WriteNoteBody(path, *RENotes->document(), &why); break;
    case 3: ok = WriteHtmlWithPictureFiles(path, *RENotes->document(), QString(), &why); break;
    case 4: {
        QSaveFile f(path);
        ok = f.open(QIODevice::WriteOnly) && f.write(DocumentToRtf(*RENotes->document())) >= 0 && f.commit();
        break;
    }
    case 5:
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = WriteDocumentPdf(path, *RENotes->document(), eTitle->text(), &why);
        QApplication::restoreOverrideCursor();
        if (ok)
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        break;
    default: return;
    }
    // The text and RTF branches set no reason of their own, so they get the general message with
    // the path.
    if (!ok)
        Services().messageBox(why.isEmpty() ? QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path) : why,
                              MsgKind::Error, mbOK);
}

void TfmMainNotes8::aNotesSaveAsExecute(int format)
{
    if (LVNotes->selectedItems().isEmpty() || !m_open)
        return;
    const QString folder = States.PathInsertText.isEmpty() ? QDir::homePath() : States.PathInsertText;
    // The proposal is made unique in the folder the dialog opens in.
    // Named after the title in its field: one typed a moment ago is not stored in the note yet.
    const QString proposal = UniqueFileName(folder + u'/' + ProposedNoteFileName(MakeNoteTitle(eTitle->text()), format));
    // mid(1) drops the leading dot: ".pdf" becomes "pdf", and the dialog's filter reads "PDF
    // (*.pdf)".
    const QString ext = NoteFormatExtension(format).mid(1);
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Speichern als ..."), proposal,
                                                      QStringLiteral("%1 (*.%2)").arg(ext.toUpper(), ext));
    if (!path.isEmpty())
        SaveAs(format, path);
}

// Replaces the text of the open note with a file's content; title and tags stay, and no new note
// is made. A text file is read as UTF-8 and only below 64 MiB, so one of exactly 67108864 bytes is
// not loaded. Other endings go through ReadNoteBody.
void TfmMainNotes8::aNotesOpenFile(const QString &path)
{
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.size() < 64 * 1024 * 1024)
            RENotes->setPlainText(QString::fromUtf8(f.readAll()));
    } else {
        ReadNoteBody(path, *RENotes);
    }
    // Marks the loaded text as a change, so that the next save writes it into the note's own body
    // file.
    RENotes->document()->setModified(true);
}

// Builds the mail from the title field and the editor, so changes not saved yet are included. An
// empty path means the file was not written, and no mail is opened.
void TfmMainNotes8::aNote2MessageExecute()
{
    if (LVNotes->selectedItems().isEmpty() || !m_open)
        return;
    m_lastMailFile = BuildNoteMailFile(eTitle->text(), *RENotes->document());
    if (m_lastMailFile.isEmpty())
        return;
    // The file is entered in the list before it is handed over, when there is such a list.
    if (TempFileList)
        TempFileList->append(m_lastMailFile);
    OpenNewMailFromNoteFile(m_lastMailFile);
}

// Returns the page, creating it and loading its notes only when needed, so repeated calls keep the
// same list and the text being edited.
TfmMainNotes8 *ShowNotes()
{
    // The result of new is not kept here, because the constructor stores the page in fmMainNotes8
    // itself.
    if (!fmMainNotes8)
        new TfmMainNotes8;
    if (!fmMainNotes8->listLoaded())
        fmMainNotes8->LoadList();
    return fmMainNotes8;
}
