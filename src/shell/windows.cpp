/*
 * Gives the shell's two shared window handles their single definition.
 */
#include "shell/windows.h"

pm::Hwnd hwndMain;
pm::Hwnd hwndMess;
