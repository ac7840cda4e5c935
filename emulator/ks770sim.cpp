// ks770sim: the emulated KS770Vet recorder unit on a pseudo-terminal.
//
// Prints the path of the terminal's device on its first line, then serves the unit there until
// it is interrupted (SIGINT, SIGTERM) or, with --disconnect-after, until the line goes. The host
// may close and reopen the device between commands; while it has the device closed the unit's
// bytes are lost, as on a real line.
#include "Ks770Device.h"
#include "RhythmScript.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Each pass of the main loop waits at most this long for the host, so the device's clock moves in
// steps of about 5 ms, or sooner when the host writes.
constexpr int kStepMs = 5;
// What the command line takes for the rate (beats a minute) and the intervals (milliseconds).
constexpr int kMinRate = 30;
// A narrower range than the 10 to 600 that SyntheticEcg itself keeps the rate within, so the
// command line refuses rates the model would otherwise clamp.
constexpr int kMaxRate = 300;
constexpr int kMinMs = 1;
constexpr int kMaxMs = 1000;
constexpr const char* kLeadNames[6] = {"I", "II", "III", "aVR", "aVL", "aVF"};

// Set only by OnSignal and read by the main loop, so it is a volatile sig_atomic_t to keep the
// handler's single write visible and untorn.
volatile std::sig_atomic_t g_bStop = 0;

// Only raises the flag, since a handler may do little more; the loop then ends its current pass,
// closes the terminal and the log, and main returns 0.
void OnSignal(int) {
    g_bStop = 1;
}

// The device part is handed whole to Ks770Device; the log path and strict speed are used by main,
// and bHelp makes main print the usage and stop.
struct SimOptions {
    Ks770Options device;
    std::string logPath;
    bool bStrictSpeed = false;
    bool bHelp = false;
};

// The default intervals shown come from SyntheticEcg::DefaultIntervals, so the help text matches
// what the model uses when an option is left at 0.
void PrintUsage(std::FILE* to) {
    const EcgIntervals dog = SyntheticEcg::DefaultIntervals(Animal::Dog);
    const EcgIntervals cat = SyntheticEcg::DefaultIntervals(Animal::Cat);
    // The arguments after the format must follow its placeholders in order: two %g rates, the %d
    // rate range, eight %g intervals (dog before cat), then the %d millisecond range and the rate
    // range again.
    std::fprintf(
        to,
        "Usage: ks770sim [options]\n"
        "Emulates a KS770Vet recorder unit on a pseudo-terminal. The first line of output is\n"
        "the terminal's device path; point the program's serial port at it.\n"
        "\n"
        "ECG:\n"
        "  --cat                   a cat (about %g beats a minute); a dog by default (%g)\n"
        "  --rate BPM              mean heart rate, %d to %d beats a minute\n"
        "  --p MS                  P wave duration (dog %g, cat %g)\n"
        "  --pr MS                 PR interval, P onset to QRS onset (dog %g, cat %g)\n"
        "  --qrs MS                QRS duration (dog %g, cat %g)\n"
        "  --qt MS                 QT interval, QRS onset to T end (dog %g, cat %g); unless\n"
        "                          given, it follows each beat's interval a little\n"
        "                          (MS: milliseconds, %d to %d)\n"
        "  --steady                every beat interval the same: no breathing swing or jitter\n"
        "  --af                    atrial fibrillation: no P waves, an irregular rhythm and\n"
        "                          fibrillation waves\n"
        "  --rhythm RHYTHM         a rhythm played over and over, one letter a beat:\n"
        "                          N sinus, S supraventricular premature, V ventricular\n"
        "                          premature, B P wave not conducted, - pause (NNNV, NNB);\n"
        "                          or one of the named rhythms below\n"
        "  --asystole-after S      no beats begin after S seconds of ECG (it runs while\n"
        "                          the unit streams)\n"
        "  --asystole-for S        with --asystole-after: the heart beats again S seconds\n"
        "                          later\n"
        "  --anaesthesia           a scripted anaesthesia of about 5 minutes: the rate slows\n"
        "                          from 120 to 80 and 55 a minute with sinus pauses, the heart\n"
        "                          stops at 3 min and beats again 15 s later at 100\n"
        "  --rate-changes T:BPM[,T:BPM...]\n"
        "                          the rate becomes BPM at T seconds of ECG (%d to %d)\n"
        "  --noise                 white noise on every electrode\n"
        "  --hum                   50 Hz mains hum\n"
        "  --wander                baseline wander\n"
        "  --seed N                random seed (default 1); the same seed gives the same ECG\n"
        "Named rhythms (--rhythm NAME):\n",
        cat.dRateBpm, dog.dRateBpm, kMinRate, kMaxRate, dog.dPMs, cat.dPMs, dog.dPrMs, cat.dPrMs,
        dog.dQrsMs, cat.dQrsMs, dog.dQtMs, cat.dQtMs, kMinMs, kMaxMs, kMinRate, kMaxRate);
    // Each preset prints as its name and script in padded columns followed by its description.
    for (const RhythmPreset& p : RhythmPresets())
        std::fprintf(to, "  %-14s %-17s %s\n", p.name, p.script, p.what);
    std::fputs(
        "Faults:\n"
        "  --no-answer             no answer to the identification command\n"
        "  --version-text TEXT     answer TEXT in place of \"KS770Vet V2.35\"\n"
        "  --trailing-cr           a carriage return after the identifier\n"
        "  --drop-every N          lose every Nth byte of the stream\n"
        "  --wrong-sync            12-lead frames start with 0xFE in place of 0xFF\n"
        "  --disconnect-after S    the line goes after S seconds of streaming; then exits\n"
        "Other:\n"
        "  --strict-speed          take the host's bytes only when its port is at the unit's\n"
        "                          speed at the moment they are read (a host that changes\n"
        "                          speed right after writing may then lose its command)\n"
        "  --log FILE              write every sample instant sent to FILE, one line each\n"
        "  --help                  show this text\n",
        to);
}

// The whole text must be one base-10 integer within lo..hi; "12x", an empty string and a value too
// large for long long (errno set to ERANGE) all fail, and `out` is left untouched on failure.
bool ParseInt(const char* text, long long lo, long long hi, long long* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// No errno check is needed: an overflow comes back as HUGE_VAL and fails the range, and the
// negated range test also fails NaN, so "nan" and "inf" are refused.
bool ParseNumber(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= lo && v <= hi))
        return false;
    *out = v;
    return true;
}

// Fills `o` from the command line; on failure `error` says why.
bool ParseArgs(int argc, char** argv, SimOptions* o, std::string* error) {
    // Kept apart because --asystole-for is relative to --asystole-after, which may come later on
    // the command line; the two are combined after the loop.
    std::optional<double> asystoleFor;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool bHasValue = i + 1 < argc;
        // Sets the error text when the option is the last argument; callers return false at once,
        // so `i` is only advanced past a value that exists.
        auto needValue = [&]() {
            if (!bHasValue)
                *error = "option '" + a + "' needs a value";
            return bHasValue;
        };
        long long n = 0;
        // Options are applied in the order given, so a repeated value option keeps its last value.
        if (a == "--help" || a == "-h") {
            o->bHelp = true;
        } else if (a == "--cat") {
            o->device.ecg.animal = Animal::Cat;
        } else if (a == "--noise") {
            o->device.ecg.bNoise = true;
        } else if (a == "--hum") {
            o->device.ecg.bHum = true;
        } else if (a == "--wander") {
            o->device.ecg.bWander = true;
        } else if (a == "--steady") {
            o->device.ecg.bSteadyRate = true;
        } else if (a == "--af") {
            o->device.ecg.bAtrialFibrillation = true;
        } else if (a == "--rate") {
            if (!needValue())
                return false;
            if (!ParseNumber(argv[++i], kMinRate, kMaxRate, &o->device.ecg.dRateBpm)) {
                *error = "--rate needs a number of beats a minute from " +
                         std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + ", not '" +
                         argv[i] + "'";
                return false;
            }
        } else if (a == "--p" || a == "--pr" || a == "--qrs" || a == "--qt") {
            if (!needValue())
                return false;
            EcgOptions& ecg = o->device.ecg;
            // Picks the field this option sets; ParseNumber writes it only when the value is
            // valid, so a bad value leaves the default of 0.
            double* ms = a == "--p"     ? &ecg.dPMs
                         : a == "--pr"  ? &ecg.dPrMs
                         : a == "--qrs" ? &ecg.dQrsMs
                                        : &ecg.dQtMs;
            if (!ParseNumber(argv[++i], kMinMs, kMaxMs, ms)) {
                *error = a + " needs a number of milliseconds from " + std::to_string(kMinMs) +
                         " to " + std::to_string(kMaxMs) + ", not '" + argv[i] + "'";
                return false;
            }
        } else if (a == "--rhythm") {
            if (!needValue())
                return false;
            // Checking the script and wording the error are left to ParseRhythm, which fills the
            // rhythm on success.
            if (!ParseRhythm(a, argv[++i], &o->device.ecg.rhythm, error))
                return false;
        } else if (a == "--asystole-after" || a == "--asystole-for") {
            if (!needValue())
                return false;
            double s = 0.0;
            if (!ParseNumber(argv[++i], 0.0, 1e6, &s)) {
                *error = a + " needs a number of seconds from 0, not '" + argv[i] + "'";
                return false;
            }
            (a == "--asystole-after" ? o->device.ecg.dAsystoleSeconds : asystoleFor) = s;
        } else if (a == "--anaesthesia") {
            ApplyAnaesthesia(&o->device.ecg);
        } else if (a == "--rate-changes") {
            if (!needValue())
                return false;
            // Rate steps are held to the same 30 to 300 as --rate.
            if (!ParseRateSteps(a, argv[++i], kMinRate, kMaxRate, &o->device.ecg.rateSteps, error))
                return false;
        } else if (a == "--no-answer") {
            o->device.bNoAnswer = true;
        } else if (a == "--trailing-cr") {
            o->device.bTrailingCr = true;
        } else if (a == "--wrong-sync") {
            o->device.bWrongSync = true;
        } else if (a == "--strict-speed") {
            o->bStrictSpeed = true;
        } else if (a == "--seed") {
            if (!needValue())
                return false;
            char* end = nullptr;
            errno = 0;
            // strtoull accepts a leading minus and negates the result, so "-1" would wrap to the
            // largest value; the check on the first character refuses it.
            const unsigned long long seed = std::strtoull(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || argv[i][0] == '-') {
                *error = "--seed needs a whole number, not '" + std::string(argv[i]) + "'";
                return false;
            }
            o->device.ecg.nSeed = seed;
        } else if (a == "--drop-every") {
            if (!needValue())
                return false;
            // The upper bound keeps the value within int for the narrowing below.
            if (!ParseInt(argv[++i], 1, 1000000000, &n)) {
                *error = "--drop-every needs a whole number of 1 or more, not '" +
                         std::string(argv[i]) + "'";
                return false;
            }
            o->device.nDropEvery = int(n);
        } else if (a == "--disconnect-after") {
            if (!needValue())
                return false;
            char* end = nullptr;
            const double s = std::strtod(argv[++i], &end);
            // The negated test refuses 0, negative values and NaN alike; the disconnect time must
            // be strictly positive.
            if (end == argv[i] || *end != '\0' || !(s > 0.0) || s > 1e6) {
                *error = "--disconnect-after needs a number of seconds above 0, not '" +
                         std::string(argv[i]) + "'";
                return false;
            }
            o->device.dDisconnectAfterSeconds = s;
        } else if (a == "--version-text") {
            if (!needValue())
                return false;
            // Taken verbatim, so an empty argument gives an empty identifier.
            o->device.versionText = QByteArray(argv[++i]);
        } else if (a == "--log") {
            if (!needValue())
                return false;
            o->logPath = argv[++i];
        } else {
            *error = "unknown option '" + a + "'";
            return false;
        }
    }
    // The end is absolute: --asystole-after 180 --asystole-for 15 gives an end of 195 s;
    // --asystole-for on its own is an error.
    if (asystoleFor) {
        if (!o->device.ecg.dAsystoleSeconds) {
            *error = "--asystole-for goes with --asystole-after";
            return false;
        }
        o->device.ecg.dAsystoleEndSeconds = *o->device.ecg.dAsystoleSeconds + *asystoleFor;
    }
    return true;
}

// The speed the host set on its side of the terminal, in baud; 0 when unknown.
int HostBaud(int master) {
    // Reads the terminal's settings through the master and maps the output speed code to baud; a
    // code not in the table, or a failed read, gives 0.
    termios t{};
    if (::tcgetattr(master, &t) != 0)
        return 0;
    struct Speed {
        speed_t code;
        int baud;
    };
    static const Speed kSpeeds[] = {
        {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
        {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    const speed_t code = ::cfgetospeed(&t);
    for (const Speed& s : kSpeeds)
        if (s.code == code)
            return s.baud;
    return 0;
}

// Whether the host has its side of the terminal open: with no slave open, the master reports
// a hang-up.
bool HostOpen(int master) {
    // No events are asked for and the timeout is 0; POLLHUP is reported regardless, and a failed
    // poll counts as open.
    pollfd p{master, 0, 0};
    return !(::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP));
}

// Bytes the host left unread when it closed the device would wait in the terminal for its next
// open; a real port starts empty. Opens the device for a moment and discards them.
void DiscardStaleInput(const char* slavePath) {
    // Non-blocking, so opening never waits, and O_NOCTTY keeps the device from becoming this
    // process's controlling terminal; TCIFLUSH on the host's side drops what the unit wrote there
    // and the host never read.
    const int fd = ::open(slavePath, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    ::tcflush(fd, TCIFLUSH);
    ::close(fd);
}

// The master is non-blocking, so the loop drains every byte waiting and stops at the first read
// that returns nothing; the result may be empty.
QByteArray ReadHost(int master) {
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: nothing more; EIO: the host has closed
    }
    return bytes;
}

// Writes what the unit sent; what does not fit (a host that does not read) is lost.
void WriteHost(int master, const QByteArray& bytes) {
    // The master is non-blocking, so a full terminal buffer makes write fail with EAGAIN and the
    // rest of `bytes` is dropped instead of stalling the loop.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

// Event lines start with '#', sample lines hold the event's nCount values separated by commas; a
// monitor lead outside 0..5 is logged as "?".
void LogEvent(std::FILE* log, const Ks770Event& e) {
    switch (e.kind) {
    case Ks770Event::Kind::StartTwelveLead:
        std::fputs("# start 12lead\n", log);
        break;
    case Ks770Event::Kind::StartMonitor:
        std::fprintf(log, "# start monitor %s\n",
                     e.nLead >= 0 && e.nLead < 6 ? kLeadNames[e.nLead] : "?");
        break;
    case Ks770Event::Kind::Stop:
        std::fputs("# stop\n", log);
        break;
    case Ks770Event::Kind::Sample:
        for (int i = 0; i < e.nCount; ++i)
            std::fprintf(log, i == 0 ? "%d" : ",%d", e.values[i]);
        std::fputc('\n', log);
        break;
    }
}

int OpenTerminal(std::string* slavePath) {
    // Non-blocking so that neither ReadHost nor WriteHost can hold up the timing loop; O_NOCTTY
    // keeps it from becoming the controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return -1;
    const char* name = nullptr;
    // The slave cannot be opened before grantpt and unlockpt; ptsname returns a static buffer, so
    // the path is copied into the string straight away.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || !(name = ::ptsname(master))) {
        ::close(master);
        return -1;
    }
    *slavePath = name;
    // Raw from the start, so that nothing the unit writes is echoed back or held for a line
    // end before the host has set the port up.
    termios t{};
    // If the settings cannot be read, the terminal is left as the system made it.
    if (::tcgetattr(master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    return master;
}

} // namespace

// Exit status 2 for a bad command line, 1 when the log or the pseudo-terminal cannot be made, 0
// after a signal or a disconnect.
int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!ParseArgs(argc, argv, &options, &error)) {
        std::fprintf(stderr, "ks770sim: %s\nTry 'ks770sim --help'.\n", error.c_str());
        return 2;
    }
    if (options.bHelp) {
        PrintUsage(stdout);
        return 0;
    }

    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "ks770sim: cannot write the log '%s': %s\n",
                         options.logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    std::string slavePath;
    int master = OpenTerminal(&slavePath);
    if (master < 0) {
        std::fprintf(stderr, "ks770sim: cannot create a pseudo-terminal: %s\n",
                     std::strerror(errno));
        if (log)
            std::fclose(log);
        return 1;
    }
    // Flushed at once because stdout to a pipe is fully buffered, and whatever starts the emulator
    // needs the path before anything else happens.
    std::printf("%s\n", slavePath.c_str());
    std::fflush(stdout);

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // A write that would raise SIGPIPE then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    Ks770Device device(options.device);
    if (log)
        device.SetListener([log](const Ks770Event& e) { LogEvent(log, e); });

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    // Starts true because there is nothing stale before the host's first open; each pass with the
    // host open clears it, so stale input is discarded once per close.
    bool bStaleDiscarded = true;
    while (!g_bStop) {
        QByteArray fromHost;
        const bool bOpen = HostOpen(master);
        if (bOpen) {
            bStaleDiscarded = false;
            pollfd p{master, POLLIN, 0};
            // POLLHUP is taken as well, so a host closing between the two polls is still read.
            if (::poll(&p, 1, kStepMs) > 0 && (p.revents & (POLLIN | POLLHUP)))
                fromHost = ReadHost(master);
        } else {
            // Commands written just before the close still wait in the terminal.
            fromHost = ReadHost(master);
            if (!bStaleDiscarded) {
                // Done after the read above, so commands written just before the close reach the
                // device before the leftover output is thrown away.
                DiscardStaleInput(slavePath.c_str());
                bStaleDiscarded = true;
            }
            ::poll(nullptr, 0, kStepMs);
        }

        // Time first, up to now; then the commands that came in meanwhile.
        const int hostBaud = bOpen ? HostBaud(master) : 0;
        const Clock::time_point now = Clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
        // `last` moves by the whole microseconds passed, not to `now`, so the sub-microsecond
        // remainder carries into the next pass and the device clock does not fall behind the wall
        // clock.
        last += elapsed;
        device.SetLineSpeed(hostBaud);
        const QByteArray toHost = device.Advance(elapsed.count());
        // While the host has the device closed, what the device produced is discarded, as on a
        // real line.
        if (!toHost.isEmpty() && bOpen)
            WriteHost(master, toHost);
        if (!fromHost.isEmpty()) {
            // The terminal cannot tell at which speed a byte was written, and a host may change
            // speed right after writing; unless told to be strict, take it as the right one.
            device.SetLineSpeed(options.bStrictSpeed ? HostBaud(master) : device.DeviceSpeed());
            device.Receive(fromHost);
            device.SetLineSpeed(hostBaud);
        }
        // Flushed on every pass, so the log can be followed while the emulator runs.
        if (log)
            std::fflush(log);
        // Checked after both Advance and Receive, so the loop ends in the same pass as the
        // disconnect, with a line in the log when one is kept.
        if (device.Disconnected()) {
            if (log)
                std::fputs("# disconnect\n", log);
            break;
        }
    }

    ::close(master);
    if (log)
        std::fclose(log);
    return 0;
}
