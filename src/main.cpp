#include <QApplication>

#include "inventory/Main.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    Main::instance().show();
    return QApplication::exec();
}
