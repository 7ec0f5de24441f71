#pragma once
// Language scripts: one section per language, each line "path = value" sets a property of the owner
// form or of an object reached from it by name. Property names are the old form names (Caption, Lines,
// Color ...) mapped to Qt's through a small alias table; a line that cannot be applied changes nothing.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace Pendrel {

class TMultilanguage : public QObject
{
    Q_OBJECT
public:
    // The owner is the widget the script's paths start from; the component is its child.
    explicit TMultilanguage(QWidget *owner);

    // With a TMultilanguageSync in the application the name goes there (which translates every
    // component); otherwise only this component's owner is translated.
    void setLanguage(const QString &language);
    QString language() const;

    void setScript(const QStringList &lines);
    QStringList script() const { return m_script; }

    // Applies the active section to the owner.
    void translate();

signals:
    void translated(); // OnTranslate

private:
    QWidget *m_owner;
    QString m_language;
    QStringList m_script;
};

class TMultilanguageSync : public QObject
{
    Q_OBJECT
public:
    explicit TMultilanguageSync(QObject *parent = nullptr);
    void setLanguage(const QString &language);
    QString language() const { return m_language; }

private:
    QString m_language;
};

// The lines of the section named language (case-insensitive), in order.
QStringList sectionLines(const QStringList &script, const QString &language);
// Applies one "path = value" line to owner; false when it changed nothing.
bool applyScriptLine(QWidget *owner, const QString &line);
// The first sync component of the application (depth first over the top-level widgets), or null.
TMultilanguageSync *findMultilanguageSync();

} // namespace Pendrel
