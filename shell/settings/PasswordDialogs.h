#pragma once
// The password prompts: an existing password, a new one entered twice, and one account's password.
// Entered text is handed out once and the fields are cleared after reading.
#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

class TfmXEDialogPassWord : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogPassWord(QWidget *parent = nullptr);
    QLineEdit *editPasswort;
    QCheckBox *cbShowPlain;
    // The entered text; the field is emptied.
    QString takePassword();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};

class TfmXEDialogPasswNew : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogPasswNew(QWidget *parent = nullptr);
    QLineEdit *EditPassword;
    QLineEdit *EditPasswordAgain;
    QCheckBox *cbShowPlain;
    QString takePassword();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};

class TfmXEDialogPassWortMessage : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogPassWortMessage(QWidget *parent = nullptr);
    QLabel *LPasswort;
    QLineEdit *editPasswort;
    QCheckBox *cbShowPlain;
    QString takePassword();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};

// Modal prompts on the GUI thread (a worker waits for the answer). Empty or nothing when cancelled.
QString AskPassword();
std::optional<QString> AskNewPassword();
// The account prompt lies over the active window (its native owner); parent owns it as a widget.
std::optional<QString> AskAccountPassword(const QString &label, QWidget *parent);
