// The checks that refuse a batch's lines before any page is made: two lines that would write
// one file (the later ones fail: a file made twice in one batch is a race), and a line that
// writes a file that another line names to read (no page of a batch writes what a page of it
// reads). Also the table of written files that every page's reads are checked against.
#ifndef VELMORA_BATCH_LINE_CHECKS_H_
#define VELMORA_BATCH_LINE_CHECKS_H_

#include "batch/batch_plan.h"

class LineWorkers;

/// Sets the refusal of every line of `plan` anew, and fills plan.written (the files of the
/// lines that are not refused), from the threads of `workers`.
void checkLines(BatchPlan& plan, LineWorkers& workers);

/// Checks the lines of `plan` from `from` on, added since every line before them was checked
/// (pages that lists add): as checkLines does, but when no line before them is refused, looks
/// only at what the added lines write and read, and at the other lines' reads of what they write.
/// Any line to refuse then checks every line anew (checkLines).
void checkAddedLines(BatchPlan& plan, size_t from, LineWorkers& workers);

/// Notes that the files line `i` writes were written again (under new identities), so that the
/// table of written files knows them by their new identities too.
void noteWrittenAgain(BatchPlan& plan, size_t i);

#endif  // VELMORA_BATCH_LINE_CHECKS_H_
