#pragma once

#include <QApplication>
#include <QString>

class QPrinter;

// The application object: one for the whole run. It starts the program over its folder
// (Event_Open), serves the application's own menu commands whichever window is in front, keeps
// their items up to date, and at the quit writes the settings and closes the item database.
// An exception that reaches the event loop ends only the handler it came from.
class Appl : public QApplication {
    Q_OBJECT
public:
    Appl(int& argc, char** argv);
    ~Appl() override;

    // The running application object; nullptr where the application is no Appl (a test of
    // another part of the program).
    static Appl* App();

    bool notify(QObject* receiver, QEvent* event) override;

    // Start order of the process, after the object itself is made: the application's menu
    // handlers, then the main window, made hidden.
    void ApplicationAddMenuHandlers();
    static void MakeDefaultView();

    bool Event_UnhandledException();
    void Event_EnableMenuItems();
    void Event_Open();
    // True would cancel the quit.
    bool Event_CancelClose();

    bool AppleAboutQuorvel_Action();
    bool FileManageCategories_Action();
    bool ApplePreferences_Action();
    bool FileCompactDatabase_Action();
    bool FilePageSetup_Action();
    bool EditReceiptSettings_Action();
    bool OptionsUseWholesalePrice_Action();
    bool OptionsUseInvoices_Action();
    bool FileQuit_Action();

    static bool ConvertOldDatabase();
    static QString ConvertCategoryName(const QString& name);

    // The quit that follows the Quit command: Event_CancelClose, then the windows close and the
    // event loop ends. Outside the event loop (before it runs) there is no loop to end.
    void Quit();

    // The Page Setup command's stored form of a page setup: the printer's name and the page
    // layout, as text. A text that does not read as one gives false and changes nothing.
    static QString PageSetupText(const QPrinter& printer);
    static bool ApplyPageSetupText(const QString& text, QPrinter& printer);

protected:
    bool event(QEvent* event) override;

private:
    bool quitting_ = false;
};
