#pragma once

#include "Commands.h"

class QAction;
class QObject;

// The action of a command entry: its text (the menu text, else the tool tip, else the prompt),
// status prompt, tool tip, icon and check box, with its identifier as the action's data. The
// keys are the window's to give.
QAction* MakeCommandAction(const CommandInfo& c, QObject* parent);
// Adds the key sequences of `keys` (portable text, ';'-separated) to the action's shortcuts.
void AddShortcuts(QAction* action, const char* keys);
