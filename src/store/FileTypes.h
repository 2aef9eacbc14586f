#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The file types the program declares. Code names a type by its name text; on this system only
// the name and the extensions matter (they become file-dialog filters). The Mac type and creator
// codes are kept as data and set on nothing.
class FileTypes {
public:
    struct Type {
        QString name;
        // Each with its dot, separated by ";"; ".*" stands for any extension.
        QString extensions;
        QString macType;
        QString macCreator;
    };

    // The item database's own type name; it must differ from every other declared name.
    static inline const QString kItemDatabaseName = QStringLiteral("SQLiteDatabase");

    static const Type& pSpecialAny();
    static const Type& pPref();
    static const Type& pSalefile();
    static const Type& pDatabase();
    static const Type& pCSV();
    static const Type& pItemDatabase();

    // The six types in the order they are declared.
    static const QList<Type>& all();
    // The declared type of that name (exact, case-sensitive), or none.
    static const Type* find(const QString& name);
    // The Qt file-dialog name filter for a type name: "CSV" gives "CSV (*.csv)", a type that
    // takes any extension gives "All Files (*)". A name no type declares gives the empty text,
    // with which a file dialog offers every file.
    static QString nameFilter(const QString& typeName);
};
