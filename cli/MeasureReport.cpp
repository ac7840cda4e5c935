/*
 * Turns an EcgAnalysis into the measure command's two outputs: an indented JSON object and aligned
 * text lines. Both walk kMeasures in order for the values, flags and edits, and both list the
 * rhythm's runs and pauses only up to ListedRuns and ListedPauses. Every number put into the JSON
 * passes through JsonNumber, so each measure is rounded to its unit. The text is built from Line,
 * which pads each label to column 17, and ends with RhythmText.
 */
#include "MeasureReport.h"

#include "EcgAnalysis.h"
#include "Leads.h"
#include "RecordingDetails.h"
#include "RhythmText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <string_view>

namespace {

// An absent value becomes JSON null rather than being left out, so every key stays present.
QJsonValue Json(std::optional<double> value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue JsonOf(Measure m, std::optional<double> value) {
    return Json(JsonNumber(m, value));
}

// Rates and durations to 0.1, as the values.
QJsonValue Tenths(std::optional<double> value) {
    // Borrows the heart rate's rounding to 0.1 for run rates and pause lengths, which have no
    // measure of their own.
    return JsonOf(Measure::HeartRate, value);
}

QString ClassName(BeatClass c) {
    return QString(QChar::fromLatin1(BeatClassLetter(c)));
}

QJsonObject RhythmJson(const BeatRhythm& r) {
    QJsonObject counts;
    // Gives one count per class, keyed by its letter, including classes whose count is zero.
    for (int c = 0; c < kBeatClassCount; ++c)
        counts.insert(ClassName(BeatClass(c)), r.Count(BeatClass(c)));
    QJsonArray runs;
    for (int i = 0; i < ListedRuns(r); ++i) {
        const BeatRun& run = r.runs[std::size_t(i)];
        // A run whose first beat has no sample is skipped, as is a pause whose beat has none.
        // These arrays can therefore be shorter than the listed count.
        if (const std::optional<int> sample = BeatSample(r, run.nFirst))
            runs.append(QJsonObject{{QStringLiteral("class"), ClassName(run.cls)},
                                    {QStringLiteral("length"), run.nLength},
                                    {QStringLiteral("rate_bpm"), Tenths(run.rateBpm)},
                                    {QStringLiteral("sample"), *sample}});
    }
    QJsonArray pauses;
    for (int i = 0; i < ListedPauses(r); ++i) {
        const RhythmPause& pause = r.pauses[std::size_t(i)];
        if (const std::optional<int> sample = BeatSample(r, pause.nBeat))
            pauses.append(QJsonObject{{QStringLiteral("sample"), *sample},
                                      {QStringLiteral("ms"), Tenths(pause.ms)}});
    }
    return QJsonObject{{QStringLiteral("label"), RhythmLabel(r)},
                       {QStringLiteral("counts"), counts},
                       {QStringLiteral("runs"), runs},
                       {QStringLiteral("pauses"), pauses},
                       {QStringLiteral("hr_min_bpm"), Tenths(r.hrMinBpm)},
                       {QStringLiteral("hr_mean_bpm"), Tenths(r.hrMeanBpm)},
                       {QStringLiteral("hr_max_bpm"), Tenths(r.hrMaxBpm)}};
}

// "Label:          value", as `info` aligns its lines; later lines of the value indented.
QString Line(const char* label, const QStringList& values) {
    // leftJustified pads but does not cut, so a label of 16 characters or more pushes its value
    // right. For example, Line("Pauses", {"a", "b"}) gives "Pauses:" padded to 17 then "a", and
    // then "b" on a new line after 17 spaces.
    const QString indent(17, QLatin1Char(' '));
    return (QLatin1String(label) + QLatin1Char(':')).leftJustified(17) +
           values.join(QLatin1Char('\n') + indent) + QLatin1Char('\n');
}

} // namespace

std::optional<double> JsonNumber(Measure m, std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Millivolt measures keep three decimals and all others keep one; a non-finite value gives
    // none. For example, 0.12345 mV × 1000 = 123.45 rounds to 123, giving 0.123. Likewise 412.25
    // ms × 10 = 4122.5 rounds away from zero to 4123, giving 412.3.
    const double scale = std::string_view(InfoOf(m).unit) == "mV" ? 1000.0 : 10.0;
    // + 0.0: a value rounded to zero from below is written 0, not -0.
    return std::round(*value * scale) / scale + 0.0;
}

QByteArray MeasurementsJson(const EcgAnalysis& a) {
    QJsonObject o;
    // Every measure gets its key, null when it has no value, so the object's keys do not depend on
    // the recording.
    for (const MeasureInfo& info : kMeasures)
        o.insert(QLatin1String(info.key),
                 JsonOf(info.measure, ValueOf(a.values, a.judgement, info.measure)));
    // An empty formula is written as null rather than as an empty string.
    o.insert(QStringLiteral("qtc_formula"), a.judgement.qtcFormula.isEmpty()
                                                ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(a.judgement.qtcFormula));
    QJsonArray beats;
    const BeatRhythm& r = a.rhythm;
    // Clamped so that a negative beat count writes no beats and a count above kMaxBeats stops at
    // kMaxBeats entries.
    for (int b = 0; b < std::clamp(r.nBeats, 0, kMaxBeats); ++b)
        beats.append(QJsonObject{{QStringLiteral("sample"), r.samples[std::size_t(b)]},
                                 {QStringLiteral("class"), ClassName(r.classes[std::size_t(b)])}});
    o.insert(QStringLiteral("beats"), beats);
    o.insert(QStringLiteral("rhythm"), RhythmJson(r));
    QJsonArray flags;
    // Any flag state other than High is written as "low".
    for (const Flag& f : a.judgement.flags)
        flags.append(QJsonObject{{QStringLiteral("measure"), QLatin1String(InfoOf(f.measure).key)},
                                 {QStringLiteral("value"), JsonOf(f.measure, f.value)},
                                 {QStringLiteral("low"), JsonOf(f.measure, f.low)},
                                 {QStringLiteral("high"), JsonOf(f.measure, f.high)},
                                 {QStringLiteral("state"), f.state == FlagState::High
                                                               ? QStringLiteral("high")
                                                               : QStringLiteral("low")}});
    o.insert(QStringLiteral("flags"), flags);
    o.insert(QStringLiteral("criteria"), QJsonArray::fromStringList(a.judgement.criteria));
    QJsonArray edited;
    // Lists, in kMeasures order, the keys of the measures whose boundaries were moved by hand.
    for (const MeasureInfo& info : kMeasures)
        if (IsEdited(a, info.measure))
            edited.append(QLatin1String(info.key));
    o.insert(QStringLiteral("edited"), edited);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString RhythmText(const BeatRhythm& r) {
    // With no beats, the whole summary is this one line.
    if (r.nBeats <= 0)
        return Line("Rhythm", {QStringLiteral("no beats found")});
    QStringList runs, pauses;
    for (int i = 0; i < ListedRuns(r); ++i)
        if (const QString text = RhythmRunText(r, r.runs[std::size_t(i)]); !text.isEmpty())
            runs << text;
    // Runs beyond those listed are only counted. For example, 12 runs with 10 of them listed adds
    // the line "and 2 more"; pauses are treated the same way below.
    if (r.nRuns > ListedRuns(r))
        runs << QStringLiteral("and %1 more").arg(r.nRuns - ListedRuns(r));
    for (int i = 0; i < ListedPauses(r); ++i)
        if (const QString text = RhythmPauseText(r, r.pauses[std::size_t(i)]); !text.isEmpty())
            pauses << text;
    if (r.nPauses > ListedPauses(r))
        pauses << QStringLiteral("and %1 more").arg(r.nPauses - ListedPauses(r));
    const QStringList none{QStringLiteral("none")};
    return Line("Rhythm", r.findings.isEmpty() ? QStringList{QStringLiteral("—")} : r.findings) +
           Line("Beat classes", {RhythmCountsText(r)}) +
           Line("Couplets, runs", runs.isEmpty() ? none : runs) +
           Line("Pauses", pauses.isEmpty() ? none : pauses) +
           Line("HR min/mean/max", {RhythmRatesText(r)}) +
           Line("RR variability", {QStringLiteral("SD ") + RhythmRrSdText(r)});
}

QString MeasurementsText(const EcgAnalysis& a, Species species, std::optional<double> weightKg) {
    const QString speciesText = SpeciesText(species);
    // An empty species name means no species was entered, and the table's ranges then have nothing
    // to judge by.
    QString out = Line("Species",
                       {speciesText.isEmpty() ? QStringLiteral("not entered: no ranges to judge by")
                                              : speciesText});
    out += Line("Weight", {weightKg ? WeightText(*weightKg) : QStringLiteral("not entered")});
    out += Line("Amplitudes",
                {QStringLiteral("lead ") +
                 QLatin1String(kLeadNames[std::size_t(SafeLimbLead(a.values.nJudgedLead))])});
    out += Line("Beats", {QString::number(std::max(a.rhythm.nBeats, 0))});

    // Name, value with the mark of a value outside its range, range, and whether it was edited.
    auto row = [](const QString& name, const QString& value, const QString& mark,
                  const QString& range, bool bEdit) {
        // The columns are 16, 10, 3 and 20 characters wide. Trimming drops the padding left at the
        // end of the line when the range or the edit mark is empty.
        const QString line = name.leftJustified(16) + value.leftJustified(10) +
                             mark.leftJustified(3) + range.leftJustified(20) +
                             (bEdit ? QStringLiteral("edited") : QString());
        return line.trimmed() + QLatin1Char('\n');
    };
    out += QLatin1Char('\n') + row(QStringLiteral("Measure"), QStringLiteral("Value"), QString(),
                                   QStringLiteral("Range"), false);
    for (const MeasureInfo& info : kMeasures)
        out += row(QString::fromUtf8(info.name),
                   ValueText(info.measure, ValueOf(a.values, a.judgement, info.measure)),
                   FlagMark(a.judgement, info.measure), RangeText(info.measure, species, weightKg),
                   IsEdited(a, info.measure));
    out += QLatin1Char('\n');

    out += Line("QTc formula",
                {a.judgement.qtcFormula.isEmpty() ? QStringLiteral("none for this species")
                                                  : a.judgement.qtcFormula});
    out += Line("Criteria met", a.judgement.criteria.isEmpty() ? QStringList{QStringLiteral("none")}
                                                               : a.judgement.criteria);
    QStringList edited;
    for (const MeasureInfo& info : kMeasures)
        if (IsEdited(a, info.measure))
            edited << QString::fromUtf8(info.name);
    out += Line("Edited by hand",
                {edited.isEmpty() ? QStringLiteral("none") : edited.join(QStringLiteral(", "))});
    // The rhythm summary follows after a blank line.
    return out + QLatin1Char('\n') + RhythmText(a.rhythm);
}
