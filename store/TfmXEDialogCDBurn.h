#pragma once
// "Archiv brennen": on "Einstellungen" the formats, the recorders and the properties of the selected
// one, on "Vorgang" the burn of a folder with its report lines and progress; and the check whether a
// recorder can be used.
#include <QDialog>
#include <QStringList>
#include <atomic>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TfmXEDialogCDBurn : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCDBurn(QWidget *owner = nullptr);

    // "Update Brenner Info": the formats and the recorder list, the first one selected with its properties.
    void UpdateRecorders();
    // The properties of the selected recorder into "Eigenschaften".
    void ShowProperties();
    // "Brenner wählen": the selected recorder becomes the one to burn with; false with the reason shown.
    bool SelectRecorder();
    QString selectedAddress() const;
    // The recorder chosen by "Brenner wählen" (empty until then).
    QString activeAddress() const { return m_active; }
    void showSettings();
    void addReport(const QString &text);
    // Burns the folder, a new session unless "Multi-Session" is unticked; after a good burn the messages an
    // archive run staged there leave their folders, and the folder is deleted when "Dateien im temporären
    // Ordner löschen" is ticked. The result code.
    qint64 Burn(const QString &folder);

    QTabWidget *pcPages;
    QWidget *AdvOP1, *AdvOP2;
    QListWidget *lbFormats;
    QListWidget *lbRecorders;
    QListWidget *lbProps;
    QPushButton *aUpdate, *aSelect;
    QCheckBox *AdvcbMultiSession;
    QCheckBox *AdvOCB_DelTempTree;
    QProgressBar *prbData;
    QProgressBar *prbBurn;
    QPlainTextEdit *memMessages;
    QPushButton *BtnClose;
    QString extraAddress; // a recorder not found by the scan (a "stdio:" image file)

private:
    QString m_active;
    std::atomic<bool> m_cancel{false};
    bool m_burning = false;
    QStringList m_recorders; // the addresses the last look at the recorders found
    bool m_recordersSeen = false;
};

// Opens the dialog for the folder, burns it and leaves the dialog open until the user closes it (the main
// window's answer to the archive wizard's hand-over).
bool BurnFilesToCD(const QString &folder);
// True when a recorder can be used; otherwise shows the reason.
bool CheckCDRecorder();
