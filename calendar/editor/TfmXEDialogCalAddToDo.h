#pragma once
// "Eintrag bearbeiten": the to-do editor.
#include "calendar/editor/AppointmentEditing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTextEdit;

class TfmXEDialogCalAddToDo : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCalAddToDo(QWidget *parent = nullptr);

    // existing: tag 1; the status and priority lists come from the to-do captions.
    void fill(const TToDoItem &todo, bool existing);
    // Writes the controls into the to-do (the OK step).
    void store(TToDoItem &todo) const;
    QString headerHtml() const { return m_headerHtml; }

    QLineEdit *EdSubject, *EdResource;
    QDateEdit *CreateDate, *DueDate, *CompDate;
    QComboBox *ImagePicker, *CBPriority, *CBStatus;
    QSpinBox *SpinComplete;
    QProgressBar *CompBar;
    QCheckBox *cbComplete;
    QLabel *HTMLStaticText1;
    QLabel *HeaderPicture; // the header line's picture
    QTextEdit *Notes;
    QPushButton *aOk, *aCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_existing = false;
    QString m_headerHtml;
};
// The to-do editor is open (the reminder check leaves it alone meanwhile).
extern TfmXEDialogCalAddToDo *fmXEDialogCalAddToDo;

// Opens the editor for a new to-do (AddToDo) or for an existing one (EditToDo); true after OK, when
// the to-do was written and Modified set.
bool AddToDoDialog(TCalDM &dm, const QString &subject, const QString &notes, QWidget *parent = nullptr,
                   QString *key = nullptr);
bool EditToDoDialog(TCalDM &dm, const QString &key, QWidget *parent = nullptr);
