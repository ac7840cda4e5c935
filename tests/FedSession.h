#pragma once

#include "RecorderProtocol.h"
#include "SerialBackend.h"
#include "ZM540View.h"

#include <QBackingStore>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <utility>

// A view's session driven by the test: the line it records from, and what its window shows.

// A recorder line the test feeds: it answers the identification at once, and otherwise brings
// in just the bytes the test sends.
class FedLine : public SerialBackend {
  public:
    struct Feed {
        FedLine* pOpen = nullptr;
        QByteArray written;
        void Send(const QByteArray& bytes) {
            ASSERT_NE(pOpen, nullptr);
            pOpen->Arrive(bytes);
        }
    };
    explicit FedLine(Feed& feed) : m_feed(feed) {}
    ~FedLine() override { Close(); }
    bool Open(const PortSettings&, QString*) override {
        m_feed.pOpen = this;
        return true;
    }
    void Close() override {
        if (m_feed.pOpen == this)
            m_feed.pOpen = nullptr;
    }
    bool IsOpen() const override { return m_feed.pOpen == this; }
    bool Write(const QByteArray& bytes) override {
        m_feed.written += bytes;
        if (bytes == kIdentifyCommand)
            Arrive(kIdentifier);
        return true;
    }
    qint64 BytesWaiting() const override { return m_waiting.size(); }
    QByteArray ReadAll() override { return std::exchange(m_waiting, QByteArray()); }

  private:
    void Arrive(const QByteArray& bytes) {
        m_waiting += bytes;
        emit dataReady();
    }
    Feed& m_feed;
    QByteArray m_waiting;
};

// What the window shows of `view`: its back buffer, as the screen gets it.
inline QImage Shown(const CZM540View& view) {
    QPaintDevice* device = view.backingStore()->paintDevice();
    EXPECT_EQ(device->devType(), QInternal::Image);
    return static_cast<QImage*>(device)->copy(view.rect()).convertToFormat(QImage::Format_RGB32);
}
