// One main for every test program. Each run gets its own home, data and temp folders, so no test
// touches the real home folder and parallel tests stay apart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);

    QTemporaryDir sandbox;
    if (sandbox.isValid()) {
        const QByteArray root = QFile::encodeName(sandbox.path());
        for (const char *sub : {"home", "data", "config", "cache", "tmp", "runtime"})
            QDir().mkpath(sandbox.filePath(QString::fromLatin1(sub)));
        QFile::setPermissions(sandbox.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", root + "/home");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
        qputenv("TMPDIR", root + "/tmp");
        qunsetenv("TOLVAR_DATA_DIR");
    }

    std::unique_ptr<QCoreApplication> app;
#if defined(TOLVAR_TEST_KIND_GUI) || defined(TOLVAR_TEST_KIND_WEB)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As root Chromium's sandbox cannot start, and the tests need it for no user (also in the programs a GUI
    // test starts).
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The renderer of a page not on a screen (each offscreen) is lowered in priority (nice 5) where the
    // engine may raise it again, that is as root, as CI runs: on a loaded machine the tests' pages then
    // came after everything else, which no person's program meets.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--no-sandbox --disable-gpu --disable-background-networking --disable-renderer-backgrounding");
#if defined(TOLVAR_TEST_KIND_WEB)
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    app = std::make_unique<QApplication>(argc, argv);
#else
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    const int rc = RUN_ALL_TESTS();
    app.reset();
    return rc;
}
