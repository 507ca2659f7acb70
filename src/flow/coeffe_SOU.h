// Second-order upwind coefficients of the convection-diffusion equation.
#pragma once

// Zeroes and writes the twelve neighbour coefficients (ae .. wat and the
// second neighbours aee .. att) of the inner cells, and of the side-block
// cells joined to the banks, by second-order upwinding with central
// diffusion. wap and source are left alone. Without the second-neighbour
// arrays it forms the power-law coefficients instead.
void coeffe_SOU();

// The face rule of the scheme, shared with the sediment equations. The face
// lies between P (lower index) and T, with convection F (positive from P to
// T) and diffusion conductance D; B is the cell behind P, TT the one behind
// T. The convected face value is phi_f = Z phi_U - (Z - 1) phi_UU from the
// upwind cell U and the cell behind it; firstPos / firstNeg select
// first-order upwinding for F > 0 / F <= 0 where that cell is not available.

// The coefficients one face writes.
struct FaceSlots {
  double& PT;   // P toward T
  double& TP;   // T toward P
  double& PB;   // P toward B
  double& TTT;  // T toward TT
  double& PTT;  // P toward TT (second neighbour)
  double& TB;   // T toward B (second neighbour)
};

// Half lengths of the four cells normal to the face.
struct FaceLengths {
  double P, T, B, TT;
};

inline void souFace(double F, double D, const FaceLengths& d, bool firstPos, bool firstNeg, FaceSlots s) {
  if (F > 0.0) {
    if (firstPos) {
      s.TP += D + F;
      s.PT += D;
    } else {
      const double Z = (d.B + 2.0 * d.P) / (d.B + d.P);
      s.PB += (Z - 1.0) * F;
      s.TP += D + Z * F;
      s.TB = -(Z - 1.0) * F;
      s.PT += D;
    }
  } else {
    if (firstNeg) {
      s.TP += D;
      s.PT += D - F;
    } else {
      const double Y = (2.0 * d.T + d.TT) / (d.T + d.TT);
      s.PT += D - Y * F;
      s.PTT = (Y - 1.0) * F;
      s.TTT -= (Y - 1.0) * F;
      s.TP += D;
    }
  }
}

