// Crosstalk measured on a 16-bit camera image of a plate: the spots of the wells found from projection
// profiles, the image background from a histogram, and the light of every spot at growing distances in eight
// directions.

#include "algorithms/native/CrosstalkCalc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The two profiles of the last calibration, alive with the library.
struct TProfile {
    std::vector<double> Values;
    CTScanArray Array{0, nullptr, 0, 0, 0};
    // Must follow every change to Values, since resizing the vector can move its storage and leave
    // Array.Values pointing at the old one.
    void Publish() {
        Array.Count = static_cast<int32_t>(Values.size());
        Array.Values = Values.empty() ? nullptr : Values.data();
    }
};
// Guards both profiles, which calibrations share; the functions working only on the caller's
// records do not take it.
std::mutex CalibrationLock;
TProfile ColumnProfile, RowProfile;

constexpr int Failed = -3;

// Sums the pixels across one axis into out: axis 0 gives a value per column over rows first to
// last, axis 1 a value per row over columns first to last. Returns -2 without an image and -1 for
// a range outside it.
int32_t Project(const CTImage* image, int first, int last, int axis, TProfile& out) {
    if (!image || !image->Pixels) return -2;
    const int w = image->Width, h = image->Height;
    if (w <= 0 || h <= 0 || first < 0 || last >= (axis == 0 ? h : w)) return -1;
    out.Values.assign(static_cast<std::size_t>(axis == 0 ? w : h), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int along = axis == 0 ? y : x;
            if (along < first || along > last) continue;
            out.Values[static_cast<std::size_t>(axis == 0 ? x : y)] += image->Pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        }
    out.Array.First = first;
    out.Array.Last = last;
    out.Array.Axis = axis;
    out.Publish();
    return 0;
}

// Runs of the profile above the threshold; their weighted positions.
int32_t PeakSearch(const std::vector<double>& v, double T, double B, int G, int M, int capacity, std::vector<double>& positions) {
    positions.clear();
    const int count = static_cast<int>(v.size());
    // Skips M samples at both ends: 200 samples with M = 20 are searched from 20 to 179.
    const int lo = M, hi = count - M - 1;
    if (lo > hi || lo < 0) return Failed;
    std::vector<int> starts;
    // The search must begin below the threshold, otherwise a peak is cut off by the margin and its
    // start is unknown. The same is asked of the far end below.
    if (!(v[static_cast<std::size_t>(lo)] < T)) return Failed;
    int lastStart = 0;
    // A start is a sample at or above T more than G after the previous start, so G must exceed a
    // peak's width yet stay below the peak spacing. With G = 10, peaks at 30 to 36 and 50 to 57
    // give starts 30 and 50.
    for (int j = lo; j <= hi; ++j)
        if (v[static_cast<std::size_t>(j)] >= T && j - lastStart > G) {
            starts.push_back(j);
            lastStart = j;
            if (static_cast<int>(starts.size()) > capacity) return Failed;
        }
    if (starts.empty()) return Failed;
    if (!(v[static_cast<std::size_t>(hi)] < T)) return Failed;
    std::vector<int> ends(starts.size(), -1);
    int lastEnd = count - 1, filled = 0;
    // The same search backwards finds the ends, 57 and then 36 in that example. They are filled in
    // from the back so that ends[k] belongs to starts[k].
    for (int j = hi; j >= lo; --j)
        if (v[static_cast<std::size_t>(j)] >= T && lastEnd - j > G) {
            if (filled == static_cast<int>(starts.size())) return Failed;
            ends[starts.size() - 1 - static_cast<std::size_t>(filled)] = j;
            ++filled;
            lastEnd = j;
        }
    if (filled != static_cast<int>(starts.size())) return Failed;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        double sw = 0, swj = 0;
        for (int j = starts[k]; j <= ends[k]; ++j) {
            // Only the part above the background counts, which keeps the position from being drawn
            // to the middle of the run. Weights 1 and 3 at 30 and 31 give 30.75.
            const double wgt = std::max(v[static_cast<std::size_t>(j)] - B, 0.0);
            sw += wgt;
            swj += j * wgt;
        }
        // A run that ends before it starts or carries no weight has no position.
        if (ends[k] < starts[k] || sw < 0.01) return Failed;
        positions.push_back(swj / sw);
    }
    return 0;
}

// Estimates the background as the centre of the histogram's main peak, in two passes, the second
// over a narrower range. Pixels inside the margins count, except those within MinSpacing of a spot
// when a list is given. Returns -1 if no pixel remains or all are 0.
double BackgroundLevel(const CTImage& image, const CTSpotList* spots, const CTCalibParams& p) {
    const int w = image.Width, h = image.Height;
    std::vector<unsigned> pixels;
    const double ex2 = static_cast<double>(p.MinSpacing) * p.MinSpacing;
    for (int y = p.MarginY; y <= h - p.MarginY - 1; ++y)
        for (int x = p.MarginX; x <= w - p.MarginX - 1; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            bool out = false;
            if (spots && spots->Spots)
                for (int s = 0; s < spots->Count && !out; ++s) {
                    const double dx = x - spots->Spots[s].X, dy = y - spots->Spots[s].Y;
                    out = dx * dx + dy * dy < ex2;
                }
            if (!out) pixels.push_back(image.Pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w)]);
        }
    long max = 0, min = 0;
    for (unsigned v : pixels) max = std::max<long>(max, v);
    if (max == 0) return -1.0;
    auto histogram = [&](long lo, long hi) {
        std::vector<long> bins(500, 0);
        for (unsigned v : pixels) {
            const long bin = (static_cast<long>(v) - lo) * 500 / (hi - lo + 1);
            // The second pass covers only part of the values, so the others must be dropped. The
            // test against lo is needed because division truncates towards zero and would put a
            // value just below lo into bin 0.
            if (static_cast<long>(v) >= lo && bin >= 0 && bin <= 499) ++bins[static_cast<std::size_t>(bin)];
        }
        return bins;
    };
    std::vector<long> bins = histogram(min, max);
    const long peak = *std::max_element(bins.begin(), bins.end());
    int lo = -1, hi = -1;
    // Finds the outermost bins of at least half the peak's height; the peak bin itself qualifies,
    // so lo and hi are always set.
    for (int k = 0; k < 500; ++k)
        if (bins[static_cast<std::size_t>(k)] >= peak / 2) {
            if (lo < 0) lo = k;
            hi = k;
        }
    // Widens the span by about half its width on each side: bins 100 to 109 give c = 5 and the
    // range 95 to 114.
    const int c = (hi - lo + 2) / 2;
    const long lo2 = std::max(lo - c, 0), hi2 = std::min(hi + c, 499);
    // Converts bins back to pixel values: with max = 1000, bins 95 and 114 become 190 and 228.
    const long newMin = lo2 * max / 500, newMax = hi2 * max / 500;
    min = newMin;
    max = newMax;
    bins = histogram(min, max);
    const long top = *std::max_element(bins.begin(), bins.end());
    double sum = 0, sumk = 0;
    for (int k = 0; k < 500; ++k) {
        long& b = bins[static_cast<std::size_t>(k)];
        // Bins below half height are removed so that the tails do not shift the mean.
        if (b < top / 2) b = 0;
        sum += static_cast<double>(b);
        sumk += static_cast<double>(k) * static_cast<double>(b);
    }
    const double mean = sum > 0 ? sumk / sum : 0.0;
    // Maps the mean bin from 0 to 499 onto min to max: 249.5 between 190 and 228 gives 209.
    return static_cast<double>(max - min) * mean / 499.0 + static_cast<double>(min);
}

// Moves the spot to the centroid of the light above L within r pixels and sets its widths. Returns
// false, with the spot unchanged, when there is almost no light.
bool Refine(const CTImage& image, CTSpot& s, int r, double L) {
    const int w = image.Width, h = image.Height;
    const int x0 = std::max(0, static_cast<int>(s.X - r - 1)), x1 = std::min(static_cast<int>(s.X + r + 1), w - 1);
    const int y0 = std::max(0, static_cast<int>(s.Y - r - 1)), y1 = std::min(static_cast<int>(s.Y + r + 1), h - 1);
    if (x1 < x0) return false;
    double sw = 0, swx = 0, swy = 0, sxx = 0, syy = 0;
    const double r2 = static_cast<double>(r) * r;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - s.X, dy = y - s.Y;
            if (dx * dx + dy * dy > r2) continue;
            const double wgt = std::max(image.Pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w)] - L, 0.0);
            sw += wgt;
            swx += wgt * x;
            swy += wgt * y;
            // The spread is taken about the centre the pass started from, so the widths equal
            // twice the standard deviation only once the centre has stopped moving.
            sxx += wgt * dx * dx;
            syy += wgt * dy * dy;
        }
    if (sw < 0.01) return false;
    s.X = swx / sw;
    s.Y = swy / sw;
    s.WidthX = 2.0 * std::sqrt(std::max(sxx / sw, 0.0));
    s.WidthY = 2.0 * std::sqrt(std::max(syy / sw, 0.0));
    return true;
}

bool CircleMean(const CTImage& image, const CTCalibParams& p, int spotSize, double X, double Y, double& mean) {
    const int w = image.Width, h = image.Height;
    const double R = spotSize / 2.0;
    // The whole circle must lie inside the margins, or there is no mean: with spotSize 10 and
    // MarginX 20, X must be at least 25.
    if (X - R < p.MarginX || X + R > w - p.MarginX - 1 || Y - R < p.MarginY || Y + R > h - p.MarginY - 1) return false;
    const int x0 = std::max(0, static_cast<int>(X - R - 1)), x1 = std::min(static_cast<int>(X + R + 1), w - 1);
    const int y0 = std::max(0, static_cast<int>(Y - R - 1)), y1 = std::min(static_cast<int>(Y + R + 1), h - 1);
    double sum = 0;
    long n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - X, dy = y - Y;
            if (dx * dx + dy * dy > R * R) continue;
            sum += image.Pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
            ++n;
        }
    mean = n ? sum / static_cast<double>(n) : 0.0;
    return true;
}

bool ValidImage(const CTImage* image) { return image && image->Pixels && image->Width > 0 && image->Height > 0; }

// Fills the gap with the last spot, so the order changes and index i holds a spot not yet
// examined; loops must not advance after a removal.
void RemoveSpot(CTSpotList& list, int i) {
    list.Spots[i] = list.Spots[list.Count - 1];
    list.Values[i] = list.Values[list.Count - 1];
    --list.Count;
}

// Finds columns of spots first, then the spots along each column, refines them and drops those of
// the wrong size. The caller must hold CalibrationLock, as both profiles are rewritten.
int32_t Calibrate(const CTImage* image, CTSpotList* list, const CTCalibParams* p) {
    if (!list || !p || !list->Spots || !list->Values || list->Capacity < 0) return Failed;
    if (Project(image, 0, image ? image->Height - 1 : 0, 0, ColumnProfile) != 0) return Failed;
    const double L = BackgroundLevel(*image, nullptr, *p);
    // Abort is read once, before the spot list is touched.
    if (p->Abort) return Failed;
    // Empties the row profile on every return from here on, so after such a calibration
    // CTGetScanArray shows a row profile with Count 0 and no values.
    struct TClearRow {
        ~TClearRow() {
            RowProfile.Values.clear();
            RowProfile.Publish();
        }
    } clearRow;
    list->Count = 0;
    // A column's profile value sums Height pixels, so its background is Height times L: 1000 rows
    // at level 100 give 100000, and a ThresholdFactor of 1.5 puts the threshold at 150000.
    const double Bx = image->Height * L;
    std::vector<double> columns, rows;
    if (PeakSearch(ColumnProfile.Values, Bx * p->ThresholdFactor, Bx, p->MinSpacing, p->MinSpacing + p->MarginX, list->Capacity, columns) != 0)
        return Failed;
    const int w = image->Width;
    for (double col : columns) {
        // Limits the row profile to a strip about the column: col = 100.2 with SpotSize 10 gives
        // columns 89 to 110, so By below is 22 times L.
        const int first = std::max(static_cast<int>(col - p->SpotSize - 0.5), p->MarginX);
        const int last = std::min(static_cast<int>(col + p->SpotSize + 0.5), w - p->MarginX - 1);
        if (Project(image, first, last, 1, RowProfile) != 0) {
            list->Count = 0;
            return Failed;
        }
        const double By = (last - first + 1) * L;
        if (PeakSearch(RowProfile.Values, By * p->ThresholdFactor, By, p->MinSpacing, p->MinSpacing + p->MarginX, list->Capacity, rows) != 0 ||
            list->Count + static_cast<int>(rows.size()) > list->Capacity) {
            list->Count = 0;
            return Failed;
        }
        for (double row : rows) {
            CTSpot& s = list->Spots[list->Count];
            s.X = col;
            s.Y = row;
            s.Flag1 = s.Flag2 = 0;
            // Marks the value as not measured; CTCalculateCrosstalkArray later fills in values
            // below 0.
            list->Values[list->Count] = -10000.0;
            ++list->Count;
        }
    }
    if (list->Count > 0) list->SpotSize = p->SpotSize;
    // At least one pass is needed, because Refine is what sets the widths tested below.
    for (int pass = 0; pass < p->RefinePasses; ++pass)
        for (int i = 0; i < list->Count;) {
            if (Refine(*image, list->Spots[i], p->SpotSize, L)) ++i;
            else RemoveSpot(*list, i);
        }
    if (list->Count == 0) return Failed;
    // The first estimate included the spots' own light; now that they are known, their
    // surroundings are left out.
    list->Background = BackgroundLevel(*image, list, *p);
    // Widths are compared with half the spot size: SpotSize 10 with tolerance 0.2 accepts 4 to 6.
    const double lo = p->SpotSize * (1.0 - p->SizeTolerance) / 2.0, hi = p->SpotSize * (1.0 + p->SizeTolerance) / 2.0;
    for (int i = 0; i < list->Count;) {
        const CTSpot& s = list->Spots[i];
        if (s.WidthX >= lo && s.WidthX <= hi && s.WidthY >= lo && s.WidthY <= hi) ++i;
        else RemoveSpot(*list, i);
    }
    if (list->Count == 0) return Failed;
    return 0;
}

} // namespace

extern "C" {

int32_t CTPositionCalibration(const CTImage* Image, CTSpotList* Spots, const CTCalibParams* Params) {
    std::lock_guard<std::mutex> lock(CalibrationLock);
    return Calibrate(Image, Spots, Params);
}

// Hands out a pointer to the library's own record, which the caller must not free and which the
// next calibration overwrites. Which = 0 selects the column profile, any other value the row
// profile.
int32_t CTGetScanArray(CTScanArray** Out, int32_t Which) {
    if (!Out) return -1;
    std::lock_guard<std::mutex> lock(CalibrationLock);
    *Out = Which == 0 ? &ColumnProfile.Array : &RowProfile.Array;
    return 0;
}

// Only Background changes; net values already measured keep the background they were computed
// with.
int32_t CTCalculateBG(const CTImage* Image, CTSpotList* Spots, const CTCalibParams* Params) {
    if (!ValidImage(Image) || !Spots || !Params) return -1;
    Spots->Background = BackgroundLevel(*Image, Spots, *Params);
    return 0;
}

// Profiles must hold one set per spot, in the order of the list. A failure stops at that spot and
// leaves the results of earlier ones in place.
int32_t CTCalculateCrosstalkArray(const CTImage* Image, CTSpotList* Spots, const CTCalibParams* Params, CTProfileSet* Profiles) {
    if (!ValidImage(Image) || !Spots || !Params || (Spots->Count > 0 && (!Spots->Spots || !Spots->Values || !Profiles)))
        return -1;
    const double pi = 4.0 * std::atan(1.0);
    for (int i = 0; i < Spots->Count; ++i) {
        const CTSpot& s = Spots->Spots[i];
        CTProfileSet& set = Profiles[i];
        if (Spots->Values[i] < 0.0) {
            double mean = 0;
            if (!CircleMean(*Image, *Params, Spots->SpotSize, s.X, s.Y, mean)) return Failed;
            Spots->Values[i] = mean - Spots->Background;
        }
        // The net value is the divisor for the whole profile, so one close to zero is refused.
        if (std::fabs(Spots->Values[i]) < 0.00001) return Failed;
        if (!set.Directions) continue;
        for (int k = 0; k < 8; ++k) {
            double* out = set.Directions[k];
            if (!out) continue;
            const double a = 45.0 * k * pi / 180.0;
            for (int j = 0; j < set.Count; ++j) {
                const double t = set.FirstDistance + j;
                double mean = 0;
                // Image rows grow downwards, so subtracting the sine makes direction 2 point up.
                // At the first circle that crosses the margin the direction ends, and the
                // remaining elements keep what the caller put there.
                if (!CircleMean(*Image, *Params, Spots->SpotSize, s.X + t * std::cos(a), s.Y - t * std::sin(a), mean)) break;
                // The light as a fraction of the spot's own: mean 140 over background 100 with a
                // net value of 2000 gives 0.02.
                out[j] = (mean - Spots->Background) / Spots->Values[i];
            }
        }
    }
    return 0;
}

} // extern "C"
