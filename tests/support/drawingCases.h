// Drawing-format byte blocks written by the tests, and the damaged drawings that both readers of
// the format (from memory and from a file) must survive, with the strokes each should keep and
// what the editor says about them.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

// Builds bytes in the drawing format: records of a point count and a width, then point pairs.
struct DrawingBytes {
    std::vector<unsigned char> bytes;

    DrawingBytes& word(uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back((unsigned char)(v >> (8 * i)));
        return *this;
    }
    DrawingBytes& record(int32_t count, int32_t width) { return word((uint32_t)count).word((uint32_t)width); }
    DrawingBytes& pair(float a, float b) {
        uint32_t ua, ub;
        memcpy(&ua, &a, 4);
        memcpy(&ub, &b, 4);
        return word(ua).word(ub);
    }
    DrawingBytes& raw(std::initializer_list<unsigned char> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
};

struct DamagedDrawing {
    const char* what;
    std::vector<unsigned char> bytes;
    std::vector<int> points; // points per stroke loaded; unused when anyShape
    bool anyShape;           // only survival and the bound on points are checked
    const char* report;      // what the editor reports after "FILE: " ("" for none); unused when anyShape
};

// Whole records only: the first record that is cut short, has no points or a point that is not a
// finite number ends the drawing, and what came before it is kept.
inline std::vector<DamagedDrawing> damagedDrawings(void) {
    const char* notDrawing = "not a drawing file; nothing loaded";
    std::vector<DamagedDrawing> cases;
    cases.push_back({"whole drawing",
                     DrawingBytes()
                         .record(3, 4)
                         .pair(5, 5)
                         .pair(1, 1)
                         .pair(1, 1)
                         .record(2, 9)
                         .pair(7, 7)
                         .pair(1, 1)
                         .bytes,
                     {3, 2},
                     false,
                     ""});
    cases.push_back({"empty", {}, {}, false, "holds no stroke; nothing loaded"});
    cases.push_back({"record head cut short",
                     DrawingBytes().record(1, 4).pair(5, 5).raw({2, 0, 0, 0, 4, 0}).bytes,
                     {1},
                     false,
                     "ends inside stroke 2; 1 stroke loaded"});
    cases.push_back({"last point cut short",
                     DrawingBytes()
                         .record(2, 4)
                         .pair(5, 5)
                         .pair(1, 1)
                         .record(3, 4)
                         .pair(5, 5)
                         .pair(1, 1)
                         .raw({0, 0, 0x80, 0x3f})
                         .bytes,
                     {2},
                     false,
                     "ends inside stroke 2; 1 stroke loaded"});
    cases.push_back({"point count 0 ends the drawing",
                     DrawingBytes().record(1, 4).pair(5, 5).record(0, 4).record(1, 4).pair(5, 5).bytes,
                     {1},
                     false,
                     "stroke 2 has no points; 1 stroke loaded"});
    cases.push_back(
        {"negative point count",
         DrawingBytes().record(2, 4).pair(5, 5).pair(1, 1).record(-7, 4).record(1, 4).pair(5, 5).bytes,
         {2},
         false,
         "stroke 2 has no points; 1 stroke loaded"});
    cases.push_back({"a stream of zero records", std::vector<unsigned char>(4096, 0), {}, false, notDrawing});
    cases.push_back({"huge point count",
                     DrawingBytes().record(0x7fffffff, 4).pair(5, 5).pair(1, 1).pair(1, 1).bytes,
                     {},
                     false,
                     notDrawing});
    cases.push_back({"not-a-number point",
                     DrawingBytes()
                         .record(1, 4)
                         .pair(7, 7)
                         .record(4, 4)
                         .pair(5, 5)
                         .pair(NAN, 0)
                         .pair(1, 1)
                         .pair(1, 1)
                         .record(1, 4)
                         .pair(7, 7)
                         .bytes,
                     {1},
                     false,
                     "stroke 2 has a point that is not a number; 1 stroke loaded"});
    cases.push_back({"infinite first point",
                     DrawingBytes().record(2, 4).pair(INFINITY, 0).pair(1, 1).bytes,
                     {},
                     false,
                     notDrawing});
    cases.push_back({"delta overflowing to infinity",
                     DrawingBytes().record(3, 4).pair(3e38f, 0).pair(-3e38f, 0).pair(1, 1).bytes,
                     {},
                     false,
                     notDrawing});
    const char* text = "plovnik-draw, a text file and not a drawing\n";
    cases.push_back({"text", std::vector<unsigned char>(text, text + strlen(text)), {}, false, notDrawing});
    // Random bytes from a fixed generator, so every run reads the same block.
    std::vector<unsigned char> noise(4099);
    uint32_t state = 12345;
    for (unsigned char& b : noise) {
        state = state * 1103515245u + 12345u;
        b = (unsigned char)(state >> 16);
    }
    cases.push_back({"random bytes", noise, {}, true, ""});
    return cases;
}
