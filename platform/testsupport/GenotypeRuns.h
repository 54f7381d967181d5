#pragma once
// Made two-channel end-point runs for genotyping tests: clusters of samples at chosen angles (degrees from the X
// axis) with angular and radial scatter, negatives near the origin, shifted by a background per channel and
// scaled to instrument units. The scatter comes from a fixed sequence, so a run is the same every time.

#include <vector>

namespace TnTest {

struct TGenotypeCluster {
    double AngleDeg;
    int Count;
    double Radius;
};

struct TGenotypeRun {
    std::vector<double> X, Y;
    std::vector<int> Truth; // 1 to 3 the generating cluster (in the order given), 4 a negative
};

// A value in (-1, 1) of the fixed sequence, for sample k and phase a.
double GenotypeJitter(int k, double a);

// The clusters' samples in the order given, then the negatives.
TGenotypeRun MakeGenotypeRun(const std::vector<TGenotypeCluster>& clusters, int negatives, double angleSpread = 2.5,
                             double radialSpread = 0.1, double offX = 400, double offY = 650, double scale = 6000);

} // namespace TnTest
