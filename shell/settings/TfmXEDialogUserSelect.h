#pragma once
// The choice of the program user at start (and with "-login"): one icon per user of the users file.
#include <QDialog>

class QListWidget;
class QMenu;

class TfmXEDialogUserSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogUserSelect(QWidget *parent = nullptr);

    QListWidget *ListView1;
    QMenu *PopupMenu;

    // Fills the list from the users file and selects the current user.
    void FillUsers();
    // Large icons (true) or small ones; the choice is kept in brisel.ini.
    void setLargeIcons(bool large);
    bool largeIcons() const;
    // OK: makes the selected user current when the user's folder exists.
    void accept() override;
    // Selects the user of that name (any case); false when the list has none.
    bool selectUser(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_filled = false;
};

// The user's folder name from the users file (empty when the user has none).
QString UserFolderFromUsersFile(const QString &userName);
// The user names of the users file in file order.
QStringList UserNamesFromUsersFile();
// "-login" or "/login" followed by a parameter with "=<user>": picks that user without the dialog.
// True when the dialog must still be shown.
bool SelectUserBySwitch(const QStringList &arguments);
