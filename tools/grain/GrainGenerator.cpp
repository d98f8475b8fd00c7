// Writes the grain textures that every textured panel tiles: "grain-soft.png" (light
// specks for the dark theme) and "grain-light.png" (dark specks for the light theme).
// The noise comes from a fixed seed and our own generator, so every build writes the
// same pixels.
//
//   kestrovin-grain-generator <output folder>
#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int side = 256;

// splitmix64: small, well mixed and the same on every platform.
struct Noise {
    std::uint64_t state;
    double next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) / double(1ull << 53);
    }
};

// Noise in 0..1 on a torus, softened by `passes` box averages that wrap at the edges,
// so the tile repeats without a seam.
std::vector<double> field(std::uint64_t seed, int passes)
{
    Noise noise{seed};
    std::vector<double> values(side * side);
    for (double& v : values)
        v = noise.next();
    for (int p = 0; p < passes; ++p) {
        std::vector<double> soft(values.size());
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                double sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += values[((y + dy + side) % side) * side + (x + dx + side) % side];
                soft[y * side + x] = sum / 9.0;
            }
        }
        values.swap(soft);
    }
    // Stretch back to the full range after the averaging narrowed it.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double lo = *low;
    const double span = std::max(1e-9, *high - lo);
    for (double& v : values)
        v = (v - lo) / span;
    return values;
}

bool write(const QString& path, std::uint64_t seed, int passes, QRgb colour, double maxAlpha)
{
    const std::vector<double> values = field(seed, passes);
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int alpha = int(values[y * side + x] * maxAlpha * 255.0 + 0.5);
            line[x] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
        }
    }
    return image.save(path, "PNG", 9);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    const bool soft = write(folder + QStringLiteral("/grain-soft.png"), 0x6B657374726F7631ull, 1, qRgb(255, 255, 255), 0.05);
    const bool light = write(folder + QStringLiteral("/grain-light.png"), 0x6B657374726F7632ull, 1, qRgb(0, 0, 0), 0.06);
    return soft && light ? 0 : 1;
}
