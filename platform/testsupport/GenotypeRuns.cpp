/*
 * Places samples by polar coordinates around the origin, then scales and shifts them. One running
 * index k drives the scatter across clusters and negatives alike, so an extra sample in an early
 * cluster changes the scatter of all that follow.
 */
#include "platform/testsupport/GenotypeRuns.h"

#include <cmath>

namespace TnTest {

namespace {
constexpr double Pi = 3.141592653589793;
}

double GenotypeJitter(int k, double a) {
    return std::sin(12.9898 * k + a) * 0.5 + std::sin(78.233 * k + 2 * a) * 0.5;
}

TGenotypeRun MakeGenotypeRun(const std::vector<TGenotypeCluster>& clusters, int negatives, double angleSpread,
                             double radialSpread, double offX, double offY, double scale) {
    TGenotypeRun run;
    int k = 0;
    for (std::size_t c = 0; c < clusters.size(); ++c)
        for (int i = 0; i < clusters[c].Count; ++i, ++k) {
            // The phases 0.3 and 1.1 differ so that angle and radius don't scatter in step.
            const double th = (clusters[c].AngleDeg + angleSpread * GenotypeJitter(k, 0.3)) * Pi / 180;
            const double r = clusters[c].Radius * (1 + radialSpread * GenotypeJitter(k, 1.1));
            // The offset is added after scaling, so it is in output units: with the defaults,
            // radius 1 at 0 degrees gives X 6400, Y 650.
            run.X.push_back(offX + scale * r * std::cos(th));
            run.Y.push_back(offY + scale * r * std::sin(th));
            run.Truth.push_back(static_cast<int>(c) + 1);
        }
    for (int i = 0; i < negatives; ++i, ++k) {
        // Negatives spread between 5 and 85 degrees at radii of 0.01 to 0.03, which is 60 to 180
        // units from the background at the default scale.
        const double th = (45 + 40 * GenotypeJitter(k, 2.2)) * Pi / 180;
        const double r = 0.02 + 0.01 * GenotypeJitter(k, 0.7);
        run.X.push_back(offX + scale * r * std::cos(th));
        run.Y.push_back(offY + scale * r * std::sin(th));
        run.Truth.push_back(4);
    }
    return run;
}

} // namespace TnTest
