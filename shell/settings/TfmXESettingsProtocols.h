#pragma once
// The log viewer: the program log, each account's receive and send logs and the rule log, shown as
// plain text (the tail of a large file only), searched, saved and deleted; the per-account logging
// is switched on its list's check boxes.
#include <QDialog>

class QTabWidget;
class QTextEdit;
class TFindDialog;
class QTreeWidget;
class QTreeWidgetItem;

class TfmXESettingsProtocols : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsProtocols(QWidget *parent = nullptr);

    // The most of a log file that is shown (its end).
    static constexpr qint64 kMaxShownBytes = 2 * 1024 * 1024;

    QTabWidget *AdvOP;
    QTextEdit *AOPMemo[4];
    QTreeWidget *lvAccountsReceive;
    QTreeWidget *lvAccountsSend;

    void ShowPage(int page);
    void FillAccountList(QTreeWidget *list);
    void ShowAccountLog(int page);
    void DeleteLog();
    void SaveAs();
    void Find();
    TFindDialog *FindDialog1 = nullptr; // made on first use, kept open between searches
    // The log file of an account on page 1 (receive) or 2 (send); empty when the name would leave the
    // mail folder.
    static QString AccountLogFile(const QString &accountName, int page);
    static QString NotActivatedText();

private:
    void showLogText(int page, const QString &text);
    void showLogFile(int page, const QString &file);
    void accountChecked(QTreeWidgetItem *item, int page);
    int accountIndex(QTreeWidgetItem *item) const;
    bool m_filling = false;
};
