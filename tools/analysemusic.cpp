// analysemusic: renders a module with libopenmpt at 48 kHz stereo and prints how loud and how bright it is,
// second by second and per section of the show, plus the peak of its last tenth of a second. A quick ear
// for the arrangement when changing tools/makemusic.cpp.
//
// Usage: analysemusic MODULE [SECTION_START ...]   (section starts in seconds; default 0 23.04 47.04 63.04)
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

constexpr int RATE = 48000;
constexpr int WINDOW = 2048; // samples per spectrum
constexpr double PI = 3.14159265358979323846;

// In-place radix-2 FFT; the size must be a power of two.
static void fft(std::vector<std::complex<double>>& a) {
    size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * PI / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; k++, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Spectral centroid in Hz of a Hann-windowed stretch of the mono mix; weights are magnitudes. Returns -1 for
// silence.
static double centroid(const float* mono) {
    std::vector<std::complex<double>> a(WINDOW);
    for (int i = 0; i < WINDOW; i++)
        a[i] = mono[i] * (0.5 - 0.5 * std::cos(2 * PI * i / (WINDOW - 1)));
    fft(a);
    double sum = 0, weighted = 0;
    for (int k = 1; k < WINDOW / 2; k++) {
        double m = std::abs(a[k]);
        sum += m;
        weighted += m * k * (double)RATE / WINDOW;
    }
    return sum > 1e-9 ? weighted / sum : -1;
}

static double dB(double amplitude) {
    return 20 * std::log10(std::max(amplitude, 1e-10));
}

// Loudness and brightness of a stretch of frames [from, to).
struct Measure {
    double rmsDb, centroidHz, peak;
};

static Measure measure(const std::vector<float>& left, const std::vector<float>& right, size_t from,
                       size_t to) {
    to = std::min(to, left.size());
    double energy = 0, peak = 0;
    for (size_t i = from; i < to; i++) {
        energy += left[i] * left[i] + right[i] * right[i];
        peak = std::max(peak, (double)std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    // The centroid is averaged over the windows, each weighted by its energy, so quiet gaps count little.
    std::vector<float> mono(WINDOW);
    double cSum = 0, cWeight = 0;
    for (size_t at = from; at + WINDOW <= to; at += WINDOW) {
        double e = 0;
        for (int i = 0; i < WINDOW; i++) {
            mono[i] = 0.5f * (left[at + i] + right[at + i]);
            e += mono[i] * mono[i];
        }
        double c = centroid(mono.data());
        if (c > 0) {
            cSum += c * e;
            cWeight += e;
        }
    }
    double rms = to > from ? std::sqrt(energy / (2.0 * (to - from))) : 0;
    return Measure{dB(rms), cWeight > 0 ? cSum / cWeight : 0, peak};
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: analysemusic MODULE [SECTION_START ...]\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "analysemusic: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<char> bytes;
    char buffer[65536];
    while (size_t n = fread(buffer, 1, sizeof buffer, f))
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        fprintf(stderr, "analysemusic: %s is not a module libopenmpt can play\n", argv[1]);
        return 1;
    }
    std::vector<float> left, right, l(4800), r(4800);
    while (size_t n = openmpt_module_read_float_stereo(mod, RATE, l.size(), l.data(), r.data())) {
        left.insert(left.end(), l.begin(), l.begin() + n);
        right.insert(right.end(), r.begin(), r.begin() + n);
    }
    openmpt_module_destroy(mod);

    std::vector<double> starts;
    for (int i = 2; i < argc; i++)
        starts.push_back(std::atof(argv[i]));
    if (starts.empty())
        starts = {0, 23.04, 47.04, 63.04};
    double length = (double)left.size() / RATE;

    printf("length %.2f s\n\nsecond   RMS dBFS  centroid Hz  peak dBFS\n", length);
    for (size_t s = 0; s * RATE < left.size(); s++) {
        Measure m = measure(left, right, s * RATE, (s + 1) * RATE);
        printf("%6zu  %8.1f  %11.0f  %9.1f\n", s, m.rmsDb, m.centroidHz, dB(m.peak));
    }
    printf("\nsection          RMS dBFS  centroid Hz  peak dBFS\n");
    for (size_t i = 0; i < starts.size(); i++) {
        double end = i + 1 < starts.size() ? starts[i + 1] : length;
        Measure m = measure(left, right, (size_t)(starts[i] * RATE), (size_t)(end * RATE));
        printf("%6.2f-%6.2f  %8.1f  %11.0f  %9.1f\n", starts[i], end, m.rmsDb, m.centroidHz, dB(m.peak));
    }
    Measure whole = measure(left, right, 0, left.size());
    Measure tail = measure(left, right, left.size() - RATE / 10, left.size());
    printf("\nwhole peak %.2f dBFS, last 0.1 s peak %.1f dBFS\n", dB(whole.peak), dB(tail.peak));
    return 0;
}
