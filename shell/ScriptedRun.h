#pragma once

#include "StderrPrompter.h"

#include <QString>

class CMainFrame;
class CZM540Doc;

struct CommandLine;

// Starts a session as the Record button does, stops it after the command line's seconds as the
// button does (or, for continuous monitoring with 0 seconds, when the program is told to stop
// by SIGINT or SIGTERM), saves the recording to the --save file where one is given and ends
// the program: status 0 when the session ran and every file was written without any message,
// 1 otherwise. With continuous monitoring the session also writes the --continuous file. With
// --time-session, prints the processor time the program used from the session's start to its
// stop on standard output.
void RunScriptedRecording(CMainFrame& frame, CZM540Doc& doc, StderrPrompter& prompter,
                          const CommandLine& cmd);

// Prints the page of the recording named by --print on the --printer or default printer,
// reading the settings without writing them: status 0 when it was handed to the printer, 1
// (with the reason on stderr) otherwise.
int RunPrintCommand(const CommandLine& cmd);
