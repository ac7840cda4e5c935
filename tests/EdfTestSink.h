#pragma once

// What the continuous EDF+ tests write through: an image of the file in memory and a log of
// every call the writer made, with a call that fails where a test says.

#include "ContinuousEdf.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

struct SinkCall {
    enum Kind { Write, Truncate, Sync } kind;
    std::int64_t offset; // where a write starts, or the size a truncation leaves
    QByteArray bytes;    // what a write wrote
};

struct SinkLog {
    QByteArray image;
    std::vector<SinkCall> calls;
    // Call number `failAt` (counting from 0) fails, a write after writing its first
    // `partialBytes`; with `bStaysBroken` every later call fails as well.
    int failAt = -1;
    int partialBytes = 0;
    bool bStaysBroken = false;
};

class MemorySink : public EdfSink {
  public:
    explicit MemorySink(std::shared_ptr<SinkLog> log) : m_log(std::move(log)) {}

    bool WriteAt(std::int64_t offset, std::span<const char> bytes) override {
        QByteArray data(bytes.data(), qsizetype(bytes.size()));
        const bool bFails = Fails();
        if (bFails)
            data.truncate(m_log->partialBytes);
        if (m_log->image.size() < offset + data.size())
            m_log->image.resize(offset + data.size(), '\0');
        m_log->image.replace(offset, data.size(), data);
        m_log->calls.push_back({SinkCall::Write, offset, data});
        return !bFails;
    }
    bool Truncate(std::int64_t size) override {
        if (Fails())
            return false;
        m_log->image.resize(size, '\0');
        m_log->calls.push_back({SinkCall::Truncate, size, {}});
        return true;
    }
    bool Sync() override {
        if (Fails())
            return false;
        m_log->calls.push_back({SinkCall::Sync, 0, {}});
        return true;
    }
    QString ErrorString() const override { return QStringLiteral("No space left on device"); }

  private:
    bool Fails() {
        const int call = m_nCalls++;
        return call == m_log->failAt ||
               (m_log->bStaysBroken && m_log->failAt >= 0 && call > m_log->failAt);
    }

    std::shared_ptr<SinkLog> m_log;
    int m_nCalls = 0;
};

// Sample k of second s in the tests' recordings: every byte value within each second.
inline std::int8_t TestSample(std::int64_t s, int k) {
    return std::int8_t(std::uint8_t(7 * s + 13 * k));
}

inline std::vector<std::int8_t> TestSecond(std::int64_t s) {
    std::vector<std::int8_t> samples(kSamplesPerSecond);
    for (int k = 0; k < kSamplesPerSecond; ++k)
        samples[std::size_t(k)] = TestSample(s, k);
    return samples;
}
