/*
 * Declares the program's file types as one fixed table. Each accessor returns an entry by its
 * position in that table, find() looks an entry up by its exact name, and nameFilter() turns an
 * entry's extensions into a file-dialog filter.
 */
#include "store/FileTypes.h"

namespace {

// These positions must match the order of the entries in all(), or each accessor returns the wrong
// type.
enum Index { kSpecialAny, kPref, kSalefile, kDatabase, kCSV, kItemDatabase };

// Our own codes for the two database types: no framework file format stands behind them here.
const QString kDatabaseCreator = QStringLiteral("QSQL");

}  // namespace

const QList<FileTypes::Type>& FileTypes::all() {
    // Built once, on the first call; later calls return the same list, so the pointers from find()
    // stay valid.
    static const QList<Type> types{
        {"special/any", ".bin;.*", "????", "????"},
        {"pref", ".pref", "PREF", "QRVL"},
        {"salefile", ".sale", "SALE", "QRVL"},
        {"database", ".db", "QVDB", kDatabaseCreator},
        {"CSV", ".csv", "TEXT", "XCEL"},
        {kItemDatabaseName, ".rsd", "SQLT", kDatabaseCreator},
    };
    return types;
}

const FileTypes::Type& FileTypes::pSpecialAny() { return all()[kSpecialAny]; }
const FileTypes::Type& FileTypes::pPref() { return all()[kPref]; }
const FileTypes::Type& FileTypes::pSalefile() { return all()[kSalefile]; }
const FileTypes::Type& FileTypes::pDatabase() { return all()[kDatabase]; }
const FileTypes::Type& FileTypes::pCSV() { return all()[kCSV]; }
const FileTypes::Type& FileTypes::pItemDatabase() { return all()[kItemDatabase]; }

const FileTypes::Type* FileTypes::find(const QString& name) {
    for (const Type& type : all())
        if (type.name == name) return &type;
    return nullptr;
}

QString FileTypes::nameFilter(const QString& typeName) {
    const Type* type = find(typeName);
    if (!type) return QString();
    QStringList patterns;
    // Empty pieces from ";;" or a trailing ";" are skipped. For example, "pref" gives "pref
    // (*.pref)".
    for (const QString& extension : type->extensions.split(';', Qt::SkipEmptyParts)) {
        // Any extension covers every other one, so the filter is simply every file.
        if (extension == ".*") return QStringLiteral("All Files (*)");
        patterns << "*" + extension;
    }
    return type->name + " (" + patterns.join(' ') + ")";
}
