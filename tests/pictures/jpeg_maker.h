// JPEG files the tests make themselves through libjpeg, in the layouts real
// files come in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/fast_dib.h"

namespace ondulix::test {

enum class JpegColour { Rgb, Grey, Cmyk, Ycck };

struct JpegRecipe {
    JpegColour colour = JpegColour::Rgb;
    bool progressive = false;
    bool chroma420 = true;    // false: 4:4:4
    int restartInterval = 0;  // in MCUs; 0 for none
    bool arithmetic = false;  // arithmetic coding instead of Huffman
    bool adobeMarker = true;  // CMYK: with Adobe's marker the inks are stored inverted
    int quality = 100;
};

// The colour each pixel should have, as a picture.
FastDIB MakePicture(int width, int height, const std::function<Bgr(int row, int column)>& colourAt);

// A smooth picture with every channel moving: what JPEG keeps best.
FastDIB SmoothPicture(int width, int height);

// Encodes the picture by the recipe. Greyscale stores the green channel; CMYK
// and YCCK store the colours as ink with no black, inverted when the recipe
// asks for Adobe's marker, as Adobe's programs do.
std::vector<std::uint8_t> MakeJpeg(const JpegRecipe& recipe, const FastDIB& picture);

}  // namespace ondulix::test
