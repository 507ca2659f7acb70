// The main window: its procedure "Client Window" prepares a new case on the
// very first message and starts the computation driver; afterwards it turns
// the commands of the main menu into dialogs, file tasks on the main thread
// and worker threads guarded by the busy flags.
#pragma once

#include "platform/pmtypes.h"

// 0 until the first message has started the case preparation, then 1.
extern int FlagStart;

// The body of the grid editor's thread (EditThread), set by the program.
// Null: the GridEditor command does nothing.
extern void (*openEditWindow)();

// Starts a task's thread; pm::startThread unless a test records the starts.
extern void (*startTask)(void (*body)());

// The window procedure of the window class "Client Window".
pm::Mr ClientWinProc1(pm::Hwnd window, pm::Msg message, pm::Mp mp1, pm::Mp mp2);

// The case preparation of the first message: scans `control` for G 1 (or
// makes a minimal control through the Main parameters dialog), makes a
// rectangular `koordina` when there is none, then starts InitialThread.
// Cancel or Escape in those dialogs asks whether to quit KVORA; Yes returns
// false with StartAbandoned set, no file written and no thread started.
bool prepareNewCase();
// Set when the user quit the first start: the program ends without a case.
extern bool StartAbandoned;

// The main menu's command handler (the command number of WM_COMMAND).
void mainCommand(int command);

// A box of the main window ("Information message", OK) with a text a worker
// of the main menu has for the user; safe from any thread.
void mainWindowNotice(const char* text);

// The message box of a refused command.
extern const char* const BlockedText;
// The first start's boxes: the question after Cancel or Escape, and the
// Geometry input's introduction without `geodata` and with one of no point.
extern const char* const QuitQuestion;
extern const char* const NoGeodataText;
extern const char* const EmptyGeodataText;
