#include "inventory/Main.h"

#include <QTimer>

#include "shell/Appl.h"

int main(int argc, char* argv[]) {
    // The program reads no command line: the toolkit sees only the program's own name.
    int appArgc = argc > 0 ? 1 : 0;
    char* appArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    Appl app(appArgc, appArgv);
    app.ApplicationAddMenuHandlers();
    Appl::MakeDefaultView();
    // The start-up proper is the event loop's first event.
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    const int status = Appl::exec();
    // Windows closed at the quit are deleted before the application object goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
