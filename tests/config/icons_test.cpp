/*
 * Checks the icon set. window_icon_rgba's raw pixels must match the decoded 16x16 PNG and must
 * show green on a black background. Every PNG must have its expected size, and the .ico and .icns
 * bundle files must start with their headers. Images load from ICONS_DIR through gdk-pixbuf, and
 * the Pixbuf handle unrefs them.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "config/window_icon.h"

namespace tallowick::config {
namespace {

struct PixbufUnref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

Pixbuf load(const std::string& name) {
  GError* error = nullptr;
  // A failed load is recorded without stopping the test; the caller's ASSERT_TRUE on the null
  // handle is what stops it.
  Pixbuf pixbuf(gdk_pixbuf_new_from_file((std::string(ICONS_DIR) + "/" + name).c_str(), &error));
  if (error) {
    ADD_FAILURE() << name << ": " << error->message;
    g_error_free(error);
  }
  return pixbuf;
}

TEST(WindowIcon, EqualsTheDecodedSixteenPixelImage) {
  const auto icon = window_icon_rgba();
  // 16 x 16 pixels x 4 bytes per RGBA pixel = 1024.
  ASSERT_EQ(icon.size(), 1024u);
  // Starting at index 3, the first pixel's alpha byte, and stepping one pixel at a time, every
  // pixel must be fully opaque.
  for (std::size_t i = 3; i < icon.size(); i += 4) ASSERT_EQ(icon[i], 255) << "pixel " << i / 4;

  const auto png = load("16x16.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(gdk_pixbuf_get_width(png.get()), 16);
  ASSERT_EQ(gdk_pixbuf_get_height(png.get()), 16);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(png.get()), 4);
  const int stride = gdk_pixbuf_get_rowstride(png.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(png.get());
  for (int row = 0; row < 16; ++row) {
    // The comparison runs row by row, 64 bytes (16 pixels x 4) each, because the pixbuf's row
    // stride may be wider than the pixel data.
    EXPECT_EQ(std::memcmp(pixels + row * stride, icon.data() + row * 64, 64), 0) << "row " << row;
  }
}

TEST(WindowIcon, ShowsGreenOnBlack) {
  const auto icon = window_icon_rgba();
  EXPECT_EQ(icon[0] + icon[1] + icon[2], 0);  // a black corner
  bool green = false;
  for (std::size_t i = 0; i < icon.size(); i += 4) {
    // A pixel counts as green when its green channel is above 150 while red is below 80 and blue
    // below 150.
    green = green || (icon[i + 1] > 150 && icon[i] < 80 && icon[i + 2] < 150);
  }
  EXPECT_TRUE(green);
}

TEST(IconSet, SizesAndBundleFiles) {
  const std::pair<const char*, int> images[] = {
      {"16x16.png", 16},    {"32x32.png", 32},    {"48x48.png", 48},       {"64x64.png", 64},
      {"128x128.png", 128}, {"256x256.png", 256}, {"128x128@2x.png", 256},
  };
  for (const auto& [name, size] : images) {
    const auto png = load(name);
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(gdk_pixbuf_get_width(png.get()), size) << name;
    EXPECT_EQ(gdk_pixbuf_get_height(png.get()), size) << name;
  }
  std::ifstream ico(std::string(ICONS_DIR) + "/icon.ico", std::ios::binary);
  const std::string ico_bytes{std::istreambuf_iterator<char>(ico), {}};
  ASSERT_GE(ico_bytes.size(), 6u);
  EXPECT_EQ(ico_bytes.substr(0, 6), std::string("\0\0\1\0\6\0", 6));  // an icon of six images
  std::ifstream icns(std::string(ICONS_DIR) + "/icon.icns", std::ios::binary);
  const std::string icns_bytes{std::istreambuf_iterator<char>(icns), {}};
  // The icns container starts with its four-letter magic.
  EXPECT_EQ(icns_bytes.substr(0, 4), "icns");
}

}  // namespace
}  // namespace tallowick::config
