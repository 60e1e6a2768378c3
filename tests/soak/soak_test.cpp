// Renders many frames with every effect ticked. The short form runs in every
// test run; ONDULIX_SOAK_FRAMES and ONDULIX_SOAK_SIZE (WxH) make it long.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "engine_fixture.h"

namespace ondulix::testing {
namespace {

long ResidentKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * 4 : -1;
}

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : fallback;
}

struct Animation {
    MemoryPanel panel;
    Engine engine{panel};

    Animation(int width, int height) {
        panel.onSpinChanged = [this](int k) { engine.SpinChanged(k); };
        engine.Start(Picture(width, height, 1), Picture(width / 3 + 1, height / 2 + 1, 2));  // Buffer resampled
        for (int b = 0; b < kBoxCount; ++b) panel.SetBoxChecked(static_cast<BoxId>(b), true);
        panel.SetSpinValue(7, 1);
        panel.SetSpinValue(5, 2);
        engine.Preview([](std::int32_t) {});
    }
};

TEST(Soak, MemoryStaysFlatAndFramesDependOnlyOnTheSweeps) {
    const long frames = EnvNumber("ONDULIX_SOAK_FRAMES", 300);
    int width = 160, height = 120;
    if (const char* size = std::getenv("ONDULIX_SOAK_SIZE")) std::sscanf(size, "%dx%d", &width, &height);

    Animation run(width, height);
    Animation fresh(width, height);
    long settled = 0;
    for (long frame = 1; frame <= frames; ++frame) {
        const bool check = frame % 97 == 1 || frame == frames;
        if (check) fresh.engine.sweep = run.engine.sweep;
        run.engine.Frame();
        if (check) {
            // A fresh engine given only the sweep values draws the same frame.
            fresh.engine.Frame();
            ASSERT_TRUE(SameFrame(run.engine.dibView, fresh.engine.dibView)) << "frame " << frame;
        }
        if (frame == 20) settled = ResidentKiB();
    }
    const long end = ResidentKiB();
    std::printf("soak: %ld frames of %dx%d, resident %ld KiB after frame 20, %ld KiB at the end\n", frames, width,
                height, settled, end);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed blocks back in quarantine, so resident memory
    // grows whatever the program does; the normal build checks it.
    GTEST_SKIP() << "resident memory is not measured under AddressSanitizer";
#endif
    ASSERT_GT(settled, 0);
    // The frames allocate and free their temporaries; what stays must not grow.
    const long frameKiB = static_cast<long>(width) * height * 3 / 1024;
    EXPECT_LE(end - settled, 2048 + frameKiB) << "resident memory grew from " << settled << " KiB to " << end << " KiB";
}

}  // namespace
}  // namespace ondulix::testing
