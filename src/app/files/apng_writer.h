// Animated PNG written chunk by chunk: every frame a whole picture, filtered
// row by row and deflated by libdeflate, several frames at once on the
// machine's cores and written in order. FFmpeg's APNG encoder deflates each
// frame several times over to try ways of blending it with the one before,
// which the frames of an animation that moves everywhere never repay.
#pragma once

#include <memory>
#include <string>

#include "app/files/animation_writer.h"
#include "app/files/atomic_file.h"
#include "app/files/frame_file_writer.h"
#include "image/fast_dib.h"

namespace ondulix {

// How a row of PNG data is predicted before deflate (PNG's filter types).
enum class PngFilter : std::uint8_t { Sub = 1, Up = 2, Paeth = 4 };

// What an encoding speed costs an APNG: the row filter and libdeflate's
// compression level (1..12).
struct ApngEffort {
    PngFilter filter;
    int level;
};
ApngEffort ApngEffortOf(EncodingSpeed speed);

class ApngWriter : public FrameFileWriter {
public:
    struct Settings {
        int width = 0;
        int height = 0;
        FrameRate rate;
        int plays = 0;  // 0: for ever
        EncodingSpeed speed = EncodingSpeed::Balanced;
    };
    // Writes the file's header to file; path names the file in errors.
    // Throws AtomicWriteError when the file takes no more.
    ApngWriter(AtomicFileWriter& file, std::string path, const Settings& settings);
    // Stops the threads; whatever was not written is dropped.
    ~ApngWriter() override;
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    void Add(const FastDIB& frame) override;
    // Writes every frame still in hand and the end of the file, and puts the
    // number of frames into its header.
    void Finish() override;

    struct Frames;

private:
    std::unique_ptr<Frames> frames_;
};

}  // namespace ondulix
