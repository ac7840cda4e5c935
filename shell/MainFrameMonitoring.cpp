// The main window's continuous monitoring: the command that starts it, the folder and file it
// writes, the limits kept per species, and the panel shown while it runs.
#include "MainFrame.h"

#include "AlarmSound.h"
#include "ContinuousMonitor.h"
#include "EcgFiles.h"
#include "MonitoringPanel.h"
#include "ProfileSettings.h"
#include "Prompter.h"
#include "Species.h"
#include "SpeciesReference.h"
#include "WallClock.h"
#include "ZM540Doc.h"
#include "ZM540View.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>

namespace {

// The settings keep the limits by the species' place in the document's list.
static_assert(kSpeciesNames.size() == std::size_t(kAlarmSpeciesCount));
static_assert(kSpeciesNames[0].species == Species::Unknown &&
              kSpeciesNames[1].species == Species::Dog &&
              kSpeciesNames[2].species == Species::Cat &&
              kSpeciesNames[3].species == Species::Horse &&
              kSpeciesNames[4].species == Species::Other);

std::size_t SpeciesSlot(Species species) {
    const auto i = std::size_t(species);
    return i < std::size_t(kAlarmSpeciesCount) ? i : 0;
}

// The limits last chosen for the animal's species, or the species' own for its weight.
AlarmLimits AlarmLimitsFor(const ProfileSettings& settings, const RecordingDetails& details) {
    const std::size_t i = SpeciesSlot(details.species);
    const AlarmLimits chosen{settings.AlarmLow[i], settings.AlarmHigh[i]};
    if (chosen.nLowBpm > 0 && chosen.nHighBpm > chosen.nLowBpm)
        return chosen;
    return DefaultAlarmLimits(details.species, details.weightKg);
}

// `name` in `dir`, or "name (2).edf" and on where a file of that name is there already: a
// second run in the same minute never meets the first one's file.
QString FreePath(const QDir& dir, const QString& name) {
    const QFileInfo info(name);
    QString path = dir.filePath(name);
    for (int n = 2; QFileInfo::exists(path) && n < 100; ++n)
        path = dir.filePath(
            QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    return path;
}

} // namespace

void CMainFrame::CreateMonitoringPanel() {
    m_pSound = std::make_unique<CAlarmSound>();
    m_pMonitoringPanel = new CMonitoringPanel(*m_pContinuous, *m_pSound);
    m_pMonitoringDock = new QDockWidget(QStringLiteral("Monitoring"), this);
    m_pMonitoringDock->setObjectName(QStringLiteral("MonitoringDock"));
    // Shown while monitoring runs, and only then: it cannot be closed meanwhile.
    m_pMonitoringDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pMonitoringDock->setAllowedAreas(Qt::RightDockWidgetArea);
    m_pMonitoringDock->setWidget(m_pMonitoringPanel);
    addDockWidget(Qt::RightDockWidgetArea, m_pMonitoringDock);
    // Beside the measurements as a tab, so that it has the whole height of the window.
    tabifyDockWidget(m_pMeasurementDock, m_pMonitoringDock);
    m_pMonitoringDock->toggleViewAction()->setVisible(false);
    m_pMonitoringDock->hide();
    connect(m_pMonitoringPanel, &CMonitoringPanel::limitsChanged, this,
            [this](const AlarmLimits& limits) {
                const std::size_t i = SpeciesSlot(m_doc.m_details.species);
                m_settings.AlarmLow[i] = limits.nLowBpm;
                m_settings.AlarmHigh[i] = limits.nHighBpm;
            });
    connect(m_pContinuous.get(), &CContinuousMonitor::writingStopped, this, [this] {
        if (!m_pContinuous->IsActive())
            OnContinuousStopped();
    });
}

void CMainFrame::OnContinuousMonitoring() {
    if (IsAcquiring() || !m_doc.m_bNewRecord)
        return;
    // Monitoring mode, as the mode button gives it (which asks before discarding a recording).
    if (m_doc.m_bTwelveLead)
        m_doc.OnTwelveLeadMonitor();
    if (m_doc.m_bTwelveLead)
        return;
    // The folder, asked for the first time and whenever the one chosen has gone.
    if (m_settings.ContinuousDir.isEmpty() || !QFileInfo(m_settings.ContinuousDir).isDir()) {
        const QString start =
            m_settings.ContinuousDir.isEmpty() ? SaveDialogDirectory(m_settings) : QString();
        const QString chosen = m_prompter.AskDirectory(
            QStringLiteral("Choose the folder for continuous monitoring files"), start);
        if (chosen.isEmpty())
            return;
        m_settings.ContinuousDir = chosen;
    }
    m_pView->OnRecord();
    if (!IsAcquiring())
        return; // the view has said why
    AlarmSettings alarms;
    alarms.limits = AlarmLimitsFor(m_settings, m_doc.m_details);
    const QString path = FreePath(QDir(m_settings.ContinuousDir),
                                  ContinuousFileName(m_doc.m_details, WallClockNow()));
    QString error;
    if (!m_pContinuous->Start(path, alarms, &error)) {
        m_pView->OnRecord();
        m_prompter.Tell(QStringLiteral("Continuous monitoring could not start: %1").arg(error));
        return;
    }
    m_pMonitoringPanel->Begin(alarms.limits);
    m_pMonitoringDock->show();
    m_pMonitoringDock->raise();
    ShowDone(QStringLiteral("Monitoring into %1").arg(QDir::toNativeSeparators(path)));
    RequestCommandUpdate();
}

void CMainFrame::OnContinuousStopped() {
    m_pMonitoringPanel->End();
    m_pMonitoringDock->hide();
    RequestCommandUpdate();
    if (!m_pContinuous->WriteFailure().isEmpty())
        m_prompter.Tell(QStringLiteral("The continuous file %1 was not completed: %2")
                            .arg(QDir::toNativeSeparators(m_pContinuous->Path()),
                                 m_pContinuous->WriteFailure()));
}

void CMainFrame::OnMonitorEvent() {
    if (m_pContinuous->IsActive())
        m_pMonitoringPanel->OpenEventLine();
}

void CMainFrame::OnPauseAlarmSound() {
    if (m_pContinuous->IsActive())
        m_pMonitoringPanel->PauseAudio();
}
