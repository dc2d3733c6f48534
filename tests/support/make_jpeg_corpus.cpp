// Writes the JPEG seeds of the picture fuzz target into the folder "picture"
// under the folder named on the command line: every colour space and
// sampling, baseline and progressive, restarts and arithmetic coding, a
// picture large enough to be shrunk as it is decoded, files cut short (in
// either coding), closed early by an end marker or whole without one, whole
// arithmetic-coded ones whose data ends before their black bottom rows or
// whose last rows come from their last bytes, one cut above a short last row,
// files claiming sizes that are refused, and one whose scans take too much
// work. Rerunning gives the same bytes.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "jpegfile.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string folder;

std::string pathOf(const std::string &name)
{
    return folder + "/" + name;
}

Bytes load(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    Bytes bytes;
    if (f) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    if (bytes.empty()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return bytes;
}

void save(const std::string &name, const Bytes &bytes)
{
    std::FILE *f = std::fopen(pathOf(name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(name.c_str());
        std::exit(1);
    }
}

// A pattern with edges and smooth parts, so every kind of block occurs.
jpegfile::Pixel pattern(int x, int y)
{
    const int r = (x * 7 + y * 3) % 256, g = (x * y) % 256, b = ((x / 4 + y / 4) % 2) * 200 + 20;
    return 0xFF000000u | jpegfile::Pixel(r) << 16 | jpegfile::Pixel(g) << 8 | jpegfile::Pixel(b);
}

// The seed, written through libjpeg; its bytes.
Bytes picture(const std::string &name, int width, int height, const jpegfile::Options &options)
{
    const bool written = jpegfile::write(pathOf(name), width, height, [width](int y, jpegfile::Pixel *row) {
        for (int x = 0; x < width; ++x)
            row[x] = pattern(x, y);
    }, options);
    if (!written) {
        std::fprintf(stderr, "%s could not be written\n", name.c_str());
        std::exit(1);
    }
    return load(pathOf(name));
}

// The pattern above row top, black from there down.
Bytes blackBelow(const std::string &name, int width, int height, int top, const jpegfile::Options &options)
{
    const bool written = jpegfile::write(pathOf(name), width, height, [width, top](int y, jpegfile::Pixel *row) {
        for (int x = 0; x < width; ++x)
            row[x] = y < top ? pattern(x, y) : 0xFF000000u;
    }, options);
    if (!written) {
        std::fprintf(stderr, "%s could not be written\n", name.c_str());
        std::exit(1);
    }
    return load(pathOf(name));
}

// A picture of one colour, whose repeated scans still decode.
Bytes plain(const std::string &name, int width, int height, const jpegfile::Options &options)
{
    if (!jpegfile::writePlain(pathOf(name), width, height, 0xFF336699u, options)) {
        std::fprintf(stderr, "%s could not be written\n", name.c_str());
        std::exit(1);
    }
    return load(pathOf(name));
}

// The seed, its rows made by make(y, row, width), written through libjpeg; its bytes.
Bytes written(const std::string &name, int width, int height,
              const std::function<void(int, jpegfile::Pixel *, int)> &make, const jpegfile::Options &options)
{
    if (!jpegfile::write(pathOf(name), width, height, [&](int y, jpegfile::Pixel *row) { make(y, row, width); }, options)) {
        std::fprintf(stderr, "%s could not be written\n", name.c_str());
        std::exit(1);
    }
    return load(pathOf(name));
}

Bytes firstBytes(const Bytes &bytes, std::size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    folder = std::string(argv[1]) + "/picture";
    using jpegfile::Kind;
    picture("jpeg_baseline_420", 13, 11, {});
    const Bytes full = picture("jpeg_baseline_444", 13, 11, {Kind::Colour, false, true});
    picture("jpeg_progressive_420", 13, 11, {Kind::Colour, true});
    const Bytes progressive = picture("jpeg_progressive_444", 17, 9, {Kind::Colour, true, true});
    picture("jpeg_grey", 13, 11, {Kind::Grey});
    picture("jpeg_grey_progressive", 13, 11, {Kind::Grey, true});
    picture("jpeg_rgb", 13, 11, {Kind::Rgb});
    picture("jpeg_cmyk", 13, 11, {Kind::Cmyk});
    picture("jpeg_cmyk_progressive", 13, 11, {Kind::Cmyk, true});
    picture("jpeg_restarts", 40, 30, {Kind::Colour, false, false, 90, 1});
    const Bytes arithmetic = picture("jpeg_arithmetic", 40, 30, {Kind::Colour, true, false, 90, 0, true});
    // Fitted into the fuzz body's boxes it is decoded at an eighth of its size.
    const Bytes large = picture("jpeg_large_420", 400, 300, {Kind::Colour, false, false, 50});
    const Bytes largeProgressive = picture("jpeg_large_progressive", 400, 300, {Kind::Colour, true, false, 50});

    save("jpeg_soi_only", Bytes{0xFF, 0xD8, 0xFF});
    save("jpeg_cut_in_header", firstBytes(full, 40));
    save("jpeg_cut_in_scan", firstBytes(large, large.size() / 2));
    save("jpeg_progressive_cut", firstBytes(largeProgressive, largeProgressive.size() / 2));
    // Without its end marker: the data runs out in the first row.
    save("jpeg_at_limit_cut_short", firstBytes(jpegfile::withFrameSize(full, 8192, 8192), full.size() - 2));
    save("jpeg_just_over_limit", jpegfile::withFrameSize(full, 8193, 8192));
    // Its pixels would fit, but not beside the coefficients it holds.
    save("jpeg_progressive_over_decoding_limit", jpegfile::withFrameSize(progressive, 8192, 8192));
    save("jpeg_zero_width", jpegfile::withFrameSize(full, 0, 11));
    // Whole but for the end marker: shown.
    save("jpeg_without_end_marker", firstBytes(full, full.size() - 2));
    save("jpeg_progressive_without_end_marker", firstBytes(progressive, progressive.size() - 2));
    save("jpeg_arithmetic_without_end_marker", firstBytes(arithmetic, arithmetic.size() - 2));
    // Data that stops at an end marker: cut short, and so is a header of the
    // largest size whose scan has no data at all.
    const std::size_t scan = jpegfile::lastScanAt(full);
    const std::size_t data = scan + 2 + (std::size_t(full[scan + 2]) << 8 | full[scan + 3]);
    Bytes closed = firstBytes(full, data + (full.size() - data) / 2);
    closed.insert(closed.end(), {0xFF, 0xD9});
    save("jpeg_cut_closed_by_end_marker", closed);
    Bytes noData = firstBytes(jpegfile::withFrameSize(full, 8192, 8192), data);
    noData.insert(noData.end(), {0xFF, 0xD9});
    save("jpeg_no_data_closed_by_end_marker", noData);
    // In arithmetic coding the decoder takes zeros where the data ends: cut
    // in its data, closed by an end marker or not, at a restart marker, and
    // a progressive one cut in its middle.
    const Bytes arithmeticLarge = picture("jpeg_arithmetic_large", 400, 300, {Kind::Colour, false, false, 50, 0, true});
    save("jpeg_arithmetic_cut_in_scan", firstBytes(arithmeticLarge, arithmeticLarge.size() / 2));
    Bytes arithmeticClosed = firstBytes(arithmeticLarge, arithmeticLarge.size() / 2);
    arithmeticClosed.insert(arithmeticClosed.end(), {0xFF, 0xD9});
    save("jpeg_arithmetic_cut_closed_by_end_marker", arithmeticClosed);
    const Bytes arithmeticRestarts = picture("jpeg_arithmetic_restarts", 80, 64, {Kind::Colour, false, false, 90, 1, true});
    std::vector<std::size_t> restartMarkers;
    for (std::size_t at = jpegfile::lastScanAt(arithmeticRestarts); at + 1 < arithmeticRestarts.size(); ++at)
        if (arithmeticRestarts[at] == 0xFF && (arithmeticRestarts[at + 1] & 0xF8) == 0xD0)
            restartMarkers.push_back(at);
    if (restartMarkers.empty()) {
        std::fprintf(stderr, "jpeg_arithmetic_restarts has no restart marker\n");
        return 1;
    }
    save("jpeg_arithmetic_cut_at_restart", firstBytes(arithmeticRestarts, restartMarkers[restartMarkers.size() / 2]));
    const Bytes arithmeticProgressive =
        picture("jpeg_arithmetic_progressive_large", 400, 300, {Kind::Colour, true, false, 50, 0, true});
    Bytes progressiveClosed = firstBytes(arithmeticProgressive, arithmeticProgressive.size() / 2);
    progressiveClosed.insert(progressiveClosed.end(), {0xFF, 0xD9});
    save("jpeg_arithmetic_progressive_cut_closed_by_end_marker", progressiveClosed);
    // Whole, though their data ends rows of blocks before their last: the
    // black rows need none. Shown, and so is one without its end marker.
    blackBelow("jpeg_arithmetic_black_below", 80, 64, 16, {Kind::Colour, false, false, 90, 0, true});
    const Bytes progressiveBlack =
        blackBelow("jpeg_arithmetic_progressive_black_below", 80, 64, 16, {Kind::Colour, true, false, 90, 0, true});
    save("jpeg_arithmetic_progressive_black_below_without_end_marker",
         firstBytes(progressiveBlack, progressiveBlack.size() - 2));
    // Whole, though the decoder's data ends early and the picture goes on
    // changing: a gradient's last rows come from its last bytes and the
    // zeros after them, a progressive one's last scan ends in its first row.
    const auto gradientDown = [](int height) {
        return [height](int y, jpegfile::Pixel *row, int width) { std::fill(row, row + width, jpegfile::navyToSky(double(y) / height)); };
    };
    written("jpeg_arithmetic_grey_gradient", 640, 480, gradientDown(480), {Kind::Grey, false, false, 30, 0, true});
    written("jpeg_arithmetic_progressive_gradient", 320, 240, gradientDown(240), {Kind::Colour, true, false, 50, 0, true});
    jpegfile::Options halfWidth{Kind::Colour, true, false, 75, 0, true};
    halfWidth.halfWidthChroma = true;
    written("jpeg_arithmetic_progressive_422", 7, 9, gradientDown(9), halfWidth);
    // Cut above its last row of blocks, which is one pixel tall.
    const Bytes photograph = written("jpeg_arithmetic_photograph", 160, 145, [](int y, jpegfile::Pixel *row, int width) {
        for (int x = 0; x < width; ++x)
            row[x] = jpegfile::photograph(x, y, width, 145);
    }, {Kind::Colour, false, false, 80, 0, true});
    save("jpeg_arithmetic_photograph_cut_above_short_row", firstBytes(photograph, photograph.size() * 88 / 100));
    // Its last scan repeated: more passes over the picture than are accepted.
    const Bytes flat = plain("jpeg_repeated_scans", 64, 48, {Kind::Colour, true});
    save("jpeg_repeated_scans", jpegfile::withLastScanRepeated(flat, 40));
    return 0;
}
