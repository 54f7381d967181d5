#include "PlateSim.h"

#include <array>
#include <cstddef>
#include <map>

namespace PlateSim::Model {

// ---- the camera of the raw-data reduction controller (4)
//
// An image (1529 TriggerImage) gets the next image number; the result blocks of 96 wells that follow it (1769
// GetResult, one block per call: four for the 384-well blocks, one for the 96-well ones, by the block type the
// instrument's states report) give each well a deterministic value: its base (camera-base + well number) plus
// its noise level times the image's step. The steps repeat every 25 images: 0, then +1 and -1 in turn, so any 25
// images in a row have a sample standard deviation of exactly the noise level (noise=N for every well,
// noise.W=N for well W, 1 to 384). image-jump=B gives block B of every image the next image number (a camera
// that lost an image between blocks). The controller's own measurements answer what a test set: the hot pixels
// (1801: hot-pixels=N, hot-pixel-flags=N), the bias of a dark image (1800: bias=N) and the cover's markers
// (1804: cover-marker=X0,Y0,X1,Y1); camera-ms=MS holds these three replies back (a measurement that takes its
// time).
// Answered: 4/1258 well radius, 4/1259 project phase, 4/2025 exposure time (kept), 1529, 1769, 1800, 1801,
// 1804.

namespace {

constexpr int kWells = 384, kBlockWells = 96, kPeriod = 25;

struct TCamera {
    int Base = 1000, Bias = 300, HotPixels = 0, HotPixelFlags = 0, DelayMs = 0, ImageJump = -1;
    int Exposure = 1, Radius = 12, Phase = 0;
    std::array<int, 4> Markers{100, 120, 900, 620};
    std::array<int, kWells> Noise{};
    int Image = 0, Block = 0; // the last image's number and the next block of it
    TCamera() { Noise.fill(5); }
};
TCamera gCam;

// Wire values of the block types: 1, 2, 4 hold 384 wells (four result blocks), 3 and 5 hold 96 (one).
int BlocksPerImage() {
    const int* type = State("block-type");
    const int t = type ? *type : 0;
    return t == 1 || t == 2 || t == 4 ? 4 : t == 3 || t == 5 ? 1 : 0;
}

int Step(int image) {
    const int k = image % kPeriod;
    return k == 0 ? 0 : k % 2 ? 1 : -1;
}

bool Mine(int comp, int cmd) {
    static const int kCommands[] = {41258, 41259, 42025, 41529, 41769, 41800, 41801, 41804};
    for (int c : kCommands)
        if (c == comp * 10000 + cmd) return true;
    return false;
}

bool CameraAnswer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values,
                  int& delayMs) {
    if (!Mine(comp, cmd)) return false;
    result = 0;
    TCamera& c = gCam;
    switch (comp * 10000 + cmd) {
    case 41258: c.Radius = Arg(args, 0); break;
    case 41259: c.Phase = Arg(args, 0); break;
    case 42025: c.Exposure = Arg(args, 0); break;
    case 41529:
        ++c.Image, c.Block = 0;
        values = Line(c.Image);
        break;
    case 41769: {
        const int blocks = BlocksPerImage(), block = blocks > 0 ? c.Block % blocks : 0;
        ++c.Block;
        values = Line(0) + Line(block) + Line(c.Image + (block == c.ImageJump ? 1 : 0)) + Line(c.Exposure) +
                 Line(c.Bias);
        std::string wells;
        int max = 0;
        for (int i = 0; i < kBlockWells; ++i) {
            const int well = block * kBlockWells + i + 1;
            const int v = c.Base + well + c.Noise[std::size_t(well - 1)] * Step(c.Image);
            max = v > max ? v : max;
            wells += Line(v);
        }
        values += Line(max) + wells;
        break;
    }
    case 41800: values = Line(c.Image) + Line(c.Exposure) + Line(c.Bias), delayMs = c.DelayMs; break;
    case 41801:
        values = Line(c.Image) + Line(c.HotPixels) + Line(c.Exposure) + Line(c.HotPixelFlags), delayMs = c.DelayMs;
        break;
    case 41804:
        for (int m : c.Markers) values += Line(m);
        delayMs = c.DelayMs;
        break;
    default: break;
    }
    return true;
}

// "100,120,900,620" into exactly n whole numbers.
bool Numbers(const std::string& text, std::size_t n, std::vector<int>& out) {
    out.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        int v = 0;
        if (!Number(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), v)) return false;
        out.push_back(v);
        if (comma == std::string::npos) return out.size() == n;
        from = comma + 1;
    }
}

TUnit::TSet CameraSet(const std::string& key, const std::string& value, std::string& error) {
    TCamera& c = gCam;
    static const std::map<std::string, int TCamera::*> singles{
        {"camera-base", &TCamera::Base},         {"bias", &TCamera::Bias},
        {"hot-pixels", &TCamera::HotPixels},     {"hot-pixel-flags", &TCamera::HotPixelFlags},
        {"camera-ms", &TCamera::DelayMs},        {"image-jump", &TCamera::ImageJump}};
    int v = 0, well = 0;
    if (key == "cover-marker") {
        std::vector<int> m;
        if (!Numbers(value, c.Markers.size(), m)) {
            error = "cover-marker needs four whole numbers X0,Y0,X1,Y1: " + value;
            return TUnit::TSet::Refused;
        }
        for (std::size_t i = 0; i < m.size(); ++i) c.Markers[i] = m[i];
        return TUnit::TSet::Taken;
    }
    const bool noiseOfWell = key.rfind("noise.", 0) == 0;
    if (noiseOfWell && !(Number(key.substr(6), well) && well >= 1 && well <= kWells)) {
        error = "needs noise[.1-384]=NUMBER: " + key + "=" + value;
        return TUnit::TSet::Refused;
    }
    const auto single = singles.find(key);
    if (key != "noise" && !noiseOfWell && single == singles.end()) return TUnit::TSet::NotMine;
    if (!Number(value, v)) {
        error = key + " needs a whole number: " + value;
        return TUnit::TSet::Refused;
    }
    if (key == "noise") c.Noise.fill(v);
    else if (noiseOfWell) c.Noise[std::size_t(well - 1)] = v;
    else c.*(single->second) = v;
    return TUnit::TSet::Taken;
}

const TUnitRegistration gCameraUnit{{&CameraAnswer, &CameraSet,
                                     "camera-base, noise[.W], image-jump, bias, hot-pixels, hot-pixel-flags, "
                                     "cover-marker=X0,Y0,X1,Y1, camera-ms",
                                     nullptr}};

} // namespace

} // namespace PlateSim::Model
