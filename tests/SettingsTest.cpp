/*
 * Checks that a new ProfileSettings holds the first-run values, that LoadSettings fills it from an
 * INI profile with those values for missing or unreadable keys, and that SaveSettings writes every
 * key so a save and then a load give the fields back. kDefaults and kTextDefaults list the integer
 * and text keys with their first-run values, in the order the entry tables are expected to return
 * them. The tests match fields to rows by index, so a new setting goes into the tables and the
 * field lists at the same place. ProfileFixture gives each test its own INI file in a temporary
 * directory.
 */
#include "ProfileSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProfileFixture {
    QTemporaryDir dir;
    QString Path() const { return dir.filePath(QStringLiteral("profile.ini")); }
    // Each call makes a separate QSettings on the same file. The tests drop it at the end of the
    // statement, and QSettings writes unsaved changes when destroyed, so the next Open reads them.
    std::unique_ptr<QSettings> Open() const {
        return std::make_unique<QSettings>(Path(), QSettings::IniFormat);
    }
};

// value is qint64 so that one column can hold both the colour values and the -1 of General/COMS.
struct Expected {
    const char* key;
    qint64 value;
};

// Every key the program keeps, with its first-run value.
const Expected kDefaults[] = {
    {"View/Scheme", 0},
    {"View/Speed", 25},
    {"View/Gain", 10},
    {"View/UserBkGround", 0xFFFFFF},
    {"View/UserMajor", 0x0080FF},
    {"View/UserMinor", 0xCECEFF},
    {"View/UserColour1", 0x800000},
    {"View/UserColour2", 0x000000},
    {"View/UserColour3", 0x008000},
    {"View/UserLabel", 0xFF0000},
    {"General/COMS", -1},
    {"General/InitDirSel", 0},
    {"Advance/RealTimeFilter", 0},
    {"Print/Background", 0xFFFFFF},
    {"Print/MajorGrid", 0x0080FF},
    {"Print/MinorGrid", 0xCECEFF},
    {"Print/Trace", 0x000000},
    {"Print/EllipseForDots", 0},
    {"Print/PrintInColour", 1},
    {"Print/MonoGridSelect", 0},
    {"Print/MonoMajorStyle", 0},
    {"Print/MonoMajorSize", 2},
    {"Print/MonoMinorStyle", 2},
    {"Print/MonoMinorSize", 1},
    {"Print/MonoTraceStyle", 0},
    {"Print/MonoTraceSize", 2},
    {"Print/ColorGridSelect", 1},
    {"Print/ColorMajorStyle", 0},
    {"Print/ColorMajorSize", 2},
    {"Print/ColorMinorStyle", 0},
    {"Print/ColorMinorSize", 1},
    {"Print/ColorTraceStyle", 0},
    {"Print/ColorTraceSize", 2},
    {"Window/MeasurementPanel", 1},
    // The alarm limits chosen for each species: none yet.
    {"Alarms/UnknownLow", 0},
    {"Alarms/UnknownHigh", 0},
    {"Alarms/DogLow", 0},
    {"Alarms/DogHigh", 0},
    {"Alarms/CatLow", 0},
    {"Alarms/CatHigh", 0},
    {"Alarms/HorseLow", 0},
    {"Alarms/HorseHigh", 0},
    {"Alarms/OtherLow", 0},
    {"Alarms/OtherHigh", 0},
};

// Text keys are compared as strings, so they have their own table. The port devices differ by
// platform through Q_OS_WIN.
struct ExpectedText {
    const char* key;
    const char* value;
};

// The text settings with their first-run values.
const ExpectedText kTextDefaults[] = {
    {"General/InitDir", "."},
#ifdef Q_OS_WIN
    {"General/Port1Device", "COM1"}, {"General/Port2Device", "COM2"},
    {"General/Port3Device", "COM3"}, {"General/Port4Device", "COM4"},
#else
    {"General/Port1Device", "/dev/ttyS0"},
    {"General/Port2Device", "/dev/ttyS1"},
    {"General/Port3Device", "/dev/ttyS2"},
    {"General/Port4Device", "/dev/ttyS3"},
#endif
    {"Monitor/ContinuousDir", ""},
};

} // namespace

// The object is built without any profile, so every value seen here comes from the constructor.
// The fields array lists them in kDefaults order, with the View/User* keys read from the user row
// of the scheme table.
TEST(Settings, NewSettingsHoldTheFirstRunValues) {
    const ProfileSettings s;
    const SchemeColours& user = s.schemes[kUserScheme];
    // The fields in the order of kDefaults.
    const qint64 fields[] = {
        s.Scheme,
        s.Speed,
        s.Gain,
        user.crBackground,
        user.crMajorGrid,
        user.crMinorGrid,
        user.crChannel1,
        user.crChannel2,
        user.crChannel3,
        user.crLabel,
        s.COMS,
        s.InitDirSel,
        s.RealTimeFilter,
        s.Background,
        s.MajorGrid,
        s.MinorGrid,
        s.Trace,
        s.EllipseForDots,
        s.PrintInColour,
        s.GridSelect[kMono],
        s.MajorStyle[kMono],
        s.MajorSize[kMono],
        s.MinorStyle[kMono],
        s.MinorSize[kMono],
        s.TraceStyle[kMono],
        s.TraceSize[kMono],
        s.GridSelect[kColour],
        s.MajorStyle[kColour],
        s.MajorSize[kColour],
        s.MinorStyle[kColour],
        s.MinorSize[kColour],
        s.TraceStyle[kColour],
        s.TraceSize[kColour],
        s.MeasurementPanel,
        s.AlarmLow[0],
        s.AlarmHigh[0],
        s.AlarmLow[1],
        s.AlarmHigh[1],
        s.AlarmLow[2],
        s.AlarmHigh[2],
        s.AlarmLow[3],
        s.AlarmHigh[3],
        s.AlarmLow[4],
        s.AlarmHigh[4],
    };
    // If a key is added to one list only, the lengths differ and the loop below would read past
    // the shorter array; the ASSERT ends the test here instead.
    ASSERT_EQ(std::size(fields), std::size(kDefaults));
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(fields[i], kDefaults[i].value) << kDefaults[i].key;

    const QString texts[] = {s.InitDir,       s.PortDevice[0], s.PortDevice[1],
                             s.PortDevice[2], s.PortDevice[3], s.ContinuousDir};
    ASSERT_EQ(std::size(texts), std::size(kTextDefaults));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(texts[i], kTextDefaults[i].value) << kTextDefaults[i].key;

    // The rest of the scheme table is the built-in one.
    EXPECT_EQ(user.nSpare, 6u);
    // Two built-in rows are spot-checked, so a constructor that filled only the user row would
    // fail.
    EXPECT_EQ(s.schemes[2].crBackground, 0x000000u);
    EXPECT_EQ(s.schemes[5].crMajorGrid, 0xB469FFu);
}

// A profile file that does not exist yet must not leave earlier values in place: LoadSettings has
// to put back each default. The save that follows must write every key of both tables and nothing
// more.
TEST(Settings, EmptyProfileGivesDefaultsAndASaveWritesEveryKey) {
    ProfileFixture p;
    ProfileSettings s;
    // Each of these starts away from its default, so the load below has to overwrite it.
    s.COMS = 3;
    s.InitDir = "elsewhere";
    s.PortDevice[3] = "/dev/ttyUSB9";
    s.UserScheme().crLabel = 0x123456;
    LoadSettings(*p.Open(), s);
    EXPECT_EQ(s.InitDir, ".");
    // Row 4 of kTextDefaults is Port4Device on either platform: row 0 is InitDir and rows 1 to 4
    // are the ports.
    EXPECT_EQ(s.PortDevice[3], kTextDefaults[4].value);
    EXPECT_EQ(s.COMS, -1);
    EXPECT_EQ(s.UserScheme().crLabel, 0xFF0000u);

    SaveSettings(*p.Open(), s);
    auto profile = p.Open();
    // 44 integer keys plus 6 text keys make 50, so a stray or missing key changes the count.
    EXPECT_EQ(profile->allKeys().size(), std::size(kDefaults) + std::size(kTextDefaults));
    for (const ExpectedText& e : kTextDefaults)
        EXPECT_EQ(profile->value(e.key).toString(), e.value) << e.key;
    for (const Expected& e : kDefaults)
        EXPECT_EQ(profile->value(e.key).toLongLong(), e.value) << e.key;

    // The table holds exactly these keys, in this order (the order of loading and saving).
    const std::vector<ProfileEntry> entries = ProfileEntries(s);
    ASSERT_EQ(entries.size(), std::size(kDefaults));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(QString("%1/%2").arg(entries[i].section, entries[i].key), kDefaults[i].key);
        EXPECT_EQ(entries[i].defaultValue, kDefaults[i].value) << kDefaults[i].key;
    }
    const std::vector<ProfileTextEntry> texts = ProfileTextEntries(s);
    ASSERT_EQ(texts.size(), std::size(kTextDefaults));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].path, kTextDefaults[i].key);
        EXPECT_EQ(texts[i].defaultValue, kTextDefaults[i].value) << kTextDefaults[i].key;
    }
}

// Values that differ from the defaults are saved and then read into a second object: a negative
// size, a colour above 16 bits, text paths and one alarm pair.
TEST(Settings, SaveLoadRoundTrip) {
    ProfileFixture p;
    ProfileSettings s;
    s.InitDir = "/srv/ecg/";
    s.Scheme = 2;
    s.COMS = -1;
    s.InitDirSel = 1;
    s.RealTimeFilter = 1;
    s.Trace = 0x00ABCDEF;
    s.PrintInColour = 0;
    s.GridSelect = {1, 0};
    s.TraceSize = {-7, 5};
    s.UserScheme().crBackground = 0x0000FF;
    s.PortDevice[2] = "/dev/ttyUSB0";
    s.ContinuousDir = "/srv/monitoring";
    s.AlarmLow[2] = 110; // cats
    s.AlarmHigh[2] = 210;
    SaveSettings(*p.Open(), s);

    ProfileSettings t;
    t.COMS = 2; // the stored -1 must come back
    LoadSettings(*p.Open(), t);
    EXPECT_EQ(t.InitDir, "/srv/ecg/");
    EXPECT_EQ(t.Scheme, 2);
    EXPECT_EQ(t.COMS, -1);
    EXPECT_EQ(t.InitDirSel, 1);
    EXPECT_EQ(t.RealTimeFilter, 1);
    EXPECT_EQ(t.Trace, 0x00ABCDEF);
    EXPECT_EQ(t.PrintInColour, 0);
    EXPECT_EQ(t.GridSelect, (PrintPair{1, 0}));
    EXPECT_EQ(t.TraceSize, (PrintPair{-7, 5}));
    EXPECT_EQ(t.UserScheme().crBackground, 0x0000FFu);
    EXPECT_EQ(t.PortDevice[2], "/dev/ttyUSB0");
    EXPECT_EQ(t.ContinuousDir, "/srv/monitoring");
    EXPECT_EQ(t.AlarmLow, (std::array<std::int32_t, 5>{0, 0, 110, 0, 0}));
    EXPECT_EQ(t.AlarmHigh, (std::array<std::int32_t, 5>{0, 0, 210, 0, 0}));
}

// The profile is written by hand with an unreadable COMS. The braces destroy that QSettings before
// the load, so the values are on disk. Index 6 of the scheme table is the row that the View/User*
// keys load into.
TEST(Settings, UserColoursAreTheUserSchemeRow) {
    ProfileFixture p;
    {
        auto profile = p.Open();
        profile->setValue("View/Scheme", 3);
        profile->setValue("View/UserBkGround", 0x112233);
        profile->setValue("View/UserLabel", 0x445566);
        profile->setValue("General/COMS", "not a number"); // an edited profile
    }
    ProfileSettings s;
    LoadSettings(*p.Open(), s);
    EXPECT_EQ(GetSchemeColours(s.schemes, 6).crBackground, 0x112233u);
    EXPECT_EQ(GetSchemeColours(s.schemes, 6).crLabel, 0x445566u);
    EXPECT_EQ(s.COMS, -1);
    // Another scheme being current does not stop the user row from being saved.
    EXPECT_EQ(s.Scheme, 3);
    s.UserScheme().crMinorGrid = 0x0A0B0C;
    // Only crMinorGrid changed. The check on View/UserBkGround shows that the save writes the
    // whole user row, not just the changed colours.
    SaveSettings(*p.Open(), s);
    EXPECT_EQ(p.Open()->value("View/UserMinor").toInt(), 0x0A0B0C);
    EXPECT_EQ(p.Open()->value("View/UserBkGround").toInt(), 0x112233);
}
