#pragma once

#include <QString>

// One row of the category list and one element of Globals::categories: the category's name,
// optionally followed by ":" and its fixed fee per cart row, and ":" and its own tax rate as a
// fraction ("" for the default rate). The first-start entry "None" has no ":" fields.
class CategoryEntry {
public:
    // name ":" fee ":" rate, joined as they are.
    static QString compose(const QString& name, const QString& fee, const QString& rate);

    // The n-th ":"-separated field, counted from 1: field 1 of a text without ":" is the whole
    // text, a field beyond the last ":" (or n below 1) is "".
    static QString field(const QString& entry, int n);

    // Field 1: the category's name, which is also its table's name.
    static QString name(const QString& entry);
    // The fee: the number in field 2, 0 when there is none.
    static double fee(const QString& entry);
    // The rate: the number in field 3, or defaultRate when field 3 is "". A "0" means no tax.
    static double rate(const QString& entry, double defaultRate);
    // The same with Globals::taxRate as the default.
    static double rate(const QString& entry);

    // The Category dialog's typed fee and tax rate in percent as the entry keeps them: the fee's
    // number (0 when nothing is typed) and the rate as a fraction ("" for an exactly empty field,
    // the default rate), both read as typed numbers (platform::PlainTyped, the rate with or
    // without "%" after it).
    static QString feeOfTyped(const QString& typed);
    static QString rateOfTyped(const QString& percent);
    // The message that refuses a typed fee or rate that reads as no number; "" when both read.
    static QString typedNumbersProblem(const QString& fee, const QString& percent);
};
