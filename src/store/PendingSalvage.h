#pragma once

#include <QString>

// A salvage at the opening that the system failed to read for (a failing drive) is tried again
// at the next start: the file set aside stays as it is and nothing is made under the live name,
// so this note, ".ItemsDatabase-salvage" in the application's folder, is what tells the next
// start which file it was. It holds that file's name in UTF-8, ended by a CR.
class PendingSalvage {
public:
    // Notes the file at `kept` (in the application's folder) for the next start; false when
    // the note could not be written.
    static bool note(const QString& kept);
    // The file noted, where the note reads and names a regular file of the application's
    // folder; empty otherwise.
    static QString noted();
    // Removes the note, once the salvage is done or something else bears the live name.
    static void clear();
};
