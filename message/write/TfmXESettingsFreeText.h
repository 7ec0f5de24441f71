#pragma once
// "Textbausteine": the user's text blocks listed with the start of their text, made, edited and
// deleted with one reused edit dialog. The editor reads the same file when its text-block menus fill.
#include <QDialog>

class QTreeWidget;
class TfmXEDialogFreeTextAdd;

class TfmXESettingsFreeText : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsFreeText(QWidget *parent = nullptr);
    // The page's topic of the online help ("Hilfe").
    static constexpr int HelpContext = 4040;

    void FillList();
    void aNewExecute();
    void aEditExecute();
    void aDeleteExecute();

    QTreeWidget *lvFreeText;
    TfmXEDialogFreeTextAdd *EditDialog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Saves the dialog's block (oldName empty: a new one); asks before replacing a block of that name.
    void save(const QString &oldName);
};
