#include <QApplication>

// The download helper: a hidden window driven by copy-data messages. For now it starts and ends.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    return 0;
}
