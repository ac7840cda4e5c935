// The main window's construction: actions from the command table, menus, the toolbar, the bar
// of recording controls and the status bar.
#include "MainFrame.h"

#include "AlarmSound.h"
#include "ChooserBox.h"
#include "CommandActions.h"
#include "CommandRoutes.h"
#include "Commands.h"
#include "ContinuousMonitor.h"
#include "DetailsDlg.h"
#include "Leads.h"
#include "MeasurementPane.h"
#include "MeasurementPanel.h"
#include "ProfileSettings.h"
#include "RecordingAnalysis.h"
#include "SplashWnd.h"
#include "UserGuideDlg.h"
#include "ZM540Doc.h"
#include "ZM540View.h"

#include <QAction>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// A static text of the bar, right-aligned and wide enough for each of `texts`.
QLabel* BarLabel(const QString& text, std::initializer_list<const char*> texts) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    int width = 0;
    for (const char* t : texts)
        width = std::max(width, label->fontMetrics().horizontalAdvance(QString::fromLatin1(t)));
    label->setMinimumWidth(width + 8);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// The message pane when no session runs.
const QString kIdleStatusText = QStringLiteral("Ready");

} // namespace

QRect InitialFrameGeometry(const QRect& available, const QMargins& frame) {
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    const QRect inside = available.marginsRemoved(frame);
    if (available.width() <= kWidth)
        return inside;
    const int w = std::min(kWidth, inside.width());
    const int h = std::min(kHeight, inside.height());
    const int outerW = w + frame.left() + frame.right();
    const int outerH = h + frame.top() + frame.bottom();
    return QRect(available.x() + (available.width() - outerW) / 2 + frame.left(),
                 available.y() + (available.height() - outerH) / 2 + frame.top(), w, h);
}

namespace {

// A title bar and borders as window managers commonly draw them, until the real ones are known.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

} // namespace

CMainFrame::CMainFrame(CZM540Doc& doc, ProfileSettings& settings, Prompter& prompter,
                       LineFactory lines, QWidget* parent, FrameMode mode, const QString& heldFile,
                       const RunPort& run)
    : QMainWindow(parent), m_doc(doc), m_settings(settings), m_prompter(prompter),
      m_recentFiles(kRecentFileCount), m_lines(lines), m_runPort(run), m_mode(mode),
      m_strHeldFile(heldFile) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(InitialFrameGeometry(screen->availableGeometry(), kUsualFrame));

    // The start-up picture, when allowed, stays up a moment while the window is built.
    if (CSplashWnd::ShowSplash(this, prompter)) {
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }

    m_pView = new CZM540View(doc, settings, lines, this);
    m_pView->Session().SetRunPort(run);
    setCentralWidget(m_pView);
    m_pAnalysis = std::make_unique<CRecordingAnalysis>(doc, m_pView->Session());
    m_pView->SetAnalysis(m_pAnalysis.get());
    m_pContinuous = std::make_unique<CContinuousMonitor>(doc, m_pView->Session(), *m_pAnalysis);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateRecordBar();
    CreateStatusBar();
    CreateMeasurementPanel();
    CreateMonitoringPanel();
    // Another program's recording is not replaced by a dropped one.
    setAcceptDrops(m_mode == FrameMode::Main);

    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    ConnectDocument();

    // The first update brings the choosers in line with the document.
    m_pView->OnUpdate();
    UpdateCaption();
    UpdateRecentFileMenu();
    UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
    // The view outlives this part of the window: stop a session while the bars still exist.
    m_pView->OnDestroy();
    // The panel and the pane read the analysis, which goes before the window's children.
    delete m_pMeasurementDock;
    delete m_pMeasurePane;
    // The monitoring panel reads the monitor and the sound, members that go first.
    delete m_pMonitoringDock;
}

void CMainFrame::CreateActions() {
    for (const CommandInfo& c : CommandTable()) {
        if (c.bBarControl)
            continue;
        QAction* action = MakeCommandAction(c, this);
        if (m_mode == FrameMode::Main) {
            AddShortcuts(action, c.shortcuts);
            // A command on no menu shows its key in its tool tip.
            if (!c.menuText && c.toolTip && !action->shortcut().isEmpty())
                action->setToolTip(QStringLiteral("%1 (%2)").arg(
                    action->toolTip(), action->shortcut().toString(QKeySequence::NativeText)));
        }
        m_actions.insert(c.id, action);
    }
    for (const CommandRoute& route : CommandRoutes())
        connect(Action(route.id), &QAction::triggered, this, [this, handler = route.handler] {
            handler(CommandTargets{*this, m_pApp});
        });
    // Any command can change what the others may do.
    for (QAction* action : std::as_const(m_actions))
        connect(action, &QAction::triggered, this, &CMainFrame::RequestCommandUpdate);
    for (const Accelerator& key : AcceleratorsOf(m_mode))
        if (QAction* action = Action(key.id))
            AddShortcuts(action, key.key);
    // The mode command's check mark and the bars' visibility come from the update pass.
    Action(ID_APP_ABOUT)->setMenuRole(QAction::AboutRole);
    Action(ID_APP_EXIT)->setMenuRole(QAction::QuitRole);
}

void CMainFrame::CreateMenus() {
    for (const MenuLayout& layout : MenuLayoutOf(m_mode)) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(layout.title));
        for (int id : layout.items) {
            if (id == kSeparator) {
                menu->addSeparator();
            } else if (id == ID_FILE_MRU_FILE1) {
                for (int i = 0; i < kRecentFileCount; ++i)
                    menu->addAction(Action(ID_FILE_MRU_FILE1 + i));
            } else {
                menu->addAction(Action(id));
            }
        }
    }
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = addToolBar(QStringLiteral("Toolbar"));
    m_pToolBar->setObjectName(QStringLiteral("ToolBar"));
    m_pToolBar->setIconSize(QSize(16, 16));
    for (int id : ToolBarLayoutOf(m_mode)) {
        if (id == kSeparator)
            m_pToolBar->addSeparator();
        else
            m_pToolBar->addAction(Action(id));
    }
}

void CMainFrame::CreateRecordBar() {
    m_pRecordBar = addToolBar(QStringLiteral("Recording controls"));
    m_pRecordBar->setObjectName(QStringLiteral("RecordBar"));

    auto* record = new QToolButton;
    record->setDefaultAction(Action(ID_RECORD));
    record->setToolButtonStyle(Qt::ToolButtonTextOnly);
    record->setMinimumWidth(record->fontMetrics().horizontalAdvance(QStringLiteral("Monitor")) +
                            28);
    m_pRecordBar->addWidget(record);
    // A push button's frame, not a flat tool button's (the bar makes its buttons flat).
    record->setAutoRaise(false);
    m_pRecordBar->addSeparator();

    m_pLeadLabel = BarLabel(m_doc.LeadLabelText(), {"Rhythm lead", "Lead Select"});
    m_pRecordBar->addWidget(m_pLeadLabel);
    m_pLeadBox = new CChooserBox;
    for (int lead = 0; lead < kLimbLeadCount; ++lead)
        m_pLeadBox->addItem(QString::fromLatin1(kLeadNames[lead]));
    m_pRecordBar->addWidget(m_pLeadBox);
    m_pRecordBar->addSeparator();

    m_pRecordBar->addWidget(BarLabel(QStringLiteral("Filter class"), {"Filter class"}));
    m_pFilterBox = new CChooserBox;
    for (const FilterClass& c : kFilterClasses)
        m_pFilterBox->addItem(QString::fromLatin1(c.label));
    m_pRecordBar->addWidget(m_pFilterBox);

    // The recording controls cannot be put away: nothing else starts a session.
    m_pRecordBar->toggleViewAction()->setVisible(false);
    for (QToolBar* bar : {m_pToolBar, m_pRecordBar})
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            button->installEventFilter(this);

    m_controls.insert(ID_RECORD, record);
    m_controls.insert(IDC_LEAD_LABEL, m_pLeadLabel);
    m_controls.insert(IDC_LEAD_SELECT, m_pLeadBox);
    m_controls.insert(IDC_FILTER_SELECT, m_pFilterBox);
    for (int id : {IDC_LEAD_SELECT, IDC_FILTER_SELECT}) {
        const CommandInfo* c = FindCommand(id);
        QWidget* w = Control(id);
        w->setToolTip(QString::fromLatin1(c->toolTip));
        w->setStatusTip(QString::fromLatin1(c->prompt));
    }
    record->setStatusTip(Action(ID_RECORD)->statusTip());

    // The document hears of a choice when the list closes, and of a choice made with the
    // keyboard on the closed box.
    auto leadSelect = [this] { m_doc.OnLeadSelect(GetLeadIndex()); };
    auto filterSelect = [this] { m_doc.OnFilterSelect(GetFilterIndex()); };
    connect(m_pLeadBox, &CChooserBox::closedUp, this, leadSelect);
    connect(m_pLeadBox, &QComboBox::activated, this, leadSelect);
    connect(m_pFilterBox, &CChooserBox::closedUp, this, filterSelect);
    connect(m_pFilterBox, &QComboBox::activated, this, filterSelect);
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_bShown)
        return;
    m_bShown = true;
    // Once the window manager has framed the window, its real frame is known: the whole
    // window must be on the screen.
    QTimer::singleShot(0, this, [this] {
        const QScreen* s = screen();
        if (!s || isMaximized() || isFullScreen())
            return;
        const QRect available = s->availableGeometry();
        if (available.contains(frameGeometry()))
            return;
        const QMargins frame(geometry().left() - frameGeometry().left(),
                             geometry().top() - frameGeometry().top(),
                             frameGeometry().right() - geometry().right(),
                             frameGeometry().bottom() - geometry().bottom());
        setGeometry(InitialFrameGeometry(available, frame));
    });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pMeasurementDock && event->type() == QEvent::Close) {
        m_settings.MeasurementPanel = 0;
        RequestCommandUpdate();
    }
    // A bar button's prompt would stay after the pointer has left it; the session's own text
    // comes back instead.
    if (event->type() == QEvent::Leave && qobject_cast<QToolButton*>(watched))
        statusBar()->clearMessage();
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::CreateStatusBar() {
    m_pMessagePane = new QLabel(kIdleStatusText);
    m_pMessagePane->setContentsMargins(2, 0, 2, 0);
    statusBar()->addWidget(m_pMessagePane, 1);
    m_pSessionPane = new QLabel;
    m_pSessionPane->setContentsMargins(2, 0, 2, 0);
    m_pSessionPane->hide();
    statusBar()->addPermanentWidget(m_pSessionPane);
    m_pMeasurePane = new CMeasurementPane(m_doc, *m_pAnalysis);
    statusBar()->addPermanentWidget(m_pMeasurePane);
    m_pScalePane = new QLabel;
    m_pScalePane->setContentsMargins(2, 0, 2, 0);
    statusBar()->addPermanentWidget(m_pScalePane);
    m_sessionClock.setInterval(1000);
    connect(&m_sessionClock, &QTimer::timeout, this, &CMainFrame::UpdateSessionPane);
}

void CMainFrame::CreateMeasurementPanel() {
    m_pMeasurementPanel = new CMeasurementPanel(m_doc, *m_pAnalysis);
    connect(m_pMeasurementPanel, &CMeasurementPanel::beatChosen, m_pView, &CZM540View::ShowBeat);
    m_pMeasurementDock = new QDockWidget(QStringLiteral("Measurements"), this);
    m_pMeasurementDock->setObjectName(QStringLiteral("MeasurementsDock"));
    m_pMeasurementDock->setFeatures(QDockWidget::DockWidgetClosable);
    m_pMeasurementDock->setAllowedAreas(Qt::RightDockWidgetArea);
    m_pMeasurementDock->setWidget(m_pMeasurementPanel);
    addDockWidget(Qt::RightDockWidgetArea, m_pMeasurementDock);
    // View > Measurements shows and hides it and keeps the choice; the bars' menu stays as it
    // was, and the panel's own close button counts as the menu's (eventFilter).
    m_pMeasurementDock->toggleViewAction()->setVisible(false);
    m_pMeasurementDock->installEventFilter(this);
    m_pMeasurementDock->setVisible(m_settings.MeasurementPanel != 0);
}

QMenu* CMainFrame::createPopupMenu() {
    QMenu* menu = QMainWindow::createPopupMenu();
    if (!menu)
        return nullptr;
    // Qt lists the panel's hidden item with a separator before the bars'.
    for (QAction* a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator())
            break;
        menu->removeAction(a);
    }
    return menu;
}

void CMainFrame::ShowMeasurements(bool bShow) {
    m_settings.MeasurementPanel = bShow ? 1 : 0;
    m_pMeasurementDock->setVisible(bShow);
    RequestCommandUpdate();
}

void CMainFrame::ConnectDocument() {
    connect(&m_doc, &CZM540Doc::updated, m_pView, &CZM540View::OnUpdate);
    connect(&m_doc, &CZM540Doc::updated, this, &CMainFrame::RequestCommandUpdate);
    connect(&m_doc, &CZM540Doc::modifiedChanged, this, &CMainFrame::RequestCommandUpdate);
    connect(&m_doc, &CZM540Doc::pathChanged, this, &CMainFrame::UpdateCaption);
    connect(&m_doc, &CZM540Doc::pathChanged, this, &CMainFrame::RequestCommandUpdate);
    connect(&m_doc, &CZM540Doc::updated, this, &CMainFrame::UpdateCaption);
    connect(&m_pView->Session(), &CRecordingSession::stateChanged, this,
            &CMainFrame::RequestCommandUpdate);
    connect(&m_pView->Session(), &CRecordingSession::stateChanged, this,
            &CMainFrame::OnSessionStateChanged);
    connect(this, &CMainFrame::viewSettingsChanged, m_pView, &CZM540View::OnViewSettingsChanged);
    connect(this, &CMainFrame::viewSettingsChanged, this, &CMainFrame::RequestCommandUpdate);
    connect(m_pView, &CZM540View::choosersNeedUpdate, this, [this](double cutoff, int lead) {
        SelectFilterCutoff(cutoff);
        SetLeadIndex(lead);
    });
}

void CMainFrame::UpdateCaption() {
    QString title = m_mode == FrameMode::Opened
                        ? QFileInfo(m_strHeldFile).fileName() + QStringLiteral(" (embedded)")
                        : m_doc.GetTitle();
    if (!m_doc.m_details.name.isEmpty())
        title = m_doc.m_details.name + QStringLiteral(" - ") + title;
    setWindowTitle(title + QStringLiteral(" - ZM540 Vet"));
}

QString CMainFrame::MeasurementText() const {
    return m_pMeasurePane->text();
}

QString CMainFrame::ScaleText() const {
    return m_pScalePane->text();
}

QString CMainFrame::SessionText() const {
    return m_pSessionPane->text();
}

void CMainFrame::UpdateSessionPane() {
    if (!IsAcquiring()) {
        m_pSessionPane->clear();
        m_pSessionPane->hide();
        return;
    }
    const int kept = (m_pView->ViewTwelveLead() ? kLeadKept : kMonitorKept) / kSamplesPerSecond;
    m_pSessionPane->setText(QStringLiteral("%1 s — keeps the last %2 s")
                                .arg(qRound(m_sessionElapsed.elapsed() / 1000.0))
                                .arg(kept));
    m_pSessionPane->show();
}

void CMainFrame::ShowDone(const QString& text) {
    statusBar()->showMessage(text, 10000);
}

void CMainFrame::OnSessionStateChanged() {
    const bool bAcquiring = IsAcquiring();
    if (bAcquiring == m_bWasAcquiring)
        return;
    m_bWasAcquiring = bAcquiring;
    if (bAcquiring) {
        // Without the real-time filter the samples arrive unfiltered, and the chooser says so.
        if (!m_pView->Session().State().m_bRealTimeFilter) {
            m_nSavedFilterSel = GetFilterIndex();
            SetFilterIndex(0);
        }
        SetTopMost(true);
        SetStatusText(QStringLiteral("Click any mouse button or press any key to stop"));
        m_sessionElapsed.start();
        m_sessionClock.start();
        UpdateSessionPane();
        return;
    }
    m_sessionClock.stop();
    UpdateSessionPane();
    SetTopMost(false);
    if (m_nSavedFilterSel) {
        SetFilterIndex(*m_nSavedFilterSel);
        m_nSavedFilterSel.reset();
    }
    SetStatusText(kIdleStatusText);
    // A new recording: who is it of? The dialog is offered, and the vet may close it.
    if (m_bOfferDetails && !m_bClosing && m_doc.m_nSamples > 0 && !m_pDetailsDlg)
        OnFileDetails();
}

void CMainFrame::OnHelp() {
    if (!m_pUserGuide) {
        m_pUserGuide = new CUserGuideDlg(this);
        m_pUserGuide->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pUserGuide->show();
    m_pUserGuide->raise();
    m_pUserGuide->activateWindow();
}

void CMainFrame::OnFileDetails() {
    if (IsAcquiring())
        return;
    if (m_pDetailsDlg) {
        m_pDetailsDlg->raise();
        m_pDetailsDlg->activateWindow();
        return;
    }
    m_pDetailsDlg = new CDetailsDlg(m_doc.m_details, m_prompter, this);
    m_pDetailsDlg->setAttribute(Qt::WA_DeleteOnClose);
    CDetailsDlg* dlg = m_pDetailsDlg;
    connect(dlg, &QDialog::accepted, this, [this, dlg] { m_doc.SetDetails(dlg->Details()); });
    // Window-modal, and the event loop goes on: the window stays painted behind it.
    m_pDetailsDlg->open();
}
