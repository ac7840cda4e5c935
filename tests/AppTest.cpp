// The application: start-up from the command line with a private settings file, File Open with
// the directory rule, settings kept at exit, the splash and the about box.
#include "TestSupport.h"

#include "AboutDlg.h"
#include "Commands.h"
#include "MainFrame.h"
#include "SplashWnd.h"
#include "ZM540App.h"
#include "ZM540Doc.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Each fixture owns a temporary directory, the scripted prompter the app asks instead of the user,
// and an app built on that prompter. Members are set up in declaration order and torn down in
// reverse, so the app, declared last, is destroyed before the prompter it points to and before the
// directory.
struct AppFixture {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Declared after dir because its initialiser calls dir.filePath, and members initialise in
    // declaration order.
    QString ini = dir.filePath(QStringLiteral("profile.ini"));
    std::unique_ptr<CZM540App> app = std::make_unique<CZM540App>(&prompter);

    QString Path(const QString& name) const { return dir.filePath(name); }
    // Every start passes "--settings" with the fixture's own profile.ini ahead of any extra
    // arguments, so tests never share settings; the result is InitInstance's.
    bool Start(const QStringList& extra = {}) {
        return app->InitInstance(QStringList({"zm540vet", "--settings", ini}) + extra);
    }
    // The recording comes from a separate DocFixture (3000 samples, Record's first argument
    // false), so the app under test starts untouched. EXPECT rather than ASSERT because gtest's
    // ASSERT needs a void function.
    QString SavedRecording(const QString& name) {
        DocFixture other;
        other.Record(false, 3000);
        EXPECT_TRUE(other.doc->OnSaveDocument(Path(name)));
        return Path(name);
    }
};

} // namespace

TEST(App, StartsWithANewRecordingOrTheFileOnTheCommandLine) {
    AppFixture f;
    const QString path = f.SavedRecording("tom.vecg");
    ASSERT_TRUE(f.Start({path}));
    // The title is the file name, then " - ZM540 Vet"; the loaded document is the monitoring
    // recording of 3000 samples saved above.
    EXPECT_EQ(f.app->GetMainFrame()->windowTitle(), "tom.vecg - ZM540 Vet");
    EXPECT_EQ(f.app->GetDocument()->m_bTwelveLead, 0);
    EXPECT_EQ(f.app->GetDocument()->m_nSamples, 3000);
    EXPECT_TRUE(f.app->GetMainFrame()->isVisible());

    AppFixture plain;
    ASSERT_TRUE(plain.Start());
    EXPECT_EQ(plain.app->GetMainFrame()->windowTitle(), "Untitled - ZM540 Vet");
    EXPECT_TRUE(plain.prompter.asked.isEmpty());
}

// An unknown option makes InitInstance return false with exit code 2, and no main frame is ever
// created.
TEST(App, BadCommandLineStopsBeforeAnyWindow) {
    AppFixture f;
    EXPECT_FALSE(f.Start({"--no-such-option"}));
    EXPECT_EQ(f.app->ExitCode(), 2);
    EXPECT_EQ(f.app->GetMainFrame(), nullptr);
}

// Both paths, the command line and File Open, must end the same way: one message, an empty
// unmodified Untitled document, and nothing added to the recent files. The 22-byte header followed
// by 60 bytes is taken as it stands.
TEST(App, FileWithAWrongSignatureLeavesAnEmptyUntitledRecording) {
    for (const bool bFromCommandLine : {true, false}) {
        SCOPED_TRACE(bFromCommandLine);
        AppFixture f;
        const QString bad = f.Path("bad.vecg");
        WriteAll(bad, QByteArray("ZM540Vet(c)QRB(a)0+2\x1A", 22) + QByteArray(60, '\x01'));
        if (bFromCommandLine) {
            ASSERT_TRUE(f.Start({bad}));
        } else {
            ASSERT_TRUE(f.Start());
            // The queued name answers the open dialog that OnFileOpen raises.
            f.prompter.fileNames = {bad};
            f.app->OnFileOpen();
        }
        EXPECT_EQ(f.prompter.asked, QStringList({"The is not a valid ZM540Vet ECG file"}));
        EXPECT_EQ(f.app->GetDocument()->GetTitle(), "Untitled");
        EXPECT_EQ(f.app->GetDocument()->m_nSamples, 0);
        EXPECT_FALSE(f.app->GetDocument()->IsModified());
        EXPECT_EQ(f.app->GetMainFrame()->windowTitle(), "Untitled - ZM540 Vet");
        EXPECT_TRUE(f.app->GetMainFrame()->RecentFiles().isEmpty());
    }
}

// System default opens the dialog with an empty directory; both other rules start in InitDir. No
// file name is queued, so the dialog is cancelled and the document stays Untitled.
TEST(App, OpenDialogStartsWhereTheDirectoryRuleSays) {
    const struct {
        std::int32_t rule;
        const char* expected;
    } cases[] = {
        {kDirSystemDefault, ""}, {kDirLastAccessed, "/ecg/last/"}, {kDirSetBelow, "/ecg/last/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        AppFixture f;
        ASSERT_TRUE(f.Start());
        f.app->Settings().InitDirSel = c.rule;
        f.app->Settings().InitDir = QStringLiteral("/ecg/last/");
        f.app->GetMainFrame()->Action(ID_FILE_OPEN)->trigger(); // cancelled
        EXPECT_EQ(f.prompter.fileDialogs,
                  QStringList({QStringLiteral("open|%1||Vet ECG files (*.vecg)").arg(c.expected)}));
        EXPECT_EQ(f.app->GetDocument()->GetTitle(), "Untitled");
    }
}

// The Last-accessed rule makes opening max.vecg set InitDir to its folder; after exit, a second
// app reading the same profile must find COMS, that folder and the recent-file list.
TEST(App, SettingsAndRecentFilesAreKeptAtExitAndReadAtStart) {
    AppFixture f;
    const QString path = f.SavedRecording("max.vecg");
    ASSERT_TRUE(f.Start());
    f.app->Settings().COMS = 2;
    f.app->Settings().InitDirSel = kDirLastAccessed;
    f.prompter.fileNames = {path};
    f.app->OnFileOpen();
    // Exit closes the window; the program's loop then ends, as it does after the last window.
    f.app->GetMainFrame()->Action(ID_APP_EXIT)->trigger();
    EXPECT_FALSE(f.app->GetMainFrame()->isVisible());
    // The zero timer queues the quit behind whatever the exit posted, so exec runs those events
    // and then returns instead of blocking.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Destroying the app before reading the profile lets the check see whatever is written at exit
    // or teardown.
    f.app.reset();

    EXPECT_EQ(QSettings(f.ini, QSettings::IniFormat).value("General/COMS").toInt(), 2);
    auto again = std::make_unique<CZM540App>(&f.prompter);
    ASSERT_TRUE(again->InitInstance({"zm540vet", "--settings", f.ini}));
    EXPECT_EQ(again->Settings().COMS, 2);
    // InitDir may be stored with native separators; converting lets the compare hold on every
    // platform, with the trailing slash kept.
    EXPECT_EQ(QDir::fromNativeSeparators(again->Settings().InitDir), f.dir.path() + "/");
    EXPECT_EQ(again->GetMainFrame()->RecentFiles(), QStringList({path}));
}

// The window comes back where it was left, as large as it was, or maximised.
TEST(App, TheWindowsPlacementIsKeptBetweenRuns) {
    // Once normal, once maximised. processEvents lets the geometry and maximise take effect before
    // normalGeometry is read and ExitInstance saves the placement. Only the size is compared for a
    // normal window.
    for (const bool bMaximised : {false, true}) {
        SCOPED_TRACE(bMaximised);
        AppFixture f;
        ASSERT_TRUE(f.Start());
        CMainFrame* frame = f.app->GetMainFrame();
        frame->setGeometry(QRect(40, 60, 700, 500));
        if (bMaximised)
            frame->showMaximized();
        QCoreApplication::processEvents();
        const QRect normal = frame->normalGeometry();
        f.app->ExitInstance();
        f.app.reset();

        auto again = std::make_unique<CZM540App>(&f.prompter);
        ASSERT_TRUE(again->InitInstance({"zm540vet", "--settings", f.ini}));
        QCoreApplication::processEvents();
        EXPECT_EQ(again->GetMainFrame()->isMaximized(), bMaximised);
        if (!bMaximised)
            EXPECT_EQ(again->GetMainFrame()->geometry().size(), normal.size());
    }
}

// m_bSplashAllowed and m_pSplashWnd are static, so the test switches the splash on and turns it
// back off at the end for the tests that follow.
TEST(Splash, KeyOrClickHidesItAndGoesNoFurther) {
    for (const bool bKey : {false, true}) {
        SCOPED_TRACE(bKey);
        ScriptedPrompter prompter;
        QPushButton below(QStringLiteral("below"));
        below.show();
        int clicks = 0;
        QObject::connect(&below, &QPushButton::clicked, [&] { ++clicks; });

        CSplashWnd::m_bSplashAllowed = 1;
        ASSERT_TRUE(CSplashWnd::ShowSplash(&below, prompter));
        CSplashWnd* splash = CSplashWnd::m_pSplashWnd;
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->size(), QSize(446, 335));
        // A second ShowSplash while one is up fails and keeps the same window.
        EXPECT_FALSE(CSplashWnd::ShowSplash(&below, prompter)); // one at a time
        EXPECT_EQ(CSplashWnd::m_pSplashWnd, splash);
        EXPECT_TRUE(prompter.asked.isEmpty()); // the picture loaded

        if (bKey)
            QTest::keyClick(&below, Qt::Key_Space);
        else
            QTest::mouseClick(&below, Qt::LeftButton);
        // The key or click is consumed: the splash pointer is cleared at once and the button never
        // sees the click.
        EXPECT_EQ(CSplashWnd::m_pSplashWnd, nullptr);
        EXPECT_EQ(clicks, 0);
        // Runs pending deferred deletions, so anything scheduled for deletion when the splash went
        // is gone before the next click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // With the splash gone the same input works.
        QTest::mouseClick(&below, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
        CSplashWnd::m_bSplashAllowed = 0;
    }
}

// With m_bSplashAllowed at 0, ShowSplash refuses and leaves the static pointer null.
TEST(Splash, NotShownUnlessAllowed) {
    ScriptedPrompter prompter;
    QWidget owner;
    EXPECT_FALSE(CSplashWnd::ShowSplash(&owner, prompter));
    EXPECT_EQ(CSplashWnd::m_pSplashWnd, nullptr);
}

TEST(AboutBox, ShowsTheRecorderLineAndClosesOnOk) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About ZM540");
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("KS770 Real Time Recording V2.37"));
    // Exactly one label carries a version line.
    EXPECT_TRUE(texts.filter("Version ").size() == 1);
    about.show();
    QPushButton* ok = about.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

// Started with --embedding, the app holds one file: Update takes Ctrl+S, and the File menu is
// rebuilt around it. Update must write exactly the bytes a Save Copy As of the same state writes,
// clear the modified flag, give exit status 0, and keep the held file out of the recent list.
TEST(Embedding, UpdateWritesTheHeldFileAsASaveWould) {
    AppFixture f;
    const QString held = f.SavedRecording("held.vecg");
    ASSERT_TRUE(f.Start({"--embedding", held}));
    CMainFrame* frame = f.app->GetMainFrame();
    EXPECT_EQ(frame->windowTitle(), "held.vecg (embedded) - ZM540 Vet");
    EXPECT_EQ(frame->Action(ID_FILE_UPDATE)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QStringList fileMenu;
    for (const QAction* a : frame->menuBar()->actions().first()->menu()->actions())
        fileMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(fileMenu, QStringList({"&Update\tCtrl+S", "Save Copy &As...", "Recording &Details...",
                                     "-", "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...",
                                     "-", "E&xit"}));

    // A change: another filter class. Save Copy As writes it elsewhere and leaves the held
    // file, the document's name and its modified state alone.
    CZM540Doc& doc = *f.app->GetDocument();
    // Choosing another filter class is the change that marks the document modified.
    doc.OnFilterSelect(2);
    ASSERT_TRUE(doc.IsModified());
    const QByteArray before = ReadAll(held);
    // The name queued here answers the dialog that Save Copy As raises.
    f.prompter.fileNames.push_back(f.Path("copy.vecg"));
    frame->OnFileSaveCopyAs();
    EXPECT_EQ(ReadAll(held), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(frame->windowTitle(), "held.vecg (embedded) - ZM540 Vet");

    // Update writes exactly what a Save of the same document writes.
    ASSERT_TRUE(frame->OnFileUpdate());
    EXPECT_EQ(ReadAll(held), ReadAll(f.Path("copy.vecg")));
    EXPECT_NE(ReadAll(held), before);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(f.app->ExitStatus(0), 0);
    // The held file is not one of the recent files.
    f.app->ExitInstance();
    QSettings profile(f.ini, QSettings::IniFormat);
    EXPECT_FALSE(profile.contains(QStringLiteral("Recent File List/File1")));
}

// Yes updates the file, closes and gives status 0; No closes without writing but gives status 3;
// Cancel keeps the window open, with status 3 as the change is still unsaved. The question names
// the held file.
TEST(Embedding, ClosingWithChangesAsksWhetherToUpdate) {
    struct Case {
        Prompter::Answer answer;
        bool bClosed;
        bool bWritten;
        int status;
    };
    for (const Case& c :
         {Case{Prompter::Answer::Yes, true, true, 0}, Case{Prompter::Answer::No, true, false, 3},
          Case{Prompter::Answer::Cancel, false, false, 3}}) {
        AppFixture f;
        const QString held = f.SavedRecording("rex.vecg");
        const QByteArray before = ReadAll(held);
        ASSERT_TRUE(f.Start({"--embedding", held}));
        // Filter class 0 makes the document differ from the saved file, so closing has to ask.
        f.app->GetDocument()->OnFilterSelect(0);
        f.prompter.answers.push_back(c.answer);
        EXPECT_EQ(f.app->GetMainFrame()->close(), c.bClosed);
        EXPECT_EQ(f.prompter.asked,
                  QStringList({"Update the recording in rex.vecg before closing?"}));
        EXPECT_EQ(ReadAll(held) != before, c.bWritten);
        EXPECT_EQ(f.app->ExitStatus(0), c.status);
    }
}

// A missing held file starts an empty recording without a prompt and is created only by Update. A
// file that is not a recording stops start-up with exit code 1 and one message, and its bytes stay
// untouched.
TEST(Embedding, AMissingFileIsANewRecordingAndADamagedOneIsLeftAlone) {
    AppFixture f;
    const QString fresh = f.Path("new.vecg");
    ASSERT_TRUE(f.Start({"--embedding", fresh}));
    EXPECT_EQ(f.app->GetDocument()->m_nSamples, 0);
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fresh));
    ASSERT_TRUE(f.app->GetMainFrame()->OnFileUpdate());
    EXPECT_TRUE(QFileInfo::exists(fresh));

    AppFixture damaged;
    const QString bad = damaged.Path("bad.vecg");
    WriteAll(bad, QByteArrayLiteral("not a recording at all"));
    EXPECT_FALSE(damaged.Start({"--embedding", bad}));
    EXPECT_EQ(damaged.app->ExitCode(), 1);
    EXPECT_EQ(damaged.prompter.asked.size(), 1);
    EXPECT_EQ(ReadAll(bad), QByteArrayLiteral("not a recording at all"));
}
