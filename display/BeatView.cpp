/*
 * Shows the median beat of one lead on an ECG-style grid, with vertical lines at the wave
 * boundaries that the user can drag or move with keys. SetBeat supplies the beat, the current and
 * found boundaries, and which were edited. FitToBeat and FitHeight then choose the shown time
 * range (m_first to m_last, in samples from the fiducial point) and the shown height (m_low to
 * m_high). XOf, YOf and SampleAt map between those ranges and pixels in PlotRect. The view never
 * changes m_bounds itself: MoveTo and Delete only emit boundaryMoved, and new positions arrive
 * through a later SetBeat. The drag state (m_dragged, m_grabOffset, m_pressX, m_bTieOpen) lasts
 * from press to release.
 */
#include "BeatView.h"

#include "EcgAnalysis.h"
#include "RecordingConstants.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The grid's squares: 40 ms by 0.1 mV, every fifth line heavier (200 ms, 0.5 mV).
constexpr double kMinorSamples = 0.040 * kSampleRate;
constexpr double kMinorUnits = 0.1 * kUnitsPerMv;
constexpr int kMajorEvery = 5;
// Grid lines closer than this are left out.
constexpr double kMinGridPixels = 4.0;

// Time shown either side of the boundaries found (and of one moved beyond them), at least
// this much in all, and the least height (1 mV), so that a flat trace is not blown up into
// noise.
constexpr double kMarginBefore = 0.08 * kSampleRate;
constexpr double kMarginAfter = 0.10 * kSampleRate;
constexpr double kMarginMoved = 0.03 * kSampleRate;
constexpr double kLeastSpan = 0.40 * kSampleRate;
constexpr double kLeastUnits = 1.0 * kUnitsPerMv;

// A line is within reach this many pixels either side; boundaries stay this far apart.
constexpr double kGrabPixels = 5.0;
// In samples: Clamped keeps each boundary at least one sample from its nearest set neighbour.
constexpr double kLeastGap = 1.0;
// Shift with Left or Right moves a line ten samples instead of one.
constexpr int kBigStep = 10;

const QColor kPaper(255, 255, 255);
const QColor kMinorGrid(250, 222, 222);
const QColor kMajorGrid(236, 170, 170);
const QColor kTrace(0, 0, 0);
const QColor kFoundLine(0, 70, 170);
const QColor kEditedLine(190, 80, 0);

// The boundaries in time order, with their names.
struct NamedBoundary {
    WaveBoundary which;
    const char* name;
};
// The order must match the WaveBoundary values, because IndexOf indexes this array by the enum;
// the static_assert below checks it.
constexpr std::array<NamedBoundary, kWaveBoundaryCount> kBoundaryNames = {{
    {WaveBoundary::POn, "P onset"},
    {WaveBoundary::POff, "P end"},
    {WaveBoundary::QrsOn, "QRS onset"},
    {WaveBoundary::QrsOff, "QRS end"},
    {WaveBoundary::TEnd, "T end"},
}};

constexpr bool NamesInOrder() {
    for (std::size_t i = 0; i < kBoundaryNames.size(); ++i)
        if (kBoundaryNames[i].which != WaveBoundary(i))
            return false;
    return true;
}
static_assert(NamesInOrder(), "kBoundaryNames is indexed by WaveBoundary");

constexpr std::size_t IndexOf(WaveBoundary which) {
    return std::size_t(which);
}

// A boundary within the beat; none for one outside it (or none at all).
std::optional<double> Inside(std::optional<double> at) {
    // The beat's samples cover -kBeatBefore to kBeatAfter from the fiducial point, and array index
    // = position + kBeatBefore.
    if (at && *at >= -kBeatBefore && *at <= kBeatAfter)
        return at;
    return std::nullopt;
}

} // namespace

QString BoundaryName(WaveBoundary which) {
    return QString::fromLatin1(kBoundaryNames[IndexOf(which)].name);
}

// Strong focus lets the arrow keys reach the view, mouse tracking changes the cursor over lines
// with no button held, and the opaque flag holds because paintEvent fills the whole rect.
CBeatView::CBeatView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Small enough that the values beside it come first; it grows into whatever height is left.
QSize CBeatView::sizeHint() const {
    return QSize(260, 140);
}

QSize CBeatView::minimumSizeHint() const {
    return QSize(160, 110);
}

void CBeatView::SetBeat(const RepresentativeBeat* beat, const QString& leadName,
                        const WaveBoundaries& bounds, const WaveBoundaries& found,
                        const std::array<bool, kWaveBoundaryCount>& edited) {
    // A beat that counts no beats is treated as no beat at all.
    m_pBeat = beat && beat->nBeats > 0 ? beat : nullptr;
    m_strLead = leadName;
    m_bounds = bounds;
    m_found = found;
    m_edited = edited;
    if (!m_pBeat)
        m_dragged.reset();
    // A selection whose boundary no longer has a value is dropped, so the keys cannot act on a
    // missing line.
    if (m_selected && !BoundaryOf(*m_selected, m_bounds))
        m_selected.reset();
    // A line being dragged keeps the picture still under the pointer.
    if (!m_dragged)
        FitToBeat();
    update();
}

// At a hypothetical 1000 samples a second, found boundaries at -20 and 80 give -100..180. That
// span of 280 is under 400, so it grows 60 each side to -160..240. A boundary moved to 260 then
// widens it to 290. The result is finally kept within the beat.
void CBeatView::FitToBeat() {
    // The time around the boundaries found, so that moving one leaves the picture still, and
    // wider where one has been moved beyond that.
    auto span = [](const WaveBoundaries& b) {
        std::optional<std::pair<double, double>> s;
        for (const NamedBoundary& n : kBoundaryNames)
            if (const std::optional<double> at = Inside(BoundaryOf(n.which, b)))
                s = s ? std::pair(std::min(s->first, *at), std::max(s->second, *at))
                      : std::pair(*at, *at);
        return s;
    };
    m_first = -kBeatBefore;
    m_last = kBeatAfter;
    std::optional<std::pair<double, double>> shown = span(m_found);
    // With nothing found, the current boundaries set the range; with neither, the whole beat is
    // shown.
    if (!shown)
        shown = span(m_bounds);
    if (!shown) {
        FitHeight();
        return;
    }
    double first = shown->first - kMarginBefore;
    double last = shown->second + kMarginAfter;
    if (last - first < kLeastSpan) {
        const double grow = (kLeastSpan - (last - first)) / 2.0;
        first -= grow;
        last += grow;
    }
    // Moved boundaries only widen the range, by a smaller margin, so the picture does not shift as
    // a line moves within it.
    if (const std::optional<std::pair<double, double>> moved = span(m_bounds)) {
        first = std::min(first, moved->first - kMarginMoved);
        last = std::max(last, moved->second + kMarginMoved);
    }
    m_first = std::max(first, m_first);
    m_last = std::min(last, m_last);
    FitHeight();
}

// A trace spanning 0.2 mV grows 0.4 mV each side to the 1 mV least height, then is padded 8% of
// that (0.08 mV) above and below. With no beat, the window is 1 mV centred on zero.
void CBeatView::FitHeight() {
    m_low = -kLeastUnits / 2.0;
    m_high = kLeastUnits / 2.0;
    if (!m_pBeat)
        return;
    // ceil and floor keep only whole samples inside the shown range; the same range is used for
    // painting.
    const int from = int(std::ceil(m_first)) + kBeatBefore;
    const int to = int(std::floor(m_last)) + kBeatBefore;
    double low = m_pBeat->x[std::size_t(from)], high = low;
    for (int i = from; i <= to; ++i) {
        low = std::min(low, m_pBeat->x[std::size_t(i)]);
        high = std::max(high, m_pBeat->x[std::size_t(i)]);
    }
    if (high - low < kLeastUnits) {
        const double grow = (kLeastUnits - (high - low)) / 2.0;
        low -= grow;
        high += grow;
    }
    const double pad = (high - low) * 0.08;
    m_low = low - pad;
    m_high = high + pad;
}

QRect CBeatView::PlotRect() const {
    // The strip above the plot holds the wave labels: one font height plus 4 pixels.
    const int labels = fontMetrics().height() + 4;
    return rect().adjusted(1, labels, -1, -1);
}

double CBeatView::XOf(double fromFiducial) const {
    const QRect plot = PlotRect();
    return plot.left() + (fromFiducial - m_first) * plot.width() / (m_last - m_first);
}

double CBeatView::SampleAt(double x) const {
    const QRect plot = PlotRect();
    // The width is floored at 1, so a collapsed widget does not divide by zero.
    return m_first + (x - plot.left()) * (m_last - m_first) / std::max(plot.width(), 1);
}

double CBeatView::YOf(double units) const {
    const QRect plot = PlotRect();
    // y grows downward, so m_low sits at the plot's bottom.
    return plot.bottom() - (units - m_low) * plot.height() / (m_high - m_low);
}

std::optional<double> CBeatView::LineX(WaveBoundary which) const {
    const std::optional<double> at = Inside(BoundaryOf(which, m_bounds));
    if (!m_pBeat || !at)
        return std::nullopt;
    return XOf(*at);
}

std::optional<WaveBoundary> CBeatView::LineNear(double x) const {
    std::optional<WaveBoundary> nearest;
    double best = kGrabPixels;
    for (const NamedBoundary& n : kBoundaryNames)
        if (const std::optional<double> lx = LineX(n.which); lx && std::abs(*lx - x) <= best) {
            best = std::abs(*lx - x);
            nearest = n.which;
        }
    return nearest;
}

// The limits are the shown range, widened to take in the line's current position, and the nearest
// set neighbour on each side less kLeastGap, never tighter than the current position. With P end
// at 5 and QRS end at 50, QRS onset is clamped to 6..49.
double CBeatView::Clamped(WaveBoundary which, double fromFiducial) const {
    // A line already past a limit (one found on its neighbour) may stay where it is.
    const double now = BoundaryOf(which, m_bounds).value_or(fromFiducial);
    double low = std::min(m_first, now), high = std::max(m_last, now);
    for (int i = int(which) - 1; i >= 0; --i)
        if (const std::optional<double> at = BoundaryOf(WaveBoundary(i), m_bounds)) {
            low = std::min(std::max(low, *at + kLeastGap), now);
            break;
        }
    for (int i = int(which) + 1; i < kWaveBoundaryCount; ++i)
        if (const std::optional<double> at = BoundaryOf(WaveBoundary(i), m_bounds)) {
            high = std::max(std::min(high, *at - kLeastGap), now);
            break;
        }
    return std::clamp(fromFiducial, low, high);
}

void CBeatView::MoveTo(WaveBoundary which, double fromFiducial) {
    const std::optional<double> now = BoundaryOf(which, m_bounds);
    if (!now)
        return;
    const double to = Clamped(which, fromFiducial);
    // Moves that change nothing emit no signal.
    if (std::abs(to - *now) < 1e-6)
        return;
    // m_bounds is left as it is; the line moves only when the new position comes back through
    // SetBeat.
    emit boundaryMoved(which, to);
}

void CBeatView::SelectNext(int step) {
    // The lines in time order, from the chosen one (or from either end) round again.
    int at = m_selected ? int(*m_selected) : (step > 0 ? -1 : kWaveBoundaryCount);
    for (int n = 0; n < kWaveBoundaryCount; ++n) {
        // Adding the count keeps the modulo non-negative when the step is -1.
        at = (at + step + kWaveBoundaryCount) % kWaveBoundaryCount;
        if (LineX(WaveBoundary(at))) {
            m_selected = WaveBoundary(at);
            update();
            return;
        }
    }
}

void CBeatView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const double x = event->position().x();
    if (const std::optional<WaveBoundary> near = LineNear(x)) {
        m_selected = near;
        m_dragged = near;
        // Keeping the pointer's offset from the line stops the line from jumping to the pointer on
        // the first move.
        m_grabOffset = *LineX(*near) - x;
        m_pressX = x;
        m_bTieOpen = true;
        update();
    }
    // The press is accepted even when no line is near.
    event->accept();
}

void CBeatView::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (!m_dragged) {
        setCursor(LineNear(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // Lines on top of each other (a P wave ending where the QRS begins): the drag takes the
    // later one to the right and the earlier one to the left.
    if (m_bTieOpen && x != m_pressX) {
        m_bTieOpen = false;
        if (const std::optional<double> at = LineX(*m_dragged))
            for (int i = 0; i < kWaveBoundaryCount; ++i) {
                const std::optional<double> other = LineX(WaveBoundary(i));
                const bool bAhead = x > m_pressX ? i > int(*m_dragged) : i < int(*m_dragged);
                // Of the lines within half a pixel of the grabbed one, the loop keeps the last
                // one, in index order, on the side the pointer moved toward.
                if (other && bAhead && std::abs(*other - *at) < 0.5) {
                    m_dragged = WaveBoundary(i);
                    m_selected = m_dragged;
                }
            }
    }
    // The drag is decided only once, on the first move away from the press, by m_bTieOpen.
    MoveTo(*m_dragged, SampleAt(x + m_grabOffset));
}

void CBeatView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragged) {
        m_dragged.reset();
        // The picture was held still during the drag and is refitted only now.
        FitToBeat();
        update();
    }
}

void CBeatView::keyPressEvent(QKeyEvent* event) {
    const int step = event->modifiers() & Qt::ShiftModifier ? kBigStep : 1;
    switch (event->key()) {
    case Qt::Key_Up:
        SelectNext(-1);
        break;
    case Qt::Key_Down:
        SelectNext(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // An arrow key with nothing selected first selects the earliest shown line.
        if (!m_selected)
            SelectNext(1);
        if (m_selected)
            if (const std::optional<double> at = BoundaryOf(*m_selected, m_bounds))
                MoveTo(*m_selected, *at + (event->key() == Qt::Key_Left ? -step : step));
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Only an edited line can be put back: an empty position is emitted for it, and found
        // lines ignore Delete.
        if (m_selected && m_edited[IndexOf(*m_selected)])
            emit boundaryMoved(*m_selected, std::nullopt);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CBeatView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repainting shows or hides the focus rectangle.
    update();
}

void CBeatView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool CBeatView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QString tip;
    if (const std::optional<WaveBoundary> near = LineNear(help->pos().x())) {
        tip = m_edited[IndexOf(*near)]
                  ? QStringLiteral("%1, moved by you.\nDrag it to move it; Delete puts it back.")
                  : QStringLiteral("%1, as found.\nDrag it to move it.");
        tip = tip.arg(BoundaryName(*near));
    } else if (m_pBeat) {
        tip = QStringLiteral("Lead %1, the median of %2 beats. Squares of 40 ms by 0.1 mV.\n"
                             "Drag a line, or choose one with Up and Down and move it with Left "
                             "and Right.")
                  .arg(m_strLead)
                  .arg(m_pBeat->nBeats);
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    // Returning true stops the base class from handling the tooltip again; with no text, any open
    // tip is hidden.
    return true;
}

void CBeatView::PaintGrid(QPainter& p, const QRect& plot) const {
    const double xScale = plot.width() / (m_last - m_first);
    const double yScale = plot.height() / (m_high - m_low);
    const bool bMinorX = kMinorSamples * xScale >= kMinGridPixels;
    // Minor lines are drawn only when at least kMinGridPixels apart; major lines are always drawn.
    const bool bMinorY = kMinorUnits * yScale >= kMinGridPixels;
    // Minor lines first, the heavier ones over them; lines through the fiducial point and zero.
    for (const bool bMajor : {false, true}) {
        p.setPen(QPen(bMajor ? kMajorGrid : kMinorGrid, 0));
        for (long k = long(std::ceil(m_first / kMinorSamples)); k * kMinorSamples <= m_last; ++k) {
            // Every fifth line is major, so the lines through zero time and zero units (k = 0) are
            // heavy.
            if ((k % kMajorEvery == 0) != bMajor || (!bMajor && !bMinorX))
                continue;
            const double x = std::round(XOf(double(k) * kMinorSamples));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        for (long k = long(std::ceil(m_low / kMinorUnits)); k * kMinorUnits <= m_high; ++k) {
            if ((k % kMajorEvery == 0) != bMajor || (!bMajor && !bMinorY))
                continue;
            const double y = std::round(YOf(double(k) * kMinorUnits));
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
}

void CBeatView::PaintLabels(QPainter& p, const QRect& plot) const {
    // P and QRS over brackets from onset to end, T at the left of its end; a wave with one
    // end only has its name at that end.
    const QFontMetrics fm = fontMetrics();
    // Labels sit in the strip above the plot, with brackets 2 pixels above its top.
    const int baseline = plot.top() - 4 - fm.descent();
    const int bracketY = plot.top() - 2;
    auto colourOf = [&](WaveBoundary a, std::optional<WaveBoundary> b) {
        // A wave is coloured as edited if either of its ends has been moved.
        return m_edited[IndexOf(a)] || (b && m_edited[IndexOf(*b)]) ? kEditedLine : kFoundLine;
    };
    auto wave = [&](WaveBoundary on, WaveBoundary off, const QString& name) {
        const std::optional<double> a = LineX(on), b = LineX(off);
        if (!a && !b)
            return;
        p.setPen(colourOf(on, off));
        const int w = fm.horizontalAdvance(name);
        if (a && b) {
            p.drawLine(QPointF(*a, bracketY), QPointF(*b, bracketY));
            p.drawText(QPointF((*a + *b) / 2.0 - w / 2.0, baseline), name);
        } else {
            // A wave with only one line shown has its name centred on that line.
            p.drawText(QPointF((a ? *a : *b) - w / 2.0, baseline), name);
        }
    };
    wave(WaveBoundary::POn, WaveBoundary::POff, QStringLiteral("P"));
    wave(WaveBoundary::QrsOn, WaveBoundary::QrsOff, QStringLiteral("QRS"));
    if (const std::optional<double> t = LineX(WaveBoundary::TEnd)) {
        p.setPen(colourOf(WaveBoundary::TEnd, std::nullopt));
        const QString name = QStringLiteral("T");
        // The T sits 3 pixels to the left of its end line, right-aligned.
        p.drawText(QPointF(*t - fm.horizontalAdvance(name) - 3, baseline), name);
    }
}

void CBeatView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect plot = PlotRect();
    p.fillRect(plot, kPaper);
    PaintGrid(p, plot);

    if (m_pBeat) {
        // The trace and the lines are clipped to the plot; clipping is turned off again before the
        // labels, which lie outside it.
        p.setClipRect(plot);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath trace;
        const int from = int(std::ceil(m_first)) + kBeatBefore;
        const int to = int(std::floor(m_last)) + kBeatBefore;
        for (int i = from; i <= to; ++i) {
            const QPointF at(XOf(i - kBeatBefore), YOf(m_pBeat->x[std::size_t(i)]));
            if (i == from)
                trace.moveTo(at);
            else
                trace.lineTo(at);
        }
        p.setPen(QPen(kTrace, 1.5));
        p.drawPath(trace);
        p.setRenderHint(QPainter::Antialiasing, false);

        for (const NamedBoundary& n : kBoundaryNames) {
            const std::optional<double> x = LineX(n.which);
            if (!x)
                continue;
            const bool bEdited = m_edited[IndexOf(n.which)];
            const bool bChosen = m_selected == n.which;
            // Edited lines are solid and found lines dashed, in their two colours; the selected
            // line is 3 pixels wide.
            QPen pen(bEdited ? kEditedLine : kFoundLine, bChosen ? 3 : 1,
                     bEdited ? Qt::SolidLine : Qt::DashLine);
            p.setPen(pen);
            // Rounding with antialiasing off keeps the lines one pixel sharp.
            const double lx = std::round(*x);
            p.drawLine(QPointF(lx, plot.top()), QPointF(lx, plot.bottom()));
        }
        p.setClipping(false);
        PaintLabels(p, plot);

        p.setPen(kTrace);
        p.drawText(plot.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, m_strLead);
    }
    // The dotted focus rectangle marks the view that the arrow keys will move.
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(plot.adjusted(0, 0, -1, -1));
    }
}
