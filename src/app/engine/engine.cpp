#include "app/engine/engine.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <utility>

#include "app/engine/int_text.h"
#include "effects/effects.h"
#include "effects/resampled_copy.h"

namespace ondulix {
namespace {

// 32-bit sweep arithmetic wraps as two's complement: a From of 2147483647 with
// a positive step runs on to -2147483648 instead of being undefined.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int32_t Plus(std::int32_t a, std::int32_t b) { return Wrap(static_cast<std::int64_t>(a) + b); }
std::int32_t Negate(std::int32_t a) { return Wrap(-static_cast<std::int64_t>(a)); }
std::int32_t Abs(std::int32_t a) { return a < 0 ? Negate(a) : a; }

}  // namespace

Engine::Engine(ControlPanel& panel, int threads) : panel_(panel), workers_(std::make_unique<RowWorkers>(threads)) {}

void Engine::SetThreads(int threads) {
    if (threads != Threads()) workers_ = std::make_unique<RowWorkers>(threads);
}

void Engine::Start(FastDIB viewPicture, FastDIB bufferPicture) {
    ViewerPictureArrived(std::move(viewPicture));
    BufferPictureArrived(std::move(bufferPicture));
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

// The value was parsed when the text was put in; a text that is no whole
// number raises its error here, when the value is first needed.
std::int32_t Engine::ReadField(FieldId field) const {
    const IntegerField& held = panel_.Field(field);
    if (const std::optional<std::int32_t>& value = held.Value()) return *value;
    throw FieldConversionError(field, held.Text());
}

void Engine::Preview(const std::function<void(std::int32_t)>& setInterval) {
    dibView.DrawTo(dibSource.Surface(), 0, 0);
    setInterval(ReadField(FieldId::fxInterval));
    SetUpSweeps();
}

// Sets up the swept parameters of one effect. The five steps of each
// parameter (step := |Increment|, ascending := true; no step when From = To;
// a negative step when From > To; clamp From and To to the picture; start at
// From) run step by step across the parameters, with the fields read in the
// effect's own order, so that a bad field stops the set-up at the same point
// whatever was read before it.
void Engine::SetUpSweep(Effect effect) {
    const auto mine = [effect](const ParamSpec& p) { return p.effect == effect; };
    for (int place = 0; place < kParamCount; ++place) {
        for (const ParamSpec& p : kSweeps) {
            if (!mine(p) || p.incrementRead != place) continue;
            sweep.Step(p.id) = Abs(ReadField(p.increment));
            sweep.Asc(p.id) = true;
        }
    }
    for (const PeaksSpec& k : kPeaks) {
        if (k.effect == effect) sweep.Peaks(k.id) = ReadField(k.field);
    }
    std::array<std::pair<std::int32_t, std::int32_t>, kParamCount> fromTo{};
    for (std::size_t i = 0; i < kSweeps.size(); ++i) {
        if (!mine(kSweeps[i])) continue;
        fromTo[i].first = ReadField(kSweeps[i].from);
        fromTo[i].second = ReadField(kSweeps[i].to);
    }
    for (std::size_t i = 0; i < kSweeps.size(); ++i) {
        if (mine(kSweeps[i]) && fromTo[i].first == fromTo[i].second) sweep.step[i] = 0;
    }
    for (std::size_t i = 0; i < kSweeps.size(); ++i) {
        if (mine(kSweeps[i]) && fromTo[i].first > fromTo[i].second) {
            sweep.step[i] = Negate(sweep.step[i]);
            sweep.asc[i] = false;
        }
    }
    for (const ParamSpec& p : kSweeps) {
        if (!mine(p)) continue;
        ClampToPicture(p.from);
        ClampToPicture(p.to);
    }
    for (const ParamSpec& p : kSweeps) {
        if (mine(p)) sweep.Cur(p.id) = ReadField(p.from);
    }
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

// Effect by effect in effect number order, whatever the processing order.
void Engine::SetUpSweeps() {
    for (int e = 1; e <= kEffectCount; ++e) {
        if (Ticked(static_cast<Effect>(e))) SetUpSweep(static_cast<Effect>(e));
    }
}

void Engine::Frame() {
    failedEffect.reset();
    if (dibView.Width() == dibSource.Width() && dibView.Height() == dibSource.Height()) {
        // Row parts on the workers: each thread then starts the first routine
        // on rows it has just brought into its cache.
        const auto rowBytes = static_cast<std::size_t>(dibView.RowBytes());
        fx::ForRows(workers_.get(), dibView.Height(), [&](std::int32_t begin, std::int32_t end) {
            std::memcpy(dibView.Row(begin), dibSource.Row(begin), rowBytes * static_cast<std::size_t>(end - begin));
        });
    } else {
        BlockCopy(dibSource.Surface(), 0, 0, dibView.Width(), dibView.Height(), dibView.Surface(), 0, 0);
    }
    RunEffects();
    if (!mask.Empty()) fx::BlendMasked(dibSource, dibView, MaskAtFrameSize(), workers_.get());
}

// Like the Buffer map: the mask stays the same through most of a preview, and
// painting changes it between frames, which its version tells without
// comparing a mask that may be far larger than the frame.
const fx::FrameMask& Engine::MaskAtFrameSize() {
    const int w = dibView.Width();
    const int h = dibView.Height();
    const bool same =
        frameMaskValid_ && frameMask_.Width() == w && frameMask_.Height() == h && frameMaskVersion_ == mask.Version();
    if (!same) {
        frameMaskValid_ = false;
        frameMask_ = fx::FrameMask(mask, w, h);
        frameMaskVersion_ = mask.Version();
        frameMaskValid_ = true;
    }
    return frameMask_;
}

void Engine::RunEffects() {
    const std::function<const FastDIB&()> bufferMap = [this]() -> const FastDIB& { return BufferMap(); };
    OptionState options;
    for (const OptionSpec& o : kOptions) options.on[static_cast<std::size_t>(o.id)] = panel_.BoxChecked(o.box);
    const EffectCall call{dibView, sweep, options, workers_.get(), bufferMap, &spare_};
    // Smooth Motion: the effects add their positions to one chain, which
    // samples the frame between pixels once they are all in (twice with
    // Water/Self); an effect that fails ends the chain with the ones before
    // it drawn, as it ends the frame otherwise.
    std::optional<fx::DisplacementChain> chain;
    if (options.On(OptionId::Smooth)) chain.emplace(dibView, fx::Sampling::Bilinear, workers_.get(), &spare_);
    for (int position = 1; position <= kEffectCount; ++position) {
        for (int e = 1; e <= kEffectCount; ++e) {
            if (order[static_cast<std::size_t>(e)] != position) continue;
            const auto effect = static_cast<Effect>(e);
            try {
                Drive(effect, call, chain ? &*chain : nullptr);
            } catch (const EffectError& error) {
                failedEffect = effect;
                if (chain) chain->Finish();
                throw FieldEffectError(error, FieldBehindError(effect));
            }
        }
    }
    if (chain) chain->Finish();
}

// A peaks count of 0 is the field to correct; so is the From or To field that
// holds the current value of a parameter that cannot be drawn at 0 (From
// when To does not hold it alone). Other failures point at the effect's own
// field.
FieldId Engine::FieldBehindError(Effect effect) const {
    for (const PeaksSpec& k : kPeaks) {
        if (k.effect == effect && sweep.Peaks(k.id) == 0) return k.field;
    }
    const auto holds = [this](FieldId field, std::int32_t value) { return panel_.Field(field).Value() == value; };
    for (const ParamSpec& p : kSweeps) {
        if (p.effect != effect || !p.skipsZero) continue;
        const std::int32_t cur = sweep.Cur(p.id);
        return !holds(p.from, cur) && holds(p.to, cur) ? p.to : p.from;
    }
    return Routine(effect).pointsAt;
}

// The bounce rule, with To and From read afresh on every frame. Both
// comparisons are strict and each flips the step on its own, so a value is
// used one step beyond an end before the sweep turns.
void Engine::Bounce(const ParamSpec& p) {
    const std::int32_t to = ReadField(p.to);
    const std::int32_t from = ReadField(p.from);
    const std::int32_t cur = sweep.Cur(p.id);
    std::int32_t& step = sweep.Step(p.id);
    if (sweep.Asc(p.id)) {
        if (to < cur) step = Negate(step);
        if (from > cur) step = Negate(step);
    } else {
        if (to > cur) step = Negate(step);
        if (from < cur) step = Negate(step);
    }
}

void Engine::ShowValues(Effect effect, Shown when) {
    for (const ParamSpec& p : kSweeps) {
        if (p.effect != effect || p.shown != when) continue;
        panel_.SetValueLabel(p.id, sweep.Cur(p.id));
    }
}

// Each effect's parameters bounce, in the order of the table, and then all
// advance one step.
void Engine::Advance(Effect effect) {
    for (const ParamSpec& p : kSweeps) {
        if (p.effect == effect) Bounce(p);
    }
    for (const ParamSpec& p : kSweeps) {
        if (p.effect == effect) sweep.Cur(p.id) = Plus(sweep.Cur(p.id), sweep.Step(p.id));
    }
    for (const ParamSpec& p : kSweeps) {
        if (p.effect == effect && p.skipsZero && sweep.Cur(p.id) == 0)
            sweep.Cur(p.id) = Plus(sweep.Cur(p.id), sweep.Step(p.id));
    }
    ShowValues(effect, Shown::AfterAdvance);
}

void Engine::Drive(Effect effect, const EffectCall& call, fx::DisplacementChain* chain) {
    if (!Ticked(effect)) return;
    ShowValues(effect, Shown::BeforeDraw);
    if (chain != nullptr) {
        Routine(effect).compose(call, *chain);
    } else {
        Routine(effect).draw(call);
    }
    Advance(effect);
}

// WaterDisplace would resample a map of another size on every call; the
// resample depends only on the Buffer picture and the frame size, which stay
// the same through a preview. An empty frame takes the picture as it is, as
// the routine then samples nothing.
const FastDIB& Engine::BufferMap() {
    const int w = dibView.Width();
    const int h = dibView.Height();
    if ((dibBuffer.Width() == w && dibBuffer.Height() == h) || w == 0 || h == 0) return dibBuffer;
    const bool same = bufferMapValid_ && bufferMap_.Width() == w && bufferMap_.Height() == h &&
                      bufferMapSource_.Width() == dibBuffer.Width() &&
                      bufferMapSource_.Height() == dibBuffer.Height() &&
                      std::memcmp(bufferMapSource_.Bits(), dibBuffer.Bits(), dibBuffer.SizeBytes()) == 0;
    if (!same) {
        bufferMapValid_ = false;
        bufferMap_ = fx::ResampledCopy(dibBuffer, w, h);
        bufferMapSource_.CopyFrom(dibBuffer);
        bufferMapValid_ = true;
    }
    return bufferMap_;
}

void Engine::AdvanceSweeps() {
    for (int e = 1; e <= kEffectCount; ++e) {
        if (Ticked(static_cast<Effect>(e))) Advance(static_cast<Effect>(e));
    }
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
