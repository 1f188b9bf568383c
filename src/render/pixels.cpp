// Pixel work for pictures: layout conversion, scaling to powers of two and halving for mipmap
// levels, all on bytes in memory. Depends on nothing but the drawing layer's format names.
#include "render/pixels.h"

#include <math.h>
#include <string.h>

// The most input pixels one output pixel can cover along an axis (sides up to 8192, halved).
static const int SCALE_MOST = 4200;

int pixelsChannels(DrawFormat format) {
    return format == DRAW_RGBA || format == DRAW_BGRA ? 4 : (format == DRAW_RGB ? 3 : 1);
}

bool pixelsConvert(std::vector<uint8_t>& out, DrawFormat format, int width, int height, DrawFormat source,
                   const uint8_t* pixels) {
    if (width < 0 || height < 0 || !pixels)
        return false;
    int in = pixelsChannels(source), outChannels = pixelsChannels(format);
    size_t count = (size_t)width * (size_t)height;
    if (count > ((size_t)1 << 28))
        return false;
    out.resize(count * (size_t)outChannels);
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = pixels + i * (size_t)in;
        uint8_t rgba[4] = {0, 0, 0, 255};
        if (source == DRAW_ALPHA)
            rgba[3] = p[0];
        else
            for (int c = 0; c < in; c++)
                rgba[c] = p[c];
        if (source == DRAW_BGRA) {
            uint8_t blue = rgba[0];
            rgba[0] = rgba[2];
            rgba[2] = blue;
        }
        uint8_t* o = &out[i * (size_t)outChannels];
        if (format == DRAW_ALPHA)
            o[0] = rgba[3];
        else
            memcpy(o, rgba, (size_t)outChannels);
    }
    return true;
}

int pixelsMipmapSide(int side, int largest) {
    int power = 1;
    for (unsigned v = (unsigned)side; v > 1; v >>= 1) {
        if (v == 3) {
            power *= 4;
            break;
        }
        power *= 2;
    }
    while (power > largest && power > 1)
        power /= 2;
    return power;
}

// Which input pixels make output pixel j along one axis, and how much of each: the average over
// the span of input the output pixel covers, each pixel weighted by how much of it lies inside
// (several pixels when the axis shrinks, one or two parts of pixels when it grows), the pixel
// itself when it keeps its size.
static int scaleWeights(int in, int out, int j, int index[], double weight[], int most) {
    int n = 0;
    if (in != out) {
        double conv = (double)in / out, low = j * conv, high = (j + 1) * conv;
        for (int i = (int)floor(low); i < in && i < high && n < most; i++) {
            double w = (i + 1 < high ? i + 1 : high) - (i > low ? i : low);
            if (w > 0)
                index[n] = i, weight[n++] = w;
        }
    } else {
        index[n] = j, weight[n++] = 1;
    }
    return n;
}

void pixelsScale(int channels, int win, int hin, const uint8_t* in, int wout, int hout, uint8_t* out) {
    std::vector<int> xi(SCALE_MOST), yi(SCALE_MOST);
    std::vector<double> xw(SCALE_MOST), yw(SCALE_MOST);
    for (int y = 0; y < hout; y++) {
        int ny = scaleWeights(hin, hout, y, yi.data(), yw.data(), SCALE_MOST);
        for (int x = 0; x < wout; x++) {
            int nx = scaleWeights(win, wout, x, xi.data(), xw.data(), SCALE_MOST);
            double totals[4] = {0, 0, 0, 0}, area = 0;
            for (int b = 0; b < ny; b++)
                for (int a = 0; a < nx; a++) {
                    double w = yw[b] * xw[a];
                    const uint8_t* p = in + ((size_t)yi[b] * win + xi[a]) * channels;
                    for (int c = 0; c < channels; c++)
                        totals[c] += p[c] * w;
                    area += w;
                }
            for (int c = 0; c < channels; c++)
                out[((size_t)y * wout + x) * channels + c] = (uint8_t)(totals[c] / area);
        }
    }
}

void pixelsHalve(int channels, int w, int h, const uint8_t* in, uint8_t* out) {
    int w2 = w > 1 ? w / 2 : 1, h2 = h > 1 ? h / 2 : 1;
    for (int y = 0; y < h2; y++)
        for (int x = 0; x < w2; x++)
            for (int c = 0; c < channels; c++) {
                uint8_t* o = out + ((size_t)y * w2 + x) * channels + c;
                if (w > 1 && h > 1) {
                    const uint8_t* p = in + ((size_t)(2 * y) * w + 2 * x) * channels + c;
                    unsigned sum =
                        p[0] + p[channels] + p[(size_t)w * channels] + p[(size_t)w * channels + channels];
                    *o = (uint8_t)((sum + 2) / 4);
                } else {
                    size_t step = w > 1 ? (size_t)channels : (size_t)w * channels;
                    const uint8_t* p =
                        in + ((size_t)(h > 1 ? 2 * y : y) * w + (w > 1 ? 2 * x : x)) * channels + c;
                    *o = (uint8_t)((p[0] + p[step]) / 2);
                }
            }
}
