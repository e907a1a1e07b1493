// When a batch lets go of a text: the texts of the files that the lines to be made name on
// their command lines are counted before any page is made, counted down as pages are done, and
// let go once no page still to be made names them; a file that one page alone names is read for
// that page, past the shared cache.
#ifndef VELMORA_BATCH_SHARED_TEXTS_H_
#define VELMORA_BATCH_SHARED_TEXTS_H_

#include <vector>

#include "batch/batch_plan.h"

/// Counts the uses of every file that the lines to be made (`selected[i]` true, or every line
/// when `selected` is null) name, before any of them is made.
void countUses(BatchPlan& plan, const std::vector<char>* selected);

/// The page of `line` is done: the texts that no page still to be made names are let go. The
/// page that counts a file's last use lets it go, without a lock.
void releaseTexts(BatchPlan& plan, const PlannedLine& line);

#endif  // VELMORA_BATCH_SHARED_TEXTS_H_
