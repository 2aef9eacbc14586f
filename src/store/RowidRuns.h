#pragma once

#include <QtGlobal>
#include <utility>
#include <vector>

// A set of rowids kept as runs of consecutive ones: a table copied in rowid order, numbered
// one by one as the program numbers its rows, takes a few runs however many rows it holds.
class RowidRuns {
public:
    void insert(qint64 rowid);
    bool contains(qint64 rowid) const;

private:
    // Ascending, apart by at least one rowid not in the set.
    std::vector<std::pair<qint64, qint64>> runs_;
};
