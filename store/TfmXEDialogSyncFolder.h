#pragma once
// "Synchronisieren": the wizard that copies the messages of chosen folders of a source mail folder
// into a destination mail folder, only those the destination does not hold yet (TFolderSync).
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;

class TfmXEDialogSyncFolder : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogSyncFolder(QWidget *owner = nullptr);

    void next();                // "Weiter"
    void back();                // "Zurück"
    void finish();              // "Fertigstellen"
    void selectSourceFolders(); // "Quell-Ordner wählen"
    void setDestination(const QString &folder); // a folder confirmed in the destination's dialog
    void RunFolderSync();
    void updateButtons();

    QStringList chosenFiles() const { return m_files; }
    void setChosenFiles(const QStringList &files) { m_files = files; }
    bool cancelled() const { return m_cancel; }

    QStackedWidget *pages;
    QLabel *lIntro;
    QLineEdit *AdvDESource;
    QPushButton *btnSourceBrowse;
    QPushButton *aSelectFolder;
    QLineEdit *AdvDEDest;
    QPushButton *btnDestBrowse;
    QTextEdit *RE;
    QPushButton *btnBack, *btnNext, *btnFinish, *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_files;
    bool m_cancel = false;
    class TFolderSync *m_running = nullptr;
};
