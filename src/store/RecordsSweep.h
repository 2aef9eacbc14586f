#pragma once

// The sweep of what a kill left in the folder of sale records, run on a thread of its own once
// the start is done: "Transactions" holds a record for every sale ever made, and listing it
// must not hold up the window. A sale or undo meanwhile waits for it on the journal lock.
namespace RecordsSweep {

// Begins SaleJournal::sweepRecords() beside the event loop, over the program's folder as it
// stands now; a sweep still under way is waited for first.
void start();
// Waits for the sweep to end; called before the program quits.
void finish();

}  // namespace RecordsSweep
