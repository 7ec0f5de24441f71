#pragma once
// The proxy dialog: server, port, user name and password of the HTTP proxy. OK is refused while the
// port is not 1 to 65535 (or empty, for no proxy).
#include <QDialog>

class QLabel;
class QLineEdit;

class TfmXEProxyDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEProxyDlg(QWidget *parent = nullptr);

    void setValues(const QString &server, const QString &port, const QString &user, const QString &password);
    void takeValues(QString *server, QString *port, QString *user, QString *password);
    void accept() override;

    QLineEdit *Server;
    QLineEdit *Port;
    QLineEdit *UserName;
    QLineEdit *Password;
    QLabel *LError;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
