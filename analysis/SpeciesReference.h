#pragma once

#include "Leads.h"
#include "Species.h"

#include <array>
#include <optional>

// Resting reference ranges a vet judges a reading against, and the criteria of chamber
// enlargement and conduction that read the same values. Heart rate in beats per minute, mean
// electrical axis in degrees, durations in milliseconds, amplitudes in millivolts of lead II.

// Heart-rate alarm limits under anaesthesia, beats per minute; a rate equal to a limit is inside.
struct AlarmLimits {
    int nLowBpm = 0, nHighBpm = 0;
    friend bool operator==(const AlarmLimits&, const AlarmLimits&) = default;
};

// One or both ends of a range, written at the precision the value is shown with. A value equal
// to an end lies inside.
struct ReferenceRange {
    std::optional<double> lo{}, hi{};
};

// The limits that change with the animal's size.
struct SizeLimits {
    ReferenceRange qrsMs{};
    ReferenceRange rMv{};
};

struct SpeciesReference {
    Species species = Species::Unknown;
    // A range with lo > hi is unknown.
    int nRateLo = 1, nRateHi = 0;
    int nAxisLo = 1, nAxisHi = 0;
    // Lead II at rest. T is either within tMv or, where nTPercentOfR is set, at most that
    // share of R on either side of the baseline.
    ReferenceRange pMs{}, prMs{}, qtMs{};
    ReferenceRange pMv{}, stMv{}, tMv{};
    int nTPercentOfR = 0;
    // QRS and R: `small` under dSmallUnderKg, `standard` from that weight on, when the weight
    // is unknown, and for a species of one size (dSmallUnderKg 0).
    SizeLimits standard{}, small{};
    double dSmallUnderKg = 0.0;
    // Van de Water's correction of QT for the heart rate (dogs).
    bool bQtcVanDeWater = false;

    // Criteria beyond the ranges above. A P wider than pMs, or taller than pMv, suggests atrial
    // enlargement; an axis past nAxisHi counts toward right ventricular enlargement.
    // Left ventricular: R above the size's limit in one of lveRLeads, R in lead I above
    // lveRLeadIMv, or a QRS wider than lveQrsMs.
    std::array<bool, kLimbLeadCount> lveRLeads{};
    std::optional<double> lveRLeadIMv{};
    std::optional<double> lveQrsMs{};
    // Right ventricular: S deeper than the lead's depth (I, II, III, aVR, aVL, aVF), each lead
    // a criterion of its own, or, with bRveSAllLeads, all those leads together one criterion.
    std::array<std::optional<double>, kLimbLeadCount> rveSOverMv{};
    bool bRveSAllLeads = false;
    // Bundle branch block: a QRS this wide or wider.
    std::optional<double> bbbQrsMs{};

    // Heart-rate alarm limits under anaesthesia: `alarm`, or `alarmLarge` for an animal known
    // to weigh dAlarmLargeFromKg or more (0: one set of limits for the species).
    AlarmLimits alarm{40, 200};
    AlarmLimits alarmLarge{};
    double dAlarmLargeFromKg = 0.0;
};

// Nelson & Couto, Small Animal Internal Medicine (6th ed.), table 2.4 (after Tilley), for dogs
// and cats; the criteria after Tilley & Smith, Manual of Canine and Feline Cardiology. Horses
// about 28 to 44 bpm at rest, with no other range in common use. Alarm limits after the AAHA
// 2020 anaesthesia and monitoring guidelines and clinical texts: dogs from 20 kg 50 to 160,
// smaller dogs (or of unknown weight) 70 to 180, cats 100 to 200, horses 25 to 60, others 40
// to 200.
constexpr std::array<SpeciesReference, kSpeciesNames.size()> kSpeciesReferences = {{
    {.species = Species::Unknown},
    {.species = Species::Dog,
     .nRateLo = 60,
     .nRateHi = 160,
     .nAxisLo = 40,
     .nAxisHi = 100,
     .pMs = {.hi = 40},
     .prMs = {.lo = 60, .hi = 130},
     .qtMs = {.lo = 150, .hi = 250},
     .pMv = {.hi = 0.4},
     .stMv = {.lo = -0.2, .hi = 0.15},
     .nTPercentOfR = 25,
     .standard = {.qrsMs = {.hi = 60}, .rMv = {.hi = 3.0}},
     .small = {.qrsMs = {.hi = 50}, .rMv = {.hi = 2.5}},
     .dSmallUnderKg = 20.0,
     .bQtcVanDeWater = true,
     .lveRLeads = {false, true, false, false, false, true}, // II, aVF
     .lveRLeadIMv = 1.5,
     .lveQrsMs = 60,
     .rveSOverMv = {0.05, 0.35, {}, {}, {}, 0.35}, // I, II, aVF
     .bbbQrsMs = 80,
     .alarm = {70, 180},
     .alarmLarge = {50, 160},
     .dAlarmLargeFromKg = 20.0},
    {.species = Species::Cat,
     .nRateLo = 140,
     .nRateHi = 240,
     .nAxisLo = 0,
     .nAxisHi = 160,
     .pMs = {.hi = 40},
     .prMs = {.lo = 50, .hi = 90},
     .qtMs = {.lo = 120, .hi = 180},
     .pMv = {.hi = 0.2},
     .stMv = {.lo = -0.1, .hi = 0.1},
     .tMv = {.lo = -0.3, .hi = 0.3},
     .standard = {.qrsMs = {.hi = 40}, .rMv = {.hi = 0.9}},
     .lveRLeads = {false, true, false, false, false, false}, // II
     .lveQrsMs = 40,
     .rveSOverMv = {0.0, 0.0, 0.0, {}, {}, {}}, // an S wave in I, II and III
     .bRveSAllLeads = true,
     .bbbQrsMs = 60,
     .alarm = {100, 200}},
    {.species = Species::Horse, .nRateLo = 28, .nRateHi = 44, .alarm = {25, 60}},
    {.species = Species::Other},
}};

// The row of a species, safe for any value a file or chooser might hold (Unknown otherwise).
constexpr const SpeciesReference& ReferenceOf(Species species) {
    for (const SpeciesReference& r : kSpeciesReferences)
        if (r.species == species)
            return r;
    return kSpeciesReferences[0];
}

// The heart-rate alarm limits for an animal of the species weighing `weightKg`.
constexpr AlarmLimits DefaultAlarmLimits(Species species, std::optional<double> weightKg) {
    const SpeciesReference& r = ReferenceOf(species);
    const bool bLarge = r.dAlarmLargeFromKg > 0.0 && weightKg && *weightKg >= r.dAlarmLargeFromKg;
    return bLarge ? r.alarmLarge : r.alarm;
}

// The QRS and R limits for an animal of `weightKg`.
constexpr const SizeLimits& SizeLimitsOf(const SpeciesReference& r,
                                         std::optional<double> weightKg) {
    const bool bSmall = weightKg && *weightKg > 0.0 && *weightKg < r.dSmallUnderKg;
    return bSmall ? r.small : r.standard;
}
