// ks770sim on a real pseudo-terminal, driven the way the program drives a serial port.
#include "SyntheticEcg.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Each command is two bytes, and the explicit length keeps exactly those two bytes in the array.
const QByteArray kIdentify("\x1b\x56", 2);
const QByteArray kStartTwelveLead("\x1b\x41", 2);
const QByteArray kStop("\x1b\x1b", 2);

// The host's end of the line: the terminal's device, raw, at a chosen speed.
class HostPort {
  public:
    // Closes the descriptor, so a port left open by a failed assertion is not leaked.
    ~HostPort() { Close(); }
    // Closes any earlier descriptor first, so the test can reopen the same device. O_NOCTTY keeps
    // the terminal from becoming the test's controlling terminal. O_NONBLOCK makes reads return at
    // once, so Read can wait with poll and a deadline instead.
    bool Open(const QByteArray& path, speed_t speed) {
        Close();
        m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_fd >= 0 && SetSpeed(speed);
    }
    // cfmakeraw turns off echo and line editing, so every byte of the binary stream passes through
    // unchanged. TCSANOW applies the new speed at once, which lets the test change speed partway
    // through a conversation.
    bool SetSpeed(speed_t speed) {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
    }
    // True only when one write call takes the whole buffer. On this non-blocking descriptor, a
    // partial or refused write counts as failure.
    bool Write(const QByteArray& bytes) {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads until `n` bytes have come, `ms` have passed or the line hangs up.
    QByteArray Read(qsizetype n, int ms, bool* hungUp = nullptr) {
        // Returns whatever has arrived so far, which may be empty. For example, Read(14, 3000)
        // returns after 14 bytes or after 3 s, whichever comes first.
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        if (hungUp)
            *hungUp = false;
        while (got.size() < n && timer.elapsed() < ms) {
            // The 20 ms poll timeout makes the loop check the deadline at least that often, even
            // on a silent line.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            // Reads no more than the bytes still wanted, so the result never exceeds n.
            const ssize_t r = ::read(m_fd, buf, size_t(std::min<qsizetype>(n - got.size(), 4096)));
            if (r > 0) {
                got.append(buf, r);
            } else if (p.revents & POLLHUP) {
                if (hungUp)
                    *hungUp = true;
                break;
            }
        }
        return got;
    }
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd = -1;
};

// ks770sim running with the given options; `path` is the device it serves.
struct Sim {
    // Asks the simulator to terminate, and kills it after 5 s if it has not exited, so it cannot
    // outlive the test.
    ~Sim() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
    // The simulator's first line of output is the device path it serves. Start waits up to 10 s
    // for that line, polling in 100 ms steps, and fails unless the line begins with "/dev/".
    bool Start(const QStringList& args) {
        process.start(QStringLiteral(KS770SIM), args);
        if (!process.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < 10000)
            process.waitForReadyRead(100);
        path = process.readLine().trimmed();
        return path.startsWith("/dev/");
    }
    // Ends it with SIGTERM; true when it then exits normally with 0.
    bool Stop() {
        process.terminate();
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QProcess process;
    QByteArray path;
};

using Frame = std::array<int, 8>;

// Complete frames of a 12-lead stream that may begin mid-frame; every frame must begin with
// the sync byte.
std::vector<Frame> Frames(const QByteArray& stream) {
    // Skips to the first 0xFF byte, then steps 9 bytes at a time: the sync byte and 8 channel
    // bytes. A channel value is its byte minus 126, so byte 126 gives 0 and byte 253 gives 127. A
    // trailing partial frame is dropped. A frame whose first byte is not the sync byte is reported
    // but still kept.
    std::vector<Frame> frames;
    qsizetype i = stream.indexOf(char(0xFF));
    for (; i >= 0 && i + 9 <= stream.size(); i += 9) {
        EXPECT_EQ(stream[i], char(0xFF)) << "at byte " << i;
        Frame f{};
        for (int k = 0; k < 8; ++k)
            f[k] = quint8(stream[i + 1 + k]) - 126;
        frames.push_back(f);
    }
    return frames;
}

} // namespace

TEST(Ks770Sim, IdentifiesStreamsAndSurvivesTheHostClosingThePort) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("sent.log"));
    Sim sim;
    ASSERT_TRUE(sim.Start({"--seed", "3", "--log", logPath}));

    HostPort port;
    ASSERT_TRUE(port.Open(sim.path, B19200)) << sim.path.constData();
    ASSERT_TRUE(port.Write(kIdentify));
    // The answer must be exactly these 14 bytes, and the next line checks that nothing follows it
    // within 200 ms.
    EXPECT_EQ(port.Read(14, 3000), "KS770Vet V2.35");
    EXPECT_EQ(port.Read(1, 200), "");

    // Start 12-lead at 19200, then listen at 115200 as the program does.
    ASSERT_TRUE(port.Write(kStartTwelveLead));
    // The start command goes out at 19200, and only then does the port switch to 115200 to read
    // the stream.
    ASSERT_TRUE(port.SetSpeed(B115200));
    // Asks for 150 frames but requires only 100 whole ones, because reading may begin mid-frame.
    const QByteArray stream = port.Read(9 * 150, 10000);
    const std::vector<Frame> frames = Frames(stream);
    ASSERT_GE(frames.size(), 100u);

    // Stop and close at once, leaving some frames unread, then come back at 19200: the unit
    // answers as if the line were fresh.
    QThread::msleep(50);
    ASSERT_TRUE(port.Write(kStop));
    port.Close();
    QThread::msleep(200);
    ASSERT_TRUE(port.Open(sim.path, B19200));
    ASSERT_TRUE(port.Write(kIdentify));
    // Reading up to 100 more bytes for 200 ms shows that no leftover frames arrive with the
    // answer.
    QByteArray answer = port.Read(14, 3000);
    answer += port.Read(100, 200);
    EXPECT_EQ(answer, "KS770Vet V2.35");
    port.Close();
    EXPECT_TRUE(sim.Stop());

    // The log: the start, the instants sent, the stop; what was received is a run of them.
    const QStringList lines = QString::fromLatin1(ReadAll(logPath)).split('\n', Qt::SkipEmptyParts);
    // The log starts with "# start 12lead" and ends with "# stop". Every line between them holds
    // eight comma-separated integers in the range -126..127.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), "# start 12lead");
    EXPECT_EQ(lines.last(), "# stop");
    std::vector<Frame> logged;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QStringList cells = lines[i].split(',');
        ASSERT_EQ(cells.size(), 8) << lines[i].toStdString();
        Frame f{};
        for (int k = 0; k < 8; ++k) {
            bool ok = false;
            f[k] = cells[k].toInt(&ok);
            ASSERT_TRUE(ok) << lines[i].toStdString();
            EXPECT_GE(f[k], -126);
            EXPECT_LE(f[k], 127);
        }
        logged.push_back(f);
    }
    bool bFound = false;
    // Looks for the received frames as one unbroken run within the logged ones. The bound on j
    // keeps the comparison inside the log.
    for (size_t j = 0; !bFound && j + frames.size() <= logged.size(); ++j)
        bFound = std::equal(frames.begin(), frames.end(), logged.begin() + qsizetype(j));
    EXPECT_TRUE(bFound) << "the received frames are not a run of the logged ones";
}

TEST(Ks770Sim, MonitorsUntilTheLineGoes) {
    Sim sim;
    // The simulator hangs up half a second after it starts monitoring.
    ASSERT_TRUE(sim.Start({"--cat", "--disconnect-after", "0.5"}));
    HostPort port;
    ASSERT_TRUE(port.Open(sim.path, B19200));
    ASSERT_TRUE(port.Write(QByteArray("\x1b\x62", 2))); // monitor lead II
    bool bHungUp = false;
    // Asks for far more bytes than can come, so only the hangup or the 10 s deadline ends the
    // read.
    const QByteArray stream = port.Read(100000, 10000, &bHungUp);
    EXPECT_TRUE(bHungUp);
    // 0.5 s of 300 samples a second, less what left before the read began.
    EXPECT_GT(stream.size(), 50);
    EXPECT_LE(stream.size(), 150);
    ASSERT_TRUE(sim.process.waitForFinished(10000));
    EXPECT_EQ(sim.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process.exitCode(), 0);
}

// Each case runs the simulator once. Its exit code must match: 0 for help, 2 for a bad option, 1
// when the log cannot be written. Its combined stdout and stderr must contain the case's text.
TEST(Ks770Sim, CommandLine) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* text; // in stdout or stderr
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: ks770sim"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"--drop-every", "0"}, 2, "--drop-every needs a whole number of 1 or more"},
        {{"--disconnect-after", "soon"}, 2, "--disconnect-after needs a number of seconds"},
        {{"--seed"}, 2, "option '--seed' needs a value"},
        {{"--rate", "29"}, 2, "--rate needs a number of beats a minute from 30 to 300, not '29'"},
        {{"--rate", "300.5"}, 2, "--rate needs a number of beats a minute from 30 to 300"},
        {{"--qt", "0"}, 2, "--qt needs a number of milliseconds from 1 to 1000, not '0'"},
        {{"--p", "40ms"}, 2, "--p needs a number of milliseconds"},
        {{"--qrs"}, 2, "option '--qrs' needs a value"},
        // Everything the ECG takes, at the edges of what it takes, is accepted.
        {{"--rate", "300", "--p", "1", "--pr", "1000", "--qrs", "60.5", "--qt", "500", "--af",
          "--steady", "--help"},
         0,
         "--rate BPM"},
        {{"--log", "/nonexistent-folder/sent.log"}, 1, "cannot write the log"},
        {{"--rhythm", "NNQ"}, 2, "--rhythm: 'Q' (letter 3 of 'NNQ') is not a beat"},
        {{"--rhythm", "vpcs"}, 2, "--rhythm: 'vpcs' is not a named rhythm (sinus, vpc,"},
        {{"--rhythm", ""}, 2, "--rhythm needs a pattern of the letters N (sinus)"},
        {{"--rhythm"}, 2, "option '--rhythm' needs a value"},
        {{"--asystole-after", "-1"}, 2, "--asystole-after needs a number of seconds from 0"},
        {{"--asystole-for", "15"}, 2, "--asystole-for goes with --asystole-after"},
        {{"--asystole-after", "3", "--asystole-for", "x"},
         2,
         "--asystole-for needs a number of seconds from 0"},
        {{"--anaesthesia", "--asystole-after", "3", "--asystole-for", "4", "--help"},
         0,
         "  --anaesthesia           a scripted anaesthesia"},
        {{"--rate-changes", "10:180,5:90"}, 2, "--rate-changes: the times must rise"},
        {{"--rate-changes", "10:20"}, 2, "the rate of '10:20' is not from 30 to 300 beats"},
        {{"--rate-changes", "10"}, 2, "--rate-changes needs steps SECONDS:BPM separated"},
        {{"--rhythm", "av-block", "--asystole-after", "0", "--rate-changes", "0:30,9.5:300",
          "--help"},
         0,
         "  av-block       NNB               second-degree AV block, 3:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(KS770SIM), c.args);
        // A run that does not finish within 10 s stops the test here.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_TRUE(out.contains(QLatin1String(c.text))) << out.toStdString();
    }
}

TEST(Ks770Sim, PlaysTheRhythmItIsGiven) {
    // What the unit logs from the start of its stream is the ECG of the same options, so the
    // script, the rate steps and the asystole reached it.
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("sent.log"));
    Sim sim;
    ASSERT_TRUE(sim.Start({"--seed", "5", "--rhythm", "bigeminy", "--rate-changes", "0.5:200",
                           "--asystole-after", "1.2", "--log", logPath}));
    HostPort port;
    ASSERT_TRUE(port.Open(sim.path, B19200));
    ASSERT_TRUE(port.Write(kStartTwelveLead));
    ASSERT_TRUE(port.SetSpeed(B115200));
    // 540 frames of 9 bytes each; at 300 frames a second that is 1.8 s of stream.
    port.Read(9 * 540, 10000); // 1.8 s
    port.Close();
    EXPECT_TRUE(sim.Stop());

    // These options restate the command line: "bigeminy" is the script "NV", and "0.5:200" is one
    // rate step.
    EcgOptions options;
    options.nSeed = 5;
    options.rhythm = "NV";
    options.rateSteps = {{0.5, 200.0}};
    options.dAsystoleSeconds = 1.2;
    SyntheticEcg ecg(options);
    const QStringList lines = QString::fromLatin1(ReadAll(logPath)).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 500);
    EXPECT_EQ(lines.first(), "# start 12lead");
    // Log line i is instant i - 1. Each holds channels I, II and V1 to V6 in that order, compared
    // for the first 499 instants.
    for (qsizetype i = 1; i < 500; ++i) {
        EcgInstant inst;
        ecg.Next(&inst);
        const QString expected = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                                     .arg(inst.units[kChI])
                                     .arg(inst.units[kChII])
                                     .arg(inst.units[kChV1])
                                     .arg(inst.units[kChV1 + 1])
                                     .arg(inst.units[kChV1 + 2])
                                     .arg(inst.units[kChV1 + 3])
                                     .arg(inst.units[kChV1 + 4])
                                     .arg(inst.units[kChV1 + 5]);
        ASSERT_EQ(lines[i], expected) << "instant " << i - 1;
    }
    // Premature ventricular beats, and no beat begun after 1.2 s.
    const std::vector<EcgBeatTruth> beats = ecg.Beats();
    ASSERT_GE(beats.size(), 3u);
    EXPECT_TRUE(std::any_of(beats.begin(), beats.end(), [](const EcgBeatTruth& b) {
        return b.kind == EcgBeatKind::Ventricular;
    }));
    // The last beat's first wave (its P wave, or its QRS when there is no P) began before the
    // asystole at 1.2 s.
    EXPECT_LT(beats.back().dPOn.value_or(beats.back().dQrsOn), 1.2);
}
