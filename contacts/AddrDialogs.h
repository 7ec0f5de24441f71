#pragma once
// The address book's exchange dialogs: "Adressen importieren" (text or LDIF), "Adressbuch exportieren"
// and "Import Outlook Kontakte". Thin forms over the readers and writers of AddrCsv, Ldif and
// OutlookContacts; the contacts page opens them.
#include "contacts/AddrCsv.h"
#include "contacts/Ldif.h"
#include "contacts/OutlookContacts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

// A file-dialog filter whose pattern matches the extension in any case ("*.[cC][sS][vV]").
QString CaseInsensitiveFilter(const QString &caption, const QStringList &extensions);

class TfmXEDialogAddrImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrImport(QWidget *parent = nullptr);

    void aForwardExecute();
    void aBackExecute();
    void aFinishExecute();
    void updateActions();
    int importedCount() const { return m_imported; }

    QStackedWidget *AdvOP;
    QRadioButton *rbText, *rbLdif;
    QLineEdit *eGroupName;
    QTreeWidget *LV;
    QPushButton *cUp, *cDown, *cBack, *cForward;
    QProgressBar *PB;
    QPushButton *aBack, *aForward, *aFinish, *aCancel;

private:
    bool chooseFile();
    void fillList();
    void takeChecks();

    bool m_fileRead = false;
    ContactCsvImport m_csv;
    ldapentryList m_ldif;
    int m_imported = 0;
};

class TfmXEDialogAddrExport : public QDialog
{
    Q_OBJECT
public:
    // groups: the group names of the contacts page ("(Alle)" is put first).
    explicit TfmXEDialogAddrExport(const QStringList &groups, QWidget *parent = nullptr);

    void aFileSearchExecute();
    void aExportExecute();

    QLineEdit *eFileName;
    QPushButton *aFileSearch;
    QComboBox *cbFormat, *cbGruppe;
    QCheckBox *cbOnlyAddress;
    QProgressBar *PB;
    QPushButton *aExport, *aCancel;
};

class TfmXEDialogContactsImportOutLook : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogContactsImportOutLook(QWidget *parent = nullptr);

    void aConnectExecute();
    void aImportExecute();
    bool Imported = false;

    QTreeWidget *lvContacts;
    QPushButton *aConnect, *aAll, *aNone, *aImport, *aCancel;

private:
    QList<OutlookContactItem> m_items; // one per row
};
