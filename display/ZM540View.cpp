#include "ZM540View.h"

#include "BeatMarks.h"
#include "EcgAnalysis.h"
#include "EcgBackground.h"
#include "LivePainting.h"
#include "ProfileSettings.h"
#include "QPainterCanvas.h"
#include "RecordDrawing.h"
#include "RecordingAnalysis.h"
#include "SystemColours.h"
#include "ZM540Doc.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
// A press and release no further apart than this is a click, not a caliper.
constexpr int kClickSlop = 3;
// The caliper's end ticks reach this far above and below its ends; its label stands this far
// off its end.
constexpr int kCaliperTick = 4;
constexpr int kCaliperLabelGap = 6;
constexpr int kCaliperLabelPad = 2;
// How far a bold letter's pixels may reach past its box (overhang, smoothing): repainted too.
constexpr int kLetterBleed = 2;
} // namespace

CZM540View::CZM540View(CZM540Doc& doc, ProfileSettings& settings, LineFactory lines,
                       QWidget* parent)
    : QWidget(parent), m_doc(doc), m_settings(settings),
      m_session(doc, settings, std::move(lines), this) {
    // Every paint covers the whole view from the background picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
    connect(&m_session, &CRecordingSession::stateChanged, this, &CZM540View::OnSessionStateChanged);
    connect(&m_session, &CRecordingSession::samplesArrived, this, &CZM540View::OnSamplesArrived);
}

CZM540View::~CZM540View() {
    OnDestroy();
}

void CZM540View::OnUpdate() {
    emit choosersNeedUpdate(m_doc.m_dCutoff, m_doc.m_nRhythmLead);
    m_session.TakeDocumentMode();
    m_bBackgroundStale = true;
    ClearCaliper();
    m_shownBeat.reset();
    update();
}

void CZM540View::SetAnalysis(const CRecordingAnalysis* analysis) {
    if (m_pAnalysis)
        disconnect(m_pAnalysis, nullptr, this, nullptr);
    m_pAnalysis = analysis;
    if (analysis) {
        connect(analysis, &CRecordingAnalysis::changed, this, &CZM540View::OnAnalysisChanged);
        connect(analysis, &CRecordingAnalysis::liveRateChanged, this, &CZM540View::OnLiveAnalysis);
    }
    OnAnalysisChanged();
}

void CZM540View::OnAnalysisChanged() {
    // The beats may lie elsewhere now.
    m_shownBeat.reset();
    update();
}

void CZM540View::OnLiveAnalysis() {
    if (m_pAnalysis)
        MarkLiveBeats(m_pAnalysis->Live().rhythm);
}

void CZM540View::MarkLiveBeats(const BeatRhythm& rhythm) {
    // Only on a page the sweep has drawn in the current layout: a beat left out now is named
    // again by the next look, while it is on the page.
    if (!IsAcquiring() || ViewTwelveLead() || m_bBackgroundStale || m_window.isNull() ||
        m_window.size() != m_background.size())
        return;
    QPainter painter(&m_window);
    QPainterCanvas dc(painter);
    const BeatMarkStyle style = SelectBeatMarkStyle(dc);
    const QRegion drawn = m_liveMarks.MarkNew(dc, rhythm, m_sweepPage,
                                              m_session.State().m_pMonitorRing, m_grid, style);
    for (const QRect& box : drawn)
        update(box.adjusted(-kLetterBleed, -kLetterBleed, kLetterBleed, kLetterBleed));
}

void CZM540View::ShowBeat(int sample) {
    m_shownBeat = sample;
    update();
}

void CZM540View::OnViewSettingsChanged() {
    m_bBackgroundStale = true;
    // A monitoring session draws its page again in the new layout, without its old letters.
    m_session.RedrawWholePage();
    m_liveMarks.Clear();
    ClearCaliper();
    update();
}

void CZM540View::RebuildBackground() {
    m_colours = GetSchemeColours(m_settings.schemes, m_settings.Scheme);
    m_nClientWidth = width();
    m_nClientHeight = height();
    m_grid = LayoutNow();

    // The picture is kept between rebuilds of the same size: only its pixels are redrawn.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = QSize(m_nClientWidth, m_nClientHeight) * dpr;
    if (m_background.size() != pixels)
        m_background = QImage(pixels, QImage::Format_RGB32);
    m_background.setDevicePixelRatio(dpr);
    m_background.fill(ToQColor(m_colours.crBackground));

    BackgroundStyle style;
    style.colours = m_colours;
    style.labelFont = font();
    style.markHeight = qRound(24.0 * logicalDpiY() / 72.0); // a 24-point cell
    QPainter painter(&m_background);
    QPainterCanvas dc(painter);
    dc.SetBkColour(m_colours.crBackground);
    if (ViewTwelveLead())
        DrawTwelveLeadBackground(dc, m_grid, style, m_doc.m_nRhythmLead);
    else
        DrawMonitorBackground(dc, m_grid, style, m_doc.m_nRhythmLead);
    m_bBackgroundStale = false;
}

void CZM540View::OnDraw(Canvas& dc) {
    if (ViewTwelveLead())
        DrawTwelveLeadRecord(dc);
    else
        DrawMonitorRecord(dc);
    DrawBeatMarks(dc);
}

void CZM540View::DrawBeatMarks(Canvas& dc) {
    // The analysis is of the document's recording in its own mode, and of none while a session
    // runs.
    if (!m_pAnalysis || !m_pAnalysis->HoldsRecording() ||
        ViewTwelveLead() != (m_doc.m_bTwelveLead != 0))
        return;
    BeatMarkStyle style = SelectBeatMarkStyle(dc);
    style.selected = m_shownBeat;
    style.highlight = CaliperColour(m_colours);
    DrawRecordedBeatMarks(dc, m_grid, m_doc, m_pAnalysis->Analysis().rhythm, style);
}

BeatMarkStyle CZM540View::SelectBeatMarkStyle(Canvas& dc) const {
    QFont bold = font();
    bold.setBold(true);
    dc.SelectFont(bold);
    BeatMarkStyle style;
    style.background = m_colours.crBackground;
    style.nLetterHeight = QFontMetrics(bold).height();
    return style;
}

void CZM540View::DrawTwelveLeadRecord(Canvas& dc) {
    const CRecordingSession::Painting painting(m_session);
    ::DrawTwelveLeadRecord(dc, m_grid, m_colours, m_doc);
}

void CZM540View::DrawMonitorRecord(Canvas& dc) {
    ::DrawMonitorRecord(dc, m_grid, m_colours, m_doc);
}

GridLayout CZM540View::LayoutNow() const {
    GridLayout g = LayoutGrid(width(), height());
    g.scale = ChartScaleOf(m_settings.Speed, m_settings.Gain);
    return g;
}

void CZM540View::OnSessionStateChanged() {
    // A session draws over the whole grid: no caliper stays on it.
    if (IsAcquiring()) {
        setFocus();
        ClearCaliper();
        m_shownBeat.reset();
        m_nSweepPageStart = 0;
        m_liveMarks.Clear();
    }
    update();
}

void CZM540View::OnSamplesArrived() {
    if (ViewTwelveLead() && !m_bBackgroundStale)
        update(TraceRect());
    else
        update();
}

void CZM540View::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void CZM540View::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void CZM540View::resizeEvent(QResizeEvent* event) {
    m_bBackgroundStale = true;
    // A monitoring session redraws its whole page in the new layout.
    m_session.RedrawWholePage();
    m_liveMarks.Clear();
    // The grid moves and changes scale under the caliper's ends.
    ClearCaliper();
    QWidget::resizeEvent(event);
}

void CZM540View::paintEvent(QPaintEvent* event) {
    if (m_bBackgroundStale || m_nClientWidth != width() || m_nClientHeight != height())
        RebuildBackground();
    const bool bLiveTwelveLead = IsAcquiring() && ViewTwelveLead();
    if (IsAcquiring() && !ViewTwelveLead())
        PaintMonitorSweep();
    else
        PaintOnBackground(event->region());
    if (m_caliper && !IsAcquiring()) {
        QPainter painter(this);
        PaintCaliper(painter);
    }
    // With the keyboard's focus (and no session, which takes every key), a dotted frame says so.
    if (hasFocus() && !IsAcquiring()) {
        QPainter painter(this);
        painter.setPen(QPen(ToQColor(m_colours.crLabel), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The record of the last traces says what the window shows only after a live 12-lead paint
    // of the whole grid: traces cut off by a paint of part of it would stay on the window.
    if (!bLiveTwelveLead || !(QRegion(TraceRect()) - event->region()).isEmpty())
        m_lastTraces.Void();
}

void CZM540View::PaintMonitorSweep() {
    // The sweep draws over what the window already shows; the page move wipes it.
    // The window image is made once per size and then overwritten in place: a fresh copy at
    // every page move would leave the heap a full window's pixels larger now and then.
    const bool bNewWindow =
        m_window.size() != m_background.size() || m_window.format() != m_background.format();
    if (bNewWindow) {
        m_window = QImage(m_background.size(), m_background.format());
        m_window.setDevicePixelRatio(m_background.devicePixelRatio());
    }
    AcquisitionState state = m_session.State();
    bool bWipe = bNewWindow || state.m_bRedrawAll;
    if (m_grid.scale.nSpeed != 25) {
        // The decoder moves the page of 25 mm/s; a page of shorter strips the view moves itself,
        // by a strip once the sweep passes its end, and draws again from its start.
        const int strip = m_grid.scale.Samples(kStripSamples);
        int d = state.m_nHead - m_nSweepPageStart;
        if (d < 0)
            d += kMonitorCapacity;
        for (; d > kMonitorStrips * strip; d -= strip) {
            m_nSweepPageStart = (m_nSweepPageStart + strip) % kMonitorCapacity;
            bWipe = true;
        }
        state.m_nDisplayStart = m_nSweepPageStart;
        if (bWipe)
            state.m_bSweepRestart = 1;
    }
    if (bWipe) {
        QPainter wipe(&m_window);
        wipe.setCompositionMode(QPainter::CompositionMode_Source);
        wipe.drawImage(0, 0, m_background);
        m_session.PageWiped();
        m_sweepPage = SweepPage{};
    }
    {
        QPainter painter(&m_window);
        QPainterCanvas dc(painter);
        const CRecordingSession::Painting painting(m_session);
        if (PaintMonitorLive(dc, state, m_grid, m_colours, &m_sweepPage))
            m_session.SweepRestarted();
        // The traces drawn again on a wiped page take their letters with them.
        if (bWipe && !m_liveMarks.IsEmpty())
            m_liveMarks.MarkAgain(dc, m_sweepPage, state.m_pMonitorRing, m_grid,
                                  SelectBeatMarkStyle(dc));
    }
    QPainter window(this);
    window.setCompositionMode(QPainter::CompositionMode_Source);
    window.drawImage(0, 0, m_window);
}

void CZM540View::PaintOnBackground(const QRegion& region) {
    // Everything here is drawn on the background in the window's own back buffer, which is
    // shown in one piece when the paint ends, so nothing flickers and the background picture
    // itself stays as built. Between two receive events of a 12-lead session nothing else
    // draws on the grid, so for a repaint of the grid alone it is enough to put the background
    // back where the last paint drew traces.
    QPainter painter(this);
    const bool bLive = IsAcquiring();
    m_lastTraces.ShowBackground(painter, m_background, bLive && region == QRegion(TraceRect()));
    QPainterCanvas dc(painter);
    if (bLive) {
        FootprintCanvas traced(dc, painter, m_background, m_lastTraces);
        const CRecordingSession::Painting painting(m_session);
        PaintTwelveLeadLive(traced, m_session.State(), m_grid, m_colours, m_doc.m_nRhythmLead);
    } else {
        OnDraw(dc);
    }
}

bool CZM540View::OnStopInput() {
    if (!IsAcquiring())
        return false;
    OnRecord();
    return true;
}

void CZM540View::keyPressEvent(QKeyEvent* event) {
    // A modifier pressed alone is the start of a shortcut, and an Alt combination opens a
    // menu: neither stops a session.
    switch (event->key()) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        QWidget::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (event->modifiers() & Qt::AltModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (OnStopInput())
        event->accept();
    else if (event->key() == Qt::Key_Escape && (m_caliper || m_caliperPress))
        ClearCaliper(); // the event stays accepted
    else
        QWidget::keyPressEvent(event);
}

void CZM540View::mousePressEvent(QMouseEvent* event) {
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && OnStopInput())
        event->accept();
    else if (event->button() == Qt::LeftButton)
        BeginCaliper(event->position().toPoint()); // the event stays accepted
    else
        QWidget::mousePressEvent(event);
}

void CZM540View::BeginCaliper(QPoint at) {
    // No session runs: a press on the traces may start a caliper or be a click that clears one;
    // one outside them clears it.
    if (!LocateTracePoint(LayoutNow(), ViewTwelveLead(), m_doc.m_nSamples, at.x(), at.y())) {
        ClearCaliper();
        return;
    }
    m_caliperPress = at;
    m_bCaliperDragged = false;
}

void CZM540View::ClearCaliper() {
    m_caliperPress.reset();
    SetCaliper(std::nullopt);
}

void CZM540View::mouseMoveEvent(QMouseEvent* event) {
    if (!m_caliperPress || IsAcquiring()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (!m_bCaliperDragged && (pos - *m_caliperPress).manhattanLength() <= kClickSlop)
        return;
    m_bCaliperDragged = true;
    SetCaliper(QLine(*m_caliperPress, pos));
}

void CZM540View::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_caliperPress) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint start = *m_caliperPress;
    const QPoint pos = event->position().toPoint();
    m_caliperPress.reset();
    // A click clears the caliper; a drag leaves one from its press to its release.
    if (!m_bCaliperDragged && (pos - start).manhattanLength() <= kClickSlop)
        SetCaliper(std::nullopt);
    else
        SetCaliper(QLine(start, pos));
    event->accept();
}

bool CZM540View::event(QEvent* event) {
    // Esc clears a caliper before it reaches a shortcut (in place, it ends editing).
    if (event->type() == QEvent::ShortcutOverride && !IsAcquiring() &&
        (m_caliper || m_caliperPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

std::optional<CaliperReading> CZM540View::CurrentCaliper() const {
    if (!m_caliper)
        return std::nullopt;
    // The layout the next paint takes, even before a paint has followed a resize.
    return MeasureCaliper(LayoutNow(), m_caliper->x1(), m_caliper->y1(), m_caliper->x2(),
                          m_caliper->y2());
}

void CZM540View::SetCaliper(std::optional<QLine> line) {
    if (line == m_caliper)
        return;
    // Only the old and the new overlay are painted again.
    const QRect old = CaliperRect();
    m_caliper = line;
    update(QRegion(old) + QRegion(CaliperRect()));
    emit caliperChanged();
}

QRect CZM540View::CaliperLabelRect(const QLine& line, const QString& label) const {
    // Above and right of the end, or where that leaves the view, left of or below it.
    const QFontMetrics metrics(font());
    QRect r(0, 0, metrics.horizontalAdvance(label) + 2 * kCaliperLabelPad,
            metrics.height() + 2 * kCaliperLabelPad);
    const QPoint end = line.p2();
    r.moveBottomLeft(end + QPoint(kCaliperLabelGap, -kCaliperLabelGap));
    if (r.right() >= width())
        r.moveRight(end.x() - kCaliperLabelGap);
    if (r.top() < 0)
        r.moveTop(end.y() + kCaliperLabelGap);
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.bottom() >= height())
        r.moveBottom(height() - 1);
    return r;
}

QRect CZM540View::CaliperRect() const {
    if (!m_caliper)
        return QRect();
    QRect r = QRect(m_caliper->p1(), m_caliper->p2())
                  .normalized()
                  .adjusted(-1, -kCaliperTick - 1, 1, kCaliperTick + 1);
    if (const std::optional<CaliperReading> reading = CurrentCaliper())
        r |= CaliperLabelRect(*m_caliper, CaliperLabel(*reading));
    return r;
}

void CZM540View::PaintCaliper(QPainter& painter) const {
    const QColor colour = ToQColor(CaliperColour(m_colours));
    const QLine line = *m_caliper;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 0));
    painter.drawLine(line);
    for (const QPoint end : {line.p1(), line.p2()})
        painter.drawLine(end.x(), end.y() - kCaliperTick, end.x(), end.y() + kCaliperTick);
    const std::optional<CaliperReading> reading = CurrentCaliper();
    if (!reading)
        return;
    const QString label = CaliperLabel(*reading);
    const QRect r = CaliperLabelRect(line, label);
    painter.fillRect(r, ToQColor(m_colours.crBackground));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setFont(font());
    painter.drawText(r, Qt::AlignCenter, label);
}
