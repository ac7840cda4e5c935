#pragma once

#include <QString>

#include <cstdint>

struct ProfileSettings;
struct RecordingDetails;

// The file dialogs' filter for recordings.
inline QString EcgFileFilter() {
    return QStringLiteral("Vet ECG files (*.vecg)");
}
inline QString EcgSuffix() {
    return QStringLiteral("vecg");
}

// Where the Open dialog starts: the ECG directory under the rules "Last accessed" and "Set as
// below", nothing (the platform's default) under "System default".
QString OpenDialogDirectory(const ProfileSettings& settings);
// Where a recording that has never been saved is proposed to go: the ECG directory, or the
// current directory under "System default".
QString SaveDialogDirectory(const ProfileSettings& settings);
// The name Save As proposes for a recording without a file: the animal, the case number and
// the recording's local date and time ("Bella C-2026-0412 2026-12-13 1128.vecg"), each as far
// as it is known (`tRecorded` 0: no recording), "Untitled.vecg" when nothing is. Characters no
// file name may hold become "-".
QString ProposedFileName(const RecordingDetails& details, std::int64_t tRecorded);
// The name of a continuous monitoring file begun at `tStarted`: the animal, the case number and
// the local date and time to the minute ("Rex 1234 2026-12-13 20-15.edf"), characters no file
// name may hold made "-".
QString ContinuousFileName(const RecordingDetails& details, std::int64_t tStarted);
// `path` with ".vecg" added when its file name has no suffix.
QString WithEcgSuffix(const QString& path);
// Whether `path` names a recording by its suffix.
bool IsEcgFileName(const QString& path);
