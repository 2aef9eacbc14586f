#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The names of the sale records of a span of time. "Transactions" holds a record for every sale
// ever made, and a change of one day or month must not grow with the years behind it: the
// folder is listed once, in one plain, unsorted read that makes nothing of any other name, and
// the record names kept from then on by the changes the system reports to the folder, so that a
// later look costs what the span holds. Where the system reports no changes (a network share)
// every look lists the folder.
namespace RecordNames {

// The record names in `folder` (files, or links to files) whose seconds since 1904 lie in
// [from, to), in no order; none, with why in `why`, when the folder or one of those names could
// not be read (what stands in its place, or the system's reason). A folder not made yet holds
// none.
std::optional<QStringList> within(const QString& folder, double from, double to,
                                  QString* why = nullptr);

// Lets go of what is kept of any folder, so that the next look lists it again, as the first look
// after the program starts does.
void forget();

}  // namespace RecordNames
