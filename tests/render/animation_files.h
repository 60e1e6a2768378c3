// Reading animation files back for the tests: FFmpeg's demuxers and
// decoders, and small parsers of the GIF and WebP blocks the tests check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/fast_dib.h"

namespace ondulix::testing {

struct DecodedAnimation {
    int width = 0, height = 0;     // of the stream, as the container says
    int rateNum = 0, rateDen = 0;  // the stream's average frame rate
    std::int64_t packets = 0;      // frames in the container
    std::vector<FastDIB> frames;   // decoded, BGR, top-left width x height of each
};

// Every frame of the file's video stream through libavformat and libavcodec,
// converted to BGR (YUV as BT.709 video range); frames are cut to
// cropWidth x cropHeight (the picture inside an edge padding).
DecodedAnimation DecodeAnimation(const std::string& path, int cropWidth, int cropHeight);

struct GifBlocks {
    int width = 0, height = 0;
    bool hasLoopBlock = false;
    int loopCount = -1;       // the NETSCAPE2.0 block's count
    std::vector<int> delays;  // centiseconds, one per image
    int globalEntries = 0;    // the global colour table's, 0 for none
    // Per image: its local colour table's entries (0 for none) and the
    // width its LZW starts at.
    std::vector<int> localEntries, codeSizes;
};
GifBlocks ReadGifBlocks(const std::string& path);

struct WebPAnimation {
    int width = 0, height = 0;
    int loopCount = -1;
    std::vector<int> durations;   // milliseconds
    std::vector<FastDIB> frames;  // composed on the canvas, each frame's data decoded by libavcodec
};
// libavformat of this FFmpeg reads only the first image of an animated WebP,
// so the frames are taken from their ANMF chunks and decoded one by one.
WebPAnimation ReadWebPAnimation(const std::string& path);

// A picture of smooth colours that wraps round without a seam, as the sine
// effects wrap it: the pattern of the engine tests changes colour at every
// pixel, which no 4:2:0 video keeps.
FastDIB Smooth(int w, int h);

// Peak signal-to-noise ratio of b against a over all channels, in dB.
double Psnr(const FastDIB& a, const FastDIB& b);
// Mean absolute difference per channel value.
double MeanError(const FastDIB& a, const FastDIB& b);

}  // namespace ondulix::testing
