// An animation file the program writes itself, frame by frame, rather than
// through FFmpeg's muxers: its header is written when the writer is made, and
// the frames reach the file in order as they are encoded.
#pragma once

#include "image/fast_dib.h"

namespace ondulix {

class FrameFileWriter {
public:
    virtual ~FrameFileWriter() = default;

    // The next frame, of the file's size. Writes the frames before it that
    // are done; throws AtomicWriteError or AnimationError.
    virtual void Add(const FastDIB& frame) = 0;
    // Writes every frame still in hand and completes the file's header.
    virtual void Finish() = 0;
    // Whether Add copies the frame at once and the writer then takes far
    // longer over it than a frame takes to make, so that one frame made
    // ahead keeps it busy and more would only hold memory.
    virtual bool OneFrameAheadIsEnough() const { return false; }
};

}  // namespace ondulix
