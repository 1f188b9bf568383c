// Author of the engine's embedded spline drawing: "VEK" with a swash under it, "2014" below, and
// an inverted pentagram in a circle beside them, as 13 freehand-like strokes of width 8. Writes
// the bytes in the spline drawing format as a C array for src/splines/splineTestiData.inc.
// Usage: makesplinedrawing OUT.inc           write the array
//        makesplinedrawing --check FILE.inc  exit 1 unless FILE.inc holds exactly what would be written
//        makesplinedrawing --binary OUT.dat  write the raw drawing (a file the spline editor can load)
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const int WIDTH = 8;            // line width of every stroke (pixels)
const size_t TOTAL_SIZE = 1184; // bytes of the whole drawing
// Point counts of the strokes in drawing order, and the box every point lies in.
const int STROKE_POINTS[] = {8, 6, 23, 13, 16, 11, 9, 16, 9, 5, 6, 6, 7};
const int MIN_X = 304, MAX_X = 583, MIN_Y = 350, MAX_Y = 457;

struct P {
    int x, y; // window pixels, y up from the bottom edge
};
typedef std::vector<P> Stroke;

// n points along the polyline through the corners, every corner one of them; the points between
// two corners are spread evenly, each stretch getting a share of them by its length.
Stroke polyline(const std::vector<P>& corners, int n) {
    size_t stretches = corners.size() - 1;
    std::vector<double> length(stretches);
    double total = 0;
    for (size_t i = 0; i < stretches; i++) {
        length[i] = hypot(corners[i + 1].x - corners[i].x, corners[i + 1].y - corners[i].y);
        total += length[i];
    }
    // Intervals per stretch: at least one each, the rest by length (largest remainder first).
    int intervals = n - 1;
    std::vector<int> share(stretches, 1);
    std::vector<double> want(stretches);
    int given = (int)stretches;
    for (size_t i = 0; i < stretches; i++) {
        want[i] = (intervals - (int)stretches) * length[i] / total;
        share[i] += (int)want[i];
        given += (int)want[i];
    }
    while (given < intervals) {
        size_t best = 0;
        for (size_t i = 1; i < stretches; i++)
            if (want[i] - floor(want[i]) > want[best] - floor(want[best]))
                best = i;
        share[best]++;
        want[best] = floor(want[best]);
        given++;
    }
    Stroke out;
    for (size_t i = 0; i < stretches; i++) {
        for (int k = 0; k < share[i]; k++) {
            double t = (double)k / share[i];
            out.push_back({(int)lround(corners[i].x + t * (corners[i + 1].x - corners[i].x)),
                           (int)lround(corners[i].y + t * (corners[i + 1].y - corners[i].y))});
        }
    }
    out.push_back(corners.back());
    return out;
}

// A closed ellipse of n points (the last repeats the first), counter-clockwise from startDegrees.
Stroke ellipse(double cx, double cy, double rx, double ry, double startDegrees, int n) {
    Stroke out;
    for (int i = 0; i < n - 1; i++) {
        double a = (startDegrees + 360.0 * i / (n - 1)) * M_PI / 180.0;
        out.push_back({(int)lround(cx + rx * cos(a)), (int)lround(cy + ry * sin(a))});
    }
    out.push_back(out.front());
    return out;
}

// Corner i of a five-pointed star of radius r about (cx, cy), pointing down, visited every second corner.
P starCorner(double cx, double cy, double r, int i) {
    double a = (270.0 + 144.0 * i) * M_PI / 180.0;
    return {(int)lround(cx + r * cos(a)), (int)lround(cy + r * sin(a))};
}

std::vector<Stroke> drawing(void) {
    std::vector<Stroke> s;
    // V, entered with a hook from inside the letter up to its top-left serif.
    s.push_back(
        {{338, 429}, {328, 446}, {314, 456}, {304, 455}, {318, 430}, {333, 404}, {348, 430}, {362, 456}});
    // E without its middle arm.
    s.push_back({{404, 456}, {388, 457}, {373, 455}, {372, 430}, {374, 405}, {406, 404}});
    // The circle round the pentagram, from its right-most point.
    s.push_back(ellipse(536, 408, 47, 47, 0, 23));
    // K's two arms.
    s.push_back(polyline({{458, 457}, {423, 430}, {458, 404}}, 13));
    // A wavy swash under the letters.
    Stroke swash;
    for (int i = 0; i < 16; i++)
        swash.push_back({306 + 11 * i, (int)lround(396 + 4 * sin(0.8 * i))});
    s.push_back(swash);
    // The inverted pentagram, corners on a circle of radius 46.
    std::vector<P> star;
    for (int i = 0; i <= 5; i++)
        star.push_back(starCorner(536, 408, 46, i % 5));
    s.push_back(polyline(star, 11));
    // "2".
    s.push_back({{319, 377},
                 {324, 384},
                 {334, 385},
                 {341, 378},
                 {338, 368},
                 {328, 360},
                 {318, 353},
                 {330, 353},
                 {343, 353}});
    // "0".
    s.push_back(ellipse(363, 369, 10, 16, 90, 16));
    // K's stem.
    s.push_back(polyline({{420, 457}, {420, 404}}, 9));
    // "1".
    s.push_back({{385, 378}, {393, 385}, {393, 373}, {393, 362}, {393, 352}});
    // "4": the slant and the bar, then the upright.
    s.push_back({{418, 385}, {411, 374}, {404, 363}, {413, 363}, {423, 363}, {432, 363}});
    s.push_back(polyline({{424, 380}, {424, 350}}, 6));
    // E's middle arm.
    s.push_back(polyline({{374, 431}, {398, 431}}, 7));
    return s;
}

void putInt(std::vector<unsigned char>& out, int32_t v) {
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(u >> (8 * i)));
}

void putFloat(std::vector<unsigned char>& out, float v) {
    int32_t bits;
    memcpy(&bits, &v, sizeof bits);
    putInt(out, bits);
}

// The drawing in the drawing format, or an empty vector (with a message) when it breaks its shape.
std::vector<unsigned char> encode(const std::vector<Stroke>& strokes) {
    std::vector<unsigned char> out;
    const size_t expected = sizeof STROKE_POINTS / sizeof STROKE_POINTS[0];
    if (strokes.size() != expected) {
        fprintf(stderr, "makesplinedrawing: %zu strokes, want %zu\n", strokes.size(), expected);
        return {};
    }
    for (size_t i = 0; i < strokes.size(); i++) {
        const Stroke& s = strokes[i];
        if ((int)s.size() != STROKE_POINTS[i]) {
            fprintf(stderr, "makesplinedrawing: stroke %zu has %zu points, want %d\n", i + 1, s.size(),
                    STROKE_POINTS[i]);
            return {};
        }
        putInt(out, (int32_t)s.size());
        putInt(out, WIDTH);
        for (size_t k = 0; k < s.size(); k++) {
            if (s[k].x < MIN_X || s[k].x > MAX_X || s[k].y < MIN_Y || s[k].y > MAX_Y) {
                fprintf(stderr, "makesplinedrawing: stroke %zu point %zu (%d, %d) outside the box\n", i + 1,
                        k, s[k].x, s[k].y);
                return {};
            }
            // The first point is absolute, later ones are stored as the previous point minus this one.
            float x = k == 0 ? (float)s[k].x : (float)s[k - 1].x - (float)s[k].x;
            float y = k == 0 ? (float)s[k].y : (float)s[k - 1].y - (float)s[k].y;
            putFloat(out, x);
            putFloat(out, y);
        }
    }
    if (out.size() != TOTAL_SIZE) {
        fprintf(stderr, "makesplinedrawing: %zu bytes, want %zu\n", out.size(), TOTAL_SIZE);
        return {};
    }
    return out;
}

std::string asArray(const std::vector<unsigned char>& bytes) {
    std::string text =
        "// The embedded spline drawing, written by tools/makesplinedrawing.cpp: do not edit.\n";
    char cell[8];
    for (size_t i = 0; i < bytes.size(); i++) {
        snprintf(cell, sizeof cell, "0x%02x,", bytes[i]);
        text += cell;
        text += (i % 12 == 11 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    return text;
}

bool writeFile(const char* path, const void* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned char> bytes = encode(drawing());
    if (bytes.empty())
        return 1;
    std::string text = asArray(bytes);
    if (argc == 3 && strcmp(argv[1], "--check") == 0) {
        std::string found;
        FILE* f = fopen(argv[2], "rb");
        if (f) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                found.append(buffer, n);
            fclose(f);
        }
        if (found != text) {
            fprintf(stderr, "makesplinedrawing: %s differs from what the generator writes\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--binary") == 0)
        return writeFile(argv[2], bytes.data(), bytes.size()) ? 0 : 1;
    if (argc == 2)
        return writeFile(argv[1], text.data(), text.size()) ? 0 : 1;
    fprintf(stderr, "usage: makesplinedrawing OUT.inc | --check FILE.inc | --binary OUT.dat\n");
    return 2;
}
