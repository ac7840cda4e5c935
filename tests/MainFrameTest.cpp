// The main window offscreen: its menus and bars, the choosers' notifications, the mode command,
// the update pass and the file commands.
#include "TestSupport.h"

#include "ChooserBox.h"
#include "Commands.h"
#include "DetailsDlg.h"
#include "EcgFileFormat.h"
#include "EmulatorBackend.h"
#include "LinkCheckDlg.h"
#include "MainFrame.h"
#include "UserGuideDlg.h"
#include "ZM540View.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Port 1 of the window's sessions is an emulated recorder.
struct FrameFixture : DocFixture {
    // Shared with every backend the line factory makes, so a test can drive the emulated recorder
    // (for example with Skip) while the window's session reads from it.
    std::shared_ptr<EmulatedUnit> unit = std::make_shared<EmulatedUnit>();
    // Port 1 gets a backend over the fixture's emulated unit and every other port gets nullptr.
    // The lambda captures this, so the factory must not outlive the fixture.
    LineFactory Lines() {
        return [this](int port) -> std::unique_ptr<SerialBackend> {
            return port == 1 ? std::make_unique<EmulatorBackend>(unit) : nullptr;
        };
    }
    // Declared after unit, and built after the DocFixture base, so the doc, settings, prompter and
    // emulated unit all exist before the frame's constructor can use them or call the line
    // factory.
    CMainFrame frame{*doc, settings, prompter, Lines()};

    // Lets the coalesced update pass and queued notifications run.
    void Settle() {
        // Posted events go first, so deferred update passes and queued notifications are
        // delivered. The processEvents call then handles whatever those deliveries queued in turn.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Saves a 12-lead recording of `n` samples under `name` with a document of its own.
    QString SavedRecording(const QString& name, int n = 900) {
        // A separate document writes the file, so the frame's own document stays as the test left
        // it; only the saved file outlives this call.
        DocFixture other;
        other.Record(true, n);
        const QString path = Path(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(other.doc->OnSaveDocument(path));
        return path;
    }
};

// The texts of a menu's items, separators as "-", hidden items left out.
QStringList MenuItems(const QMenu* menu) {
    QStringList items;
    // Hidden actions are skipped so the list matches what a user sees, and each separator becomes
    // "-" so the expected lists can place it.
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

// Opens the chooser's list, moves to `index` and presses Return, as a user would.
void ChooseFromList(CChooserBox* box, int index) {
    // The list must really be open: the Return below goes to the list view. An ASSERT failing here
    // returns only from this helper, and the calling test goes on.
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    // Moving the current index only highlights the row. The Return commits it, so the chooser
    // takes the path of a user's choice rather than a programmatic setCurrentIndex.
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

// Restores the current directory when it goes.
struct CurrentDirGuard {
    // Taken when the guard is made. The destructor puts it back even when an ASSERT ends the test
    // early, because the guard is a local destroyed on return.
    QString saved = QDir::currentPath();
    ~CurrentDirGuard() { QDir::setCurrent(saved); }
};

} // namespace

TEST(MainFrame, MenusToolbarAndBarHoldTheirCommandsInOrder) {
    FrameFixture f;
    QStringList titles;
    QList<QMenu*> menus;
    // The titles and submenus are gathered in menu-bar order; the menus[0] to menus[4] checks
    // below rely on that order.
    for (QAction* a : f.frame.menuBar()->actions()) {
        titles << a->text();
        menus << a->menu();
    }
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Monitor", "&Help"}));
    // Each expected text carries its shortcut after a tab and its & mnemonic, so a change to
    // either is caught here.
    EXPECT_EQ(MenuItems(menus[0]),
              QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                           "Recording &Details...", "&Export Page...", "Export &Recording...", "-",
                           "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...", "-",
                           "Recent File", "-", "E&xit"}));
    EXPECT_EQ(MenuItems(menus[1]),
              QStringList({"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V",
                           "-", "&Options..."}));
    EXPECT_EQ(MenuItems(menus[2]),
              QStringList({"&Toolbar", "&Status Bar", "&Measurements", "-", "25 mm/&s", "50 mm/s",
                           "-", "5 mm/mV", "10 mm/m&V", "20 mm/mV"}));
    EXPECT_EQ(MenuItems(menus[3]), QStringList({"&Continuous Monitoring\tCtrl+Shift+M", "-",
                                                "Note &Event...\tF2", "&Pause Alarm Sound\tF3"}));
    EXPECT_EQ(MenuItems(menus[4]), QStringList({"&User Guide\tF1", "-", "&About ZM540..."}));

    QStringList tips;
    // Every toolbar entry other than a separator must have an icon; a separator is recorded as "|"
    // in the tip list.
    for (QAction* a : f.frame.ToolBar()->actions()) {
        tips << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
        EXPECT_TRUE(a->isSeparator() || !a->icon().isNull()) << a->toolTip().toStdString();
    }
    // The commands on no menu show their keys in their tool tips.
    EXPECT_EQ(tips,
              QStringList({"New ECG", "Open", "Save", "|", "Setup", "12 Lead/Monitor (Ctrl+M)", "|",
                           "Copy", "|", "Print Preview", "Print", "|", "About"}));
    // Record is a bar control, not a toolbar action, and it sits on no menu, so its key appears in
    // its tool tip.
    EXPECT_EQ(f.frame.Control(ID_RECORD)->toolTip(), "Record (Ctrl+R)");

    // Undo answers to both key sequences, in this order.
    EXPECT_EQ(f.frame.Action(ID_EDIT_UNDO)->shortcuts(),
              QList<QKeySequence>({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
    EXPECT_EQ(f.frame.Action(ID_FILE_NEW)->statusTip(),
              "Clears all memory and ready for a new ECG");
    EXPECT_EQ(f.frame.LeadChooser()->toolTip(), "Lead Select");
    EXPECT_EQ(f.frame.FilterChooser()->statusTip(), "Select filter class");
    EXPECT_EQ(f.frame.LeadChooser()->count(), 6);
    EXPECT_EQ(f.frame.FilterChooser()->itemText(2), "40Hz");
    EXPECT_EQ(f.frame.StatusText(), "Ready");
    EXPECT_EQ(f.frame.windowTitle(), "Untitled - ZM540 Vet");
}

TEST(MainFrame, UpdatePassAppliesTheStatesToActionsAndBarControls) {
    FrameFixture f;
    // A recording loaded from a file, settled so the update pass has applied its states before
    // they are read.
    f.frame.OpenDocumentFile(f.SavedRecording("dog.vecg"));
    f.Settle();
    // A loaded recording cannot be recorded over or change its lead, but its filter can still
    // change. Save stays off while the recording is unmodified, and the first recent-file entry is
    // on because the open added the file.
    EXPECT_FALSE(f.frame.Action(ID_RECORD)->isEnabled());
    EXPECT_FALSE(f.frame.Control(ID_RECORD)->isEnabled());
    EXPECT_FALSE(f.frame.LeadChooser()->isEnabled());
    EXPECT_TRUE(f.frame.FilterChooser()->isEnabled());
    EXPECT_FALSE(f.frame.Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(f.frame.Action(ID_FILE_MRU_FILE1)->isEnabled());

    // A monitoring session: the button reads "Monitor" and stays pressed, the rest waits.
    f.frame.OnFileNew();
    f.Settle();
    // Switches the new, empty document to monitoring, so the record command below starts a
    // monitoring session.
    f.frame.Action(ID_TWELVE_LEAD_MONITOR)->trigger();
    f.settings.COMS = 0;
    f.Settle();
    f.frame.Action(ID_RECORD)->trigger();
    // ASSERT, since every check after this one needs a running session.
    ASSERT_TRUE(f.frame.GetView()->IsAcquiring());
    f.Settle();
    // The same command now reads "Monitor" and stays checked for as long as the session runs.
    EXPECT_EQ(f.frame.Action(ID_RECORD)->text(), "Monitor");
    EXPECT_TRUE(f.frame.Action(ID_RECORD)->isChecked());
    EXPECT_EQ(qobject_cast<QLabel*>(f.frame.Control(IDC_LEAD_LABEL))->text(), "Lead Select");
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_MRU_FILE1, ID_TWELVE_LEAD_MONITOR})
        EXPECT_FALSE(f.frame.Action(id)->isEnabled()) << id;
    EXPECT_FALSE(f.frame.FilterChooser()->isEnabled());
    // Triggering Record again stops the session, after which the file commands come back.
    f.frame.Action(ID_RECORD)->trigger();
    f.Settle();
    EXPECT_FALSE(f.frame.GetView()->IsAcquiring());
    EXPECT_TRUE(f.frame.Action(ID_FILE_NEW)->isEnabled());
}

TEST(MainFrame, TheLeadChooserNeverThrowsARecordingAway) {
    // Escape closes the list without a choice: nothing changes.
    enum class How { List, Keyboard, ListEscaped };
    const struct {
        How how;
        int expectedLead;
        bool bModified;
    } cases[] = {{How::List, 3, true}, {How::Keyboard, 2, true}, {How::ListEscaped, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.how));
        FrameFixture f;
        // Shown so that the chooser's list can open; ChooseFromList asserts it is visible.
        f.frame.show();
        f.Record(true, 600);
        // Cleared so the IsModified check below sees only what the chooser did.
        f.doc->SetModifiedFlag(false);
        CChooserBox* box = f.frame.LeadChooser();
        ASSERT_EQ(box->currentIndex(), 1);
        if (c.how == How::List)
            ChooseFromList(box, 3);
        else if (c.how == How::Keyboard)
            QTest::keyClick(box, Qt::Key_Down);
        else {
            box->showPopup();
            QTest::keyClick(box->view(), Qt::Key_Escape);
        }
        f.Settle();
        EXPECT_EQ(f.doc->m_nRhythmLead, c.expectedLead);
        // All 600 samples remain: a lead choice on a 12-lead recording changes what is shown
        // without discarding anything, and nothing is asked.
        EXPECT_EQ(f.doc->m_nSamples, 600);
        EXPECT_EQ(f.doc->IsModified(), c.bModified);
        EXPECT_TRUE(f.prompter.asked.isEmpty());
    }
    // A monitored recording kept after "No": the chooser shows the recorded lead again.
    FrameFixture f;
    f.frame.show();
    f.Record(false, 600);
    f.Settle();
    // The one queued answer, No, refuses the discard that a lead choice on a monitored recording
    // asks for.
    f.prompter.answers.push_back(Prompter::Answer::No);
    ChooseFromList(f.frame.LeadChooser(), 4);
    f.Settle();
    EXPECT_EQ(f.prompter.asked, QStringList({"Discard current data?"}));
    EXPECT_EQ(f.doc->m_nSamples, 600);
    // Row 4 was refused, so the chooser goes back to row 1, the lead the recording holds.
    EXPECT_EQ(f.frame.LeadChooser()->currentIndex(), 1);
}

TEST(MainFrame, SettingTheChoosersOrDisablingThemTellsTheDocumentNothing) {
    FrameFixture f;
    f.frame.show();
    f.Record(true, 600);
    // Setting the indexes, disabling the lead chooser and hiding the filter chooser all happen in
    // code. After the settle, the document still has lead 1, cutoff 100 and its 600 samples.
    f.frame.SetLeadIndex(4);
    f.frame.SetFilterIndex(0);
    f.frame.LeadChooser()->setEnabled(false); // Qt closes the (unopened) list here
    f.frame.FilterChooser()->hide();
    f.Settle();
    EXPECT_EQ(f.doc->m_nRhythmLead, 1);
    EXPECT_EQ(f.doc->m_dCutoff, 100.0);
    EXPECT_EQ(f.doc->m_nSamples, 600);

    // 40 Hz is the class at row 2, as the "40Hz" item text checked earlier shows.
    f.frame.SelectFilterCutoff(40.0);
    EXPECT_EQ(f.frame.GetFilterIndex(), 2);
    // The cutoff lookup is by exact value. 55 matches no item, so row 2 and its 40 Hz stay.
    f.frame.SelectFilterCutoff(55.0); // no class has it: the choice stays
    EXPECT_EQ(f.frame.GetFilterIndex(), 2);
    EXPECT_EQ(f.frame.GetFilterCutoff(), 40.0);
    // With no row chosen, the frame reports a cutoff of 0.
    f.frame.SetFilterIndex(-1);
    EXPECT_EQ(f.frame.GetFilterCutoff(), 0.0);
}

TEST(MainFrame, ModeCommandAsksToDiscardOnlyAModifiedRecording) {
    const struct {
        bool bModified;
        Prompter::Answer answer;
        bool bAsked, bSwitched;
    } cases[] = {
        {false, Prompter::Answer::No, false, true},
        {true, Prompter::Answer::No, true, false},
        {true, Prompter::Answer::Yes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bModified << int(c.answer));
        FrameFixture f;
        f.Record(true, 600);
        f.doc->SetModifiedFlag(c.bModified);
        f.prompter.answers = {c.answer};
        f.frame.Action(ID_TWELVE_LEAD_MONITOR)->trigger();
        f.Settle();
        EXPECT_EQ(f.prompter.asked,
                  c.bAsked ? QStringList({"Discard current data?"}) : QStringList());
        // Record(true, ...) leaves m_bTwelveLead at 1, so a switch reads 0 and empties the
        // samples.
        EXPECT_EQ(f.doc->m_bTwelveLead, c.bSwitched ? 0 : 1);
        EXPECT_EQ(f.doc->m_nSamples, c.bSwitched ? 0 : 600);
        // The check mark shows the document's mode, not the click.
        EXPECT_EQ(f.frame.Action(ID_TWELVE_LEAD_MONITOR)->isChecked(), f.doc->m_bTwelveLead != 0);
        // The Record command's text follows the document's mode: "Monitor" after the switch,
        // "Record" when it was refused.
        EXPECT_EQ(f.frame.Action(ID_RECORD)->text(), c.bSwitched ? "Monitor" : "Record");
    }
}

TEST(MainFrame, FilterChangeOfALoadedRecordingMarksItModified) {
    FrameFixture f;
    f.frame.show();
    const QString path = f.SavedRecording("cat.vecg");
    ASSERT_TRUE(f.frame.OpenDocumentFile(path));
    f.Settle();
    // 0 for a recording read from a file; new recordings are treated differently by the lead and
    // record states.
    ASSERT_EQ(f.doc->m_bNewRecord, 0);
    ASSERT_FALSE(f.frame.Action(ID_FILE_SAVE)->isEnabled());

    // Row 2 is 40 Hz. On a loaded recording the new cutoff is kept, marks the recording modified
    // and keeps all 900 samples.
    ChooseFromList(f.frame.FilterChooser(), 2);
    f.Settle();
    EXPECT_EQ(f.doc->m_dCutoff, 40.0);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.doc->m_nSamples, 900);
    EXPECT_TRUE(f.frame.Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_EQ(f.frame.windowTitle(), "cat.vecg - ZM540 Vet");

    // Save writes back to the file it came from without asking.
    EXPECT_TRUE(f.frame.OnFileSave());
    // No file dialog: the document already has the path it was opened from.
    EXPECT_TRUE(f.prompter.fileDialogs.isEmpty());
    EXPECT_FALSE(f.doc->IsModified());
}

TEST(MainFrame, SaveOfANeverSavedRecordingAsksForANameEvenWhenUntitledExists) {
    // Declared first, so it is destroyed last and the current directory comes back after the frame
    // has gone.
    CurrentDirGuard guard;
    // With TZ at UTC, the proposed name is formatted in UTC: 1700000000 s is 2023-11-14 22:13 UTC,
    // hence "2213".
    qputenv("TZ", "UTC");
    tzset();
    FrameFixture f;
    // The Save dialog proposes the current directory for a never-saved recording, so the test
    // points it at its own temporary folder.
    ASSERT_TRUE(QDir::setCurrent(f.dir.path()));
    // A file named Untitled already sits where a save under the document's title would go. It must
    // come out of the save untouched.
    WriteAll(f.Path("Untitled"), "someone else's file");
    f.frame.OnFileNew();
    f.Record(true, 600);

    // Cancelled: nothing written, still modified.
    EXPECT_FALSE(f.frame.OnFileSave());
    // With no file name queued, the prompter cancels the dialog, so the first OnFileSave returned
    // false and wrote nothing.
    EXPECT_TRUE(f.doc->IsModified());

    // Given without an extension; the save adds ".vecg", as the rex.vecg checks show.
    f.prompter.fileNames = {f.Path("rex")};
    EXPECT_TRUE(f.frame.OnFileSave());
    const QString dialog =
        // Named after the recording's time (1700000000, as Record stamps it).
        QStringLiteral("save|%1|2023-11-14 2213.vecg|Vet ECG files (*.vecg)")
            .arg(QDir::currentPath());
    // The cancelled and the accepted dialogs proposed the same folder, name and filter.
    EXPECT_EQ(f.prompter.fileDialogs, QStringList({dialog, dialog}));
    EXPECT_EQ(ReadAll(f.Path("Untitled")), "someone else's file");
    EXPECT_TRUE(ReadAll(f.Path("rex.vecg")).startsWith(QByteArray(kEcgSignature)));
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(f.frame.windowTitle(), "rex.vecg - ZM540 Vet");
    EXPECT_EQ(f.frame.RecentFiles(), QStringList({f.Path("rex.vecg")}));
}

TEST(MainFrame, NewOffersToSaveAModifiedRecordingFirst) {
    const struct {
        std::deque<Prompter::Answer> answers;
        bool bSaveDialog; // the Save As dialog is then cancelled
        bool bCleared;
    } cases[] = {
        {{Prompter::Answer::Cancel}, false, false},
        {{Prompter::Answer::No}, false, true},
        {{Prompter::Answer::Yes}, true, false}, // a cancelled save cancels the New
    };
    for (const auto& c : cases) {
        FrameFixture f;
        f.Record(true, 600);
        f.prompter.answers = c.answers;
        f.frame.Action(ID_FILE_NEW)->trigger();
        EXPECT_EQ(f.prompter.asked, QStringList({"Save changes to Untitled?"}));
        EXPECT_EQ(f.prompter.fileDialogs.size(), c.bSaveDialog ? 1 : 0);
        EXPECT_EQ(f.doc->m_nSamples, c.bCleared ? 0 : 600);
        // The modified flag is cleared only when the recording was.
        EXPECT_EQ(f.doc->IsModified(), !c.bCleared);
    }
}

TEST(MainFrame, DroppedRecordingOpensOthersAreIgnored) {
    // Without a drag in progress Qt delivers no drop events, so the handlers are called here.
    struct DropFrame : CMainFrame {
        using CMainFrame::CMainFrame;
        using CMainFrame::dragEnterEvent;
        using CMainFrame::dropEvent;
    };
    FrameFixture f;
    // A second window on the fixture's document, built from the subclass so the protected drag and
    // drop handlers can be called directly.
    DropFrame frame(*f.doc, f.settings, f.prompter, f.Lines());
    EXPECT_TRUE(frame.acceptDrops());
    const QString path = f.SavedRecording("pup.vecg");
    WriteAll(f.Path("notes.txt"), "x");
    // The first round drops only a text file, which is ignored. The second round has the recording
    // after that file, and the recording still opens.
    for (const bool bWithRecording : {false, true}) {
        SCOPED_TRACE(bWithRecording);
        QMimeData data;
        QList<QUrl> urls = {QUrl::fromLocalFile(f.Path("notes.txt"))};
        if (bWithRecording)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // A new event starts out accepted, so it is ignored first; isAccepted then shows only what
        // the handler decided.
        enter.ignore();
        frame.dragEnterEvent(&enter);
        EXPECT_EQ(enter.isAccepted(), bWithRecording);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        frame.dropEvent(&drop);
        f.Settle();
        // The window title of the document shows whether the drop opened the recording.
        EXPECT_EQ(f.doc->GetTitle(), bWithRecording ? "pup.vecg" : "Untitled");
    }
    // A file manager proposing a move gets a copy; one offering only a move gets nothing, so
    // that it never deletes the source.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent moveOrCopy(QPoint(10, 10), Qt::MoveAction | Qt::CopyAction, &data,
                               Qt::LeftButton, Qt::ShiftModifier);
    // The proposed move is turned into a copy in both the drag-enter and the drop, so the source
    // file is kept.
    moveOrCopy.setDropAction(Qt::MoveAction);
    moveOrCopy.ignore();
    frame.dragEnterEvent(&moveOrCopy);
    EXPECT_TRUE(moveOrCopy.isAccepted());
    EXPECT_EQ(moveOrCopy.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                    Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction);
    frame.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // Move is the only action offered, so the window refuses the drag and the file stays where it
    // is.
    QDragEnterEvent moveOnly(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    moveOnly.ignore();
    frame.dragEnterEvent(&moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(MainFrame, ModifierKeysAndAltCombinationsLetASessionRun) {
    FrameFixture f;
    f.settings.COMS = 0;
    f.frame.show();
    CZM540View* view = f.frame.GetView();
    view->OnRecord();
    ASSERT_TRUE(view->IsAcquiring());
    // Modifier keys pressed alone, and Alt with a letter, reach the view during a session without
    // stopping it.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Alt, Qt::AltModifier}, std::pair{Qt::Key_AltGr, Qt::NoModifier},
          std::pair{Qt::Key_Shift, Qt::ShiftModifier},
          std::pair{Qt::Key_Control, Qt::ControlModifier},
          std::pair{Qt::Key_Meta, Qt::MetaModifier}, std::pair{Qt::Key_F, Qt::AltModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view, &press);
        EXPECT_TRUE(view->IsAcquiring()) << key;
    }
    // Any other key stops it, as before.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // Space is an ordinary key and ends the session.
    QCoreApplication::sendEvent(view, &space);
    EXPECT_FALSE(view->IsAcquiring());
}

TEST(MainFrame, TheSessionsStatusTextComesBackAfterAHoverPrompt) {
    FrameFixture f;
    f.settings.COMS = 0;
    f.frame.show();
    f.frame.GetView()->OnRecord();
    ASSERT_TRUE(f.frame.GetView()->IsAcquiring());
    const QString sessionText = f.frame.StatusText();
    // The session's own prompt, set when recording starts.
    EXPECT_EQ(sessionText, QStringLiteral("Click any mouse button or press any key to stop"));
    QWidget* record = f.frame.Control(ID_RECORD);
    // A hover status tip shows as the status bar's temporary message.
    QStatusTipEvent hover(QStringLiteral("Starting and stopping recording"));
    QCoreApplication::sendEvent(record, &hover);
    EXPECT_EQ(f.frame.statusBar()->currentMessage(),
              QStringLiteral("Starting and stopping recording"));
    // Leaving the control clears the temporary message, and the session's text is still there
    // underneath.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(record, &leave);
    EXPECT_TRUE(f.frame.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(f.frame.StatusText(), sessionText);
    // Stops the session before the fixture is destroyed.
    f.frame.GetView()->OnRecord();
}

TEST(MainFrame, TheRecordingBarCannotBePutAway) {
    FrameFixture f;
    // Qt hands the caller ownership of the menu createPopupMenu returns; the unique_ptr deletes
    // it.
    const std::unique_ptr<QMenu> menu(f.frame.createPopupMenu());
    ASSERT_NE(menu, nullptr);
    // The bars' context menu offers the toolbar only.
    QStringList offered;
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            offered << a->text();
    // Only the toolbar's toggle appears, so the recording bar cannot be hidden from this menu.
    EXPECT_EQ(offered, QStringList({f.frame.ToolBar()->toggleViewAction()->text()}));
}

TEST(MainFrame, MissingRecentFileIsReportedAndDropped) {
    FrameFixture f;
    const QString path = f.SavedRecording("gone.vecg");
    // Opening adds the file to the recent list. The file is then deleted after a New, so the
    // recent entry points at nothing.
    ASSERT_TRUE(f.frame.OpenDocumentFile(path));
    f.frame.OnFileNew();
    QFile::remove(path);
    f.Settle();
    f.frame.Action(ID_FILE_MRU_FILE1)->trigger();
    // One message, naming the missing file; the entry is then dropped from the recent list.
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].contains("gone.vecg"));
    EXPECT_TRUE(f.frame.RecentFiles().isEmpty());
    f.Settle();
    // With the list empty, the first entry goes back to its "Recent File" placeholder and is
    // disabled.
    EXPECT_EQ(f.frame.Action(ID_FILE_MRU_FILE1)->text(), "Recent File");
    EXPECT_FALSE(f.frame.Action(ID_FILE_MRU_FILE1)->isEnabled());
}

TEST(MainFrame, DesktopColourChangeReachesTheSystemScheme) {
    FrameFixture f;
    // The application palette is global across tests, so it is saved and restored. A failing
    // EXPECT does not return early, so the restore still runs.
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Base, QColor(10, 20, 30));
    QApplication::setPalette(changed);
    f.Settle();
    // The system scheme's background follows the desktop's Base colour once the settle has
    // delivered the change.
    EXPECT_EQ(f.settings.schemes[kSystemScheme].crBackground, MakeColourRef(10, 20, 30));
    QApplication::setPalette(saved);
}

TEST(MainFrame, RecordingDetailsGoToTheDocumentAndTheCaption) {
    FrameFixture f;
    EXPECT_EQ(f.frame.windowTitle(), QStringLiteral("Untitled - ZM540 Vet"));
    f.frame.OnFileDetails();
    CDetailsDlg* dlg = f.frame.DetailsDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Recording details"));
    // The spaces around the name are trimmed on accept, leaving "Rex".
    dlg->m_pName->setText(QStringLiteral("  Rex "));
    dlg->m_pSpecies->setCurrentIndex(dlg->m_pSpecies->findText(QStringLiteral("Dog")));
    dlg->m_pWeight->setValue(12.5);

    // A birth date that is not one keeps the dialog open and says so.
    dlg->m_pBorn->setText(QStringLiteral("2019-02-30"));
    // 30 February is not a date: the accept is refused, the dialog stays open, a warning names the
    // text and the document's details stay empty.
    dlg->accept();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].startsWith(QStringLiteral("\"2019-02-30\" is not a date")));
    EXPECT_EQ(f.prompter.icons.back(), Prompter::Icon::Warning);
    EXPECT_TRUE(f.doc->m_details.IsEmpty());

    dlg->m_pBorn->setText(QStringLiteral("2019-02-28"));
    // With a real date, every field reaches the document, the recording is marked modified and the
    // caption gains the name.
    dlg->accept();
    f.Settle();
    EXPECT_EQ(f.doc->m_details.name, QStringLiteral("Rex"));
    EXPECT_EQ(f.doc->m_details.species, Species::Dog);
    EXPECT_EQ(f.doc->m_details.born, QDate(2019, 2, 28));
    EXPECT_EQ(f.doc->m_details.weightKg, std::optional<double>(12.5));
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.frame.windowTitle(), QStringLiteral("Rex - Untitled - ZM540 Vet"));

    // Cancel changes nothing; the dialog shows what the document holds.
    f.frame.OnFileDetails();
    // The dialog is fetched again after the reopen and shows the stored name before the test edits
    // it.
    dlg = f.frame.DetailsDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->m_pName->text(), QStringLiteral("Rex"));
    dlg->m_pName->setText(QStringLiteral("Max"));
    // Rejecting leaves the document's name as "Rex".
    dlg->reject();
    f.Settle();
    EXPECT_EQ(f.doc->m_details.name, QStringLiteral("Rex"));
}

TEST(MainFrame, TheStatusBarGivesTheRecordingsHeartRateAndAxis) {
    FrameFixture f;
    // With no recording there is nothing to measure.
    EXPECT_TRUE(f.frame.MeasurementText().isEmpty());
    ASSERT_TRUE(f.frame.OpenDocumentFile(QStringLiteral(ZM540_SAMPLES "/dog-12lead.vecg")));
    f.Settle();
    // The emulated dog: 120 beats a minute, axis near +70 degrees.
    const QString plain = f.frame.MeasurementText();
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Heart rate: 120 bpm   Axis: +")))
        << plain.toStdString();
    // Without a species no reference ranges are shown, so no parentheses appear.
    EXPECT_FALSE(plain.contains(QLatin1Char('('))) << plain.toStdString();
    RecordingDetails dog;
    dog.species = Species::Dog;
    // With the species set to dog, the dog's ranges appear after the rate and the axis.
    f.doc->SetDetails(dog);
    const QString withRanges = f.frame.MeasurementText();
    EXPECT_TRUE(withRanges.startsWith(QStringLiteral("Heart rate: 120 bpm (60–160 bpm)   Axis: +")))
        << withRanges.toStdString();
    EXPECT_TRUE(withRanges.endsWith(QStringLiteral("° (+40° to +100°)")))
        << withRanges.toStdString();
    // Cleared so that New empties the document without a question, since no answers are queued.
    f.doc->SetModifiedFlag(false);
    f.frame.OnFileNew();
    f.Settle();
    EXPECT_TRUE(f.frame.MeasurementText().isEmpty());
}

// After a new recording stops, the window offers the details dialog when it was told to (the
// program's own window), and a session only ever shows a live rate.
TEST(MainFrame, ANewRecordingOffersTheDetailsWhenTheWindowIsToldTo) {
    for (const bool bOffer : {false, true}) {
        SCOPED_TRACE(bOffer);
        FrameFixture f;
        f.settings.COMS = 0;
        f.frame.SetOfferDetails(bOffer);
        f.frame.show();
        CZM540View* view = f.frame.GetView();
        view->OnRecord();
        ASSERT_TRUE(view->IsAcquiring());
        // Moves the emulated recorder on, so that the session receives data to measure.
        f.unit->Skip(12000);
        // Waits past the longest arrival wait plus more than a second, so at least one of the
        // once-a-second updates has run.
        WaitWithoutInput(ArrivalPace::kLongestWaitMs + 1100);
        const QString live = f.frame.MeasurementText();
        // The last 10 s of the emulated dog, taken in by the once-a-second update.
        EXPECT_EQ(live, QStringLiteral("Heart rate: 120 bpm"));
        EXPECT_FALSE(live.contains(QStringLiteral("Axis"))) << live.toStdString();
        // No details dialog appears while a session runs, whatever the setting.
        EXPECT_EQ(f.frame.DetailsDialog(), nullptr);
        view->OnRecord();
        ASSERT_FALSE(view->IsAcquiring());
        ASSERT_GT(f.doc->m_nSamples, 0);
        f.Settle();
        // The dialog appears after the stop only when the window was told to offer it, and the
        // stopped recording's text now includes the axis.
        EXPECT_EQ(f.frame.DetailsDialog() != nullptr, bOffer);
        EXPECT_TRUE(f.frame.MeasurementText().contains(QStringLiteral("Axis: ")));
    }
}

// The View menu's speed and gain: one of each checked, kept in the settings, and the view's
// page drawn at them; they wait for a session's end like the file commands.
TEST(MainFrame, SpeedAndGainAreViewChoicesKeptInTheSettings) {
    FrameFixture f;
    f.Settle();
    // The defaults are 25 mm/s and 10 mm/mV.
    EXPECT_TRUE(f.frame.Action(ID_VIEW_SPEED_25)->isChecked());
    EXPECT_FALSE(f.frame.Action(ID_VIEW_SPEED_50)->isChecked());
    EXPECT_TRUE(f.frame.Action(ID_VIEW_GAIN_10)->isChecked());
    f.frame.Action(ID_VIEW_SPEED_50)->trigger();
    f.frame.Action(ID_VIEW_GAIN_20)->trigger();
    f.Settle();
    // Each trigger stores its choice in the settings and checks only its own item within its
    // group.
    EXPECT_EQ(f.settings.Speed, 50);
    EXPECT_EQ(f.settings.Gain, 20);
    for (const auto& [id, bChecked] :
         {std::pair{ID_VIEW_SPEED_25, false}, std::pair{ID_VIEW_SPEED_50, true},
          std::pair{ID_VIEW_GAIN_5, false}, std::pair{ID_VIEW_GAIN_10, false},
          std::pair{ID_VIEW_GAIN_20, true}})
        EXPECT_EQ(f.frame.Action(id)->isChecked(), bChecked) << id;

    f.settings.COMS = 0;
    f.frame.GetView()->OnRecord();
    ASSERT_TRUE(f.frame.GetView()->IsAcquiring());
    f.Settle();
    // During a session the scale items are disabled. A direct call to the handler is refused as
    // well, so Gain stays 20.
    EXPECT_FALSE(f.frame.Action(ID_VIEW_GAIN_5)->isEnabled());
    f.frame.OnChartScale(ID_VIEW_GAIN_5);
    EXPECT_EQ(f.settings.Gain, 20);
    f.frame.GetView()->OnRecord();
}

// Export Recording writes EDF+ or CSV by the name's extension, through the same writers as the
// command-line tool, and says why for any other name or an empty recording.
TEST(MainFrame, ExportRecordingWritesEdfOrCsvByTheExtension) {
    FrameFixture f;
    f.doc->SetModifiedFlag(false);
    // No file name is queued, so the dialog is cancelled, with no message and no file.
    f.frame.OnFileExportRecording(); // the file dialog cancelled
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    // Nothing has been recorded yet, so the export is refused with a message naming the file, and
    // no file is written.
    f.prompter.fileNames = {f.Path("none.edf")}; // nothing recorded yet
    f.frame.OnFileExportRecording();
    ASSERT_EQ(f.prompter.asked.size(), 1);
    EXPECT_TRUE(f.prompter.asked[0].contains(QStringLiteral("none.edf")))
        << f.prompter.asked[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.Path("none.edf")));

    f.Record(true, 600);
    // The three queued names are used in turn by the three exports below.
    f.prompter.fileNames = {f.Path("rex.edf"), f.Path("rex.csv"), f.Path("rex.txt")};
    f.frame.OnFileExportRecording();
    f.frame.OnFileExportRecording();
    f.frame.OnFileExportRecording();
    const QByteArray edf = ReadAll(f.Path("rex.edf"));
    // The file starts with an EDF header: version "0" padded with spaces to 8 bytes.
    EXPECT_TRUE(edf.startsWith("0       ")) << edf.left(16).toStdString();
    // Bytes 236 to 243 of an EDF header hold the number of data records, left-aligned and padded
    // with spaces.
    EXPECT_EQ(edf.mid(236, 8), QByteArray("2       ")); // two data records of 1 s
    EXPECT_TRUE(ReadAll(f.Path("rex.csv")).startsWith("time_s,I,II,III,aVR,aVL,aVF"));
    ASSERT_EQ(f.prompter.asked.size(), 2);
    // The .txt name is refused with a message that quotes it, and nothing is written.
    EXPECT_TRUE(f.prompter.asked[1].contains(QStringLiteral("\"rex.txt\"")));
    EXPECT_FALSE(QFileInfo::exists(f.Path("rex.txt")));
}

// Export Page draws the page in its own style whatever ran before it: after a print preview
// (whose thin lines and dots show as single pixels) the exported PDF is the one exported before.
TEST(MainFrame, ExportPageAfterAPreviewIsTheExportBeforeIt) {
    FrameFixture f;
    f.Record(true, 3000);
    // Brings the view up to date with the new recording before anything is drawn from it.
    f.doc->UpdateAllViews();
    f.frame.show();
    // The PDF's creation date differs between runs, so it is cut out before two exports are
    // compared.
    const auto exported = [&](const QString& name) {
        f.prompter.fileNames = {f.Path(name)};
        f.frame.OnFileExportPage();
        // The same drawing, whenever it was made.
        return QString::fromLatin1(ReadAll(f.Path(name)))
            .replace(QRegularExpression("/CreationDate \\([^)]*\\)"), QString());
    };
    const QString before = exported("before.pdf");
    ASSERT_GT(before.size(), 1000);
    int previews = 0;
    // The preview runs its own modal loop, in which this timer fires, closes the preview and
    // counts it.
    QTimer::singleShot(300, [&] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            ++previews;
            preview->close();
        }
    });
    f.frame.OnFilePrintPreview();
    EXPECT_EQ(previews, 1);
    // The export after the preview matches the first one byte for byte, apart from the date.
    EXPECT_EQ(exported("after.pdf"), before);
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

// Save As proposes the recording's own name, in the folder this run last saved to; a recording
// that has a file keeps its name and folder.
TEST(MainFrame, SaveAsProposesANameFromTheDetailsInTheLastFolder) {
    qputenv("TZ", "UTC");
    tzset();
    FrameFixture f;
    f.Record(true, 900);
    // One hour on from this recording, the second Save As below proposes 12:28.
    f.doc->m_header.tRecorded = 1'797'161'280; // 2026-12-13 11:28 UTC
    RecordingDetails d;
    d.name = QStringLiteral("Bella");
    d.caseNumber = QStringLiteral("C-2026-0412");
    f.doc->SetDetails(d);
    QDir(f.dir.path()).mkdir(QStringLiteral("clinic"));
    f.prompter.fileNames = {f.Path("clinic/first.vecg")};
    // The first Save As goes into the clinic folder, which the later dialog proposes.
    ASSERT_TRUE(f.frame.OnFileSaveAs());

    f.doc->OnNewDocument();
    f.Record(false, 900);
    f.doc->m_header.tRecorded = 1'797'161'280 + 3600;
    f.doc->SetDetails(d);
    // No name is queued, so this dialog is cancelled; only its proposal is checked.
    f.frame.OnFileSaveAs(); // cancelled
    ASSERT_EQ(f.prompter.fileDialogs.size(), 2);
    // The proposal is the name, then the case number, then the recorded date and time, in the
    // folder of the last save.
    EXPECT_EQ(
        f.prompter.fileDialogs[1],
        QStringLiteral("save|%1|Bella C-2026-0412 2026-12-13 1228.vecg|Vet ECG files (*.vecg)")
            .arg(f.Path("clinic")));
}

// The status bar names the speed and gain in use, and during a session the seconds recorded so
// far and what a stop keeps; an export says where the file went, from a dialog named for it.
TEST(MainFrame, TheStatusBarShowsTheScaleTheSessionAndExports) {
    FrameFixture f;
    f.settings.COMS = 0;
    f.frame.show();
    f.Settle();
    EXPECT_EQ(f.frame.ScaleText(), QStringLiteral("25 mm/s  10 mm/mV"));
    f.frame.Action(ID_VIEW_SPEED_50)->trigger();
    f.frame.Action(ID_VIEW_GAIN_5)->trigger();
    f.Settle();
    EXPECT_EQ(f.frame.ScaleText(), QStringLiteral("50 mm/s  5 mm/mV"));
    EXPECT_TRUE(f.frame.SessionText().isEmpty());

    for (const bool bTwelveLead : {true, false}) {
        // Switches the document's mode only when it differs from the round's mode.
        if (f.doc->m_bTwelveLead != int(bTwelveLead))
            f.doc->OnTwelveLeadMonitor();
        f.frame.GetView()->OnRecord();
        ASSERT_TRUE(f.frame.GetView()->IsAcquiring());
        // A stop keeps the last 10 s of a 12-lead session and the last 40 s of a monitoring one.
        const QString kept = bTwelveLead ? "10" : "40";
        EXPECT_EQ(f.frame.SessionText(), QStringLiteral("0 s — keeps the last %1 s").arg(kept));
        // A little over 2 s, so the elapsed whole seconds read 2.
        WaitWithoutInput(2100);
        EXPECT_EQ(f.frame.SessionText(), QStringLiteral("2 s — keeps the last %1 s").arg(kept));
        f.frame.GetView()->OnRecord();
        EXPECT_TRUE(f.frame.SessionText().isEmpty());
        // Cleared so the next round and the exports run with no question about unsaved changes;
        // the test ends by checking none was asked.
        f.doc->SetModifiedFlag(false);
    }

    // Used in order by the page export and then the recording export.
    f.prompter.fileNames = {f.Path("page.png"), f.Path("rec.csv")};
    f.frame.OnFileExportPage();
    EXPECT_EQ(f.frame.statusBar()->currentMessage(),
              QStringLiteral("Page exported to %1").arg(f.Path("page.png")));
    f.frame.OnFileExportRecording();
    EXPECT_EQ(f.frame.statusBar()->currentMessage(),
              QStringLiteral("Recording exported to %1").arg(f.Path("rec.csv")));
    // Each export's dialog is titled after its command.
    EXPECT_EQ(f.prompter.fileDialogTitles, QStringList({"Export Page", "Export Recording"}));
    EXPECT_TRUE(f.prompter.asked.isEmpty());
}

// Record, its stop and the mode switch from the keyboard: Ctrl+R starts and stops a session,
// Ctrl+M switches 12-lead and monitoring.
TEST(MainFrame, TheKeyboardRecordsStopsAndSwitchesTheMode) {
    FrameFixture f;
    f.settings.COMS = 0;
    f.frame.show();
    f.frame.activateWindow();
    // Waits until the window is active, since Qt matches these Ctrl shortcuts against the active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
    CZM540View* view = f.frame.GetView();
    view->setFocus();
    ASSERT_EQ(f.doc->m_bTwelveLead, 1);
    // Each Ctrl+M flips the mode: 1 to 0, then back to 1.
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f.doc->m_bTwelveLead, 0);
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f.doc->m_bTwelveLead, 1);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(view->IsAcquiring());
    // Lets the emulated recorder deliver data, so the stop keeps some samples.
    f.unit->Skip(500);
    WaitWithoutInput(ArrivalPace::kLongestWaitMs + 50);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(view->IsAcquiring());
    EXPECT_GT(f.doc->m_nSamples, 0);
}

// F1 and Help > User Guide open the guide shipped with the program, once.
TEST(MainFrame, HelpOpensTheUserGuide) {
    FrameFixture f;
    f.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
    // The guide is made only when it is first asked for.
    EXPECT_EQ(f.frame.UserGuide(), nullptr);
    QTest::keyClick(&f.frame, Qt::Key_F1);
    ASSERT_NE(f.frame.UserGuide(), nullptr);
    EXPECT_TRUE(f.frame.UserGuide()->isVisible());
    const QString text = f.frame.UserGuide()->Browser()->toPlainText();
    // Checks the guide's text for the sections and terms it must cover.
    for (const char* part : {"Setting up the recorder", "dialout", "Recording", "Ctrl+R",
                             "Recording Details", "Export Page", "The status bar", "zm540vet-cli"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    CUserGuideDlg* first = f.frame.UserGuide();
    f.frame.Action(ID_HELP)->trigger();
    // The Help command shows the same guide window again instead of making a second one.
    EXPECT_EQ(f.frame.UserGuide(), first);
}
