#pragma once
// A main window on a fresh user: its own program, data and mail folders, Options9.ini opened as the
// shared option file and the options read from it.
#include "support/TestTime.h"
#include "core/CoreTestEnv.h"
#include "core/Protocol.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/app/MessageHub.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

class ShellTestEnv
{
public:
    ShellTestEnv()
    {
        EnsureDataModule();
        // A handler that silently replaces another is a fault in every test.
        TMessageHub::setReplacementHook([](unsigned id, quintptr code) {
            ADD_FAILURE() << "message " << id << ", code " << code << ": a second handler replaced the first";
        });
    }
    ~ShellTestEnv()
    {
        TMessageHub::setReplacementHook({});
        closeOptions();
        FreeLogs(); // the logs name files of this test's mail folder
    }

    QString mailFile(const QString &name) const { return GetMailFilePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(mailFile(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile f(mailFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Options9.ini with the given lines in the user's section.
    void writeOptions(const QByteArray &userLines, const QByteArray &more = {}) const
    {
        writeFile(QStringLiteral("Options9.ini"), "[Hauptbenutzer]\r\n" + userLines + "\r\n" + more);
    }

    void openOptions()
    {
        closeOptions();
        m_options = std::make_unique<Platform::IniFile>(mailFile(QStringLiteral("Options9.ini")));
        OptionsIni = m_options.get();
        States = TStates{};
        LoadStates(*m_options);
    }
    void closeOptions()
    {
        OptionsIni = nullptr;
        m_options.reset();
    }

    std::unique_ptr<TfmBrisel> openWindow()
    {
        if (!m_options)
            openOptions();
        auto w = std::make_unique<TfmBrisel>();
        w->resize(1100, 720);
        w->InitFrame();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }

    // Runs a Python snippet with the path as sys.argv[1]; its printed output. An oracle that does not answer
    // fails the test (its empty output is no answer).
    static QString python(const QString &code, const QString &path)
    {
        return QString::fromUtf8(runPythonOracle(code, {path})).trimmed();
    }

private:
    CoreTestEnv m_core;
    std::unique_ptr<Platform::IniFile> m_options;
};
