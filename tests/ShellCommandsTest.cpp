// The plain rules of the shell: command states, file directories, window size, command line and
// the recent-file list.
#include "TestSupport.h"

#include "CommandLine.h"
#include "CommandRoutes.h"
#include "Commands.h"
#include "EcgFiles.h"
#include "MainFrame.h"
#include "RecentFileList.h"

#include <QDir>
#include <QKeySequence>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

struct Expect {
    bool bEnabled;
    bool bChecked;
};

// The ASSERT returns from this helper only, so a missing id is reported and the caller's loop goes
// on to the next check.
void ExpectState(const std::vector<CommandState>& states, int id, Expect e) {
    const CommandState* s = FindState(states, id);
    ASSERT_NE(s, nullptr) << id;
    EXPECT_EQ(s->bEnabled, e.bEnabled) << "enabled " << id;
    EXPECT_EQ(s->bChecked, e.bChecked) << "checked " << id;
}

} // namespace

// Each case sets the document's new-record, twelve-lead and modified flags, and whether a session
// is acquiring. The expected columns follow these rules: Record is enabled only for a new record
// and is checked while acquiring. The lead and mode choices need a new record and no session. Save
// needs a change and no session. The idle commands need no session.
TEST(CommandStates, FollowTheDocumentAndTheSession) {
    struct Case {
        const char* name;
        bool bNewRecord, bTwelveLead, bModified, bAcquiring;
        // expected
        bool bRecord, bLeadAndMode, bSave, bIdleCommands;
        const char* recordText;
        const char* leadLabel;
    };
    const Case cases[] = {
        {"empty 12-lead", true, true, false, false, true, true, false, true, "Record",
         "Rhythm lead"},
        {"new 12-lead recording", true, true, true, false, true, true, true, true, "Record",
         "Rhythm lead"},
        {"empty monitoring", true, false, false, false, true, true, false, true, "Monitor",
         "Lead Select"},
        {"loaded from a file", false, true, false, false, false, false, false, true, "Record",
         "Rhythm lead"},
        {"loaded, filter changed", false, false, true, false, false, false, true, true, "Monitor",
         "Lead Select"},
        {"12-lead session", true, true, false, true, true, false, false, false, "Record",
         "Rhythm lead"},
        {"monitoring session, modified", true, false, true, true, true, false, false, false,
         "Monitor", "Lead Select"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case means flags from the previous case cannot carry over.
        DocFixture f;
        f.doc->m_bNewRecord = c.bNewRecord;
        f.doc->m_bTwelveLead = c.bTwelveLead;
        f.doc->SetModifiedFlag(c.bModified);
        // kRecentFileCount files are passed, so ID_FILE_MRU_FILE1 is enabled whenever the idle
        // commands are.
        const std::vector<CommandState> states =
            ComputeCommandStates(*f.doc, c.bAcquiring, kRecentFileCount);

        ExpectState(states, ID_RECORD, {c.bRecord, c.bAcquiring});
        // The Record label follows the mode: "Record" for twelve-lead and "Monitor" otherwise. The
        // lead label below follows the mode in the same way.
        EXPECT_EQ(FindState(states, ID_RECORD)->strText, QString::fromLatin1(c.recordText));
        ExpectState(states, IDC_LEAD_SELECT, {c.bLeadAndMode, false});
        ExpectState(states, ID_TWELVE_LEAD_MONITOR, {c.bLeadAndMode, c.bTwelveLead});
        // Continuous monitoring starts a session where Record could, switching the mode.
        ExpectState(states, ID_CONTINUOUS_MONITOR, {c.bLeadAndMode, false});
        EXPECT_EQ(FindState(states, IDC_LEAD_LABEL)->strText, QString::fromLatin1(c.leadLabel));
        ExpectState(states, ID_FILE_SAVE, {c.bSave, false});
        for (int id : {IDC_FILTER_SELECT, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE_AS,
                       ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT,
                       ID_FILE_PRINT_PREVIEW, ID_FILE_EXPORT_PAGE, ID_FILE_DETAILS,
                       ID_FILE_EXPORT_RECORDING, ID_EDIT_COPY, ID_OPTIONS, ID_FILE_MRU_FILE1})
            ExpectState(states, id, {c.bIdleCommands, false});
        // Undo, cut and paste stay disabled in every case.
        for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE})
            ExpectState(states, id, {false, false});
    }
}

// The document stays in monitoring mode throughout. Only the case with a session running and
// continuous monitoring on enables the event and sound-pause commands.
TEST(CommandStates, EventsAndTheSoundPauseWaitForContinuousMonitoring) {
    DocFixture f;
    f.doc->m_bTwelveLead = 0;
    struct Case {
        bool bAcquiring, bContinuous, bEnabled;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, false},
                          Case{true, true, true}, Case{false, true, false}}) {
        // This labels each case 0 to 3; for example, 2 is acquiring without continuous monitoring.
        SCOPED_TRACE(c.bAcquiring * 2 + c.bContinuous);
        const std::vector<CommandState> states =
            ComputeCommandStates(*f.doc, c.bAcquiring, 0, c.bContinuous);
        ExpectState(states, ID_MONITOR_EVENT, {c.bEnabled, false});
        ExpectState(states, ID_MONITOR_PAUSE_SOUND, {c.bEnabled, false});
    }
}

// Entry i is expected to be enabled when i is below the number of files and no session runs. A
// session disables all of them, even with three files.
TEST(CommandStates, RecentFileEntriesNameAFile) {
    DocFixture f;
    struct Case {
        int nFiles;
        bool bAcquiring;
        bool enabled[kRecentFileCount];
    };
    for (const Case& c :
         {Case{0, false, {false, false, false}}, Case{2, false, {true, true, false}},
          Case{3, false, {true, true, true}}, Case{3, true, {false, false, false}}}) {
        SCOPED_TRACE(c.nFiles);
        const std::vector<CommandState> states =
            ComputeCommandStates(*f.doc, c.bAcquiring, c.nFiles);
        // The recent-file ids are consecutive from ID_FILE_MRU_FILE1.
        for (int i = 0; i < kRecentFileCount; ++i)
            EXPECT_EQ(FindState(states, ID_FILE_MRU_FILE1 + i)->bEnabled, c.enabled[i]) << i;
    }
}

// Every routed id must name a command in the table, appear once among the routes and carry a
// handler. seen collects the ids met so far.
TEST(CommandRoutes, EachRoutedCommandIsInTheTableOnce) {
    QList<int> seen;
    for (const CommandRoute& r : CommandRoutes()) {
        EXPECT_NE(FindCommand(r.id), nullptr) << r.id;
        EXPECT_FALSE(seen.contains(r.id)) << r.id;
        EXPECT_NE(r.handler, nullptr) << r.id;
        seen << r.id;
    }
}

TEST(CommandTable, EveryCommandHasOneEntryWithAPrompt) {
    QList<int> seen;
    for (const CommandInfo& c : CommandTable()) {
        EXPECT_FALSE(seen.contains(c.id)) << c.id;
        seen << c.id;
        EXPECT_NE(c.prompt, nullptr) << c.id;
    }
    // An id the table lacks gives nullptr rather than a default entry.
    EXPECT_EQ(FindCommand(12345), nullptr);
}

// shortcuts holds several keys separated by ';', with empty parts skipped. They are compared as
// parsed QKeySequence values rather than as text, across all commands.
TEST(CommandTable, NoTwoCommandsShareAKey) {
    QList<QKeySequence> keys;
    for (const CommandInfo& c : CommandTable())
        for (const QString& key : QString::fromLatin1(c.shortcuts).split(';', Qt::SkipEmptyParts)) {
            EXPECT_FALSE(keys.contains(QKeySequence(key))) << key.toStdString();
            keys << QKeySequence(key);
        }
}

// With the system-default rule, the open dialog gets an empty directory and the save dialog gets
// the current directory. The other two rules both use InitDir.
TEST(EcgFiles, DialogDirectoriesFollowTheDirectoryRule) {
    struct Case {
        std::int32_t rule;
        QString open, save;
    };
    const QString dir = QStringLiteral("/srv/ecg/");
    const Case cases[] = {
        {kDirSystemDefault, QString(), QDir::currentPath()},
        {kDirLastAccessed, dir, dir},
        {kDirSetBelow, dir, dir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ProfileSettings settings;
        settings.InitDirSel = c.rule;
        settings.InitDir = dir;
        EXPECT_EQ(OpenDialogDirectory(settings), c.open);
        EXPECT_EQ(SaveDialogDirectory(settings), c.save);
    }
}

// ".vecg" is added unless the name already ends in ".vecg" or ".ecg". A trailing dot is reused
// rather than doubled, and a dot in a directory name does not count as a suffix. IsEcgFileName
// ignores case and looks only at the last suffix.
TEST(EcgFiles, SuffixIsAddedOnlyWhenMissing) {
    EXPECT_EQ(WithEcgSuffix("/a/dog"), "/a/dog.vecg");
    EXPECT_EQ(WithEcgSuffix("/a/dog."), "/a/dog.vecg");
    EXPECT_EQ(WithEcgSuffix("/a/dog.vecg"), "/a/dog.vecg");
    EXPECT_EQ(WithEcgSuffix("/a.b/dog.ecg"), "/a.b/dog.ecg");
    EXPECT_EQ(WithEcgSuffix("/a.b/dog"), "/a.b/dog.vecg");
    EXPECT_TRUE(IsEcgFileName("/a/DOG.VECG"));
    EXPECT_FALSE(IsEcgFileName("/a/dog.vecg.txt"));
}

// InitialFrameGeometry returns the client area. An 800 x 600 client with this frame is an 808 x
// 628 window, centred where it fits. Where one dimension does not fit, the client takes the
// available length less the frame in that dimension and starts at the frame's edge.
TEST(MainFrameGeometry, TheWholeWindowFitsTheScreensAvailableArea) {
    // A frame of 4 pixels each side and a 24-pixel title bar: 8 wider and 28 higher.
    const QMargins frame(4, 24, 4, 4);
    struct Case {
        const char* name;
        QRect available, expected; // the client area
    };
    const Case cases[] = {
        // The 808 x 628 window centred: (1280 - 808) / 2 = 236, (1024 - 628) / 2 = 198.
        {"1280 x 1024", QRect(0, 0, 1280, 1024), QRect(240, 222, 800, 600)},
        // 800 wide or less: the whole area, less the frame.
        {"800 x 600", QRect(0, 0, 800, 600), QRect(4, 24, 792, 572)},
        {"640 x 480", QRect(0, 0, 640, 480), QRect(4, 24, 632, 452)},
        // 1920 x 1080 at 200 %: 960 x 540 leaves 512 of height; (960 - 808) / 2 = 76.
        {"960 x 540", QRect(0, 0, 960, 540), QRect(80, 24, 800, 512)},
        // A panel at the top of a second screen: centred in what is left of it.
        {"second screen", QRect(1920, 30, 1920, 1050), QRect(2480, 265, 800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect client = InitialFrameGeometry(c.available, frame);
        EXPECT_EQ(client, c.expected);
        // In every case, the window with its frame must stay inside the available area.
        EXPECT_TRUE(c.available.contains(client.marginsAdded(frame)));
    }
}

// The first argument is the program's name. At most one file name is accepted. A missing option
// value, an unknown option or a second file is an error, and --help asks for the help text.
TEST(CommandLine, OptionsAndFile) {
    struct Case {
        QStringList args;
        CommandLine::Action action;
        QString settingsFile, fileName;
        bool bSplash;
    };
    const Case cases[] = {
        {{"zm540vet"}, CommandLine::Action::Run, {}, {}, false},
        {{"zm540vet", "dog.vecg"}, CommandLine::Action::Run, {}, "dog.vecg", false},
        {{"zm540vet", "--splash", "--settings", "/tmp/s.ini", "dog.vecg"},
         CommandLine::Action::Run,
         "/tmp/s.ini",
         "dog.vecg",
         true},
        {{"zm540vet", "--settings"}, CommandLine::Action::Error, {}, {}, false},
        {{"zm540vet", "--colour"}, CommandLine::Action::Error, {}, {}, false},
        {{"zm540vet", "a.vecg", "b.vecg"}, CommandLine::Action::Error, {}, {}, false},
        {{"zm540vet", "--help"}, CommandLine::Action::Help, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine cmd = ParseCommandLine(c.args);
        EXPECT_EQ(cmd.action, c.action);
        // For Error and Help, only the presence of a message is checked here.
        if (c.action != CommandLine::Action::Run) {
            EXPECT_FALSE(cmd.strMessage.isEmpty());
            continue;
        }
        EXPECT_EQ(cmd.strSettingsFile, c.settingsFile);
        EXPECT_EQ(cmd.strFileName, c.fileName);
        EXPECT_EQ(cmd.bSplash, c.bSplash);
    }
}

// Leads map to their place in I, II, III, aVR, aVL, aVF, so aVF is 5. Filters map to their place
// in Unfiltered, 100Hz, 40Hz, so 40Hz is 2. An absent option leaves -1. Names are matched exactly,
// so "avf" is refused.
TEST(CommandLine, LeadAndFilterNames) {
    struct Case {
        QStringList args;
        int nLead, nFilter;
        const char* error; // null: accepted
    };
    const Case cases[] = {
        {{"--lead", "I"}, 0, -1, nullptr},
        {{"--lead", "aVF", "--filter", "40Hz"}, 5, 2, nullptr},
        {{"--filter", "Unfiltered"}, -1, 0, nullptr},
        {{"--lead", "V1"}, -1, -1, "--lead must be I, II, III, aVR, aVL or aVF."},
        {{"--lead", "avf"}, -1, -1, "--lead must be I, II, III, aVR, aVL or aVF."},
        {{"--filter", "50Hz"}, -1, -1, "--filter must be Unfiltered, 100Hz or 40Hz."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine cmd = ParseCommandLine(QStringList{"zm540vet"} + c.args);
        if (c.error) {
            EXPECT_EQ(cmd.action, CommandLine::Action::Error);
            EXPECT_EQ(cmd.strMessage, c.error);
            continue;
        }
        EXPECT_EQ(cmd.action, CommandLine::Action::Run);
        EXPECT_EQ(cmd.nLead, c.nLead);
        EXPECT_EQ(cmd.nFilter, c.nFilter);
    }
    // The help names the same choices (its lines are wrapped).
    const QString help = ParseCommandLine({"zm540vet", "--help"}).strMessage.simplified();
    // simplified() collapses the help's line breaks and indentation to single spaces, so a wrapped
    // sentence can be matched as one line.
    EXPECT_TRUE(
        help.contains("--lead <lead> Rhythm or monitored lead: I, II, III, aVR, aVL or aVF."))
        << help.toStdString();
    EXPECT_TRUE(help.contains("--filter <class> Filter class: Unfiltered, 100Hz or 40Hz."))
        << help.toStdString();
}

// Without --demo-rhythm the rhythm is empty. A pattern of beat letters is kept as given, and a
// named rhythm becomes its pattern: "vt" gives eight N then six V, while "sinus" gives the empty
// pattern. The error counts letters from 1.
TEST(CommandLine, DemoRhythm) {
    // A script or a named rhythm, parsed as ks770sim parses it, for the built-in recorder only.
    struct Case {
        QStringList args;
        const char* rhythm; // null: refused
        const char* error;
    };
    const Case cases[] = {
        {{"--demo"}, "", nullptr},
        {{"--demo", "--demo-rhythm", "NNVN"}, "NNVN", nullptr},
        {{"--demo", "--demo-rhythm", "vt"}, "NNNNNNNNVVVVVV", nullptr},
        {{"--demo", "--demo-rhythm", "sinus"}, "", nullptr},
        {{"--demo", "--demo-rhythm", "NNZ"},
         nullptr,
         "--demo-rhythm: 'Z' (letter 3 of 'NNZ') is not a beat; a rhythm is a pattern of the "
         "letters N (sinus), S (supraventricular premature), V (ventricular premature), B "
         "(blocked P wave) and - (pause)."},
        {{"--demo", "--demo-rhythm", "couplet"},
         nullptr,
         "--demo-rhythm: 'couplet' is not a named rhythm"},
        {{"--demo", "--demo-rhythm", ""}, nullptr, "--demo-rhythm needs a pattern"},
        {{"--demo-rhythm", "vt"}, nullptr, "--demo-rhythm goes with --demo."},
        {{"--demo-anaesthesia"}, nullptr, "--demo-anaesthesia goes with --demo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine cmd = ParseCommandLine(QStringList{"zm540vet"} + c.args);
        if (!c.rhythm) {
            EXPECT_EQ(cmd.action, CommandLine::Action::Error);
            // startsWith is used because some messages go on past the text given in the table.
            EXPECT_TRUE(cmd.strMessage.startsWith(QLatin1String(c.error)))
                << cmd.strMessage.toStdString();
            continue;
        }
        EXPECT_EQ(cmd.action, CommandLine::Action::Run);
        EXPECT_TRUE(cmd.bDemo);
        EXPECT_EQ(cmd.demoRhythm, c.rhythm);
    }
    EXPECT_TRUE(ParseCommandLine({"zm540vet", "--demo", "--demo-anaesthesia"}).bDemoAnaesthesia);
    // The help names the rhythms.
    const QString help = ParseCommandLine({"zm540vet", "--help"}).strMessage.simplified();
    EXPECT_TRUE(help.contains("or a named rhythm: sinus, vpc, bigeminy, couplets, vt, spc, svt, "
                              "av-block, av-block-2to1 or pauses."))
        << help.toStdString();
}

// Add puts a file first, drops an earlier copy of it and keeps three. So a, b, c, b, d gives [b,
// c, a] after the second b, then [d, b, c] after d, with a dropped.
TEST(RecentFileList, NewestFirstWithoutDuplicatesAndKeptInTheProfile) {
    QTemporaryDir dir;
    CRecentFileList list(3);
    for (const char* name : {"a.vecg", "b.vecg", "c.vecg", "b.vecg", "d.vecg"})
        list.Add(dir.filePath(QString::fromLatin1(name)));
    EXPECT_EQ(list.Files(), QStringList({dir.filePath("d.vecg"), dir.filePath("b.vecg"),
                                         dir.filePath("c.vecg")}));

    QSettings profile(dir.filePath("profile.ini"), QSettings::IniFormat);
    list.Save(profile);
    CRecentFileList shorter(3);
    shorter.Add(dir.filePath("x.vecg"));
    shorter.Save(profile); // entries beyond the list go from the profile
    CRecentFileList loaded(3);
    loaded.Load(profile);
    EXPECT_EQ(loaded.Files(), QStringList({dir.filePath("x.vecg")}));

    // The number shown is the index plus one, with '&' making it the menu mnemonic. The '&' in the
    // path is doubled so that Qt shows it as text.
    EXPECT_EQ(CRecentFileList::MenuText(1, "/ecg/R&D.vecg"), "&2 /ecg/R&&D.vecg");
    const QString longPath = QStringLiteral("/") + QString(80, QLatin1Char('x')) + ".vecg";
    // A long path is cut to at most 48 characters after the three-character prefix, keeping the
    // end with the file name.
    EXPECT_LE(CRecentFileList::MenuText(0, longPath).size(), 3 + 48);
    EXPECT_TRUE(CRecentFileList::MenuText(0, longPath).endsWith("xx.vecg"));
}

// Save As names a recording without a file after what is known of it.
TEST(EcgFiles, SaveAsProposesTheAnimalTheCaseAndTheTime) {
    // Setting TZ to UTC makes the formatted time the same on every machine, and tzset makes the C
    // library read the new TZ.
    qputenv("TZ", "UTC");
    tzset();
    const std::int64_t t = 1'797'161'280; // 2026-12-13 11:28 UTC
    struct Case {
        const char* name;
        const char* caseNumber;
        std::int64_t tRecorded;
        const char* proposed;
    };
    // The parts present are joined by spaces: name, case number, then the time as "yyyy-MM-dd
    // HHmm", with ".vecg" added. A time of 0 means none, and no parts at all gives "Untitled".
    // Runs of whitespace become one space and the ends are trimmed. '/', ':', '*' and '?' become
    // '-', and "../Rex" becomes "-Rex".
    for (const Case& c : {
             Case{"Bella", "C-2026-0412", t, "Bella C-2026-0412 2026-12-13 1128.vecg"},
             Case{"Bella", "", t, "Bella 2026-12-13 1128.vecg"},
             Case{"", "C-2026-0412", t, "C-2026-0412 2026-12-13 1128.vecg"},
             Case{"", "", t, "2026-12-13 1128.vecg"},
             Case{"Bella", "C-2026-0412", 0, "Bella C-2026-0412.vecg"},
             Case{"", "", 0, "Untitled.vecg"},
             Case{"  Max  the\tdog ", "", 0, "Max the dog.vecg"},
             Case{"../Rex", "C/2024:08*15?", 0, "-Rex C-2024-08-15-.vecg"},
         }) {
        SCOPED_TRACE(c.proposed);
        RecordingDetails d;
        d.name = QString::fromUtf8(c.name);
        d.caseNumber = QString::fromUtf8(c.caseNumber);
        EXPECT_EQ(ProposedFileName(d, c.tRecorded), QString::fromUtf8(c.proposed));
    }
}

// --continuous needs --record, and with it 0 seconds is accepted. It also fixes monitoring mode,
// so --mode 12lead is refused and nMode stays 0. --alarm-limits, written low-high, needs
// --continuous; when it is absent, both limits stay 0.
TEST(CommandLine, ContinuousMonitoring) {
    // Continuous monitoring records in monitoring mode, for a time or until stopped, with the
    // species' alarm limits or those given.
    struct Case {
        QStringList args;
        const char* error; // null: accepted
        double seconds;
        int low, high;
    };
    const Case cases[] = {
        {{"--record", "0", "--continuous", "a.edf"}, nullptr, 0.0, 0, 0},
        {{"--record", "7200", "--continuous", "a.edf", "--save", "a.vecg"}, nullptr, 7200.0, 0, 0},
        {{"--record", "0", "--continuous", "a.edf", "--alarm-limits", "60-180"},
         nullptr,
         0.0,
         60,
         180},
        {{"--continuous", "a.edf"}, "--continuous goes with --record.", 0, 0, 0},
        {{"--record", "0", "--save", "a.vecg"},
         "--record needs a number of seconds above 0.",
         0,
         0,
         0},
        {{"--record", "7200", "--save", "a.vecg"},
         "--record needs a number of seconds above 0.",
         0,
         0,
         0},
        {{"--record", "0", "--continuous", "a.edf", "--mode", "12lead"},
         "--continuous monitors: it does not go with --mode 12lead.",
         0,
         0,
         0},
        {{"--record", "5", "--save", "a.vecg", "--alarm-limits", "60-180"},
         "--alarm-limits goes with --continuous.",
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine cmd = ParseCommandLine(QStringList{"zm540vet"} + c.args);
        if (c.error) {
            EXPECT_EQ(cmd.action, CommandLine::Action::Error);
            EXPECT_EQ(cmd.strMessage, c.error);
            continue;
        }
        EXPECT_EQ(cmd.action, CommandLine::Action::Run);
        EXPECT_TRUE(cmd.IsScripted());
        EXPECT_EQ(cmd.strContinuousPath, QStringLiteral("a.edf"));
        EXPECT_EQ(cmd.nMode, 0);
        EXPECT_EQ(cmd.dRecordSeconds, c.seconds);
        EXPECT_EQ(cmd.nAlarmLow, c.low);
        EXPECT_EQ(cmd.nAlarmHigh, c.high);
    }
    // Each of these strings is refused: a missing high, a low above the high, a low of 0, a high
    // of 700, letters, and an empty high. All give a message with the same opening words.
    for (const char* limits : {"60", "180-60", "0-100", "60-700", "a-b", "60-"}) {
        SCOPED_TRACE(limits);
        const CommandLine cmd = ParseCommandLine(
            {"zm540vet", "--record", "0", "--continuous", "a.edf", "--alarm-limits", limits});
        EXPECT_EQ(cmd.action, CommandLine::Action::Error);
        EXPECT_TRUE(cmd.strMessage.startsWith(QLatin1String("--alarm-limits must be")));
    }
}
