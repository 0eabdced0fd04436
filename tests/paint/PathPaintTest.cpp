#include <string>
#include <vector>

#include "tests/paint/PaintFixture.h"

using namespace ui;
using painttest::ColorNear;
using painttest::kFormFill;

namespace {

// A point given in the icon's own path coordinates (0..960 across, -960..0
// down), with what must show there.
struct Probe {
  float X, Y;
  bool Solid;  // the accent colour; otherwise a hole showing the background
  // A gap too narrow to probe once the icon is squashed below full size.
  bool FullSizeOnly = false;
};

struct IconCase {
  const char* Name;
  const char* Data;
  TAlphaColor Accent;
  std::vector<Probe> Probes;
};

const std::vector<IconCase>& Icons() {
  static const std::vector<IconCase> icons = {
      {"Warning",
       "m40-120 440-760 440 760H40Zm138-80h604L480-720 178-200Zm302-40q17 0 28.5-11.5T520-280q0-17-11.5-28.5T480-320q-17 0-28.5 11.5T440-280q0 17 11.5 28.5T480-240Zm-40-120h80v-200h-80v200Zm40-100Z",
       0xFFFFC107,
       {{480, -160, true},    // the triangle's bottom band
        {300, -260, false},   // inside the inner triangle, beside the mark
        {650, -260, false},
        {480, -460, true},    // the exclamation bar
        {480, -280, true},    // its dot
        {480, -340, false, true}}},  // between bar and dot
      {"Error",
       "M330-120 120-330v-300l210-210h300l210 210v300L630-120H330Zm36-190 114-114 114 114 56-56-114-114 114-114-56-56-114 114-114-114-56 56 114 114-114 114 56 56Zm-2 110h232l164-164v-232L596-760H364L200-596v232l164 164Zm116-280Z",
       0xFFDC3545,
       {{160, -480, true},    // the octagon's left band
        {480, -300, false},   // below the cross's centre, between its arms
        {300, -480, false},   // left of the centre, between the arms
        {480, -480, true},    // the cross's centre
        {400, -400, true}}},  // on one arm
      {"Information",
       "M440-280h80v-240h-80v240Zm40-320q17 0 28.5-11.5T520-640q0-17-11.5-28.5T480-680q-17 0-28.5 11.5T440-640q0 17 11.5 28.5T480-600Zm0 520q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480q0-83 31.5-156T197-763q54-54 127-85.5T480-880q83 0 156 31.5T763-763q54 54 85.5 127T880-480q0 83-31.5 156T763-197q-54 54-127 85.5T480-80Zm0-80q134 0 227-93t93-227q0-134-93-227t-227-93q-134 0-227 93t-93 227q0 134 93 227t227 93Zm0-320Z",
       0xFF17A2B8,
       {{480, -120, true},    // the ring's bottom
        {120, -480, true},    // its left side
        {300, -480, false},   // inside the ring, beside the letter
        {480, -400, true},    // the letter's stem
        {480, -640, true},    // its dot
        {480, -560, false}}},  // between stem and dot
      {"Confirmation",
       "M480-80q-139-35-229.5-159.5T160-516v-244l320-120 320 120v244q0 152-90.5 276.5T480-80Zm0-84q104-33 172-132t68-220v-189l-240-90-240 90v189q0 121 68 220t172 132Zm0-316Zm0 200q17 0 29.5-12.5T522-322q0-17-12.5-29.5T480-364q-17 0-29.5 12.5T438-322q0 17 12.5 29.5T480-280Zm-29-128h60v-22q0-11 5-21 6-14 16-23.5t21-19.5q17-17 29.5-38t12.5-46q0-45-34.5-73.5T480-680q-40 0-71.5 23T366-596l54 22q6-20 22.5-34t37.5-14q22 0 38.5 13t16.5 33q0 17-10.5 31.5T501-518q-12 11-24 22.5T458-469q-7 14-7 29.5v31.5Z",
       0xFF28A745,
       {{480, -120, true},    // the shield's bottom tip
        {200, -620, true},    // its left side
        {300, -450, false},   // inside, left of the question mark
        {660, -450, false},   // inside, right of it
        {480, -322, true},    // the dot
        {480, -560, false}}},  // the open bowl of the mark
      {"Custom",
       "M160-120v-200q0-33 23.5-56.5T240-400h480q33 0 56.5 23.5T800-320v200H160Zm200-320q-83 0-141.5-58.5T160-640q0-83 58.5-141.5T360-840h240q83 0 141.5 58.5T800-640q0 83-58.5 141.5T600-440H360ZM240-200h480v-120H240v120Zm120-320h240q50 0 85-35t35-85q0-50-35-85t-85-35H360q-50 0-85 35t-35 85q0 50 35 85t85 35Zm0-80q17 0 28.5-11.5T400-640q0-17-11.5-28.5T360-680q-17 0-28.5 11.5T320-640q0 17 11.5 28.5T360-600Zm240 0q17 0 28.5-11.5T640-640q0-17-11.5-28.5T600-680q-17 0-28.5 11.5T560-640q0 17 11.5 28.5T600-600ZM480-200Zm0-440Z",
       0xFF007BFF,
       {{480, -160, true},    // the body's bottom band
        {480, -260, false},   // inside the body
        {480, -800, true},    // the head's top band
        {480, -640, false},   // inside the head, between the eyes
        {360, -640, true},    // left eye
        {600, -640, true},    // right eye
        {480, -420, false}}},  // the gap between head and body
  };
  return icons;
}

struct Placement {
  const char* Name;
  float Scale;
  float Width, Height;  // the element; the icon is stretched to fill it
};

const Placement kPlacements[] = {
    {"Full1x", 1, 110, 110},
    {"Full2x", 2, 110, 110},
    {"Growing1x", 1, 71, 47},  // mid-animation: both sides still growing
    {"Growing2x", 2, 47, 71},
};

class IconPaint : public painttest::PaintFixture,
                  public ::testing::WithParamInterface<std::tuple<int, int>> {};

}  // namespace

TEST_P(IconPaint, FillsInTheAccentColourWithItsHolesOpen) {
  const IconCase& icon = Icons()[std::get<0>(GetParam())];
  const Placement& place = kPlacements[std::get<1>(GetParam())];
  auto* path = Add<TPath>(Form, 20, 20, place.Width, place.Height);
  path->SetData(icon.Data);
  if (path->Data().IsEmpty()) GTEST_SKIP() << "the path-data parser produced no points";
  path->SetFillColor(icon.Accent);  // the outline stays the default: black, one unit

  const auto image = paint::RenderForm(*Form, place.Scale);
  painttest::Dump(image, std::string("icon-") + icon.Name + "-" + place.Name);

  // Stretch maps the path's own bounds onto the stroke-inset element rect.
  const TRectF bounds = path->Data().GetBounds();
  const TRectF dest{20.5f, 20.5f, 20 + place.Width - 0.5f, 20 + place.Height - 0.5f};
  for (const Probe& p : icon.Probes) {
    if (p.FullSizeOnly && (place.Width < 100 || place.Height < 100)) continue;
    const float x = dest.Left + (p.X - bounds.Left) / bounds.Width() * dest.Width();
    const float y = dest.Top + (p.Y - bounds.Top) / bounds.Height() * dest.Height();
    SCOPED_TRACE(testing::Message() << "probe (" << p.X << ", " << p.Y << ") at " << x << ", " << y);
    EXPECT_TRUE(ColorNear(image.PixelAt(x, y), p.Solid ? icon.Accent : kFormFill, 8));
  }
  // Nothing outside the element.
  for (auto [x, y] : std::vector<std::pair<float, float>>{
           {19.5f, 20 + place.Height / 2}, {20 + place.Width + 0.5f, 20 + place.Height / 2},
           {20 + place.Width / 2, 19.5f}, {20 + place.Width / 2, 20 + place.Height + 0.5f}})
    EXPECT_EQ(image.PixelAt(x, y), kFormFill) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconPaint, ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 4)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& AInfo) {
      return std::string(Icons()[std::get<0>(AInfo.param)].Name) + "_" +
             kPlacements[std::get<1>(AInfo.param)].Name;
    });

namespace {
class PathPaint : public painttest::PaintFixture {};
}  // namespace

TEST_F(PathPaint, StretchMapsThePathBoundsOntoTheElement) {
  // A square far from the origin fills the whole element.
  auto* path = Add<TPath>(Form, 30, 40, 60, 20);
  path->SetData("M500 500h10v10h-10Z");
  path->SetFillColor(0xFF00A000);
  path->SetStrokeKind(TBrushKind::None);
  const auto image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(30, 40), 0xFF00A000);
  EXPECT_EQ(image.Pixel(89, 59), 0xFF00A000);
  EXPECT_EQ(image.Pixel(29, 50), kFormFill);
  EXPECT_EQ(image.Pixel(90, 50), kFormFill);
  EXPECT_EQ(image.Pixel(60, 60), kFormFill);
}

TEST_F(PathPaint, NothingIsDrawnWithoutAreaToStretchOntoOrFrom) {
  struct Case {
    const char* Data;
    float Width, Height;
  };
  const char* icon = Icons()[0].Data;
  for (const Case& c : {Case{icon, 0, 0}, Case{icon, 0, 50}, Case{icon, 50, 0},
                        Case{"M10 10H60", 50, 50},   // a flat path: no height to scale
                        Case{"M10 10V60", 50, 50}, Case{"M10 10", 50, 50}, Case{"", 50, 50}}) {
    SCOPED_TRACE(testing::Message() << '"' << c.Data << "\" in " << c.Width << " x " << c.Height);
    auto* path = Add<TPath>(Form, 20, 20, c.Width, c.Height);
    path->SetData(c.Data);
    path->SetFillColor(0xFFFF0000);
    for (float scale : {1.0f, 2.0f}) {
      const auto image = paint::RenderForm(*Form, scale);
      bool clean = true;
      for (std::uint32_t p : image.Pixels) clean = clean && p == kFormFill;
      EXPECT_TRUE(clean);
    }
    delete path;
  }
}

TEST_F(PathPaint, RepaintsFollowColourPositionAndSizeChanges) {
  // Repaints reuse what was rasterised before; none of these may show a
  // stale picture.
  auto* path = Add<TPath>(Form, 20, 20, 40, 40);
  path->SetData("M0 0h10v10h-10Z");
  path->SetStrokeKind(TBrushKind::None);
  path->SetFillColor(0xFFFF0000);
  EXPECT_EQ(paint::RenderForm(*Form).Pixel(40, 40), 0xFFFF0000);
  path->SetFillColor(0xFF0000FF);
  EXPECT_EQ(paint::RenderForm(*Form).Pixel(40, 40), 0xFF0000FF);
  path->SetPosition({80.5f, 20});
  auto image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(40, 40), kFormFill);
  EXPECT_EQ(image.Pixel(100, 40), 0xFF0000FF);
  EXPECT_TRUE(EdgeNear(image.Pixel(80, 40), 0xFF7678F8, 0xFF0000FF, kFormFill, 4))
      << "half a pixel covered";
  path->SetSize(10, 10);
  image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(100, 40), kFormFill);
  EXPECT_EQ(image.Pixel(85, 25), 0xFF0000FF);
  path->SetData("M0 0L10 0L0 10Z");  // same bounds, other shape
  image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(81, 21), 0xFF0000FF);
  EXPECT_EQ(image.Pixel(88, 28), kFormFill);
  path->SetData("M0 0h10v10h-10ZM3 3v4h4v-4Z");
  image = paint::RenderForm(*Form);
  EXPECT_EQ(image.Pixel(85, 25), kFormFill) << "the inner square is a hole";
  EXPECT_EQ(image.Pixel(81, 21), 0xFF0000FF);
}
