#pragma once

#include "Commands.h"
#include "DetailsDlg.h"
#include "RecentFileList.h"
#include "UserGuideDlg.h"
#include "ZM540View.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class CAlarmSound;
class CChooserBox;
class CMonitoringPanel;
class CMeasurementPane;
class CMeasurementPanel;
class CContinuousMonitor;
class CRecordingAnalysis;
class CZM540App;
class CZM540Doc;
class Prompter;
class QDockWidget;
class QLabel;
class QMimeData;
class QPrinter;
class QSettings;
class QToolBar;
struct ProfileSettings;

// Where the main window's client area goes on a screen whose available area is `available`,
// for a window frame of `frame`: 800 x 600 centred on a screen wider than 800 pixels, otherwise
// the whole area; never so large that any of the frame leaves the area.
QRect InitialFrameGeometry(const QRect& available, const QMargins& frame);

// The main window: menus, toolbar, the bar of recording controls, the ECG view, the
// measurements panel beside it and the status bar. Every command is one QAction; an update pass
// after each change of the document or the session sets what is enabled, checked and labelled.
class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    // The view's sessions reach the recorder through the lines of `lines`, from `run` when
    // this run names a port. A window in the opened mode edits the recording that another
    // program holds in `heldFile`, with the opened mode's menus and keys.
    CMainFrame(CZM540Doc& doc, ProfileSettings& settings, Prompter& prompter, LineFactory lines,
               QWidget* parent = nullptr, FrameMode mode = FrameMode::Main,
               const QString& heldFile = QString(), const RunPort& run = RunPort());
    ~CMainFrame() override;

    // The application carries out the commands that are its own (Open, About).
    void SetApplication(CZM540App* pApp) { m_pApp = pApp; }

    CZM540View* GetView() const { return m_pView; }
    CZM540Doc& GetDocument() const { return m_doc; }
    // The action of a command, or null.
    QAction* Action(int id) const { return m_actions.value(id); }
    // The bar's chooser, label or button of a control identifier, or null.
    QWidget* Control(int id) const { return m_controls.value(id); }
    CChooserBox* LeadChooser() const { return m_pLeadBox; }
    CChooserBox* FilterChooser() const { return m_pFilterBox; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    QToolBar* RecordBar() const { return m_pRecordBar; }
    // The bars' context menu: the toolbar only (the panel is on the View menu).
    QMenu* createPopupMenu() override;

    // The bar's choosers, the status bar and the window's stacking. Selecting through these
    // never tells the document.
    int GetLeadIndex() const;
    void SetLeadIndex(int index);
    int GetFilterIndex() const;
    void SetFilterIndex(int index);
    double GetFilterCutoff() const;
    void SelectFilterCutoff(double cutoff);
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // Keeps the window above all others (or lets it go back among them) without moving,
    // resizing or activating it.
    void SetTopMost(bool bTopMost);

    // File commands. Each one that replaces the document first offers to save a modified one.
    void OnFileNew();
    bool OnFileSave();
    bool OnFileSaveAs();
    // Opens `path` into the document; false when it was not opened (cancelled or unreadable).
    bool OpenDocumentFile(const QString& path);
    void OnOpenRecentFile(int index);
    // The opened mode: Update writes the recording back into the file the other program holds;
    // Save Copy As writes it elsewhere and leaves that file as it is.
    bool OnFileUpdate();
    void OnFileSaveCopyAs();
    FrameMode Mode() const { return m_mode; }
    // Whether Update has written the held file in this run.
    bool Updated() const { return m_bUpdated; }

    // Print commands: the page of the view's layout on the run's printer.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    // Copy: the page as a picture on the clipboard.
    void OnCopyPicture();
    // Saves the printed page as PDF, SVG or PNG, chosen by the file name's extension.
    void OnFileExportPage();
    // Saves the traces as EDF+ or CSV, chosen by the file name's extension.
    void OnFileExportRecording();
    // "Recording details": opens the dialog over the window; OK gives the document what was
    // entered. The dialog, while it is open, or null.
    void OnFileDetails();
    CDetailsDlg* DetailsDialog() const { return m_pDetailsDlg; }
    // Whether the dialog is offered when a new recording stops (not in scripted runs).
    void SetOfferDetails(bool bOffer) { m_bOfferDetails = bOffer; }
    // The heart rate and axis pane's text.
    QString MeasurementText() const;
    // The recording's analysis, made once after each change for the panel and the pane.
    const CRecordingAnalysis& Analysis() const { return *m_pAnalysis; }
    CContinuousMonitor& ContinuousMonitor() { return *m_pContinuous; }
    // View > Measurements: the panel beside the ECG shown or hidden, kept in the settings.
    void ShowMeasurements(bool bShow);
    QDockWidget* MeasurementDock() const { return m_pMeasurementDock; }
    CMeasurementPanel* MeasurementPanel() const { return m_pMeasurementPanel; }
    // Monitor > Continuous Monitoring: a monitoring session (the mode switched to monitoring
    // first) whose every sample goes to a file named after the animal, the case and the time
    // in the folder chosen once, with the alarms of the species' limits and the monitoring
    // panel. Record stops it as it stops any session.
    void OnContinuousMonitoring();
    // The event line of the panel, and the alarm sound paused for two minutes.
    void OnMonitorEvent();
    void OnPauseAlarmSound();
    QDockWidget* MonitoringDock() const { return m_pMonitoringDock; }
    CMonitoringPanel* MonitoringPanel() const { return m_pMonitoringPanel; }
    CAlarmSound& AlarmSound() { return *m_pSound; }
    // The speed and gain pane's text ("25 mm/s  10 mm/mV"), and during a session the pane of
    // the seconds recorded so far ("14 s — keeps the last 10 s"; empty and hidden otherwise).
    QString ScaleText() const;
    QString SessionText() const;
    // View > speed or gain: kept in the settings, drawn and printed from then on.
    void OnChartScale(int id);
    // Help: the user guide in a window of its own (one, raised when asked again), or null.
    void OnHelp();
    CUserGuideDlg* UserGuide() const { return m_pUserGuide; }
    // Options: the option sheet, then every view takes what it changed.
    void DoOptionsSheet();
    // The printer of this run, made at the first print command.
    QPrinter& Printer();

    // Asks "Save changes to ...?" for a modified document; false when the user cancels or
    // the save fails.
    bool SaveModified();
    // Whether the window may go (a close, an exit, the end of the desktop session): a running
    // session is stopped first, keeping what it received, and a modified recording is offered
    // for saving (in the opened mode, for updating); false when the user cancels.
    bool QueryClose();

    void LoadRecentFiles(QSettings& profile);
    // The window's size, position and maximised state, kept in the profile between runs.
    void SaveWindowPlacement(QSettings& profile) const;
    void RestoreWindowPlacement(const QSettings& profile);
    void SaveRecentFiles(QSettings& profile) const { m_recentFiles.Save(profile); }
    const QStringList& RecentFiles() const { return m_recentFiles.Files(); }

    // Runs the update pass once the current event is done; many requests make one pass.
    void RequestCommandUpdate();
    void UpdateCommandUI();

  signals:
    // The speed or the gain changed: the views lay out their grids again.
    void viewSettingsChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateRecordBar();
    void CreateStatusBar();
    void CreateMeasurementPanel();
    void CreateMonitoringPanel();
    void OnContinuousStopped();
    void ConnectDocument();
    void UpdateCaption();
    void OnSessionStateChanged();
    void UpdateRecentFileMenu();
    void UpdateSessionPane();
    // A passing message on the status bar: what a command did.
    void ShowDone(const QString& text);
    void RememberFile(const QString& path);
    bool DoSave(const QString& path);
    QString DroppedEcgFile(const QMimeData* data) const;
    bool IsAcquiring() const;

    CZM540Doc& m_doc;
    CZM540App* m_pApp = nullptr;
    ProfileSettings& m_settings;
    Prompter& m_prompter;
    CZM540View* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QToolBar* m_pRecordBar = nullptr;
    CChooserBox* m_pLeadBox = nullptr;
    CChooserBox* m_pFilterBox = nullptr;
    QLabel* m_pLeadLabel = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QHash<int, QAction*> m_actions;
    QHash<int, QWidget*> m_controls;
    CRecentFileList m_recentFiles;
    QTimer m_updateTimer;
    std::unique_ptr<QPrinter> m_pPrinter;
    LineFactory m_lines; // the view's, for the option sheet's link check
    RunPort m_runPort;   // and this run's port, for its note
    FrameMode m_mode;
    QString m_strHeldFile;
    bool m_bUpdated = false;
    bool m_bShown = false;
    std::unique_ptr<CRecordingAnalysis> m_pAnalysis;
    std::unique_ptr<CContinuousMonitor> m_pContinuous;
    CMeasurementPane* m_pMeasurePane = nullptr;
    QDockWidget* m_pMeasurementDock = nullptr;
    CMeasurementPanel* m_pMeasurementPanel = nullptr;
    std::unique_ptr<CAlarmSound> m_pSound;
    QDockWidget* m_pMonitoringDock = nullptr;
    CMonitoringPanel* m_pMonitoringPanel = nullptr;
    QLabel* m_pScalePane = nullptr;
    QLabel* m_pSessionPane = nullptr;
    QTimer m_sessionClock;          // the session pane, once a second
    QElapsedTimer m_sessionElapsed; // since the session started
    QPointer<CDetailsDlg> m_pDetailsDlg;
    QPointer<CUserGuideDlg> m_pUserGuide;
    bool m_bWasAcquiring = false;
    // The filter chooser's entry before a session that does not filter as it records; the
    // chooser shows "Unfiltered" until the session stops.
    std::optional<int> m_nSavedFilterSel;
    bool m_bOfferDetails = false;
    bool m_bClosing = false;  // a session is being stopped for a close
    QString m_strLastSaveDir; // where this run last saved a recording
};
