#pragma once

#include "MSComm.h"
#include "PortDirectory.h"
#include "StreamDecoder.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class CZM540Doc;
struct ProfileSettings;

// A recording or monitoring session with the recorder: the start (port, question, link check,
// start command, stream speed), each receive event decoded into the document's rings, and the
// stop, which hands the kept span to the document. The view owns one and draws from its state;
// the window hears of every start and stop through stateChanged and sets its own chooser, status
// text and stacking.
class CRecordingSession : public QObject {
    Q_OBJECT
  public:
    // Ports reach the lines of `lines`; the link check's dialog opens over `pDialogParent`.
    CRecordingSession(CZM540Doc& doc, const ProfileSettings& settings, LineFactory lines,
                      QWidget* pDialogParent);
    ~CRecordingSession() override;

    // Record: starts a session when none runs and stops it, keeping the samples, otherwise.
    void OnRecord();
    // The window is going away: a running session is stopped and nothing is kept (stateChanged
    // tells the window).
    void OnDestroy();
    void OnCommEvent();

    // The port number a session uses: this run's port when it has one, else the settings'.
    int SessionPort() const;
    // This run records from `run` whatever the settings say.
    void SetRunPort(const RunPort& run) { m_runPort = run; }

    bool IsAcquiring() const { return m_bAcquiring != 0; }
    bool IsPortOpen() const { return m_comm.GetPortOpen(); }
    // Where the rings are and how far they are filled, for the painters.
    const AcquisitionState& State() const { return m_state; }

    // What the view tells the session.
    // The view took the document's mode.
    void TakeDocumentMode();
    // The window's layout changed: a monitoring page is drawn again from its start.
    void RedrawWholePage();
    // The page was wiped for a fresh sweep; the sweep started again from the page's start.
    void PageWiped() { m_state.m_bRedrawAll = 0; }
    void SweepRestarted() { m_state.m_bSweepRestart = 0; }
    // While a painter draws from the rings, no repaint is requested.
    class Painting {
      public:
        explicit Painting(CRecordingSession& s) : m_s(s) { m_s.m_state.m_bPainting = 1; }
        ~Painting() { m_s.m_state.m_bPainting = 0; }
        Painting(const Painting&) = delete;
        Painting& operator=(const Painting&) = delete;

      private:
        CRecordingSession& m_s;
    };

  signals:
    // A session started or stopped (IsAcquiring tells which): command states change, the view
    // is drawn again, and the window sets or restores its chooser, status text and stacking.
    void stateChanged();
    // A receive event brought samples: the live traces are to be repainted.
    void samplesArrived();

  private:
    // Decodes the bytes waiting on the line; false when there were none.
    bool DecodeWaiting();
    void StartSession();
    void StopSession(bool bKeep);
    void OnLineFailed(const QString& message);
    bool OpenStreamPort(const char* settings, short threshold);
    void AbortStart();

    CZM540Doc& m_doc;
    const ProfileSettings& m_settings;
    LineFactory m_lines;
    QPointer<QWidget> m_pDialogParent;
    CMSComm m_comm;
    AcquisitionState m_state;
    std::int32_t m_bAcquiring = 0;
    bool m_bStopping = false; // within StopSession
    RunPort m_runPort;
};
