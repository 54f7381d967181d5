/*
 * Turns a preset number into a filled parameter struct. The function first stores the caller's
 * threshold and resolution, then one matching branch overwrites what its preset fixes. The low
 * presets keep the caller's pair, the 101 to 114 range takes it from a small table, and 201, 211
 * and 212 set their own and derive the score factor from the continuous sensitivity. Nothing is
 * kept between calls.
 */
#pragma once
// The scanning entry's sensitivity presets: from the preset number, the one-step adjustment, the continuous
// sensitivity and the caller's threshold and resolution, the grouping parameters of a scanning run. Plain values,
// no run time.

namespace ScanCore::Scanning {

// The initial values are also the answer for a number no branch knows, which leaves both Has flags
// false.
struct TScanPreset {
    double ScoreFactor = 4.65;
    double MaxGroups = 6;
    double MeltTyperSensitivity = 0; // valid when HasMeltTyperSensitivity
    bool HasMeltTyperSensitivity = false;
    double Threshold = 0, Resolution = 0;
    double MTThreshold = 0, MTResolution = 0; // valid when HasMT (preset 201 only)
    bool HasMT = false;
    // Presets 201, 211 and 212 set TShift to 0, the others leave 3; MinGroups stays 0 throughout.
    double TShift = 3, MinGroups = 0;
};

// plusMinus is read only by the presets 101 to 114; an absent value there selects the last column.
inline TScanPreset ScanningPreset(double sensitivity, const double* plusMinus, double scoreFactorIn, double threshold,
                                  double resolution) {
    TScanPreset p;
    p.Threshold = threshold;
    p.Resolution = resolution;
    // Writes through to p and raises the flag, so each recognised preset has a valid
    // MeltTyperSensitivity.
    const auto fixed = [&](double factor, double maxGroups, double mt) {
        p.ScoreFactor = factor;
        p.MaxGroups = maxGroups;
        p.MeltTyperSensitivity = mt;
        p.HasMeltTyperSensitivity = true;
    };
    // Threshold / resolution by the adjustment: columns 0, -1, +1, other.
    const auto byAdjustment = [&](const double (&pairs)[4][2]) {
        // Matching is exact: for preset 111, -1 gives 0.25 and 0.45, while 0.5 stays on column 3
        // and gives 0.7 and 0.2.
        int col = 3;
        if (plusMinus) {
            if (*plusMinus == 0) col = 0;
            else if (*plusMinus == -1) col = 1;
            else if (*plusMinus == 1) col = 2;
        }
        p.Threshold = pairs[col][0];
        p.Resolution = pairs[col][1];
    };
    const double s = sensitivity;
    if (s == 1 || s == 3) fixed(4.65, 6, 20);
    else if (s == 2 || s == 4) fixed(1.5, 6, 20);
    else if (s == 11 || s == 13) fixed(4.5, 9, 25);
    else if (s == 12 || s == 14) fixed(6, 9, 25);
    else if (s == 101 || s == 102 || s == 103 || s == 104) {
        fixed(4.65, 6, 20);
        static const double t[4][2] = {{0.7, 0.1}, {0.5, 0.4}, {0.85, 0.1}, {0.7, 0.1}};
        byAdjustment(t);
    } else if (s == 111) {
        fixed(4.5, 9, 25);
        static const double t[4][2] = {{0.39, 0.375}, {0.25, 0.45}, {0.7, 0.2}, {0.7, 0.2}};
        byAdjustment(t);
    } else if (s == 112) {
        fixed(6, 9, 25);
        static const double t[4][2] = {{0.6, 0.3}, {0.5, 0.4}, {0.7, 0.1}, {0.7, 0.2}};
        byAdjustment(t);
    } else if (s == 113) {
        fixed(3, 9, 25);
        static const double t[4][2] = {{0.7, 0.25}, {0.575, 0.325}, {0.75, 0.15}, {0.7, 0.25}};
        byAdjustment(t);
    } else if (s == 114) {
        fixed(4.5, 9, 25);
        static const double t[4][2] = {{0.7, 0.275}, {0.5, 0.3}, {0.75, 0.2}, {0.7, 0.275}};
        byAdjustment(t);
    } else if (s == 201) {
        const double x = scoreFactorIn;
        // The factor 0 is only a placeholder; each of the three ranges of x below replaces it.
        fixed(0, 6, 20);
        p.TShift = 0;
        p.Threshold = 0.7;
        p.Resolution = 0.1;
        // The pieces meet at their limits, 9 at x = 0.7 and 3.281 at 0.4, so changing one end
        // means changing its neighbour. x is not clamped.
        if (x >= 0.7) {
            p.ScoreFactor = 9 + 6 * (x - 0.7) / 0.3;
            p.Resolution = 0.1 - 0.04 * (x - 0.7) / 0.3;
        } else if (x >= 0.4) {
            p.ScoreFactor = 3.281 + 5.719 * (x - 0.4) / 0.3;
        } else {
            p.ScoreFactor = 0.001 + 8.2 * x;
        }
        p.HasMT = true;
        // These pieces join too: 0.993 and 0.006 at x = 0.9. For x = 0.8 the threshold is 0.98 +
        // 0.0065 = 0.9865 and the resolution 0.08 - 0.037 = 0.043.
        if (x >= 0.9) {
            p.MTThreshold = 0.993 + 0.003 * (x - 0.9) / 0.1;
            p.MTResolution = 0.006 - 0.006 * (x - 0.9) / 0.1;
        } else if (x >= 0.7) {
            p.MTThreshold = 0.98 + 0.013 * (x - 0.7) / 0.2;
            p.MTResolution = 0.08 - 0.074 * (x - 0.7) / 0.2;
        } else if (x >= 0.5) {
            p.MTThreshold = 0.93 + 0.05 * (x - 0.5) / 0.2;
            p.MTResolution = 0.1 - 0.02 * (x - 0.5) / 0.2;
        } else if (x >= 0.4) {
            p.MTThreshold = 0.85 + 0.08 * (x - 0.4) / 0.1;
            p.MTResolution = 0.1;
        } else if (x >= 0.3) {
            p.MTThreshold = 0.7 + 0.15 * (x - 0.3) / 0.1;
            p.MTResolution = 0.1;
        } else if (x >= 0.1) {
            p.MTThreshold = 0.4 + 0.3 * (x - 0.1) / 0.2;
            p.MTResolution = 0.1;
        } else {
            p.MTThreshold = 0.2 + 0.2 * x / 0.1;
            p.MTResolution = 0.1;
        }
    } else if (s == 211 || s == 212) {
        // Linear in the sensitivity: 0.5 gives a factor of 5.25.
        fixed(2.75 + 5 * scoreFactorIn, 8, 20);
        p.TShift = 0;
        p.Threshold = 0.7;
        p.Resolution = 0.1;
    }
    return p;
}

} // namespace ScanCore::Scanning
