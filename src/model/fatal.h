// The end of the program on a fatal error.
#pragma once

// Flushes every open output stream and ends the process with the code, from
// any thread, without running static destructors while other threads run.
[[noreturn]] void fatal_exit(int code);
