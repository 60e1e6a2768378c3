// The animation engine: the pictures in memory, the parameter sweeps, the
// effect order and one frame. It reads and writes the controls only through a
// ControlPanel, so the window and the command-line renderer share it whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/engine/control_panel.h"
#include "app/engine/controls.h"
#include "app/engine/effect_routines.h"
#include "app/engine/int_text.h"
#include "app/engine/sweeps.h"
#include "effects/effects.h"
#include "effects/mask_blend.h"
#include "effects/row_workers.h"
#include "image/fast_dib.h"
#include "image/grey_picture.h"

namespace ondulix {

// An error that names the field to correct, so that the window can point at it.
struct PointsAtField {
    explicit PointsAtField(FieldId field) : field(field) {}
    virtual ~PointsAtField() = default;
    FieldId field;
};

// A field whose text is not a whole number, with the field it came from. The
// message is ConversionError's.
class FieldConversionError : public ConversionError, public PointsAtField {
public:
    FieldConversionError(FieldId field, const std::string& text) : ConversionError(text), PointsAtField(field) {}
};

// An effect routine's EffectError, with the field whose value made it fail
// where the tables tell (a peaks count or a zero-skipping value), else the
// effect's own field of kRoutines. The message is the routine's.
class FieldEffectError : public EffectError, public PointsAtField {
public:
    FieldEffectError(const EffectError& error, FieldId field) : EffectError(error), PointsAtField(field) {}
};

// A picture of the frames' state that copies itself whole when the state is
// copied (an export's copy of a session); moved, it moves as a FastDIB does.
class CopiedDIB : public FastDIB {
public:
    CopiedDIB() = default;
    CopiedDIB(const CopiedDIB& other) : FastDIB() { CopyFrom(other); }
    CopiedDIB& operator=(const CopiedDIB& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    CopiedDIB(CopiedDIB&&) noexcept = default;
    CopiedDIB& operator=(CopiedDIB&&) noexcept = default;
    CopiedDIB& operator=(FastDIB&& picture) noexcept {
        FastDIB::operator=(std::move(picture));
        return *this;
    }
};

// The effect order as it starts: effect e at position e.
constexpr std::array<std::int32_t, kEffectCount + 1> StartOrder() {
    std::array<std::int32_t, kEffectCount + 1> start{};
    for (int e = 1; e <= kEffectCount; ++e) start[static_cast<std::size_t>(e)] = e;
    return start;
}

// Everything a frame is made from, in one struct that copies whole: a field
// added here goes into every copy of a session (an export's) by itself.
struct FrameState {
    // dibView is the working frame, dibSource the base frame every frame
    // starts from (always the same size), dibBuffer the Buffer picture (the
    // Water/Buffer map).
    CopiedDIB dibView, dibSource, dibBuffer;
    // The motion mask: after the effects, every frame is blended back towards
    // the base frame by it (fx::BlendMasked), resampled to the frame's size
    // when it has another. Empty: the whole picture moves.
    GreyPicture mask;

    SweepState sweep;
    // order[e] is the position (1..7) of effect e; order[0] is unused. The
    // order starts as 1..7 and changes only through SpinChanged.
    std::array<std::int32_t, kEffectCount + 1> order = StartOrder();
};

class Engine : public FrameState {
public:
    // The routines split their rows over `threads` threads (the calling one
    // among them); the frames are the same for any count.
    explicit Engine(ControlPanel& panel, int threads = DefaultThreadCount());
    void SetThreads(int threads);
    int Threads() const { return workers_->Threads(); }

    // The 24-bit pictures as they last arrived (or, for the Viewer, as last
    // reset). No frame reads them, so they are not part of FrameState: a copy
    // made to draw frames would only double its memory with them.
    FastDIB bmpView, bmpBuffer;

    // The frames' state, copied whole (a session's copy for an export).
    FrameState& State() { return *this; }
    const FrameState& State() const { return *this; }

    // Start-up: both pictures arrive.
    void Start(FastDIB viewPicture, FastDIB bufferPicture);

    // A picture arrives in the Viewer: bmpView, dibView and dibSource take it.
    void ViewerPictureArrived(FastDIB picture);
    // A picture arrives in the Buffer: bmpBuffer and dibBuffer take it.
    void BufferPictureArrived(FastDIB picture);

    // "Preview" without its timer: the working frame becomes the base frame,
    // the interval is read and handed to setInterval, and every ticked effect's
    // sweep is set up. Throws ConversionError at the first bad field, leaving
    // done what was done.
    void Preview(const std::function<void(std::int32_t)>& setInterval);

    // One frame: the base frame is copied over the working frame, every
    // ticked effect runs on it in the chosen order, and the mask holds still
    // what it holds. An effect's EffectError ends the frame there as a
    // FieldEffectError, and failedEffect names the effect.
    void Frame();
    std::optional<Effect> failedEffect;

    // "Reset Image" without its timer and window: bmpView takes the base frame
    // and the working frame returns to it.
    void ResetImage();
    // "< Swap Picture >" without its window: Viewer and Buffer change places,
    // the Viewer taking the old Buffer picture as working and base frame, the
    // Buffer taking the old working frame.
    void SwapPictures();

    // The change handler of effect k's order spin edit (se1Change .. se7Change).
    void SpinChanged(int k);

    // Moves every ticked effect's sweep one frame on without drawing: what the
    // drivers do after their effect has run.
    void AdvanceSweeps();
    // The number of frames after which every ticked sweep is back where it is
    // now, so that the frames repeat; nothing when that takes more than limit
    // frames. The sweeps are left as they were (the value labels are not).
    std::optional<std::int64_t> SweepPeriod(std::int64_t limit);

private:
    void SetUpSweeps();
    void SetUpSweep(Effect effect);
    void RunEffects();
    void SwapOrder(int k, int oldPosition, int newPosition);

    // One effect's part of a frame: nothing when it is not ticked; else the
    // values shown before drawing, its routine (kRoutines) or, given a chain,
    // its positions added to the chain, and the advance.
    void Drive(Effect effect, const EffectCall& call, fx::DisplacementChain* chain);
    // The field an error of the effect's routine points at.
    FieldId FieldBehindError(Effect effect) const;
    // Bounces and steps the effect's parameters and shows the values that
    // follow the advance.
    void Advance(Effect effect);
    void Bounce(const ParamSpec& p);
    void ShowValues(Effect effect, Shown when);

    // The field's whole number; throws FieldConversionError for a text that is none.
    std::int32_t ReadField(FieldId field) const;
    void ClampToPicture(FieldId field);
    // The Water/Buffer map at the frame's size: the Buffer picture itself when
    // it has that size, otherwise its resample, made again only when the
    // picture or the frame size has changed since the last one. Throws the
    // resample's EffectError (a Buffer one pixel wide or high).
    const FastDIB& BufferMap();
    // The mask at the frame's size, made again only when the mask or the
    // frame size has changed since the last one.
    const fx::FrameMask& MaskAtFrameSize();

    bool Ticked(BoxId box) const { return panel_.BoxChecked(box); }
    bool Ticked(Effect effect) const { return Ticked(Info(effect).box); }

    ControlPanel& panel_;
    std::unique_ptr<RowWorkers> workers_;
    // The routines' frame-sized buffer, kept from frame to frame (see
    // effects.h): dibView and it change places as the routines run.
    FastDIB spare_;
    // The last resampled Buffer map and the Buffer picture it was made from.
    FastDIB bufferMap_, bufferMapSource_;
    bool bufferMapValid_ = false;
    // The last mask at a frame's size and the version of the mask it was made
    // from (GreyPicture::Version).
    fx::FrameMask frameMask_;
    std::uint64_t frameMaskVersion_ = 0;
    bool frameMaskValid_ = false;
};

}  // namespace ondulix
