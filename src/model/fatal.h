// The end of the program on a fatal error.
#pragma once

// Flushes every open output stream and ends the process with the code, from
// any thread, without running static destructors while other threads run.
// When a notice is set (the desktop program, the runner), it is called
// first, on the failing thread, after the log is flushed; the process ends
// when it returns.
[[noreturn]] void fatal_exit(int code);

// What the program does before a fatal end: the desktop program shows the
// reason and the code and returns when the user has seen them; the headless
// runner prints them. The tests set none, so their fatal ends happen at once.
using FatalNotice = void (*)(int code);

// Whether the notice waits for another thread before it returns, as the
// desktop program's box waits for the GUI thread. Such a notice is not called
// on a thread of a parallel loop's team other than the one that started the
// loop: that one may hold the model lock while it waits for the team at the
// loop's end, so the other thread could never finish. The end is said on
// standard error instead.
enum class FatalNoticeWaits { ForAnotherThread, No };
void setFatalNotice(FatalNotice notice, FatalNoticeWaits waits = FatalNoticeWaits::ForAnotherThread);
