// Another program's window on the test desktop, for the scenarios in which the
// emulator's window is not the active one: a small window titled by its argument.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("a window in front"));
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Another window"));
    window.setMinimumSize(240, 80);
    window.show();
    return application.exec();
}
