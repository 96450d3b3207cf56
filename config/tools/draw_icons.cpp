// Draws the application's icon set: a green emblem (a ring around a serial
// signal trace) on black. Run by hand when the emblem changes; its outputs
// are kept in the repository:
//   cmake --build <build> --target tallowick_draw_icons
//   <build>/config/tallowick_draw_icons config/icons config/window_icon_data.inc
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Red, green and blue in cairo's 0 to 1 range.
constexpr double kGreen[] = {0.133, 0.773, 0.369};  // #22C55E

// Paints one square icon of size by size pixels, and the caller owns the returned surface. Every
// length scales with size, with 1.5 pixels as the smallest stroke width.
cairo_surface_t* draw(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const double s = size;
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Opaque black fills the whole surface first, so no pixel is left transparent.
  cairo_paint(cr);
  cairo_set_source_rgb(cr, kGreen[0], kGreen[1], kGreen[2]);

  // The ring.
  const double line = std::max(1.5, s * 0.08);
  cairo_set_line_width(cr, line);
  // The radius keeps the stroke's outer edge 0.04 s inside the border. At size 256 the line is
  // 20.48 wide and the radius is 128 − 10.24 − 10.24 = 107.52. At 16 the width floors at 1.5 and
  // the radius is 8 − 0.75 − 0.64 = 6.61.
  cairo_arc(cr, s / 2, s / 2, s / 2 - line / 2 - s * 0.04, 0, 2 * M_PI);
  cairo_stroke(cr);

  // A square-wave trace across the middle: the bits on the wire.
  cairo_set_line_width(cr, std::max(1.5, s * 0.07));
  // Miter joins keep the trace's corners square.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // y grows downward, so high (0.38 s) lies above low (0.62 s).
  const double left = s * 0.22, right = s * 0.78, high = s * 0.38, low = s * 0.62;
  // Four equal steps across 56 percent of the width. At 256, left is 56.32, right is 199.68 and
  // each step is 35.84.
  const double step = (right - left) / 4;
  // The trace starts low, rises after the first step, falls after the second, and rises after the
  // third to end high at the right edge.
  cairo_move_to(cr, left, low);
  cairo_line_to(cr, left + step, low);
  cairo_line_to(cr, left + step, high);
  cairo_line_to(cr, left + 2 * step, high);
  cairo_line_to(cr, left + 2 * step, low);
  cairo_line_to(cr, left + 3 * step, low);
  cairo_line_to(cr, left + 3 * step, high);
  cairo_line_to(cr, right, high);
  cairo_stroke(cr);
  cairo_destroy(cr);
  // Finishes pending drawing so the pixel data is complete before gdk-pixbuf reads it.
  cairo_surface_flush(surface);
  return surface;
}

// The image as 32-bit RGBA (cairo alone would store an opaque image as RGB).
GdkPixbuf* rgba(int size) {
  cairo_surface_t* surface = draw(size);
  // The pixbuf holds its own pixels, so the surface is destroyed at once; the caller unrefs the
  // pixbuf.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

std::vector<unsigned char> png_bytes(int size) {
  GdkPixbuf* pixbuf = rgba(size);
  gchar* buffer = nullptr;
  gsize length = 0;
  // Encodes as PNG with no extra options. The buffer comes from gdk-pixbuf and is released with
  // g_free once copied.
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
  std::vector<unsigned char> out(buffer, buffer + length);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

void write(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The temporary stream closes at the end of the statement, and any existing file at path is
  // replaced.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Appends the n low bytes of x, least significant first: put_le(v, 32, 2) appends 0x20 then 0x00.
void put_le(std::vector<unsigned char>& v, std::uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
// Always four bytes, most significant first, as the ICNS length fields need.
void put_be(std::vector<unsigned char>& v, std::uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}

// Windows icon: a directory of PNG images.
std::vector<unsigned char> ico(const std::vector<int>& sizes) {
  std::vector<unsigned char> out;
  // The header: a reserved zero, type 1 for an icon, then the image count, each two bytes
  // little-endian.
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(sizes.size()), 2);
  std::vector<std::vector<unsigned char>> images;
  for (int s : sizes) images.push_back(png_bytes(s));
  // The first image follows the 6-byte header and one 16-byte entry per size; with six sizes it
  // starts at byte 102.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // A width or height byte of 0 stands for 256 in this format, since 256 does not fit in one
    // byte.
    out.push_back(static_cast<unsigned char>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(static_cast<unsigned char>(sizes[i] >= 256 ? 0 : sizes[i]));
    // Colour count and reserved byte, both zero for 32-bit images.
    out.push_back(0);
    out.push_back(0);
    // One colour plane and 32 bits per pixel.
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(images[i].size()), 4);
    put_le(out, offset, 4);
    // Each image begins where the previous one ends.
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  // The images follow the directory in the same order as its entries, which matches the offsets
  // written above.
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// macOS icon: typed PNG entries.
std::vector<unsigned char> icns() {
  // Each four-letter type is paired with the pixel size drawn for it.
  const std::pair<const char*, int> types[] = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                               {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
                                               {"ic10", 1024}};
  std::vector<unsigned char> body;
  for (const auto& [type, size] : types) {
    const auto png = png_bytes(size);
    body.insert(body.end(), type, type + 4);
    // The entry length counts its own 8-byte header (type plus length) as well as the PNG.
    put_be(body, static_cast<std::uint32_t>(png.size() + 8));
    body.insert(body.end(), png.begin(), png.end());
  }
  std::vector<unsigned char> out{'i', 'c', 'n', 's'};
  // The file length likewise includes the leading "icns" tag and its own four bytes.
  put_be(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The 16-pixel image as straight RGBA bytes for the default window icon.
std::string window_icon_source() {
  GdkPixbuf* pixbuf = rgba(16);
  // Rows may be padded past 64 bytes, so each row is reached through the stride.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
  std::string out =
      "// The 16 by 16 window icon as RGBA bytes, rows top to bottom. Written by\n"
      "// config/tools/draw_icons.cpp; equals the decoded icons/16x16.png.\n";
  for (int y = 0; y < 16; ++y) {
    // 64 bytes per row, that is 16 pixels of 4 channels each. Every value is followed by a comma,
    // and each pixel row becomes one line of text.
    for (int x = 0; x < 64; ++x) out += std::to_string(data[y * stride + x]) + ",";
    out += '\n';
  }
  g_object_unref(pixbuf);
  return out;
}

}  // namespace

// Exits with 2 on a wrong argument count; every output is overwritten without asking.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <icons folder> <window icon .inc>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Each size is drawn afresh at its own scale, not shrunk from a larger image.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    write(dir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png", png_bytes(size));
  }
  // The "@2x" file holds the 256-pixel drawing.
  write(dir + "/128x128@2x.png", png_bytes(256));
  write(dir + "/icon.ico", ico({16, 32, 48, 64, 128, 256}));
  write(dir + "/icon.icns", icns());
  const auto source = window_icon_source();
  write(argv[2], std::vector<unsigned char>(source.begin(), source.end()));
  return 0;
}
