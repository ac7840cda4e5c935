#pragma once

#include "Judgement.h"
#include "Species.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

struct BeatRhythm;
struct EcgAnalysis;

// What `zm540vet-cli measure` prints of an analysis: a table for people and a JSON object with
// the stable keys of doc/cli-json.md.

// A number as the JSON gives it: milliseconds, beats per minute and degrees to 0.1, millivolts
// to 0.001, halves away from zero; none for no value.
std::optional<double> JsonNumber(Measure m, std::optional<double> value);

// The analysis as one indented JSON object, judged for the species it was analysed for.
QByteArray MeasurementsJson(const EcgAnalysis& analysis);

// The analysis as a table with the species' ranges, the QTc's formula, the criteria met, the
// values edited by hand and the beat count, then the rhythm (RhythmText).
QString MeasurementsText(const EcgAnalysis& analysis, Species species,
                         std::optional<double> weightKg);

// The rhythm's summary: the findings (one a line), the beats of each class, the couplets and
// runs, the pauses, the lowest, mean and highest heart rate and the intervals' variability.
QString RhythmText(const BeatRhythm& rhythm);
