/*
 * Reads QT Database records and scores beat detection against them. LoadRecord reads the header
 * text through ParseHeader, then decodes the one shared format-212 data file with DecodeFormat212.
 * LoadAnnotations reads an annotation stream through ParseAnnotations, and BeatsOfWaveMarks then
 * groups those annotations into beats with their P and T waves. ToMillivolts, HighPass, Resampler
 * and Quantise turn decoded samples into the recorder's byte samples; a Resampler builds its taps
 * once and Run is const. MatchPairs pairs detections with reference beats in time order, and
 * MatchBeats and ScoreClass count hits, misses and extras from those pairs.
 */
#include "Qtdb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

namespace qtdb {

namespace {

// Splits on any run of whitespace; a blank line gives an empty vector.
std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The leading number of a token such as "250/360", "212x2" or "200(0)/mV".
std::optional<double> LeadingNumber(const std::string& token) {
    const char* begin = token.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // end == begin means no digits were read; isfinite rejects the "inf" and "nan" that strtod
    // also accepts.
    if (end == begin || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// strtol stops at the first non-digit, so "212x2" gives 212 and "0)/mV" gives 0.
std::optional<int> LeadingInt(const std::string& token) {
    const char* begin = token.c_str();
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin)
        return std::nullopt;
    return int(v);
}

// A signal line: file format gain[(baseline)][/units] adcres adczero initval checksum
// blocksize description. Everything after the format may be left out.
std::optional<SignalSpec> ParseSignalLine(const std::string& line) {
    const std::vector<std::string> t = Tokens(line);
    // A signal line needs at least a file name and a format.
    if (t.size() < 2)
        return std::nullopt;
    SignalSpec s;
    s.fileName = t[0];
    const std::optional<int> format = LeadingInt(t[1]);
    if (!format)
        return std::nullopt;
    s.format = *format;
    std::optional<int> baseline;
    if (t.size() > 2) {
        const std::optional<double> gain = LeadingNumber(t[2]);
        if (!gain)
            return std::nullopt;
        // A zero or negative gain leaves the default 200 in place with bGainGiven false.
        if (*gain > 0.0) {
            s.gain = *gain;
            s.bGainGiven = true;
        }
        // For "200(0)/mV" the text after '(' is "0)/mV", whose leading integer 0 is the baseline.
        const std::size_t open = t[2].find('(');
        if (open != std::string::npos) {
            baseline = LeadingInt(t[2].substr(open + 1));
            if (!baseline)
                return std::nullopt;
        }
    }
    if (t.size() > 3)
        s.adcResolution = LeadingInt(t[3]).value_or(12);
    if (t.size() > 4)
        s.adcZero = LeadingInt(t[4]).value_or(0);
    // This must come after the ADC zero is read, because that zero is the fallback baseline.
    s.baseline = baseline.value_or(s.adcZero);
    if (t.size() > 5)
        s.initialValue = LeadingInt(t[5]);
    if (t.size() > 6)
        s.checksum = LeadingInt(t[6]);
    // Token 7, the block size, is skipped; the description starts at token 8 and is rejoined with
    // single spaces.
    for (std::size_t i = 8; i < t.size(); ++i)
        s.description += (s.description.empty() ? "" : " ") + t[i];
    return s;
}

// The zeroth-order modified Bessel function of the first kind, by its power series.
double BesselI0(double x) {
    // Each term is the previous one times q / k² with q = x²/4. The sum stops once a term is below
    // 1e-17 of the sum, or after 200 terms. For x = 0 the first term is 0, so the result is 1.
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
    }
    return sum;
}

} // namespace

// The first line that is neither blank nor a comment is the record line; the next nSignals such
// lines are signal lines. A trailing '\r' is stripped so CRLF files parse too.
std::optional<Header> ParseHeader(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    Header h;
    int nSignals = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // nSignals stays -1 until the record line has been read.
        if (nSignals < 0) {
            const std::vector<std::string> t = Tokens(line);
            const std::optional<int> n = t.size() > 1 ? LeadingInt(t[1]) : std::nullopt;
            if (!n || *n < 0) {
                error = "the record line has no signal count";
                return std::nullopt;
            }
            h.recordName = t[0];
            nSignals = *n;
            // Without these fields the frequency stays 250 and nSamples stays 0.
            if (t.size() > 2) {
                const std::optional<double> f = LeadingNumber(t[2]);
                if (!f || *f <= 0.0) {
                    error = "the record line has no usable sampling frequency";
                    return std::nullopt;
                }
                h.frequency = *f;
            }
            if (t.size() > 3)
                h.nSamples = LeadingInt(t[3]).value_or(0);
            continue;
        }
        // Once every announced signal line is read, the lines after it are not parsed.
        if (int(h.channels.size()) == nSignals)
            break;
        const std::optional<SignalSpec> s = ParseSignalLine(line);
        if (!s) {
            error = "unreadable signal line: " + line;
            return std::nullopt;
        }
        h.channels.push_back(*s);
    }
    if (nSignals < 0) {
        error = "no record line";
        return std::nullopt;
    }
    if (int(h.channels.size()) < nSignals) {
        error = "fewer signal lines than the record line announces";
        return std::nullopt;
    }
    return h;
}

std::vector<std::vector<int>> DecodeFormat212(std::span<const std::uint8_t> bytes, int nSignals,
                                              long nFrames) {
    if (nSignals <= 0)
        return {};
    // The samples run as one stream, signal after signal within each frame, two to a group.
    const long nWhole = long(bytes.size() / 3 * 2) / nSignals;
    const long nTake = nFrames < 0 ? nWhole : std::min(nFrames, nWhole);
    std::vector<std::vector<int>> out(static_cast<std::size_t>(nSignals),
                                      std::vector<int>(static_cast<std::size_t>(nTake)));
    // Sign-extends 12 bits: 0x800 gives -2048 and 0xFFF gives -1.
    const auto twelve = [](int v) { return (v & 0x800) ? v - 0x1000 : v; };
    const long nTotal = nTake * nSignals;
    for (long k = 0; k < nTotal; ++k) {
        // Sample k lies in group k/2. An even k takes the first byte plus the low nibble of the
        // middle byte as bits 8-11; an odd k takes the third byte plus the middle byte's high
        // nibble. For example, bytes 0x34 0x12 0x56 give 0x234 and 0x156.
        const std::size_t g = std::size_t(k / 2) * 3;
        const int v = (k % 2 == 0) ? bytes[g] | ((bytes[g + 1] & 0x0F) << 8)
                                   : bytes[g + 2] | ((bytes[g + 1] & 0xF0) << 4);
        // k % nSignals picks the channel and k / nSignals the frame.
        out[std::size_t(k % nSignals)][std::size_t(k / nSignals)] = twelve(v);
    }
    return out;
}

int Checksum16(std::span<const int> samples) {
    // Negative samples add in as their unsigned two's-complement value. Only the low 16 bits are
    // kept and read as signed, so a single sample -1 gives 0xFFFF, which is -1.
    unsigned sum = 0;
    for (const int v : samples)
        sum += unsigned(v);
    sum &= 0xFFFFu;
    return sum >= 0x8000u ? int(sum) - 0x10000 : int(sum);
}

std::optional<std::vector<Annotation>> ParseAnnotations(std::span<const std::uint8_t> bytes,
                                                        std::string& error) {
    std::vector<Annotation> out;
    // t is the absolute sample time, built by adding each interval. chan and num persist across
    // annotations.
    long t = 0;
    int chan = 0, num = 0;
    std::size_t i = 0;
    const auto word = [&](std::size_t at) {
        return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8;
    };
    // A trailing odd byte is never read.
    while (i + 2 <= bytes.size()) {
        const unsigned w = word(i);
        i += 2;
        if (w == 0)
            break;
        // The code is 0..63 and the field is 0..1023.
        const int code = int(w >> 10);
        const int field = int(w & 0x3FF);
        switch (code) {
        case kSkip: {
            if (i + 4 > bytes.size()) {
                error = "the stream ends inside a SKIP";
                return std::nullopt;
            }
            // Read as signed 32 bits, a SKIP can move time backwards; the check below catches a
            // negative result.
            const std::uint32_t v = std::uint32_t(word(i)) << 16 | std::uint32_t(word(i + 2));
            i += 4;
            t += long(std::int32_t(v));
            break;
        }
        case kNum:
            // Sets num for later annotations as well as for the one just before.
            num = field;
            if (!out.empty())
                out.back().num = num;
            break;
        case kSub:
            if (!out.empty())
                out.back().subtype = field;
            break;
        case kChan:
            chan = field;
            if (!out.empty())
                out.back().chan = chan;
            break;
        case kAux: {
            const std::size_t n = std::size_t(field);
            if (i + n > bytes.size()) {
                error = "the stream ends inside an AUX string";
                return std::nullopt;
            }
            if (!out.empty())
                out.back().aux.assign(bytes.begin() + long(i), bytes.begin() + long(i + n));
            // Odd lengths are padded to even: n = 3 advances 4 bytes.
            i += n + (n & 1);
            break;
        }
        default: {
            // Every other code is an annotation whose field is the interval since the previous
            // time.
            t += field;
            Annotation a;
            a.sample = t;
            a.code = code;
            a.chan = chan;
            a.num = num;
            out.push_back(a);
            break;
        }
        }
        if (t < 0) {
            error = "an annotation lies before the record's start";
            return std::nullopt;
        }
    }
    return out;
}

bool IsBeatCode(int code) {
    // Normal, bundle branch blocks, aberrant, ventricular and supraventricular premature,
    // fusion, nodal premature, atrial premature, escapes, paced, unclassifiable, BBB beat,
    // learning, atrial and supraventricular escape, fusion of paced and normal, R-on-T.
    return (code >= 1 && code <= 13) || code == 25 || code == 30 || code == 34 || code == 35 ||
           code == 38 || code == 41;
}

std::vector<AnnotatedBeat> BeatsOfWaveMarks(std::span<const Annotation> annotations,
                                            long maxPeakDistance) {
    // Only beats and wave marks are kept, so that rhythm marks or notes between a '(' and its peak
    // do not break the adjacency that waveAt relies on.
    std::vector<const Annotation*> marks;
    for (const Annotation& a : annotations)
        if (IsBeatCode(a.code) || a.code == kPWave || a.code == kTWave || a.code == kUWave ||
            a.code == kWaveOn || a.code == kWaveOff)
            marks.push_back(&a);
    // An onset counts only if it is the mark immediately before the peak, and an offset only if it
    // is the mark immediately after.
    const auto waveAt = [&](std::size_t i) {
        WaveMarks w;
        w.peak = marks[i]->sample;
        if (i > 0 && marks[i - 1]->code == kWaveOn)
            w.on = marks[i - 1]->sample;
        if (i + 1 < marks.size() && marks[i + 1]->code == kWaveOff)
            w.off = marks[i + 1]->sample;
        return w;
    };

    // The binary searches below need the beats in rising qrsPeak order, which holds while
    // annotation times never decrease.
    std::vector<AnnotatedBeat> beats;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (IsBeatCode(marks[i]->code)) {
            AnnotatedBeat b;
            b.qrsPeak = marks[i]->sample;
            b.code = marks[i]->code;
            b.qrs = waveAt(i);
            beats.push_back(b);
        }
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const long peak = marks[i]->sample;
        if (marks[i]->code == kPWave) {
            // The first beat after the peak; a later P wave before the same beat replaces it.
            const auto next =
                std::upper_bound(beats.begin(), beats.end(), peak,
                                 [](long s, const AnnotatedBeat& b) { return s < b.qrsPeak; });
            if (next != beats.end() && next->qrsPeak - peak <= maxPeakDistance)
                next->p = waveAt(i);
        } else if (marks[i]->code == kTWave) {
            // The last beat before the peak; the first T wave after it is its own.
            auto next =
                std::lower_bound(beats.begin(), beats.end(), peak,
                                 [](const AnnotatedBeat& b, long s) { return b.qrsPeak < s; });
            if (next != beats.begin()) {
                AnnotatedBeat& b = *std::prev(next);
                if (!b.t.Marked() && peak - b.qrsPeak <= maxPeakDistance)
                    b.t = waveAt(i);
            }
        }
    }
    return beats;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    // None only when the file cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

std::optional<Record> LoadRecord(const std::string& dir, const std::string& name,
                                 std::string& error) {
    const std::optional<std::vector<std::uint8_t>> text = ReadFileBytes(dir + "/" + name + ".hea");
    if (!text) {
        error = "cannot read " + name + ".hea";
        return std::nullopt;
    }
    std::optional<Header> h = ParseHeader(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), error);
    if (!h)
        return std::nullopt;
    if (h->channels.empty()) {
        error = name + " has no channels";
        return std::nullopt;
    }
    // Every channel must be format 212 and stored in the first channel's file.
    for (const SignalSpec& s : h->channels)
        if (s.format != 212 || s.fileName != h->channels[0].fileName) {
            error = name + ": only one format-212 file of all channels is read";
            return std::nullopt;
        }
    const std::optional<std::vector<std::uint8_t>> dat =
        ReadFileBytes(dir + "/" + h->channels[0].fileName);
    if (!dat) {
        error = "cannot read " + h->channels[0].fileName;
        return std::nullopt;
    }
    Record r;
    // A header sample count of 0 means every whole frame is decoded; a longer file is cut to the
    // header's count.
    r.adc = DecodeFormat212(*dat, int(h->channels.size()), h->nSamples > 0 ? h->nSamples : -1);
    // r.adc[0] exists because the channels are non-empty, and DecodeFormat212 returns one vector
    // per signal.
    if (h->nSamples > 0 && long(r.adc[0].size()) < h->nSamples) {
        error = h->channels[0].fileName + " is shorter than its header says";
        return std::nullopt;
    }
    // From here on nSamples is the real decoded length, even when the header gave 0.
    h->nSamples = long(r.adc[0].size());
    r.header = std::move(*h);
    return r;
}

std::optional<std::vector<Annotation>> LoadAnnotations(const std::string& path,
                                                       std::string& error) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path);
    if (!bytes) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return ParseAnnotations(*bytes, error);
}

// For example, adc 1200 with baseline 1000 and gain 200 gives 1.0 mV.
std::vector<double> ToMillivolts(std::span<const int> adc, double gain, int baseline) {
    std::vector<double> mv(adc.size());
    for (std::size_t i = 0; i < adc.size(); ++i)
        mv[i] = double(adc[i] - baseline) / gain;
    return mv;
}

void HighPass(std::span<double> x, double fc, double fs) {
    if (x.empty())
        return;
    // y[n] = b·(x[n] − x[n−1]) + a·y[n−1]. For fc = 0.5 and fs = 250, k ≈ 0.00628, b ≈ 0.9938 and
    // a ≈ 0.9875.
    const double k = std::tan(std::numbers::pi * fc / fs);
    const double b = 1.0 / (1.0 + k);
    const double a = (1.0 - k) / (1.0 + k);
    // Starting xPrev at x[0] makes the first output 0, as though the input had been steady before.
    double xPrev = x[0], yPrev = 0.0;
    for (double& v : x) {
        const double y = b * (v - xPrev) + a * yPrev;
        xPrev = v;
        yPrev = y;
        v = y;
    }
}

Resampler::Resampler(int up, int down, int halfLength, double cutoff, double beta)
    : m_nUp(up), m_nDown(down), m_nHalf(halfLength), m_taps(std::size_t(up)),
      m_first(std::size_t(up)) {
    const double i0Beta = BesselI0(beta);
    // This is the ideal low-pass impulse response at the up-sampled rate, times a Kaiser window
    // normalised to 1 at the centre; k = 0 uses the sinc's limit 2·cutoff. max(0, …) keeps
    // rounding at |k| = half from giving a negative root.
    const auto h = [&](int k) {
        const double r = double(k) / double(m_nHalf);
        const double w = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
        const double arg = 2.0 * std::numbers::pi * cutoff * double(k);
        return (k == 0 ? 2.0 * cutoff : std::sin(arg) / (std::numbers::pi * double(k))) * w;
    };
    // Branch r holds the taps k = r - up * j for every j with |k| <= halfLength.
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (int r = 0; r < up; ++r) {
        // Tap k = r − up·j must lie within ±half. For the 6/5 resampler with half 180, branch 0
        // runs j = -30..30 (61 taps) and branch 1 runs j = -29..30 (60 taps).
        const int first = -floorDiv(m_nHalf - r, up); // ceil((r - half) / up)
        const int last = floorDiv(r + m_nHalf, up);
        std::vector<double>& taps = m_taps[std::size_t(r)];
        // x[q + j] meets tap h(r - up * j); stored by rising j.
        double sum = 0.0;
        for (int j = first; j <= last; ++j) {
            taps.push_back(h(r - up * j));
            sum += taps.back();
        }
        // Scaling each branch to sum 1 makes a constant input give the same constant at every
        // output phase.
        for (double& t : taps)
            t /= sum;
        m_first[std::size_t(r)] = first;
    }
}

std::vector<double> Resampler::Run(std::span<const double> x) const {
    if (x.empty())
        return {};
    const long n = long(x.size());
    // For example, 250 input samples at 6/5 give 249·6/5 + 1 = 298 + 1 = 299 outputs (249·6/5 =
    // 298.8, floored).
    const long nOut = (n - 1) * m_nUp / m_nDown + 1;
    std::vector<double> y(static_cast<std::size_t>(nOut));
    for (long m = 0; m < nOut; ++m) {
        // Output m lies at up-sampled time m·down: q is the input index and r the branch. For 6/5,
        // m = 6 gives t = 30, q = 5 and r = 0, the exact time of input 5.
        const long t = m * m_nDown;
        const long q = t / m_nUp;
        const int r = int(t % m_nUp);
        const std::vector<double>& taps = m_taps[std::size_t(r)];
        const long from = q + m_first[std::size_t(r)];
        const long to = from + long(taps.size()); // one past the last
        double acc = 0.0;
        // The fast path runs when the whole window lies inside the input; otherwise indices are
        // clamped, holding the end values.
        if (from >= 0 && to <= n) {
            const double* p = x.data() + from;
            for (std::size_t j = 0; j < taps.size(); ++j)
                acc += taps[j] * p[j];
        } else {
            for (std::size_t j = 0; j < taps.size(); ++j)
                acc += taps[j] * x[std::size_t(std::clamp(from + long(j), 0L, n - 1))];
        }
        y[std::size_t(m)] = acc;
    }
    return y;
}

Resampler Resampler250To300() {
    // Up-sampled rate 1500 Hz: cutoff 112.5 Hz, 0.12 s of taps either side.
    return Resampler(6, 5, 180, 112.5 / 1500.0, 8.0);
}

long Quantise(std::span<const double> mv, double unitsPerMv, int lo, int hi,
              std::span<std::int8_t> out) {
    long nHeld = 0;
    for (std::size_t i = 0; i < mv.size() && i < out.size(); ++i) {
        // lround rounds halves away from zero: 1.5 mV at 33 units/mV is 49.5, which becomes 50.
        // Only the shorter of mv and out is processed.
        long v = std::lround(mv[i] * unitsPerMv);
        if (v < lo || v > hi) {
            ++nHeld;
            v = std::clamp(v, long(lo), long(hi));
        }
        out[i] = std::int8_t(v);
    }
    return nHeld;
}

Summary Summarise(std::span<const double> values) {
    Summary s;
    s.n = int(values.size());
    if (values.empty())
        return s;
    // Two passes: the mean first, then squared deviations about it, divided by n − 1.
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    s.mean = sum / double(s.n);
    if (s.n > 1) {
        double ss = 0.0;
        for (const double v : values)
            ss += (v - s.mean) * (v - s.mean);
        s.sd = std::sqrt(ss / double(s.n - 1));
    }
    return s;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    // The vector is a copy, so the caller's order is kept. For an even count the other middle
    // value is the largest below mid: {4,1,3,2} gives (3 + 2)/2 = 2.5.
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    if (values.size() % 2 == 1)
        return values[mid];
    const double upper = values[mid];
    return (upper + *std::max_element(values.begin(), values.begin() + long(mid))) / 2.0;
}

std::vector<int> MatchPairs(std::span<const double> reference, std::span<const double> detected,
                            double tolerance) {
    // Times are fractions of seconds: a pair exactly `tolerance` apart must not miss by rounding.
    tolerance += 1e-9;
    // Greedy in reference order, so a detection that an earlier reference beat takes is
    // unavailable to later ones. For example, with tolerance 0.15, references 1.0 and 1.2 and one
    // detection at 1.1, the detection goes to 1.0 and 1.2 gets -1.
    std::vector<int> match(reference.size(), -1);
    std::vector<bool> taken(detected.size(), false);
    std::size_t from = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double r = reference[i];
        // from only moves forward, which needs both lists in rising time.
        while (from < detected.size() && detected[from] < r - tolerance)
            ++from;
        std::size_t best = detected.size();
        // The strict < keeps the earlier of two equally near detections.
        for (std::size_t j = from; j < detected.size() && detected[j] <= r + tolerance; ++j)
            if (!taken[j] && (best == detected.size() ||
                              std::abs(detected[j] - r) < std::abs(detected[best] - r)))
                best = j;
        if (best < detected.size()) {
            taken[best] = true;
            match[i] = int(best);
        }
    }
    return match;
}

DetectionScore MatchBeats(std::span<const double> reference, std::span<const double> detected,
                          double tolerance) {
    DetectionScore s;
    for (const int m : MatchPairs(reference, detected, tolerance))
        ++(m >= 0 ? s.tp : s.fn);
    // Each detection is matched at most once, so the extras are simply the detections left over.
    s.fp = long(detected.size()) - s.tp;
    return s;
}

char AamiClassOf(int code) {
    // Every other code, including codes that are not beats, gives 'N', so callers should pass beat
    // codes only.
    switch (code) {
    case 4: // aberrated atrial premature
    case 7: // nodal premature
    case 8: // atrial premature
    case 9: // supraventricular premature
        return 'S';
    case 5:  // ventricular premature
    case 10: // ventricular escape
    case 41: // R-on-T ventricular premature
        return 'V';
    case 6: // fusion of ventricular and normal
        return 'F';
    case 12: // paced
    case 13: // unclassifiable
    case 38: // fusion of paced and normal
        return 'Q';
    default:
        return 'N';
    }
}

DetectionScore ScoreClass(std::span<const ClassedBeat> reference,
                          std::span<const ClassedBeat> detected, double tolerance, char cls) {
    std::vector<double> r, d;
    for (const ClassedBeat& b : reference)
        r.push_back(b.seconds);
    for (const ClassedBeat& b : detected)
        d.push_back(b.seconds);
    const std::vector<int> match = MatchPairs(r, d, tolerance);
    std::vector<bool> matched(d.size(), false);
    DetectionScore s;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const char ref = reference[i].cls;
        // '-' marks an unmatched reference beat and never equals cls.
        const char got = match[i] >= 0 ? detected[std::size_t(match[i])].cls : '-';
        if (match[i] >= 0)
            matched[std::size_t(match[i])] = true;
        // A matched detection of cls on a reference F or Q beat counts nowhere.
        if (ref == cls)
            ++(got == cls ? s.tp : s.fn);
        else if (got == cls && (ref == 'N' || ref == 'S' || ref == 'V'))
            ++s.fp;
    }
    // Detections of cls matched to no reference beat are false positives.
    for (std::size_t j = 0; j < d.size(); ++j)
        if (!matched[j] && detected[j].cls == cls)
            ++s.fp;
    return s;
}

} // namespace qtdb
