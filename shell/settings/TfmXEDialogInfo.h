#pragma once
// The information dialog: version, where the program keeps its files, system facts, and the support
// mail. Showing it changes nothing on disk or in the options.
#include "shell/settings/SupportInfo.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

class TfmXEDialogInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogInfo(QWidget *parent = nullptr);

    void setSendButtonVisible(bool visible);
    void FillFolderList();
    void FillSystemList();
    // "Support-Mail erzeugen": needs an account (or the account hint switched off); the mail goes to the
    // opener and the dialog closes.
    void BuildSupportMail();

    QTreeWidget *TV;
    QStackedWidget *Pages;
    QTreeWidget *LVFolder;
    QTreeWidget *LVSystem;
    QLabel *LVersion;
    QPushButton *BtnSend;

private:
    void openRow(int row);
    QStringList m_lines;
};

// Who opens a new mail for the support mail and the support link (the editor, once wired). Unset, the
// dialog says that no editor is there.
using SupportMailOpener = std::function<void(const TSupportMail &mail)>;
void SetSupportMailOpener(SupportMailOpener opener);
// The folder the sanitised attachments are written to (a private temp folder unless set).
void SetSupportAttachmentFolder(const QString &folder);
QString SupportAttachmentFolder();
