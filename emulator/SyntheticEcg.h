#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <string>
#include <string_view>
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
//
// The beats follow a sinus rhythm, or a rhythm script that mixes premature beats, blocked P
// waves and pauses into it (EcgOptions::rhythm); the rate may change over time and the heart
// may stop (asystole). Every beat's kind and waves are reported, so that a classifier can be
// checked beat by beat.

enum class Animal { Dog, Cat };

// A step of the mean heart rate.
struct EcgRateStep {
    double dSeconds; // from this time on
    double dRateBpm;
};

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

    // A rhythm script: one letter per beat, played in turn and over again from the first beat
    // after the one the ECG starts with (which lies before instant 0). Empty, or all N: sinus
    // rhythm, sample for sample the ECG without a script. The sinus node fires once a beat
    // interval (rr, with its breathing swing and jitter unless bSteadyRate); the letters:
    //   N  a sinus beat, one interval after the sinus node's last firing;
    //   S  a supraventricular premature beat: 0.68 rr after the beat before it, a normal QRS and
    //      T, an inverted P wave of 0.6 times the sinus P with 0.8 times the PR interval; it
    //      resets the sinus node, so the next sinus beat comes one interval after it;
    //   V  a ventricular premature beat: 0.62 rr after the beat before it, no P wave, a QRS
    //      twice the usual width along another, larger vector, and a T wave opposite to it.
    //      The sinus node keeps time; a firing less than one interval after a ventricular beat
    //      finds the ventricles refractory and is neither conducted nor drawn, so a single V
    //      is followed by a full compensatory pause (the next sinus beat two intervals after
    //      the one before the V). Consecutive Vs make a couplet or a run of tachycardia, and
    //      consecutive Ss a supraventricular run, each beat the coupling interval after the
    //      one before it;
    //   B  a P wave that is not conducted (second-degree AV block): the P wave at its sinus
    //      time, no QRS and no T; the next sinus beat one interval later;
    //   -  a pause: one sinus interval with nothing at all.
    // "The beat before it" of S and V is the one before in the script, for B and - where its
    // QRS would have been. In atrial fibrillation there is no sinus node: N comes one drawn
    // interval after the beat before it, V and S (no P wave either) at their coupling
    // intervals, and B and - leave out one beat. A script with any other character is not
    // used (Rhythm() tells); RhythmScript.h parses scripts and names common ones.
    std::string rhythm{};
    // Asystole from this time on, in seconds: no wave begins at or after it (a beat begun
    // before it ends as usual); noise, hum and wander go on. With dAsystoleEndSeconds the heart
    // beats again from then on, the sinus node having kept time throughout.
    std::optional<double> dAsystoleSeconds{};
    std::optional<double> dAsystoleEndSeconds{};
    // Steps of the mean rate over time, by their times; dRateBpm (or the animal's rate) holds
    // before the first. A step changes the rate at once: each letter takes its interval from
    // the rate in force at the QRS time of the letter before it (where its QRS would have been
    // for a blocked P wave or a pause). Rates are kept within 10 to 600 like dRateBpm; a step
    // whose time or rate is not finite, or whose rate is not above 0, is not used. Left to
    // itself, the QT follows the intervals of the new rate.
    std::vector<EcgRateStep> rateSteps{};
};

// What a beat with a QRS complex came from.
enum class EcgBeatKind {
    Sinus,            // the sinus node (in atrial fibrillation, a conducted beat)
    Supraventricular, // a supraventricular premature beat
    Ventricular,      // a ventricular premature beat
};

// Where the waves of one beat begin and end, in seconds from the first instant (instant k lies
// at k / 300 s). The beat's fiducial point is its QRS onset. Each wave is zero outside its own
// span and non-zero inside it (in a lead that does not see it side-on).
struct EcgBeatTruth {
    std::optional<double> dPOn, dPOff; // none in atrial fibrillation or a ventricular beat
    double dQrsOn;
    // The middle of the R wave, its peak in every lead that sees it upright; in a ventricular
    // beat the peak of its main deflection.
    double dRPeak;
    double dQrsOff;
    double dTOn; // the end of the ST segment
    double dTEnd;
    EcgBeatKind kind = EcgBeatKind::Sinus;
};

// A P wave that was not conducted: no QRS follows it.
struct EcgPWaveTruth {
    double dPOn, dPOff; // seconds, as in EcgBeatTruth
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
    // (the first of them may lie before instant 0); at most those among the last kBeatHistory
    // beats and blocked P waves. Only beats with a QRS complex: the P waves that were not
    // conducted are in BlockedPWaves(), and a consumer walking both in time order merges them
    // by their P onsets (a blocked P wave lies between the QRS onsets of its neighbours).
    std::vector<EcgBeatTruth> Beats() const;
    // The P waves not conducted (B in the script) that began at or before the last instant
    // produced, oldest first; from the same history as Beats().
    std::vector<EcgPWaveTruth> BlockedPWaves() const;

    // The rhythm script in use: the options' own, or empty where it was not a script.
    const std::string& Rhythm() const { return m_options.rhythm; }
    // The letters of a rhythm script, and whether `script` holds only them.
    static constexpr std::string_view kRhythmLetters = "NSVB-";
    static bool IsRhythmScript(std::string_view script);

    // Limb lead `lead` (0 I .. 5 aVF) from integer I and II, halving toward zero, as the
    // program derives it from a 12-lead frame. Not clamped.
    static int DeriveLimbLead(int lead, int nI, int nII);

  private:
    struct Vec3 {
        double x, y, z;
    };
    // What one letter of the script makes; pauses are not kept.
    enum class Slot : quint8 { Sinus, Supraventricular, Ventricular, Blocked, Pause };
    struct Beat {
        double dQrsOn; // seconds; of a blocked P wave, where its QRS would have been
        double dScale; // amplitude factor of this beat
        double dQt;    // seconds
        Slot slot = Slot::Sinus;
    };
    struct WaveTimes {
        double pOn, pOff, qrsOn, qEnd, rEnd, qrsOff, tOn, tPeak, tEnd;
    };

    static double Uniform(quint64& state);  // in [0, 1)
    static double Gaussian(quint64& state); // standard normal
    const Beat& BeatAt(qint64 n) const { return m_beats[size_t(n % kBeatHistory)]; }
    bool HasP(const Beat& b) const;
    WaveTimes TimesOf(const Beat& b) const;
    double FirstOnset(const Beat& b) const;
    // Whether a wave beginning at `t` falls in the asystole.
    bool InAsystole(double t) const;
    double LastEnd(const Beat& b) const;
    EcgBeatTruth Truth(const Beat& b) const;
    double MeanRrAt(double t) const;
    Slot NextSlot();
    void MakeSlot();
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
    // m_nFirstLive on may still reach the current instant.
    std::vector<Beat> m_beats;
    qint64 m_nBeatsMade = 0;
    qint64 m_nFirstLive = 0;
    // The script's progress: letters played, the QRS time of the last one (where its QRS
    // would have been for a blocked P wave or a pause) and the sinus node's last firing.
    // Letters are played until one comes whose waves would begin after the current instant.
    qint64 m_nSlots = 0;
    double m_dSlotQrs = 0.0;
    double m_dSinusQrs = 0.0;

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
