/*
 * Tests JudgeValues, which takes measured EcgValues, a Species and an optional weight in kg. It
 * returns a flag for each value outside that species' range, the enlargement and block criteria
 * that were met with the values that met them, and a dog's QTc. It also tests the texts ValueText,
 * RangeText and FlagMark give for values, ranges and flags. Most cases start from NormalDog or
 * NormalCat, where every value is in range, change one value through Set, and check which single
 * flag or criterion appears. Values are judged as they are shown, rounded to whole ms or 0.01 mV
 * with halves away from zero, so the boundary cases sit on half-steps of the shown unit.
 */
#include "Judgement.h"
#include "Measurements.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Index of lead III in EcgValues::leads, used alongside kLeadI, kLeadII and kLeadaVF.
constexpr int kLeadIII = 2;
// An empty weight. The cases below expect a dog of unknown weight to get the limits of dogs of 20
// kg and over.
constexpr std::optional<double> kNoWeight;

using State = std::optional<FlagState>;
// nullopt stands for "no flag", so one State field can say whether a case is in range and, if not,
// in which direction.
constexpr State kIn = std::nullopt;
constexpr State kLow = FlagState::Low;
constexpr State kHigh = FlagState::High;

// A resting dog of any size, every value inside its ranges, all six limb leads measured.
EcgValues NormalDog() {
    // Every value sits inside the dog ranges of both size bands, so one NormalDog serves for 8, 30
    // kg and unknown weight.
    EcgValues v;
    v.rateBpm = 120.0;
    v.rrMs = 500.0;
    v.axisDeg = 60.0;
    v.pMs = 35.0;
    v.prMs = 100.0;
    v.qrsMs = 45.0;
    v.qtMs = 200.0;
    // The same amplitudes in every lead keep leads I, II and aVF, which the criteria read, inside
    // their limits. The test therefore gets the same result whichever lead is judged.
    for (LeadAmplitudes& a : v.leads)
        a = {.pMv = 0.2, .qMv = 0.1, .rMv = 1.2, .sMv = 0.02, .stMv = 0.0, .tMv = 0.2};
    v.bTwelveLead = true;
    return v;
}

EcgValues NormalCat() {
    EcgValues v;
    v.rateBpm = 180.0;
    v.rrMs = 333.0;
    v.axisDeg = 80.0;
    v.pMs = 30.0;
    v.prMs = 70.0;
    v.qrsMs = 35.0;
    v.qtMs = 150.0;
    for (LeadAmplitudes& a : v.leads)
        a = {.pMv = 0.1, .qMv = 0.05, .rMv = 0.5, .sMv = 0.0, .stMv = 0.0, .tMv = 0.15};
    v.bTwelveLead = true;
    return v;
}

// A monitoring recording holds only its lead's amplitudes.
EcgValues Monitoring(EcgValues v, int nLead) {
    // Copies the chosen lead's amplitudes before clearing the array, then puts them back. All
    // other leads are left as default LeadAmplitudes, which ALeadNotMeasuredIsPassedOver treats as
    // not measured.
    const LeadAmplitudes kept = v.leads[std::size_t(nLead)];
    v.leads = {};
    v.leads[std::size_t(nLead)] = kept;
    v.bTwelveLead = false;
    v.nJudgedLead = nLead;
    // A monitoring recording is given no axis, so no axis flag or axis criterion can be raised
    // from it.
    v.axisDeg.reset();
    return v;
}

// Sets a measured value; an amplitude in nLead, or in the judged lead for -1.
void Set(EcgValues& v, Measure m, double x, int nLead = -1) {
    // With nLead = -1 this picks v.nJudgedLead. In NormalDog that is left at its default, which
    // AmplitudesAreJudgedInTheJudgedLead shows to be lead II. The reference is taken even for
    // measures that are not amplitudes, but only amplitude cases write through it.
    LeadAmplitudes& a = v.leads[std::size_t(nLead < 0 ? v.nJudgedLead : nLead)];
    switch (m) {
    case Measure::HeartRate:
        v.rateBpm = x;
        break;
    case Measure::Rr:
        v.rrMs = x;
        break;
    case Measure::Axis:
        v.axisDeg = x;
        break;
    case Measure::PDuration:
        v.pMs = x;
        break;
    case Measure::Pr:
        v.prMs = x;
        break;
    case Measure::Qrs:
        v.qrsMs = x;
        break;
    case Measure::Qt:
        v.qtMs = x;
        break;
    case Measure::PAmplitude:
        a.pMv = x;
        break;
    case Measure::QAmplitude:
        a.qMv = x;
        break;
    case Measure::RAmplitude:
        a.rMv = x;
        break;
    case Measure::SAmplitude:
        a.sMv = x;
        break;
    case Measure::St:
        a.stMv = x;
        break;
    case Measure::TAmplitude:
        a.tMv = x;
        break;
    // QTc has no field of its own; JudgeValues derives it from qtMs and rrMs, so a case setting it
    // is a mistake in the test table.
    case Measure::Qtc:
        FAIL() << "QTc is worked out, not measured";
        break;
    }
}

TEST(Judgement, NormalValuesRaiseNoFlagAndMeetNoCriteria) {
    for (std::optional<double> kg :
         {std::optional<double>(8.0), std::optional<double>(35.0), kNoWeight}) {
        // 8 kg and 35 kg fall on either side of the 20 kg band, and kNoWeight covers the unknown
        // case.
        const Judgement dog = JudgeValues(NormalDog(), Species::Dog, kg);
        EXPECT_TRUE(dog.flags.empty()) << dog.flags.size();
        EXPECT_TRUE(dog.criteria.isEmpty()) << dog.criteria.join(QLatin1Char('|')).toStdString();
    }
    const Judgement cat = JudgeValues(NormalCat(), Species::Cat, 4.0);
    EXPECT_TRUE(cat.flags.empty());
    EXPECT_TRUE(cat.criteria.isEmpty());
}

// Each limit just inside and just outside, one value changed from a normal animal's. Values are
// judged as shown (whole ms, 0.01 mV, halves away from zero), and the limit itself is inside.
TEST(Judgement, ThresholdsOfEachSpeciesAndSize) {
    struct Case {
        Species species;
        std::optional<double> kg;
        Measure measure;
        double value;
        State expected;
    };
    // Worked rounding: 40.49 ms shows as 40 and is in, while 40.5 shows as 41 and is high. 0.404
    // mV shows as 0.40 and 0.405 as 0.41. −0.205 rounds away from zero to −0.21 and is low against
    // −0.20.
    const Case cases[] = {
        // Dog, any size.
        {Species::Dog, 8.0, Measure::PDuration, 40.0, kIn},
        {Species::Dog, 8.0, Measure::PDuration, 40.1, kIn}, // shown as 40 ms
        {Species::Dog, 8.0, Measure::PDuration, 40.49, kIn},
        {Species::Dog, 8.0, Measure::PDuration, 40.5, kHigh}, // shown as 41 ms
        {Species::Dog, 30.0, Measure::PAmplitude, 0.40, kIn},
        {Species::Dog, 30.0, Measure::PAmplitude, 0.404, kIn},
        {Species::Dog, 30.0, Measure::PAmplitude, 0.405, kHigh}, // 0.41 mV, as on paper
        {Species::Dog, 30.0, Measure::PAmplitude, 0.41, kHigh},
        {Species::Dog, kNoWeight, Measure::Pr, 60.0, kIn},
        {Species::Dog, kNoWeight, Measure::Pr, 59.5, kIn}, // 60 ms
        {Species::Dog, kNoWeight, Measure::Pr, 59.4, kLow},
        {Species::Dog, kNoWeight, Measure::Pr, 130.4, kIn},
        {Species::Dog, kNoWeight, Measure::Pr, 130.5, kHigh},
        {Species::Dog, 30.0, Measure::Qt, 150.0, kIn},
        {Species::Dog, 30.0, Measure::Qt, 149.4, kLow},
        {Species::Dog, 30.0, Measure::Qt, 250.0, kIn},
        {Species::Dog, 30.0, Measure::Qt, 250.5, kHigh},
        {Species::Dog, 30.0, Measure::St, -0.20, kIn},
        {Species::Dog, 30.0, Measure::St, -0.204, kIn},
        {Species::Dog, 30.0, Measure::St, -0.205, kLow},
        {Species::Dog, 30.0, Measure::St, 0.15, kIn},
        {Species::Dog, 30.0, Measure::St, 0.154, kIn},
        {Species::Dog, 30.0, Measure::St, 0.16, kHigh},
        {Species::Dog, 30.0, Measure::HeartRate, 160.4, kIn},
        {Species::Dog, 30.0, Measure::HeartRate, 160.5, kHigh},
        {Species::Dog, 30.0, Measure::HeartRate, 59.4, kLow},
        {Species::Dog, 30.0, Measure::Axis, 39.5, kIn},
        {Species::Dog, 30.0, Measure::Axis, 39.4, kLow},
        {Species::Dog, 30.0, Measure::Axis, 100.4, kIn},
        {Species::Dog, 30.0, Measure::Axis, 100.5, kHigh},
        // Dog under 20 kg: QRS 50 ms, R 2.5 mV.
        {Species::Dog, 19.9, Measure::Qrs, 50.4, kIn},
        {Species::Dog, 19.9, Measure::Qrs, 50.5, kHigh},
        {Species::Dog, 8.0, Measure::RAmplitude, 2.50, kIn},
        {Species::Dog, 8.0, Measure::RAmplitude, 2.51, kHigh},
        // From 20 kg, and of unknown weight: QRS 60 ms, R 3.0 mV.
        {Species::Dog, 20.0, Measure::Qrs, 60.4, kIn},
        {Species::Dog, 20.0, Measure::Qrs, 60.5, kHigh},
        {Species::Dog, kNoWeight, Measure::Qrs, 60.0, kIn},
        {Species::Dog, kNoWeight, Measure::Qrs, 61.0, kHigh},
        {Species::Dog, 20.0, Measure::RAmplitude, 2.80, kIn},
        {Species::Dog, 30.0, Measure::RAmplitude, 3.004, kIn},
        {Species::Dog, 30.0, Measure::RAmplitude, 3.006, kHigh},
        {Species::Dog, kNoWeight, Measure::RAmplitude, 3.00, kIn},
        {Species::Dog, kNoWeight, Measure::RAmplitude, 3.01, kHigh},
        // Dog T against the R of 1.20 mV: at most 0.30 mV either way.
        {Species::Dog, 30.0, Measure::TAmplitude, 0.30, kIn},
        {Species::Dog, 30.0, Measure::TAmplitude, 0.31, kHigh},
        {Species::Dog, 30.0, Measure::TAmplitude, -0.30, kIn},
        {Species::Dog, 30.0, Measure::TAmplitude, -0.31, kLow},
        // Cat.
        {Species::Cat, 4.0, Measure::PDuration, 40.4, kIn},
        {Species::Cat, 4.0, Measure::PDuration, 40.5, kHigh},
        {Species::Cat, 4.0, Measure::PAmplitude, 0.20, kIn},
        {Species::Cat, 4.0, Measure::PAmplitude, 0.21, kHigh},
        {Species::Cat, 4.0, Measure::Pr, 50.0, kIn},
        {Species::Cat, 4.0, Measure::Pr, 49.4, kLow},
        {Species::Cat, 4.0, Measure::Pr, 90.4, kIn},
        {Species::Cat, 4.0, Measure::Pr, 90.5, kHigh},
        {Species::Cat, kNoWeight, Measure::Qrs, 40.0, kIn},
        {Species::Cat, 2.0, Measure::Qrs, 40.5, kHigh}, // one size for every cat
        {Species::Cat, 4.0, Measure::RAmplitude, 0.90, kIn},
        {Species::Cat, 4.0, Measure::RAmplitude, 0.91, kHigh},
        {Species::Cat, 4.0, Measure::St, 0.10, kIn},
        {Species::Cat, 4.0, Measure::St, 0.11, kHigh},
        {Species::Cat, 4.0, Measure::St, -0.10, kIn},
        {Species::Cat, 4.0, Measure::St, -0.11, kLow},
        {Species::Cat, 4.0, Measure::TAmplitude, 0.30, kIn},
        {Species::Cat, 4.0, Measure::TAmplitude, 0.31, kHigh},
        {Species::Cat, 4.0, Measure::TAmplitude, -0.30, kIn},
        {Species::Cat, 4.0, Measure::TAmplitude, -0.31, kLow},
        {Species::Cat, 4.0, Measure::Qt, 120.0, kIn},
        {Species::Cat, 4.0, Measure::Qt, 119.0, kLow},
        {Species::Cat, 4.0, Measure::Qt, 180.0, kIn},
        {Species::Cat, 4.0, Measure::Qt, 181.0, kHigh},
        {Species::Cat, 4.0, Measure::HeartRate, 139.5, kIn},
        {Species::Cat, 4.0, Measure::HeartRate, 139.4, kLow},
        {Species::Cat, 4.0, Measure::Axis, 160.4, kIn},
        {Species::Cat, 4.0, Measure::Axis, -0.6, kLow},
    };
    // Only one value differs from the normal animal, so each case expects at most one flag, on
    // that measure.
    for (const Case& c : cases) {
        EcgValues v = c.species == Species::Cat ? NormalCat() : NormalDog();
        Set(v, c.measure, c.value);
        const Judgement j = JudgeValues(v, c.species, c.kg);
        SCOPED_TRACE(testing::Message() << InfoOf(c.measure).key << " " << c.value << " weight "
                                        << c.kg.value_or(-1) << " species " << int(c.species));
        if (!c.expected) {
            // The streamed message reads front() only when the assertion fails, which is when
            // flags is not empty.
            EXPECT_TRUE(j.flags.empty()) << InfoOf(j.flags.front().measure).key;
            continue;
        }
        // ASSERT stops this case before flags[0] is read if the count is wrong.
        ASSERT_EQ(j.flags.size(), 1u);
        EXPECT_EQ(j.flags[0].measure, c.measure);
        EXPECT_EQ(j.flags[0].state, *c.expected);
    }
}

TEST(Judgement, HorsesAreJudgedOnTheirRateAloneAndOthersNotAtAll) {
    // Values far outside a dog's ranges everywhere.
    EcgValues wild = NormalDog();
    // The ranges checked here are a dog's. Horses and the other species must still raise no flag
    // for any value except a horse's rate.
    wild.pMs = 120.0;
    wild.prMs = 400.0;
    wild.qrsMs = 140.0;
    wild.qtMs = 600.0;
    wild.axisDeg = -120.0;
    for (LeadAmplitudes& a : wild.leads)
        a = {.pMv = 0.9, .qMv = 1.0, .rMv = 5.0, .sMv = 2.0, .stMv = -0.8, .tMv = 2.5};
    struct Case {
        Species species;
        double rate;
        State expected;
    };
    // Horse rate limits are 28–44 bpm as shown: 27.4 shows as 27 and is low, 27.5 shows as 28 and
    // is in, and 44.5 shows as 45 and is high. Species(42), outside the named values, is expected
    // to behave like Other.
    const Case cases[] = {
        {Species::Horse, 36.0, kIn},    {Species::Horse, 44.4, kIn}, {Species::Horse, 44.5, kHigh},
        {Species::Horse, 27.4, kLow},   {Species::Horse, 27.5, kIn}, {Species::Other, 300.0, kIn},
        {Species::Unknown, 300.0, kIn}, {Species(42), 300.0, kIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.species) << " at " << c.rate);
        wild.rateBpm = c.rate;
        // A 500 kg weight shows that weight plays no part for these species.
        const Judgement j = JudgeValues(wild, c.species, 500.0);
        EXPECT_TRUE(j.criteria.isEmpty());
        EXPECT_FALSE(j.qtcMs.has_value());
        if (!c.expected) {
            EXPECT_TRUE(j.flags.empty());
            continue;
        }
        ASSERT_EQ(j.flags.size(), 1u);
        EXPECT_EQ(j.flags[0].measure, Measure::HeartRate);
        EXPECT_EQ(j.flags[0].state, *c.expected);
    }
}

TEST(Judgement, FlagsCarryTheValueAsShownAndTheRangeEnds) {
    EcgValues v = NormalDog();
    v.pMs = 48.3;
    // R of 1.30 mV gives a T limit of 25 % × 1.30 = 0.325 mV. T of 0.33 exceeds it, while P 48.3
    // ms shows as 48 against ≤ 40.
    v.leads[kLeadII].rMv = 1.30; // T may reach 0.325 mV either way
    v.leads[kLeadII].tMv = 0.33;
    v.leads[kLeadII].stMv = -0.254;
    v.prMs = 55.2;
    const Judgement j = JudgeValues(v, Species::Dog, 12.0);
    // Four flags are expected in the order of the Measure enum, which puts PDuration, Pr, St and
    // TAmplitude in that order.
    ASSERT_EQ(j.flags.size(), 4u);
    // In the order of the measures.
    EXPECT_EQ(j.flags[0].measure, Measure::PDuration);
    EXPECT_EQ(j.flags[1].measure, Measure::Pr);
    EXPECT_EQ(j.flags[2].measure, Measure::St);
    EXPECT_EQ(j.flags[3].measure, Measure::TAmplitude);

    // value holds the shown number, 48.3 → 48, not the measured one.
    EXPECT_DOUBLE_EQ(j.flags[0].value, 48.0);
    // P duration has only an upper limit, so low is empty; Pr below has both ends, 60 and 130.
    EXPECT_FALSE(j.flags[0].low.has_value());
    EXPECT_EQ(j.flags[0].high, 40.0);
    EXPECT_EQ(j.flags[0].state, FlagState::High);

    EXPECT_DOUBLE_EQ(j.flags[1].value, 55.0);
    EXPECT_EQ(j.flags[1].low, 60.0);
    EXPECT_EQ(j.flags[1].high, 130.0);
    EXPECT_EQ(j.flags[1].state, FlagState::Low);

    // −0.254 mV shows as −0.25, which is below −0.20 and so is flagged Low.
    EXPECT_DOUBLE_EQ(j.flags[2].value, -0.25);
    EXPECT_EQ(j.flags[2].low, -0.2);
    EXPECT_EQ(j.flags[2].high, 0.15);
    EXPECT_EQ(j.flags[2].state, FlagState::Low);

    EXPECT_DOUBLE_EQ(j.flags[3].value, 0.33);
    ASSERT_TRUE(j.flags[3].low && j.flags[3].high);
    // The T limits are worked out from R at judgement time, ±0.325 here, rather than taken from a
    // table.
    EXPECT_DOUBLE_EQ(*j.flags[3].low, -0.325);
    EXPECT_DOUBLE_EQ(*j.flags[3].high, 0.325);
    EXPECT_EQ(j.flags[3].state, FlagState::High);

    // FlagOf returns a pointer into j.flags, so it stays valid only as long as j does, or nullptr
    // when the measure has no flag.
    EXPECT_EQ(FlagOf(j, Measure::St), &j.flags[2]);
    EXPECT_EQ(FlagOf(j, Measure::Qt), nullptr);
    // FlagMark on a Judgement gives ↑ for High, ↓ for Low, and an empty string when the measure is
    // not flagged.
    EXPECT_EQ(FlagMark(j, Measure::PDuration), QStringLiteral("↑"));
    EXPECT_EQ(FlagMark(j, Measure::Pr), QStringLiteral("↓"));
    EXPECT_TRUE(FlagMark(j, Measure::Qt).isEmpty());
}

TEST(Judgement, DogTIsAShareOfTheRShownAndNeedsAnR) {
    struct Case {
        double r, t;
        State expected;
    };
    // R is rounded to 0.01 mV before the 25 % is taken. Both 1.004 and 0.996 show as 1.00, so both
    // give a 0.25 limit, and T 0.25 is in for each. R 0.80 gives 0.20, so T 0.21 is high.
    const Case cases[] = {
        {1.30, 0.32, kIn}, // limit 0.325
        {1.30, 0.33, kHigh}, {1.30, -0.32, kIn},  {1.30, -0.33, kLow},
        {0.80, 0.20, kIn},   {0.80, 0.21, kHigh}, {1.004, 0.25, kIn}, // R shown as 1.00
        {0.996, 0.25, kIn}, // R shown as 1.00: the same limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R " << c.r << " T " << c.t);
        EcgValues v = NormalDog();
        v.leads[kLeadII].rMv = c.r;
        v.leads[kLeadII].tMv = c.t;
        const Judgement j = JudgeValues(v, Species::Dog, 30.0);
        const Flag* f = FlagOf(j, Measure::TAmplitude);
        // A missing flag maps to kIn, so a single comparison covers both the flagged and the
        // unflagged cases.
        EXPECT_EQ(f ? State(f->state) : kIn, c.expected);
    }
    // With no R in the judged lead there is no T limit at all. Even T 2.0 mV raises no T flag.
    EcgValues noR = NormalDog();
    noR.leads[kLeadII].rMv.reset();
    noR.leads[kLeadII].tMv = 2.0;
    EXPECT_EQ(FlagOf(JudgeValues(noR, Species::Dog, 30.0), Measure::TAmplitude), nullptr);
}

TEST(Judgement, AmplitudesAreJudgedInTheJudgedLead) {
    EcgValues v = NormalDog();
    v.leads[kLeadI].pMv = 0.6; // not judged while II is
    EXPECT_TRUE(JudgeValues(v, Species::Dog, 30.0).flags.empty());
    v.nJudgedLead = kLeadI;
    const Judgement j = JudgeValues(v, Species::Dog, 30.0);
    ASSERT_EQ(j.flags.size(), 1u);
    EXPECT_EQ(j.flags[0].measure, Measure::PAmplitude);
    EXPECT_DOUBLE_EQ(j.flags[0].value, 0.6);
}

// Sweeping across the limits: a value is marked exactly when its text differs from every text
// inside the range.
TEST(Judgement, AMarkedValueNeverReadsAsTheLimit) {
    // The sweep runs from 39.00 to 42.00 ms in 0.01 steps. Every value shown as "39 ms" or "40 ms"
    // must be unflagged and every other one flagged. A value reading "40 ms" can therefore never
    // carry ↑ next to a ≤ 40 ms range.
    EcgValues v = NormalDog();
    for (int i = 3900; i <= 4200; ++i) {
        const double ms = i / 100.0;
        v.pMs = ms;
        const QString text = ValueText(Measure::PDuration, ms);
        const bool bInsideText = text == QStringLiteral("39 ms") || text == QStringLiteral("40 ms");
        EXPECT_EQ(FlagOf(JudgeValues(v, Species::Dog, 30.0), Measure::PDuration) == nullptr,
                  bInsideText)
            << ms << " " << text.toStdString();
    }
    v = NormalDog();
    // The ST sweep runs from −0.22 to −0.19 mV in 0.0001 steps. The expected texts use the Unicode
    // minus sign U+2212 that ValueText writes, not an ASCII hyphen.
    for (int i = -2200; i <= -1900; ++i) {
        const double mv = i / 10000.0;
        v.leads[kLeadII].stMv = mv;
        const QString text = ValueText(Measure::St, mv);
        const bool bInsideText =
            text == QStringLiteral("−0.20 mV") || text == QStringLiteral("−0.19 mV");
        EXPECT_EQ(FlagOf(JudgeValues(v, Species::Dog, 30.0), Measure::St) == nullptr, bInsideText)
            << mv << " " << text.toStdString();
    }
}

// For dogs only, JudgeValues gives QTc = QT − 0.087 × (RR − 1000); a short RR raises QTc and a
// long one lowers it.
TEST(Qtc, VanDeWaterForDogsOnly) {
    struct Case {
        double qt, rr, qtc;
    };
    // QTc = QT - 0.087 (RR - 1000), worked by hand.
    const Case cases[] = {
        {200.0, 500.0, 243.5},   // 200 + 0.087 * 500
        {220.0, 1250.0, 198.25}, // 220 - 0.087 * 250
        {180.0, 1000.0, 180.0},
    };
    for (const Case& c : cases) {
        EcgValues v = NormalDog();
        v.qtMs = c.qt;
        v.rrMs = c.rr;
        const Judgement j = JudgeValues(v, Species::Dog, 20.0);
        ASSERT_TRUE(j.qtcMs.has_value()) << c.qt << " " << c.rr;
        EXPECT_NEAR(*j.qtcMs, c.qtc, 1e-9) << c.qt << " " << c.rr;
        EXPECT_EQ(j.qtcFormula, QStringLiteral("Van de Water: QTc = QT − 0.087 × (RR − 1000)"));
    }
    // 243.5 rounds half away from zero to 244.
    EXPECT_EQ(ValueText(Measure::Qtc, 243.5), QStringLiteral("244 ms"));

    // Without RR no QTc can be worked out, yet the formula text is still set because the species
    // is a dog.
    EcgValues noRr = NormalDog();
    noRr.rrMs.reset();
    const Judgement dog = JudgeValues(noRr, Species::Dog, kNoWeight);
    EXPECT_FALSE(dog.qtcMs.has_value());
    EXPECT_FALSE(dog.qtcFormula.isEmpty()); // the correction is still the dog's

    // NormalCat's values are used with each species to show that none but the dog gets a QTc or a
    // formula.
    for (Species s : {Species::Cat, Species::Horse, Species::Other, Species::Unknown}) {
        const Judgement j = JudgeValues(NormalCat(), s, 4.0);
        EXPECT_FALSE(j.qtcMs.has_value()) << int(s);
        EXPECT_TRUE(j.qtcFormula.isEmpty()) << int(s);
    }
}

// Each criterion just met and just not met, one value changed from a normal animal's.
TEST(Criteria, JustMetAndJustNotMet) {
    struct Case {
        Species species;
        std::optional<double> kg;
        Measure measure;
        int nLead; // for amplitudes
        double value;
        std::vector<const char*> expected;
    };
    // Each criterion text has a %1 that JudgeValues fills with the values that met it, joined with
    // ", " as AllAtOnceInAStableOrder shows.
    const char* lae = "Left atrial enlargement: criteria met (%1)";
    const char* rae = "Right atrial enlargement: criteria met (%1)";
    const char* lve = "Left ventricular enlargement: criteria met (%1)";
    const char* rve = "Right ventricular enlargement: criteria met (%1)";
    const char* bbb = "Bundle branch block: criteria met (%1)";
    constexpr Species kDog = Species::Dog;
    constexpr Species kCat = Species::Cat;
    // With nLead -1, Set writes the amplitude into the judged lead, or sets a non-amplitude
    // measure.
    constexpr int kAll = -1;
    // The expected lists are template/argument pairs. QRS 79.5 ms shows as 80 and meets both left
    // ventricular enlargement and bundle branch block, while 79 meets only the first. For a cat
    // the split falls between 59 and 60.
    const Case cases[] = {
        {kDog, 30.0, Measure::PDuration, kAll, 40.4, {}},
        {kDog, 30.0, Measure::PDuration, kAll, 40.5, {lae, "P 41 ms"}},
        {kDog, 30.0, Measure::PAmplitude, kLeadII, 0.40, {}},
        {kDog, 30.0, Measure::PAmplitude, kLeadII, 0.41, {rae, "P II 0.41 mV"}},
        {kDog, 19.0, Measure::RAmplitude, kLeadII, 2.50, {}},
        {kDog, 19.0, Measure::RAmplitude, kLeadII, 2.51, {lve, "R II 2.51 mV"}},
        {kDog, 20.0, Measure::RAmplitude, kLeadaVF, 3.00, {}},
        {kDog, kNoWeight, Measure::RAmplitude, kLeadaVF, 3.01, {lve, "R aVF 3.01 mV"}},
        {kDog, 30.0, Measure::RAmplitude, kLeadIII, 3.5, {}}, // not a lead of the criteria
        {kDog, 30.0, Measure::RAmplitude, kLeadI, 1.50, {}},
        {kDog, 30.0, Measure::RAmplitude, kLeadI, 1.51, {lve, "R I 1.51 mV"}},
        {kDog, 10.0, Measure::Qrs, kAll, 60.0, {}}, // beyond a small dog's range all the same
        {kDog, 10.0, Measure::Qrs, kAll, 61.0, {lve, "QRS 61 ms"}},
        {kDog, 30.0, Measure::SAmplitude, kLeadI, 0.05, {}},
        {kDog, 30.0, Measure::SAmplitude, kLeadI, 0.06, {rve, "S I 0.06 mV"}},
        {kDog, 30.0, Measure::SAmplitude, kLeadII, 0.35, {}},
        {kDog, 30.0, Measure::SAmplitude, kLeadII, 0.36, {rve, "S II 0.36 mV"}},
        {kDog, 30.0, Measure::SAmplitude, kLeadaVF, 0.35, {}},
        {kDog, 30.0, Measure::SAmplitude, kLeadaVF, 0.36, {rve, "S aVF 0.36 mV"}},
        {kDog, 30.0, Measure::Axis, kAll, 100.0, {}},
        {kDog, 30.0, Measure::Axis, kAll, 101.0, {rve, "axis +101°"}},
        {kDog, 30.0, Measure::Qrs, kAll, 79.0, {lve, "QRS 79 ms"}},
        {kDog, 30.0, Measure::Qrs, kAll, 79.5, {lve, "QRS 80 ms", bbb, "QRS 80 ms"}},
        {kCat, 4.0, Measure::PDuration, kAll, 40.0, {}},
        {kCat, 4.0, Measure::PDuration, kAll, 41.0, {lae, "P 41 ms"}},
        {kCat, 4.0, Measure::PAmplitude, kLeadII, 0.20, {}},
        {kCat, 4.0, Measure::PAmplitude, kLeadII, 0.21, {rae, "P II 0.21 mV"}},
        {kCat, 4.0, Measure::RAmplitude, kLeadII, 0.90, {}},
        {kCat, 4.0, Measure::RAmplitude, kLeadII, 0.91, {lve, "R II 0.91 mV"}},
        {kCat, 4.0, Measure::RAmplitude, kLeadaVF, 1.5, {}}, // lead II only
        {kCat, 4.0, Measure::Qrs, kAll, 40.0, {}},
        {kCat, 4.0, Measure::Qrs, kAll, 41.0, {lve, "QRS 41 ms"}},
        {kCat, 4.0, Measure::SAmplitude, kLeadI, 0.5, {}}, // not in II and III
        {kCat, 4.0, Measure::Axis, kAll, 160.0, {}},
        {kCat, 4.0, Measure::Axis, kAll, 161.0, {rve, "axis +161°"}},
        {kCat, 4.0, Measure::Qrs, kAll, 59.0, {lve, "QRS 59 ms"}},
        {kCat, 4.0, Measure::Qrs, kAll, 60.0, {lve, "QRS 60 ms", bbb, "QRS 60 ms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << InfoOf(c.measure).key << " in " << c.nLead << " "
                                        << c.value << " species " << int(c.species));
        EcgValues v = c.species == kCat ? NormalCat() : NormalDog();
        Set(v, c.measure, c.value, c.nLead);
        // A criterion with a "%1" is followed by what met it.
        QStringList expected;
        // ++i inside the loop consumes the argument that follows a template, so {lve, "QRS 61 ms"}
        // becomes one expected string.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            QString text = QString::fromUtf8(c.expected[i]);
            if (text.contains(QStringLiteral("%1")))
                text = text.arg(QString::fromUtf8(c.expected[++i]));
            expected << text;
        }
        // The whole list is compared, so the order and the absence of any other criterion are
        // checked too.
        EXPECT_EQ(JudgeValues(v, c.species, c.kg).criteria, expected);
    }
}

// A cat's S waves in I, II and III make one criterion: all three, as shown, or none.
TEST(Criteria, ACatsSWavesCountOnlyTogether) {
    struct Case {
        std::optional<double> sI, sII, sIII;
        bool bMet;
    };
    // 0.004 mV shows as 0.00 and so counts as no S wave; a lead that was not measured also fails
    // the criterion.
    const Case cases[] = {
        {0.01, 0.01, 0.01, true},
        {0.3, 0.3, 0.004, false}, // III shown as 0.00 mV
        {0.3, 0.3, 0.0, false},
        {std::nullopt, 0.3, 0.3, false}, // lead I not measured
    };
    for (const Case& c : cases) {
        EcgValues v = NormalCat();
        v.leads[kLeadI].sMv = c.sI;
        v.leads[kLeadII].sMv = c.sII;
        v.leads[kLeadIII].sMv = c.sIII;
        const QStringList expected =
            c.bMet ? QStringList{QStringLiteral("Right ventricular enlargement: criteria met (S I "
                                                "0.01 mV, S II 0.01 mV, S III 0.01 mV)")}
                   : QStringList{};
        EXPECT_EQ(JudgeValues(v, Species::Cat, 4.0).criteria, expected)
            << c.sI.value_or(-1) << " " << c.sII.value_or(-1) << " " << c.sIII.value_or(-1);
    }
}

// All five criteria at once. They come in the fixed order left atrial, right atrial, left
// ventricular, right ventricular, bundle branch. Within each, the evidence comes in the order the
// criterion checks it, e.g. R II, R aVF, R I, QRS.
TEST(Criteria, AllAtOnceInAStableOrder) {
    EcgValues v = NormalDog();
    v.pMs = 48.0;
    v.qrsMs = 85.0;
    v.axisDeg = 140.0;
    v.leads[kLeadII].pMv = 0.5;
    v.leads[kLeadII].rMv = 3.2;
    v.leads[kLeadaVF].rMv = 3.1;
    v.leads[kLeadI].rMv = 1.6;
    v.leads[kLeadI].sMv = 0.2;
    v.leads[kLeadaVF].sMv = 0.4;
    // QRS 85 ms appears twice, as evidence for left ventricular enlargement and for bundle branch
    // block.
    const QStringList expected = {
        QStringLiteral("Left atrial enlargement: criteria met (P 48 ms)"),
        QStringLiteral("Right atrial enlargement: criteria met (P II 0.50 mV)"),
        QStringLiteral("Left ventricular enlargement: criteria met (R II 3.20 mV, R aVF 3.10 mV, "
                       "R I 1.60 mV, QRS 85 ms)"),
        QStringLiteral("Right ventricular enlargement: criteria met (S I 0.20 mV, S aVF 0.40 mV, "
                       "axis +140°)"),
        QStringLiteral("Bundle branch block: criteria met (QRS 85 ms)"),
    };
    EXPECT_EQ(JudgeValues(v, Species::Dog, 30.0).criteria, expected);
}

TEST(Criteria, ALeadNotMeasuredIsPassedOver) {
    // A dog monitored in lead II: R and S of leads I and aVF were not measured.
    EcgValues dog = Monitoring(NormalDog(), kLeadII);
    dog.leads[kLeadII].rMv = 2.8;
    EXPECT_EQ(
        JudgeValues(dog, Species::Dog, 12.0).criteria,
        QStringList{QStringLiteral("Left ventricular enlargement: criteria met (R II 2.80 mV)")});
    EXPECT_TRUE(JudgeValues(dog, Species::Dog, 30.0).criteria.isEmpty());

    // Monitored in lead I: its R and the judged lead's P count, lead II's do not exist.
    EcgValues inI = NormalDog();
    inI.leads[kLeadI].rMv = 1.6;
    inI.leads[kLeadI].pMv = 0.45;
    // Judged in lead I, P 0.45 > 0.40 meets right atrial enlargement as "P I", and R I 1.6 > 1.5
    // meets left ventricular enlargement.
    inI = Monitoring(inI, kLeadI);
    EXPECT_EQ(
        JudgeValues(inI, Species::Dog, 30.0).criteria,
        (QStringList{QStringLiteral("Right atrial enlargement: criteria met (P I 0.45 mV)"),
                     QStringLiteral("Left ventricular enlargement: criteria met (R I 1.60 mV)")}));
}

TEST(JudgementText, ValuesAsPeopleWriteThem) {
    struct Case {
        Measure measure;
        std::optional<double> value;
        const char* text;
    };
    // Axis and ST carry an explicit + when positive, but other amplitudes such as T do not. A
    // value that rounds to zero, like −0.004 or an axis of 0.4, is shown unsigned. Both a missing
    // value and NaN show as "—".
    const Case cases[] = {
        {Measure::HeartRate, 127.6, "128 bpm"},
        {Measure::Rr, 468.75, "469 ms"},
        {Measure::Axis, 61.5, "+62°"},
        {Measure::Axis, 0.4, "0°"},
        {Measure::Axis, -29.6, "−30°"},
        {Measure::PDuration, 48.2, "48 ms"},
        {Measure::PAmplitude, 0.42, "0.42 mV"},
        {Measure::RAmplitude, 2.5, "2.50 mV"},
        {Measure::RAmplitude, 12.345, "12.35 mV"},
        {Measure::St, 0.1, "+0.10 mV"},
        {Measure::St, -0.05, "−0.05 mV"},
        {Measure::St, -0.004, "0.00 mV"}, // no negative zero
        {Measure::TAmplitude, -0.2, "−0.20 mV"},
        {Measure::TAmplitude, 0.145, "0.15 mV"}, // a half rounds away from zero
        {Measure::TAmplitude, -0.145, "−0.15 mV"},
        {Measure::Qt, std::nullopt, "—"},
        {Measure::Qt, std::numeric_limits<double>::quiet_NaN(), "—"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueText(c.measure, c.value), QString::fromUtf8(c.text))
            << InfoOf(c.measure).key << " " << c.value.value_or(-1);
    EXPECT_EQ(FlagMark(FlagState::High), QStringLiteral("↑"));
    EXPECT_EQ(FlagMark(FlagState::Low), QStringLiteral("↓"));
}

TEST(JudgementText, RangesAsPeopleWriteThem) {
    struct Case {
        Species species;
        std::optional<double> kg;
        Measure measure;
        const char* text;
    };
    // An empty text means the species has no range for that measure. That holds for QTc, RR and S
    // here, for everything but a horse's rate, and for Other and Unknown throughout.
    const Case cases[] = {
        {Species::Dog, 30.0, Measure::HeartRate, "60–160 bpm"},
        {Species::Dog, 30.0, Measure::Axis, "+40° to +100°"},
        {Species::Dog, 30.0, Measure::PDuration, "≤ 40 ms"},
        {Species::Dog, 30.0, Measure::PAmplitude, "≤ 0.40 mV"},
        {Species::Dog, 30.0, Measure::Pr, "60–130 ms"},
        {Species::Dog, 12.0, Measure::Qrs, "≤ 50 ms"},
        {Species::Dog, 20.0, Measure::Qrs, "≤ 60 ms"},
        {Species::Dog, kNoWeight, Measure::Qrs, "≤ 60 ms"},
        {Species::Dog, 12.0, Measure::RAmplitude, "≤ 2.50 mV"},
        {Species::Dog, kNoWeight, Measure::RAmplitude, "≤ 3.00 mV"},
        {Species::Dog, 30.0, Measure::St, "−0.20 to +0.15 mV"},
        {Species::Dog, 30.0, Measure::TAmplitude, "≤ 25 % of R"},
        {Species::Dog, 30.0, Measure::Qt, "150–250 ms"},
        {Species::Dog, 30.0, Measure::Qtc, ""},
        {Species::Dog, 30.0, Measure::Rr, ""},
        {Species::Dog, 30.0, Measure::SAmplitude, ""},
        {Species::Cat, 4.0, Measure::Axis, "0° to +160°"},
        {Species::Cat, 4.0, Measure::PAmplitude, "≤ 0.20 mV"},
        {Species::Cat, 4.0, Measure::Pr, "50–90 ms"},
        {Species::Cat, 4.0, Measure::Qrs, "≤ 40 ms"},
        {Species::Cat, 4.0, Measure::RAmplitude, "≤ 0.90 mV"},
        {Species::Cat, 4.0, Measure::St, "±0.10 mV"},
        {Species::Cat, 4.0, Measure::TAmplitude, "±0.30 mV"},
        {Species::Cat, 4.0, Measure::Qt, "120–180 ms"},
        {Species::Horse, 450.0, Measure::HeartRate, "28–44 bpm"},
        {Species::Horse, 450.0, Measure::Axis, ""},
        {Species::Horse, 450.0, Measure::Pr, ""},
        {Species::Other, kNoWeight, Measure::HeartRate, ""},
        {Species::Unknown, kNoWeight, Measure::PDuration, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeText(c.measure, c.species, c.kg), QString::fromUtf8(c.text))
            << InfoOf(c.measure).key << " species " << int(c.species);
    // The status bar's range texts read the same table.
    for (Species s : {Species::Dog, Species::Cat, Species::Horse, Species::Unknown}) {
        // Each species must get the same rate and axis text from the status bar helpers as from
        // RangeText with an unknown weight.
        EXPECT_EQ(RangeText(Measure::HeartRate, s, kNoWeight), RateRangeText(s)) << int(s);
        EXPECT_EQ(RangeText(Measure::Axis, s, kNoWeight), AxisRangeText(s)) << int(s);
    }
}

// Machine-readable output is read by other programs: the keys never change.
TEST(JudgementText, MeasureKeysAreStable) {
    const char* const keys[] = {"heart_rate_bpm", "rr_ms", "axis_deg", "p_ms", "pr_ms",
                                "qrs_ms",         "qt_ms", "qtc_ms",   "p_mv", "q_mv",
                                "r_mv",           "s_mv",  "st_mv",    "t_mv"};
    // Checking the count first keeps the loop from reading past the end of keys.
    ASSERT_EQ(std::size(keys), kMeasures.size());
    // InfoOf(Measure(i)) assumes the Measure values run 0 to kMeasures.size() − 1 in this order.
    for (std::size_t i = 0; i < kMeasures.size(); ++i)
        EXPECT_STREQ(InfoOf(Measure(i)).key, keys[i]);
}

} // namespace
