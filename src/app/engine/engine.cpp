#include "app/engine/engine.h"

#include <cstdlib>
#include <utility>

#include "app/engine/int_text.h"
#include "effects/effects.h"

namespace ondulix {
namespace {

// 32-bit sweep arithmetic wraps as two's complement: a From of 2147483647 with
// a positive step runs on to -2147483648 instead of being undefined.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int32_t Plus(std::int32_t a, std::int32_t b) { return Wrap(static_cast<std::int64_t>(a) + b); }
std::int32_t Negate(std::int32_t a) { return Wrap(-static_cast<std::int64_t>(a)); }
std::int32_t Abs(std::int32_t a) { return a < 0 ? Negate(a) : a; }

}  // namespace

Engine::Engine(ControlPanel& panel) : panel_(panel) {
    for (int e = 1; e <= kEffectCount; ++e) order[static_cast<std::size_t>(e)] = e;
}

void Engine::Start(FastDIB viewPicture, FastDIB bufferPicture) {
    ViewerPictureArrived(std::move(viewPicture));
    BufferPictureArrived(std::move(bufferPicture));
    for (int e = 1; e <= kEffectCount; ++e) order[static_cast<std::size_t>(e)] = e;
}

void Engine::ViewerPictureArrived(FastDIB picture) {
    // Size all three before taking the picture, so that a failed allocation
    // leaves the Viewer as it was.
    FastDIB view, source;
    view.CopyFrom(picture);
    source.CopyFrom(picture);
    bmpView = std::move(picture);
    dibView = std::move(view);
    dibSource = std::move(source);
}

void Engine::BufferPictureArrived(FastDIB picture) {
    FastDIB buffer;
    buffer.CopyFrom(picture);
    bmpBuffer = std::move(picture);
    dibBuffer = std::move(buffer);
}

std::int32_t Engine::ReadField(FieldId field) const { return ReadInteger(panel_.FieldText(field)); }

void Engine::Preview(const std::function<void(std::int32_t)>& setInterval) {
    dibView.DrawTo(dibSource.Surface(), 0, 0);
    setInterval(ReadField(FieldId::fxInterval));
    SetUpSweeps();
}

Engine::Param Engine::BothUD() {
    return {sweep.bothUDCur, sweep.bothUDStep, sweep.bothUDAsc, FieldId::fxBothUDF, FieldId::fxBothUDT, FieldId::fxBothUDInc};
}
Engine::Param Engine::BothLR() {
    return {sweep.bothLRCur, sweep.bothLRStep, sweep.bothLRAsc, FieldId::fxBothLRF, FieldId::fxBothLRT, FieldId::fxBothLRInc};
}
Engine::Param Engine::UD() { return {sweep.udCur, sweep.udStep, sweep.udAsc, FieldId::fxUDF, FieldId::fxUDT, FieldId::fxUDInc}; }
Engine::Param Engine::LR() { return {sweep.lrCur, sweep.lrStep, sweep.lrAsc, FieldId::fxLRF, FieldId::fxLRT, FieldId::fxLRInc}; }
Engine::Param Engine::Amp() { return {sweep.ampCur, sweep.ampStep, sweep.ampAsc, FieldId::fxAmpF, FieldId::fxAmpT, FieldId::fxAInc}; }
Engine::Param Engine::Wvl() { return {sweep.wvlCur, sweep.wvlStep, sweep.wvlAsc, FieldId::fxWvlF, FieldId::fxWvlT, FieldId::fxWInc}; }
Engine::Param Engine::Phs() { return {sweep.phsCur, sweep.phsStep, sweep.phsAsc, FieldId::fxPhsF, FieldId::fxPhsT, FieldId::fxPInc}; }
Engine::Param Engine::SelfUD() {
    return {sweep.selfUDCur, sweep.selfUDStep, sweep.selfUDAsc, FieldId::fxSelfUDF, FieldId::fxSelfUDT, FieldId::fxSelfUDInc};
}
Engine::Param Engine::SelfLR() {
    return {sweep.selfLRCur, sweep.selfLRStep, sweep.selfLRAsc, FieldId::fxSelfLRF, FieldId::fxSelfLRT, FieldId::fxSelfLRInc};
}
Engine::Param Engine::BfrUD() {
    return {sweep.bfrUDCur, sweep.bfrUDStep, sweep.bfrUDAsc, FieldId::fxBfrUDF, FieldId::fxBfrUDT, FieldId::fxBfrUDInc};
}
Engine::Param Engine::BfrLR() {
    return {sweep.bfrLRCur, sweep.bfrLRStep, sweep.bfrLRAsc, FieldId::fxBfrLRF, FieldId::fxBfrLRT, FieldId::fxBfrLRinc};
}
Engine::Param Engine::Swz() { return {sweep.swzCur, sweep.swzStep, sweep.swzAsc, FieldId::fxSwzF, FieldId::fxSwzT, FieldId::fxSwzInc}; }

// Sets up the swept parameters of one effect. The five steps of each
// parameter (step := |Increment|, ascending := true; no step when From = To;
// a negative step when From > To; clamp From and To to the picture; start at
// From) run step by step across the parameters, with the fields read in the
// effect's own order, so that a bad field stops the set-up at the same point
// whatever was read before it.
template <std::size_t N>
void Engine::SetUpParams(const std::array<Param, N>& params, const std::array<FieldId, N>& incrementReadOrder,
                         const std::function<void()>& readPeaks) {
    for (FieldId increment : incrementReadOrder) {
        for (const Param& p : params) {
            if (p.increment != increment) continue;
            p.step = Abs(ReadField(increment));
            p.asc = true;
        }
    }
    if (readPeaks) readPeaks();
    std::array<std::pair<std::int32_t, std::int32_t>, N> fromTo{};
    for (std::size_t i = 0; i < N; ++i) {
        fromTo[i].first = ReadField(params[i].from);
        fromTo[i].second = ReadField(params[i].to);
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (fromTo[i].first == fromTo[i].second) params[i].step = 0;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (fromTo[i].first > fromTo[i].second) {
            params[i].step = Negate(params[i].step);
            params[i].asc = false;
        }
    }
    for (const Param& p : params) {
        ClampToPicture(p.from);
        ClampToPicture(p.to);
    }
    for (const Param& p : params) p.cur = ReadField(p.from);
}

// A From or To field whose value lies beyond the picture's height or width is
// rewritten as that bound, keeping its sign; the routines would clamp it anyway,
// and the sweep then turns at the picture's edge.
void Engine::ClampToPicture(FieldId field) {
    const Bound bound = Info(field).bound;
    if (bound == Bound::None) return;
    const std::int64_t limit = bound == Bound::Height ? dibView.Height() : dibView.Width();
    const std::int64_t v = ReadField(field);
    if (std::llabs(v) > limit) panel_.SetFieldText(field, IntegerText(v < 0 ? -limit : limit));
}

void Engine::SetUpSweeps() {
    if (Ticked(BoxId::cbBoth)) {
        SetUpParams<2>({BothUD(), BothLR()}, {FieldId::fxBothUDInc, FieldId::fxBothLRInc}, [this] {
            sweep.bothUDPks = ReadField(FieldId::fxBothUpDown);
            sweep.bothLRPks = ReadField(FieldId::fxBothLeftRight);
        });
    }
    if (Ticked(BoxId::cbUpDown)) {
        SetUpParams<1>({UD()}, {FieldId::fxUDInc}, [this] { sweep.udPks = ReadField(FieldId::fxUDPks); });
    }
    if (Ticked(BoxId::cbLeftRight)) {
        SetUpParams<1>({LR()}, {FieldId::fxLRInc}, [this] { sweep.lrPks = ReadField(FieldId::fxLRPks); });
    }
    if (Ticked(BoxId::cbWaves)) {
        SetUpParams<3>({Amp(), Wvl(), Phs()}, {FieldId::fxAInc, FieldId::fxWInc, FieldId::fxPInc}, nullptr);
    }
    if (Ticked(BoxId::cbWaterSelf)) {
        SetUpParams<2>({SelfUD(), SelfLR()}, {FieldId::fxSelfLRInc, FieldId::fxSelfUDInc}, nullptr);
    }
    if (Ticked(BoxId::cbWaterBuffer)) {
        SetUpParams<2>({BfrUD(), BfrLR()}, {FieldId::fxBfrLRinc, FieldId::fxBfrUDInc}, nullptr);
    }
    if (Ticked(BoxId::cbSwizzle)) {
        SetUpParams<1>({Swz()}, {FieldId::fxSwzInc}, nullptr);
    }
}

void Engine::Frame() {
    BlockCopy(dibSource.Surface(), 0, 0, dibView.Width(), dibView.Height(), dibView.Surface(), 0, 0);
    RunEffects();
}

void Engine::RunEffects() {
    using Driver = void (Engine::*)();
    static constexpr std::array<Driver, kEffectCount> kDrivers{
        &Engine::DoSineBoth, &Engine::DoSineUpDown, &Engine::DoSineLeftRight, &Engine::DoWaves,
        &Engine::DoWaterSelf, &Engine::DoWaterBuffer, &Engine::DoSwizzle,
    };
    for (int position = 1; position <= kEffectCount; ++position) {
        for (int e = 1; e <= kEffectCount; ++e) {
            if (order[static_cast<std::size_t>(e)] == position) (this->*kDrivers[static_cast<std::size_t>(e - 1)])();
        }
    }
}

// The bounce rule, with To and From read afresh on every frame. Both
// comparisons are strict and each flips the step on its own, so a value is
// used one step beyond an end before the sweep turns.
void Engine::Bounce(Param& p) {
    const std::int32_t to = ReadField(p.to);
    const std::int32_t from = ReadField(p.from);
    if (p.asc) {
        if (to < p.cur) p.step = Negate(p.step);
        if (from > p.cur) p.step = Negate(p.step);
    } else {
        if (to > p.cur) p.step = Negate(p.step);
        if (from < p.cur) p.step = Negate(p.step);
    }
}

void Engine::ShowValue(LabelId label, std::int32_t value) {
    panel_.SetValueLabel(label, std::string(Info(label).prefix) + IntegerText(value));
}

void Engine::DoSineBoth() {
    if (!Ticked(BoxId::cbBoth)) return;
    SineWaveBoth(dibView, sweep.bothUDCur, sweep.bothLRCur, static_cast<float>(sweep.bothUDPks),
                 static_cast<float>(sweep.bothLRPks));
    AdvanceSineBoth();
}

void Engine::DoSineUpDown() {
    if (!Ticked(BoxId::cbUpDown)) return;
    SineWaveUpDown(dibView, sweep.udCur, static_cast<float>(sweep.udPks));
    AdvanceSineUpDown();
}

void Engine::DoSineLeftRight() {
    if (!Ticked(BoxId::cbLeftRight)) return;
    SineWaveLeftRight(dibView, sweep.lrCur, static_cast<float>(sweep.lrPks));
    AdvanceSineLeftRight();
}

// Waves shows the values the frame is drawn with, before it draws; the other
// drivers show the values of the next frame.
void Engine::DoWaves() {
    if (!Ticked(BoxId::cbWaves)) return;
    ShowValue(LabelId::lAmp, sweep.ampCur);
    ShowValue(LabelId::lLen, sweep.wvlCur);
    ShowValue(LabelId::lPhs, sweep.phsCur);
    RadialWaves(dibView, sweep.ampCur, sweep.wvlCur, static_cast<float>(sweep.phsCur), Ticked(BoxId::cbReflect));
    AdvanceWaves();
}

void Engine::DoWaterSelf() {
    if (!Ticked(BoxId::cbWaterSelf)) return;
    WaterDisplace(sweep.selfUDCur, sweep.selfLRCur, dibView, dibView);
    AdvanceWaterSelf();
}

void Engine::DoWaterBuffer() {
    if (!Ticked(BoxId::cbWaterBuffer)) return;
    WaterDisplace(sweep.bfrUDCur, sweep.bfrLRCur, dibBuffer, dibView);
    AdvanceWaterBuffer();
}

void Engine::DoSwizzle() {
    if (!Ticked(BoxId::cbSwizzle)) return;
    QuibSwizzle(dibView, sweep.swzCur);
    AdvanceSwizzle();
}

// Each effect's parameters bounce, in the order of the effect's table, and
// then all advance one step.
template <std::size_t N>
void Engine::AdvanceParams(std::array<Param, N> params) {
    for (Param& p : params) Bounce(p);
    for (Param& p : params) p.cur = Plus(p.cur, p.step);
}

void Engine::AdvanceSineBoth() {
    AdvanceParams<2>({BothUD(), BothLR()});
    ShowValue(LabelId::lBothUD, sweep.bothUDCur);
    ShowValue(LabelId::lBothLR, sweep.bothLRCur);
}

void Engine::AdvanceSineUpDown() {
    AdvanceParams<1>({UD()});
    ShowValue(LabelId::lUD, sweep.udCur);
}

void Engine::AdvanceSineLeftRight() {
    AdvanceParams<1>({LR()});
    ShowValue(LabelId::lLR, sweep.lrCur);
}

void Engine::AdvanceWaves() {
    AdvanceParams<3>({Amp(), Wvl(), Phs()});
    // A wavelength of 0 cannot be drawn: the sweep steps over it.
    if (sweep.wvlCur == 0) sweep.wvlCur = Plus(sweep.wvlCur, sweep.wvlStep);
}

void Engine::AdvanceWaterSelf() {
    AdvanceParams<2>({SelfUD(), SelfLR()});
    ShowValue(LabelId::lSelfUD, sweep.selfUDCur);
    ShowValue(LabelId::lSelfLR, sweep.selfLRCur);
}

void Engine::AdvanceWaterBuffer() {
    AdvanceParams<2>({BfrUD(), BfrLR()});
    ShowValue(LabelId::lBfrUD, sweep.bfrUDCur);
    ShowValue(LabelId::lBfrLR, sweep.bfrLRCur);
}

void Engine::AdvanceSwizzle() {
    AdvanceParams<1>({Swz()});
    ShowValue(LabelId::lSwz, sweep.swzCur);
}

void Engine::AdvanceSweeps() {
    if (Ticked(BoxId::cbBoth)) AdvanceSineBoth();
    if (Ticked(BoxId::cbUpDown)) AdvanceSineUpDown();
    if (Ticked(BoxId::cbLeftRight)) AdvanceSineLeftRight();
    if (Ticked(BoxId::cbWaves)) AdvanceWaves();
    if (Ticked(BoxId::cbWaterSelf)) AdvanceWaterSelf();
    if (Ticked(BoxId::cbWaterBuffer)) AdvanceWaterBuffer();
    if (Ticked(BoxId::cbSwizzle)) AdvanceSwizzle();
}

std::optional<std::int64_t> Engine::SweepPeriod(std::int64_t limit) {
    const SweepState start = sweep;
    std::optional<std::int64_t> period;
    for (std::int64_t frames = 1; frames <= limit; ++frames) {
        AdvanceSweeps();
        if (sweep == start) {
            period = frames;
            break;
        }
    }
    sweep = start;
    return period;
}

void Engine::ResetImage() {
    bmpView.CopyFrom(dibSource);
    dibView.CopyFrom(bmpView);
}

void Engine::SwapPictures() {
    dibSource.CopyFrom(dibBuffer);
    dibBuffer.CopyFrom(dibView);
    dibView.CopyFrom(dibSource);
    bmpView.CopyFrom(dibView);
    bmpBuffer.CopyFrom(dibBuffer);
}

void Engine::SpinChanged(int k) {
    const int newPosition = panel_.SpinValue(k);
    SwapOrder(k, order[static_cast<std::size_t>(k)], newPosition);
    order[static_cast<std::size_t>(k)] = panel_.SpinValue(k);
}

// Positions never collide: the effect that held the new position takes the
// changed effect's old one. Setting that spin edit runs its own change
// handler, which finds nothing more to swap.
void Engine::SwapOrder(int k, int oldPosition, int newPosition) {
    for (int j = 1; j <= kEffectCount; ++j) {
        if (j != k && panel_.SpinValue(j) == newPosition) {
            panel_.SetSpinValue(j, oldPosition);
            order[static_cast<std::size_t>(j)] = oldPosition;
            return;
        }
    }
}

}  // namespace ondulix
