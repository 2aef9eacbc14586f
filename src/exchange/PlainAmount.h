#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "exchange/InventoryImport.h"

// The commonest amounts of an inventory file (ASCII digits alone, and the export's money: digits
// grouped by "," or not with two decimals after a point, the program's currency symbol before
// them) told and read without the full reader, InventoryImport::readAmount, which a file of many
// thousand lines would spend most of its time in. Only what that reader surely reads alike is
// taken here; for anything else the answer is none, and the full reader is asked.
class PlainAmount {
public:
    using Convention = InventoryImport::Convention;

    // Amounts after the currency symbol `currency`, which stands in a trimmed field without the
    // blanks it begins or ends with.
    explicit PlainAmount(QStringView currency) : currency_(currency.trimmed().toString()) {}

    // The convention the field shows on its own, as readAmount's `shows` tells it for a file of
    // the point convention; none where the field is not one of the commonest forms.
    std::optional<Convention> shows(QStringView field) const;
    // The amount readAmount reads in a file of `convention`; none where the field is not one
    // of the commonest forms, or where that reader would not read it as such.
    std::optional<double> read(QStringView field, Convention convention) const;

private:
    // The field without its blanks and the program's symbol before the number.
    QStringView number(QStringView field) const;

    QString currency_;
};
