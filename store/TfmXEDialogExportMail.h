#pragma once
// "Nachrichten exportieren": format, target folder, then the export of the records it is given.
#include "store/MailExport.h"
#include "store/WizardFrame.h"

#include <QList>

class QLabel;
class QLineEdit;
class QRadioButton;

class TfmXEDialogExportMail : public WizardFrame
{
    Q_OBJECT
public:
    explicit TfmXEDialogExportMail(QWidget *owner = nullptr);

    QList<TMBOXLocalFile> records; // set by the caller
    QLabel *LSourceFolder;
    QRadioButton *formatButtons[3];
    QLineEdit *eFolderName;

    MailExport::Format format() const;
    // Runs the export; an error is shown and the result kept.
    void aFinishExecute();
    const MailExport::Result &result() const { return m_result; }

private:
    MailExport::Result m_result;
};
