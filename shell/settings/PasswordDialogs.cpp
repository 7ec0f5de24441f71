/*
 * Builds three modal password prompts and hands the typed text to the caller. The constructors put
 * their forms together from the shared helpers above them, and the accept() overrides keep a
 * dialog open while its input is unusable. The Ask functions are the way in: they move to the GUI
 * thread, run a dialog on the stack, take its text whatever the outcome, and turn a cancel into an
 * empty string or nullopt. The text is taken before the dialog is destroyed, so its field is
 * already empty by then.
 */
#include "shell/settings/PasswordDialogs.h"

#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "platform/ModalStacking.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// One box serves a whole list of fields, so the new password and its repetition are shown and
// hidden together.
QCheckBox *plainBox(QWidget *parent, const QList<QLineEdit *> &fields)
{
    auto *box = new QCheckBox(QStringLiteral("Klartext anzeigen"), parent);
    box->setObjectName(QStringLiteral("cbShowPlain"));
    // A click shows the password and leaves the keyboard in its field: the keys typed next go there.
    box->setFocusPolicy(Qt::TabFocus);
    // The list is captured by value because callers pass a temporary; a reference would dangle
    // after the constructor. With parent as context object the connection ends with the dialog.
    QObject::connect(box, &QCheckBox::toggled, parent, [fields](bool plain) {
        for (QLineEdit *f : fields)
            f->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    return box;
}

// Comes last in the constructors, so that translation and styling find a form with its widgets in
// place.
void finishForm(QDialog *dialog, QVBoxLayout *layout)
{
    const OkCancelButtons buttons = AddOkCancelRow(dialog, layout);
    // QDialog::accept is virtual, so the click reaches the override with its input checks and not
    // the base method.
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    TranslateForm(dialog);
    StyleForm(dialog);
}

// The copy is made before the field is cleared and keeps its text; a second call returns an empty
// string.
QString take(QLineEdit *field)
{
    QString text = field->text();
    field->clear();
    return text;
}

// Runs the prompt on the GUI thread; a worker thread waits for its answer.
template <class Fn> auto onGuiThread(Fn fn) -> decltype(fn())
{
    if (QThread::currentThread() == qApp->thread())
        return fn();
    // Filled by reference from the GUI thread, which works only because this thread waits. The
    // type needs a default value, and that value (an empty string or nullopt) is the same one that
    // means cancelled.
    decltype(fn()) result{};
    Platform::callOnMainThread([&]() -> Platform::MessageResult {
        result = fn();
        return 0;
    });
    return result;
}

} // namespace

TfmXEDialogPassWord::TfmXEDialogPassWord(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogPassWord"));
    setWindowTitle(QStringLiteral("Passwort eingeben"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    editPasswort = passwordField(this, "editPasswort");
    form->addRow(QStringLiteral("Passwort:"), editPasswort);
    layout->addLayout(form);
    cbShowPlain = plainBox(this, {editPasswort});
    layout->addWidget(cbShowPlain);
    finishForm(this, layout);
}

void TfmXEDialogPassWord::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow();
    editPasswort->setFocus();
}

// OK on an empty field does nothing and the dialog stays open. An accepted dialog therefore has
// text, which lets AskPassword use the empty string for a cancel.
void TfmXEDialogPassWord::accept()
{
    if (editPasswort->text().isEmpty())
        return;
    QDialog::accept();
}

QString TfmXEDialogPassWord::takePassword()
{
    return take(editPasswort);
}

TfmXEDialogPasswNew::TfmXEDialogPasswNew(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogPasswNew"));
    setWindowTitle(QStringLiteral("Passworteingabe"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditPassword = passwordField(this, "EditPassword");
    EditPasswordAgain = passwordField(this, "EditPasswordAgain");
    // A folder keeps 30 characters of its password: more typed here would lock it with a password that
    // is not the one it opens with.
    for (QLineEdit *field : {EditPassword, EditPasswordAgain})
        field->setMaxLength(30);
    form->addRow(QStringLiteral("Neues Passwort:"), EditPassword);
    form->addRow(QStringLiteral("bestätigen:"), EditPasswordAgain);
    layout->addLayout(form);
    cbShowPlain = plainBox(this, {EditPassword, EditPasswordAgain});
    layout->addWidget(cbShowPlain);
    finishForm(this, layout);
}

void TfmXEDialogPasswNew::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EditPassword->clear();
    EditPasswordAgain->clear();
    // Unchecking emits toggled only when the box was checked, and that signal masks both fields
    // again.
    cbShowPlain->setChecked(false);
    raise();
    activateWindow();
    EditPassword->setFocus();
}

// The test for an empty field comes first: two empty fields are equal and would pass the
// comparison. Upper and lower case count as different.
void TfmXEDialogPasswNew::accept()
{
    if (EditPassword->text().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Passwort fehlt"), MsgDlgType::Warning, mbOK, 0, this);
        return;
    }
    if (EditPassword->text() != EditPasswordAgain->text()) {
        NkDlg::Msg(QStringLiteral("Passwort Wiederholung falsch"), MsgDlgType::Warning, mbOK, 0, this);
        return;
    }
    QDialog::accept();
}

// After a cancel the two fields may differ; only the first is returned, but both are emptied.
QString TfmXEDialogPasswNew::takePassword()
{
    EditPasswordAgain->clear();
    return take(EditPassword);
}

TfmXEDialogPassWortMessage::TfmXEDialogPassWortMessage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogPassWortMessage"));
    setWindowTitle(QStringLiteral("Passwort für das Konto"));
    auto *layout = new QVBoxLayout(this);
    LPasswort = new QLabel(QStringLiteral("Passwort:"), this);
    LPasswort->setObjectName(QStringLiteral("LPasswort"));
    layout->addWidget(LPasswort);
    editPasswort = passwordField(this, "editPasswort");
    layout->addWidget(editPasswort);
    cbShowPlain = plainBox(this, {editPasswort});
    layout->addWidget(cbShowPlain);
    finishForm(this, layout);
}

void TfmXEDialogPassWortMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    editPasswort->clear();
    editPasswort->setFocus();
    raise();
    activateWindow();
}

// As in the first prompt, an empty field keeps the dialog open, so an optional with a value holds
// at least one character.
void TfmXEDialogPassWortMessage::accept()
{
    if (editPasswort->text().isEmpty())
        return;
    QDialog::accept();
}

QString TfmXEDialogPassWortMessage::takePassword()
{
    return take(editPasswort);
}

QString AskPassword()
{
    return onGuiThread([] {
        // Owned by the main window also when nothing is active yet (the window the task bar just restored).
        TfmXEDialogPassWord dialog(Platform::dialogOwner());
        const bool ok = dialog.exec() == QDialog::Accepted;
        QString text = dialog.takePassword();
        return ok ? text : QString();
    });
}

std::optional<QString> AskNewPassword()
{
    // The return type is spelled out because the lambda returns both nullopt and a QString.
    return onGuiThread([]() -> std::optional<QString> {
        TfmXEDialogPasswNew dialog(Platform::dialogOwner());
        const bool ok = dialog.exec() == QDialog::Accepted;
        QString text = dialog.takePassword();
        if (!ok)
            return std::nullopt;
        return text;
    });
}

std::optional<QString> AskAccountPassword(const QString &label, QWidget *parent)
{
    return onGuiThread([&]() -> std::optional<QString> {
        // With the main window as parent it cannot end up hidden behind it.
        TfmXEDialogPassWortMessage dialog(parent);
        // Over the window the person works in (an editor), which gets the keyboard back after it. Only the
        // native owner: a window that closes meanwhile does not take the dialog along.
        if (QWidget *active = QApplication::activeWindow(); active && active != parent) {
            // Forces the native window into being; before that windowHandle() is null and no owner
            // could be set.
            dialog.winId();
            if (dialog.windowHandle() && active->windowHandle())
                dialog.windowHandle()->setTransientParent(active->windowHandle());
        }
        // Set after the constructor has translated the form, so the caller's text appears as
        // passed. An empty label leaves the default caption.
        if (!label.isEmpty())
            dialog.LPasswort->setText(label);
        const bool ok = dialog.exec() == QDialog::Accepted;
        QString text = dialog.takePassword();
        if (!ok)
            return std::nullopt;
        return text;
    });
}
