#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

// A synthetic ECG of a dog or a cat, one sample instant at a time, 300 instants a second.
//
// The heart is one electrical dipole whose vector (x to the animal's left, y toward its feet,
// z toward its chest wall) is a sum of lobes, one for each wave of each beat: the P wave, Q, R
// and S filling the QRS complex, and the T wave. Every lobe is zero outside its own span, so
// each wave begins and ends at an exact instant, which EcgBeatTruth reports. Every electrode
// sees the vector projected on its own direction, plus its own disturbances (noise, mains hum,
// baseline wander); the leads are differences of electrode potentials. Every limb lead
// therefore comes from the same three limb electrodes, and III = II - I, aVR = -(I + II)/2,
// aVL = I - II/2, aVF = II - I/2 hold in the source.

enum class Animal { Dog, Cat };

// The rate and the intervals of a beat, in beats a minute and milliseconds.
struct EcgIntervals {
    double dRateBpm; // mean heart rate
    double dPMs;     // P wave, onset to offset
    double dPrMs;    // P onset to QRS onset
    double dQrsMs;   // QRS onset to QRS offset
    double dQtMs;    // QRS onset to T end
};

struct EcgOptions {
    Animal animal = Animal::Dog;
    bool bNoise = false;  // white noise on every electrode
    bool bHum = false;    // 50 Hz mains hum, of a different strength on every electrode
    bool bWander = false; // slow baseline wander (breathing and drift)
    quint64 nSeed = 1;    // the same seed gives the same ECG
    // Rate and intervals; 0 takes the animal's own (DefaultIntervals). Left at 0, the QT
    // lengthens and shortens a little with each beat's interval; set, every beat has exactly
    // the intervals given. Waves of neighbouring beats that overlap add.
    double dRateBpm = 0.0;
    double dPMs = 0.0;
    double dPrMs = 0.0;
    double dQrsMs = 0.0;
    double dQtMs = 0.0;
    // Every beat interval exactly the mean: no breathing swing, no jitter.
    bool bSteadyRate = false;
    // Atrial fibrillation: no P waves and beat intervals drawn independently within 25 % of
    // the mean (unless bSteadyRate), with fibrillation waves on the baseline when asked.
    bool bAtrialFibrillation = false;
    bool bFibrillationWaves = true; // 4 to 9 Hz, about 0.05 mV in II
};

// Where the waves of one beat begin and end, in seconds from the first instant (instant k lies
// at k / 300 s). The beat's fiducial point is its QRS onset. Each wave is zero outside its own
// span and non-zero inside it (in a lead that does not see it side-on).
struct EcgBeatTruth {
    std::optional<double> dPOn, dPOff; // none in atrial fibrillation
    double dQrsOn;
    double dRPeak; // the middle of the R wave, its peak in every lead that sees it upright
    double dQrsOff;
    double dTOn; // the end of the ST segment
    double dTEnd;
};

// Channels of one sample instant: the limb leads, then the six chest channels.
enum EcgChannel { kChI, kChII, kChIII, kChaVR, kChaVL, kChaVF, kChV1 };
constexpr int kEcgChannelCount = 12;
constexpr int kChestChannelCount = 6;

// One sample instant.
struct EcgInstant {
    // Millivolts before quantisation, I, II, III, aVR, aVL, aVF, V1 to V6.
    std::array<double, kEcgChannelCount> source{};
    // Sample units (33 to the millivolt) as the unit sends them, each within -126..127. I, II
    // and the chest channels are the rounded source; III, aVR, aVL and aVF are derived from the
    // integer I and II the way the program derives them, so III = II - I holds exactly.
    std::array<int, kEcgChannelCount> units{};
};

class SyntheticEcg {
  public:
    static constexpr int kSampleRate = 300;
    static constexpr double kUnitsPerMillivolt = 33.0;
    static constexpr int kMinUnits = -126;
    static constexpr int kMaxUnits = 127;
    // How many of the latest beats Beats() can report.
    static constexpr int kBeatHistory = 4096;

    explicit SyntheticEcg(const EcgOptions& options = {});

    // Computes the next sample instant.
    void Next(EcgInstant* out);

    // The mean heart rate, beats per minute.
    double MeanHeartRate() const { return m_intervals.dRateBpm; }
    // The rate and intervals in use: the options' own, or the animal's where they are 0, kept
    // within what the model can draw (rate 10 to 600, intervals 1 to 1000 ms, the QT at least
    // 10 ms longer than the QRS).
    const EcgIntervals& Intervals() const { return m_intervals; }
    static EcgIntervals DefaultIntervals(Animal animal);
    // Instants produced so far.
    qint64 InstantCount() const { return m_nInstant; }

    // The beats whose first wave began at or before the last instant produced, oldest first
    // (the first of them may lie before instant 0); at most the last kBeatHistory.
    std::vector<EcgBeatTruth> Beats() const;

    // Limb lead `lead` (0 I .. 5 aVF) from integer I and II, halving toward zero, as the
    // program derives it from a 12-lead frame. Not clamped.
    static int DeriveLimbLead(int lead, int nI, int nII);

  private:
    struct Vec3 {
        double x, y, z;
    };
    struct Beat {
        double dQrsOn; // seconds
        double dScale; // amplitude factor of this beat
        double dQt;    // seconds
    };

    static double Uniform(quint64& state);  // in [0, 1)
    static double Gaussian(quint64& state); // standard normal
    const Beat& BeatAt(qint64 n) const { return m_beats[size_t(n % kBeatHistory)]; }
    double FirstOnset(const Beat& b) const;
    EcgBeatTruth Truth(const Beat& b) const;
    void ScheduleBeats(double t);
    Vec3 HeartVector(double t) const;

    EcgOptions m_options;
    EcgIntervals m_intervals;
    bool m_bFixedQt; // the QT was given: it does not follow the beat interval
    // Two random streams, so that switching the noise on does not change the rhythm.
    quint64 m_nRandom;
    quint64 m_nNoiseRandom;
    qint64 m_nInstant = 0;
    double m_dMeanRr;
    double m_dBreathPeriod;

    // The beats made so far, a ring indexed by beat number, allocated once. Beats from
    // m_nFirstLive on may still reach the current instant; the last one begins after it.
    std::vector<Beat> m_beats;
    qint64 m_nBeatsMade = 0;
    qint64 m_nFirstLive = 0;

    // Per electrode (RA, LA, LL, V1..V6): mains hum amplitude and phase offset, and the
    // amplitudes and phases of the two wander components.
    static constexpr int kElectrodeCount = 9;
    std::array<double, kElectrodeCount> m_humAmp{};
    std::array<double, kElectrodeCount> m_humPhase{};
    std::array<double, kElectrodeCount> m_wanderAmp{};
    std::array<double, kElectrodeCount> m_wanderPhase{};
    std::array<double, kElectrodeCount> m_driftAmp{};
    std::array<double, kElectrodeCount> m_driftPhase{};
    // Fibrillation waves: three components, each frequency swaying slowly.
    static constexpr int kFibrillationParts = 3;
    std::array<double, kFibrillationParts> m_fibHz{};
    std::array<double, kFibrillationParts> m_fibPhase{};
    std::array<double, kFibrillationParts> m_fibSwayPhase{};
};
