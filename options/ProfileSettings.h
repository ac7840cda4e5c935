#pragma once

#include "SchemeColours.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QSettings;

// The recorder's ports are numbered 1 to kPortCount (COM1 to COM4 where the platform names
// them). The settings hold a port by its index, 0 to kPortCount - 1: the General page's choice
// (COMS, -1 for none) and the device of each port (PortDevice).
constexpr int kPortCount = 4;
using PortDevices = std::array<QString, kPortCount>;
// The port number of a settings index; -1 (no port) for a negative index.
constexpr int PortOfIndex(int nIndex) {
    return nIndex < 0 ? -1 : nIndex + 1;
}
// The settings index of a port number; -1 for a number outside 1 to kPortCount.
constexpr int IndexOfPort(int nPort) {
    return nPort >= 1 && nPort <= kPortCount ? nPort - 1 : -1;
}

PortDevices DefaultPortDevices();

// The species the alarm limits are kept for.
constexpr int kAlarmSpeciesCount = 5;

// Monochrome and colour members of the print option pairs.
constexpr int kMono = 0;
constexpr int kColour = 1;
using PrintPair = std::array<std::int32_t, 2>;

// Every user option of the program, held for the whole run. Read from the profile at
// start-up and written back at exit. The user colours of the "View" section live in the
// user row of the scheme table, which is why the table is part of the block.
struct ProfileSettings {
    // Every setting at its first-run value: the defaults of ProfileTextEntries and
    // ProfileEntries, the rest of the scheme table as DefaultSchemeTable gives it.
    ProfileSettings();

    QString InitDir;
    // The serial device of each port, by its index.
    PortDevices PortDevice;
    std::int32_t Scheme;
    std::int32_t Speed; // mm/s of the drawing and the page
    std::int32_t Gain;  // mm/mV likewise
    std::int32_t COMS;
    std::int32_t InitDirSel;
    std::int32_t RealTimeFilter;
    std::int32_t Background;
    std::int32_t MajorGrid;
    std::int32_t MinorGrid;
    std::int32_t Trace;
    std::int32_t EllipseForDots;
    std::int32_t PrintInColour;
    PrintPair GridSelect;
    PrintPair MajorStyle;
    PrintPair MajorSize;
    PrintPair MinorStyle;
    PrintPair MinorSize;
    PrintPair TraceStyle;
    PrintPair TraceSize;
    std::int32_t MeasurementPanel; // the window's measurements panel shown (1) or hidden (0)
    // Where continuous monitoring files go; empty until the user chooses.
    QString ContinuousDir;
    // The heart-rate alarm limits last chosen for each species, in the order of the document's
    // Species (unknown, dog, cat, horse, other), bpm; 0 where none was chosen.
    std::array<std::int32_t, kAlarmSpeciesCount> AlarmLow;
    std::array<std::int32_t, kAlarmSpeciesCount> AlarmHigh;
    SchemeTable schemes = DefaultSchemeTable();

    SchemeColours& UserScheme() { return schemes[kUserScheme]; }
};

// ECG directory rule values of InitDirSel.
enum InitDirRule : std::int32_t { kDirSystemDefault = 0, kDirLastAccessed = 1, kDirSetBelow = 2 };

// One integer setting of the profile: where it lives, its key and its default.
struct ProfileEntry {
    const char* section;
    const char* key;
    std::int32_t* value;
    std::int32_t defaultValue;
};

// The integer settings of `settings`, in load and save order, after the text settings.
std::vector<ProfileEntry> ProfileEntries(ProfileSettings& settings);

// One text setting of the profile: its "Section/Key" path and its default.
struct ProfileTextEntry {
    QString path;
    QString* value;
    QString defaultValue;
};

// The text settings of `settings` (the ECG directory, the port devices), in load and save order.
std::vector<ProfileTextEntry> ProfileTextEntries(ProfileSettings& settings);

// Reads every setting; absent or unreadable keys take their defaults.
void LoadSettings(QSettings& profile, ProfileSettings& settings);
// Writes every setting, changed or not.
void SaveSettings(QSettings& profile, ProfileSettings& settings);

// The organisation and application names of the user profile.
constexpr const char* kProfileCompany = "Tallowin";
constexpr const char* kProfileApplication = "ZM540 Vet";
