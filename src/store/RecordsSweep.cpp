#include "store/RecordsSweep.h"

#include <thread>

#include "store/SaleJournal.h"
#include "store/SaleRecord.h"

namespace RecordsSweep {
namespace {

// Joined at the process's end as well, so the sweep never touches files while everything else
// is torn down.
struct Sweep {
    std::thread thread;
    ~Sweep() {
        if (thread.joinable()) thread.join();
    }
};

Sweep& sweep() {
    static Sweep s;
    return s;
}

}  // namespace

void start() {
    Sweep& s = sweep();
    if (s.thread.joinable()) s.thread.join();
    // The folders are named here: the thread reads nothing a test may change under it.
    s.thread = std::thread([journals = SaleJournal::folder(), records = SaleRecord::folder()] {
        SaleJournal::sweepRecords(journals, records);
    });
}

void finish() {
    Sweep& s = sweep();
    if (s.thread.joinable()) s.thread.join();
}

}  // namespace RecordsSweep
