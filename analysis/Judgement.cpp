/*
 * Judges measured values against a species' reference table and renders values, ranges and flags
 * as text. Every comparison works on the value as shown: Steps rounds it to a whole count of its
 * last displayed digit, so a value that displays as the limit is not beyond it. JudgeValues
 * computes QTc for species that use Van de Water, flags each measure outside the limits LimitsOf
 * gives, then lists enlargement and bundle-branch-block criteria through CriteriaMet. ValueOf
 * picks any measure out of the values or the judgement, taking amplitudes from the judged lead.
 */
#include "Judgement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kLeadIII = 2;
static_assert(std::string_view(kLeadNames[kLeadIII]) == "III");

// Van de Water: QTc = QT - 0.087 (RR - 1000), in milliseconds.
constexpr double kVanDeWaterSlope = 0.087;
// QT 400 ms at RR 1500 ms gives 400 − 0.087 × 500 = 356.5 ms; at RR 600 ms it gives 434.8 ms.
constexpr double kVanDeWaterRrMs = 1000.0;

// Zero or negative `n` gives 1.
long long PowerOfTen(int n) {
    long long p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A value as shown, counted in its last digit (1 ms, 0.01 mV), halves away from zero. The
// nudge rounds a decimal half held a hair below it (0.405 is 0.40499999... as a double) up, as
// on paper. None for no value or one no text could show.
std::optional<long long> Steps(Measure m, std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // With two decimals, 0.405 becomes 40.4999…, the nudge lifts it past 40.5, and llround gives
    // 41 (0.41). −0.405 gives −41, since the nudge takes q's sign; zero stays 0.
    const double q = *value * double(PowerOfTen(InfoOf(m).nDecimals));
    // Anything larger counts as unshowable, which keeps llround within the range of long long.
    if (std::abs(q) > 1e15)
        return std::nullopt;
    return std::llround(q + std::copysign(1e-9, q));
}

// This inverts Steps: 41 steps with two decimals is 0.41.
double ShownValue(Measure m, long long steps) {
    return double(steps) / double(PowerOfTen(InfoOf(m).nDecimals));
}

// "48", "0.42", "−0.05"; "+" above zero where asked. Zero has no sign.
QString NumberText(Measure m, long long steps, bool bPlus) {
    // Steps −5 with two decimals: a = 5, so the whole part is 0 and the fraction is padded to
    // "05", giving "−0.05" with the minus sign character. 4200 steps gives "42.00".
    const int nDecimals = InfoOf(m).nDecimals;
    const long long scale = PowerOfTen(nDecimals);
    const long long a = std::llabs(steps);
    QString text = nDecimals == 0 ? QString::number(a)
                                  : QStringLiteral("%1.%2").arg(a / scale).arg(
                                        a % scale, nDecimals, 10, QLatin1Char('0'));
    if (steps < 0)
        text.prepend(QStringLiteral("−"));
    else if (bPlus && steps > 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

// Degrees follow the number; other units stand apart from it.
bool UnitJoins(Measure m) {
    // The unit string is compared with the degree sign.
    return std::string_view(InfoOf(m).unit) == "°";
}

QString WithUnit(Measure m, const QString& number) {
    const QString unit = QString::fromUtf8(InfoOf(m).unit);
    return UnitJoins(m) ? number + unit : number + QLatin1Char(' ') + unit;
}

// A low end above the high one stands for "no range" in the table's integer rate and axis fields.
ReferenceRange IntRange(int nLo, int nHi) {
    if (nLo > nHi)
        return {};
    return {double(nLo), double(nHi)};
}

// The table's range of a measure; empty where it has none, and for T where it is a share of R.
ReferenceRange TableRange(const SpeciesReference& r, Measure m, std::optional<double> weightKg) {
    // QRS and R limits depend on size, chosen by weight.
    const SizeLimits& size = SizeLimitsOf(r, weightKg);
    switch (m) {
    case Measure::HeartRate:
        return IntRange(r.nRateLo, r.nRateHi);
    case Measure::Axis:
        return IntRange(r.nAxisLo, r.nAxisHi);
    case Measure::PDuration:
        return r.pMs;
    case Measure::Pr:
        return r.prMs;
    case Measure::Qrs:
        return size.qrsMs;
    case Measure::Qt:
        return r.qtMs;
    case Measure::PAmplitude:
        return r.pMv;
    case Measure::RAmplitude:
        return size.rMv;
    case Measure::St:
        return r.stMv;
    case Measure::TAmplitude:
        return r.nTPercentOfR > 0 ? ReferenceRange{} : r.tMv;
    // These measures are never flagged against a table range.
    case Measure::Rr:
    case Measure::Qtc:
    case Measure::QAmplitude:
    case Measure::SAmplitude:
        break;
    }
    return {};
}

// A range's ends as the flag gives them, and in hundredths of a shown step for judging, which
// keeps a share of R exact.
struct Limits {
    // `low`/`high` are the table's ends as stored; `lo`/`hi` are shown steps times 100, the scale
    // JudgeValues compares on.
    std::optional<double> low, high;
    std::optional<long long> lo, hi;
};

Limits LimitsOf(const EcgValues& values, const Judgement& judgement, const SpeciesReference& r,
                Measure m, std::optional<double> weightKg) {
    // R 1.20 mV is 120 steps; a 25 % share gives 3000 hundredths, so the limits are ±0.30 mV. T
    // 0.31 mV (3100) is then High. A negative R is clamped to zero, and an unmeasured R leaves T
    // unjudged.
    if (m == Measure::TAmplitude && r.nTPercentOfR > 0) {
        const std::optional<long long> rSteps =
            Steps(Measure::RAmplitude, ValueOf(values, judgement, Measure::RAmplitude));
        if (!rSteps)
            return {};
        const long long share = std::max(0LL, *rSteps) * r.nTPercentOfR;
        const double shareMv = ShownValue(m, share) / 100.0;
        return {-shareMv, shareMv, -share, share};
    }
    const ReferenceRange range = TableRange(r, m, weightKg);
    Limits limits{range.lo, range.hi, Steps(m, range.lo), Steps(m, range.hi)};
    if (limits.lo)
        *limits.lo *= 100;
    if (limits.hi)
        *limits.hi *= 100;
    return limits;
}

// Whether a value, as shown, lies above `limit` (or reaches it, with bOrEqual). False when
// either is missing.
bool Beyond(Measure m, std::optional<double> value, std::optional<double> limit,
            bool bOrEqual = false) {
    // P 40.4 ms shows as 40, so against a 40 ms limit it is not beyond; `bOrEqual` would count it.
    const std::optional<long long> v = Steps(m, value);
    const std::optional<long long> l = Steps(m, limit);
    return v && l && (*v > *l || (bOrEqual && *v == *l));
}

QString LeadText(int nLead) {
    return QString::fromLatin1(kLeadNames[std::size_t(nLead)]);
}

// "P 48 ms", "R aVF 3.10 mV".
QString Finding(const QString& label, Measure m, std::optional<double> value) {
    return label + QLatin1Char(' ') + ValueText(m, value);
}

// A criterion is only listed when something met it.
void AddCriterion(QStringList& criteria, const char* name, const QStringList& findings) {
    if (!findings.isEmpty())
        criteria << QStringLiteral("%1: criteria met (%2)")
                        .arg(QLatin1String(name), findings.join(QStringLiteral(", ")));
}

QStringList CriteriaMet(const EcgValues& values, const SpeciesReference& r,
                        std::optional<double> weightKg) {
    QStringList criteria;
    // The judged lead goes through SafeLimbLead before it indexes the amplitudes.
    const int nJudged = SafeLimbLead(values.nJudgedLead);
    const LeadAmplitudes& judged = values.leads[std::size_t(nJudged)];
    auto lead = [&](int n) -> const LeadAmplitudes& { return values.leads[std::size_t(n)]; };

    QStringList found;
    if (Beyond(Measure::PDuration, values.pMs, r.pMs.hi))
        found << Finding(QStringLiteral("P"), Measure::PDuration, values.pMs);
    AddCriterion(criteria, "Left atrial enlargement", found);

    found.clear();
    if (Beyond(Measure::PAmplitude, judged.pMv, r.pMv.hi))
        found << Finding(QStringLiteral("P ") + LeadText(nJudged), Measure::PAmplitude, judged.pMv);
    AddCriterion(criteria, "Right atrial enlargement", found);

    found.clear();
    const SizeLimits& size = SizeLimitsOf(r, weightKg);
    // R is checked in each lead the table marks, against the size-dependent upper limit, and also
    // against a separate lead-I limit.
    for (int n = 0; n < kLimbLeadCount; ++n)
        if (r.lveRLeads[std::size_t(n)] && Beyond(Measure::RAmplitude, lead(n).rMv, size.rMv.hi))
            found << Finding(QStringLiteral("R ") + LeadText(n), Measure::RAmplitude, lead(n).rMv);
    if (Beyond(Measure::RAmplitude, lead(kLeadI).rMv, r.lveRLeadIMv))
        found << Finding(QStringLiteral("R I"), Measure::RAmplitude, lead(kLeadI).rMv);
    if (Beyond(Measure::Qrs, values.qrsMs, r.lveQrsMs))
        found << Finding(QStringLiteral("QRS"), Measure::Qrs, values.qrsMs);
    AddCriterion(criteria, "Left ventricular enlargement", found);

    found.clear();
    // Starts true, so a table with no S thresholds does not block the all-leads rule.
    bool bEverySDeep = true;
    for (int n = 0; n < kLimbLeadCount; ++n) {
        const std::optional<double> depth = r.rveSOverMv[std::size_t(n)];
        if (!depth)
            continue;
        if (Beyond(Measure::SAmplitude, lead(n).sMv, depth))
            found << Finding(QStringLiteral("S ") + LeadText(n), Measure::SAmplitude, lead(n).sMv);
        else
            bEverySDeep = false;
    }
    // This clears only the S findings; the axis, added below, can still meet the criterion alone.
    if (r.bRveSAllLeads && !bEverySDeep)
        found.clear();
    // The axis only counts where the table has a valid range.
    if (r.nAxisLo <= r.nAxisHi && Beyond(Measure::Axis, values.axisDeg, double(r.nAxisHi)))
        found << Finding(QStringLiteral("axis"), Measure::Axis, values.axisDeg);
    AddCriterion(criteria, "Right ventricular enlargement", found);

    found.clear();
    // A bundle branch block is met at the threshold itself, not only above it.
    if (Beyond(Measure::Qrs, values.qrsMs, r.bbbQrsMs, true))
        found << Finding(QStringLiteral("QRS"), Measure::Qrs, values.qrsMs);
    AddCriterion(criteria, "Bundle branch block", found);
    return criteria;
}

} // namespace

Judgement JudgeValues(const EcgValues& values, Species species, std::optional<double> weightKg) {
    const SpeciesReference& r = ReferenceOf(species);
    Judgement judgement;
    // For other species QTc stays empty and is neither judged nor shown.
    if (r.bQtcVanDeWater) {
        judgement.qtcFormula = QStringLiteral("Van de Water: QTc = QT − 0.087 × (RR − 1000)");
        if (values.qtMs && values.rrMs)
            judgement.qtcMs = *values.qtMs - kVanDeWaterSlope * (*values.rrMs - kVanDeWaterRrMs);
    }
    for (const MeasureInfo& info : kMeasures) {
        const Measure m = info.measure;
        const std::optional<long long> shown = Steps(m, ValueOf(values, judgement, m));
        if (!shown)
            continue;
        const Limits limits = LimitsOf(values, judgement, r, m, weightKg);
        // Both sides are in hundredths of a step. Low is tested first, and the flag carries the
        // shown value, not the raw one.
        const long long v = *shown * 100;
        if (limits.lo && v < *limits.lo)
            judgement.flags.push_back(
                {m, ShownValue(m, *shown), limits.low, limits.high, FlagState::Low});
        else if (limits.hi && v > *limits.hi)
            judgement.flags.push_back(
                {m, ShownValue(m, *shown), limits.low, limits.high, FlagState::High});
    }
    judgement.criteria = CriteriaMet(values, r, weightKg);
    return judgement;
}

std::optional<double> ValueOf(const EcgValues& values, const Judgement& judgement, Measure m) {
    const LeadAmplitudes& a = values.leads[std::size_t(SafeLimbLead(values.nJudgedLead))];
    switch (m) {
    case Measure::HeartRate:
        return values.rateBpm;
    case Measure::Rr:
        return values.rrMs;
    case Measure::Axis:
        return values.axisDeg;
    case Measure::PDuration:
        return values.pMs;
    case Measure::Pr:
        return values.prMs;
    case Measure::Qrs:
        return values.qrsMs;
    case Measure::Qt:
        return values.qtMs;
    case Measure::Qtc:
        return judgement.qtcMs;
    case Measure::PAmplitude:
        return a.pMv;
    case Measure::QAmplitude:
        return a.qMv;
    case Measure::RAmplitude:
        return a.rMv;
    case Measure::SAmplitude:
        return a.sMv;
    case Measure::St:
        return a.stMv;
    case Measure::TAmplitude:
        return a.tMv;
    }
    // Reached only for a value outside the listed measures.
    return std::nullopt;
}

// Returns the first flag for `m`, or null when it is not flagged; the pointer is into
// `judgement.flags`.
const Flag* FlagOf(const Judgement& judgement, Measure m) {
    for (const Flag& f : judgement.flags)
        if (f.measure == m)
            return &f;
    return nullptr;
}

// An unshowable or missing value is rendered as an em dash.
QString ValueText(Measure m, std::optional<double> value) {
    const std::optional<long long> steps = Steps(m, value);
    if (!steps)
        return QStringLiteral("—");
    return WithUnit(m, NumberText(m, *steps, InfoOf(m).bSigned));
}

QString RangeText(Measure m, Species species, std::optional<double> weightKg) {
    const SpeciesReference& r = ReferenceOf(species);
    if (m == Measure::TAmplitude && r.nTPercentOfR > 0)
        return QStringLiteral("≤ %1 % of R").arg(r.nTPercentOfR);
    const ReferenceRange range = TableRange(r, m, weightKg);
    const std::optional<long long> lo = Steps(m, range.lo);
    const std::optional<long long> hi = Steps(m, range.hi);
    const bool bPlus = InfoOf(m).bSigned;
    if (lo && hi) {
        // A symmetric range such as −0.15 to 0.15 prints as "±0.15". An unsigned range with no
        // negative end prints as "lo–hi"; signed ends print with "+".
        if (*lo == -*hi && *hi > 0)
            return WithUnit(m, QStringLiteral("±") + NumberText(m, *hi, false));
        if (!bPlus && *lo >= 0)
            return WithUnit(m, NumberText(m, *lo, false) + QStringLiteral("–") +
                                   NumberText(m, *hi, false));
        // "+40° to +100°", "−0.20 to +0.15 mV".
        if (UnitJoins(m))
            return WithUnit(m, NumberText(m, *lo, true)) + QStringLiteral(" to ") +
                   WithUnit(m, NumberText(m, *hi, true));
        return WithUnit(m, NumberText(m, *lo, true) + QStringLiteral(" to ") +
                               NumberText(m, *hi, true));
    }
    // A range with only one end becomes "≤" or "≥", and no range gives an empty string.
    if (hi)
        return QStringLiteral("≤ ") + WithUnit(m, NumberText(m, *hi, bPlus));
    if (lo)
        return QStringLiteral("≥ ") + WithUnit(m, NumberText(m, *lo, bPlus));
    return QString();
}

QString FlagMark(FlagState state) {
    // Every state other than High gets the down arrow.
    return state == FlagState::High ? QStringLiteral("↑") : QStringLiteral("↓");
}

QString FlagMark(const Judgement& judgement, Measure m) {
    const Flag* f = FlagOf(judgement, m);
    // An unflagged measure gets an empty mark.
    return f ? FlagMark(f->state) : QString();
}
