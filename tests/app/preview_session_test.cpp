// The preview session: what it reports to a view, and the copies exports run on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/engine/mask_settings.h"
#include "app/files/picture_files.h"

#include "app/engine/animation_frames.h"
#include "app/engine/preview_session.h"
#include "frames.h"
#include "scratch_folder.h"
#include "session_access.h"

namespace ondulix::testing {
namespace {

class PreviewSessionTest : public ::testing::Test {
protected:
    PreviewSessionTest() {
        session.SetPictures(Picture(64, 48, 1), Picture(32, 32, 2));
        PreviewSession::Observer observer;
        observer.fieldChanged = [this](FieldId f) { fields.push_back(f); };
        observer.boxChanged = [this](BoxId b) { boxes.push_back(b); };
        observer.spinChanged = [this](int e) { spins.push_back(e); };
        observer.labelChanged = [this](ParamId p) { labels.push_back(p); };
        observer.maskChanged = [this] { ++maskChanges; };
        observer.pictureChanged = [this](PictureId p) { pictures.push_back(p); };
        observer.runningChanged = [this](bool r) { running.push_back(r); };
        observer.unsavedChanged = [this](bool u) { unsaved.push_back(u); };
        session.SetObserver(observer);
    }

    PreviewSession session{1};
    std::vector<FieldId> fields;
    std::vector<BoxId> boxes;
    std::vector<int> spins;
    std::vector<ParamId> labels;
    int maskChanges = 0;
    std::vector<PictureId> pictures;
    std::vector<bool> running;
    std::vector<bool> unsaved;
};

// The view hears of every change the engine makes on its own: a From field
// clamped to the picture, an order swap, the value labels of a frame.
TEST_F(PreviewSessionTest, TellsTheViewWhatTheEngineChanged) {
    session.Controls().SetFieldText(FieldId::fxBothUDF, "-500");  // beyond the 48 rows
    fields.clear();
    session.Start();
    EXPECT_EQ(session.Controls().FieldText(FieldId::fxBothUDF), "-48");
    // SineWave Both's four From and To fields all lie beyond the 64 x 48 picture.
    EXPECT_EQ(fields,
              (std::vector<FieldId>{FieldId::fxBothUDF, FieldId::fxBothUDT, FieldId::fxBothLRF, FieldId::fxBothLRT}));

    session.Controls().SetSpinText(1, "3");  // SineWave Both takes SineWave L/R's place
    EXPECT_EQ(session.Order()[1], 3);
    EXPECT_EQ(session.Order()[3], 1);
    EXPECT_EQ(spins, (std::vector<int>{3, 1}));  // the swapped one first, from inside the change
    EXPECT_EQ(session.Controls().SpinValue(3), 1);

    session.Controls().SetSpinText(2, "");  // an emptied text keeps the value and is told
    EXPECT_EQ(spins.back(), 2);
    EXPECT_EQ(session.Order()[2], 2);

    labels.clear();
    session.Tick();
    EXPECT_FALSE(labels.empty());
    EXPECT_EQ(session.FramesDrawn(), 1);
}

TEST_F(PreviewSessionTest, StartRunsAndReadsTheIntervalOrStopsAtABadField) {
    std::int32_t told = -1;
    session.Controls().SetFieldText(FieldId::fxInterval, "40");
    session.Start([&told](std::int32_t i) { told = i; });
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(session.Interval(), 40);
    EXPECT_EQ(told, 40);
    EXPECT_EQ(session.SetUp(), session.Sweep());
    session.Stop();

    session.Controls().SetFieldText(FieldId::fxInterval, "30");
    session.Controls().SetFieldText(FieldId::fxBothUDF, "x");
    EXPECT_THROW(session.Start([&told](std::int32_t i) { told = i; }), FieldConversionError);
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(told, 30);  // read before the bad field, as the timer takes it
}

// A copy draws the same frames as its original and shares nothing with it.
TEST_F(PreviewSessionTest, ACopyDrawsTheSameFramesApart) {
    session.Controls().SetBoxChecked(BoxId::cbSwizzle, true);
    session.Controls().SetSpinText(7, "1");
    session.Start();
    session.Tick();
    PreviewSession copy(session, 2);
    EXPECT_TRUE(copy.Running());
    EXPECT_EQ(copy.SetUp(), session.SetUp());
    EXPECT_EQ(copy.Order(), session.Order());
    for (int i = 0; i < 3; ++i) {
        session.Tick();
        copy.Tick();
        EXPECT_TRUE(SameFrame(copy.WorkingFrame(), session.WorkingFrame())) << i;
    }
    fields.clear();
    copy.Controls().SetFieldText(FieldId::fxSwzF, "7");
    EXPECT_TRUE(fields.empty());                                      // the copy has no view
    EXPECT_EQ(session.Controls().FieldText(FieldId::fxSwzF), "-48");  // clamped by its own preview
}

// An export runs with the session's Smooth Motion, whether the preview runs
// or not: the copy it draws its frames in keeps the box.
TEST_F(PreviewSessionTest, ExportCopiesKeepSmoothMotion) {
    for (const bool running : {false, true}) {
        for (const bool smooth : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "running " << running << ", smooth " << smooth);
            session.Controls().SetBoxChecked(BoxId::cbSmooth, smooth);
            if (running) session.Start();
            EXPECT_EQ(PreviewSession(session, 1).Controls().BoxChecked(BoxId::cbSmooth), smooth);
            EXPECT_EQ(AnimationFrames::Of(session)->Controls().BoxChecked(BoxId::cbSmooth), smooth);
            EXPECT_EQ(session.Controls().BoxChecked(BoxId::cbSmooth), smooth);
        }
    }
}

// An export of a running preview starts at the preview's first frame, with
// its interval, whatever the fields say now.
TEST_F(PreviewSessionTest, ExportFramesOfARunningPreviewStartAtItsFirstFrame) {
    session.Controls().SetFieldText(FieldId::fxInterval, "20");
    session.Start();
    FastDIB first;
    session.Tick();
    first.CopyFrom(session.WorkingFrame());
    session.Tick();
    session.Controls().SetFieldText(FieldId::fxInterval, "999");
    const auto frames = AnimationFrames::Of(session);
    EXPECT_EQ(frames->Interval(), 20);
    frames->Rewind();
    EXPECT_TRUE(SameFrame(frames->NextFrame(), first));

    session.Stop();
    const auto pressedNow = AnimationFrames::Of(session);
    EXPECT_EQ(pressedNow->Interval(), 999);
}

// Every mask change is one step of Undo, whoever makes it; a stroke is one
// step from its start to its end, and a change that changes nothing is none.
TEST_F(PreviewSessionTest, EveryMaskChangeIsOneUndoableStep) {
    const GreyPicture none;
    EXPECT_FALSE(session.CanUndoMask());
    session.ClearMask();
    const GreyPicture still(64, 48, 0);
    EXPECT_EQ(session.Mask(), still);
    session.ClearMask();  // the same mask: no step
    session.InvertMask();
    EXPECT_EQ(session.Mask(), GreyPicture(64, 48, 255));
    session.BeginMaskStroke(10, 10, false, MaskBrush{4, 0});
    EXPECT_EQ(session.Mask().At(10, 10), 0);  // the next frame sees it at once
    session.ContinueMaskStroke(30, 10);
    session.ContinueMaskStroke(30, 30);
    session.EndMaskStroke();
    const GreyPicture painted = session.Mask();
    EXPECT_EQ(painted.At(10, 30), 0);
    EXPECT_EQ(painted.At(30, 30), 0);
    session.SetMask(GreyPicture(8, 8, 7));
    session.FillMoving();
    EXPECT_EQ(session.Mask(), none);
    EXPECT_EQ(maskChanges, 8);  // Clear, Invert, the stroke's four, SetMask, Fill

    const std::vector<GreyPicture> back = {GreyPicture(8, 8, 7), painted, GreyPicture(64, 48, 255), still, none};
    for (const GreyPicture& expected : back) {
        ASSERT_TRUE(session.UndoMask());
        EXPECT_EQ(session.Mask(), expected);
    }
    EXPECT_FALSE(session.UndoMask());
    EXPECT_EQ(session.Mask(), none);
    ASSERT_TRUE(session.RedoMask());
    ASSERT_TRUE(session.RedoMask());
    EXPECT_EQ(session.Mask(), GreyPicture(64, 48, 255));
    // A new change drops what could be redone.
    session.InvertMask();
    EXPECT_FALSE(session.CanRedoMask());
    EXPECT_EQ(session.Mask(), still);
    // An undo in the middle of a stroke ends the stroke first: it takes back the whole stroke.
    session.BeginMaskStroke(5, 5, true, MaskBrush{3, 0});
    EXPECT_EQ(session.Mask().At(5, 5), 255);
    ASSERT_TRUE(session.UndoMask());
    EXPECT_EQ(session.Mask(), still);
    EXPECT_FALSE(session.Stroking());
}

// Undo keeps a bounded history: the oldest changes go first, the last one stays.
TEST(MaskHistory, KeepsTheLastStepsWithinItsBounds) {
    MaskHistory history;
    GreyPicture current;
    for (int i = 0; i < 40; ++i) history.Changed(GreyPicture(1, 1, static_cast<std::uint8_t>(i)));
    int undone = 0;
    while (history.Undo(current)) ++undone;
    EXPECT_EQ(undone, static_cast<int>(MaskHistory::kSteps));
    EXPECT_EQ(current, GreyPicture(1, 1, 10));
}

// Pictures, Reset, Swap and the running state are told to the view, whoever
// changed them; Reset stops a running preview.
TEST_F(PreviewSessionTest, PicturesAndTheRunningStateAreToldToTheView) {
    session.ViewerPictureArrived(Picture(20, 10, 3));
    session.BufferPictureArrived(Picture(7, 5, 4));
    EXPECT_EQ(pictures, (std::vector<PictureId>{PictureId::Viewer, PictureId::Buffer}));
    session.SwapPictures();
    EXPECT_TRUE(SameFrame(session.ViewerPicture(), Picture(7, 5, 4)));
    EXPECT_TRUE(SameFrame(session.BufferFrame(), Picture(20, 10, 3)));
    pictures.clear();
    session.Start();
    session.Start();  // a restart is no change of the running state
    session.ResetImage();
    session.Stop();   // stopped already: nothing
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(pictures, (std::vector<PictureId>{PictureId::Viewer}));
    EXPECT_FALSE(session.Running());
}

class SessionSettingsTest : public PreviewSessionTest {
protected:
    std::string File(const std::string& name) const { return (dir / name).string(); }
    // Named after the process and the test: tests run side by side in
    // processes of their own, whose objects may sit at the same addresses.
    ScratchFolder dir{"session-settings"};
};

// One verb loads settings with their mask, for the window and the renderer
// alike: what cannot be read is told, the rest loaded; a settings file that
// cannot be read at all changes nothing; Undo brings back controls and mask.
TEST_F(SessionSettingsTest, LoadingTellsWhatItCouldNotTakeAndCanBeUndone) {
    const GreyPicture ramp = [] {
        GreyPicture m(64, 48, 0);
        for (int x = 0; x < 64; ++x) m.Set(3, x, static_cast<std::uint8_t>(x * 4));
        return m;
    }();
    session.SetMask(ramp);
    session.Controls().SetFieldText(FieldId::fxSwzF, "23");
    session.SaveSettings(File("with.onx"));
    EXPECT_FALSE(session.Unsaved());
    EXPECT_EQ(unsaved.back(), false);

    session.FillMoving();
    session.Controls().SetFieldText(FieldId::fxSwzF, "0");
    EXPECT_TRUE(session.Unsaved());
    SettingsLoad load = session.LoadSettings(File("with.onx"), ReadSettingsLines(File("with.onx")));
    EXPECT_TRUE(load.problems.empty());
    EXPECT_FALSE(load.maskProblem);
    EXPECT_EQ(session.Controls().FieldText(FieldId::fxSwzF), "23");
    EXPECT_EQ(session.Mask(), ramp);
    EXPECT_FALSE(session.Unsaved());
    // The loaded mask is one step of the mask's Undo.
    ASSERT_TRUE(session.UndoMask());
    EXPECT_TRUE(session.Mask().Empty());
    ASSERT_TRUE(session.RedoMask());

    // A mask that cannot be read: told, the mask as it was, the rest loaded.
    std::ofstream(File("with.mask.png"), std::ios::binary) << "not a PNG file";
    session.Controls().SetFieldText(FieldId::fxSwzF, "5");
    session.InvertMask();
    const GreyPicture inverted = session.Mask();
    load = session.LoadSettings(File("with.onx"), ReadSettingsLines(File("with.onx")));
    ASSERT_TRUE(load.maskProblem);
    EXPECT_NE(load.maskProblem->find("with.mask.png"), std::string::npos) << *load.maskProblem;
    EXPECT_EQ(session.Mask(), inverted);
    EXPECT_EQ(session.Controls().FieldText(FieldId::fxSwzF), "23");
    EXPECT_TRUE(session.Unsaved());  // the mask is not the file's
    // Told to pass the mask over (a mask given instead), it reads nothing of it.
    load = session.LoadSettings(File("with.onx"), ReadSettingsLines(File("with.onx")),
                                PreviewSession::MaskLine::Ignore);
    EXPECT_FALSE(load.maskProblem);
    EXPECT_EQ(session.Mask(), inverted);

    // Undo Load Settings: the controls and the mask as before the last load.
    ASSERT_TRUE(session.CanUndoLoadSettings());
    session.Controls().SetFieldText(FieldId::fxSwzF, "9");
    session.UndoLoadSettings();
    EXPECT_FALSE(session.CanUndoLoadSettings());
    EXPECT_EQ(session.Controls().FieldText(FieldId::fxSwzF), "23");
    EXPECT_EQ(session.Mask(), inverted);

    // A file that is not there: an error, and nothing changed.
    session.Controls().SetFieldText(FieldId::fxSwzF, "11");
    EXPECT_ANY_THROW(session.LoadSettings(File("gone.onx"), ReadSettingsLines(File("gone.onx"))));
    EXPECT_EQ(session.Controls().FieldText(FieldId::fxSwzF), "11");
    EXPECT_EQ(session.Mask(), inverted);
}

// Unsaved changes: the settings, the mask or a picture; labels drawn by
// frames are none, and the view hears only when the answer changes.
TEST_F(SessionSettingsTest, UnsavedChangesAreToldOnce) {
    EXPECT_FALSE(session.Unsaved());
    session.Controls().SetBoxChecked(BoxId::cbSwizzle, true);
    session.Controls().SetBoxChecked(BoxId::cbUpDown, true);
    EXPECT_EQ(unsaved, (std::vector<bool>{true}));
    session.Start();  // clamps fields to the picture
    session.Stop();
    session.SaveSettings(File("s.onx"));
    EXPECT_EQ(unsaved, (std::vector<bool>{true, false}));
    session.Start();
    session.Tick();  // labels only: the fields are within the picture now
    session.Stop();
    EXPECT_EQ(unsaved, (std::vector<bool>{true, false}));
    session.ClearMask();
    EXPECT_EQ(unsaved, (std::vector<bool>{true, false, true}));
    session.SaveSettings(File("s.onx"));
    session.BufferPictureArrived(Picture(5, 5, 1));
    // A picture is not saved with the settings: it stays unsaved.
    session.SaveSettings(File("s.onx"));
    EXPECT_TRUE(session.Unsaved());
    EXPECT_EQ(unsaved, (std::vector<bool>{true, false, true, false, true}));
}

}  // namespace
}  // namespace ondulix::testing
