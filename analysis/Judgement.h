#pragma once

#include "EcgValues.h"
#include "SpeciesReference.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// Measured values judged against the species' resting ranges, and the enlargement and conduction
// criteria they meet. The screen panel, the printed page and the command-line tool all show
// what these functions give.
//
// A value is judged as it is shown: rounded to whole bpm, degrees and milliseconds and to
// 0.01 mV, halves away from zero (0.405 mV shows as 0.41 mV). A value equal to a range's end
// lies inside, so 40.4 ms, shown as "40 ms", is within "≤ 40 ms" and 40.5 ms ("41 ms") is not:
// the screen never marks a value that reads as the limit.

enum class Measure {
    HeartRate,
    Rr,
    Axis,
    PDuration,
    Pr,
    Qrs,
    Qt,
    Qtc,
    PAmplitude,
    QAmplitude,
    RAmplitude,
    SAmplitude,
    St,
    TAmplitude,
};
constexpr int kMeasureCount = 14;

struct MeasureInfo {
    Measure measure;
    const char* key;  // stable key of machine-readable output
    const char* name; // for people
    const char* unit; // UTF-8
    int nDecimals;    // as shown and judged
    bool bSigned;     // shown with "+" above zero
};

constexpr std::array<MeasureInfo, kMeasureCount> kMeasures = {{
    {Measure::HeartRate, "heart_rate_bpm", "Heart rate", "bpm", 0, false},
    {Measure::Rr, "rr_ms", "RR interval", "ms", 0, false},
    {Measure::Axis, "axis_deg", "Axis", "°", 0, true},
    {Measure::PDuration, "p_ms", "P duration", "ms", 0, false},
    {Measure::Pr, "pr_ms", "PR interval", "ms", 0, false},
    {Measure::Qrs, "qrs_ms", "QRS duration", "ms", 0, false},
    {Measure::Qt, "qt_ms", "QT interval", "ms", 0, false},
    {Measure::Qtc, "qtc_ms", "QTc", "ms", 0, false},
    {Measure::PAmplitude, "p_mv", "P amplitude", "mV", 2, false},
    {Measure::QAmplitude, "q_mv", "Q depth", "mV", 2, false},
    {Measure::RAmplitude, "r_mv", "R amplitude", "mV", 2, false},
    {Measure::SAmplitude, "s_mv", "S depth", "mV", 2, false},
    {Measure::St, "st_mv", "ST level", "mV", 2, true},
    {Measure::TAmplitude, "t_mv", "T amplitude", "mV", 2, false},
}};

constexpr bool MeasuresInOrder() {
    for (std::size_t i = 0; i < kMeasures.size(); ++i)
        if (kMeasures[i].measure != Measure(i))
            return false;
    return true;
}
static_assert(MeasuresInOrder(), "kMeasures is indexed by Measure");

constexpr const MeasureInfo& InfoOf(Measure m) {
    return kMeasures[std::size_t(m)];
}

enum class FlagState { Low, High };

// A value outside its range. `value` is the value as shown; `low` and `high` are the range's
// ends (for a dog's T, ±25 % of the R shown).
struct Flag {
    Measure measure;
    double value;
    std::optional<double> low, high;
    FlagState state;
};

struct Judgement {
    // QT corrected for the heart rate, and the correction's name with its formula; both empty
    // for a species without an accepted correction, the value also without QT or RR.
    std::optional<double> qtcMs;
    QString qtcFormula;
    // The values outside their ranges, in the order of Measure.
    std::vector<Flag> flags;
    // "Left atrial enlargement: criteria met (P 48 ms)": atrial enlargement left and right,
    // ventricular enlargement left and right, bundle branch block, in that order.
    QStringList criteria;
};

// Judges `values` for an animal of `species` and `weightKg` (none: not known). Amplitudes are
// judged in values.nJudgedLead; criteria that read a particular lead are passed over when that
// lead's value was not measured.
Judgement JudgeValues(const EcgValues& values, Species species, std::optional<double> weightKg);

// The value a measure is judged by: the amplitudes of the judged lead, and the QTc of
// `judgement`.
std::optional<double> ValueOf(const EcgValues& values, const Judgement& judgement, Measure m);
// The flag of a measure, or null when it is within its range or has none.
const Flag* FlagOf(const Judgement& judgement, Measure m);

// How values are written for people: "48 ms", "0.42 mV", "128 bpm", "+62°", "+0.10 mV" for ST,
// and "—" for none.
QString ValueText(Measure m, std::optional<double> value);
// The species' range: "≤ 40 ms", "60–130 ms", "−0.20 to +0.15 mV", "±0.10 mV",
// "+40° to +100°", "≤ 25 % of R"; empty where it has none.
QString RangeText(Measure m, Species species, std::optional<double> weightKg);
// The mark beside a value outside its range, readable without colour: "↑" high, "↓" low.
QString FlagMark(FlagState state);
// The mark of a measure in `judgement`; empty when it is not flagged.
QString FlagMark(const Judgement& judgement, Measure m);
