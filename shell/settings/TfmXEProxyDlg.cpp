/*
 * Edits the four proxy values without storing them; the caller does that. It passes the values in
 * with setValues() before showing the dialog and fetches them with takeValues() after OK. When it
 * is shown without server and port, the desktop's proxy is filled in as a proposal. The port is
 * guarded twice: eventFilter() limits what can be typed, and accept() checks the whole number.
 */
#include "shell/settings/TfmXEProxyDlg.h"

#include "core/Translation.h"
#include "shell/settings/ProxySettings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmXEProxyDlg::TfmXEProxyDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEProxyDlg"));
    setWindowTitle(QStringLiteral("Proxy Einstellungen"));
    auto *form = new QFormLayout(this);
    auto field = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    Server = field("Server");
    Port = field("Port");
    UserName = field("UserName");
    Password = field("Password");
    Password->setEchoMode(QLineEdit::Password);
    // Five characters are enough for 65535, but 99999 fits as well, so the range is left to
    // accept().
    Port->setMaxLength(5);
    Port->installEventFilter(this);
    form->addRow(QStringLiteral("Proxyserver:"), Server);
    form->addRow(QStringLiteral("Proxyport:"), Port);
    form->addRow(QStringLiteral("Benutzername:"), UserName);
    form->addRow(QStringLiteral("Passwort:"), Password);
    LError = new QLabel(this);
    LError->setObjectName(QStringLiteral("LError"));
    LError->setStyleSheet(QStringLiteral("color: #b00000;"));
    form->addRow(LError);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOK"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    TranslateForm(this);
}

void TfmXEProxyDlg::setValues(const QString &server, const QString &port, const QString &user, const QString &password)
{
    Server->setText(server);
    Port->setText(port);
    UserName->setText(user);
    Password->setText(password);
}

// All four pointers must be valid. Server and port are trimmed, while user name and password are
// taken unchanged, since blanks may belong to them. The password field is emptied afterwards, so a
// second call returns an empty password.
void TfmXEProxyDlg::takeValues(QString *server, QString *port, QString *user, QString *password)
{
    *server = Server->text().trimmed();
    *port = Port->text().trimmed();
    *user = UserName->text();
    *password = Password->text();
    Password->clear();
}

// A rejected port keeps the dialog open with the message inside it and the cursor in the field.
// The text is trimmed just as in takeValues(), so what is checked is what the caller gets.
void TfmXEProxyDlg::accept()
{
    if (!ValidProxyPort(Port->text().trimmed())) {
        LError->setText(QStringLiteral("Der Proxyport muss zwischen 1 und 65535 liegen."));
        Port->setFocus();
        return;
    }
    QDialog::accept();
}

void TfmXEProxyDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Nothing stored: the desktop's proxy is proposed (host and port only, never its credentials).
    if (Server->text().isEmpty() && Port->text().isEmpty()) {
        QString host;
        int port = 0;
        // The proposal only fills the fields: the user can change it, and it counts only after OK.
        // With no proposal both stay empty.
        if (ProposeProxyFromEnvironment(&host, &port)) {
            Server->setText(host);
            Port->setText(QString::number(port));
        }
    }
}

// Returning true consumes the key before the field sees it. Text set by setText() or pasted with
// the mouse does not come through here, which is why accept() checks again.
bool TfmXEProxyDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Port && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // isDigit() also accepts digits of other scripts, such as the Arabic three with code 1635;
        // the limit of 128 leaves 0 to 9.
        const bool digit = text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128;
        const bool allowed = digit || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                             || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                             || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
                             || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        if (!allowed) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
