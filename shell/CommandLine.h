#pragma once

#include <QString>
#include <QStringList>

#include <string>

// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString strMessage;      // the help, version or error text
    QString strSettingsFile; // an INI file in place of the user profile; empty: the profile
    QString strFileName;     // a recording to open; empty: a new one
    bool bSplash = false;
    bool bTimeFirstPaint = false; // print when the ECG was first painted, then end
    bool bTimeSession = false;    // with a scripted recording: print its processor time
    // This run's port and recording choices.
    bool bDemo = false;            // port 1 is the built-in emulated recorder
    bool bDemoCat = false;         // the emulated recorder is on a cat
    std::string demoRhythm;        // the emulated recorder's rhythm script; empty: sinus rhythm
    bool bDemoAnaesthesia = false; // the emulated recorder plays a scripted anaesthesia
    QString strSerialDevice;       // port 1 is this serial device
    int nMode = -1;                // 1 12-lead, 0 monitoring, -1 as it is
    int nLead = -1;                // lead chooser entry, -1 as it is
    int nFilter = -1;              // filter chooser entry, -1 as it is
    double dRecordSeconds = 0.0;   // > 0: record this long, save to strSavePath and end
    QString strSavePath;           // empty with continuous monitoring: the recording is not saved
    // Continuous monitoring into this EDF+ file while recording (dRecordSeconds 0: until the
    // program is told to stop), with these alarm limits (0 0: the species' own).
    QString strContinuousPath;
    int nAlarmLow = 0, nAlarmHigh = 0;
    QString strPrintFile;     // print this recording's page without a dialog and end
    QString strPrinter;       // on this printer; empty: the default one
    QString strEmbeddingFile; // edit the recording another program holds in this file

    // A scripted recording: no questions, messages to standard error.
    bool IsScripted() const { return dRecordSeconds > 0.0 || !strContinuousPath.isEmpty(); }
};
CommandLine ParseCommandLine(const QStringList& arguments);
// Whether the arguments ask for a print without a display (--print); looked at before the
// application object exists, so that such a run needs no display.
bool AsksForPrint(int argc, const char* const* argv);
