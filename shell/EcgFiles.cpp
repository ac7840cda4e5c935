/*
 * Builds file names for recordings and picks where the file dialogs start, from the profile's
 * directory rule. The animal's name and case number are cleaned once, then joined with a local
 * time stamp by each name builder.
 */
#include "EcgFiles.h"

#include "ProfileSettings.h"
#include "RecordingDetails.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString OpenDialogDirectory(const ProfileSettings& settings) {
    return settings.InitDirSel != kDirSystemDefault ? settings.InitDir : QString();
}

QString SaveDialogDirectory(const ProfileSettings& settings) {
    return settings.InitDirSel != kDirSystemDefault ? settings.InitDir : QDir::currentPath();
}

namespace {

// The animal's name and the case number, as far as they are known, made safe for a file name.
QStringList NameParts(const RecordingDetails& details) {
    QStringList parts;
    for (const QString& text : {details.name, details.caseNumber}) {
        QString part = text.simplified();
        // Path separators, wildcards, quotes, angle brackets, the bar and control characters each
        // become "-".
        part.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")),
                     QStringLiteral("-"));
        // Leading dots go, so no name starts hidden or as a relative-directory name.
        while (part.startsWith(QLatin1Char('.')))
            part.remove(0, 1);
        // Parts left empty are dropped, so the join never doubles spaces.
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}

} // namespace

QString ContinuousFileName(const RecordingDetails& details, std::int64_t tStarted) {
    QStringList parts = NameParts(details);
    parts << QDateTime::fromSecsSinceEpoch(tStarted).toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    return parts.join(QLatin1Char(' ')) + QStringLiteral(".edf");
}

QString ProposedFileName(const RecordingDetails& details, std::int64_t tRecorded) {
    QStringList parts = NameParts(details);
    // A zero or negative time adds no stamp.
    if (tRecorded > 0)
        parts << QDateTime::fromSecsSinceEpoch(tRecorded).toString(
            QStringLiteral("yyyy-MM-dd HHmm"));
    const QString base =
        parts.isEmpty() ? QStringLiteral("Untitled") : parts.join(QLatin1Char(' '));
    return base + QLatin1Char('.') + EcgSuffix();
}

QString WithEcgSuffix(const QString& path) {
    // "Rex" gives "Rex.vecg"; "Rex." has an empty suffix too and gives "Rex.vecg", not
    // "Rex..vecg".
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path.endsWith(QLatin1Char('.')) ? path + EcgSuffix()
                                           : path + QLatin1Char('.') + EcgSuffix();
}

bool IsEcgFileName(const QString& path) {
    // Case-insensitive, so "Rex.VECG" counts as a recording.
    return QFileInfo(path).suffix().compare(EcgSuffix(), Qt::CaseInsensitive) == 0;
}
