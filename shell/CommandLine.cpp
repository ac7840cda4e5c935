/*
 * Turns the program's arguments into a CommandLine value. The options are declared, help and
 * version return at once, and then the rules between options are checked in a fixed order; the
 * first rule broken returns an Error action with its message, so later fields stay unset.
 * AsksForPrint scans raw argv for the print option with no parser and no application object.
 */
#include "CommandLine.h"

#include "ChoiceText.h"
#include "Leads.h"
#include "RhythmScript.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// The position of a name in this list is the lead number stored in nLead, so it follows the order
// of kLeadNames up to kLimbLeadCount.
QStringList LimbLeadNames() {
    QStringList names;
    for (int i = 0; i < kLimbLeadCount; ++i)
        names << QLatin1String(kLeadNames[std::size_t(i)]);
    return names;
}

} // namespace

// Index 0 is the program itself. "--print file" matches the first form and "--print=file" the
// second; any other spelling does not.
bool AsksForPrint(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const QLatin1String arg(argv[i]);
        if (arg == QLatin1String("--print") || arg.startsWith(QLatin1String("--print=")))
            return true;
    }
    return false;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ZM540 Vet: veterinary electrocardiography "
                                                    "with the KS770Vet recorder."));
    // The help option and the version option are built into the parser; the version text is filled
    // in below from the application's version.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Keep the settings in the INI file <file> instead of the user profile."),
        QStringLiteral("file"));
    const QCommandLineOption splash(QStringLiteral("splash"),
                                    QStringLiteral("Show the start-up picture."));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Record from the built-in emulated recorder (as port COM1) in this run."));
    const QCommandLineOption animal(
        QStringLiteral("demo-animal"),
        QStringLiteral("The emulated recorder's patient: dog (the default) or cat."),
        QStringLiteral("animal"));
    // The preset names appear in the help text and in the description of --demo-rhythm.
    QStringList rhythmNames;
    for (const RhythmPreset& p : RhythmPresets())
        rhythmNames << QLatin1String(p.name);
    const QCommandLineOption rhythm(
        QStringLiteral("demo-rhythm"),
        QStringLiteral("With --demo: the emulated recorder's rhythm, one letter a beat played over "
                       "and over (N sinus, S supraventricular premature, V ventricular premature, "
                       "B P wave not conducted, - pause), or a named rhythm: %1.")
            .arg(ChoicesInWords(rhythmNames)),
        QStringLiteral("rhythm"));
    const QCommandLineOption anaesthesia(
        QStringLiteral("demo-anaesthesia"),
        QStringLiteral("With --demo: the emulated recorder plays an anaesthesia of about 5 "
                       "minutes (a slowing, sinus pauses, an asystole at 3 minutes and a "
                       "recovery), for trying continuous monitoring."));
    const QCommandLineOption device(
        QStringLiteral("serial-device"),
        QStringLiteral("Record from the serial device <path> in this run."),
        QStringLiteral("path"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("12lead or monitor."),
                                  QStringLiteral("mode"));
    const QStringList leadNames = LimbLeadNames();
    const QStringList filterNames = FilterClassNames();
    const QString leads = ChoicesInWords(leadNames);
    const QString filters = ChoicesInWords(filterNames);
    const QCommandLineOption lead(QStringLiteral("lead"),
                                  QStringLiteral("Rhythm or monitored lead: %1.").arg(leads),
                                  QStringLiteral("lead"));
    const QCommandLineOption filter(QStringLiteral("filter"),
                                    QStringLiteral("Filter class: %1.").arg(filters),
                                    QStringLiteral("class"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Record for <seconds> as the Record button does, save to the --save file "
                       "and exit. Messages go to standard error."),
        QStringLiteral("seconds"));
    const QCommandLineOption save(QStringLiteral("save"),
                                  QStringLiteral("Where --record saves the recording."),
                                  QStringLiteral("file"));
    const QCommandLineOption continuous(
        QStringLiteral("continuous"),
        QStringLiteral("With --record: monitor continuously, writing every sample, the alarms and "
                       "the alarm limits to the new EDF+ file <file>; --record 0 records until "
                       "the program is stopped (SIGINT or SIGTERM), --save is then optional. "
                       "Monitoring mode."),
        QStringLiteral("file"));
    const QCommandLineOption alarmLimits(
        QStringLiteral("alarm-limits"),
        QStringLiteral("With --continuous: the heart-rate alarm limits, as LOW-HIGH beats a "
                       "minute (by default the species' own)."),
        QStringLiteral("limits"));
    const QCommandLineOption firstPaint(
        QStringLiteral("time-first-paint"),
        QStringLiteral("Print the time of the first paint of the ECG (milliseconds since 1970) and "
                       "exit; for measuring start-up."));
    const QCommandLineOption timeSession(
        QStringLiteral("time-session"),
        QStringLiteral("With --record: print the processor time the session used, from its start "
                       "to its stop; for measuring."));
    const QCommandLineOption print(
        QStringLiteral("print"),
        QStringLiteral("Print the page of the recording <file> without a dialog and exit; needs "
                       "no display and leaves the settings as they are."),
        QStringLiteral("file"));
    const QCommandLineOption printer(QStringLiteral("printer"),
                                     QStringLiteral("With --print: the printer to use instead of "
                                                    "the default one."),
                                     QStringLiteral("name"));
    const QCommandLineOption embedding(
        QStringLiteral("embedding"),
        QStringLiteral("Edit the recording that another program holds in <file>: Update (Ctrl+S) "
                       "writes it back. Exit status 0 when it was updated, 3 when not, 1 on an "
                       "error."),
        QStringLiteral("file"));
    // The parser lists options in its help text in the order they are added here.
    parser.addOption(settings);
    parser.addOptions({print, printer, embedding});
    parser.addOption(splash);
    parser.addOption(firstPaint);
    parser.addOption(timeSession);
    parser.addOptions({demo, animal, rhythm, anaesthesia, device, mode, lead, filter, record, save,
                       continuous, alarmLimits});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A .vecg recording to open."),
                                 QStringLiteral("[file]"));

    CommandLine cmd;
    // Unknown options and options missing their value fail here, with the parser's own message.
    if (!parser.parse(arguments)) {
        cmd.action = CommandLine::Action::Error;
        cmd.strMessage = parser.errorText();
        return cmd;
    }
    if (parser.isSet(help)) {
        cmd.action = CommandLine::Action::Help;
        cmd.strMessage = parser.helpText();
        return cmd;
    }
    if (parser.isSet(version)) {
        cmd.action = CommandLine::Action::Version;
        cmd.strMessage = QStringLiteral("zm540vet ") + QCoreApplication::applicationVersion();
        return cmd;
    }
    // At most one positional file; with none, files.value(0) below gives an empty name.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        cmd.action = CommandLine::Action::Error;
        cmd.strMessage =
            QStringLiteral("Only one file can be opened; %1 were given.").arg(files.size());
        return cmd;
    }
    // Sets the error on cmd and returns a copy, so each check can simply return fail(...).
    auto fail = [&cmd](const QString& message) {
        cmd.action = CommandLine::Action::Error;
        cmd.strMessage = message;
        return cmd;
    };
    // Without --mode, nMode keeps its default. 1 is 12-lead, 0 is monitor.
    if (parser.isSet(mode)) {
        const QString m = parser.value(mode);
        if (m != QLatin1String("12lead") && m != QLatin1String("monitor"))
            return fail(QStringLiteral("--mode must be 12lead or monitor."));
        cmd.nMode = m == QLatin1String("12lead") ? 1 : 0;
    }
    if (parser.isSet(lead)) {
        // The match is exact and case-sensitive, so "ii" does not match "II" and fails.
        cmd.nLead = int(leadNames.indexOf(parser.value(lead)));
        if (cmd.nLead < 0)
            return fail(QStringLiteral("--lead must be %1.").arg(leads));
    }
    if (parser.isSet(filter)) {
        cmd.nFilter = int(filterNames.indexOf(parser.value(filter)));
        if (cmd.nFilter < 0)
            return fail(QStringLiteral("--filter must be %1.").arg(filters));
    }
    const bool bContinuous = parser.isSet(continuous);
    // --continuous needs --record. Without it, --record and --save come both or not at all:
    // "--record 10" alone fails, while "--continuous f --record 0" needs no --save.
    if (bContinuous && !parser.isSet(record))
        return fail(QStringLiteral("--continuous goes with --record."));
    if (!bContinuous && parser.isSet(record) != parser.isSet(save))
        return fail(QStringLiteral("--record and --save go together."));
    if (parser.isSet(record)) {
        bool ok = false;
        cmd.dRecordSeconds = parser.value(record).toDouble(&ok);
        // Continuous monitoring may run until it is stopped (0), and for hours.
        const bool bUntilStopped = bContinuous && ok && cmd.dRecordSeconds == 0.0;
        // "--record 0" passes only with --continuous. "--record 7200" fails without --continuous
        // and passes with it. "abc" fails as not a number, and NaN fails because !(x > 0.0) is
        // true for it.
        if (!bUntilStopped &&
            (!ok || !(cmd.dRecordSeconds > 0.0) || (!bContinuous && cmd.dRecordSeconds > 3600.0)))
            return fail(QStringLiteral("--record needs a number of seconds above 0."));
        // Empty in continuous mode when --save was not given.
        cmd.strSavePath = parser.value(save);
    }
    // Continuous monitoring forces monitor mode even when --mode was not given; an explicit 12lead
    // is refused.
    if (bContinuous) {
        cmd.strContinuousPath = parser.value(continuous);
        if (cmd.strContinuousPath.isEmpty())
            return fail(QStringLiteral("--continuous needs a file."));
        if (cmd.nMode == 1)
            return fail(
                QStringLiteral("--continuous monitors: it does not go with --mode 12lead."));
        cmd.nMode = 0;
    }
    if (parser.isSet(alarmLimits)) {
        if (!bContinuous)
            return fail(QStringLiteral("--alarm-limits goes with --continuous."));
        // "60-180" splits into two parts and passes. "180-60" fails as LOW not under HIGH, "60"
        // has one part and fails, and a leading minus gives three parts and fails.
        const QStringList ends = parser.value(alarmLimits).split(QLatin1Char('-'));
        bool okLow = false, okHigh = false;
        cmd.nAlarmLow = ends.size() == 2 ? ends[0].toInt(&okLow) : 0;
        cmd.nAlarmHigh = ends.size() == 2 ? ends[1].toInt(&okHigh) : 0;
        if (!okLow || !okHigh || cmd.nAlarmLow < 1 || cmd.nAlarmHigh > 600 ||
            cmd.nAlarmLow >= cmd.nAlarmHigh)
            return fail(QStringLiteral("--alarm-limits must be LOW-HIGH beats a minute, 1 to 600, "
                                       "LOW under HIGH."));
    }
    // --printer needs --print. --print and --embedding each take their own file and exclude a
    // positional file and --record; --embedding also excludes --print.
    if (parser.isSet(printer) && !parser.isSet(print))
        return fail(QStringLiteral("--printer goes with --print."));
    if (parser.isSet(print) && (!files.isEmpty() || parser.isSet(record)))
        return fail(QStringLiteral("--print takes its file and nothing to open or record."));
    if (parser.isSet(embedding) &&
        (!files.isEmpty() || parser.isSet(record) || parser.isSet(print)))
        return fail(QStringLiteral("--embedding takes its file and nothing to open, record or "
                                   "print."));
    // The value of an option that was not given is an empty string, so these fields are empty
    // then.
    cmd.strEmbeddingFile = parser.value(embedding);
    cmd.strPrintFile = parser.value(print);
    cmd.strPrinter = parser.value(printer);
    const QString patient = parser.value(animal);
    // Without --demo-animal the value is empty, which counts as a dog. The option is accepted with
    // or without --demo.
    if (parser.isSet(animal) && patient != QLatin1String("dog") && patient != QLatin1String("cat"))
        return fail(QStringLiteral("--demo-animal must be dog or cat."));
    cmd.bDemoCat = patient == QLatin1String("cat");
    cmd.bDemo = parser.isSet(demo);
    if (parser.isSet(rhythm)) {
        if (!cmd.bDemo)
            return fail(QStringLiteral("--demo-rhythm goes with --demo."));
        std::string error;
        // On failure ParseRhythm fills `error`, and it is reported with a full stop added.
        if (!ParseRhythm("--demo-rhythm", parser.value(rhythm).toStdString(), &cmd.demoRhythm,
                         &error))
            return fail(QString::fromStdString(error) + QLatin1Char('.'));
    }
    // Like --demo-rhythm, the anaesthesia script is refused without --demo.
    if (parser.isSet(anaesthesia) && !cmd.bDemo)
        return fail(QStringLiteral("--demo-anaesthesia goes with --demo."));
    cmd.bDemoAnaesthesia = parser.isSet(anaesthesia);
    cmd.strSerialDevice = parser.value(device);
    cmd.strSettingsFile = parser.value(settings);
    cmd.strFileName = files.value(0);
    cmd.bSplash = parser.isSet(splash);
    cmd.bTimeFirstPaint = parser.isSet(firstPaint);
    cmd.bTimeSession = parser.isSet(timeSession);
    return cmd;
}
