#pragma once
// The log viewer: the program log, each account's receive and send logs and the rule log, shown as
// plain text (the tail of a large file only), searched, saved and deleted; the per-account logging
// is switched on its list's check boxes.
#include <QDialog>
#include <QTabWidget>
#include <QTextEdit>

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
    // Prints the page's text under the page's caption.
    void Print();
    TFindDialog *FindDialog1 = nullptr; // made on first use, kept open between searches
    // The log file of an account on page 1 (receive) or 2 (send); empty when the name would leave the
    // mail folder.
    static QString AccountLogFile(const QString &accountName, int page);
    static QString NotActivatedText();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QTextEdit *shownMemo() const { return AOPMemo[qBound(0, AdvOP->currentIndex(), 3)]; }
    void updateEditActions();
    void showLogText(int page, const QString &text);
    void showLogFile(int page, const QString &file);
    void accountChecked(QTreeWidgetItem *item, int page);
    int accountIndex(QTreeWidgetItem *item) const;
    bool m_filling = false;
    QList<QAction *> m_editActions; // the text's edit commands: undo, cut, copy, paste, delete, select all
    QList<QAction *> m_pageActions; // find, print, save, delete the log
};
