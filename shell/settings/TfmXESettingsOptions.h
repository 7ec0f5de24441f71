#pragma once
// The options dialog: nine pages of general options, built from the binding table of
// OptionsBinding.h. Load fills every control, every edit marks the dialog changed, the save step
// writes what changed (after a load error only what the user touched).
#include <QDialog>
#include <QSet>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct TOptionBinding;

class TfmXESettingsOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsOptions(QWidget *parent = nullptr);
    ~TfmXESettingsOptions() override;

    // The load step: every control from the option records; "&OK" disabled.
    void LoadOptions();
    // The save step; byOkButton: started by "&OK" (then code 525 follows).
    void SaveOptions(bool byOkButton);
    bool changed() const;
    bool loadFailed() const { return m_loadError; }

    // The control's value as the binding table sees it, and setting it (tests drive the dialog so).
    QVariant controlValue(const TOptionBinding &binding) const;
    void setControlValue(const TOptionBinding &binding, const QVariant &value);

    QListWidget *AdvPL = nullptr;
    QStackedWidget *PC = nullptr;
    QPushButton *BtnU = nullptr; // "&OK"
    QPushButton *BtnCancel = nullptr;
    QCheckBox *cbDoDefaultClient = nullptr;
    QPushButton *BtnRegister = nullptr;
    QButtonGroup *AdvORGLanguage = nullptr;
    QLabel *LBackUpNextDate = nullptr;
    QLabel *LabelFontNew = nullptr;

    // Where the program file is taken from for autostart and registration (tests set another).
    void setProgramPath(const QString &path) { m_programPath = path; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    QWidget *group(int page, const QString &title);
    void buildControls();
    void buildExtras();
    void markChanged(const QString &control = QString());
    // "Feiertage hinzufügen": the holiday regions of the calendar.
    void addHolidays();
    void updateEnabling();
    void updateBackupLabel();
    // Switches the language in force and shows this dialog in it at once.
    void showInLanguage(int index);
    void updateFontSample();
    void resetAll();
    void resetMarks();
    void resetBandColours();
    void resetCalendar();
    void pickSound(const QString &field);
    void playSound(const QString &radio, const QString &field);
    void pickBackupFolder();
    void editProxy();
    void registerClient();
    void editWebBugList();
    void clearHistory();
    void pickColour(QPushButton *button);
    void showColour(QPushButton *button, int bgr);

    QList<QVBoxLayout *> m_pageLayouts;
    QHash<QString, QWidget *> m_groups;
    bool m_loading = true;
    bool m_loadError = false;
    bool m_schemeChanged = false;
    bool m_languageChanged = false;
    int m_languageAtLoad = 0;
    int m_backupIntervalAtLoad = 28;
    bool m_saving = false;
    QSet<QString> m_touched;
    QString m_programPath;
};

// The dialog's way into the main window: the options are shown, saved as the user chooses and code
// 654 follows (the dialog always closes with OK).
void ShowOptionsDialog(QWidget *parent);
