// The end of the program on a fatal error.
#pragma once

// Flushes every open output stream and ends the process with the code, from
// any thread, without running static destructors while other threads run.
// When a notice is set (the desktop program), it is called first, on the
// failing thread, after the log is flushed; the process ends when it returns.
// On a thread of a parallel loop's team other than the one that started the
// loop, the notice is not called: the end is said on standard error instead.
[[noreturn]] void fatal_exit(int code);

// What the desktop program does before a fatal end: shows the reason and the
// code and returns when the user has seen them. The headless runner and the
// tests set none, so their fatal ends happen at once.
using FatalNotice = void (*)(int code);
void setFatalNotice(FatalNotice notice);
