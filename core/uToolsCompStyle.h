#pragma once
// The program's one look: the message box NkDlg::Msg, the message box with a "do not show again" check box,
// the styled input query, the German open and save dialogs, the form styling every form applies when it
// has been loaded, and the binding of list-view column widths to "Columns7.ini".
//
// Every dialog here can be answered by a test hook (NkDlg::setTestHook) instead of a human.
#include "core/ServiceHook.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class QHeaderView;
class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

// What a dialog asks, as a test hook sees it.
struct DialogQuestion {
    enum class Kind { Message, MessageWithCheck, InputQuery, OpenFile, SaveFile, Folder, PlainMessage };
    Kind kind = Kind::Message;
    QString title;
    QString text;         // the whole message; for file and folder dialogs the start file or folder
    QString instruction;  // message box: the main instruction
    QString content;      // message box: the content under it; input query: the text it starts with
    MsgDlgType type = MsgDlgType::Custom;
    MsgDlgButtons buttons = 0;
    int defaultResult = 0;
};
// The answer: the result number; the check box state; the entered text or the chosen path (empty: cancelled).
struct DialogAnswer {
    int result = mrNone;
    bool checked = false;
    QString text;
};
using DialogTestHook = std::function<DialogAnswer(const DialogQuestion &)>;

class NkDlg
{
public:
    // The message box: title and icon by kind, German buttons, the first line of a text with several lines
    // as the main instruction and the rest as content. Returns the pressed button's number.
    // owner and helpContext do not change the box. Safe to call from a worker thread: it runs on the
    // GUI thread and the worker waits for the answer.
    static int Msg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0,
                   QWidget *owner = nullptr);

    struct TaskDialogParams {
        QString caption;      // empty: the title of the kind
        QString instruction;
        QString content;
        QString expandedText; // shown under "Anzeigen" / "Verstecken"
        MsgDlgType type = MsgDlgType::Custom;
        MsgDlgButtons buttons = mbOK;
        QWidget *owner = nullptr;
        // A check box under the buttons ("cbVerification"); its state goes to verificationChecked.
        QString verificationText;
        bool *verificationChecked = nullptr;
        // A text's own captions of the details button (shown / hidden) and footer; empty: the usual ones.
        QString detailsShownCaption;
        QString detailsHiddenCaption;
        QString footer;
    };
    static int TaskDialog(const TaskDialogParams &params);
    // A task dialog described by one multi-line resource text (ShowTaskDialogFromText: caption,
    // instruction, content, icon number, expanded text, the details button's two captions, footer);
    // nothing shown (mrNone) for an empty text.
    static int TaskDialogFromText(const QString &text, MsgDlgButtons buttons, QWidget *owner = nullptr);

    // The footer links of the box ("Homepage", "FAQ"); a link without an address is not shown.
    static void setFooterLinks(const QString &homepage, const QString &faq);

    // While a hook is set, every dialog of these tools asks it instead of showing itself.
    static void setTestHook(DialogTestHook hook);
    static std::optional<DialogAnswer> askTestHook(const DialogQuestion &question);

    // The texts of a kind.
    static QString titleOf(MsgDlgType type);
    // The task dialog keeps OK, Yes, No, Cancel, Retry and Close (for Abort), in this order.
    static QList<int> taskButtonResults(MsgDlgButtons buttons);
};

// The adapter the shell installs into the service hook: the message box of headless code (store,
// transport) becomes NkDlg::Msg; every other service goes on to the inner hook (the shell's own, or the
// hook that was installed when the adapter was made).
class NkDlgServiceHook : public ServiceHook
{
public:
    explicit NkDlgServiceHook(ServiceHook *inner = nullptr);

    int messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext = 0,
                   QWidget *owner = nullptr) override;
    qintptr mainStatusText(int code, const QString &text, bool send) override;
    QString askPassword() override;
    std::optional<QString> askAccountPassword(const QString &label) override;
    std::optional<QString> askNewPassword() override;
    bool chooseUser() override;
    void fatalStop(const QString &text) override;
    qintptr mainCommand(int code, qintptr param, bool send) override;
    void statusProgress(quint64 run, const QString &text) override;
    void testAccount(const AccountTest &test) override;

private:
    ServiceHook *m_inner;
};

// A classic message box with the check box "Diesen Dialog nicht mehr anzeigen". When doNotShow is already
// set, returns defaultResult at once; otherwise stores the check box state into doNotShow.
int MessageDlgWithCheck(const QString &caption, const QString &text, MsgDlgType type, bool &doNotShow,
                        int helpContext = 0, int defaultResult = mrYes, MsgDlgButtons buttons = mbYesNo);

// A one-line input dialog; true when confirmed, the value then holds the entered text.
bool InputQueryStyled(const QString &caption, const QString &prompt, QString &value);
// The same, giving the entered text or an empty text when cancelled.
QString InputQueryStyled(const QString &caption, const QString &prompt, const QString &defaultValue);

// Open and save dialogs with German texts. fileName() is the chosen file after exec() gave Accepted.
class TMyOpenDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit TMyOpenDialog(QWidget *parent = nullptr);
    int exec() override;
    // Only a file that can be read as a document is taken: a device, a pipe or a file of the kernel's
    // own file systems (/proc, /sys) is refused with a note and the dialog stays open.
    void accept() override;
    QString fileName() const;
    QStringList fileNames() const;

private:
    std::optional<QString> m_answered;
};

class TMySaveDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit TMySaveDialog(QWidget *parent = nullptr);
    int exec() override;
    QString fileName() const;
    void setOverwritePrompt(bool on);

private:
    std::optional<QString> m_answered;
};

// German texts on a file dialog (save: "Speichern" and "Spe&ichern in:", open: "Öffnen").
void LocalizeFileDialog(QFileDialog *dialog, bool save);
void LocalizeSaveDialog(QFileDialog *dialog);
// Every file dialog of the program from now on, also those of Qt's static helpers, gets the German file
// list (sizes and dates) before it shows.
void LocalizeEveryFileDialog();
// Qt's print preview writes its zoom as "38.8%": its zoom box shows German numbers ("38,8 %") instead.
void LocalizePrintPreview(QWidget *preview);

// Styling. Widgets take the role of the designed components: the dynamic property "tag" (int) holds a
// component's tag.
// The right corner of a page's tab row: "Menü", which opens menu at the pointer, and the "?" of "Hilfe
// Online", which runs help. The menu button.
QToolButton *AddPagerCorner(QTabWidget *pager, QMenu *menu, QAction *help);
void StyleForm(QWidget *form, bool perComponent = false);
void StyleMainFormComponents(QWidget *mainForm);
void UpdateToolbarForms();
void RestyleActionManagers();
void RestyleToolbars();
// The cached fonts: the system's font for forms, and the text font ("Calibri" at its size).
QFont FormFont();
QFont TextFont();

// Widens every column narrower than its title ("Telefon geschäftlich") to show it whole: for first widths,
// before stored ones are read.
void FitColumnTitles(QHeaderView *header);

// Column widths of a list view in "Columns7.ini" of the mail folder, section = the given name.
void BindListViewColumns(QAbstractItemView *view, const QString &section, bool save);
// As above with the file given (for tests and callers that know the file).
void BindListViewColumns(QAbstractItemView *view, const QString &iniFile, const QString &section, bool save);

// A window's size and place kept in "FormSize9.ini" of the mail folder under the given key (nothing is
// kept while no mail folder is set). Without restore only the last place is stored (platform/FormSize.h).
void KeepFormSizeInMailFolder(QWidget *window, const QString &section, const QSize &minimum = QSize(200, 150),
                              bool restore = true);

// The HTML font-size number of a point size: 8→1, 10→2, 18→4, 24→5, 36→6, 48→7, else 3.
int FontSizeToIndex(const QString &sizeText);

// The "Ok" / "Abbrechen" row at the foot of a dialog (object names aOk and aCancel, Ok the default),
// added to layout; the caller connects the buttons.
struct OkCancelButtons {
    QPushButton *ok;
    QPushButton *cancel;
};
OkCancelButtons AddOkCancelRow(QDialog *dialog, QBoxLayout *layout);

// A line edit as wide as a number of digits in its current font (port fields: all of "21567" visible,
// whatever font the styler gives the form).
class TDigitsEdit : public QLineEdit
{
public:
    TDigitsEdit(int digits, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_digits;
};

