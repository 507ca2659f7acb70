// The desktop program's notice of a fatal end: before the process ends with
// its exit code, a message box on the GUI thread says why (the last lines the
// program wrote to `boogie`, else the status message) and with which code.
// The log and the code stay as they are; the headless runner and the tests
// do not install it.
#pragma once

#include <string>

// The fatal notice (see setFatalNotice). Called on the failing thread: it
// lets go of the model lock if that thread holds it, so that the GUI thread,
// which takes the lock for its own work, can show the box, and waits until
// the user has closed the box. A second fatal end on another thread while a
// box is shown waits for the first to end the process.
void showFatalError(int code);

// The box's text for an exit code, from the case folder's `boogie`.
std::string fatalErrorText(int code);

// The box's caption.
extern const char* const FatalCaption;
