// Window handles of the application shell.
#pragma once

#include "platform/pmtypes.h"

// The main window's frame: owner of the main window's message boxes.
extern pm::Hwnd hwndMain;
// The results monitor (dialog 200); null until it has been loaded.
extern pm::Hwnd hwndMess;
