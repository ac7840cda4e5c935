/*
 * Describes the main window's commands and decides their state. A constant table gives each
 * command its menu text, shortcuts, status prompt, tool tip, icon and whether it checks. Further
 * tables lay out the menus, toolbar and accelerator keys for each frame mode, and the ...Of
 * functions pick one by mode. FindCommand looks an id up in the command table, while
 * ComputeCommandStates and ScaleCommandStates build the enabled, checked and text state that
 * FindState later looks up. Speed and gain ids are consecutive, which compile-time checks guard,
 * so index arithmetic maps between an id and its chart value.
 */
#include "Commands.h"

#include "ChartScale.h"
#include "ZM540Doc.h"

#include <algorithm>
#include <array>

namespace {

// clang-format off
constexpr std::array<CommandInfo, 42> kCommands = {{
    {ID_FILE_NEW, "&New\tCtrl+N", "Ctrl+N",
     "Clears all memory and ready for a new ECG", "New ECG", ":/icons/new.svg", false},
    {ID_FILE_OPEN, "&Open...\tCtrl+O", "Ctrl+O",
     "Open an existing ECG file", "Open", ":/icons/open.svg", false},
    {ID_FILE_SAVE, "&Save\tCtrl+S", "Ctrl+S",
     "Save the ECG file", "Save", ":/icons/save.svg", false},
    {ID_FILE_SAVE_AS, "Save &As...", "",
     "Save the ECG to a new file", "Save As", nullptr, false},
    {ID_FILE_DETAILS, "Recording &Details...", "",
     "Enter the animal, its owner and the case the recording is of", "Recording Details",
     nullptr, false},
    {ID_FILE_EXPORT_PAGE, "&Export Page...", "",
     "Save the printed page as a PDF, SVG or PNG file", "Export Page", nullptr, false},
    {ID_FILE_EXPORT_RECORDING, "Export &Recording...", "",
     "Save the traces as EDF+ for other biosignal programs, or as CSV", "Export Recording",
     nullptr, false},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", "Ctrl+P",
     "Print the ECG", "Print", ":/icons/print.svg", false},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "",
     "Display full pages", "Print Preview", ":/icons/preview.svg", false},
    // Prints on the current printer without asking; on no menu or bar.
    {ID_FILE_PRINT_DIRECT, nullptr, "", "", nullptr, nullptr, false},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "",
     "Change the printer and printing options", "Print Setup", nullptr, false},
    {ID_FILE_UPDATE, "&Update\tCtrl+S", "",
     "Update the container to show any changes", "Update", ":/icons/save.svg", false},
    {ID_FILE_SAVE_COPY_AS, "Save Copy &As...", "",
     "Save a copy of the active document with a new name", "Save Copy", nullptr, false},
    {ID_CANCEL_EDIT_INPLACE, nullptr, "", "Cancel in-place editing", nullptr, nullptr, false},
    {ID_NEXT_PANE, nullptr, "", "Switch to the next window pane", "Next Pane", nullptr, false},
    {ID_PREV_PANE, nullptr, "", "Switch back to the previous window pane", "Previous Pane",
     nullptr, false},
    {ID_APP_EXIT, "E&xit", "",
     "Quit the application; prompts to save documents", "Exit", nullptr, false},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Ctrl+Z;Alt+Backspace",
     "Undo the last action", "Undo", nullptr, false},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Ctrl+X;Shift+Del",
     "Cut the selection and put it on the Clipboard", "Cut", nullptr, false},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", "Ctrl+C;Ctrl+Ins",
     "Copy the selection and put it on the Clipboard", "Copy", ":/icons/copy.svg", false},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Ctrl+V;Shift+Ins",
     "Insert Clipboard contents", "Paste", nullptr, false},
    {ID_OPTIONS, "&Options...", "",
     "Setup and options for ZM540", "Setup", ":/icons/options.svg", false},
    {ID_VIEW_TOOLBAR, "&Toolbar", "",
     "Show or hide the toolbar", "Toggle ToolBar", nullptr, true},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "",
     "Show or hide the status bar", "Toggle StatusBar", nullptr, true},
    {ID_VIEW_MEASUREMENTS, "&Measurements", "",
     "Show or hide the measurements panel", "Toggle Measurements", nullptr, true},
    {ID_VIEW_SPEED_25, "25 mm/&s", "", "Draw and print at 25 mm/s", "25 mm/s", nullptr, true},
    {ID_VIEW_SPEED_50, "50 mm/s", "",
     "Draw and print at 50 mm/s, for narrow complexes and fast rates", "50 mm/s", nullptr, true},
    {ID_VIEW_GAIN_5, "5 mm/mV", "", "Draw and print 1 mV 5 mm high, for very large complexes",
     "5 mm/mV", nullptr, true},
    {ID_VIEW_GAIN_10, "10 mm/m&V", "", "Draw and print 1 mV 10 mm high", "10 mm/mV", nullptr,
     true},
    {ID_VIEW_GAIN_20, "20 mm/mV", "", "Draw and print 1 mV 20 mm high, for small complexes",
     "20 mm/mV", nullptr, true},
    {ID_HELP, "&User Guide\tF1", "F1", "Open the user guide", "User Guide", nullptr, false},
    {ID_APP_ABOUT, "&About ZM540...", "",
     "Display program information, version number and copyright", "About",
     ":/icons/about.svg", false},
    {ID_TWELVE_LEAD_MONITOR, nullptr, "Ctrl+M",
     "Selects full 12 leads system or single rhythm lead monitoring", "12 Lead/Monitor",
     ":/icons/twelvelead.svg", true},
    {ID_RECORD, nullptr, "Ctrl+R",
     "Starting and stopping recording", "Record", nullptr, true},
    {ID_CONTINUOUS_MONITOR, "&Continuous Monitoring\tCtrl+Shift+M", "Ctrl+Shift+M",
     "Monitor the rhythm lead with heart-rate alarms, writing all of it to a file",
     "Continuous Monitoring", nullptr, false},
    {ID_MONITOR_EVENT, "Note &Event...\tF2", "F2",
     "Note an event, a drug given say, in the monitoring file at this moment", "Note Event",
     nullptr, false},
    {ID_MONITOR_PAUSE_SOUND, "&Pause Alarm Sound\tF3", "F3",
     "Silence the alarm sound for 2 minutes", "Pause Alarm Sound", nullptr, false},
    {IDC_LEAD_SELECT, nullptr, "",
     "Rhythm lead selection", "Lead Select", nullptr, false, true},
    {IDC_FILTER_SELECT, nullptr, "",
     "Select filter class", "Filter", nullptr, false, true},
    {ID_FILE_MRU_FILE1, nullptr, "", "Open this document", nullptr, nullptr, false},
    {CommandId(ID_FILE_MRU_FILE1 + 1), nullptr, "", "Open this document", nullptr, nullptr, false},
    {CommandId(ID_FILE_MRU_FILE1 + 2), nullptr, "", "Open this document", nullptr, nullptr, false},
}};
// clang-format on

static_assert(kRecentFileCount == 3, "the table holds three recent-file entries");

// The Monitor menu is only here, and neither embedded mode's menus, toolbar or keys name its
// commands, so continuous monitoring, events and alarm sound are reached only from the main
// window. ID_FILE_MRU_FILE1 stands once for the whole recent-file list.
const MenuLayout kMainMenu[] = {
    {"&File",
     {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_DETAILS,
      ID_FILE_EXPORT_PAGE, ID_FILE_EXPORT_RECORDING, kSeparator, ID_FILE_PRINT,
      ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, kSeparator, ID_FILE_MRU_FILE1, kSeparator,
      ID_APP_EXIT}},
    {"&Edit",
     {ID_EDIT_UNDO, kSeparator, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, kSeparator, ID_OPTIONS}},
    {"&View",
     {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_MEASUREMENTS, kSeparator, ID_VIEW_SPEED_25,
      ID_VIEW_SPEED_50, kSeparator, ID_VIEW_GAIN_5, ID_VIEW_GAIN_10, ID_VIEW_GAIN_20}},
    {"&Monitor", {ID_CONTINUOUS_MONITOR, kSeparator, ID_MONITOR_EVENT, ID_MONITOR_PAUSE_SOUND}},
    {"&Help", {ID_HELP, kSeparator, ID_APP_ABOUT}},
};
// In place, merged with the other program's menus, which go in the empty groups.
const MenuLayout kInPlaceMenu[] = {
    {"&Edit", {ID_EDIT_UNDO, kSeparator, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}},
    {"&View", {ID_VIEW_TOOLBAR}},
    {nullptr, {}},
    {nullptr, {}},
    {"&Help", {ID_APP_ABOUT}},
};
// File offers Update and Save Copy As in place of New, Open, Save and Save As, and has no export
// or recent-file entries, so the held recording is not replaced or renamed from the menus either.
const MenuLayout kOpenedMenu[] = {
    {"&File",
     {ID_FILE_UPDATE, ID_FILE_SAVE_COPY_AS, ID_FILE_DETAILS, kSeparator, ID_FILE_PRINT,
      ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, kSeparator, ID_APP_EXIT}},
    {"&Edit", {ID_EDIT_UNDO, kSeparator, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}},
    {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_MEASUREMENTS}},
    {"&Help", {ID_HELP, kSeparator, ID_APP_ABOUT}},
};

// The 12-lead/monitor switch has no menu text, so in the main window this button and its Ctrl+M
// shortcut are the ways to it; each kSeparator starts a new group of buttons.
constexpr int kMainToolBar[] = {
    ID_FILE_NEW,  ID_FILE_OPEN,           ID_FILE_SAVE,  kSeparator,
    ID_OPTIONS,   ID_TWELVE_LEAD_MONITOR, kSeparator,    ID_EDIT_COPY,
    kSeparator,   ID_FILE_PRINT_PREVIEW,  ID_FILE_PRINT, kSeparator,
    ID_APP_ABOUT,
};
// In place the bar keeps just Copy and About, matching the cut-down in-place menus.
constexpr int kInPlaceToolBar[] = {ID_EDIT_COPY, kSeparator, ID_APP_ABOUT};
// Opened for another program: Update in place of the file commands, which would replace or
// rename the recording that program holds.
constexpr int kOpenedToolBar[] = {
    ID_FILE_UPDATE, kSeparator,   ID_OPTIONS,   ID_TWELVE_LEAD_MONITOR,
    kSeparator,     ID_EDIT_COPY, kSeparator,   ID_FILE_PRINT_PREVIEW,
    ID_FILE_PRINT,  kSeparator,   ID_APP_ABOUT,
};

// The edit keys both embedded modes have.
#define ZM540_EDIT_KEYS                                                                            \
    {"Ctrl+Z", ID_EDIT_UNDO}, {"Alt+Backspace", ID_EDIT_UNDO}, {"Ctrl+X", ID_EDIT_CUT},            \
        {"Shift+Del", ID_EDIT_CUT}, {"Ctrl+C", ID_EDIT_COPY}, {"Ctrl+Ins", ID_EDIT_COPY},          \
        {"Ctrl+V", ID_EDIT_PASTE}, {                                                               \
        "Shift+Ins", ID_EDIT_PASTE                                                                 \
    }
// Only the edit keys and Esc: the in-place menus have no File menu, and no key here gives Save or
// Print.
constexpr Accelerator kInPlaceKeys[] = {ZM540_EDIT_KEYS, {"Esc", ID_CANCEL_EDIT_INPLACE}};
// Ctrl+S gives Update here: the command table lists no shortcut for Update and its menu text only
// shows Ctrl+S, so this entry is what makes the key work in the opened window. Print, Help and the
// pane keys are likewise given here.
constexpr Accelerator kOpenedKeys[] = {{"Ctrl+S", ID_FILE_UPDATE},
                                       {"Ctrl+P", ID_FILE_PRINT},
                                       ZM540_EDIT_KEYS,
                                       {"F6", ID_NEXT_PANE},
                                       {"Shift+F6", ID_PREV_PANE},
                                       {"F1", ID_HELP}};
#undef ZM540_EDIT_KEYS

} // namespace

// Main breaks out of the switch and shares the final return, so a FrameMode value the switch does
// not name also gets the main window's menus.
std::span<const MenuLayout> MenuLayoutOf(FrameMode mode) {
    switch (mode) {
    case FrameMode::InPlace:
        return kInPlaceMenu;
    case FrameMode::Opened:
        return kOpenedMenu;
    case FrameMode::Main:
        break;
    }
    return kMainMenu;
}

std::span<const int> ToolBarLayoutOf(FrameMode mode) {
    switch (mode) {
    case FrameMode::InPlace:
        return kInPlaceToolBar;
    case FrameMode::Opened:
        return kOpenedToolBar;
    case FrameMode::Main:
        break;
    }
    return kMainToolBar;
}

// An empty span for Main: the main window's keys come from each command's shortcuts field, so no
// table is needed here.
std::span<const Accelerator> AcceleratorsOf(FrameMode mode) {
    switch (mode) {
    case FrameMode::InPlace:
        return kInPlaceKeys;
    case FrameMode::Opened:
        return kOpenedKeys;
    case FrameMode::Main:
        break;
    }
    return {};
}

std::span<const CommandInfo> CommandTable() {
    return kCommands;
}

// Linear search over the 42 entries, taking the first match; the pointer is into the static table
// and stays valid. Ids that have a state but no entry, such as IDC_LEAD_LABEL, give null, so
// callers must check.
const CommandInfo* FindCommand(int id) {
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [id](const CommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

// Builds a fresh list on each call. Record is enabled only for a new recording, is checked while
// acquiring, and reads Record in 12-lead mode or Monitor otherwise. The lead chooser, the 12-lead
// switch and continuous monitoring need a new recording and no session. Save needs no session and
// unsaved changes. Commands left out, such as Exit, Help, About, Update and the view toggles, get
// no state from this pass.
std::vector<CommandState> ComputeCommandStates(const CZM540Doc& doc, bool bAcquiring,
                                               int nRecentFiles, bool bContinuous) {
    const bool bNewRecord = doc.m_bNewRecord != 0;
    const bool bTwelveLead = doc.m_bTwelveLead != 0;
    const bool bIdle = !bAcquiring;

    // The lead label is always enabled and takes its text from the document on each pass. The
    // event and alarm-sound commands need a continuous session that is acquiring, so with
    // bContinuous left false they stay disabled.
    std::vector<CommandState> states = {
        {ID_RECORD, bNewRecord, bAcquiring,
         bTwelveLead ? QStringLiteral("Record") : QStringLiteral("Monitor")},
        {IDC_LEAD_SELECT, bNewRecord && bIdle, false, {}},
        {IDC_LEAD_LABEL, true, false, doc.LeadLabelText()},
        {ID_TWELVE_LEAD_MONITOR, bNewRecord && bIdle, bTwelveLead, {}},
        {ID_FILE_SAVE, bIdle && doc.IsModified(), false, {}},
        // Nothing in the program edits, so these are never available.
        {ID_EDIT_UNDO, false, false, {}},
        {ID_EDIT_CUT, false, false, {}},
        {ID_EDIT_PASTE, false, false, {}},
        // Continuous monitoring starts a session (in monitoring mode) as Record does.
        {ID_CONTINUOUS_MONITOR, bNewRecord && bIdle, false, {}},
        {ID_MONITOR_EVENT, bContinuous && bAcquiring, false, {}},
        {ID_MONITOR_PAUSE_SOUND, bContinuous && bAcquiring, false, {}},
    };
    // Everything that would read, replace or print the document waits for the session's end;
    // the recent files open a document just as Open does, each one while it names a file.
    for (int id :
         {int(IDC_FILTER_SELECT), int(ID_FILE_NEW), int(ID_FILE_OPEN), int(ID_FILE_SAVE_AS),
          int(ID_FILE_PRINT_SETUP), int(ID_FILE_PRINT), int(ID_FILE_PRINT_DIRECT),
          int(ID_FILE_PRINT_PREVIEW), int(ID_FILE_EXPORT_PAGE), int(ID_FILE_DETAILS),
          int(ID_FILE_EXPORT_RECORDING), int(ID_EDIT_COPY), int(ID_OPTIONS)})
        states.push_back({id, bIdle, false, {}});
    // Entry i is enabled only when the list holds more than i files. With nRecentFiles 2, entries
    // 0 and 1 are enabled and entry 2 is not; while acquiring, none are.
    for (int i = 0; i < kRecentFileCount; ++i)
        states.push_back({ID_FILE_MRU_FILE1 + i, bIdle && i < nRecentFiles, false, {}});
    // No id appears twice in the result, so FindState's first match is the only one.
    return states;
}

// The View menu's speed commands are the chart's speeds in order, its gain commands the gains.
static_assert(ID_VIEW_SPEED_25 + int(kChartSpeeds.size()) == ID_VIEW_GAIN_5);
// Together with the assert above, this makes the speed ids run straight into the gain ids and the
// gain ids end at GAIN_20. A speed or gain added to the chart's lists without a matching id then
// stops the build rather than shifting later ids.
static_assert(ID_VIEW_GAIN_5 + int(kChartGains.size()) - 1 == ID_VIEW_GAIN_20);
// These tie each id to the value its menu text names; for example ID_VIEW_SPEED_50 is index 1 and
// must give 50.
static_assert(kChartSpeeds[0] == 25 && kChartSpeeds[1] == 50);
static_assert(kChartGains[0] == 5 && kChartGains[1] == 10 && kChartGains[2] == 20);

// Builds speeds, then gains, each id as base plus index. An entry is checked when its value equals
// the scale's: with nSpeed 50 and nGain 10, only SPEED_50 and GAIN_10 are checked, and a value in
// neither list checks none. All are disabled while acquiring.
std::vector<CommandState> ScaleCommandStates(const ChartScale& scale, bool bAcquiring) {
    std::vector<CommandState> states;
    for (std::size_t i = 0; i < kChartSpeeds.size(); ++i)
        states.push_back(
            {ID_VIEW_SPEED_25 + int(i), !bAcquiring, kChartSpeeds[i] == scale.nSpeed, {}});
    for (std::size_t i = 0; i < kChartGains.size(); ++i)
        states.push_back({ID_VIEW_GAIN_5 + int(i), !bAcquiring, kChartGains[i] == scale.nGain, {}});
    return states;
}

// The id's offset from SPEED_25 indexes the speeds. ID_VIEW_SPEED_50 gives 32794 - 32793 = 1, so
// 50. ID_VIEW_GAIN_5 gives 2, past the two speeds, so 0, as does any id below SPEED_25.
int SpeedOfCommand(int id) {
    const int i = id - ID_VIEW_SPEED_25;
    return i >= 0 && i < int(kChartSpeeds.size()) ? kChartSpeeds[std::size_t(i)] : 0;
}

// Uses the same arithmetic from GAIN_5: ID_VIEW_GAIN_20 gives 2, so 20, and ID_VIEW_MEASUREMENTS
// gives 3, past the three gains, so 0.
int GainOfCommand(int id) {
    const int i = id - ID_VIEW_GAIN_5;
    return i >= 0 && i < int(kChartGains.size()) ? kChartGains[std::size_t(i)] : 0;
}

// Linear search; the pointer is into the caller's vector and is good only while that vector lives
// unchanged.
const CommandState* FindState(const std::vector<CommandState>& states, int id) {
    const auto it = std::find_if(states.begin(), states.end(),
                                 [id](const CommandState& s) { return s.id == id; });
    return it == states.end() ? nullptr : &*it;
}
