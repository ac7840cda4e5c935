#pragma once

// Records of the QT Database as the recorder would have given them: the WFDB header, format-212
// samples and annotation files read as they are, then the recorder's path (AC coupling, 300
// samples a second, one byte per sample at 33 units to the millivolt); and the scoring of beats
// and wave boundaries against the annotations. Plain C++, nothing of the program.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qtdb {

// ---- Header (NAME.hea) ----

struct SignalSpec {
    std::string fileName;
    int format = 0;
    double gain = 200.0; // units per mV; a header's 0 (uncalibrated) reads as the usual 200
    bool bGainGiven = false;
    int baseline = 0; // the value of 0 mV: the one in parentheses, else the ADC zero
    int adcZero = 0;
    int adcResolution = 12;
    std::optional<int> initialValue; // the first sample
    std::optional<int> checksum;     // 16-bit sum of all samples
    std::string description;
};

struct Header {
    std::string recordName;
    double frequency = 250.0;
    long nSamples = 0; // per signal; 0 when the header does not say
    std::vector<SignalSpec> channels;
};

// The header's record line and signal lines; comments and blank lines are skipped. None, with
// `error` set, for a header that has no record line or fewer signal lines than it announces.
std::optional<Header> ParseHeader(std::string_view text, std::string& error);

// ---- Samples (format 212) ----

// Samples of `nSignals` channels, interleaved, two 12-bit two's-complement samples in each three
// bytes. At most `nFrames` frames (all whole ones when negative); a trailing part frame is
// dropped. Returns one vector per signal.
std::vector<std::vector<int>> DecodeFormat212(std::span<const std::uint8_t> bytes, int nSignals,
                                              long nFrames = -1);

// The header's checksum of a signal: the 16-bit sum of its samples, read as signed.
int Checksum16(std::span<const int> samples);

// ---- Annotations ----

// Annotation codes (the MIT set) used here.
enum AnnotationCode : int {
    kNormal = 1,
    kPWave = 24,
    kTWave = 27,
    kUWave = 29,
    kWaveOn = 39,  // '('
    kWaveOff = 40, // ')'
    kSkip = 59,
    kNum = 60,
    kSub = 61,
    kChan = 62,
    kAux = 63,
};

struct Annotation {
    long sample = 0;
    int code = 0;
    int subtype = 0;
    int chan = 0; // chan and num carry on to later annotations until changed
    int num = 0;
    std::string aux;
};

// The annotations of a WFDB annotation stream, in file order. Words are 16 bits little-endian:
// the top 6 bits the code, the low 10 the time since the previous annotation. SKIP (59) adds a
// 32-bit interval that follows (high half first, each half little-endian); NUM, SUB and CHAN
// (60-62) set their field of the annotation before them, AUX (63) gives it that many bytes,
// padded to even. A zero word, or the end of the bytes, ends the stream. None, with `error`
// set, for a stream cut inside a SKIP or AUX, or one that runs to a negative time.
std::optional<std::vector<Annotation>> ParseAnnotations(std::span<const std::uint8_t> bytes,
                                                        std::string& error);

// Whether `code` labels a beat (normal, bundle branch block, ectopic, fusion, paced, escape,
// unclassifiable...) rather than a wave mark, rhythm change, noise or note.
bool IsBeatCode(int code);

// One wave as the cardiologist marked it; any of the three may be missing.
struct WaveMarks {
    std::optional<long> on, peak, off;
    bool Marked() const { return on || peak || off; }
};

// One annotated beat: its QRS peak (a beat code) with the P wave before it and the T wave
// after it, in annotation samples.
struct AnnotatedBeat {
    long qrsPeak = 0;
    int code = kNormal;
    WaveMarks p, qrs, t;
};

// The beats of a wave-boundary annotation set (.q1c). Each peak takes the '(' just before it
// as its onset and the ')' just after it as its offset. A P wave belongs to the next beat and a
// T wave to the previous one, when no other beat lies between them and the peaks are at most
// `maxPeakDistance` samples apart.
std::vector<AnnotatedBeat> BeatsOfWaveMarks(std::span<const Annotation> annotations,
                                            long maxPeakDistance);

// ---- Files ----

struct Record {
    Header header;
    std::vector<std::vector<int>> adc; // one vector per signal, nSamples each
};

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// NAME.hea and its format-212 NAME.dat from `dir`. None, with `error` set, for a missing or
// damaged file, another format, or a .dat shorter than the header says.
std::optional<Record> LoadRecord(const std::string& dir, const std::string& name,
                                 std::string& error);
std::optional<std::vector<Annotation>> LoadAnnotations(const std::string& path, std::string& error);

// ---- The recorder's path ----

// Millivolts of ADC samples: (adc - baseline) / gain.
std::vector<double> ToMillivolts(std::span<const int> adc, double gain, int baseline);

// First-order high-pass (bilinear, -3 dB at fc) in place, forward only as an analogue coupling
// capacitor would be; settled on the first sample, so a constant start gives 0.
void HighPass(std::span<double> x, double fc, double fs);

// Rational resampler by `up`/`down`: a windowed-sinc (Kaiser) low-pass at the up-sampled rate
// run as polyphase branches, each branch scaled to unit gain at 0 Hz. The filter is symmetric
// and centred, so output sample m lies at the time of input sample m * down / up exactly. The
// input is held at its end values beyond its ends.
class Resampler {
  public:
    // `halfLength` taps either side of the centre at the up-sampled rate; `cutoff` in cycles
    // per up-sampled sample (below 0.5 / max(up, down)); `beta` the Kaiser window's shape.
    Resampler(int up, int down, int halfLength, double cutoff, double beta);

    // floor((n - 1) * up / down) + 1 samples for n input samples; none for none.
    std::vector<double> Run(std::span<const double> x) const;

    int Up() const { return m_nUp; }
    int Down() const { return m_nDown; }

  private:
    int m_nUp, m_nDown, m_nHalf;
    // Branch r (output at up-sampled time up*q + r) takes x[q + m_first[r] + j] * taps[r][j].
    std::vector<std::vector<double>> m_taps;
    std::vector<int> m_first;
};

// 250 to 300 samples a second: pass band to about 100 Hz, stop band (80 dB) from 125 Hz.
Resampler Resampler250To300();

// Rounds millivolts to the nearest whole unit at `unitsPerMv` and holds them within lo..hi.
// Returns how many samples had to be held.
long Quantise(std::span<const double> mv, double unitsPerMv, int lo, int hi,
              std::span<std::int8_t> out);

// ---- Scoring ----

struct Summary {
    int n = 0;
    double mean = 0.0;
    double sd = 0.0; // sample standard deviation; 0 under two values
};
Summary Summarise(std::span<const double> values);

// The median; 0 for none.
double Median(std::vector<double> values);

struct DetectionScore {
    long tp = 0, fn = 0, fp = 0;
    double Sensitivity() const { return tp + fn > 0 ? double(tp) / double(tp + fn) : 0.0; }
    double PositivePredictivity() const { return tp + fp > 0 ? double(tp) / double(tp + fp) : 0.0; }
    DetectionScore& operator+=(const DetectionScore& o) {
        tp += o.tp;
        fn += o.fn;
        fp += o.fp;
        return *this;
    }
};

// Detections matched to reference beats (both in seconds, in time order), as AAMI EC57 scores
// them: each reference beat takes the nearest detection not yet taken within `tolerance` either
// side. For each reference beat, the index of its detection, or -1.
std::vector<int> MatchPairs(std::span<const double> reference, std::span<const double> detected,
                            double tolerance);
DetectionScore MatchBeats(std::span<const double> reference, std::span<const double> detected,
                          double tolerance);

// The AAMI class of an MIT-BIH beat code: 'N' (normal, bundle branch block, escapes), 'S'
// (atrial, nodal and supraventricular premature, aberrated), 'V' (ventricular premature and
// escape), 'F' (fusion) or 'Q' (paced, unclassifiable).
char AamiClassOf(int code);

// A beat and its class letter.
struct ClassedBeat {
    double seconds = 0.0;
    char cls = 'N';
};

// Beats of class `cls` ('V' or 'S') found, scored as EC57 scores ectopic beats over the matched
// beats: true positives are reference beats of the class detected as it; false negatives are
// reference beats of the class missed or detected as another; false positives are detections
// of the class on a reference N, S or V beat of another class, or on no beat at all. Reference
// F and Q beats count neither way.
DetectionScore ScoreClass(std::span<const ClassedBeat> reference,
                          std::span<const ClassedBeat> detected, double tolerance, char cls);

} // namespace qtdb
