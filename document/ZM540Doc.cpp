/*
 * Keeps the document's file and recording state. Files are opened and saved with messages through
 * the Prompter and the start folder from ProfileSettings, and setters mark the document modified
 * and signal the views. CaptureRecord copies a session's ring into the byte records, and
 * ProcessRecord turns those into smoothed and filtered traces. Mode and lead commands ask before
 * they throw away a recording that has not been saved.
 */
#include "ZM540Doc.h"

#include "SafeWrite.h"

#include "ProfileSettings.h"
#include "Prompter.h"
#include "SignalFilter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <span>

CZM540Doc::CZM540Doc(ProfileSettings& settings, Prompter& prompter, QObject* parent)
    : QObject(parent), m_settings(settings), m_prompter(prompter) {
    // Starts the object as an empty "Untitled" document in the default mode.
    DeleteContents();
}

void CZM540Doc::DeleteContents() {
    m_nSamples = 0;
    // An empty document has no recording, and so no recording time or layout of one.
    m_header = EcgFileHeader{};
    m_bNewRecord = 1;
    // Other programs' blocks and the corrections belong to the recording; the details to the
    // animal.
    m_blocks.clear();
    m_nDetailsBlock = -1;
    m_nCorrectionsBlock = -1;
    m_corrections = BoundaryCorrections{};
    SetModifiedFlag(false);
    m_bHasFileName = false;
    SetPathName(QDir::current().filePath(QStringLiteral("Untitled")));
}

// Unlike DeleteContents, also drops the details and the details' unknown fields kept from a file.
bool CZM540Doc::OnNewDocument() {
    DeleteContents();
    m_details = RecordingDetails{};
    m_detailsUnknownFields.clear();
    return true;
}

bool CZM540Doc::OnOpenDocument(const QString& path) {
    QFile file(path);
    // Returns before anything is cleared, so a file that cannot be opened leaves the current
    // document as it was.
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompter.Tell(QStringLiteral("Cannot open \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    DeleteContents();
    m_details = RecordingDetails{};
    m_detailsUnknownFields.clear();
    // An empty file opens as an empty document.
    const bool bLoaded = file.size() == 0 || Serialize(file, Archive::Load);
    if (bLoaded) {
        m_bHasFileName = true;
        SetPathName(QFileInfo(path).absoluteFilePath());
    }
    RememberDirectory(path);
    return true;
}

bool CZM540Doc::OnSaveDocument(const QString& path) {
    // Resolved before the working directory changes below, so a relative path keeps meaning the
    // folder it named when the user chose it.
    const QString target = QFileInfo(path).absoluteFilePath();
    if (m_settings.InitDirSel != kDirSystemDefault)
        QDir::setCurrent(m_settings.InitDir); // the directory may be gone; saving goes on

    // On failure the modified flag, path and remembered folder are left untouched.
    if (!WriteFile(target))
        return false;
    SetModifiedFlag(false);
    m_bHasFileName = true;
    SetPathName(target);
    RememberDirectory(target);
    return true;
}

bool CZM540Doc::SaveCopy(const QString& path) {
    // Leaves the modified flag, path name and remembered folder alone.
    return WriteFile(QFileInfo(path).absoluteFilePath());
}

bool CZM540Doc::WriteFile(const QString& target) {
    QString error;
    // The lambda serialises into the device WriteFileSafely supplies; `error` receives the reason
    // when it fails.
    if (!WriteFileSafely(
            target, [this](QIODevice& out) { return Serialize(out, Archive::Store); }, &error)) {
        m_prompter.Tell(QStringLiteral("Could not save \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(target), error));
        return false;
    }
    return true;
}

void CZM540Doc::RememberDirectory(const QString& path) {
    // Only with the "last accessed" setting: "C:/data/a.ecg" is stored as "C:\data\" on Windows,
    // with the separator added at the end.
    if (m_settings.InitDirSel != kDirLastAccessed)
        return;
    QString dir = QFileInfo(path).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    m_settings.InitDir = QDir::toNativeSeparators(dir);
}

void CZM540Doc::SetDetails(const RecordingDetails& details) {
    // Unchanged details (a dialog closed with OK and no edits) neither mark the document modified
    // nor redraw the views.
    if (details == m_details)
        return;
    m_details = details;
    SetModifiedFlag();
    UpdateAllViews();
}

void CZM540Doc::SetCorrections(const BoundaryCorrections& corrections) {
    if (corrections == m_corrections)
        return;
    m_corrections = corrections;
    SetModifiedFlag();
    UpdateAllViews();
}

void CZM540Doc::SetModifiedFlag(bool bModified) {
    // modifiedChanged is emitted only on a real change, so listeners do not see repeats.
    if (m_bModified == std::int32_t(bModified))
        return;
    m_bModified = bModified ? 1 : 0;
    emit modifiedChanged(bModified);
}

void CZM540Doc::SetPathName(const QString& path) {
    if (m_strPathName == path)
        return;
    m_strPathName = path;
    emit pathChanged();
}

QString CZM540Doc::GetTitle() const {
    return QFileInfo(m_strPathName).fileName();
}

// Copies from `tail` up to but not including `head`, wrapping at Capacity(). With size 10, tail 8
// and head 2, indices 8, 9, 0, 1 give 4 samples. Equal or out-of-range indices give 0 samples, and
// the traces are still rebuilt.
void CZM540Doc::CaptureRecord(int tail, int head) {
    const int size = Capacity();
    m_nSamples = 0;
    if (tail >= 0 && tail < size && head >= 0 && head < size) {
        for (int i = tail; i != head; i = (i + 1 == size) ? 0 : i + 1) {
            if (m_bTwelveLead) {
                // Only the first kLimbLeadCount rows of the ring are copied, although the ring
                // holds kStreamChannelCount rows.
                for (int lead = 0; lead < kLimbLeadCount; ++lead)
                    m_leadRecord[lead][m_nSamples] = m_leadRing[lead][i];
            } else {
                m_monitorRecord[m_nSamples] = m_monitorRing[i];
            }
            ++m_nSamples;
        }
    }
    ProcessRecord();
}

namespace {

// Converts the first nSamples bytes to doubles, smooths them, then filters only when the cutoff is
// above 0. Trace entries past nSamples keep their old values.
template <std::size_t N>
void ProcessTrace(const std::array<std::int8_t, N>& record, std::array<double, N>& trace,
                  int nSamples, double dCutoff) {
    const std::span<double> x(trace.data(), std::size_t(nSamples));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(record[i]);
    SmoothTrace(x);
    if (dCutoff > 0.0)
        FilterTrace(x, dCutoff, kSampleRate);
}

} // namespace

// Rebuilds the traces from the byte records, so a new cutoff takes effect without recapturing.
void CZM540Doc::ProcessRecord() {
    if (m_bTwelveLead) {
        for (int lead = 0; lead < kLimbLeadCount; ++lead)
            ProcessTrace(m_leadRecord[lead], m_leadTrace[lead], m_nSamples, m_dCutoff);
    } else {
        ProcessTrace(m_monitorRecord, m_monitorTrace, m_nSamples, m_dCutoff);
    }
}

void CZM540Doc::OnLeadSelect(int nSelection) {
    if (nSelection == m_nRhythmLead)
        return; // the list was opened and closed without another choice
    if (m_bTwelveLead) {
        // Every limb lead is recorded: the rhythm strip only shows another of them.
        m_nRhythmLead = nSelection;
        // A 12-lead document with no samples does not become modified just because the rhythm lead
        // changed.
        if (m_nSamples > 0)
            SetModifiedFlag();
        UpdateAllViews();
        return;
    }
    // Monitoring records the chosen lead only: a new one starts a new recording.
    if (HoldsUnsavedRecording() &&
        m_prompter.Ask(QStringLiteral("Discard current data?"), Prompter::Buttons::YesNo,
                       Prompter::Icon::Question) != Prompter::Answer::Yes) {
        // The rhythm lead stays as it was.
        UpdateAllViews(); // the chooser shows the recorded lead again
        return;
    }
    // Set before DeleteContents, which leaves the rhythm lead untouched.
    m_nRhythmLead = nSelection;
    DeleteContents();
    UpdateAllViews();
}

void CZM540Doc::OnFilterSelect(int nSelection) {
    // The traces are rebuilt and the document marked modified for any selection, even with no
    // samples.
    m_dCutoff = CutoffOfClass(nSelection);
    ProcessRecord();
    SetModifiedFlag();
    UpdateAllViews();
}

void CZM540Doc::OnTwelveLeadMonitor() {
    if (HoldsUnsavedRecording() &&
        m_prompter.Ask(QStringLiteral("Discard current data?"), Prompter::Buttons::YesNo,
                       Prompter::Icon::Question) != Prompter::Answer::Yes)
        return;
    // Capacity() and the records in use differ by mode, so the recording is cleared after the
    // switch.
    m_bTwelveLead = m_bTwelveLead ? 0 : 1;
    DeleteContents();
    UpdateAllViews();
}

QString CZM540Doc::LeadLabelText() const {
    return m_bTwelveLead ? QStringLiteral("Rhythm lead") : QStringLiteral("Lead Select");
}
