#pragma once

#include "Calipers.h"
#include "Canvas.h"
#include "DisplayLayout.h"
#include "LiveBeatMarks.h"
#include "LivePainting.h"
#include "RecordingSession.h"
#include "SchemeColours.h"
#include "TraceFootprint.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class CRecordingAnalysis;
class CZM540Doc;
struct ProfileSettings;

// The ECG view: the grid fitted into the window, the 12-lead or monitoring background, the live
// traces of its recording session and the recording drawn over it. The background is rebuilt
// at the first showing, at every size change and after every document update; paints draw on
// it.
class CZM540View : public QWidget {
    Q_OBJECT
  public:
    // Sessions reach the recorder through the lines of `lines`.
    CZM540View(CZM540Doc& doc, ProfileSettings& settings, LineFactory lines,
               QWidget* parent = nullptr);
    ~CZM540View() override;

    CZM540Doc& GetDocument() const { return m_doc; }
    CRecordingSession& Session() { return m_session; }
    const CRecordingSession& Session() const { return m_session; }
    bool IsAcquiring() const { return m_session.IsAcquiring(); }
    // Whether the view shows the 12-lead layout (the mode it last took from the document).
    bool ViewTwelveLead() const { return m_session.State().m_bViewTwelveLead != 0; }

    // The document changed: the bar's choosers follow it (choosersNeedUpdate), the view takes
    // its mode, and the background is rebuilt before the next paint.
    void OnUpdate();
    // The speed or the gain changed: the grid is laid out again (and any caliper cleared)
    // before the next paint.
    void OnViewSettingsChanged();
    // Rebuilds the background picture for the current size, mode and colour scheme.
    void RebuildBackground();
    // Draws the document's recording in the view's layout, with its beats' marks.
    void OnDraw(Canvas& dc);
    void DrawTwelveLeadRecord(Canvas& dc);
    void DrawMonitorRecord(Canvas& dc);

    // Sessions: Record starts one when none runs and stops it otherwise.
    void OnRecord() { m_session.OnRecord(); }
    // A key or a left or right click in the view: while a session runs it stops it, keeping the
    // recording, and the input goes no further (true).
    bool OnStopInput();
    // The window is going away: a running session is stopped and nothing is kept.
    void OnDestroy() { m_session.OnDestroy(); }
    void OnCommEvent() { m_session.OnCommEvent(); }

    // Esc in place: editing in place ends.
    void OnCancelInPlace() { emit deactivateUI(); }

    const QImage& Background() const { return m_background; }
    const GridLayout& Grid() const { return m_grid; }
    // What a receive event of a 12-lead session repaints: the traces are cut at the grid.
    QRect TraceRect() const {
        return QRect(QPoint(m_grid.rc.left, m_grid.rc.top),
                     QPoint(m_grid.rc.right, m_grid.rc.bottom));
    }

    // The window's analysis, whose beats the recording is marked with (none: no marks). The view
    // repaints when it changes.
    void SetAnalysis(const CRecordingAnalysis* analysis);
    // Marks the beat at `sample` of the recording as the one shown, where the view shows it: its
    // letter boxed and a dotted line through it. A new analysis or document clears it.
    void ShowBeat(int sample);
    std::optional<int> ShownBeat() const { return m_shownBeat; }
    // During a monitoring session: the beats of the live `rhythm` (indices in the monitoring
    // ring) of a class other than the dominant one get their letters on the sweep, where it drew
    // them, each once. Only the letters are repainted. The window's analysis calls it after
    // every live look.
    void MarkLiveBeats(const BeatRhythm& rhythm);

    // The caliper dragged on the recording, while one is shown. With no session running a left
    // drag draws one (a second replaces it); a click, Esc, a resize, a new document and a
    // session's start clear it.
    std::optional<CaliperReading> CurrentCaliper() const;
    // Where the caliper runs, from the press to the release.
    std::optional<QLine> CaliperLine() const { return m_caliper; }

    SchemeColours m_colours{};
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;

  signals:
    // Emitted first by OnUpdate: the filter chooser should show `cutoff`, the lead chooser `lead`.
    void choosersNeedUpdate(double cutoff, int lead);
    // Editing in place is over: the other program takes its window back.
    void deactivateUI();
    // A caliper was drawn, replaced or cleared.
    void caliperChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // The grid at the view's size and the chosen speed and gain.
    GridLayout LayoutNow() const;
    void OnSessionStateChanged();
    void OnSamplesArrived();
    void PaintMonitorSweep();
    void PaintOnBackground(const QRegion& region);
    void DrawBeatMarks(Canvas& dc);
    // Selects the letters' bold font on `dc`: their style on this view's background.
    BeatMarkStyle SelectBeatMarkStyle(Canvas& dc) const;
    void OnLiveAnalysis();
    void OnAnalysisChanged();
    void BeginCaliper(QPoint at);
    void ClearCaliper();
    void SetCaliper(std::optional<QLine> line);
    QRect CaliperLabelRect(const QLine& line, const QString& label) const;
    QRect CaliperRect() const;
    void PaintCaliper(QPainter& painter) const;

    CZM540Doc& m_doc;
    ProfileSettings& m_settings;
    CRecordingSession m_session;
    GridLayout m_grid;
    QImage m_background;
    QImage m_window;             // what the monitoring sweep has drawn on the window so far
    TraceFootprint m_lastTraces; // where the window shows the 12-lead traces now
    int m_nSweepPageStart = 0;   // the monitoring page's start at speeds other than 25 mm/s
    SweepPage m_sweepPage;       // what each strip of the window image shows of the ring
    LiveBeatMarks m_liveMarks;   // the letters the sweep's page carries
    bool m_bBackgroundStale = true;
    std::optional<QPoint> m_caliperPress; // where a left drag began with no session running
    bool m_bCaliperDragged = false;       // whether that drag has gone further than a click
    std::optional<QLine> m_caliper;
    QPointer<const CRecordingAnalysis> m_pAnalysis;
    std::optional<int> m_shownBeat;
};
