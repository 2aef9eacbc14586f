#include "inventory/Main.h"

Main*& Main::slot() {
    static Main* window = nullptr;
    return window;
}

Main& Main::instance() {
    if (!slot()) slot() = new Main();
    return *slot();
}

bool Main::exists() { return slot() != nullptr; }

Main::Main() {
    setObjectName(QStringLiteral("Main"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(729, 420);
    setMinimumSize(700, 400);
    setMaximumSize(32000, 32000);
}

Main::~Main() { slot() = nullptr; }
