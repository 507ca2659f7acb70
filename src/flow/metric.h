// Cell geometry from the node coordinates.
#pragma once

// Recomputes, from xval, yval and zval, every cell's half distances, face
// areas, unit face normals, plan area (m_armap) and reference height
// (blevel), with their boundary copies; sets zval[0] = zval[1].
// A degenerate face, a plan edge of no length, a mirrored plan (j turning
// clockwise from i) or a cell or face without height ends the program with
// -2 after a log line that names the cell. Joint rows of side blocks are
// computed with the plain formulas; smetric corrects them.
void metric();
