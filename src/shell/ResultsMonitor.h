// The results monitor: a modeless window with the program line, the message
// line and the largest residual of each of the six equations.
#pragma once

// Loads dialog 200 on the desktop (GUI thread), sets hwndMess and from then
// on lets show() fill it. Before this, show() changes nothing.
void loadResultsMonitor();
