#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The names of the sale records of a span of time, found in one plain, unsorted read of the
// folder that makes nothing of any other name: "Transactions" holds a record for every sale
// ever made, and a change of one day or month must not grow with the years behind it.
namespace RecordNames {

// The record names in `folder` (files, or links to files) whose seconds since 1904 lie in
// [from, to), in no order; none, with why in `why`, when the folder could not be read (what
// stands in its place, or the system's reason). A folder not made yet holds none.
std::optional<QStringList> within(const QString& folder, double from, double to,
                                  QString* why = nullptr);

}  // namespace RecordNames
