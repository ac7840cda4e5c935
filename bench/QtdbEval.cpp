// zm540vet-qtdb-eval: the beat finder and the wave delineator scored on QT Database records.
//
//   zm540vet-qtdb-eval QTDB_DIR [--record NAME]... [--window-seconds 10] [--leads 1|2]
//                      [--cutoff HZ] [--csv FILE]
//
// Without --record, every record in QTDB_DIR with a .hea and a .q1c. Prints, per record and
// over all of them, each boundary's error against the cardiologist's marks beside the CSE
// tolerance, the windows' global intervals against the marked beats' medians beside the
// IEC 60601-2-25 limits, and the beat finding against the reference beats.
#include "QtdbEvaluation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qtdb;

// The parsed command line: dir is the single positional argument, records the --record names in
// the order given (a name given twice is evaluated and totalled twice), options go on to
// EvaluateRecord unchanged, and an empty csvPath means no CSV is written.
struct Arguments {
    std::string dir;
    std::vector<std::string> records;
    EvalOptions options;
    std::string csvPath;
};

// Printed only when ParseArguments fails, after which main exits with status 2.
void Usage() {
    std::fprintf(stderr,
                 "usage: zm540vet-qtdb-eval QTDB_DIR [--record NAME]... [--window-seconds S]\n"
                 "                          [--leads 1|2] [--cutoff HZ] [--csv FILE] [--dump DIR]\n"
                 "  --window-seconds  window length: 10 (12-lead, default) or 40 (monitoring)\n"
                 "  --leads           2: both channels (default); 1: channel 0 alone\n"
                 "  --cutoff          low-pass after the smoother, Hz; 0: none (default 100)\n"
                 "  --csv             per-beat boundary errors to FILE\n"
                 "  --dump            each delineated window's beats and marks to DIR\n");
}

// Succeeds only when strtod consumed the whole text and the result is finite: "10" and "2.5" pass,
// "10s" fails at the 's', an empty text fails because end stays at text, and "inf", "nan" or an
// overflowing "1e999" fail the isfinite test.
bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

// Each flag takes its value by advancing i inside its condition. A flag given last, a value that
// does not parse, --leads other than exactly 1 or 2 ("2.0" passes) or a negative --cutoff falls
// through to the error branch. --window-seconds is only checked for being finite here; its range
// is checked in EvaluateRecord. A second positional argument is an error, and so is none.
bool ParseArguments(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool bHasValue = i + 1 < argc;
        double v = 0.0;
        if (arg == "--record" && bHasValue) {
            a.records.push_back(argv[++i]);
        } else if (arg == "--window-seconds" && bHasValue && ParseNumber(argv[++i], v)) {
            a.options.windowSeconds = v;
        } else if (arg == "--leads" && bHasValue && ParseNumber(argv[++i], v) &&
                   (v == 1.0 || v == 2.0)) {
            a.options.nLeads = int(v);
        } else if (arg == "--cutoff" && bHasValue && ParseNumber(argv[++i], v) && v >= 0.0) {
            a.options.cutoff = v;
        } else if (arg == "--dump" && bHasValue) {
            a.options.dumpDir = argv[++i];
        } else if (arg == "--csv" && bHasValue) {
            a.csvPath = argv[++i];
        } else if (!arg.starts_with("--") && a.dir.empty()) {
            a.dir = arg;
        } else {
            std::fprintf(stderr, "unexpected or bad argument: %s\n", arg.c_str());
            return false;
        }
    }
    return !a.dir.empty();
}

// Names are the stems of .hea files with a .q1c beside them, sorted so the output order does not
// depend on directory iteration; a directory that cannot be read sets ec and yields an empty list,
// which main reports as no records.
std::vector<std::string> RecordsIn(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".hea" &&
            fs::exists(fs::path(entry.path()).replace_extension(".q1c")))
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Percent(long part, long whole) {
    char text[32];
    // A zero whole prints "-" rather than dividing by zero; otherwise e.g. 3 of 40 prints "7.5 %".
    if (whole == 0)
        return "-";
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * double(part) / double(whole));
    return text;
}

// Only the SD is held against the CSE tolerance, flagged "(SD over)" when larger; the mean is
// printed but not tested. Missed is a share of the annotated marks, extra an absolute count.
void PrintBoundaries(const Evaluation& e) {
    std::printf("  %-11s %6s %9s %8s %9s %6s %9s\n", "boundary", "n", "mean ms", "SD ms", "missed",
                "extra", "CSE 2SD");
    for (int b = 0; b < kBoundaryCount; ++b) {
        const BoundaryTally& t = e.boundaries[std::size_t(b)];
        const Summary s = Summarise(t.errors);
        const std::string missed = Percent(t.nMissed, t.nAnnotated);
        // With no errors the mean and SD columns (9 + 1 + 8 characters) give way to one 18-wide
        // message so the remaining columns stay aligned.
        if (s.n == 0) {
            std::printf("  %-11s %6d %18s %9s %6ld %9.1f\n", kBoundaryNames[std::size_t(b)], 0,
                        "no boundaries given", missed.c_str(), t.nExtra,
                        kCseTolerance[std::size_t(b)]);
            continue;
        }
        std::printf("  %-11s %6d %9.1f %8.1f %9s %6ld %9.1f%s\n", kBoundaryNames[std::size_t(b)],
                    s.n, s.mean, s.sd, missed.c_str(), t.nExtra, kCseTolerance[std::size_t(b)],
                    s.sd <= kCseTolerance[std::size_t(b)] ? "" : "  (SD over)");
    }
}

// Each row counts windows, one global interval per window, not beats.
void PrintIntervals(const Evaluation& e) {
    std::printf("  %-11s %6s %9s %8s %9s %13s\n", "interval", "windows", "mean ms", "SD ms",
                "missed", "IEC |mean|/SD");
    for (int i = 0; i < kIntervalCount; ++i) {
        const IntervalTally& t = e.intervals[std::size_t(i)];
        const Summary s = Summarise(t.errors);
        const IntervalLimit limit = kIecLimits[std::size_t(i)];
        const std::string missed = Percent(t.nMissed, t.nAnnotated);
        if (s.n == 0) {
            std::printf("  %-11s %6d %18s %9s %7.0f / %-3.0f\n", kIntervalNames[std::size_t(i)], 0,
                        "no intervals given", missed.c_str(), limit.mean, limit.sd);
            continue;
        }
        // An interval meets the IEC limit only when both the absolute mean and the SD are within
        // it: a QT error of mean -13 ms and SD 20 ms fails because 13 exceeds 12.
        const bool bMeets = std::abs(s.mean) <= limit.mean && s.sd <= limit.sd;
        std::printf("  %-11s %6d %9.1f %8.1f %9s %7.0f / %-3.0f%s\n",
                    kIntervalNames[std::size_t(i)], s.n, s.mean, s.sd, missed.c_str(), limit.mean,
                    limit.sd, bMeets ? "" : "  (over)");
    }
}

void PrintDetection(const Evaluation& e) {
    // Records without .atr leave nRecordsScoredForBeats at 0, so a total over only such records
    // prints this line instead of ratios of zero counts.
    if (e.nRecordsScoredForBeats == 0) {
        std::printf("  beats: no reference beats\n");
        return;
    }
    const DetectionScore& d = e.detection;
    std::printf("  beats: Se %.2f %%  +P %.2f %%  (TP %ld, FN %ld, FP %ld", 100.0 * d.Sensitivity(),
                100.0 * d.PositivePredictivity(), d.tp, d.fn, d.fp);
    if (e.nRecordsScoredForBeats > 1)
        std::printf(", %ld records", e.nRecordsScoredForBeats);
    std::printf(")\n");
    for (const auto& [name, score] : {std::pair{"V", &e.ventricular}, {"S", &e.supraventricular}}) {
        const DetectionScore& v = *score;
        // Classes with no true, missed or false beats get a plain line, so no ratio is formed from
        // zeros.
        if (v.tp + v.fn + v.fp > 0)
            std::printf("  %s beats: Se %.1f %%  +P %.1f %%  (TP %ld, FN %ld, FP %ld)\n", name,
                        100.0 * v.Sensitivity(), 100.0 * v.PositivePredictivity(), v.tp, v.fn,
                        v.fp);
        else
            std::printf("  %s beats: none marked, none named\n", name);
    }
}

// Serves both one record and the total, since Evaluation::Add sums every counter and concatenates
// every error list.
void PrintEvaluation(const Evaluation& e) {
    std::printf("  %ld marked beats scored (%ld with no fiducial point within 150 ms, %ld of "
                "another form left out); windows: %ld, %ld with marked beats (%ld under three "
                "beats, %ld not delineated); clamped samples: %ld of %ld\n",
                e.nAnnotatedBeats, e.nUnmatched, e.nOtherForm, e.nWindows, e.nWindowsMarked,
                e.nWindowsFewBeats, e.nWindowsEmpty, e.nClamped, e.nSamples);
    PrintBoundaries(e);
    PrintIntervals(e);
    PrintDetection(e);
}

// One row per scored boundary of every record, the error being predicted minus annotated as in the
// tallies; returns false when the file cannot be opened or any write left the stream failed.
bool WriteCsv(const std::string& path, const Evaluation& e) {
    std::ofstream out(path);
    if (!out)
        return false;
    out << "record,qrs_peak_sample,boundary,annotated_ms,predicted_ms,error_ms\n";
    char line[256];
    for (const BeatError& b : e.beatErrors) {
        std::snprintf(line, sizeof line, "%s,%ld,%s,%.1f,%.2f,%.2f\n", b.record.c_str(), b.qrsPeak,
                      kBoundaryNames[std::size_t(b.boundary)], b.annotatedMs, b.predictedMs,
                      b.predictedMs - b.annotatedMs);
        out << line;
    }
    return bool(out);
}

} // namespace

// Exit status: 2 for bad arguments, 1 for no records, a failed CSV write or any record not
// evaluated, otherwise 0; the reports are printed even when some records fail.
int main(int argc, char** argv) {
    Arguments a;
    if (!ParseArguments(argc, argv, a)) {
        Usage();
        return 2;
    }
    if (a.records.empty())
        a.records = RecordsIn(a.dir);
    if (a.records.empty()) {
        std::fprintf(stderr, "no records (NAME.hea with NAME.q1c) in %s\n", a.dir.c_str());
        return 1;
    }
    // The temporary string from to_string lives to the end of the full expression, so its c_str
    // stays valid for the printf; the cutoff is truncated to whole hertz, 40.7 printing as 40 Hz.
    std::printf("%zu record(s) from %s; %.0f-s windows, %d lead(s), low-pass %s, high-pass "
                "%.2f Hz\n\n",
                a.records.size(), a.dir.c_str(), a.options.windowSeconds, a.options.nLeads,
                a.options.cutoff > 0.0 ? (std::to_string(int(a.options.cutoff)) + " Hz").c_str()
                                       : "none",
                a.options.highPass);

    const auto started = std::chrono::steady_clock::now();
    // One scratch, allocated on the heap, serves every record in turn; EvaluateRecord hands it to
    // the beat finder and the delineator.
    auto scratch = std::make_unique<MeasurementScratch>();
    Evaluation total;
    int nFailed = 0;
    for (const std::string& name : a.records) {
        const RecordEvaluation r = EvaluateRecord(a.dir, name, a.options, *scratch);
        // A record that fails is reported and counted in nFailed but never added to the total, and
        // the final count excludes it.
        if (!r.error.empty()) {
            std::printf("%s: not evaluated: %s\n\n", name.c_str(), r.error.c_str());
            ++nFailed;
            continue;
        }
        std::string leads;
        for (const std::string& lead : r.leadNames)
            leads += (leads.empty() ? "" : ", ") + lead;
        std::printf("%s (%s)\n", name.c_str(), leads.c_str());
        for (const std::string& note : r.notes)
            std::printf("  note: %s\n", note.c_str());
        PrintEvaluation(r.eval);
        std::printf("\n");
        // The total also gathers each record's beatErrors, so the CSV spans all evaluated records.
        total.Add(r.eval);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("All %zu record(s)%s\n", a.records.size() - std::size_t(nFailed),
                nFailed ? (" (" + std::to_string(nFailed) + " not evaluated)").c_str() : "");
    PrintEvaluation(total);
    std::printf("\n%.2f s\n", seconds);

    if (!a.csvPath.empty() && !WriteCsv(a.csvPath, total)) {
        std::fprintf(stderr, "cannot write %s\n", a.csvPath.c_str());
        return 1;
    }
    return nFailed ? 1 : 0;
}
