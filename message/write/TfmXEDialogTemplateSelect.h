#pragma once
// "Vorlage auswählen": the templates of the template folder by name; OK gives the chosen file.
#include <QByteArray>
#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

class TfmXEDialogTemplateSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogTemplateSelect(QWidget *parent = nullptr);
    // The template folder + name + ".txt" of the chosen entry; empty when none or cancelled.
    QString templateFile() const;

    QListWidget *lbTemplate;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    QString m_folder;
};

// The picker, then the chosen template filled from the message text, as HTML for the editor; empty when
// cancelled. No templates at all: "Es sind keine Vorlagen verfügbar." and empty.
QString SelectAndGenerateTemplate(QWidget *owner, const QByteArray &messageText);
