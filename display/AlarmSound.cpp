/*
 * Plays the alarm tone of the wanted priority through the default audio output, making the samples
 * only when the output asks for them. CAlarmToneSource is a read-only sequential QIODevice that
 * the QAudioSink pulls from. Each read fills the requested frames with FillAlarmTone and advances
 * a frame count, so the burst carries on across reads. CAlarmSound keeps the wanted priority and
 * the end of any pause, and every public change goes through Apply. Apply compares what is wanted
 * with what is playing and stops or restarts the sink only when they differ. Nothing can sound
 * until Prepare has created the sink, and a sink error marks the sound as failed from then on.
 */
#include "AlarmSound.h"

#include "AlarmTone.h"
#include "WallClock.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

// Plays the repeating burst of one priority, generated as the output asks for it.
class CAlarmToneSource : public QIODevice {
  public:
    // The rate and channel count must match the format the sink was opened with, since readData
    // lays out samples by them.
    CAlarmToneSource(int nSampleRate, int nChannels, QObject* parent)
        : QIODevice(parent), m_nSampleRate(nSampleRate), m_nChannels(nChannels) {}

    void SetSignal(const AlarmSignal& signal) {
        m_signal = signal;
        // Zeroing the frame count makes a new signal start at the beginning of its burst rather
        // than partway through one.
        m_nFrame = 0;
    }
    bool isSequential() const override { return true; }
    // There is no real buffer: reporting a fixed 4096 bytes on top of the base count tells the
    // sink that data can always be pulled, so playback does not run dry.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 maxlen) override {
        const qint64 nFrameBytes = qint64(sizeof(std::int16_t)) * m_nChannels;
        // Only whole frames are written; with 2 channels a frame is 4 bytes, so a maxlen of 4098
        // gives 1024 frames and 4096 bytes returned.
        const qint64 nFrames = maxlen / nFrameBytes;
        // Int16 output: the buffer the output hands over holds 16-bit samples.
        auto* samples = reinterpret_cast<std::int16_t*>(data);
        FillAlarmTone(m_signal, m_nSampleRate, m_nChannels, m_nFrame, kPeak,
                      std::span<std::int16_t>(samples, std::size_t(nFrames * m_nChannels)));
        // The count only grows; FillAlarmTone takes it modulo the burst length, so the phase stays
        // exact.
        m_nFrame += nFrames;
        return nFrames * nFrameBytes;
    }
    // The device is opened ReadOnly, and writes are refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    // Loud enough to be heard across a theatre, leaving headroom for the device's own level.
    static constexpr std::int16_t kPeak = 20000;
    AlarmSignal m_signal = SignalOf(AlarmPriority::Medium);
    int m_nSampleRate;
    int m_nChannels;
    std::int64_t m_nFrame = 0;
};

CAlarmSound::CAlarmSound(QObject* parent) : QObject(parent) {}

void CAlarmSound::Prepare() {
    if (m_bPrepared)
        return;
    // Set before any early return, so a machine with no device or an unsupported format is probed
    // only once; HasDevice then stays false.
    m_bPrepared = true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format = device.preferredFormat();
    // Forced to Int16 because readData writes 16-bit samples into the sink's buffer.
    format.setSampleFormat(QAudioFormat::Int16);
    if (format.sampleRate() <= 0)
        format.setSampleRate(44100);
    if (format.channelCount() <= 0)
        format.setChannelCount(1);
    if (!device.isFormatSupported(format))
        return;
    m_pSink = std::make_unique<QAudioSink>(device, format);
    // The source is a QObject child and is freed with this object; the sink is held by the
    // unique_ptr.
    m_pSource = new CAlarmToneSource(format.sampleRate(), format.channelCount(), this);
    m_pSource->open(QIODevice::ReadOnly);
    // Checked on every state change: an open or fatal error makes HasDevice false, and later Apply
    // calls only keep m_bPlaying false.
    connect(m_pSink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
        if (m_pSink->error() == QAudio::OpenError || m_pSink->error() == QAudio::FatalError) {
            m_bFailed = true;
            m_bPlaying = false;
        }
    });
}

CAlarmSound::~CAlarmSound() {
    if (m_pSink)
        m_pSink->stop();
}

void CAlarmSound::Sound(std::optional<AlarmPriority> priority) {
    m_priority = priority;
    Apply();
}

void CAlarmSound::Pause() {
    // Each call restarts the full pause from now: at clock 1000 it ends at 1120, even if a pause
    // was already running.
    m_nPausedUntil = WallClockNow() + kPauseSeconds;
    Apply();
}

int CAlarmSound::PauseLeft() const {
    if (m_nPausedUntil == 0)
        return 0;
    // A pause ending at 1120, read at 1100, leaves 20; once the end has passed, the result is
    // clamped to 0 rather than going negative.
    return int(std::max<std::int64_t>(0, m_nPausedUntil - WallClockNow()));
}

void CAlarmSound::Tick() {
    // Tick must be called regularly: only a pause that has run out is cleared, and Apply then
    // resumes whatever priority is wanted by then.
    if (m_nPausedUntil != 0 && PauseLeft() == 0) {
        m_nPausedUntil = 0;
        Apply();
    }
}

void CAlarmSound::Reset() {
    m_nPausedUntil = 0;
    m_priority.reset();
    Apply();
}

void CAlarmSound::Apply() {
    const bool bWanted = m_priority && m_nPausedUntil == 0;
    if (!HasDevice()) {
        m_bPlaying = false;
        return;
    }
    // The same priority already playing is left alone, so repeated Sound calls do not restart its
    // burst.
    if (bWanted && m_bPlaying && m_playing == m_priority)
        return;
    if (m_bPlaying) {
        // The sink is stopped before any restart, so a changed priority starts its new burst from
        // the first frame.
        m_pSink->stop();
        m_bPlaying = false;
    }
    if (!bWanted)
        return;
    m_pSource->SetSignal(SignalOf(*m_priority));
    m_pSink->start(m_pSource);
    m_playing = m_priority;
    // A start that leaves the sink in error counts as a device failure.
    m_bPlaying = m_pSink->error() == QAudio::NoError;
    if (!m_bPlaying)
        m_bFailed = true;
}
