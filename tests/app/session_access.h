// The engine of a preview session, for tests that set up or look at its state
// directly (a picture's pixel, the engine's own verbs) rather than through the
// session's verbs.
#pragma once

#include "app/engine/preview_session.h"

namespace ondulix::testing {

struct SessionAccess {
    static Engine& EngineOf(PreviewSession& session) { return session.engine_; }
};

}  // namespace ondulix::testing
