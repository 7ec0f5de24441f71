/*
 * Builds the options dialog from the table OptionBindings(): a binding without a second key
 * becomes one control, and its control name becomes the Qt object name by which later code finds,
 * reads and sets it. LoadOptions fills the controls while m_loading mutes change tracking;
 * showEvent ends that phase, and from then on a change goes through markChanged, which enables OK
 * and notes the name in m_touched. The enabled state of OK is itself the mark for unsaved changes:
 * SaveOptions stores the controls and disables the button, and closeEvent asks the user while it
 * is still enabled. ShowOptionsDialog shows the order needed: construct, LoadOptions, exec, then
 * tell the main window. Proxy settings, mail client registration and clearing the history take
 * effect at once and do not wait for OK.
 */
#include "shell/settings/TfmXESettingsOptions.h"
#include "shell/online/TfmXEDialogCloud.h"

#include "calendar/CalDM.h"
#include "calendar/TfmXEDialogCalAddHolidays.h"
#include "calendar/TfmXEDialogCalAlarm.h"
#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/LateParts.h"
#include "platform/WindowMessages.h"
#include "shell/settings/DefaultMailClient.h"
#include "shell/settings/OptionsBinding.h"
#include "shell/settings/SoundEffect.h"
#include "shell/settings/TfmXEProxyDlg.h"

#include <algorithm>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

using namespace Platform;

namespace {

// The one message under which this dialog talks to the main window; the number passed after it
// (524, 525, 620) says what is wanted.
constexpr unsigned kMain = WM_MAINCOMMAND;

// Looks the main window up anew for each message, so no handle is kept that could outlive the
// window.
WindowHandle optionsMainWindow()
{
    return findWindow(QStringLiteral("TfmBrisel"));
}

// Colours are stored as one integer with red in the lowest byte. For example 0x0080FF gives red
// 255, green 128, blue 0. The value -1, used for "automatic", must be sorted out by the caller
// first: here it would give 255 for all three parts, which is white.
QColor colourOf(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of colourOf: red 255, green 128, blue 0 becomes 255 + 128 * 256 = 33023, which is
// 0x0080FF. Alpha is dropped, so the result is not negative and cannot be mistaken for the -1 of
// "automatic".
int bgrOf(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The captions in the binding table and in this file are plain char literals with umlauts, so they
// have to be read as UTF-8; a Latin-1 conversion would garble them. Control names are pure ASCII
// and go through fromLatin1 instead.
QString t(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TfmXESettingsOptions::TfmXESettingsOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXESettingsOptions"));
    setWindowTitle(QStringLiteral("Optionen"));
    resize(860, 600);
    // Kept for two later uses: the autostart entry in SaveOptions and the mail client registration
    // in registerClient.
    m_programPath = QCoreApplication::applicationFilePath();

    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);
    AdvPL = new QListWidget(this);
    AdvPL->setObjectName(QStringLiteral("AdvPL"));
    for (const QString &page : OptionPages())
        AdvPL->addItem(ShownText(page));
    AdvPL->setFixedWidth(190);
    body->addWidget(AdvPL);
    PC = new QStackedWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    body->addWidget(PC, 1);
    // One scrollable page for each entry of OptionPages(), in the same order as the list rows, so
    // the row number is also the index into PC and m_pageLayouts. The stretch added here has to
    // stay the last item of its column: it pushes the groups to the top, and group() inserts in
    // front of it.
    for (int i = 0; i < OptionPages().size(); ++i) {
        auto *scroll = new QScrollArea(PC);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        content->setObjectName(QStringLiteral("Page%1").arg(i));
        auto *column = new QVBoxLayout(content);
        column->addStretch(1);
        scroll->setWidget(content);
        PC->addWidget(scroll);
        m_pageLayouts << column;
    }
    // This is connected before the controls exist. That works because no row is selected until the
    // end of the constructor; selecting row 1 earlier would run updateEnabling, which uses the
    // bound controls without testing for null.
    connect(AdvPL, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < PC->count())
            PC->setCurrentIndex(row);
        if (row == 1)
            updateEnabling(); // the web-bug list button follows the file each time the page shows
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnU = new QPushButton(QStringLiteral("&OK"), this);
    BtnU->setObjectName(QStringLiteral("BtnU"));
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnU);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    // SaveOptions disables OK before close() runs, so closeEvent finds nothing unsaved and asks no
    // question.
    connect(BtnU, &QPushButton::clicked, this, [this] {
        SaveOptions(true);
        close();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::close);

    // The bound controls come first, because buildExtras finds several of them by name and moves
    // them to make room for its buttons. TranslateForm follows when all widgets are there.
    buildControls();
    buildExtras();
    TranslateForm(this);
    // The stored page number is checked against the pages that exist; a negative or too large one
    // opens page 0.
    const int page = States.OptionsIndex;
    AdvPL->setCurrentRow(page >= 0 && page < PC->count() ? page : 0);
}

TfmXESettingsOptions::~TfmXESettingsOptions() = default;

// Returns the box of a titled group and creates it on first use, so callers may ask for the same
// group repeatedly. The returned widget has a QGridLayout, which the callers rely on when they
// cast its layout.
QWidget *TfmXESettingsOptions::group(int page, const QString &title)
{
    // The page number belongs to the key because titles repeat: "0/Allgemein", "3/Allgemein" and
    // "5/Allgemein" are three different groups.
    const QString key = QString::number(page) + QLatin1Char('/') + title;
    if (QWidget *g = m_groups.value(key))
        return g;
    auto *heading = new QLabel(title, PC);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setMinimumHeight(24);
    // Without auto fill a label does not paint its background, and the role set next would not be
    // seen.
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Midlight);
    auto *box = new QWidget(PC);
    box->setObjectName(QStringLiteral("Group_%1_%2").arg(page).arg(m_groups.size()));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(12, 2, 4, 8);
    grid->setColumnStretch(3, 1);
    QVBoxLayout *column = m_pageLayouts.at(page);
    // The index count() - 1 is that of the closing stretch. In a fresh column (count 1) the
    // heading goes to 0, then with count 2 the box goes to 1, and the stretch ends up at 2.
    // Appending instead would put groups below the stretch.
    column->insertWidget(column->count() - 1, heading);
    column->insertWidget(column->count() - 1, box);
    m_groups.insert(key, box);
    return box;
}

void TfmXESettingsOptions::buildControls()
{
    // The groups of each page in their order, also those that only hold buttons.
    const char *const order[][6] = {
        {"Allgemein", "Standard", "Wartung", "Benutzeroberfläche", "Sprache", nullptr},
        {"Senden", "Webbots", "Sound", "Empfangen", "Info-Fenster", nullptr},
        {"Eingabehilfe", "Nachricht schreiben", "Schrift", nullptr},
        {"Allgemein", "Nachricht markieren", nullptr},
        {"Verbindung", nullptr},
        {"Allgemein", "Darstellung Kalenderabschnitt", "Aufgaben", "Monatskalender", nullptr},
        {"Datensicherung", nullptr},
        {"Sicherheit", nullptr},
        {"Cloud", nullptr},
    };
    // Creating the groups up front fixes their order on the page, whatever order the bindings come
    // in. A row ends at its null entry or after six; the first row uses all six places, with the
    // null as the last. OptionPages() has to supply at least nine pages, or the layout lookup in
    // group() goes out of range.
    for (int page = 0; page < 9; ++page)
        for (int i = 0; i < 6 && order[page][i]; ++i)
            group(page, t(order[page][i]));
    // Turns each binding into a widget by its kind. A new kind needs a case here and also in
    // controlValue and setControlValue, which cast the widget to the type created here.
    for (const TOptionBinding &b : OptionBindings()) {
        // A binding with a second key shares its control with another binding of the same control
        // name, so building it too would give two widgets with one object name. SaveOptions finds
        // the shared control through FindOptionBinding.
        if (b.secondKey)
            continue;
        QWidget *box = group(b.page, t(b.group));
        auto *grid = static_cast<QGridLayout *>(box->layout());
        if (b.heading) {
            auto *heading = new QLabel(t(b.heading), box);
            heading->setObjectName(QLatin1String(b.control) + QStringLiteral("Heading"));
            grid->addWidget(heading, grid->rowCount(), 0, 1, 4);
        }
        // Read after the heading has been added, so that the control lands below it and not in the
        // same row.
        const int row = grid->rowCount();
        const QString name = QString::fromLatin1(b.control);
        // The name is captured by value because the handler outlives this pass of the loop.
        auto touched = [this, name] { markChanged(name); };
        switch (b.kind) {
        case TOptionKind::Check: {
            auto *c = new QCheckBox(t(b.caption), box);
            c->setObjectName(name);
            grid->addWidget(c, row, 0, 1, 4);
            connect(c, &QCheckBox::toggled, this, touched);
            break;
        }
        case TOptionKind::Number:
        case TOptionKind::Text: {
            if (*b.caption)
                grid->addWidget(new QLabel(t(b.caption), box), row, 0);
            auto *e = new QLineEdit(box);
            e->setObjectName(name);
            if (b.kind == TOptionKind::Number) {
                // Up to eight digits, so the largest entry is 99999999, which fits a 32-bit int.
                // An empty field is accepted as well. The validator limits what is typed; text set
                // by setControlValue is not refused by it.
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), e));
                e->setMaximumWidth(80);
            }
            grid->addWidget(e, row, 1, 1, b.kind == TOptionKind::Number ? 1 : 3);
            if (b.suffix)
                grid->addWidget(new QLabel(t(b.suffix), box), row, 2);
            connect(e, &QLineEdit::textChanged, this, touched);
            break;
        }
        case TOptionKind::Choice:
        case TOptionKind::FontSize: {
            if (*b.caption)
                grid->addWidget(new QLabel(t(b.caption), box), row, 0);
            auto *c = new QComboBox(box);
            c->setObjectName(name);
            c->addItems(OptionItems(b));
            grid->addWidget(c, row, 1, 1, 2);
            connect(c, &QComboBox::currentIndexChanged, this, touched);
            if (b.kind == TOptionKind::FontSize)
                connect(c, &QComboBox::currentIndexChanged, this, &TfmXESettingsOptions::updateFontSample);
            // Choosing another style counts as a scheme change, which SaveOptions reports to the
            // main window with command 620. Filling the box while loading must not count, or the
            // first save would report it without need.
            if (name == QLatin1String("CBAppStyleIndex"))
                connect(c, &QComboBox::currentIndexChanged, this, [this] {
                    if (!m_loading)
                        m_schemeChanged = true;
                });
            break;
        }
        case TOptionKind::Radio: {
            auto *holder = new QWidget(box);
            holder->setObjectName(name);
            // Four or more choices go below their caption: in one row with it they are wider than the page.
            const bool below = OptionItems(b).size() > 3;
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            auto *line = new QHBoxLayout;
            if (below)
                column->addWidget(new QLabel(t(b.caption), holder));
            else
                line->addWidget(new QLabel(t(b.caption), holder));
            column->addLayout(line);
            auto *radios = new QButtonGroup(holder);
            int i = 0;
            for (const QString &item : OptionItems(b)) {
                auto *r = new QRadioButton(item, holder);
                // The ids run from 0 in the order of the items, so checkedId() is the choice index
                // that is stored and compared elsewhere. With no button checked it is -1.
                radios->addButton(r, i++);
                line->addWidget(r);
            }
            line->addStretch(1);
            grid->addWidget(holder, row, 0, 1, 4);
            // Switching between two choices fires idToggled twice, once for the button going off
            // and once for the one going on. Only the second is handled, so the work is done once
            // and checkedId() already gives the new choice.
            connect(radios, &QButtonGroup::idToggled, this, [touched, this](int, bool on) {
                if (on) {
                    touched();
                    updateEnabling();
                    updateBackupLabel();
                }
            });
            break;
        }
        case TOptionKind::Color: {
            if (*b.caption)
                grid->addWidget(new QLabel(t(b.caption), box), row, 0);
            auto *button = new QPushButton(box);
            button->setObjectName(name);
            // Narrow for a colour swatch, but wide enough for "Automatisch" in the font it gets.
            button->setText(QStringLiteral("Automatisch"));
            // The text is set only to measure the width and is removed again; showColour later
            // decides whether it is shown.
            button->setMaximumWidth(std::max(80, button->sizeHint().width()));
            button->setText(QString());
            grid->addWidget(button, row, 1);
            connect(button, &QPushButton::clicked, this, [this, button] { pickColour(button); });
            break;
        }
        case TOptionKind::Font: {
            grid->addWidget(new QLabel(t(b.caption), box), row, 0);
            auto *f = new QFontComboBox(box);
            f->setObjectName(name);
            grid->addWidget(f, row, 1, 1, 2);
            connect(f, &QFontComboBox::currentFontChanged, this, touched);
            connect(f, &QFontComboBox::currentFontChanged, this, &TfmXESettingsOptions::updateFontSample);
            break;
        }
        }
    }
    // Mark names and their colours side by side.
    for (int i = 1; i <= 6; ++i) {
        // Both are bound controls and so were built in rows of their own. The colour button is
        // taken out and put next to its name field; both bindings must be present, as neither
        // pointer is tested.
        QWidget *name = findChild<QWidget *>(QStringLiteral("eHighLight%1").arg(i));
        QWidget *colour = findChild<QWidget *>(QStringLiteral("AdvCS%1").arg(i));
        auto *grid = static_cast<QGridLayout *>(name->parentWidget()->layout());
        grid->removeWidget(colour);
        int row = 0, col = 0, rs = 0, cs = 0;
        // The position has to be read before the name field is removed, because afterwards indexOf
        // would no longer find it.
        grid->getItemPosition(grid->indexOf(name), &row, &col, &rs, &cs);
        grid->removeWidget(name);
        grid->addWidget(new QLabel(QStringLiteral("Markierung %1").arg(i), name->parentWidget()), row, 0);
        grid->addWidget(name, row, 1);
        grid->addWidget(colour, row, 2);
    }
    // These boxes switch other controls on and off, so each toggle ends in updateEnabling. The
    // captured pointer refers to a string literal and stays valid for as long as the handler
    // lives.
    for (const char *name : {"cbShowTrayIcon", "cbDeleteAfterDays", "cbEmptyMails", "cbCompressKBActive",
                             "cbAlarmCheckedCal", "cbThumbNails"})
        connect(findChild<QCheckBox *>(QString::fromLatin1(name)), &QCheckBox::toggled, this, [this, name](bool on) {
            // Deleting after some days and emptying exclude each other: ticking one unticks the
            // other. The unticking fires toggled with on == false, so the two handlers do not
            // bounce back and forth. While loading, the stored values are shown as they are.
            if (!m_loading && on && qstrcmp(name, "cbDeleteAfterDays") == 0)
                findChild<QCheckBox *>(QStringLiteral("cbEmptyMails"))->setChecked(false);
            if (!m_loading && on && qstrcmp(name, "cbEmptyMails") == 0)
                findChild<QCheckBox *>(QStringLiteral("cbDeleteAfterDays"))->setChecked(false);
            updateEnabling();
        });
}

void TfmXESettingsOptions::buildExtras()
{
    // Puts a widget in a new row below what the group already holds, so the order of the calls is
    // the order on the page.
    auto addRow = [](QWidget *box, QWidget *w, int column = 0, int span = 4) {
        auto *grid = static_cast<QGridLayout *>(box->layout());
        grid->addWidget(w, grid->rowCount(), column, 1, span);
    };
    auto button = [this](const char *name, const char *caption, QWidget *box) {
        auto *b = new QPushButton(t(caption), box);
        b->setObjectName(QString::fromLatin1(name));
        // A button keeps its whole caption; the row's other controls give way.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };

    // Page 0.
    QWidget *standard = group(0, QStringLiteral("Standard"));
    cbDoDefaultClient = new QCheckBox(
        QStringLiteral("Tolvar als Standard eMail-Programm registrieren. (Administratorrechte erforderlich)."), standard);
    cbDoDefaultClient->setObjectName(QStringLiteral("cbDoDefaultClient"));
    addRow(standard, cbDoDefaultClient, 0, 3);
    BtnRegister = button("BtnRegister", "Registrieren", standard);
    // On a row of its own: beside the long caption it was pushed out of the page.
    addRow(standard, BtnRegister, 0, 1);
    // Without administrator rights the box only shows the state. The button next to it stays
    // enabled, and registerClient explains there why nothing can be done.
    cbDoDefaultClient->setEnabled(IsUserAdmin());
    // The box has no binding, so no name is passed: OK is enabled, but nothing is added to
    // m_touched.
    connect(cbDoDefaultClient, &QCheckBox::toggled, this, [this] { markChanged(); });
    connect(BtnRegister, &QPushButton::clicked, this, &TfmXESettingsOptions::registerClient);

    QWidget *ui = group(0, QStringLiteral("Benutzeroberfläche"));
    QPushButton *reset = button("AdvGBReset", "Zurücksetzen", ui);
    addRow(ui, reset, 0, 1);
    auto *resetText = new QLabel(QStringLiteral("Alle Optionseinstellungen, Fenstergrössen, Symbolleisten etc. werden auf ihre "
                                                "ursprüngliche Einstellungen zurückgesetzt. Anschliessend müssen Sie das "
                                                "Programm neu starten."),
                                 ui);
    resetText->setWordWrap(true);
    addRow(ui, resetText);
    connect(reset, &QPushButton::clicked, this, &TfmXESettingsOptions::resetAll);

    QWidget *language = group(0, QStringLiteral("Sprache"));
    auto *languageRow = new QWidget(language);
    languageRow->setObjectName(QStringLiteral("AdvORGLanguage"));
    auto *languageLine = new QHBoxLayout(languageRow);
    languageLine->setContentsMargins(0, 0, 0, 0);
    AdvORGLanguage = new QButtonGroup(languageRow);
    int id = 0;
    for (const char *caption : {"Deutsch", "Englisch"}) {
        auto *r = new QRadioButton(t(caption), languageRow);
        AdvORGLanguage->addButton(r, id++);
        languageLine->addWidget(r);
    }
    languageLine->addStretch(1);
    addRow(language, languageRow);
    // idClicked comes only from a user's click, not from setChecked, so LoadOptions can preselect
    // a language without applying it. A click switches the texts at once; the main window is told
    // on saving.
    connect(AdvORGLanguage, &QButtonGroup::idClicked, this, [this](int index) {
        if (m_loading)
            return;
        showInLanguage(index);
        m_languageChanged = true;
        markChanged();
    });

    // Page 1.
    QWidget *webbots = group(1, QStringLiteral("Webbots"));
    QPushButton *webBugList = button("Button3", "Web Bug Liste bearbeiten", webbots);
    addRow(webbots, webBugList, 0, 1);
    connect(webBugList, &QPushButton::clicked, this, &TfmXESettingsOptions::editWebBugList);
    QWidget *sound = group(1, QStringLiteral("Sound"));
    auto *pick = button("spSoundFile", "...", sound);
    auto *play = button("spPlaysound", "Abspielen", sound);
    auto *soundGrid = static_cast<QGridLayout *>(sound->layout());
    int soundRow = 0, c0 = 0, rs = 0, cs = 0;
    // The field was built as a text control, covering columns 1 to 3. Its row is read first, then
    // the field is added again across columns 0 and 1, which frees column 2 for the file button
    // and column 3 for the play button.
    soundGrid->getItemPosition(soundGrid->indexOf(findChild<QWidget *>(QStringLiteral("eSoundFile"))), &soundRow, &c0, &rs, &cs);
    soundGrid->addWidget(findChild<QWidget *>(QStringLiteral("eSoundFile")), soundRow, 0, 1, 2);
    soundGrid->addWidget(pick, soundRow, 2);
    soundGrid->addWidget(play, soundRow, 3);
    connect(pick, &QPushButton::clicked, this, [this] { pickSound(QStringLiteral("eSoundFile")); });
    connect(play, &QPushButton::clicked, this, [this] { playSound(QStringLiteral("RGSoundPlay"), QStringLiteral("eSoundFile")); });

    // Page 2.
    QWidget *input = group(2, QStringLiteral("Eingabehilfe"));
    QPushButton *clear = button("Button6", "Liste löschen", input);
    addRow(input, clear, 0, 1);
    connect(clear, &QPushButton::clicked, this, &TfmXESettingsOptions::clearHistory);
    QWidget *font = group(2, QStringLiteral("Schrift"));
    LabelFontNew = new QLabel(QStringLiteral("Beispieltext Beispieltext"), font);
    LabelFontNew->setObjectName(QStringLiteral("LabelFontNew"));
    addRow(font, LabelFontNew);
    QPushButton *fontReset = button("BtnFontReset", "Zurücksetzen", font);
    addRow(font, fontReset, 0, 1);
    // The names are marked explicitly because the widgets signal only a real change: a box that
    // already shows the value sends nothing, yet the value should be saved after a load error too.
    connect(fontReset, &QPushButton::clicked, this, [this] {
        setControlValue(*FindOptionBinding(QStringLiteral("FontNameNew")), QStringLiteral("Calibri"));
        setControlValue(*FindOptionBinding(QStringLiteral("FontSizeNew")), 2);
        markChanged(QStringLiteral("FontNameNew"));
        markChanged(QStringLiteral("FontSizeNew"));
    });
    connect(findChild<QPushButton *>(QStringLiteral("GlwBtnColorSelectNew")), &QPushButton::clicked, this,
            &TfmXESettingsOptions::updateFontSample);

    // Page 3.
    QWidget *marks = group(3, QStringLiteral("Nachricht markieren"));
    QPushButton *marksReset = button("Button7", "Zurücksetzen", marks);
    addRow(marks, marksReset, 0, 1);
    connect(marksReset, &QPushButton::clicked, this, &TfmXESettingsOptions::resetMarks);

    // Page 4.
    auto *timeoutText = new QLabel(QStringLiteral("Timeout: Zeit in Sekunden, bis eine Verbindungsaufnahme erfolgslos "
                                                  "abgebrochen wird ( Eintrag 0: kein Timeout )."),
                                   group(4, QStringLiteral("Verbindung")));
    timeoutText->setWordWrap(true);
    addRow(group(4, QStringLiteral("Verbindung")), timeoutText);

    // Page 5.
    QWidget *bands = group(5, QStringLiteral("Darstellung Kalenderabschnitt"));
    QPushButton *bandsReset = button("Button12", "Zurücksetzen", bands);
    addRow(bands, bandsReset, 0, 1);
    connect(bandsReset, &QPushButton::clicked, this, &TfmXESettingsOptions::resetBandColours);
    QWidget *tasks = group(5, QStringLiteral("Aufgaben"));
    auto *pickCal = button("spSoundFileCal", "...", tasks);
    auto *playCal = button("spPlaysoundCal", "Abspielen", tasks);
    auto *taskGrid = static_cast<QGridLayout *>(tasks->layout());
    int calRow = 0;
    // The same move as for eSoundFile on page 1; c0, rs and cs only take the values that are not
    // needed.
    taskGrid->getItemPosition(taskGrid->indexOf(findChild<QWidget *>(QStringLiteral("eSoundFileCal"))), &calRow, &c0, &rs, &cs);
    taskGrid->addWidget(findChild<QWidget *>(QStringLiteral("eSoundFileCal")), calRow, 0, 1, 2);
    taskGrid->addWidget(pickCal, calRow, 2);
    taskGrid->addWidget(playCal, calRow, 3);
    connect(pickCal, &QPushButton::clicked, this, [this] { pickSound(QStringLiteral("eSoundFileCal")); });
    connect(playCal, &QPushButton::clicked, this,
            [this] { playSound(QStringLiteral("RGSoundPlayCal"), QStringLiteral("eSoundFileCal")); });
    QPushButton *holidays = button("Button10", "Feiertage hinzufügen", tasks);
    addRow(tasks, holidays, 0, 1);
    connect(holidays, &QPushButton::clicked, this, &TfmXESettingsOptions::addHolidays);
    QPushButton *calReset = button("Button11", "Alles zurücksetzen", tasks);
    addRow(tasks, calReset, 0, 1);
    connect(calReset, &QPushButton::clicked, this, &TfmXESettingsOptions::resetCalendar);

    // Page 6.
    QWidget *backup = group(6, QStringLiteral("Datensicherung"));
    LBackUpNextDate = new QLabel(backup);
    LBackUpNextDate->setObjectName(QStringLiteral("LBackUpNextDate"));
    addRow(backup, LBackUpNextDate);
    auto *backupDir = findChild<QLineEdit *>(QStringLiteral("eBackUpDir"));
    // The path can be set only through the folder dialog, so what is typed by hand cannot get in.
    // setText from code still works on a read-only field.
    backupDir->setReadOnly(true);
    QPushButton *pickDir = button("sbBackUpDir", "...", backup);
    int dirRow = 0;
    auto *backupGrid = static_cast<QGridLayout *>(backup->layout());
    backupGrid->getItemPosition(backupGrid->indexOf(backupDir), &dirRow, &c0, &rs, &cs);
    backupGrid->addWidget(backupDir, dirRow, 1, 1, 2);
    backupGrid->addWidget(pickDir, dirRow, 3);
    connect(pickDir, &QPushButton::clicked, this, &TfmXESettingsOptions::pickBackupFolder);

    // Page 7.
    QWidget *security = group(7, QStringLiteral("Sicherheit"));
    auto *imageText = new QLabel(QStringLiteral("HTML Nachrichten können Bilder aus dem Internet nachträglich dazuladen. Hierzu "
                                                "muss eine Onlineverbindung bestehen. Aktivieren Sie diese Option, wenn Sie die "
                                                "Bilder in den Nachrichten sehen wollen."),
                                 security);
    imageText->setWordWrap(true);
    addRow(security, imageText);
    QPushButton *proxy = button("Button5", "Proxyserver", security);
    addRow(security, proxy, 0, 1);
    connect(proxy, &QPushButton::clicked, this, &TfmXESettingsOptions::editProxy);

    // Page 8: the cloud dialog, modal and without its upload button.
    QWidget *cloud = group(8, QStringLiteral("Cloud"));
    auto *cloudText = new QLabel(QStringLiteral("Anhänge können in Ihren Cloud Speicher gesichert werden. Geben Sie hier Ihren "
                                                "Cloud Server an und testen Sie die Verbindung."),
                                 cloud);
    cloudText->setWordWrap(true);
    addRow(cloud, cloudText);
    QPushButton *cloudButton = button("BtnCloud", "Einstellungen und Auswahl  Cloud Speicher", cloud);
    addRow(cloud, cloudButton, 0, 2);
    connect(cloudButton, &QPushButton::clicked, this, [this] {
        auto *dialog = new TfmXEDialogCloud(false, this); // frees itself when closed
        dialog->exec();
    });
}

// Reads the value of a binding's control in the form that setControlValue accepts. The control
// must exist, so callers pass a binding that was built, not one with a second key only. Number
// fields come back as text, choices as an index, with -1 for "none chosen".
QVariant TfmXESettingsOptions::controlValue(const TOptionBinding &b) const
{
    QWidget *w = findChild<QWidget *>(QString::fromLatin1(b.control));
    switch (b.kind) {
    case TOptionKind::Check:
        return static_cast<QCheckBox *>(w)->isChecked();
    case TOptionKind::Number:
    case TOptionKind::Text:
        return static_cast<QLineEdit *>(w)->text();
    case TOptionKind::Choice:
    case TOptionKind::FontSize:
        return static_cast<QComboBox *>(w)->currentIndex();
    case TOptionKind::Radio:
        return w->findChild<QButtonGroup *>()->checkedId();
    case TOptionKind::Color:
        // The colour lives in this property and not in the button's look. A button that was never
        // passed through showColour would read as 0, which is black, not as automatic (-1).
        return w->property("colorValue").toInt();
    case TOptionKind::Font: {
        // A stored family the list does not offer stays the value until a font is picked.
        const auto *f = static_cast<QFontComboBox *>(w);
        // If family X is not in the list, the load leaves index -1 and loadedIndex -1, so X is
        // returned unchanged; picking entry 4 makes 4 != -1 and the shown text counts. The isValid
        // test covers the time before the first load, when the missing loadedIndex reads as 0 and
        // would match the first entry.
        if (f->currentIndex() == f->property("loadedIndex").toInt() && f->property("loadedFamily").isValid())
            return f->property("loadedFamily").toString();
        return FontFamilyName(f->currentText());
    }
    }
    return {};
}

// Setting a value sends the widget's normal change signals, so outside of loading it also enables
// OK. The exception is a colour, which only changes a property; callers that set colours have to
// mark the change themselves.
void TfmXESettingsOptions::setControlValue(const TOptionBinding &b, const QVariant &value)
{
    QWidget *w = findChild<QWidget *>(QString::fromLatin1(b.control));
    switch (b.kind) {
    case TOptionKind::Check:
        static_cast<QCheckBox *>(w)->setChecked(value.toBool());
        break;
    case TOptionKind::Number:
    case TOptionKind::Text:
        static_cast<QLineEdit *>(w)->setText(value.toString());
        break;
    case TOptionKind::Choice:
    case TOptionKind::FontSize:
        // An index outside the list, such as -1, leaves the box without a selection.
        static_cast<QComboBox *>(w)->setCurrentIndex(value.toInt());
        break;
    case TOptionKind::Radio: {
        auto *radios = w->findChild<QButtonGroup *>();
        if (QAbstractButton *r = radios->button(value.toInt())) {
            r->setChecked(true);
        } else if (QAbstractButton *checked = radios->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked. Exclusivity is
            // lifted for that one step, so that a value without a button shows as no choice and
            // checkedId() gives -1, not the previous choice.
            radios->setExclusive(false);
            checked->setChecked(false);
            radios->setExclusive(true);
        }
        break;
    }
    case TOptionKind::Color:
        showColour(static_cast<QPushButton *>(w), value.toInt());
        break;
    case TOptionKind::Font: {
        auto *f = static_cast<QFontComboBox *>(w);
        // Both sides go through FontFamilyName and are compared without regard to case, so
        // different spellings of one family still match. The search stops at the first hit.
        const QString family = FontFamilyName(value.toString());
        int index = -1;
        for (int i = 0; i < f->count() && index < 0; ++i)
            if (FontFamilyName(f->itemText(i)).compare(family, Qt::CaseInsensitive) == 0)
                index = i;
        if (index >= 0) {
            f->setCurrentIndex(index);
        } else {
            // A family the list does not offer (the system draws it with a substitute) is still the
            // one stored and used: the box names it, not the list's first font.
            f->setCurrentIndex(-1);
            f->setEditText(family);
        }
        // Noted after the selection is made: controlValue compares the index with this one to tell
        // whether a font has been picked since.
        f->setProperty("loadedIndex", f->currentIndex());
        f->setProperty("loadedFamily", value.toString());
        break;
    }
    }
}

// Fills the controls from the stored options and leaves the dialog unchanged, with OK disabled.
// m_loading stays true on return; showEvent clears it at the first showing, and a caller that
// reloads a visible dialog must clear it itself, as resetAll does.
void TfmXESettingsOptions::LoadOptions()
{
    m_loading = true;
    m_loadError = false;
    m_touched.clear();
    try {
        // Corrections to the stored state come before the controls are filled: a receipt position
        // outside 0 to 3 becomes 2, and a sound file that no longer exists is dropped.
        if (States.MainReceiptPosition < 0 || States.MainReceiptPosition > 3)
            States.MainReceiptPosition = 2;
        if (!States.SoundFile.isEmpty() && !QFileInfo(States.SoundFile).isFile())
            States.SoundFile.clear();
        for (const TOptionBinding &b : OptionBindings())
            if (!b.secondKey)
                setControlValue(b, OptionControlValue(b, OptionsIni));
        if (States.ThumbNails)
            findChild<QCheckBox *>(QStringLiteral("cbAutoShowImage"))->setChecked(false);
        // The interval that the stored backup date belongs to. SaveOptions and updateBackupLabel
        // both compare the chosen interval with it.
        m_backupIntervalAtLoad = States.BackupAfterDays;
        // The language in force, which a click here may have switched without saving.
        m_languageAtLoad = Translated("german").toLower() == QLatin1String("english") ? 1 : 0;
        // The index matches the button ids given in buildExtras: 0 is Deutsch, 1 is Englisch.
        AdvORGLanguage->button(m_languageAtLoad)->setChecked(true);
        // xdg-mime may take a moment: the box follows its answer.
        QueryRegisteredMailClient(this, [this](bool registered) {
            // The answer can arrive after the dialog is shown, when m_loading is already false.
            // Without the blocker, ticking the box would enable OK although the user has changed
            // nothing.
            const QSignalBlocker block(cbDoDefaultClient);
            cbDoDefaultClient->setChecked(registered);
        });
    } catch (const std::exception &) {
        // The controls after the failing one were not filled. The flag makes SaveOptions store
        // only what the user touched, so that empty controls do not overwrite good values.
        m_loadError = true;
    }
    // The dependent states and labels are worked out once at the end, when all values are in
    // place, and OK is disabled last. The error message waits until the dialog is consistent
    // again.
    m_schemeChanged = false;
    m_languageChanged = false;
    updateEnabling();
    updateBackupLabel();
    updateFontSample();
    BtnU->setEnabled(false);
    if (m_loadError)
        NkDlg::Msg(QStringLiteral("Fehler, kann Optionen nicht einlesen "), MsgDlgType::Error, mbOK);
}

// The language must be applied before any text is fetched, since the form, the page list and the
// backup label are all redrawn from the current translation.
void TfmXESettingsOptions::showInLanguage(int index)
{
    ApplyLanguage(index);
    TranslateForm(this);
    // The texts built in code follow as well.
    for (int i = 0; i < AdvPL->count() && i < OptionPages().size(); ++i)
        AdvPL->item(i)->setText(ShownText(OptionPages().at(i)));
    updateBackupLabel();
}

bool TfmXESettingsOptions::changed() const
{
    return BtnU->isEnabled();
}

// Enables OK and, if a name is given, remembers which control was touched. The names matter after
// a load error, when SaveOptions skips the others. Calls made while loading are ignored.
void TfmXESettingsOptions::markChanged(const QString &control)
{
    if (m_loading)
        return;
    if (!control.isEmpty())
        m_touched.insert(control);
    BtnU->setEnabled(true);
}

// Stores the controls, then follows up what depends on them: autostart, backup date, label
// colours, history and language. byOkButton is false when saving was chosen in the question on
// closing; command 525 is then left out.
void TfmXESettingsOptions::SaveOptions(bool byOkButton)
{
    // Messages to the main window go out while this runs; the flag keeps a nested call from
    // starting a second save in the middle of the first.
    if (m_saving)
        return;
    m_saving = true;
    // Both old values are taken before the loop stores the new ones, as the comparisons below need
    // them.
    const bool autostartBefore = States.StartupFile;
    const int intervalBefore = m_backupIntervalAtLoad;
    for (const TOptionBinding &b : OptionBindings()) {
        // Calendar bindings are stored without the options file, with a null pointer; their file
        // write follows in SaveCalendarSettings. The others need OptionsIni and are skipped when
        // there is none.
        const bool calendar = IsCalendarBinding(b);
        if (!calendar && !OptionsIni)
            continue;
        // After a load error the controls that were never filled hold no stored value.
        if (m_loadError && !m_touched.contains(QString::fromLatin1(b.control)))
            continue;
        // A binding with a second key has no widget of its own, so the value is read through the
        // binding that built the control and then stored under both.
        const TOptionBinding *shown = b.secondKey ? FindOptionBinding(QString::fromLatin1(b.control)) : &b;
        StoreOptionControlValue(b, controlValue(*shown), calendar ? nullptr : OptionsIni);
    }
    if (States.StartupFile != autostartBefore)
        SetAutostart(m_programPath, QStringLiteral("Tolvar"), States.StartupFile);
    if (OptionsIni) {
        // The same calculation as in updateBackupLabel, so the date saved is the one the label has
        // shown.
        const double next = NextBackupDate(intervalBefore, States.BackupAfterDays, States.BackUpNextDate, QDate::currentDate());
        if (next != States.BackUpNextDate) {
            States.BackUpNextDate = next;
            OptionsIni->writeInteger(QStringLiteral("Backup"), QStringLiteral("BackUp Next Date"), qint64(next));
        }
        // From here on the new interval is the reference. Otherwise a second save would see the
        // same change again and could move the date once more.
        m_backupIntervalAtLoad = States.BackupAfterDays;
        States.OptionsIndex = PC->currentIndex();
        OptionsIni->writeInteger(QStringLiteral("Page"), QStringLiteral("OptionsIndex"), States.OptionsIndex);
    }
    if (OptionsIni) {
        // The list and the label menus draw the labels in the colours just stored.
        const auto coloursBefore = States.MarkColor;
        LoadMarkColors(*OptionsIni);
        // Added to a change already noted for the style, so that either reason is enough for
        // command 620 below.
        m_schemeChanged = m_schemeChanged || States.MarkColor != coloursBefore;
    }
    // With the history switched off, the list already gathered is deleted too.
    if (!States.HistoryTo)
        clearHistory();
    const int language = AdvORGLanguage->checkedId();
    // Both conditions are needed: a click there and back again sets the flag, but ends at the
    // language in force and sends nothing.
    if (m_languageChanged && language != m_languageAtLoad) {
        sendMessage(optionsMainWindow(), kMain, 524, language);
        m_languageAtLoad = language;
    }
    m_languageChanged = false;
    SaveCalendarSettings(OptionsIni);
    // Reminders switched on: an open reminder window's "until the next start" tick no longer holds.
    if (!StatesCal.NoAlarmWindow && fmXEDialogCalAlarm)
        fmXEDialogCalAlarm->cbNoAlarmWindowTemp->setChecked(false);
    if (OptionsIni)
        OptionsIni->updateFile();
    m_touched.clear();
    m_loadError = false;
    // Disabling OK marks the dialog as saved. It comes after the file is updated and before the
    // main window is told.
    BtnU->setEnabled(false);
    if (byOkButton)
        sendMessage(optionsMainWindow(), kMain, 525);
    if (m_schemeChanged)
        postMessage(optionsMainWindow(), kMain, 620);
    m_schemeChanged = false;
    m_saving = false;
}

void TfmXESettingsOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // From here on changes come from the user. What the controls signalled while being filled and
    // shown has been ignored.
    m_loading = false;
}

// Escape reaches a dialog as reject(), which would hide it without a close event. Going through
// close() makes Escape store the page and ask about changes like the other ways out.
void TfmXESettingsOptions::reject()
{
    close();
}

// The common end for OK, Cancel, Escape and the window's close button. The base class is not
// called: its closeEvent calls reject(), which leads back to close() here.
void TfmXESettingsOptions::closeEvent(QCloseEvent *event)
{
    // The page last open is remembered even if the changes are then declined.
    States.OptionsIndex = PC->currentIndex();
    if (OptionsIni) {
        OptionsIni->writeInteger(QStringLiteral("Page"), QStringLiteral("OptionsIndex"), States.OptionsIndex);
        OptionsIni->updateFile();
    }
    if (BtnU->isEnabled()
        && NkDlg::Msg(QStringLiteral("Sie haben die Optionen geändert.\nSollen diese Änderungen gespeichert werden?"),
                      MsgDlgType::Information, mbYesNo) == mrYes)
        SaveOptions(false);
    // The result is Accepted also after Cancel, so it does not tell whether anything was saved.
    setResult(QDialog::Accepted);
    event->accept();
    done(QDialog::Accepted);
}

// Brings the dependent controls in line with the boxes and radios. It reads only the current
// state, so it can be called at any time after both build functions have run. Bound controls are
// used without a test; the buttons from buildExtras are tested for null.
void TfmXESettingsOptions::updateEnabling()
{
    auto check = [this](const char *name) { return findChild<QCheckBox *>(QString::fromLatin1(name)); };
    auto widget = [this](const char *name) { return findChild<QWidget *>(QString::fromLatin1(name)); };
    const bool tray = check("cbShowTrayIcon")->isChecked();
    check("cbDoToTray")->setEnabled(tray);
    // The box is also unticked, not just greyed out, so that a setting without a tray icon is not
    // saved as on.
    if (!tray)
        check("cbDoToTray")->setChecked(false);
    widget("eDeleteafterXDays")->setEnabled(check("cbDeleteAfterDays")->isChecked());
    widget("eCompressKB")->setEnabled(check("cbCompressKBActive")->isChecked());
    for (const auto &[radio, field, pick, play] :
         {std::array<const char *, 4>{"RGSoundPlay", "eSoundFile", "spSoundFile", "spPlaysound"},
          std::array<const char *, 4>{"RGSoundPlayCal", "eSoundFileCal", "spSoundFileCal", "spPlaysoundCal"}}) {
        // Choice 2 plays a file, so only then are the field and the file button enabled. Playing
        // is possible for 1 (beep) and 2; 0 and -1 disable all three. playSound uses the same
        // numbers.
        const int choice = widget(radio)->findChild<QButtonGroup *>()->checkedId();
        widget(field)->setEnabled(choice == 2);
        if (QWidget *p = widget(pick))
            p->setEnabled(choice == 2);
        if (QWidget *p = widget(play))
            p->setEnabled(choice > 0);
    }
    widget("cbAlarmIndexCal")->setVisible(check("cbAlarmCheckedCal")->isChecked());
    if (QWidget *b = widget("Button3"))
        b->setEnabled(QFileInfo::exists(GetMailFilePath(QStringLiteral("WebBugWhiteList.ini"))));
}

void TfmXESettingsOptions::updateBackupLabel()
{
    if (!LBackUpNextDate)
        return;
    const TOptionBinding *b = FindOptionBinding(QStringLiteral("rbAfterXDays"));
    const int index = controlValue(*b).toInt();
    // Covers -1, when no interval is chosen, and guards the lookup in the three-entry map below.
    if (index < 0 || index >= 3) {
        LBackUpNextDate->clear();
        return;
    }
    // The date the save would give: the stored one unless the interval changes.
    const int days = b->map.at(index);
    const double next = NextBackupDate(m_backupIntervalAtLoad, days, States.BackUpNextDate, QDate::currentDate());
    LBackUpNextDate->setText(ShownText(QStringLiteral("Nächste Datensicherung am: "))
                             + QLocale(QLocale::German).toString(DateOfDayNumber(next), QStringLiteral("dd.MM.yyyy")));
}

void TfmXESettingsOptions::updateFontSample()
{
    // The font boxes signal before buildExtras has made the label if anything changes them early;
    // in that case there is nothing to draw on.
    if (!LabelFontNew)
        return;
    const QString family = controlValue(*FindOptionBinding(QStringLiteral("FontNameNew"))).toString();
    const int sizeIndex = controlValue(*FindOptionBinding(QStringLiteral("FontSizeNew"))).toInt();
    const int bgr = controlValue(*FindOptionBinding(QStringLiteral("GlwBtnColorSelectNew"))).toInt();
    QFont f(family);
    // With no size chosen the index is -1 and value() falls back to "12", so a valid point size is
    // set.
    f.setPointSize(FontSizeEntries().value(sizeIndex, QStringLiteral("12")).toInt());
    LabelFontNew->setFont(f);
    QPalette p = LabelFontNew->palette();
    // -1 means automatic and takes the dialog's own text colour, so the sample follows the current
    // palette.
    p.setColor(QPalette::WindowText, bgr == -1 ? palette().color(QPalette::WindowText) : colourOf(bgr));
    LabelFontNew->setPalette(p);
}

// Sets value and look together, which keeps them in step: 255 gives a button with background
// #ff0000 and no text, -1 gives an unstyled button reading "Automatisch". It does not mark a
// change.
void TfmXESettingsOptions::showColour(QPushButton *button, int bgr)
{
    button->setProperty("colorValue", bgr);
    if (bgr == -1) {
        button->setStyleSheet(QString());
        button->setText(QStringLiteral("Automatisch"));
        return;
    }
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colourOf(bgr).name()));
}

void TfmXESettingsOptions::pickColour(QPushButton *button)
{
    const int old = button->property("colorValue").toInt();
    // The picker cannot show "automatic", so it starts with black in that case. An invalid colour
    // means the user cancelled, and the old value stays.
    const QColor chosen = QColorDialog::getColor(old == -1 ? Qt::black : colourOf(old), this);
    if (!chosen.isValid())
        return;
    showColour(button, bgrOf(chosen));
    // The object name is the control name of the binding, which is what m_touched holds.
    markChanged(button->objectName());
    updateFontSample();
}

// Resets the options file after a confirmation and reloads everything from it. The order matters:
// the states are read from the reset file, the backup date is fixed, the file is written, and only
// then are the calendar settings and the controls loaded.
void TfmXESettingsOptions::resetAll()
{
    if (!OptionsIni
        || NkDlg::Msg(QStringLiteral("Zurücksetzen"), MsgDlgType::Warning, mbYesNo) != mrYes)
        return;
    if (!ResetOptionsFile(*OptionsIni, GetMailRootFolder())) {
        NkDlg::Msg(QStringLiteral("Die Optionen konnten nicht zurückgesetzt werden."), MsgDlgType::Error, mbOK);
        return;
    }
    LoadStates(*OptionsIni);
    // The next backup counts from today again, as at a first start.
    FixFirstBackupDate(*OptionsIni);
    if (!OptionsIni->updateFile()) {
        NkDlg::Msg(QStringLiteral("Die Optionen konnten nicht zurückgesetzt werden."), MsgDlgType::Error, mbOK);
        return;
    }
    LoadCalendarSettings(OptionsIni);
    LoadOptions();
    NkDlg::Msg(QStringLiteral("Tolvar wurde erfolgreich zurückgesetzt"), MsgDlgType::Information, mbOK);
    // The dialog is already visible, so no showEvent will end the loading phase that LoadOptions
    // began. Without this line later changes would go unnoticed.
    m_loading = false;
    // LoadOptions has disabled OK; it is enabled again so that the reset values can be saved from
    // here.
    BtnU->setEnabled(true);
}

void TfmXESettingsOptions::resetMarks()
{
    for (int i = 1; i <= 6; ++i) {
        const TOptionBinding *colour = FindOptionBinding(QStringLiteral("AdvCS%1").arg(i));
        // Each colour goes back to the fallback of its own binding, the names are taken from
        // States.MarkNames. Both are numbered 1 to 6.
        setControlValue(*colour, colour->fallback);
        setControlValue(*FindOptionBinding(QStringLiteral("eHighLight%1").arg(i)), States.MarkNames[size_t(i)]);
        // Setting a colour sends no signal, so the names are noted by hand. Otherwise a save after
        // a load error would leave them out.
        m_touched << QStringLiteral("AdvCS%1").arg(i) << QStringLiteral("eHighLight%1").arg(i);
    }
    setControlValue(*FindOptionBinding(QStringLiteral("RGHighLightStyle")), 0);
    markChanged(QStringLiteral("RGHighLightStyle"));
}

void TfmXESettingsOptions::resetBandColours()
{
    // A freshly constructed TStatesCal supplies the default colours, so they are not repeated
    // here.
    const TStatesCal defaults;
    const int values[] = {defaults.BandsActivePrimary, defaults.BandsActiveSecondary, defaults.BandsNonActivePrimary,
                          defaults.BandsNonActiveSecondary};
    for (int i = 0; i < 4; ++i) {
        // Index 0 to 3 maps to AdvColorSelector5 to AdvColorSelector8, so the order of the values
        // above must match the order of those controls.
        const QString name = QStringLiteral("AdvColorSelector%1").arg(i + 5);
        setControlValue(*FindOptionBinding(name), values[i]);
        m_touched << name;
    }
    markChanged();
}

// Resets the calendar settings at once and then shows them. The user can still change them before
// OK.
void TfmXESettingsOptions::resetCalendar()
{
    ResetCalendarSettings(OptionsIni);
    // Muted during the refill so that the handlers do not react to half-filled controls. The
    // earlier value is put back, not simply false, and the names are noted by hand because
    // markChanged ignores calls in this phase.
    const bool wasLoading = m_loading;
    m_loading = true;
    for (const TOptionBinding &b : OptionBindings())
        if (IsCalendarBinding(b)) {
            setControlValue(b, OptionControlValue(b, OptionsIni));
            m_touched << QString::fromLatin1(b.control);
        }
    m_loading = wasLoading;
    updateEnabling();
    markChanged();
}

void TfmXESettingsOptions::addHolidays()
{
    TCalDM *dm = EnsureCalDM();
    TfmXEDialogCalAddHolidays dialog(*dm, this);
    if (dialog.exec() == QDialog::Accepted) {
        // Runs only when the dialog was accepted. Changes the calendar reports as unsaved are
        // written before OpenAll is called.
        dm->LoadHolidayRegions();
        if (dm->Modified)
            dm->SaveAll();
        dm->OpenAll();
        // The calendar shows the chosen days now, not only after the next start.
        dm->LoadHolidays();
    }
    markChanged();
}

void TfmXESettingsOptions::pickSound(const QString &field)
{
    auto *edit = findChild<QLineEdit *>(field);
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Sound"), edit->text(), QStringLiteral("Sound (*.wav)"));
    // An empty name means the file dialog was cancelled; the field keeps its text.
    if (file.isEmpty())
        return;
    edit->setText(file);
    // setText sends no signal if the same file was picked again, so the change is marked here as
    // well.
    markChanged(field);
}

// Plays what the controls show, not what is stored, so a choice can be tried before saving. Choice
// 0, no choice or a missing file stays silent.
void TfmXESettingsOptions::playSound(const QString &radio, const QString &field)
{
    const int choice = findChild<QWidget *>(radio)->findChild<QButtonGroup *>()->checkedId();
    const QString file = findChild<QLineEdit *>(field)->text();
    if (choice == 1) {
        QApplication::beep();
    } else if (choice == 2 && QFileInfo(file).isFile()) {
        // A registered player is preferred and gets the dialog as its first argument; if none is
        // found, PlaySoundFile does the work.
        if (PlaySoundEffectEntry *play = LateParts::find<PlaySoundEffectEntry>(kPlaySoundEffectName))
            play(this, file);
        else
            PlaySoundFile(false, file, QString());
    }
}

void TfmXESettingsOptions::pickBackupFolder()
{
    auto *edit = findChild<QLineEdit *>(QStringLiteral("eBackUpDir"));
    // Starts in the current folder, or in the mail root if that folder no longer exists. The
    // variable is then overwritten with the user's choice.
    QString folder = QFileInfo(edit->text()).isDir() ? edit->text() : GetMailRootFolder();
    if (!SelectFolderDialog(folder, true))
        return;
    edit->setText(folder);
    markChanged(QStringLiteral("eBackUpDir"));
}

// The proxy values are read from the main settings file just before they are shown and written
// back as soon as the proxy dialog is accepted. They have no bindings, so Cancel in the options
// dialog does not undo them.
void TfmXESettingsOptions::editProxy()
{
    ReadProxySettings(GetMainIniName());
    TfmXEProxyDlg dialog(this);
    dialog.setValues(ProxyServer, ProxyPort, ProxyUsername, ProxyPassword);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.takeValues(&ProxyServer, &ProxyPort, &ProxyUsername, &ProxyPassword);
    WriteProxySettings(GetMainIniName());
}

void TfmXESettingsOptions::registerClient()
{
    if (!IsUserAdmin()) {
        NkDlg::Msg(QStringLiteral("Sie müssen Tolvar mit Administrations-Rechten starten um Tolvar als "
                                  "Standard-eMail-Programm einzurichten."),
                   MsgDlgType::Information, mbOK);
        return;
    }
    const bool on = !cbDoDefaultClient->isChecked();
    // Asked only when registering, not when removing the entry. Declining leaves everything as it
    // was.
    if (on && !ConfirmRemovableDriveRegistration(m_programPath))
        return;
    QString error;
    const bool ok = on ? RegisterDefaultMailClient(m_programPath, &error) : UnregisterMailClient(&error);
    if (!ok) {
        NkDlg::Msg((on ? QStringLiteral("Tolvar konnte nicht als Standard-Mailprogramm eingerichtet werden.\n")
                       : QStringLiteral("Die Einrichtung als Standard-Mailprogramm konnte nicht entfernt werden.\n"))
                       + error,
                   MsgDlgType::Error, mbOK);
    }
    // The state is asked for again after success and failure alike, so the box and the stored
    // flags show what is really registered. The blocker keeps this from enabling OK, as
    // WriteUserSettings saves it right away.
    const bool registered = IsRegisteredMailClient();
    const QSignalBlocker block(cbDoDefaultClient);
    cbDoDefaultClient->setChecked(registered);
    DefaultClient = registered;
    NoClientQuestion = !registered;
    WriteUserSettings();
}

void TfmXESettingsOptions::editWebBugList()
{
    const QString file = GetMailFilePath(QStringLiteral("WebBugWhiteList.ini"));
    // The file may have gone since updateEnabling last enabled the button, so it is tested again.
    if (!QFileInfo::exists(file)) {
        NkDlg::Msg(QStringLiteral("Webbugliste noch nicht vorhanden"), MsgDlgType::Information, mbOK);
        return;
    }
    StartProgram(file);
}

// Deletes the history file at once, both from its button and from SaveOptions when the history is
// off. A file that does not exist is no error.
void TfmXESettingsOptions::clearHistory()
{
    const QString file = GetMailFilePath(QStringLiteral("History.lst"));
    if (QFileInfo::exists(file))
        QFile::remove(file);
}

// Runs the dialog from start to end. LoadOptions must come before exec(), because showing the
// dialog ends the loading phase; filling it afterwards would leave changes muted.
void ShowOptionsDialog(QWidget *parent)
{
    TfmXESettingsOptions dialog(parent);
    dialog.LoadOptions();
    dialog.exec();
    // The dialog always ends with OK: the main window reloads after every use.
    sendMessage(optionsMainWindow(), WM_MAINCOMMAND, 654);
}
