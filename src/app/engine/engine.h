// The animation engine: the pictures in memory, the parameter sweeps, the
// effect order and one frame. It reads and writes the controls only through a
// ControlPanel, so the window and the command-line renderer share it whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/engine/control_panel.h"
#include "app/engine/controls.h"
#include "image/fast_dib.h"

namespace ondulix {

// The sweep state of the seven effects. Each swept parameter has a current
// value (Cur), a signed step (Step) and a flag that is true when its From is
// not above its To (Asc); the sine effects add their peaks (Pks). All zero or
// false until a preview sets them up.
struct SweepState {
    std::int32_t bothUDPks = 0, bothLRPks = 0;
    std::int32_t bothUDCur = 0, bothLRCur = 0;
    std::int32_t bothUDStep = 0, bothLRStep = 0;
    bool bothUDAsc = false, bothLRAsc = false;
    std::int32_t udPks = 0, udCur = 0, udStep = 0;
    bool udAsc = false;
    std::int32_t lrPks = 0, lrCur = 0, lrStep = 0;
    bool lrAsc = false;
    std::int32_t ampCur = 0, wvlCur = 0, phsCur = 0;
    std::int32_t ampStep = 0, wvlStep = 0, phsStep = 0;
    bool ampAsc = false, wvlAsc = false, phsAsc = false;
    std::int32_t selfUDCur = 0, selfLRCur = 0;
    std::int32_t selfUDStep = 0, selfLRStep = 0;
    bool selfUDAsc = false, selfLRAsc = false;
    std::int32_t bfrUDCur = 0, bfrLRCur = 0;
    std::int32_t bfrUDStep = 0, bfrLRStep = 0;
    bool bfrUDAsc = false, bfrLRAsc = false;
    std::int32_t swzCur = 0, swzStep = 0;
    bool swzAsc = false;

    friend bool operator==(const SweepState&, const SweepState&) = default;
};

class Engine {
public:
    explicit Engine(ControlPanel& panel);

    // Pictures. dibView is the working frame, dibSource the base frame every
    // frame starts from (always the same size), dibBuffer the Buffer picture
    // (the Water/Buffer map); bmpView and bmpBuffer the 24-bit pictures as they
    // last arrived (or, for the Viewer, as last reset).
    FastDIB dibView, dibSource, dibBuffer;
    FastDIB bmpView, bmpBuffer;

    SweepState sweep;
    // order[e] is the position (1..7) of effect e; order[0] is unused.
    std::array<std::int32_t, kEffectCount + 1> order{};

    // Start-up: both pictures arrive and the order is 1..7.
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
    void SetUpSweeps();

    // One frame: the base frame is copied over the working frame and every
    // ticked effect runs on it in the chosen order. An effect's EffectError
    // ends the frame there.
    void Frame();
    void RunEffects();

    // "Reset Image" without its timer and window: bmpView takes the base frame
    // and the working frame returns to it.
    void ResetImage();
    // "< Swap Picture >" without its window: Viewer and Buffer change places,
    // the Viewer taking the old Buffer picture as working and base frame, the
    // Buffer taking the old working frame.
    void SwapPictures();

    // The change handler of effect k's order spin edit (se1Change .. se7Change).
    void SpinChanged(int k);
    void SwapOrder(int k, int oldPosition, int newPosition);

    // The drivers, called by RunEffects in order.
    void DoSineBoth();
    void DoSineUpDown();
    void DoSineLeftRight();
    void DoWaves();
    void DoWaterSelf();
    void DoWaterBuffer();
    void DoSwizzle();

    std::int32_t ReadField(FieldId field) const;

    // Moves every ticked effect's sweep one frame on without drawing: what the
    // drivers do after their effect has run.
    void AdvanceSweeps();
    // The number of frames after which every ticked sweep is back where it is
    // now, so that the frames repeat; nothing when that takes more than limit
    // frames. The sweeps are left as they were (the value labels are not).
    std::optional<std::int64_t> SweepPeriod(std::int64_t limit);

private:
    // One swept parameter: its state in `sweep` and the fields that drive it.
    struct Param {
        std::int32_t& cur;
        std::int32_t& step;
        bool& asc;
        FieldId from, to, increment;
    };

    Param BothUD();
    Param BothLR();
    Param UD();
    Param LR();
    Param Amp();
    Param Wvl();
    Param Phs();
    Param SelfUD();
    Param SelfLR();
    Param BfrUD();
    Param BfrLR();
    Param Swz();

    void AdvanceSineBoth();
    void AdvanceSineUpDown();
    void AdvanceSineLeftRight();
    void AdvanceWaves();
    void AdvanceWaterSelf();
    void AdvanceWaterBuffer();
    void AdvanceSwizzle();

    template <std::size_t N>
    void AdvanceParams(std::array<Param, N> params);
    template <std::size_t N>
    void SetUpParams(const std::array<Param, N>& params, const std::array<FieldId, N>& incrementReadOrder,
                     const std::function<void()>& readPeaks);
    void ClampToPicture(FieldId field);
    void Bounce(Param& p);
    void ShowValue(LabelId label, std::int32_t value);
    bool Ticked(BoxId box) const { return panel_.BoxChecked(box); }

    ControlPanel& panel_;
};

}  // namespace ondulix
