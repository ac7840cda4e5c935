#include "BeatMarks.h"

namespace {

struct MarkShades {
    ColourRef onLight, onDark;
};

// By class, N S V F Q: shades that stand apart from each other and from the usual trace colours.
constexpr MarkShades kShades[kBeatClassCount] = {
    {MakeColourRef(0, 0, 0), MakeColourRef(255, 255, 255)},
    {MakeColourRef(0, 70, 200), MakeColourRef(120, 180, 255)},
    {MakeColourRef(160, 40, 20), MakeColourRef(255, 130, 100)},
    {MakeColourRef(130, 0, 160), MakeColourRef(225, 140, 255)},
    {MakeColourRef(110, 110, 110), MakeColourRef(180, 180, 180)},
};

// Rec. 601 luma of 128 or more: a light background.
bool IsLight(ColourRef c) {
    return 299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c) >= 128 * 1000;
}

} // namespace

ColourRef BeatMarkColour(BeatClass c, ColourRef background) {
    const MarkShades& shades = kShades[std::clamp(int(c), 0, kBeatClassCount - 1)];
    return IsLight(background) ? shades.onLight : shades.onDark;
}

int BeatMarkBottom(int y0, int peakY, int cm) {
    return std::max(y0 - 2 * cm, std::min(y0 - cm, peakY - cm / 10));
}

int FirstBeatFrom(const BeatRhythm& rhythm, int sample) {
    const int nBeats = std::clamp(rhythm.nBeats, 0, kMaxBeats);
    const auto* begin = rhythm.samples.data();
    return int(std::lower_bound(begin, begin + nBeats, sample) - begin);
}
