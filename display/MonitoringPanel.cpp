/*
 * Shows and drives a running monitoring session: the alarm banner with one line per condition and
 * a file-failure line, the rate in large type, editable alarm limits, elapsed time, sound state,
 * file name, trend view and event line. Begin and End bracket a session, and m_bRunning gates the
 * banner, sound and events between them. The monitor's ticked signal refreshes the rate and
 * elapsed time, alarmsChanged and writingStopped go through ShowBanner and UpdateSound, and the
 * failure line stays until acknowledged. Two flash timers toggle the phase flags that Flash
 * paints, and a one-second clock ticks the sound and its text.
 */
#include "MonitoringPanel.h"

#include "AlarmSound.h"
#include "ContinuousMonitor.h"
#include "TrendView.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace {

// The banner's colours: high priority (and a technical fault) red, medium yellow.
const QColor kHighColour(210, 0, 0);
const QColor kMediumColour(255, 210, 0);

// Index 1, 15 minutes, is the default, both in the chooser and in the trend view set up below.
constexpr int kTrendMinutes[] = {5, 15, 60};

// Starts hidden; autoFillBackground lets the Window colour set by Light show as the line's
// background.
QLabel* BannerLine() {
    auto* label = new QLabel;
    label->setAutoFillBackground(true);
    label->setMargin(4);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    label->hide();
    return label;
}

// Lights a banner line in `colour`, or leaves it plain in the off phase of its flashing.
void Light(QLabel* label, const QColor& colour, bool bOn) {
    // Starts from the parent's palette, so in the off phase the line looks like its surroundings.
    QPalette palette = label->parentWidget() ? label->parentWidget()->palette() : QPalette();
    if (bOn) {
        palette.setColor(QPalette::Window, colour);
        // Dark text on light colours, light text on dark ones; the red, with a lightness of about
        // 105, gets white text.
        palette.setColor(QPalette::WindowText, colour.lightness() > 128 ? Qt::black : Qt::white);
    }
    label->setPalette(palette);
}

int FlashHalfPeriodMs(AlarmPriority priority) {
    // Half a flash period in milliseconds; a 2 Hz flash gives 250 ms, and each timeout flips the
    // phase, so one on-off cycle takes 1/Hz s.
    return int(std::lround(500.0 / SignalOf(priority).dFlashHz));
}

} // namespace

CMonitoringPanel::CMonitoringPanel(CContinuousMonitor& monitor, CAlarmSound& sound, QWidget* parent)
    : QWidget(parent), m_monitor(monitor), m_sound(sound) {
    auto* layout = new QVBoxLayout(this);

    // The banner first, where the eye falls.
    for (int c = 0; c < kAlarmConditionCount; ++c) {
        m_alarms[std::size_t(c)] = BannerLine();
        m_alarms[std::size_t(c)]->setText(AlarmText(AlarmCondition(c)));
        layout->addWidget(m_alarms[std::size_t(c)]);
    }
    m_pFailure = BannerLine();
    m_pFailure->setWordWrap(true);
    layout->addWidget(m_pFailure);
    m_pAcknowledge = new QPushButton(QStringLiteral("Acknowledge"));
    m_pAcknowledge->hide();
    layout->addWidget(m_pAcknowledge);
    // Clearing the failure recomputes both banner and sound, which may lower the sounding
    // priority.
    connect(m_pAcknowledge, &QPushButton::clicked, this, [this] {
        m_bFailureShown = false;
        ShowBanner();
        UpdateSound();
    });

    auto* rateRow = new QHBoxLayout;
    m_pRate = new QLabel(QStringLiteral("—"));
    QFont big = m_pRate->font();
    big.setPointSizeF(big.pointSizeF() * 4.0);
    big.setBold(true);
    m_pRate->setFont(big);
    rateRow->addWidget(m_pRate);
    rateRow->addWidget(new QLabel(QStringLiteral("bpm")), 0, Qt::AlignBottom);
    rateRow->addStretch();
    layout->addLayout(rateRow);

    auto* form = new QFormLayout;
    auto* limitsRow = new QHBoxLayout;
    m_pLow = new QSpinBox;
    m_pHigh = new QSpinBox;
    // Without keyboard tracking a value is only sent once committed, so typing 120 does not pass
    // through 1 and 12 on the way.
    for (QSpinBox* box : {m_pLow, m_pHigh}) {
        box->setRange(10, 400);
        box->setSuffix(QStringLiteral(" bpm"));
        box->setKeyboardTracking(false);
        limitsRow->addWidget(box);
        connect(box, &QSpinBox::valueChanged, this, &CMonitoringPanel::OnLimitsEdited);
    }
    // Puts "to" between the two boxes.
    limitsRow->insertWidget(1, new QLabel(QStringLiteral("to")));
    form->addRow(QStringLiteral("Alarm limits"), limitsRow);
    m_pElapsed = new QLabel(ElapsedText(0));
    form->addRow(QStringLiteral("Monitored for"), m_pElapsed);
    m_pAudio = new QLabel;
    m_pAudio->setWordWrap(true);
    form->addRow(QStringLiteral("Sound"), m_pAudio);
    m_pFile = new QLabel;
    m_pFile->setWordWrap(true);
    m_pFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("File"), m_pFile);
    m_pTrendChooser = new QComboBox;
    for (int minutes : kTrendMinutes)
        m_pTrendChooser->addItem(QStringLiteral("%1 min").arg(minutes), minutes);
    m_pTrendChooser->setCurrentIndex(1);
    form->addRow(QStringLiteral("Trend"), m_pTrendChooser);
    layout->addLayout(form);

    m_pTrend = new CTrendView(monitor);
    m_pTrend->SetMinutes(kTrendMinutes[1]);
    layout->addWidget(m_pTrend, 1);
    // Each item's data holds its minutes.
    connect(m_pTrendChooser, &QComboBox::currentIndexChanged, this,
            [this] { m_pTrend->SetMinutes(m_pTrendChooser->currentData().toInt()); });

    m_pEvent = new QLineEdit;
    m_pEvent->setPlaceholderText(QStringLiteral("Event (Enter notes it)"));
    m_pEvent->hide();
    // Lets eventFilter catch Escape in the event line.
    m_pEvent->installEventFilter(this);
    layout->addWidget(m_pEvent);
    connect(m_pEvent, &QLineEdit::returnPressed, this, &CMonitoringPanel::OnEventEntered);
    m_pEventNote = new QLabel;
    m_pEventNote->setWordWrap(true);
    layout->addWidget(m_pEventNote);

    m_highFlash.setInterval(FlashHalfPeriodMs(AlarmPriority::High));
    m_mediumFlash.setInterval(FlashHalfPeriodMs(AlarmPriority::Medium));
    // Each timeout flips the phase and repaints only the lines of that priority.
    connect(&m_highFlash, &QTimer::timeout, this, [this] {
        m_bHighOn = !m_bHighOn;
        Flash(AlarmPriority::High);
    });
    connect(&m_mediumFlash, &QTimer::timeout, this, [this] {
        m_bMediumOn = !m_bMediumOn;
        Flash(AlarmPriority::Medium);
    });
    m_clock.setInterval(1000);
    // Once a second the sound gets its tick and the pause countdown is redrawn.
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_sound.Tick();
        UpdateAudioText();
    });

    connect(&monitor, &CContinuousMonitor::ticked, this, &CMonitoringPanel::Refresh);
    connect(&monitor, &CContinuousMonitor::alarmsChanged, this, &CMonitoringPanel::OnAlarmsChanged);
    connect(&monitor, &CContinuousMonitor::writingStopped, this,
            &CMonitoringPanel::OnWritingStopped);
}

QString CMonitoringPanel::ElapsedText(double seconds) {
    // Negative time counts as 0 and fractions are dropped; 3725.9 s reads "1:02:05", with hours
    // unpadded.
    const auto s = std::int64_t(std::max(0.0, seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QStringList CMonitoringPanel::BannerTexts() const {
    QStringList texts;
    // isHidden reflects each line's own state, so the texts are right even while the panel itself
    // is not shown.
    for (const QLabel* label : m_alarms)
        if (!label->isHidden())
            texts << label->text();
    if (!m_pFailure->isHidden())
        texts << m_pFailure->text();
    return texts;
}

void CMonitoringPanel::Begin(const AlarmLimits& limits) {
    m_bRunning = true;
    m_bFailureShown = false;
    m_sound.Prepare();
    {
        // Blocked so that setting the boxes does not call OnLimitsEdited, which would send the
        // limits back to the monitor and emit limitsChanged; the braces release the blockers
        // afterwards.
        const QSignalBlocker low(m_pLow), high(m_pHigh);
        m_pLow->setValue(limits.nLowBpm);
        m_pHigh->setValue(limits.nHighBpm);
    }
    m_pTrend->SetLimits(limits);
    m_pFile->setText(QFileInfo(m_monitor.Path()).fileName());
    m_pEventNote->clear();
    m_clock.start();
    // Fills rate and elapsed time at once, then the banner and sound.
    Refresh();
    OnAlarmsChanged();
}

// The failure line, its button and m_bFailureShown are left as they are, so a file that could not
// be written stays shown after the session.
void CMonitoringPanel::End() {
    m_bRunning = false;
    m_clock.stop();
    m_pEvent->hide();
    m_sound.Reset();
    for (QLabel* label : m_alarms)
        label->hide();
    m_highFlash.stop();
    m_mediumFlash.stop();
    UpdateAudioText();
}

void CMonitoringPanel::Refresh() {
    const std::optional<double> rate = m_monitor.Alarms().Rate();
    // Rounded to a whole bpm; "—" when the monitor has no rate.
    m_pRate->setText(rate ? QString::number(std::lround(*rate)) : QStringLiteral("—"));
    m_pElapsed->setText(ElapsedText(m_monitor.ElapsedSeconds()));
    m_pTrend->update();
    UpdateAudioText();
}

void CMonitoringPanel::OnLimitsEdited() {
    // Each end keeps clear of the other, so the limits always leave a range.
    const AlarmLimits limits{m_pLow->value(), m_pHigh->value()};
    // Equal or crossed limits, such as 150 to 150, are refused and the monitor's limits go back
    // into the boxes without signals.
    if (limits.nLowBpm >= limits.nHighBpm) {
        const AlarmLimits held = m_monitor.Alarms().Settings().limits;
        const QSignalBlocker low(m_pLow), high(m_pHigh);
        m_pLow->setValue(held.nLowBpm);
        m_pHigh->setValue(held.nHighBpm);
        m_pEventNote->setText(QStringLiteral("The low limit must be below the high limit."));
        return;
    }
    AlarmSettings settings = m_monitor.Alarms().Settings();
    // Nothing is sent or emitted when the limits match those already set.
    if (settings.limits == limits)
        return;
    settings.limits = limits;
    m_monitor.SetAlarmSettings(settings);
    m_pTrend->SetLimits(limits);
    emit limitsChanged(limits);
}

void CMonitoringPanel::OpenEventLine() {
    // The event line opens only during a session.
    if (!m_bRunning)
        return;
    m_pEvent->show();
    m_pEvent->setFocus();
}

bool CMonitoringPanel::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes the line and is consumed, so the line edit never sees it.
    if (watched == m_pEvent && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_pEvent->clear();
        m_pEvent->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CMonitoringPanel::OnEventEntered() {
    const QString text = m_pEvent->text().trimmed();
    // An empty entry, or one made after the session ended, notes nothing, but the line still
    // closes.
    if (!text.isEmpty() && m_bRunning) {
        m_monitor.AddEvent(text);
        m_pEventNote->setText(
            QStringLiteral("%1  %2").arg(ElapsedText(m_monitor.ElapsedSeconds()), text));
    }
    m_pEvent->clear();
    m_pEvent->hide();
}

void CMonitoringPanel::PauseAudio() {
    if (!m_bRunning)
        return;
    m_sound.Pause();
    UpdateAudioText();
}

void CMonitoringPanel::OnAlarmsChanged() {
    ShowBanner();
    UpdateSound();
}

void CMonitoringPanel::OnWritingStopped() {
    // A finished file is no fault; one that could not be written stays until acknowledged.
    if (!m_monitor.WriteFailure().isEmpty()) {
        m_bFailureShown = true;
        m_pFailure->setText(
            QStringLiteral("Alarm: file not written — %1").arg(m_monitor.WriteFailure()));
        m_pFile->setText(
            QStringLiteral("%1 (not written: %2)")
                .arg(QFileInfo(m_monitor.Path()).fileName(), m_monitor.WriteFailure()));
    }
    ShowBanner();
    UpdateSound();
}

void CMonitoringPanel::ShowBanner() {
    // A write failure counts as a high-priority alarm.
    bool bHigh = m_bFailureShown, bMedium = false;
    for (int c = 0; c < kAlarmConditionCount; ++c) {
        // Outside a session every condition line is hidden.
        const bool bActive = m_bRunning && m_monitor.Alarms().IsActive(AlarmCondition(c));
        m_alarms[std::size_t(c)]->setVisible(bActive);
        if (bActive)
            (PriorityOf(AlarmCondition(c)) == AlarmPriority::High ? bHigh : bMedium) = true;
    }
    m_pFailure->setVisible(m_bFailureShown);
    m_pAcknowledge->setVisible(m_bFailureShown);
    // A new alarm shows lit at once, then flashes.
    for (auto [pTimer, pOn, bAny] : {std::tuple(&m_highFlash, &m_bHighOn, bHigh),
                                     std::tuple(&m_mediumFlash, &m_bMediumOn, bMedium)}) {
        // A timer already running is left alone, so another alarm of the same priority does not
        // reset its phase; a newly started one begins lit.
        if (bAny && !pTimer->isActive()) {
            *pOn = true;
            pTimer->start();
        } else if (!bAny) {
            pTimer->stop();
        }
    }
    // Repaints both priorities in their present phase after visibility changed.
    Flash(AlarmPriority::High);
    Flash(AlarmPriority::Medium);
}

// Paints the lines of `priority` in the present phase of its light.
void CMonitoringPanel::Flash(AlarmPriority priority) {
    const bool bHigh = priority == AlarmPriority::High;
    const bool bOn = bHigh ? m_bHighOn : m_bMediumOn;
    const QColor& colour = bHigh ? kHighColour : kMediumColour;
    for (int c = 0; c < kAlarmConditionCount; ++c)
        if (PriorityOf(AlarmCondition(c)) == priority)
            Light(m_alarms[std::size_t(c)], colour, bOn);
    // The failure line flashes with the high-priority lines.
    if (bHigh)
        Light(m_pFailure, colour, bOn);
}

void CMonitoringPanel::UpdateSound() {
    // Starts at High for a shown failure; a High condition always takes over, while a Medium one
    // is taken only when none is set yet, so the highest active priority wins, and none is passed
    // when nothing is active.
    std::optional<AlarmPriority> priority;
    if (m_bFailureShown)
        priority = AlarmPriority::High;
    for (int c = 0; c < kAlarmConditionCount && m_bRunning; ++c)
        if (m_monitor.Alarms().IsActive(AlarmCondition(c)) &&
            (!priority || PriorityOf(AlarmCondition(c)) == AlarmPriority::High))
            priority = PriorityOf(AlarmCondition(c));
    m_sound.Sound(priority);
    UpdateAudioText();
}

void CMonitoringPanel::UpdateAudioText() {
    // The pause is shown whether or not there is a device to pause.
    const QString device = m_sound.HasDevice() ? QString() : QStringLiteral("No sound device");
    // The pause counts down in minutes and seconds; 95 s left reads "1:35".
    if (const int left = m_sound.PauseLeft(); left > 0) {
        const QString paused = QStringLiteral("Audio paused — %1:%2 left")
                                   .arg(left / 60)
                                   .arg(left % 60, 2, 10, QLatin1Char('0'));
        m_pAudio->setText(
            device.isEmpty() ? paused : paused + QStringLiteral(" (") + device + QLatin1Char(')'));
        return;
    }
    // Without a pause, a missing device is reported in place of the sound state.
    if (!device.isEmpty())
        m_pAudio->setText(device);
    else
        m_pAudio->setText(m_sound.IsPlaying() ? QStringLiteral("Sounding") : QStringLiteral("On"));
}
