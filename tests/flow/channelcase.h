// Small cases written as `control` and `koordina` into the test's case folder
// and prepared in the driver's order: kread, the initial flow field,
// MultiBlockInit, smetric, startup.
#pragma once

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "flow/MultiBlockInit.h"
#include "flow/initial.h"
#include "flow/initial_tunnel.h"
#include "flow/smetric.h"
#include "flow/startup.h"
#include "flow/testgrid.h"
#include "model/files.h"
#include "model/flowfields.h"
#include "model/kread.h"
#include "model/settings.h"
#include "model/tables.h"

// A straight channel (or conduit) of rectangular section: i downstream along
// +x, j across along +y, the bed falling by `slope` to 0 at the outlet. The
// plan can be rotated by `angle` (radians) and skewed (x += skew * y).
struct ChannelCase {
  int nx = 11, ny = 6, nz = 6;
  double length = 1000, width = 10, slope = 0.001;
  double manning = 30, discharge = 9.4868, level = 1.0;
  std::string sections = "2 1 11";  // W 2 after its letter and number
  std::string zlevels;              // G 3 values; empty: evenly spread
  std::string run = "W";
  std::string extra;                // further lines of control
  double angle = 0, skew = 0;
  double roof = -1;                 // conduit height above the bed; < 0: free surface
  // Bed level of node (i, j); default the plane of `slope`.
  std::function<double(int i, int j)> bed;
  // Conduit height of node (i, j); default `roof`.
  std::function<double(int i, int j)> height;

  double x(int i) const { return (i - 1) * length / (nx - 1); }
  double y(int j) const { return (j - 1) * width / (ny - 1); }
  double bedAt(int i, int j) const { return bed ? bed(i, j) : slope * (length - x(i)); }

  std::string control() const {
    std::string c = "T   test channel\n";
    c += cformat("G 1 %d %d %d 0\n", nx, ny, nz);
    c += "G 3";
    if (zlevels.empty())
      for (int k = 1; k <= nz; ++k) c += cformat(" %.12g", 100.0 * (k - 1) / (nz - 1));
    else
      c += " " + zlevels;
    c += "\n";
    c += cformat("W 1 %.12g %.12g %.12g\n", manning, discharge, level);
    c += "W 2 " + sections + "\n";
    c += cformat("K 2 0 %d\n", roof < 0 ? 1 : 0);
    std::string field = " " + run;  // the 20 characters after the data set's number
    field.resize(20, ' ');
    c += "F 2" + field + "\n";
    return c + extra;
  }

  std::string koordina() const {
    std::string k;
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) {
        const double px = x(i) + skew * y(j), py = y(j);
        const double bx = ca * px - sa * py, by = sa * px + ca * py;
        const double b = bedAt(i, j);
        if (roof < 0)
          k += cformat("%d %d %.12g %.12g %.12g\n", i, j, bx, by, b);
        else
          k += cformat("%d %d %.12g %.12g %.12g %.12g\n", i, j, bx, by, b, b + (height ? height(i, j) : roof));
      }
    return k;
  }
};

class ChannelTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    FlagInitialized = 0;
  }
  void writeCase(const ChannelCase& c) {
    writeFile("control", c.control());
    writeFile("koordina", c.koordina());
  }
  // kread and the initial flow field of the case files in the folder.
  void initialiseWrittenCase() {
    ASSERT_TRUE(scanG1());
    kread();
    if (FlagRoof == 0)
      initial_tunnel();
    else
      initial();
  }
  // The whole preparation of the driver.
  void prepareWrittenCase() {
    initialiseWrittenCase();
    MultiBlockInit();
    smetric();
    startup();
  }
  void readAndInitialise(const ChannelCase& c) {
    writeCase(c);
    initialiseWrittenCase();
  }
  void prepare(const ChannelCase& c) {
    writeCase(c);
    prepareWrittenCase();
  }
  void writeExample(const std::string& name) {
    writeFile("control", exampleFile(name + "/control"));
    writeFile("koordina", exampleFile(name + "/koordina"));
  }
  // The text of a file of one of the example cases.
  static std::string exampleFile(const std::string& relative) {
    std::ifstream in(examplePath(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool logHas(const std::string& text) const { return readFile("boogie").find(text) != std::string::npos; }
};

// Mass flux (kg/s) through a boundary face from the velocity of the boundary
// cell behind it, positive along increasing index.
inline double faceFluxI(int line, int cell, int j, int k) {
  return 1000 * m_ar_x[line][j][k] * (xvel[cell][j][k] * m_vec_x[line][j][0] + yvel[cell][j][k] * m_vec_x[line][j][1]);
}
inline double faceFluxJ(int i, int line, int cell, int k) {
  return 1000 * m_ar_y[i][line][k] * (xvel[i][cell][k] * m_vec_y[i][line][0] + yvel[i][cell][k] * m_vec_y[i][line][1]);
}
inline double faceFluxK(int i, int j, int level, int cell) {
  const double* n = m_vec_z[i][j][level];
  return 1000 * m_ar_z[i][j][level] * (xvel[i][j][cell] * n[0] + yvel[i][j][cell] * n[1] + zvel[i][j][cell] * n[2]);
}

// Boundary flux (kg/s) of the faces of a record, from the boundary cells.
inline double recordFlux(const IORecord& r) {
  double sum = 0;
  for (int b = r.b1; b <= r.b2; ++b)
    for (int a = r.a1; a <= r.a2; ++a) switch (r.side) {
        case 1: sum += faceFluxI(1, 1, a, b); break;
        case -1: sum += faceFluxI(xnumber, xnumber + 1, a, b); break;
        case 2: sum += faceFluxJ(a, 1, 1, b); break;
        case -2: sum += faceFluxJ(a, ynumber, ynumber + 1, b); break;
        case 3: sum += faceFluxK(a, b, 1, 1); break;
        case -3: sum += faceFluxK(a, b, znumber, znumber + 1); break;
      }
  return sum;
}

