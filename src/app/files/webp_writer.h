// Animated WebP written chunk by chunk: each frame encoded by libwebp on its
// own, several frames at once on the machine's cores, and written as an ANMF
// chunk as soon as it and the frames before it are done. libwebp's animation
// encoder (and FFmpeg's encoder built on it) keeps every encoded frame and
// puts the whole file together in memory at the end, so its memory grows
// with the length, and it encodes one frame at a time.
//
// A frame covers only the part of the picture that changed since the frame
// before (a motion mask keeps much of the picture still) and replaces what was
// there, or, when much of that part stayed as it was, leaves those pixels
// transparent and is blended onto the frame before. Nothing is disposed.
#pragma once

#include <memory>
#include <string>

#include "app/files/animation_writer.h"
#include "app/files/atomic_file.h"
#include "app/files/frame_file_writer.h"
#include "image/fast_dib.h"

namespace ondulix {

class WebPWriter : public FrameFileWriter {
public:
    struct Settings {
        int width = 0;
        int height = 0;
        FrameRate rate;
        int plays = 0;     // 0: for ever
        int quality = 90;  // 100: lossless; below: lossy at that quality
        EncodingSpeed speed = EncodingSpeed::Balanced;
    };
    // Writes the file's header to file; path names the file in errors.
    // Throws AtomicWriteError when the file takes no more, AnimationError
    // when libwebp cannot take the settings.
    WebPWriter(AtomicFileWriter& file, std::string path, const Settings& settings);
    // Stops the threads; whatever was not written is dropped.
    ~WebPWriter() override;
    WebPWriter(const WebPWriter&) = delete;
    WebPWriter& operator=(const WebPWriter&) = delete;

    void Add(const FastDIB& frame) override;
    // Writes every frame still in hand and puts the file's size into its
    // header.
    void Finish() override;
    // True for large lossless frames, which take a second or more each.
    bool NeedsNoFramesAhead() const override;

    struct Frames;

private:
    std::unique_ptr<Frames> frames_;
};

}  // namespace ondulix
