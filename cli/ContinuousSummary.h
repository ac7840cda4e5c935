#pragma once

#include <QString>

// What `zm540vet-cli info` says of a continuous monitoring file: its signal and start, how long
// it runs, the heart rate's lowest, mean and highest (over 10-s stretches), and its alarms and
// events with their times. False, with the reason in `error`, for a file that is not one.
bool SummariseContinuousFile(const QString& path, QString* text, QString* error);

// Whether `path` names what may be a continuous monitoring file (an EDF file) rather than a
// recording.
bool LooksLikeEdf(const QString& path);
