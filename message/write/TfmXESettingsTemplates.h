#pragma once
// "Vorlagen": the templates of the template folder listed by name, made, edited, renamed and deleted,
// and the user's own placeholders edited. The page keeps one set of placeholders filled from a sample
// message for the template editor's preview.
#include <QDialog>

#include <memory>

class QListWidget;
class QAction;
class TPatterns;

class TfmXESettingsTemplates : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsTemplates(QWidget *parent = nullptr);
    // The page's topic of the online help ("Hilfe").
    static constexpr int HelpContext = 4050;
    ~TfmXESettingsTemplates() override;

    void FillList();
    void aNewExecute();
    void aEditExecute();
    void aRenameExecute();
    void aDeleteExecute();
    void aKeysExecute();

    QListWidget *lvTemplates;

private:
    QString selectedName() const;
    QString folder() const;
    // The template editor on a text; true (and the text) on OK.
    bool editText(const QString &name, QString &text, bool modified);
    std::unique_ptr<TPatterns> m_patterns;
};

// The built-in sample message that fills the template editor's preview.
QByteArray TemplateSampleMessage();
