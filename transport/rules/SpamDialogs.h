#pragma once
// "Spamprüfung bearbeiten" (the blacklist settings of one account), "Bearbeiten Junkliste" and
// "Whiteliste bearbeiten ". The lists are written through the rule engine (RuleFiles.h).
#include "transport/rules/SpamSettingsFile.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

class TfmXEDialogSpamCheck : public QDialog
{
    Q_OBJECT
public:
    // servicesFile: the services list, "spam_default.ini" of the program folder when empty.
    explicit TfmXEDialogSpamCheck(const QString &accountName, QWidget *owner = nullptr,
                                  const QString &servicesFile = QString());

    // "Standard" 0, "Aggressiv" 1, "Sehr aggressiv" 2.
    void applyPreset(int preset);
    void showInfo(int row);
    // Writes the section; false when a value is out of range (message shown).
    bool Save();
    void accept() override;

    QListWidget *cbBlackList;
    QTextBrowser *Info;
    QButtonGroup *rgServer;
    QLineEdit *EIdentifier;
    QCheckBox *cbDoCheck;
    QCheckBox *cbCacheHour;
    QLineEdit *eCacheHour;
    QLineEdit *eTimeOut;
    QPushButton *bRule;
    QPushButton *bOk;
    QPushButton *bCancel;

private:
    QString m_account;
    QList<TSpamService> m_services;
    bool m_wasOff = true;
};

class TfmXEDialogListJunk : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogListJunk(QWidget *owner = nullptr);
    void add();
    void edit();
    void remove();
    void accept() override;

    QTreeWidget *lvJunk;
    QPushButton *bOk;
    QPushButton *bCancel;
    QPushButton *bAdd;
    QPushButton *bEdit;
    QPushButton *bDelete;

private:
    QStringList m_opened;
};

class TfmXEDialogListWhite : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogListWhite(QWidget *owner = nullptr);
    void add();
    void edit();
    void remove();
    void accept() override;

    QListWidget *ListItems;
    QPushButton *bOk;
    QPushButton *bCancel;
    QPushButton *bAdd;
    QPushButton *bEdit;
    QPushButton *bDelete;

private:
    QStringList m_opened;
};
