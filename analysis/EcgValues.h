#pragma once

#include "Leads.h"

#include <array>
#include <optional>

// What is read from a recording's waves, in the units a vet reads them: milliseconds,
// millivolts, beats per minute and degrees. A value that could not be measured is empty.

// Amplitudes of one lead's representative beat, against the baseline before its QRS (the PR
// segment, or the TP segment where there is no P wave). Q and S are depths (0 or more), the
// others signed.
struct LeadAmplitudes {
    std::optional<double> pMv;  // the P wave's largest deflection
    std::optional<double> qMv;  // depth of the first negative deflection before R
    std::optional<double> rMv;  // height of the largest positive deflection of the QRS
    std::optional<double> sMv;  // depth of the negative deflection after R
    std::optional<double> stMv; // level at the J point (QRS offset); positive is elevation
    std::optional<double> tMv;  // the T wave's largest deflection
};

struct EcgValues {
    std::optional<double> rateBpm;
    std::optional<double> rrMs;
    std::optional<double> axisDeg;
    // Global intervals: earliest onset to latest offset over the leads measured.
    std::optional<double> pMs;   // P duration
    std::optional<double> prMs;  // P onset to QRS onset
    std::optional<double> qrsMs; // QRS duration
    std::optional<double> qtMs;  // QRS onset to T end
    // Per limb lead (I, II, III, aVR, aVL, aVF); a monitoring recording fills only the slot of
    // the lead it monitored.
    std::array<LeadAmplitudes, kLimbLeadCount> leads{};
    bool bTwelveLead = false;  // all six limb leads were measured
    int nJudgedLead = kLeadII; // the lead whose amplitudes are judged: II, or the monitored one
};
