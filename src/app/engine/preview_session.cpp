#include "app/engine/preview_session.h"

#include <array>
#include <optional>

namespace ondulix {

PreviewSession::PreviewSession(int threads) : engine_(panel_, threads) { Wire(); }

PreviewSession::PreviewSession(const PreviewSession& other, int threads) : engine_(panel_, threads) {
    panel_.CopyValuesFrom(other.panel_);
    engine_.order = other.engine_.order;
    engine_.sweep = other.engine_.sweep;
    // The Viewer and Buffer pictures as they arrived are not needed to draw
    // frames: copying them would only double a 4K export's memory.
    engine_.dibView.CopyFrom(other.engine_.dibView);
    engine_.dibSource.CopyFrom(other.engine_.dibSource);
    engine_.dibBuffer.CopyFrom(other.engine_.dibBuffer);
    engine_.mask = other.engine_.mask;
    running_ = other.running_;
    interval_ = other.interval_;
    setUp_ = other.setUp_;
    framesDrawn_ = other.framesDrawn_;
    Wire();
}

void PreviewSession::Wire() {
    panel_.onSpinChanged = [this](int effect) {
        engine_.SpinChanged(effect);
        if (observer_.spinChanged) observer_.spinChanged(effect);
    };
    panel_.onSpinTextChanged = [this](int effect) {
        if (observer_.spinChanged) observer_.spinChanged(effect);
    };
    panel_.onBoxChanged = [this](BoxId box) {
        if (observer_.boxChanged) observer_.boxChanged(box);
    };
    panel_.onFieldChanged = [this](FieldId field) {
        if (observer_.fieldChanged) observer_.fieldChanged(field);
    };
    panel_.onLabelChanged = [this](ParamId param) {
        if (observer_.labelChanged) observer_.labelChanged(param);
    };
}

void PreviewSession::Start(const std::function<void(std::int32_t)>& intervalRead) {
    engine_.Preview([this, &intervalRead](std::int32_t interval) {
        interval_ = interval;
        if (intervalRead) intervalRead(interval);
    });
    setUp_ = engine_.sweep;
    framesDrawn_ = 0;
    running_ = true;
}

void PreviewSession::Tick() {
    // A frame that fails shows nothing, so its value labels (Waves writes its
    // own before drawing) go back to what the last frame showed.
    std::array<std::optional<std::int32_t>, kParamCount> shown;
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = panel_.ValueLabel(static_cast<ParamId>(i));
    try {
        engine_.Frame();
    } catch (...) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto param = static_cast<ParamId>(i);
            if (panel_.ValueLabel(param) != shown[i]) panel_.SetValueLabel(param, shown[i]);
        }
        throw;
    }
    ++framesDrawn_;
}

}  // namespace ondulix
