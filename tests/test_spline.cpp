// Spline drawings: the embedded drawing, the rules of the drawing format and damaged drawings, the
// natural cubic curves, the vertices drawn for a from/to range (as the drawing code hands them to
// the drawing layer), the drawn stroke as a viewer sees it, and the global list of containers.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <vector>

#include "render/draw.h"
#include "render/graphics.h"
#include "splines/cubicSpline.h"
#include "splines/spline.h"
#include "splines/splineEditor.h"
#include "support/drawingCases.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

struct Vertex {
    float x, y;
};
typedef std::vector<Vertex> Strip;

bool recording = false;      // drawnStrips is listening
std::vector<Strip> recorded; // the line strips begun while it listens

} // namespace

// The drawing code's calls to the layer pass through these first: tests/splines.cmake has the
// linker hand every call of drawBegin and drawVertex3f from outside the layer (by their C++ link
// names) to the __wrap_ function, which records it and makes the call (__real_).
extern "C" {
void __real__Z9drawBegin13DrawPrimitive(DrawPrimitive primitive);
void __real__Z12drawVertex3ffff(float x, float y, float z);
void __wrap__Z9drawBegin13DrawPrimitive(DrawPrimitive primitive) {
    if (recording && primitive == DRAW_LINE_STRIP)
        recorded.push_back({});
    __real__Z9drawBegin13DrawPrimitive(primitive);
}
void __wrap__Z12drawVertex3ffff(float x, float y, float z) {
    if (recording && !recorded.empty())
        recorded.back().push_back({x, y});
    __real__Z12drawVertex3ffff(x, y, z);
}
}

namespace {

// The line strips a drawing call sends to the layer, in the pixel view (where its coordinates are
// window pixels); a strip of fewer than two vertices draws nothing and is left out. The strips
// are drawn as well.
std::vector<Strip> drawnStrips(const std::function<void()>& draw) {
    recorded.clear();
    recording = true;
    perspective2dBegin(W, H);
    draw();
    perspective2dEnd();
    recording = false;
    drawFinish();
    std::vector<Strip> strips;
    for (const Strip& s : recorded)
        if (s.size() >= 2)
            strips.push_back(s);
    return strips;
}

std::vector<int> stripSizes(const std::vector<Strip>& strips) {
    std::vector<int> sizes;
    for (const Strip& s : strips)
        sizes.push_back((int)s.size());
    return sizes;
}

class SplineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(benchOpenWindow(W, H)); }
    static void TearDownTestSuite() { benchCloseWindow(); }
    void TearDown() override {
        // Every test leaves the global list as it found it: empty.
        deleteSplineContainer(splineContainerListHead());
    }
};

const int TESTI_POINTS[] = {8, 6, 23, 13, 16, 11, 9, 16, 9, 5, 6, 6, 7};

TEST_F(SplineTest, EmbeddedDrawingLoadsItsThirteenStrokes) {
    ASSERT_EQ(splineTestiData.size, 1184u);
    SplineContainer* c = loadSplineContainer(splineTestiData.data, splineTestiData.size);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(splineContainerListHead(), c);
    ASSERT_EQ(c->count, 1);
    ASSERT_EQ(c->head->count, 13);
    EXPECT_EQ(c->total, 1350u);
    int i = 0, points = 0;
    for (Spline* s = c->head->head; s; s = s->next, i++) {
        EXPECT_EQ(s->count, TESTI_POINTS[i]) << "stroke " << i;
        EXPECT_EQ(s->width, 8.0f) << "stroke " << i;
        EXPECT_EQ(s->steps, 10);
        for (SplinePoint* p = s->head; p; p = p->next, points++) {
            EXPECT_TRUE(p->x == floorf(p->x) && p->x >= 304 && p->x <= 583) << p->x;
            EXPECT_TRUE(p->y == floorf(p->y) && p->y >= 350 && p->y <= 457) << p->y;
            EXPECT_EQ(p->z, 0.0f);
        }
    }
    EXPECT_EQ(points, 135);
    EXPECT_EQ(c->head->head->head->x, 338.0f);
    EXPECT_EQ(c->head->head->head->y, 429.0f);
}

TEST_F(SplineTest, RecordWidthsAndPointDeltas) {
    // Widths below 1 fall back to 3; later pairs are subtracted from the previous point.
    struct Case {
        int32_t stored;
        float loaded;
    };
    const Case widths[] = {{0, 3.0f}, {-5, 3.0f}, {1, 1.0f}, {12, 12.0f}};
    DrawingBytes d;
    for (const Case& w : widths)
        d.record(3, w.stored).pair(10, 20).pair(-5, 2).pair(1.5f, -0.5f);
    SplineContainer* c = loadSplineContainer(d.bytes.data(), (uint32_t)d.bytes.size());
    ASSERT_EQ(c->head->count, 4);
    EXPECT_EQ(c->total, 120u);
    const float xs[] = {10, 15, 13.5f}, ys[] = {20, 18, 18.5f};
    int i = 0;
    for (Spline* s = c->head->head; s; s = s->next, i++) {
        EXPECT_EQ(s->width, widths[i].loaded) << "stored width " << widths[i].stored;
        int k = 0;
        for (SplinePoint* p = s->head; p; p = p->next, k++) {
            EXPECT_EQ(p->x, xs[k]);
            EXPECT_EQ(p->y, ys[k]);
        }
        EXPECT_EQ(k, 3);
        EXPECT_EQ(s->tail->x, 13.5f);
    }
}

TEST_F(SplineTest, DamagedDrawingsKeepTheirWholeStrokes) {
    for (const DamagedDrawing& d : damagedDrawings()) {
        // An exact-size heap copy, so AddressSanitizer sees any read past the data.
        unsigned char* copy = (unsigned char*)malloc(d.bytes.size() + 1);
        if (!d.bytes.empty())
            memcpy(copy, d.bytes.data(), d.bytes.size());
        SplineContainer* c = loadSplineContainer(copy, (uint32_t)d.bytes.size());
        ASSERT_NE(c, nullptr) << d.what;
        ASSERT_EQ(c->count, 1) << d.what;
        std::vector<int> points;
        uint32_t total = 0;
        for (Spline* s = c->head->head; s; s = s->next) {
            points.push_back(s->count);
            total += (uint32_t)s->count;
            for (SplinePoint* p = s->head; p; p = p->next)
                EXPECT_TRUE(isfinite(p->x) && isfinite(p->y)) << d.what;
        }
        EXPECT_EQ(c->total, 10 * total) << d.what;
        if (d.anyShape)
            EXPECT_LE(total, d.bytes.size() / 8) << d.what;
        else
            EXPECT_EQ(points, d.points) << d.what;
        drawnStrips([&] { drawSplineContainer(c, 0.0f, 1.0f); });
        deleteSplineContainer(c);
        free(copy);
    }
    SplineContainer* none = loadSplineContainer(nullptr, 100);
    EXPECT_EQ(none->head->count, 0);
}

TEST_F(SplineTest, NaturalCubicMeetsItsConditions) {
    // Through the points, with continuous first and second derivatives and no curvature at the ends.
    const float xs[] = {0, 10, 30, 20, 50}, ys[] = {5, -5, 15, 0, 40};
    const int n = 4;
    CubicSegment points[n + 1] = {}, s[n];
    for (int i = 0; i <= n; i++) {
        points[i].ax = xs[i];
        points[i].ay = ys[i];
    }
    ASSERT_EQ(calcNaturalCubic(s, n, points), 1);
    const float eps = 1e-3f;
    for (int k = 0; k < n; k++) {
        EXPECT_NEAR(s[k].ax, xs[k], eps);
        EXPECT_NEAR(s[k].ax + s[k].bx + s[k].cx + s[k].dx, xs[k + 1], eps);
        EXPECT_NEAR(s[k].ay + s[k].by + s[k].cy + s[k].dy, ys[k + 1], eps);
        if (k + 1 < n) {
            EXPECT_NEAR(s[k].bx + 2 * s[k].cx + 3 * s[k].dx, s[k + 1].bx, eps);
            EXPECT_NEAR(2 * s[k].cy + 6 * s[k].dy, 2 * s[k + 1].cy, eps);
        }
    }
    EXPECT_NEAR(s[0].cx, 0, eps);
    EXPECT_NEAR(2 * s[n - 1].cy + 6 * s[n - 1].dy, 0, eps);

    // The three-dimensional twin samples the same curves: vertex j of segment k at u = j / steps.
    const int steps = 7;
    float triples[(n + 1) * 3], out[n * steps * 3];
    for (int i = 0; i <= n; i++) {
        triples[i * 3] = xs[i];
        triples[i * 3 + 1] = ys[i];
        triples[i * 3 + 2] = xs[n - i];
    }
    ASSERT_EQ(createCubicSpline(out, n, steps, triples), 1);
    for (int k = 0; k < n; k++) {
        for (int j = 0; j < steps; j++) {
            float u = (float)j / steps;
            const float* v = out + (k * steps + j) * 3;
            EXPECT_NEAR(v[0], ((s[k].dx * u + s[k].cx) * u + s[k].bx) * u + s[k].ax, eps);
            EXPECT_NEAR(v[1], ((s[k].dy * u + s[k].cy) * u + s[k].by) * u + s[k].ay, eps);
        }
    }
    EXPECT_NEAR(out[2], xs[n], eps);

    // Nothing to solve for a single point or no steps: the output is left alone.
    float untouched[3] = {-1, -1, -1};
    EXPECT_EQ(createCubicSpline(untouched, 0, 10, triples), 0);
    EXPECT_EQ(createCubicSpline(untouched, 1, 0, triples), 0);
    EXPECT_EQ(calcNaturalCubic(s, 0, points), 0);
    EXPECT_EQ(untouched[0], -1);
}

TEST_F(SplineTest, BezierPoints) {
    const BezierPoint cp[4] = {{0, 0, {}}, {0, 30, {}}, {40, 30, {}}, {40, 0, {}}};
    BezierPoint curve[5];
    ComputeBezier(cp, 5, curve);
    EXPECT_FLOAT_EQ(curve[0].x, 0);
    EXPECT_FLOAT_EQ(curve[4].x, 40);
    EXPECT_FLOAT_EQ(curve[4].y, 0);
    EXPECT_FLOAT_EQ(curve[2].x, 20); // (P0 + 3 P1 + 3 P2 + P3) / 8
    EXPECT_FLOAT_EQ(curve[2].y, 22.5f);
    // One point is the start, not a point at a parameter of 0 / 0.
    BezierPoint one[1];
    ComputeBezier(cp, 1, one);
    EXPECT_EQ(one[0].x, 0);
    EXPECT_EQ(one[0].y, 0);
}

TEST_F(SplineTest, TwoPointSplineDrawsStraightTowardItsEnd) {
    SplineContainer* c = addSplineContainer();
    Spline* s = addSpline(addSplineLayer(c));
    addSplinePoint(c, s, 100, 200, 0);
    addSplinePoint(c, s, 200, 250, 0);
    std::vector<Strip> strips = drawnStrips([&] { drawSplineContainer(c, 0.0f, 1.0f); });
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(strips[0].size(), 10u);
    for (int j = 0; j < 10; j++) {
        EXPECT_NEAR(strips[0][j].x, 100 + 10 * j, 1e-2) << j;
        EXPECT_NEAR(strips[0][j].y, 200 + 5 * j, 1e-2) << j;
    }

    // On screen: a white stroke of its width (8 pixels) along the line, nothing beside it.
    c->head->head->width = 8;
    drawClearColor(0, 0, 0, 1);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawColor3f(1, 1, 1);
    perspective2dBegin(W, H);
    drawSplineContainer(c, 0.0f, 1.0f);
    perspective2dEnd();
    std::vector<BenchPixel> around = benchReadRegion(140, 210, 1, 21); // x 140 from y 210 to 230
    int lit = 0;
    for (int y = 0; y < 21; y++) {
        lit += around[y].r > 200;
        if (abs(y - 10) <= 2) {
            EXPECT_GT(around[y].r, 200) << "y " << 210 + y;
        } else if (abs(y - 10) >= 8) {
            EXPECT_LT(around[y].r, 30) << "y " << 210 + y;
        }
    }
    EXPECT_GE(lit, 7); // across the stroke: 8 / cos(26.6 degrees), about 9 pixels
    EXPECT_LE(lit, 11);
    EXPECT_LT(benchReadPixel(195, 248).r, 30) << "the strip ends at its last vertex, (190, 245)";
}

TEST_F(SplineTest, FromTrimsEveryStrokeAndToTracesTheDrawing) {
    SplineContainer* c = loadSplineContainer(splineTestiData.data, splineTestiData.size);
    struct Case {
        float from, to;
        std::vector<int> vertices; // per drawn strip
    };
    const std::vector<int> whole = {70, 50, 220, 120, 150, 100, 80, 150, 80, 40, 50, 50, 60};
    const Case cases[] = {
        {0.0f, 1.0f, whole},
        {0.5f, 1.0f, {35, 25, 110, 60, 75, 50, 40, 75, 40, 20, 25, 25, 30}},
        // The counter reaches 675 (half of 1350) inside the sixth stroke.
        {0.0f, 0.5f, {70, 50, 220, 120, 150, 66}},
        {0.5f, 0.75f, {35, 25, 110, 60, 75, 34}},
        // The counter only runs to 1219: a cut below 1218 drops the last vertex, anything above
        // 1219 draws everything.
        {0.0f, 1217.5f / 1350.0f, {70, 50, 220, 120, 150, 100, 80, 150, 80, 40, 50, 50, 59}},
        {0.0f, 1219.5f / 1350.0f, whole},
        {0.0f, 0.999f, whole},
        // A range start below 0 starts at each stroke's first vertex.
        {-0.5f, 1.0f, whole},
        {1.0f, 1.0f, {}},
    };
    for (const Case& k : cases) {
        std::vector<Strip> strips = drawnStrips([&] { drawSplineContainer(c, k.from, k.to); });
        EXPECT_EQ(stripSizes(strips), k.vertices) << "from " << k.from << " to " << k.to;
    }
    // The strokes start where the drawing does.
    std::vector<Strip> strips = drawnStrips([&] { drawSplineContainer(c, 0.0f, 1.0f); });
    ASSERT_FALSE(strips.empty());
    EXPECT_NEAR(strips[0][0].x, 338, 1e-2);
    EXPECT_NEAR(strips[0][0].y, 429, 1e-2);
}

TEST_F(SplineTest, DeletingCutsTheLists) {
    ASSERT_EQ(splineContainerListHead(), nullptr);
    SplineContainer* a = addSplineContainer();
    SplineContainer* b = loadSplineContainer(splineTestiData.data, splineTestiData.size);
    addSplineContainer();
    // The list ends before the deleted container; those after it go with it.
    deleteSplineContainer(b);
    EXPECT_EQ(splineContainerListHead(), a);
    EXPECT_EQ(splineContainerListTail(), a);
    EXPECT_EQ(a->next, nullptr);
    // Deleting the head empties the list; the next container heads it.
    deleteSplineContainer(a);
    EXPECT_EQ(splineContainerListHead(), nullptr);
    EXPECT_EQ(splineContainerListTail(), nullptr);
    SplineContainer* d = addSplineContainer();
    EXPECT_EQ(splineContainerListHead(), d);
    EXPECT_EQ(splineContainerListTail(), d);

    // A deleted layer chain is cut from its container, which stays drawable.
    SplineLayer* first = addSplineLayer(d);
    SplineLayer* second = addSplineLayer(d);
    addSplineLayer(d);
    Spline* s = addSpline(second);
    addSplinePoint(d, s, 1, 1, 0);
    addSplinePoint(d, s, 9, 9, 0);
    deleteSplineLayer(second);
    EXPECT_EQ(d->count, 1);
    EXPECT_EQ(d->head, first);
    EXPECT_EQ(d->tail, first);
    EXPECT_EQ(first->next, nullptr);
    Spline* t = addSpline(addSplineLayer(d));
    addSplinePoint(d, t, 5, 5, 0);
    addSplinePoint(d, t, 50, 5, 0);
    EXPECT_EQ(stripSizes(drawnStrips([&] { drawSplineContainer(d, 0.0f, 1.0f); })), std::vector<int>{10});
}

} // namespace
