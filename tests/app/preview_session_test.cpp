// The preview session: what it reports to a view, and the copies exports run on.
#include <gtest/gtest.h>

#include <vector>

#include "app/engine/animation_frames.h"
#include "app/engine/preview_session.h"
#include "frames.h"

namespace ondulix::testing {
namespace {

class PreviewSessionTest : public ::testing::Test {
protected:
    PreviewSessionTest() {
        session.engine().Start(Picture(64, 48, 1), Picture(32, 32, 2));
        PreviewSession::Observer observer;
        observer.fieldChanged = [this](FieldId f) { fields.push_back(f); };
        observer.boxChanged = [this](BoxId b) { boxes.push_back(b); };
        observer.spinChanged = [this](int e) { spins.push_back(e); };
        observer.labelChanged = [this](ParamId p) { labels.push_back(p); };
        session.SetObserver(observer);
    }

    PreviewSession session{1};
    std::vector<FieldId> fields;
    std::vector<BoxId> boxes;
    std::vector<int> spins;
    std::vector<ParamId> labels;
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
    EXPECT_EQ(session.engine().order[1], 3);
    EXPECT_EQ(session.engine().order[3], 1);
    EXPECT_EQ(spins, (std::vector<int>{3, 1}));  // the swapped one first, from inside the change
    EXPECT_EQ(session.Controls().SpinValue(3), 1);

    session.Controls().SetSpinText(2, "");  // an emptied text keeps the value and is told
    EXPECT_EQ(spins.back(), 2);
    EXPECT_EQ(session.engine().order[2], 2);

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
    EXPECT_EQ(session.SetUp(), session.engine().sweep);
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
    EXPECT_EQ(copy.engine().order, session.engine().order);
    for (int i = 0; i < 3; ++i) {
        session.Tick();
        copy.Tick();
        EXPECT_TRUE(SameFrame(copy.engine().dibView, session.engine().dibView)) << i;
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
    first.CopyFrom(session.engine().dibView);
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

}  // namespace
}  // namespace ondulix::testing
