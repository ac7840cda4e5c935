/*
 * Runs the program without a user at the window. RunScriptedRecording drives a session through the
 * view's Record toggle, optionally with a continuous file and alarm limits, and ends it after a
 * timer or a stop signal, saving and setting the exit status. The signal handler and the polling
 * timer share only g_bStopAsked. RunPrintCommand loads the settings, opens the named recording and
 * hands its page to a printer, returning the status itself.
 */
#include "ScriptedRun.h"

#include "CommandLine.h"
#include "ContinuousMonitor.h"
#include "MainFrame.h"
#include "PrintRun.h"
#include "ProfileSettings.h"
#include "ZM540Doc.h"
#include "ZM540View.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// SIGINT or SIGTERM asked a scripted run to stop.
volatile std::sig_atomic_t g_bStopAsked = 0;
// Only the flag is written; all the work is left to the timer on the event loop.
void OnStopSignal(int) {
    g_bStopAsked = 1;
}

} // namespace

void RunScriptedRecording(CMainFrame& frame, CZM540Doc& doc, StderrPrompter& prompter,
                          const CommandLine& cmd) {
    CZM540View* view = frame.GetView();
    // OnRecord toggles as the button does. A view still not acquiring afterwards means the start
    // failed.
    view->OnRecord();
    if (!view->IsAcquiring()) {
        QCoreApplication::exit(1);
        return;
    }
    CContinuousMonitor* monitor = nullptr;
    if (!cmd.strContinuousPath.isEmpty()) {
        monitor = &frame.ContinuousMonitor();
        AlarmSettings alarms;
        // A positive alarm-low takes the command line's pair; zero falls back to the limits for
        // the recording's species and weight.
        alarms.limits = cmd.nAlarmLow > 0
                            ? AlarmLimits{cmd.nAlarmLow, cmd.nAlarmHigh}
                            : DefaultAlarmLimits(doc.m_details.species, doc.m_details.weightKg);
        QString error;
        if (!monitor->Start(cmd.strContinuousPath, alarms, &error)) {
            // The second toggle stops the session that did start, so the recorder is not left
            // running before the exit with status 1.
            view->OnRecord();
            prompter.Tell(error);
            QCoreApplication::exit(1);
            return;
        }
    }
    QElapsedTimer wall;
    wall.start();
    const std::clock_t processor = std::clock(); // every thread of the process
    const bool bTimeSession = cmd.bTimeSession;
    const QString path = cmd.strSavePath;
    // It runs after this function has returned, so view, monitor, path and the timing values are
    // copied in. doc and prompter are held by reference and must outlive the session.
    const auto finish = [=, &doc, &prompter] {
        if (bTimeSession) {
            const double used = double(std::clock() - processor) / CLOCKS_PER_SEC;
            const double elapsed = double(wall.nsecsElapsed()) / 1e9;
            // For example, 0.6 s of processor time over 60 s prints 1.00 % of one core.
            std::printf("session: %.3f s of processor time over %.3f s, %.2f %% of one core\n",
                        used, elapsed, 100.0 * used / elapsed);
            std::fflush(stdout);
        }
        // A session that ended on its own (the line failed) has kept its samples already.
        if (view->IsAcquiring())
            view->OnRecord();
        bool bWritten = true;
        // monitor is null when no continuous file was asked for.
        if (monitor && !monitor->WriteFailure().isEmpty()) {
            prompter.Tell(QStringLiteral("The continuous file %1 was not completed: %2")
                              .arg(monitor->Path(), monitor->WriteFailure()));
            bWritten = false;
        }
        if (!path.isEmpty())
            bWritten = doc.OnSaveDocument(path) && bWritten;
        QCoreApplication::exit(bWritten && !prompter.Failed() ? 0 : 1);
    };
    if (cmd.dRecordSeconds > 0.0) {
        // Seconds become whole milliseconds, 2.5 giving 2500. The timer belongs to the view and
        // dies with it.
        QTimer::singleShot(int(cmd.dRecordSeconds * 1000.0), view, finish);
        return;
    }
    // Until stopped: the signal only sets a flag, looked at here a few times a second.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    auto* poll = new QTimer(view);
    QObject::connect(poll, &QTimer::timeout, view, [poll, finish] {
        if (!g_bStopAsked)
            return;
        // Stopped first so that finish runs once, though the flag stays set.
        poll->stop();
        finish();
    });
    poll->start(200);
}

int RunPrintCommand(const CommandLine& cmd) {
    StderrPrompter prompter(QStringLiteral("zm540vet"));
    // Tells the reason and gives status 1, so each check can return it directly.
    const auto fail = [&prompter](const QString& text) {
        prompter.Tell(text);
        return 1;
    };
    std::unique_ptr<QSettings> profile;
    if (cmd.strSettingsFile.isEmpty())
        profile = std::make_unique<QSettings>(QString::fromLatin1(kProfileCompany),
                                              QString::fromLatin1(kProfileApplication));
    else
        profile = std::make_unique<QSettings>(cmd.strSettingsFile, QSettings::IniFormat);
    ProfileSettings settings;
    LoadSettings(*profile, settings);

    // The prompter carries the file's name only while the file is checked and opened.
    prompter.SetContext(cmd.strPrintFile);
    auto doc = std::make_unique<CZM540Doc>(settings, prompter);
    if (!QFileInfo(cmd.strPrintFile).isFile())
        return fail(QStringLiteral("no such file"));
    // Failed() catches an open that reported a problem yet returned true.
    if (!doc->OnOpenDocument(cmd.strPrintFile) || prompter.Failed())
        return 1;

    prompter.ClearContext();
    QString name = cmd.strPrinter;
    // An empty --printer means the default printer; a name that is given must be among the
    // available printers before anything is printed.
    if (name.isEmpty()) {
        name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            return fail(QStringLiteral("There is no default printer; name one with --printer."));
    } else if (!QPrinterInfo::availablePrinterNames().contains(name)) {
        return fail(QStringLiteral("There is no printer named \"%1\".").arg(name));
    }
    const std::unique_ptr<QPrinter> printer = MakePrinter();
    printer->setPrinterName(name);
    printer->setDocName(QFileInfo(cmd.strPrintFile).fileName());
    QString error;
    const PrintStyle style = ReadPrintStyle(settings);
    if (!OnFilePrintDirect(*printer, DocumentPage(*doc, style), &error,
                           PageCount(*doc, doc->m_bTwelveLead != 0, style.scale)))
        return fail(error);
    return 0;
}
