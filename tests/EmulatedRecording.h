#pragma once

#include "SyntheticEcg.h"
#include "ZM540Doc.h"

// Puts what a stopped session of the emulated animal leaves into `doc` and processes it at
// `cutoff` (0: unfiltered): 10 s of the six limb leads in 12-lead mode, 40 s of lead II in
// monitoring. Tests using it link the emulator.
inline void RecordEmulated(CZM540Doc& doc, const EcgOptions& options, bool bTwelveLead,
                           double cutoff = 100.0) {
    doc.m_bTwelveLead = bTwelveLead ? 1 : 0;
    doc.m_dCutoff = cutoff;
    doc.m_nSamples = bTwelveLead ? kLeadKept : kMonitorKept;
    SyntheticEcg ecg(options);
    EcgInstant instant;
    for (int i = 0; i < doc.m_nSamples; ++i) {
        ecg.Next(&instant);
        if (bTwelveLead)
            for (int lead = 0; lead < kLimbLeadCount; ++lead)
                doc.m_leadRecord[std::size_t(lead)][std::size_t(i)] =
                    std::int8_t(instant.units[std::size_t(lead)]);
        else
            doc.m_monitorRecord[std::size_t(i)] = std::int8_t(instant.units[kChII]);
    }
    doc.ProcessRecord();
}
