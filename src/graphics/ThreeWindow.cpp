#include "graphics/ThreeWindow.h"

#include <algorithm>

#include "graphics/GraphicsDraw.h"
#include "model/grid.h"
#include "model/flags.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "sediment/bedchange.h"

using namespace pm;

float BcgiXscale, BcgiYscale, BcgiZscale;
double BcgiXorigin, BcgiYorigin, BcgiZorigin;

namespace {

// The view matrix steps: scale factors as exact 16.16 fixed-point values,
// moves in picture units.
constexpr double Grow = 86016 / 65536.0;    // 1.3125
constexpr double Reduce = 38144 / 65536.0;  // 0.58203125
constexpr double Stretch = 77824 / 65536.0; // 1.1875
constexpr double Step = 200;

// The picture height that the plan x axis takes down the picture at
// creation: the x extent times BcgiZscale.
constexpr double XDrop = 0.4 * 400 / 1.1;

// The bed is drawn clear of the window's left and lower edges.
constexpr double MarginX = 0.03 * 700, MarginY = 0.05 * 400;

// The scales fit the grid's plan extents and the range of its bed levels
// into the frame, as the fractions of the frame's width and height given to
// each axis: half the width to the plan y extent, 0.4 of the height to the
// plan x extent (down the picture), 0.7 of it to the bed levels, each
// extent counted 10 % larger. Levels and coordinates are taken from the
// grid's lowest corner, so the datum of the levels does not matter. A bed of
// no or little relief is given the relief of 1 % of the plan extent and
// drawn in the middle of the height for the levels.
void setUpThree(Hwnd) {
  graph = 'h';
  double xmin = xval[1][1], xmax = xmin, ymin = yval[1][1], ymax = ymin, zmin = zval[1][1][1], zmax = zmin;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      xmin = std::min(xmin, xval[i][j]), xmax = std::max(xmax, xval[i][j]);
      ymin = std::min(ymin, yval[i][j]), ymax = std::max(ymax, yval[i][j]);
      zmin = std::min(zmin, zval[i][j][1]), zmax = std::max(zmax, zval[i][j][1]);
    }
  const double xr = xmax - xmin, yr = ymax - ymin, zr = zmax - zmin;
  const double relief = std::max({zr, 0.01 * std::max(xr, yr), 0.001});
  BcgiXscale = static_cast<float>(0.5 * 700 / (1.1 * yr + 0.00001));
  BcgiYscale = static_cast<float>(0.7 * 400 / (1.1 * relief + 0.00001));
  BcgiZscale = static_cast<float>(0.4 * 400 / (1.1 * xr + 0.00001));
  BcgiXorigin = xmin;
  BcgiYorigin = ymin;
  BcgiZorigin = zmin - (relief - zr) / 2;
}

// The change of a column as a fraction of the reference depth. A column
// without depth classifies a change by its sign alone.
float relativeChange(double change, double dref) {
  if (dref > 0) return static_cast<float>(change / dref);
  if (change > 0) return 1.0f;
  if (change < 0) return -1.0f;
  return 0.0f;
}

void threePicture(Hps ps) {
  GpiSetPattern(ps, PATSYM_DIAG);
  // The depth of node column (2, 4), or of the nearest column the grid has.
  const int ri = std::min(2, xnumber), rj = std::min(4, ynumber);
  const double dref = zval[ri][rj][znumber] - zval[ri][rj][1];
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const float r = relativeChange(bedlevchange[i][j][0], dref);
      GpiSetColor(ps, sevenClassColor(r, 0.05, 0.01, 0.005));
      const Point ring[] = {threeProjection(i - 1, j), threeProjection(i, j), threeProjection(i, j - 1),
                            threeProjection(i - 1, j - 1)};
      GpiBeginArea(ps);
      GpiMove(ps, threeProjection(i - 1, j - 1));
      GpiPolyLine(ps, 4, ring);
      GpiEndArea(ps);
    }
  static const char* const labels[7] = {" -5 %", " -1 %", " -0.5 %", " 0.5 %", " 1 %", " 5 %", "Increase"};
  drawColorLegend(ps, 0.09, labels);
}

void viewMatrix(Hwnd client, const Matrix& m, TransformOption option) {
  GpiSetDefaultViewMatrix(threeWindow.hps, m, option);
  WinInvalidateRect(client);
}

Command threeCommand(Hwnd client, unsigned id) {
  switch (id) {
    case 402: viewMatrix(client, {.m11 = Grow, .m22 = Grow}, TRANSFORM_ADD); return Command::Done;
    case 401: viewMatrix(client, {.m11 = Reduce, .m22 = Reduce}, TRANSFORM_ADD); return Command::Done;
    case 406: viewMatrix(client, {.m11 = Stretch}, TRANSFORM_ADD); return Command::Done;
    case 407: viewMatrix(client, {.m11 = Reduce}, TRANSFORM_ADD); return Command::Done;
    case 408: viewMatrix(client, {.m31 = -Step}, TRANSFORM_ADD); return Command::Done;
    case 403: viewMatrix(client, {.m31 = Step}, TRANSFORM_ADD); return Command::Done;
    case 404: viewMatrix(client, {.m32 = Step}, TRANSFORM_ADD); return Command::Done;
    case 405: viewMatrix(client, {.m32 = -Step}, TRANSFORM_ADD); return Command::Done;
    case 409: viewMatrix(client, Matrix{}, TRANSFORM_REPLACE); return Command::Done;
    case 416:
    case 417: return Command::Done;
    case 410: horAdjust *= 0.6f; return Command::Rebuild;
    case 411: horAdjust *= 1.5f; return Command::Rebuild;
    case 412: vertAdjust *= 0.6f; return Command::Rebuild;
    case 413: vertAdjust *= 1.5f; return Command::Rebuild;
    case 134: guardedBedChange(threeWindow, bedchange); return Command::Rebuild;
    case 135: guardedBedChange(threeWindow, nbedchange); return Command::Rebuild;
  }
  return Command::NotMine;
}

}  // namespace

GraphicsWindow threeWindow{.className = "Graphics window",
                           .title = " 3-D Bed window ",
                           .menuId = 18,
                           .proc = ClientWinProcThree,
                           .busyFlag = &gFlag3D,
                           .hab = &hab2,
                           .segment = 121,
                           .metafile = "bedfile.met",
                           .setUp = setUpThree,
                           .picture = threePicture,
                           .command = threeCommand};

Point threeProjection(int a, int b) {
  // The product of the x scale and the plan x coordinate is a float.
  const float zx = static_cast<float>(BcgiZscale * (xval[a][b] - BcgiXorigin));
  const float hx = horAdjust * zx, vx = vertAdjust * zx;
  // The plan x axis runs down from the top of the picture's height.
  return {unitTrunc(hx + BcgiXscale * (yval[a][b] - BcgiYorigin) + MarginX),
          unitTrunc(BcgiYscale * (zval[a][b][1] - BcgiZorigin) - vx + XDrop + MarginY)};
}

Mr ClientWinProcThree(Hwnd hwnd, Msg msg, Mp mp1, Mp mp2) { return graphicsWindowProc(threeWindow, hwnd, msg, mp1, mp2); }

void ThreeThread() { graphicsThread(threeWindow); }
