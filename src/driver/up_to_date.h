// The up-to-date check: a page whose output is newer than every input is not made again.
#ifndef VELMORA_DRIVER_UP_TO_DATE_H_
#define VELMORA_DRIVER_UP_TO_DATE_H_

#include "driver/page.h"

/// True when the output exists and no input is newer; a missing included file counts as newer.
/// With -v, names every file it examines.
bool isUpToDate(Page& page);

#endif  // VELMORA_DRIVER_UP_TO_DATE_H_
