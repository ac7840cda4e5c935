// What a session does to the real main window: the filter chooser, the status text and the
// window's stacking while it runs, and how each comes back after a stop, a refused start, a lost
// line and a close.
#include "TestSupport.h"

#include "ArrivalPace.h"
#include "ChooserBox.h"
#include "EmulatorBackend.h"
#include "LinkCheckDlg.h"
#include "MainFrame.h"
#include "ZM540View.h"

#include <QFileInfo>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

constexpr const char* kSessionText = "Click any mouse button or press any key to stop";

// A shown main window whose port 1 is an emulated recorder; `maxOpens` limits how often the
// port opens (the link check takes one).
struct FrameSession : DocFixture {
    std::shared_ptr<EmulatedUnit> unit;
    int opens = 0;
    int maxOpens = 1000;
    std::unique_ptr<CMainFrame> frame;

    explicit FrameSession(const Ks770Options& options = {})
        : unit(std::make_shared<EmulatedUnit>(options)) {
        settings.COMS = 0;
        frame = std::make_unique<CMainFrame>(*doc, settings, prompter,
                                             [this](int port) -> std::unique_ptr<SerialBackend> {
                                                 if (port != 1 || ++opens > maxOpens)
                                                     return nullptr;
                                                 return std::make_unique<EmulatorBackend>(unit);
                                             });
        frame->show();
    }
    CZM540View& View() { return *frame->GetView(); }
    // The stacking as the window system has it, and as the widget says.
    bool OnTop() const {
        const bool bWidget = frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        const QWindow* window = frame->windowHandle();
        EXPECT_TRUE(window);
        EXPECT_EQ(window && window->flags().testFlag(Qt::WindowStaysOnTopHint), bWidget);
        return bWidget;
    }
    void Run(int ms) {
        unit->Skip(ms);
        WaitWithoutInput(ArrivalPace::kLongestWaitMs + 50);
    }
};

} // namespace

TEST(FrameSession, ARunningSessionKeepsTheWindowOnTopWithItsTextAndChooser) {
    struct Case {
        const char* name;
        bool bTwelveLead;
        int filterClass;   // the document's, and so the chooser's
        bool bRealTime;    // the real-time filter is on
        int sessionChoice; // the chooser while the session runs
    };
    const Case cases[] = {
        {"12-lead, unfiltered", true, 0, false, 0},
        {"monitoring at 40 Hz, recorded unfiltered", false, 2, false, 0},
        {"monitoring at 100 Hz, filtered as it records", false, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSession f;
        f.settings.RealTimeFilter = c.bRealTime ? 1 : 0;
        f.doc->m_bTwelveLead = c.bTwelveLead ? 1 : 0;
        f.doc->OnFilterSelect(c.filterClass);
        f.doc->SetModifiedFlag(false);
        f.doc->UpdateAllViews();
        ASSERT_EQ(f.frame->GetFilterIndex(), c.filterClass);
        EXPECT_FALSE(f.OnTop());

        f.View().OnRecord();
        ASSERT_TRUE(f.View().IsAcquiring());
        EXPECT_TRUE(f.OnTop());
        EXPECT_EQ(f.frame->StatusText(), kSessionText);
        EXPECT_EQ(f.frame->GetFilterIndex(), c.sessionChoice);
        f.Run(1000);

        f.View().OnRecord();
        ASSERT_FALSE(f.View().IsAcquiring());
        EXPECT_GE(f.doc->m_nSamples, 300);
        EXPECT_FALSE(f.OnTop());
        EXPECT_EQ(f.frame->StatusText(), "Ready");
        EXPECT_EQ(f.frame->GetFilterIndex(), c.filterClass);
        EXPECT_EQ(f.doc->m_dCutoff, CutoffOfClass(c.filterClass)); // the document never changed
    }
}

TEST(FrameSession, ARefusedStartLeavesTheWindowAsItWas) {
    struct Case {
        const char* name;
        int coms;
        bool bNoAnswer;
        int maxOpens;
    };
    const Case cases[] = {
        {"no port chosen", -1, false, 1000},
        {"no answer", 0, true, 1000},
        {"port refused at the start", 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ks770Options options;
        options.bNoAnswer = c.bNoAnswer;
        FrameSession f(options);
        f.maxOpens = c.maxOpens;
        f.settings.COMS = c.coms;
        f.doc->OnFilterSelect(2);
        f.doc->SetModifiedFlag(false);
        f.doc->UpdateAllViews();
        f.View().OnRecord();
        EXPECT_FALSE(f.View().IsAcquiring());
        EXPECT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_EQ(f.frame->GetFilterIndex(), 2);
        EXPECT_FALSE(f.OnTop());
        EXPECT_EQ(f.frame->StatusText(), "Ready");
    }
}

TEST(FrameSession, ALostLineAndACloseLetTheWindowGoBackAmongTheOthers) {
    {
        Ks770Options options;
        options.dDisconnectAfterSeconds = 0.6;
        FrameSession f(options);
        f.doc->OnFilterSelect(2);
        f.doc->SetModifiedFlag(false);
        f.doc->UpdateAllViews();
        f.View().OnRecord();
        ASSERT_TRUE(f.View().IsAcquiring());
        EXPECT_TRUE(f.OnTop());
        f.Run(1500);
        EXPECT_FALSE(f.View().IsAcquiring());
        EXPECT_FALSE(f.OnTop());
        EXPECT_EQ(f.frame->StatusText(), "Ready");
        EXPECT_EQ(f.frame->GetFilterIndex(), 2);
    }
    {
        FrameSession f;
        f.View().OnRecord();
        ASSERT_TRUE(f.View().IsAcquiring());
        EXPECT_TRUE(f.OnTop());
        f.Run(300);
        f.frame->close();
        EXPECT_FALSE(f.View().IsAcquiring());
        EXPECT_FALSE(f.OnTop());
        EXPECT_EQ(f.unit->Device().GetState(), Ks770Device::State::Idle);
    }
}

// Closing the window while a session runs first stops it as Stop does, keeping what it received,
// then asks to save it: Cancel keeps the window and the recording, Yes saves it and closes.
// The opened mode asks to update the other program's file instead.
TEST(FrameSession, ClosingDuringASessionKeepsTheRecordingAndAsks) {
    struct Case {
        const char* name;
        Prompter::Answer answer;
        bool bClosed;
    };
    for (const Case& c : {Case{"cancel", Prompter::Answer::Cancel, false},
                          Case{"save", Prompter::Answer::Yes, true},
                          Case{"don't save", Prompter::Answer::No, true}}) {
        SCOPED_TRACE(c.name);
        FrameSession f;
        f.frame->SetOfferDetails(true);
        f.View().OnRecord();
        ASSERT_TRUE(f.View().IsAcquiring());
        f.Run(1000);
        f.prompter.answers = {c.answer};
        f.prompter.fileNames = {f.Path("kept.vecg")};
        EXPECT_EQ(f.frame->close(), c.bClosed);
        EXPECT_FALSE(f.View().IsAcquiring());
        EXPECT_EQ(f.unit->Device().GetState(), Ks770Device::State::Idle);
        EXPECT_EQ(f.prompter.asked, QStringList({"Save changes to Untitled?"}));
        EXPECT_EQ(f.frame->isVisible(), !c.bClosed);
        EXPECT_GE(f.doc->m_nSamples, 300); // what arrived in the second is the recording
        EXPECT_EQ(f.doc->IsModified(), c.answer != Prompter::Answer::Yes);
        EXPECT_EQ(QFileInfo::exists(f.Path("kept.vecg")), c.answer == Prompter::Answer::Yes);
        EXPECT_EQ(f.frame->DetailsDialog(), nullptr); // not offered on the way out
    }
    // Logging out asks the same; and the opened mode offers to update the held file.
    FrameSession f;
    f.View().OnRecord();
    f.Run(500);
    f.prompter.answers = {Prompter::Answer::Cancel};
    EXPECT_FALSE(f.frame->QueryClose());
    EXPECT_FALSE(f.View().IsAcquiring());
    EXPECT_GT(f.doc->m_nSamples, 0);

    DocFixture held;
    auto unit = std::make_shared<EmulatedUnit>();
    held.settings.COMS = 0;
    CMainFrame opened(
        *held.doc, held.settings, held.prompter,
        [unit](int port) -> std::unique_ptr<SerialBackend> {
            return port == 1 ? std::make_unique<EmulatorBackend>(unit) : nullptr;
        },
        nullptr, FrameMode::Opened, held.Path("held.vecg"));
    opened.show();
    opened.GetView()->OnRecord();
    ASSERT_TRUE(opened.GetView()->IsAcquiring());
    unit->Skip(500);
    WaitWithoutInput(ArrivalPace::kLongestWaitMs + 50);
    held.prompter.answers = {Prompter::Answer::Yes};
    EXPECT_TRUE(opened.close());
    EXPECT_EQ(held.prompter.asked,
              QStringList({"Update the recording in held.vecg before closing?"}));
    EXPECT_GT(ReadAll(held.Path("held.vecg")).size(), 48);
}
