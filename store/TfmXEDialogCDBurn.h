#pragma once
// "Archiv brennen": the recorders, the burn of a folder with its report lines and progress, and the
// check whether a recorder can be used.
#include <QDialog>
#include <atomic>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfmXEDialogCDBurn : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCDBurn(QWidget *owner = nullptr);

    // "Update Brenner Info": the recorder list, the first one selected.
    void UpdateRecorders();
    QString selectedAddress() const;
    void addReport(const QString &text);
    // Burns the folder; the folder is deleted afterwards only when the burn succeeded and
    // "Dateien im temporären Ordner löschen" is ticked. The result code.
    qint64 Burn(const QString &folder);

    QListWidget *lbRecorders;
    QCheckBox *AdvcbMultiSession;
    QCheckBox *AdvOCB_DelTempTree;
    QProgressBar *prbBurn;
    QPlainTextEdit *memMessages;
    QPushButton *BtnClose;
    QString extraAddress; // a recorder not found by the scan (a "stdio:" image file)

private:
    std::atomic<bool> m_cancel{false};
    bool m_burning = false;
};

// Opens the dialog for the folder, burns it and leaves the dialog open until the user closes it.
bool BurnFilesToCD(const QString &folder);
// True when a recorder can be used; otherwise shows the reason.
bool CheckCDRecorder();
