#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// One run of zm540vet-cli: its exit status (-1 for a crash) and what it printed.
struct CliRun {
    int exitCode;
    QString out, err;
};

inline CliRun Cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ZM540VET_CLI), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
