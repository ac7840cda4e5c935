/*
 * Runs the link check as a modal dialog. Showing the dialog schedules RunCheck once. RunCheck
 * opens the port through CMSComm, sends the identify command, reads whatever has arrived and
 * closes the port, then accepts only when the reply equals kIdentifier byte for byte. Between
 * steps, WaitWithoutInput runs a local event loop so the labels repaint and serial data keeps
 * arriving. CheckPort wraps construction, exec and the port error, and LinkTest maps a settings
 * index to a port number first.
 */
#include "LinkCheckDlg.h"

#include "ProfileSettings.h"
#include "RecorderProtocol.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

void WaitWithoutInput(int ms) {
    QEventLoop loop;
    // The timer is tied to the loop, so its quit call is dropped if the loop is already gone.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

CLinkCheckDlg::CLinkCheckDlg(LineFactory lines, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_comm(std::move(lines)) {
    setWindowTitle(QStringLiteral("Communication link check"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Checking Comms port"), this);
    m_pPortLabel = new QLabel(this);
    m_pPortLabel->setAlignment(Qt::AlignCenter);
    m_pPortLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pPortLabel->setMinimumWidth(40);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addWidget(m_pPortLabel);
    top->addStretch();
    layout->addLayout(top);
    m_pActionLabel = new QLabel(this);
    m_pActionLabel->setMinimumWidth(280);
    layout->addWidget(m_pActionLabel);
    m_pProgress = new QProgressBar(this);
    // The range of 4 matches the steps shown: 1 open, 2 send, 3 receive and close, and 4 once the
    // port is closed.
    m_pProgress->setRange(0, 4);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    layout->addWidget(m_pProgress);
}

void CLinkCheckDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_pPortLabel->setText(m_strPort);
    if (!m_bStarted) {
        // The check runs once, half a second after the dialog appears.
        m_bStarted = true;
        // Deferring the check returns to the event loop first, so the dialog is painted before the
        // steps begin.
        QTimer::singleShot(500, this, &CLinkCheckDlg::RunCheck);
    }
}

void CLinkCheckDlg::ShowStep(const QString& action, int step) {
    m_pActionLabel->setText(action);
    m_pPortLabel->setText(m_strPort);
    m_pProgress->setValue(step);
}

void CLinkCheckDlg::RunCheck() {
    // This rejects without setting a port error, so PortError stays empty.
    if (m_nPort == -1) {
        reject();
        return;
    }
    ShowStep(QStringLiteral("Opening Communication link"), 1);
    m_comm.SetCommPort(short(m_nPort));
    // An already open line is closed first, so the open below uses the port and settings set here.
    if (m_comm.GetPortOpen())
        m_comm.SetPortOpen(false);
    m_comm.SetSettings(QString::fromLatin1(kIdleSettings));
    m_comm.SetInputMode(0);
    m_comm.SetRThreshold(0);
    if (!m_comm.SetPortOpen(true)) {
        // No line to check: the callers say why, or treat it as a unit that is not there.
        m_strPortError = m_comm.LastError();
        reject();
        return;
    }
    WaitWithoutInput(250);

    ShowStep(QStringLiteral("Sending identifier to Communication link"), 2);
    m_comm.SetOutput(kIdentifyCommand);
    WaitWithoutInput(250);

    // Input is read only when at least one byte is waiting. Otherwise the answer stays empty and
    // is shown as "(Nothing)".
    const QByteArray answer = m_comm.GetInBufferCount() < 1 ? QByteArray() : m_comm.GetInput();
    m_strAnswer = answer.isEmpty() ? QStringLiteral("(Nothing)") : QString::fromLatin1(answer);
    ShowStep(QStringLiteral("Receiving ") + m_strAnswer, 3);
    WaitWithoutInput(250);

    // The bar stays at 3 while closing and reaches 4 only after the port is closed.
    ShowStep(QStringLiteral("Closing Communication link"), 3);
    if (m_comm.GetPortOpen())
        m_comm.SetPortOpen(false);
    m_pProgress->setValue(4);
    WaitWithoutInput(250);

    // The raw bytes are compared, not the Latin-1 display text. Any extra or missing byte in the
    // reply means rejection.
    if (answer == QByteArray(kIdentifier))
        accept();
    else
        reject();
}

bool CheckPort(int nPort, LineFactory lines, QWidget* parent, QString* pPortError) {
    CLinkCheckDlg dlg(std::move(lines), parent);
    dlg.m_nPort = nPort;
    // The label shows the plain number, so port 3 is shown as "3".
    dlg.m_strPort = QString::number(nPort);
    const bool bFound = dlg.exec() == QDialog::Accepted;
    if (pPortError)
        *pPortError = dlg.PortError();
    return bFound;
}

bool LinkTest(int nPortIndex, LineFactory lines, QWidget* parent) {
    // No port error is passed back from here, so callers of LinkTest cannot tell a failed open
    // from a silent unit.
    return CheckPort(PortOfIndex(nPortIndex), std::move(lines), parent);
}
