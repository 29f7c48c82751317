#pragma once

#include <string>

// The text of a system error number (errno), for messages a user reads. With a catalogue
// applied, the common errors (a missing file, no permission, a full disk...) are in its language
// whatever the system's locale says, so a German window never reads "FEHLT (No such file or
// directory)"; without one, and for the rarer errors, it is the system's own text.
std::string SystemErrorText(int error);
