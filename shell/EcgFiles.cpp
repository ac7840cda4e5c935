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

QString ProposedFileName(const RecordingDetails& details, std::int64_t tRecorded) {
    QStringList parts;
    for (const QString& text : {details.name, details.caseNumber}) {
        QString part = text.simplified();
        part.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")),
                     QStringLiteral("-"));
        while (part.startsWith(QLatin1Char('.')))
            part.remove(0, 1);
        if (!part.isEmpty())
            parts << part;
    }
    if (tRecorded > 0)
        parts << QDateTime::fromSecsSinceEpoch(tRecorded).toString(
            QStringLiteral("yyyy-MM-dd HHmm"));
    const QString base =
        parts.isEmpty() ? QStringLiteral("Untitled") : parts.join(QLatin1Char(' '));
    return base + QLatin1Char('.') + EcgSuffix();
}

QString WithEcgSuffix(const QString& path) {
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path.endsWith(QLatin1Char('.')) ? path + EcgSuffix()
                                           : path + QLatin1Char('.') + EcgSuffix();
}

bool IsEcgFileName(const QString& path) {
    return QFileInfo(path).suffix().compare(EcgSuffix(), Qt::CaseInsensitive) == 0;
}
