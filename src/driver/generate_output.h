// One run of velmora: decide whether the page is up to date, and if not, make it.
#ifndef VELMORA_DRIVER_GENERATE_OUTPUT_H_
#define VELMORA_DRIVER_GENERATE_OUTPUT_H_

/// Generates the page unless it is up to date, then writes the dependency file when asked for.
void generateOutput();

#endif  // VELMORA_DRIVER_GENERATE_OUTPUT_H_
