#pragma once
// The user settings dialog: the program users, new and imported users, delete, moving a data folder
// and the password of the current user's accounts. What changes the running user's data ends the
// program (code 115); the new state takes effect at the next start.
#include "shell/settings/ProgramUsers.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;

class TfmXEDialogUserAdd : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogUserAdd(const QList<TUserRow> &rows, const QString &baseFolder, QWidget *parent = nullptr);
    QLineEdit *eBenutzer;
    QString name() const;
    void accept() override;

private:
    QList<TUserRow> m_rows;
    QString m_base;
};

class TfmXESettingsUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsUser(QWidget *parent = nullptr);

    void FillUserList();
    void SaveUserList();
    void NewUser();
    void DeleteUser();
    void MoveUserFolder();
    void ImportUserFolder();
    void SetPassword();
    void RemovePassword();
    void updateActions();

    QTreeWidget *lvUser;
    QAction *aNew;
    QAction *aDelete;
    QAction *aPassword;
    QAction *aPasswordRemove;
    QAction *aMove;
    QAction *aImport;

    // How the program is ended (tests listen in); by default code 115 to the main window.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

private:
    QList<TUserRow> rows() const;
    void terminateProgram();
    std::function<void()> m_terminate;
};
