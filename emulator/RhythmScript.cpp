/*
 * Parses rhythm scripts and rate steps typed as text into SyntheticEcg options. Error messages
 * name the option and say what is accepted. ParseRhythm tries the preset names first and then
 * patterns of beat letters. ParseRateSteps splits the text at commas and colons and checks each
 * time and rate. ApplyAnaesthesia fills in a fixed scripted scenario.
 */
#include "RhythmScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// SyntheticEcg reads a script cyclically, so "NV" alternates forever. The empty script of "sinus"
// gives only sinus beats.
constexpr RhythmPreset kPresets[] = {
    {"sinus", "", "sinus rhythm, as without a script"},
    {"vpc", "NNNNNNNV", "occasional ventricular premature beats"},
    {"bigeminy", "NV", "ventricular bigeminy"},
    {"couplets", "NNNNNNVV", "ventricular couplets"},
    {"vt", "NNNNNNNNVVVVVV", "runs of ventricular tachycardia"},
    {"spc", "NNNNNNNS", "occasional supraventricular premature beats"},
    {"svt", "NNNNNNNNSSSSSSSS", "runs of supraventricular tachycardia"},
    {"av-block", "NNB", "second-degree AV block, 3:2"},
    {"av-block-2to1", "NB", "second-degree AV block, 2:1"},
    {"pauses", "NNNNNNNN-", "sinus pauses"},
};

// Whether `text` holds a number and nothing else, and which.
bool ToNumber(std::string_view text, double* out) {
    // Leading white space is refused because strtod would skip it. The end-pointer check refuses
    // trailing text such as "10s". errno catches overflow such as "1e999", and isfinite refuses
    // "inf" and "nan", which strtod accepts.
    if (text.empty() || text.size() > 32 || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

std::string PresetNames() {
    // The preset names in table order, such as "sinus, vpc, bigeminy".
    std::string names;
    for (const RhythmPreset& p : kPresets)
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

std::string Trimmed(double v) {
    char buf[32];
    // %g drops needless zeros: 600 prints as "600" and 0.5 as "0.5", while 1e6 prints as "1e+06".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

std::span<const RhythmPreset> RhythmPresets() {
    return kPresets;
}

bool ParseRhythm(std::string_view option, std::string_view text, std::string* script,
                 std::string* error) {
    const std::string opt(option);
    const std::string letters = "a pattern of the letters N (sinus), S (supraventricular "
                                "premature), V (ventricular premature), B (blocked P wave) and "
                                "- (pause)";
    if (text.empty()) {
        *error = opt + " needs " + letters + ", or a named rhythm: " + PresetNames();
        return false;
    }
    for (const RhythmPreset& p : kPresets) {
        if (text == p.name) {
            *script = p.script;
            return true;
        }
    }
    // Text made only of SyntheticEcg::kRhythmLetters is taken as the script, unchanged.
    const size_t bad = text.find_first_not_of(SyntheticEcg::kRhythmLetters);
    if (bad == std::string_view::npos) {
        *script = std::string(text);
        return true;
    }
    // Lower case is taken for a name, anything else for a pattern with a wrong letter.
    const bool bName = text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
    if (bName)
        *error = opt + ": '" + std::string(text) + "' is not a named rhythm (" + PresetNames() +
                 ") nor " + letters;
    else if (std::isprint(static_cast<unsigned char>(text[bad])))
        *error = opt + ": '" + std::string(1, text[bad]) + "' (letter " + std::to_string(bad + 1) +
                 " of '" + std::string(text) + "') is not a beat; a rhythm is " + letters;
    else
        *error = opt + ": letter " + std::to_string(bad + 1) + " of '" + std::string(text) +
                 "' is not a beat; a rhythm is " + letters;
    return false;
}

bool ParseRateSteps(std::string_view option, std::string_view text, double minBpm, double maxBpm,
                    std::vector<EcgRateStep>* steps, std::string* error) {
    const std::string opt(option);
    std::vector<EcgRateStep> out;
    std::string_view rest = text;
    // "10:180,20:120" gives the steps {10, 180} and {20, 120}. An empty text, or a trailing comma,
    // leaves an empty piece with no colon, which is refused. On any error `steps` is not written.
    for (;;) {
        const size_t comma = rest.find(',');
        const std::string_view step = rest.substr(0, comma);
        const size_t colon = step.find(':');
        double seconds = 0.0, bpm = 0.0;
        if (colon == std::string_view::npos || !ToNumber(step.substr(0, colon), &seconds) ||
            !ToNumber(step.substr(colon + 1), &bpm)) {
            *error = opt +
                     " needs steps SECONDS:BPM separated by commas, such as 10:180,20:120, "
                     "not '" +
                     std::string(step) + "'";
            return false;
        }
        if (seconds < 0.0 || seconds > 1e6) {
            *error = opt + ": the time of '" + std::string(step) + "' is not from 0 to 1000000 s";
            return false;
        }
        // Written as a negation so that any rate outside minBpm..maxBpm fails the test.
        if (!(bpm >= minBpm && bpm <= maxBpm)) {
            *error = opt + ": the rate of '" + std::string(step) + "' is not from " +
                     Trimmed(minBpm) + " to " + Trimmed(maxBpm) + " beats a minute";
            return false;
        }
        // Times must rise strictly, so "10:180,10:120" is refused.
        if (!out.empty() && seconds <= out.back().dSeconds) {
            *error = opt + ": the times must rise, but " + Trimmed(seconds) + " s comes after " +
                     Trimmed(out.back().dSeconds) + " s";
            return false;
        }
        out.push_back({seconds, bpm});
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    *steps = std::move(out);
    return true;
}

void ApplyAnaesthesia(EcgOptions* ecg) {
    // Replaces any rate steps and rhythm already set.
    ecg->rateSteps = {{0.0, 120.0}, {60.0, 80.0}, {120.0, 55.0}, {195.0, 100.0}};
    // Twenty-nine sinus letters and one pause make a thirty-beat cycle, so every thirtieth beat is
    // a pause.
    ecg->rhythm = std::string(29, 'N') + "-";
    ecg->dAsystoleSeconds = 180.0;
    ecg->dAsystoleEndSeconds = 195.0;
}
