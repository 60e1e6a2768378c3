// The preview's worker: frames made on its own thread from a copy of the
// session, handed back to a session that only takes them in, must be the
// frames, labels and sweeps the session draws by itself; edits sent while it
// runs reach the next frame; an error stops it with the field it points at;
// a tick while it is busy is skipped.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/engine/preview_session.h"
#include "app/engine/preview_worker.h"
#include "frames.h"

namespace ondulix::testing {
namespace {

// A session as a window holds it (its frames come from the worker) beside one
// that draws the same preview by itself, tick by tick.
class PreviewWorkerTest : public ::testing::Test {
protected:
    PreviewWorkerTest() {
        for (PreviewSession* s : {&shown, &alone}) {
            s->SetPictures(Picture(61, 43, 1), Picture(20, 30, 2));
            s->Controls().SetBoxChecked(BoxId::cbWaves, true);
            s->Controls().SetBoxChecked(BoxId::cbSwizzle, true);
        }
        shown.SetEditSink([this](PreviewSession::Edits edits) { worker.Send(std::move(edits)); });
    }

    void Start() {
        shown.Start();
        alone.Start();
        worker.Run(std::make_unique<PreviewSession>(shown, 2));
    }

    // One tick through the worker, taken in by `shown`.
    PreviewWorker::Frame Next() {
        EXPECT_TRUE(worker.Tick(spare));
        worker.WaitUntilIdle();
        std::optional<PreviewWorker::Frame> frame = worker.Take();
        EXPECT_TRUE(frame.has_value());
        if (frame && !frame->error) {
            EXPECT_TRUE(shown.FrameArrived(frame->picture, frame->made));
            spare = std::move(frame->picture);
        }
        return frame ? std::move(*frame) : PreviewWorker::Frame();
    }

    void ExpectSame(int frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        EXPECT_TRUE(SameFrame(shown.WorkingFrame(), alone.WorkingFrame()));
        EXPECT_EQ(shown.Sweep(), alone.Sweep());
        EXPECT_EQ(shown.FramesDrawn(), alone.FramesDrawn());
        for (int i = 0; i < kParamCount; ++i) {
            const auto label = static_cast<ParamId>(i);
            EXPECT_EQ(shown.Controls().ValueLabel(label), alone.Controls().ValueLabel(label)) << i;
        }
    }

    PreviewSession shown{1}, alone{1};
    PreviewWorker worker;
    FastDIB spare;
};

// Edits made between two frames (Smooth Motion, the order, Reflective, a
// field, the mask, a Buffer picture) take effect on the next frame, as they
// do in the session that draws alone.
TEST_F(PreviewWorkerTest, FramesAndLabelsAreTheSessionsOwnWithEditsOnTheNextFrame) {
    Start();
    const std::vector<std::function<void(PreviewSession&)>> edits = {
        [](PreviewSession&) {},
        [](PreviewSession& s) { s.Controls().SetBoxChecked(BoxId::cbSmooth, true); },
        [](PreviewSession& s) { s.Controls().SetSpinText(7, "1"); },
        [](PreviewSession& s) { s.Controls().SetBoxChecked(BoxId::cbReflect, true); },
        [](PreviewSession& s) { s.Controls().SetFieldText(FieldId::fxSwzT, "3"); },
        [](PreviewSession& s) { s.SetMask(GreyPicture(61, 43, 100)); },
        [](PreviewSession& s) { s.BeginMaskStroke(20, 20, false, MaskBrush{6, 0}); },
        [](PreviewSession& s) { s.EndMaskStroke(); },
        [](PreviewSession& s) { s.BufferPictureArrived(Picture(33, 12, 9)); },
        [](PreviewSession& s) { s.Controls().SetBoxChecked(BoxId::cbSmooth, false); },
    };
    int frame = 0;
    for (const auto& edit : edits) {
        edit(shown);
        edit(alone);
        for (int i = 0; i < 2; ++i) {
            ASSERT_FALSE(Next().error);
            alone.Tick();
            ExpectSame(++frame);
        }
    }
    EXPECT_EQ(shown.Order(), alone.Order());
}

// A frame made from a Viewer picture that has since been replaced is not
// shown (its sweeps and labels count); the next is of the new picture.
TEST_F(PreviewWorkerTest, AFrameOfAReplacedViewerPictureIsNotShown) {
    Start();
    ASSERT_TRUE(worker.Tick(spare));
    worker.WaitUntilIdle();
    std::optional<PreviewWorker::Frame> old = worker.Take();
    ASSERT_TRUE(old && !old->error);
    shown.ViewerPictureArrived(Picture(50, 40, 5));
    EXPECT_FALSE(shown.FrameArrived(old->picture, old->made));
    EXPECT_TRUE(SameFrame(shown.WorkingFrame(), Picture(50, 40, 5)));
    EXPECT_EQ(shown.FramesDrawn(), 1);
    ASSERT_FALSE(Next().error);
    EXPECT_EQ(shown.WorkingFrame().Width(), 50);
    EXPECT_FALSE(SameFrame(shown.WorkingFrame(), Picture(50, 40, 5)));
}

// An effect error comes back with its type (the field it points at) and the
// worker makes no more frames until it runs again.
TEST_F(PreviewWorkerTest, AnErrorStopsItWithTheField) {
    for (PreviewSession* s : {&shown, &alone}) {
        s->Controls().SetFieldText(FieldId::fxWvlF, "0");
        s->Controls().SetFieldText(FieldId::fxWvlT, "0");
    }
    Start();
    const std::optional<std::int32_t> labelBefore = shown.Controls().ValueLabel(ParamId::Wvl);
    PreviewWorker::Frame frame = Next();
    ASSERT_TRUE(frame.error);
    EXPECT_THROW(alone.Tick(), FieldEffectError);
    try {
        std::rethrow_exception(frame.error);
    } catch (const FieldEffectError& e) {
        EXPECT_EQ(e.field, FieldId::fxWvlF);
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    EXPECT_EQ(shown.Controls().ValueLabel(ParamId::Wvl), labelBefore);
    EXPECT_FALSE(worker.Tick(spare));
    // Run again, with a field that works: frames come again.
    shown.Controls().SetFieldText(FieldId::fxWvlF, "20");
    shown.Start();
    worker.Run(std::make_unique<PreviewSession>(shown, 1));
    EXPECT_FALSE(Next().error);
}

// One frame at a time: a tick while a frame is made, or waits to be taken,
// asks for nothing and leaves the spare picture with the caller.
TEST_F(PreviewWorkerTest, BusyTicksAreSkippedNotQueued) {
    EXPECT_FALSE(worker.Tick(spare));  // nothing runs
    Start();
    ASSERT_FALSE(Next().error);
    ASSERT_GT(spare.Width(), 0);
    ASSERT_TRUE(worker.Tick(spare));
    EXPECT_EQ(spare.Width(), 0);  // taken with the tick
    FastDIB mine(8, 8);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(worker.Tick(mine));
    EXPECT_EQ(mine.Width(), 8);
    worker.WaitUntilIdle();
    EXPECT_FALSE(worker.Tick(mine));  // the frame waits to be taken
    ASSERT_TRUE(worker.Take());
    EXPECT_FALSE(worker.Take());  // once
    EXPECT_TRUE(worker.Tick(mine));
    worker.WaitUntilIdle();
    ASSERT_TRUE(worker.Take());
    // Halted, a frame asked for before is dropped, and no tick is taken.
    EXPECT_TRUE(worker.Tick(spare));
    worker.Halt();
    worker.WaitUntilIdle();
    EXPECT_FALSE(worker.Take());
    EXPECT_FALSE(worker.Tick(spare));
}

}  // namespace
}  // namespace ondulix::testing
