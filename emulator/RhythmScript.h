#pragma once

#include "SyntheticEcg.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Rhythm scripts and rate steps as people type them, for ks770sim and the program's demo.

// A rhythm with a name, for demonstrations.
struct RhythmPreset {
    const char* name;
    const char* script; // the letters of EcgOptions::rhythm
    const char* what;   // for the help
};

// The named rhythms, in the order the help lists them.
std::span<const RhythmPreset> RhythmPresets();

// `text` as a rhythm script: the letters N, S, V, B and - (see EcgOptions::rhythm), or the
// name of a preset. On success `script` gets the letters; otherwise `error` says why, naming
// `option` ("--rhythm").
bool ParseRhythm(std::string_view option, std::string_view text, std::string* script,
                 std::string* error);

// `text` as steps of the rate, "SECONDS:BPM[,SECONDS:BPM...]": times from 0 on and rising, rates
// from `minBpm` to `maxBpm`. On success `steps` gets them; otherwise `error` says why.
bool ParseRateSteps(std::string_view option, std::string_view text, double minBpm, double maxBpm,
                    std::vector<EcgRateStep>* steps, std::string* error);

// A scripted anaesthesia of about five minutes, for trying continuous monitoring without an
// animal: the rate slows from 120 to 80 a minute at 1 min and to 55 at 2 min, with a sinus pause
// every thirty beats; the heart stops at 3 min and beats again 15 s later at 100 a minute.
void ApplyAnaesthesia(EcgOptions* ecg);
