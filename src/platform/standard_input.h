// Standard input read whole, as bytes: for the input that a run is given through a pipe or a
// redirection, with the reason when it cannot be read.
#ifndef VELMORA_PLATFORM_STANDARD_INPUT_H_
#define VELMORA_PLATFORM_STANDARD_INPUT_H_

#include <string>

/// Reads standard input to its end into `text`, every byte as it comes (no line-end
/// conversion); false, with the reason in `err`, when a read fails.
bool readStandardInput(std::string* text, std::string* err);

#endif  // VELMORA_PLATFORM_STANDARD_INPUT_H_
