#!/usr/bin/python3
"""Reads a continuous recording's EDF+ file back with MNE, as the writer left it.

  /usr/bin/python3 tests/edf/check-continuous-edf.py WRITER WORKDIR SECONDS [--killed-mid-record]

WRITER is write_continuous_edf: it writes SECONDS seconds of a known pattern with annotations
and closes the file, or with --killed-mid-record is killed (SIGKILL) halfway through writing
the next second. Checked: the writer ended as asked and left the size it should; MNE reads the
file without a single warning; the channel, 300 samples/s, no filters; the start; the
annotations, those that waited for room in a later record at their own onsets; and every sample
within 1 uV. Exits 1 with one message per fault, 77 when MNE is missing.
"""
import datetime
import logging
import os
import subprocess
import sys
import warnings

try:
    import mne
except ImportError:
    print("check-continuous-edf: skipped: MNE is missing (install python3-mne)", file=sys.stderr)
    sys.exit(77)

RATE = 300
UNITS_PER_MV = 33
TOLERANCE_MV = 0.001
HEADER_BYTES = 768
RECORD_BYTES = 2 * RATE + 256

faults = []


def fault(text):
    faults.append(text)
    print("check-continuous-edf: " + text, file=sys.stderr)


class WarningCatcher(logging.Handler):
    def emit(self, record):
        fault("MNE logged a warning: " + record.getMessage())


def sample(s, k):
    """Sample k of second s as the writer makes it: the byte 7 s + 13 k, signed."""
    v = (7 * s + 13 * k) & 0xFF
    return v - 256 if v > 127 else v


def expected_annotations(seconds):
    """What the writer gives by the end of each second; all of it fits within the next one."""
    events = [("event %d " % n).ljust(80, ".") for n in range(1, 5)]
    given = [(0, "Recording starts", 0.0, 0.0), (2, "atropine 0.02 mg/kg", 2.5, 0.0)]
    given += [(3, e, 3.5, 0.0) for e in events[:2]]
    given += [(4, e, 3.5, 0.0) for e in events[2:]]
    given += [(4, "Alarm: asystole", 4.0, 3.25), (7, "Alarm ended: asystole", 7.25, 0.0)]
    return [(text, onset, duration) for record, text, onset, duration in given if record < seconds]


def main():
    writer, work, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    killed = "--killed-mid-record" in sys.argv[4:]
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "session.edf")
    if os.path.exists(path):
        os.remove(path)

    run = subprocess.run([writer, path, str(seconds)] + (["--killed-mid-record"] if killed else []),
                         capture_output=True, text=True)
    if run.returncode != (-9 if killed else 0):
        fault("the writer ended with %d: %s" % (run.returncode, run.stderr.strip()))
        return
    size = os.path.getsize(path)
    expected_size = HEADER_BYTES + seconds * RECORD_BYTES + (RECORD_BYTES // 2 if killed else 0)
    if size != expected_size:
        fault("the file has %d bytes, expected %d" % (size, expected_size))

    # Any warning, through the warnings module or MNE's own log, is a fault.
    mne.set_log_level("WARNING")
    logging.getLogger("mne").addHandler(WarningCatcher(level=logging.WARNING))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            raw = mne.io.read_raw_edf(path, preload=True)
        except Exception as e:  # a warning turned error, or a file MNE cannot read
            fault("MNE refused the file: %s: %s" % (type(e).__name__, e))
            return

    if raw.ch_names != ["ECG II"]:
        fault("channels %s" % raw.ch_names)
    if raw.info["sfreq"] != RATE:
        fault("sampling rate %s" % raw.info["sfreq"])
    if raw.info["lowpass"] != RATE / 2 or raw.info["highpass"] != 0:
        fault("filters %s to %s Hz" % (raw.info["highpass"], raw.info["lowpass"]))
    if raw.n_times != seconds * RATE:
        fault("%d samples, expected %d whole seconds" % (raw.n_times, seconds))
        return
    # The start as written in local time, which MNE labels UTC.
    start = datetime.datetime(2026, 12, 10, 9, 5, 7, tzinfo=datetime.timezone.utc)
    if raw.info["meas_date"] != start:
        fault("start %s, expected %s" % (raw.info["meas_date"], start))

    annotations = [(a["description"], a["onset"], a["duration"]) for a in raw.annotations]
    expected = expected_annotations(seconds)
    if len(annotations) != len(expected) or any(
            a[0] != e[0] or abs(a[1] - e[1]) > 1e-9 or abs(a[2] - e[2]) > 1e-9
            for a, e in zip(annotations, expected)):
        fault("annotations %s, expected %s" % (annotations, expected))

    signal = raw.get_data()[0] * 1000.0  # volts to mV
    worst = max(abs(signal[i] - sample(i // RATE, i % RATE) / UNITS_PER_MV)
                for i in range(seconds * RATE))
    if worst >= TOLERANCE_MV:
        fault("samples differ from the pattern by up to %.6f mV" % worst)


if __name__ == "__main__":
    main()
    sys.exit(1 if faults else 0)
