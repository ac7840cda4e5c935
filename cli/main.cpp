// zm540vet-cli: reads ".vecg" recordings through the program's own document, prints their
// header and details, exports their traces as CSV or writes them again as ".vecg", sets their
// details, draws their printed page as PDF, SVG or PNG, and measures their waves.
#include "ChartScale.h"
#include "ChoiceText.h"
#include "ContinuousSummary.h"
#include "CsvExport.h"
#include "EcgAnalysis.h"
#include "EdfExport.h"
#include "Leads.h"
#include "MeasureReport.h"
#include "Measurements.h"
#include "PageOutputs.h"
#include "ProfileSettings.h"
#include "SafeWrite.h"
#include "StderrPrompter.h"
#include "ZM540Doc.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

QTextStream& Err() {
    // One stream on standard error serves the whole run, so messages come out in the order they
    // were written.
    static QTextStream err(stderr);
    return err;
}

int Fail(const QString& message) {
    Err() << "zm540vet-cli: " << message << Qt::endl;
    // Always returns 1, so callers can return Fail(...) directly as the exit status.
    return 1;
}

QString Number(double v) {
    // 17 significant digits write any double so that it reads back as the same value, without
    // trailing zeros. For example, 150 gives "150" and 0.05 gives "0.05".
    return QString::number(v, 'g', 17);
}

QString CutoffText(double cutoff) {
    // ClassOfCutoff gives a negative index for a cutoff that is no filter class. Such a cutoff is
    // shown with the note instead of a class label.
    const int nClass = ClassOfCutoff(cutoff);
    return Number(cutoff) + QStringLiteral(" Hz") +
           (nClass >= 0 ? QStringLiteral(" (%1)").arg(QLatin1String(kFilterClasses[nClass].label))
                        : QStringLiteral(" (not a filter class; shown unfiltered if unusable)"));
}

void PrintHeader(const CZM540Doc& doc, const QString& path) {
    const EcgFileHeader& h = doc.m_header;
    QTextStream out(stdout);
    if (doc.m_nSamples == 0) {
        // An empty file, or one saved before anything was recorded: no header worth showing.
        out << "File:            " << path << '\n'
            << "Recording:       none (the file holds no samples)\n";
        return;
    }
    // The stored lead number is shown beside the name of the lead that RhythmLead() actually uses.
    // When the two differ, the line adds the note that the stored lead is shown as II.
    const int lead = doc.m_nRhythmLead;
    QString leadText = QStringLiteral("%1 (%2)").arg(lead).arg(
        QLatin1String(kLeadNames[std::size_t(doc.RhythmLead())]));
    if (lead != doc.RhythmLead())
        leadText += QStringLiteral(", not a limb lead: shown as II");
    out << "File:            " << path << '\n'
        << "Mode:            " << (doc.m_bTwelveLead ? "12-lead" : "monitoring") << '\n'
        << "Lead count byte: " << h.byLeads << '\n'
        << "Rhythm lead:     " << leadText << '\n'
        << "Cutoff:          " << CutoffText(doc.m_dCutoff) << '\n'
        << "Samples:         " << doc.m_nSamples << '\n'
        << "Duration:        " << QString::number(doc.m_nSamples / kSampleRate, 'f', 3) << " s\n"
        << "Recorded:        "
        << QDateTime::fromSecsSinceEpoch(h.tRecorded, Qt::UTC).toString(Qt::ISODate) << " ("
        << h.tRecorded << ")\n"
        << "Format:          " << h.wFormat << '\n'
        << "Sample rate:     " << h.wSampleRate << '\n'
        << "Units per mV:    " << h.wUnitsPerMv << '\n'
        << "Bits per sample: " << h.wBitsPerSample << '\n';
    // The heart rate, and the axis for 12-lead recordings, are measured from the document with
    // scratch space allocated for this one call.
    const auto scratch = std::make_unique<MeasurementScratch>();
    const EcgMeasurements m = MeasureRecording(doc, *scratch);
    out << "Heart rate:      " << RateText(m.rateBpm) << '\n';
    if (doc.m_bTwelveLead)
        out << "Axis:            " << AxisText(m.axisDeg) << '\n';
}

// One "Label:          value" line, aligned with the header's; later lines of the value are
// indented to match.
void PrintField(QTextStream& out, const char* label, const QString& value) {
    // A field left empty prints no line at all.
    if (value.isEmpty())
        return;
    const QString indent(17, QLatin1Char(' '));
    out << (QLatin1String(label) + QLatin1Char(':')).leftJustified(17)
        << QString(value).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) << '\n';
}

// The recording's details, one line for each field entered; the age is the animal's when it was
// recorded.
void PrintDetails(const CZM540Doc& doc) {
    const RecordingDetails& d = doc.m_details;
    // The age is reckoned against the recording's date. For a file with no samples the header time
    // is not used, and today's date is taken instead.
    const QDate recorded =
        doc.m_nSamples > 0 ? QDateTime::fromSecsSinceEpoch(doc.m_header.tRecorded, Qt::UTC).date()
                           : QDate::currentDate();
    QTextStream out(stdout);
    PrintField(out, "Animal", d.name);
    PrintField(out, "Species", SpeciesText(d.species));
    PrintField(out, "Breed", d.breed);
    PrintField(out, "Sex", SexText(d.sex));
    if (d.born.isValid()) {
        const QString age = AgeText(d, recorded);
        PrintField(out, "Born",
                   d.born.toString(Qt::ISODate) +
                       (age.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(age)));
    }
    PrintField(out, "Age", d.age);
    if (d.weightKg)
        PrintField(out, "Weight", WeightText(*d.weightKg));
    PrintField(out, "Owner", d.owner);
    PrintField(out, "Case", d.caseNumber);
    PrintField(out, "Clinician", d.clinician);
    PrintField(out, "Notes", d.notes);
}

// The details command's options, one for each field.
struct DetailsOption {
    const char* name;
    const char* value;
    const char* help;
};
// Each help text begins with the commands it applies to, up to the colon. main cuts out that part
// to name the commands in its error for a misplaced option.
constexpr DetailsOption kDetailsOptions[] = {
    {"name", "text", "details: the animal's name."},
    {"species", "species", "details and measure: dog, cat, horse or other."},
    {"breed", "text", "details: the breed."},
    {"sex", "sex", "details: male, female, male-neutered or female-spayed."},
    {"born", "date", "details: date of birth, YYYY-MM-DD."},
    {"age", "text", "details: the age as free text, for an unknown birth date."},
    {"weight", "kg", "details and measure: weight in kilograms."},
    {"owner", "text", "details: the owner."},
    {"case", "text", "details: patient or case number."},
    {"clinician", "text", "details: the clinician."},
    {"notes", "text", "details: free notes."},
};

// The command-line word for a species or sex name: "Male neutered" is "male-neutered".
QString Keyword(const QString& name) {
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// Sets the fields whose options are given (an empty value clears the field); false with the
// reason in `error` for a value that does not fit its field.
bool ApplyDetailsOptions(const QCommandLineParser& parser, RecordingDetails* d, QString* error) {
    // Returns false, leaving the field untouched, when the option is absent. An option that is
    // given but empty still counts as given.
    auto given = [&](const char* name, QString* value) {
        if (!parser.isSet(QLatin1String(name)))
            return false;
        *value = parser.value(QLatin1String(name));
        return true;
    };
    QString v;
    // The free-text fields are set through pointers to members, and any value, empty included, is
    // taken as it stands.
    for (const auto& [name, field] :
         {std::pair{"name", &RecordingDetails::name}, std::pair{"breed", &RecordingDetails::breed},
          std::pair{"age", &RecordingDetails::age}, std::pair{"owner", &RecordingDetails::owner},
          std::pair{"case", &RecordingDetails::caseNumber},
          std::pair{"clinician", &RecordingDetails::clinician},
          std::pair{"notes", &RecordingDetails::notes}})
        if (given(name, &v))
            d->*field = v;
    if (given("species", &v)) {
        QStringList keys;
        // An empty value is accepted and leaves the species Unknown, which is how the field is
        // cleared. Any other value must match one of the table's names.
        bool bFound = v.isEmpty();
        d->species = Species::Unknown;
        for (const SpeciesName& s : kSpeciesNames) {
            if (s.species == Species::Unknown)
                continue;
            const QString key = Keyword(QString::fromLatin1(s.name));
            keys << key;
            // Matching ignores case, so "Dog" and "DOG" both match "dog".
            if (v.compare(key, Qt::CaseInsensitive) == 0) {
                d->species = s.species;
                bFound = true;
            }
        }
        if (!bFound) {
            *error = QStringLiteral("--species must be %1 or %2")
                         .arg(keys.mid(0, keys.size() - 1).join(QStringLiteral(", ")), keys.last());
            return false;
        }
    }
    if (given("sex", &v)) {
        QStringList keys;
        // Works as for species: an empty value clears the field to Unknown, case is ignored, and
        // each word comes from SexText through Keyword, so "Male neutered" is asked for as
        // male-neutered.
        bool bFound = v.isEmpty();
        d->sex = Sex::Unknown;
        for (const SexName& s : kSexNames) {
            if (s.sex == Sex::Unknown)
                continue;
            const QString key = Keyword(SexText(s.sex));
            keys << key;
            if (v.compare(key, Qt::CaseInsensitive) == 0) {
                d->sex = s.sex;
                bFound = true;
            }
        }
        if (!bFound) {
            *error = QStringLiteral("--sex must be %1 or %2")
                         .arg(keys.mid(0, keys.size() - 1).join(QStringLiteral(", ")), keys.last());
            return false;
        }
    }
    if (given("born", &v)) {
        const QDate born = QDate::fromString(v, Qt::ISODate);
        // Writing the parsed date back and comparing it refuses any text that Qt would read but
        // write differently, so only the exact YYYY-MM-DD form is accepted. An empty value leaves
        // an invalid date, which clears the field.
        if (!v.isEmpty() && (!born.isValid() || born.toString(Qt::ISODate) != v)) {
            *error = QStringLiteral("--born must be a date as YYYY-MM-DD, not \"%1\"").arg(v);
            return false;
        }
        // A birth date after today's local date is refused.
        if (born > QDate::currentDate()) {
            *error = QStringLiteral("--born %1 lies in the future").arg(v);
            return false;
        }
        d->born = born;
    }
    if (given("weight", &v)) {
        bool ok = false;
        const double kg = v.toDouble(&ok);
        // Zero, negative, non-numeric, infinite and NaN weights are refused. An empty value clears
        // the weight.
        if (!v.isEmpty() && !(ok && std::isfinite(kg) && kg > 0.0)) {
            *error = QStringLiteral("--weight must be a positive number of kilograms, not \"%1\"")
                         .arg(v);
            return false;
        }
        d->weightKg = v.isEmpty() ? std::nullopt : std::optional<double>(kg);
    }
    return true;
}

// The recording at `path`, read with `settings`; none (the reason on standard error) when it
// could not be read.
std::unique_ptr<CZM540Doc> OpenRecording(const QString& path, ProfileSettings& settings,
                                         StderrPrompter& prompter) {
    // The context is set before the document is made, so every message the prompter prints during
    // the load names this file.
    prompter.SetContext(path);
    auto doc = std::make_unique<CZM540Doc>(settings, prompter);
    // A prompter that recorded a failure makes the load fail even when OnOpenDocument reported
    // success.
    if (!doc->OnOpenDocument(path) || prompter.Failed())
        return nullptr;
    return doc;
}

// zm540vet-cli details FILE [field options] -o OUT: a copy of FILE with the given fields set.
int RunDetails(const QCommandLineParser& parser, const QString& inPath) {
    // Options that belong to the other commands are refused rather than ignored.
    for (const char* other : {"format", "cutoff", "raw", "mono", "colour", "paper", "settings",
                              "speed", "gain", "json"})
        if (parser.isSet(QLatin1String(other)))
            return Fail(QStringLiteral("details takes no --%1").arg(QLatin1String(other)));
    const QString outPath = parser.value(QStringLiteral("output"));
    if (outPath.isEmpty())
        return Fail(QStringLiteral("details needs -o OUT"));
    // The copy must go to a named file; standard output is not offered for it.
    if (outPath == QLatin1String("-"))
        return Fail(QStringLiteral("details output needs a file name"));

    ProfileSettings settings;
    StderrPrompter prompter(QStringLiteral("zm540vet-cli"));
    const std::unique_ptr<CZM540Doc> doc = OpenRecording(inPath, settings, prompter);
    if (!doc)
        return 1;
    // The fields are edited on a copy and set in one call, so a refused value leaves the
    // document's details unchanged.
    RecordingDetails details = doc->m_details;
    QString error;
    if (!ApplyDetailsOptions(parser, &details, &error))
        return Fail(error);
    doc->SetDetails(details);
    // Messages from saving name the output file rather than the input.
    prompter.SetContext(outPath);
    return doc->SaveCopy(outPath) ? 0 : 1;
}

// Standard output ("-") or a file written safely.
bool WriteOut(const QString& path, const QByteArray& bytes, QString* error) {
    if (path != QLatin1String("-"))
        return WriteFileSafely(path, bytes, error);
    // errno is cleared so that a value left over from an earlier call is not reported. If a failed
    // write sets no errno, the message for EIO is used.
    errno = 0;
    // The flush is part of success, so a write that fails only when the buffer is emptied, such as
    // into a closed pipe, is still reported.
    const bool bWritten = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) ==
                              std::size_t(bytes.size()) &&
                          std::fflush(stdout) == 0;
    if (!bWritten)
        *error = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return bWritten;
}

// zm540vet-cli measure FILE [--json] [--species ..] [--weight KG]: the recording's intervals and
// amplitudes with its corrections, judged for the given species and weight or else the details',
// and its beats' classes and rhythm.
int RunMeasure(const QCommandLineParser& parser, const QString& inPath) {
    for (const char* other : {"output", "format", "cutoff", "raw", "mono", "colour", "paper",
                              "settings", "speed", "gain"})
        if (parser.isSet(QLatin1String(other)))
            return Fail(QStringLiteral("measure takes no --%1").arg(QLatin1String(other)));
    // Of the details options only species and weight apply to measure; the rest are refused by
    // name.
    for (const DetailsOption& o : kDetailsOptions)
        if (QLatin1String(o.name) != QLatin1String("species") &&
            QLatin1String(o.name) != QLatin1String("weight") && parser.isSet(QLatin1String(o.name)))
            return Fail(QStringLiteral("measure takes no --%1").arg(QLatin1String(o.name)));
    // The options are checked before the file is read; an empty value means not known.
    RecordingDetails given;
    QString error;
    // Only species and weight can have been set on given, since every other details option was
    // refused above.
    if (!ApplyDetailsOptions(parser, &given, &error))
        return Fail(error);

    ProfileSettings settings;
    StderrPrompter prompter(QStringLiteral("zm540vet-cli"));
    const std::unique_ptr<CZM540Doc> doc = OpenRecording(inPath, settings, prompter);
    // A file that could not be read ends with status 1; OpenRecording has already printed the
    // reason.
    if (!doc)
        return 1;
    if (doc->m_nSamples <= 0)
        return Fail(
            QStringLiteral("%1: the recording holds no samples: there is nothing to measure")
                .arg(inPath));
    // A given option wins even when empty, which judges with an Unknown species or no weight. An
    // absent option falls back to the recording's own details.
    const Species species =
        parser.isSet(QStringLiteral("species")) ? given.species : doc->m_details.species;
    const std::optional<double> weightKg =
        parser.isSet(QStringLiteral("weight")) ? given.weightKg : doc->m_details.weightKg;
    // The scratch space and the analysis are allocated on the heap for this one call.
    const auto scratch = std::make_unique<MeasurementScratch>();
    const auto analysis = std::make_unique<EcgAnalysis>();
    AnalyseRecording(*doc, species, weightKg, *analysis, *scratch);

    // --json selects the JSON object; otherwise the text table is written, encoded as UTF-8.
    const QByteArray bytes = parser.isSet(QStringLiteral("json"))
                                 ? MeasurementsJson(*analysis)
                                 : MeasurementsText(*analysis, species, weightKg).toUtf8();
    // The result always goes to standard output, since the output option was refused above.
    if (!WriteOut(QStringLiteral("-"), bytes, &error))
        return Fail(QStringLiteral("standard output: %1").arg(error));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    DropRuntimeDirNote();
    // A closed pipe on standard output is a failed write to report, not a silent end.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Pages are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zm540vet-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZM540_VERSION));

    // The choices of speed, gain and filter class, as the tables hold them.
    const QStringList speeds = NumberNames(kChartSpeeds);
    const QStringList gains = NumberNames(kChartGains);
    const QStringList cutoffs = FilterCutoffNames();
    QStringList cutoffWords = cutoffs;
    // Only the first cutoff gets its class name in brackets, for the --cutoff help text.
    cutoffWords[0] += QStringLiteral(" (%1)").arg(FilterClassNames()[0]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Reads ZM540 Vet ECG recordings (.vecg).\n\n"
            "  info FILE                     print the recording's header and size; of a\n"
            "                                continuous monitoring file (.edf), its duration,\n"
            "                                heart rate, alarms and events\n"
            "  export FILE -o OUT --format csv|edf|vecg [--cutoff %1] [--raw]\n"
            "                                write the traces as CSV or EDF+ (millivolts), or\n"
            "                                the recording again as .vecg\n"
            "  page FILE -o OUT [--format pdf|svg|png] [--mono|--colour] [--paper A4|Letter]\n"
            "       [--speed %2] [--gain %3]\n"
            "       [--settings INI]         draw the printed page: PDF as printed on an A4 or\n"
            "                                Letter sheet, SVG and PNG as the 290 x 170 mm\n"
            "                                picture; the print options come from the user's\n"
            "                                profile (read only) or the INI file\n"
            "  details FILE -o OUT [--name ..] [--species dog|cat|horse|other] [--breed ..]\n"
            "       [--sex male|female|male-neutered|female-spayed] [--born YYYY-MM-DD] [--age "
            "..]\n"
            "       [--weight KG] [--owner ..] [--case ..] [--clinician ..] [--notes ..]\n"
            "                                write a copy with the given details set and the\n"
            "                                others kept; an empty value clears a field\n"
            "  measure FILE [--json] [--species dog|cat|horse|other] [--weight KG]\n"
            "                                measure the intervals and amplitudes, with the\n"
            "                                boundaries moved by hand, and judge them against\n"
            "                                the species' ranges, and name every beat (N, S,\n"
            "                                V, F, Q) with the rhythm they make; species and\n"
            "                                weight default to the recording's details, an\n"
            "                                empty value means not known; --json prints one\n"
            "                                JSON object")
            .arg(ChoicesInUsage(cutoffs), ChoicesInUsage(speeds), ChoicesInUsage(gains)));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("info, export, page, details or measure"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("a .vecg recording"));
    const QCommandLineOption outOption(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Output file (\"-\" for standard output, CSV only)."),
        QStringLiteral("out"));
    const QCommandLineOption formatOption(
        QStringLiteral("format"), QStringLiteral("csv, edf or vecg; for page pdf, svg or png."),
        QStringLiteral("format"));
    const QCommandLineOption cutoffOption(
        QStringLiteral("cutoff"),
        QStringLiteral("Filter class to apply first: %1 (Hz).").arg(ChoicesInWords(cutoffWords)),
        QStringLiteral("hz"));
    const QCommandLineOption rawOption(QStringLiteral("raw"),
                                       QStringLiteral("CSV or EDF+ of the stored sample values."));
    const QCommandLineOption monoOption(QStringLiteral("mono"),
                                        QStringLiteral("Page in the monochrome print options."));
    const QCommandLineOption colourOption(QStringLiteral("colour"),
                                          QStringLiteral("Page in the colour print options."));
    const QCommandLineOption paperOption(QStringLiteral("paper"),
                                         QStringLiteral("The PDF page's sheet: A4 or Letter."),
                                         QStringLiteral("paper"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Print options from this INI file."),
                                            QStringLiteral("ini"));
    const QCommandLineOption speedOption(
        QStringLiteral("speed"),
        QStringLiteral("The page's paper speed: %1 mm/s.").arg(ChoicesInWords(speeds)),
        QStringLiteral("mm/s"));
    const QCommandLineOption gainOption(
        QStringLiteral("gain"),
        QStringLiteral("The page's gain: %1 mm/mV.").arg(ChoicesInWords(gains)),
        QStringLiteral("mm/mV"));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral("measure: print one JSON object (keys as documented)."));
    parser.addOptions({outOption, formatOption, cutoffOption, rawOption, monoOption, colourOption,
                       paperOption, speedOption, gainOption, settingsOption, jsonOption});
    // The details options are added from kDetailsOptions, so that table is the single list of
    // their names, value names and help.
    for (const DetailsOption& o : kDetailsOptions)
        parser.addOption(QCommandLineOption(QLatin1String(o.name), QLatin1String(o.help),
                                            QLatin1String(o.value)));

    // parse() is used rather than process() so that a bad option goes through Fail with exit
    // status 1. Help and version are printed below by hand with status 0.
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    // Requires exactly a command and one file; extra or missing words are refused.
    if (args.size() != 2)
        return Fail(QStringLiteral("expected a command and one file; see --help"));
    const QString command = args[0];
    const QString inPath = args[1];
    // details and measure check their own options, so they are dispatched before the checks below,
    // which serve info, export and page.
    if (command == QLatin1String("details"))
        return RunDetails(parser, inPath);
    if (command == QLatin1String("measure"))
        return RunMeasure(parser, inPath);
    if (parser.isSet(jsonOption))
        return Fail(QStringLiteral("--json applies to measure only"));
    // These checks can only fire for info, export or page. The help text before the colon names
    // the commands, giving for example "--weight applies to details and measure only".
    for (const DetailsOption& o : kDetailsOptions)
        if (parser.isSet(QLatin1String(o.name)))
            return Fail(
                QStringLiteral("--%1 applies to %2 only")
                    .arg(QLatin1String(o.name), QString::fromLatin1(o.help).section(':', 0, 0)));
    const bool bExport = command == QLatin1String("export");
    const bool bPage = command == QLatin1String("page");
    if (!bExport && !bPage && command != QLatin1String("info"))
        return Fail(QStringLiteral("unknown command \"%1\"; see --help").arg(command));
    // Computed once, for the page checks and for refusing these options with the other commands.
    const bool bPageOptions = parser.isSet(monoOption) || parser.isSet(colourOption) ||
                              parser.isSet(paperOption) || parser.isSet(settingsOption) ||
                              parser.isSet(speedOption) || parser.isSet(gainOption);

    // Read once for both page and export; it is empty when --format was not given.
    const QString format = parser.value(formatOption);
    int nCutoffClass = -1;
    PageFormat pageFormat = PageFormat::Pdf;
    Paper paper = Paper::A4;
    if (bPage) {
        if (!parser.isSet(outOption))
            return Fail(QStringLiteral("page needs -o OUT"));
        if (parser.isSet(cutoffOption) || parser.isSet(rawOption))
            return Fail(QStringLiteral("page takes no --cutoff or --raw"));
        if (parser.isSet(monoOption) && parser.isSet(colourOption))
            return Fail(QStringLiteral("--mono and --colour exclude each other"));
        if (parser.isSet(formatOption)) {
            // A --format value is judged as a file extension by building the name "page.<format>".
            // Without --format, the output file's own extension decides.
            if (!FormatOfPath(QStringLiteral("page.") + format, &pageFormat))
                return Fail(QStringLiteral("--format must be pdf, svg or png"));
        } else if (!FormatOfPath(parser.value(outOption), &pageFormat)) {
            return Fail(QStringLiteral("cannot tell the format of \"%1\": name it .pdf, .svg or "
                                       ".png, or give --format")
                            .arg(parser.value(outOption)));
        }
        const QString paperName = parser.value(paperOption);
        if (parser.isSet(paperOption) && paperName != QLatin1String("A4") &&
            paperName != QLatin1String("Letter"))
            return Fail(QStringLiteral("--paper must be A4 or Letter"));
        // Paper applies only to PDF, which is laid out on a sheet; SVG and PNG are drawn as the
        // picture alone.
        if (parser.isSet(paperOption) && pageFormat != PageFormat::Pdf)
            return Fail(QStringLiteral("--paper applies to pdf only"));
        // An absent --paper, or A4, gives A4.
        paper = paperName == QLatin1String("Letter") ? Paper::Letter : Paper::A4;
        // Speed and gain must match one of the table's names exactly as text.
        if (parser.isSet(speedOption) && !speeds.contains(parser.value(speedOption)))
            return Fail(QStringLiteral("--speed must be %1").arg(ChoicesInWords(speeds)));
        if (parser.isSet(gainOption) && !gains.contains(parser.value(gainOption)))
            return Fail(QStringLiteral("--gain must be %1").arg(ChoicesInWords(gains)));
    } else if (bPageOptions) {
        return Fail(QStringLiteral(
            "--mono, --colour, --paper, --speed, --gain and --settings apply to page only"));
    }
    if (bExport) {
        if (!parser.isSet(outOption))
            return Fail(QStringLiteral("export needs -o OUT"));
        // There is no default format: an absent --format reads as empty and is refused here.
        if (format != QLatin1String("csv") && format != QLatin1String("edf") &&
            format != QLatin1String("vecg"))
            return Fail(QStringLiteral("--format must be csv, edf or vecg"));
        if (parser.isSet(rawOption) && format == QLatin1String("vecg"))
            return Fail(QStringLiteral("--raw applies to csv and edf only"));
        if (parser.isSet(cutoffOption)) {
            bool ok = false;
            const double cutoff = parser.value(cutoffOption).toDouble(&ok);
            // A value that is not a number, or a number that is no filter class, leaves -1 and is
            // refused.
            nCutoffClass = ok ? ClassOfCutoff(cutoff) : -1;
            if (nCutoffClass < 0)
                return Fail(QStringLiteral("--cutoff must be %1").arg(ChoicesInWords(cutoffs)));
        }
    } else if (!bPage && (parser.isSet(outOption) || parser.isSet(formatOption) ||
                          parser.isSet(cutoffOption) || parser.isSet(rawOption))) {
        // For info, any of these options is an error.
        return Fail(QStringLiteral("info takes no options"));
    }

    // The command-line tool never writes the user's profile; only page reads it, for the print
    // options. Everything else works with default settings.
    ProfileSettings settings;
    // Only page reads settings, either from the given INI file, which must exist, or from the
    // user's profile. The command-line options then override the values that were loaded.
    if (bPage) {
        std::unique_ptr<QSettings> profile;
        if (parser.isSet(settingsOption)) {
            const QString ini = parser.value(settingsOption);
            if (!QFileInfo(ini).isFile())
                return Fail(QStringLiteral("%1: no such settings file").arg(ini));
            // A file given with --settings is read in INI format whatever its name.
            profile = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        } else {
            profile = std::make_unique<QSettings>(QString::fromLatin1(kProfileCompany),
                                                  QString::fromLatin1(kProfileApplication));
        }
        LoadSettings(*profile, settings);
        // --colour turns colour printing on and --mono turns it off; giving both was refused
        // above.
        if (parser.isSet(monoOption) || parser.isSet(colourOption))
            settings.PrintInColour = parser.isSet(colourOption) ? 1 : 0;
        if (parser.isSet(speedOption))
            settings.Speed = parser.value(speedOption).toInt();
        if (parser.isSet(gainOption))
            settings.Gain = parser.value(gainOption).toInt();
    }
    // A continuous monitoring file is summed up, not opened as a recording.
    if (!bExport && !bPage && LooksLikeEdf(inPath)) {
        QString text, error;
        if (!SummariseContinuousFile(inPath, &text, &error))
            return Fail(QStringLiteral("%1: %2").arg(inPath, error));
        QTextStream(stdout) << text;
        return 0;
    }
    StderrPrompter prompter(QStringLiteral("zm540vet-cli"));
    // Export and page, and info for a file that is not EDF, open the path as a recording with the
    // settings loaded above.
    const std::unique_ptr<CZM540Doc> doc = OpenRecording(inPath, settings, prompter);
    if (!doc)
        return 1;

    if (!bExport && !bPage) {
        // info prints the header and then the details, whether or not the file holds samples.
        PrintHeader(*doc, inPath);
        PrintDetails(*doc);
        return 0;
    }
    // Nothing recorded makes no page and no export, in any format.
    if (doc->m_nSamples <= 0)
        return Fail(QStringLiteral("%1: the recording holds no samples: there is nothing to export")
                        .arg(inPath));
    const QString outPath = parser.value(outOption);
    QString error;
    if (bPage) {
        // A page is written only to a named file; standard output is offered for CSV only.
        if (outPath == QLatin1String("-"))
            return Fail(QStringLiteral("page output needs a file name"));
        const PrintStyle style = ReadPrintStyle(settings);
        // The page is built from the document and the print style and then rendered in the chosen
        // format and paper. An empty result means drawing failed.
        const QByteArray bytes = PageFile(DocumentPage(*doc, style), pageFormat, paper,
                                          PageCount(*doc, doc->m_bTwelveLead != 0, style.scale));
        if (bytes.isEmpty())
            return Fail(QStringLiteral("%1: the page could not be drawn").arg(outPath));
        if (!WriteOut(outPath, bytes, &error))
            return Fail(QStringLiteral("%1: %2").arg(outPath, error));
        return 0;
    }
    // The filter class is applied to the document before anything is written, so it affects the
    // vecg, EDF and CSV exports alike.
    if (nCutoffClass >= 0)
        doc->OnFilterSelect(nCutoffClass);

    if (format == QLatin1String("vecg")) {
        if (outPath == QLatin1String("-"))
            return Fail(QStringLiteral("vecg output needs a file name"));
        // Messages from saving name the output file.
        prompter.SetContext(outPath);
        return doc->OnSaveDocument(outPath) ? 0 : 1;
    }
    if (format == QLatin1String("edf")) {
        if (outPath == QLatin1String("-"))
            return Fail(QStringLiteral("edf output needs a file name"));
        // An empty result means the EDF could not be made, and error holds the reason.
        const QByteArray bytes = DocumentAsEdf(*doc, parser.isSet(rawOption), &error);
        if (bytes.isEmpty())
            return Fail(QStringLiteral("%1: %2").arg(inPath, error));
        if (!WriteFileSafely(outPath, bytes, &error))
            return Fail(QStringLiteral("%1: %2").arg(outPath, error));
        return 0;
    }
    // CSV is the remaining format and the only one that may go to standard output.
    if (!WriteOut(outPath, TracesAsCsv(*doc, parser.isSet(rawOption)), &error))
        return Fail(QStringLiteral("%1: %2").arg(outPath, error));
    return 0;
}
