// The documentation's animation writer, read back the way a viewer reads
// it: its own chunk checks (CRC, sequence numbers), zlib, PNG row filters,
// and the frame composition rules (dispose, blend). Every frame shown must
// be the frame added, within the writer's tolerance.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/AnimatedPng.h"

namespace {

using Tools::TAnimatedPng;
using ui::paint::TBitmap;

// PNG writes every multi-byte integer big-endian.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The whole canvas after the frame's composition, not only the frame's region.
struct TShown {
  std::vector<std::uint32_t> Pixels;  // 0xFFRRGGBB
  int DelayNumerator = 0;
  int DelayDenominator = 0;
  std::size_t Bytes = 0;  // compressed size of the frame's pixels
};

// A small APNG reader: 8-bit RGBA, not interlaced, as the writer makes.
struct TApng {
  int Width = 0;
  int Height = 0;
  // -1 until acTL gives the play count.
  int Plays = -1;
  std::vector<TShown> Frames;
  // Empty while the file reads well; once set, the chunk loop stops before the next chunk.
  std::string Error;

  explicit TApng(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    const std::vector<std::uint8_t> d{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() < 8 || !std::equal(signature, signature + 8, d.begin())) {
      Error = "no PNG signature";
      return;
    }
    // The composed image, sized by IHDR and starting at 0 in every pixel; each frame is drawn into
    // it and then disposed of on it.
    std::vector<std::uint32_t> canvas;
    struct TControl {
      std::uint32_t W, H, X, Y;
      int Num, Den, Dispose, Blend;
    } control{};
    std::vector<std::uint8_t> data;
    std::uint32_t sequence = 0;
    // -1 until acTL; it must equal the number of frames composed by the end.
    int declaredFrames = -1;
    bool ended = false;
    // A frame's data may span several IDAT or fdAT chunks, so it is composed only at the next fcTL
    // or at IEND; with no data pending, nothing happens.
    auto finishFrame = [&] {
      if (data.empty()) return;
      Compose(canvas, control.W, control.H, control.X, control.Y, control.Dispose, control.Blend,
              data, control.Num, control.Den);
      data.clear();
    };
    // A chunk is its length (4), type (4), body and CRC (4): 12 bytes beyond its body.
    for (std::size_t at = 8; at + 12 <= d.size() && Error.empty();) {
      const std::uint32_t length = U32(&d[at]);
      // The loop guard keeps d.size() - at - 12 from going below zero, so this compares without
      // overflowing at + 12 + length.
      if (length > d.size() - at - 12) {
        Error = "chunk runs past the end";
        break;
      }
      const std::string type(d.begin() + at + 4, d.begin() + at + 8);
      const std::uint8_t* body = &d[at + 8];
      // The CRC covers the type and the body, not the length.
      if (crc32(0, &d[at + 4], length + 4) != U32(body + length)) Error = "bad CRC in " + type;
      if (type == "IHDR") {
        Width = static_cast<int>(U32(body));
        Height = static_cast<int>(U32(body + 4));
        // Byte 8 is the bit depth, byte 9 the colour type (6 is RGBA) and byte 12 the interlace
        // method.
        if (body[8] != 8 || body[9] != 6 || body[12] != 0) Error = "not 8-bit RGBA";
        canvas.assign(static_cast<std::size_t>(Width) * Height, 0);
      } else if (type == "acTL") {
        declaredFrames = static_cast<int>(U32(body));
        Plays = static_cast<int>(U32(body + 4));
      } else if (type == "fcTL" || type == "fdAT") {
        // fcTL and fdAT share one sequence starting at 0; IDAT carries none.
        if (U32(body) != sequence++) Error = "sequence number out of order";
        if (type == "fcTL") {
          finishFrame();
          // After the sequence number come the width, height, x and y offsets, a 16-bit delay
          // numerator and denominator, then the dispose and blend ops.
          control = {U32(body + 4),
                     U32(body + 8),
                     U32(body + 12),
                     U32(body + 16),
                     body[20] << 8 | body[21],
                     body[22] << 8 | body[23],
                     body[24],
                     body[25]};
          if (control.X + control.W > static_cast<std::uint32_t>(Width) ||
              control.Y + control.H > static_cast<std::uint32_t>(Height))
            Error = "frame outside the image";
        } else {
          // After its 4-byte sequence number, fdAT carries the same zlib stream an IDAT would.
          data.insert(data.end(), body + 4, body + length);
        }
      } else if (type == "IDAT") {
        data.insert(data.end(), body, body + length);
      } else if (type == "IEND") {
        finishFrame();
        ended = true;
      }
      at += 12 + length;
    }
    if (Error.empty() && !ended) Error = "no IEND";
    // Frames grows only in Compose, so a frame that failed to inflate also shows up here.
    if (Error.empty() && declaredFrames != static_cast<int>(Frames.size()))
      Error = "acTL frame count is wrong";
  }

  // Inflates, unfilters, blends onto the canvas, records the canvas as shown, then applies the
  // dispose op.
  void Compose(std::vector<std::uint32_t>& ACanvas, std::uint32_t AW, std::uint32_t AH,
               std::uint32_t AX, std::uint32_t AY, int ADispose, int ABlend,
               const std::vector<std::uint8_t>& AData, int ANum, int ADen) {
    const std::size_t stride = AW * 4;
    // Each row is a filter byte plus W * 4 bytes: for W = 120, 481 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * AH);
    uLongf size = static_cast<uLongf>(raw.size());
    // The stream must inflate to exactly the rows and no fewer bytes.
    if (uncompress(raw.data(), &size, AData.data(), static_cast<uLong>(AData.size())) != Z_OK ||
        size != raw.size()) {
      Error = "frame data does not inflate to its rows";
      return;
    }
    // Undo the row filters.
    std::vector<std::uint8_t> rows(stride * AH), zero(stride, 0);
    for (std::uint32_t y = 0; y < AH; ++y) {
      const std::uint8_t filter = raw[y * (stride + 1)];
      const std::uint8_t* in = &raw[y * (stride + 1) + 1];
      std::uint8_t* out = &rows[y * stride];
      // The first row is predicted from a row of zeros.
      const std::uint8_t* up = y ? &rows[(y - 1) * stride] : zero.data();
      for (std::size_t i = 0; i < stride; ++i) {
        // a is the same channel one pixel left (already unfiltered), b the one above, c the one
        // above-left, each 0 beyond the edge.
        const int a = i >= 4 ? out[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
        int p = 0;
        if (filter == 1) p = a;
        if (filter == 2) p = b;
        if (filter == 3) p = (a + b) / 2;
        if (filter == 4) {
          // Paeth picks the neighbour closest to a + b - c, preferring a, then b, on ties: a=10,
          // b=20, c=15 gives q=15, pa=5, pb=5, pc=0, so c.
          const int q = a + b - c, pa = std::abs(q - a), pb = std::abs(q - b), pc = std::abs(q - c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        if (filter > 4) Error = "unknown row filter";
        // Sums wrap modulo 256 through the uint8_t cast, as PNG's filters need.
        out[i] = static_cast<std::uint8_t>(in[i] + p);
      }
    }
    // Kept for dispose op 2, which restores the region to what lay beneath.
    const std::vector<std::uint32_t> before = ACanvas;
    for (std::uint32_t y = 0; y < AH; ++y)
      for (std::uint32_t x = 0; x < AW; ++x) {
        const std::uint8_t* px = &rows[y * stride + x * 4];
        std::uint32_t& dst = ACanvas[(AY + y) * Width + AX + x];
        // Blend op 0 copies the frame's pixel; op 1 weighs it by its alpha against the canvas.
        const double alpha = ABlend == 0 ? 1.0 : px[3] / 255.0;
        auto mix = [&](int shift, int channel) {
          const double beneath = (dst >> shift) & 0xFF;
          return static_cast<std::uint32_t>(
                     std::lround(px[channel] * alpha + beneath * (1 - alpha)))
                 << shift;
        };
        // The shown picture is opaque whatever the canvas held.
        dst = 0xFF000000u | mix(16, 0) | mix(8, 1) | mix(0, 2);
      }
    // Recorded before disposal: this is what the viewer shows for the frame's delay.
    Frames.push_back({ACanvas, ANum, ADen, AData.size()});
    if (ADispose == 2) ACanvas = before;  // back to what lay beneath
    // Dispose op 1 clears the region to 0 for the next frame.
    if (ADispose == 1)
      for (std::uint32_t y = 0; y < AH; ++y)
        for (std::uint32_t x = 0; x < AW; ++x) ACanvas[(AY + y) * Width + AX + x] = 0;
  }
};

// The largest difference in any channel between two pictures.
int MaxError(const std::vector<std::uint32_t>& AShown, const TBitmap& AFrame) {
  // Walks AShown's pixels, so AFrame must have at least as many.
  int worst = 0;
  for (std::size_t i = 0; i < AShown.size(); ++i)
    for (int shift : {16, 8, 0})
      worst = std::max(worst, std::abs(static_cast<int>((AShown[i] >> shift) & 0xFF) -
                                       static_cast<int>((AFrame.Pixels[i] >> shift) & 0xFF)));
  return worst;
}

constexpr int kW = 120;
constexpr int kH = 90;

// A detailed picture: stripes and speckles, like text on a window.
TBitmap Window() {
  TBitmap b;
  b.Width = kW;
  b.Height = kH;
  std::uint32_t seed = 12345;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // A fixed-seed linear congruential generator gives the same picture every run.
      seed = seed * 1103515245u + 12345u;
      const int v = (x / 7 + y / 5) % 2 ? 230 : 60;
      const int speck = static_cast<int>((seed >> 16) % 40);
      b.Pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(v - speck) << 16 |
                         static_cast<std::uint32_t>(v) << 8 |
                         static_cast<std::uint32_t>(255 - v + speck));
    }
  return b;
}

// APicture under black at opacity ADim, with a white card at opacity ACard
// over its middle, as a dialog's opening composes them.
TBitmap Faded(const TBitmap& APicture, double ADim, double ACard) {
  TBitmap b = APicture;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint32_t& p = b.Pixels[static_cast<std::size_t>(y) * kW + x];
      // The card covers a 60 x 50 region in the middle.
      const bool card = x >= 30 && x < 90 && y >= 20 && y < 70;
      // Dots of 3 x 3 pixels every 9 rows and 5 columns stand for text, drawn at 90 against the
      // card's 255.
      const bool text = card && y % 9 < 3 && x % 5 < 3;
      auto channel = [&](int shift) {
        double v = ((p >> shift) & 0xFF) * (1 - ADim);
        if (card) v = v * (1 - ACard) + (text ? 90 : 255) * ACard;
        return static_cast<std::uint32_t>(std::lround(v)) << shift;
      };
      p = 0xFF000000u | channel(16) | channel(8) | channel(0);
    }
  return b;
}

class AnimatedPngTest : public ::testing::Test {
 protected:
  // Named after the running test, so each test writes its own file, which TearDown removes.
  std::string Path() const {
    return ::testing::TempDir() + "/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
  }
  void TearDown() override { std::remove(Path().c_str()); }
};

TEST_F(AnimatedPngTest, AViewerShowsEveryFrameForItsTime) {
  const TBitmap window = Window();
  struct TStep {
    TBitmap Frame;
    int Ticks;
  };
  const std::vector<TStep> steps = {
      {window, 10},                                   // the first frame, exact
      {Faded(window, 0.2, 0), 1},                     // a backdrop fading in
      {Faded(window, 0.4, 0.3), 1},                   // and a card over it
      {Faded(window, 0.7, 1), 30},                    // open: it stays, so it is exact
      {Faded(Faded(window, 0.9, 0.5), 0.1, 0.2), 1},  // something else entirely
      {window, 20},                                   // back where it started
  };
  // 60 ticks a second, the denominator every frame's delay is read back with.
  TAnimatedPng film(60);
  for (const TStep& s : steps) ASSERT_TRUE(film.Add(s.Frame, s.Ticks));
  // The same picture again lengthens the frame before.
  ASSERT_TRUE(film.Add(window, 5));
  EXPECT_EQ(film.FrameCount(), 6);
  // 10 + 1 + 1 + 30 + 1 + 25 = 68 ticks.
  EXPECT_EQ(film.TickCount(), 10 + 1 + 1 + 30 + 1 + 25);
  ASSERT_TRUE(film.Save(Path()));

  const TApng read(Path());
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Width, kW);
  EXPECT_EQ(read.Height, kH);
  EXPECT_EQ(read.Plays, 0);  // forever
  ASSERT_EQ(read.Frames.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // Only the last frame took the 5 merged ticks.
    const int ticks = steps[i].Ticks + (i + 1 == steps.size() ? 5 : 0);
    EXPECT_EQ(read.Frames[i].DelayNumerator, ticks);
    EXPECT_EQ(read.Frames[i].DelayDenominator, 60);
    // The first and last frames must be exact; the rest are held to kStillTolerance when they last
    // at least a quarter second (ticks * 4 >= 60, as the 30-tick frame does) and to
    // kPassingTolerance otherwise.
    const int tolerance = i == 0 || i + 1 == steps.size() ? 0
                          : ticks * 4 >= 60               ? TAnimatedPng::kStillTolerance
                                                          : TAnimatedPng::kPassingTolerance;
    EXPECT_LE(MaxError(read.Frames[i].Pixels, steps[i].Frame), tolerance);
  }
}

TEST_F(AnimatedPngTest, AFadeCostsAFractionOfThePictureItFades) {
  const TBitmap window = Window();
  TAnimatedPng film(60);
  ASSERT_TRUE(film.Add(window));
  ASSERT_TRUE(film.Add(Faded(window, 0.3, 0)));
  ASSERT_TRUE(film.Add(Faded(window, 0.5, 0.6)));
  ASSERT_TRUE(film.Save(Path()));

  const TApng read(Path());
  ASSERT_EQ(read.Error, "");
  ASSERT_EQ(read.Frames.size(), 3u);
  // Black at one opacity over the picture, where storing the faded picture
  // would cost what the picture costs.
  EXPECT_LT(read.Frames[1].Bytes * 20, read.Frames[0].Bytes);
  // The card's own picture, not the window showing through it.
  EXPECT_LT(read.Frames[2].Bytes * 3, read.Frames[0].Bytes);
}

TEST_F(AnimatedPngTest, RefusesFramesItCannotStore) {
  TAnimatedPng film(60);
  // A film with no frames refuses to save.
  EXPECT_FALSE(film.Save(Path()));  // nothing to write
  // A bitmap of zero size is refused.
  EXPECT_FALSE(film.Add(TBitmap{}));
  ASSERT_TRUE(film.Add(Window()));

  TBitmap other = Window();
  other.Width = kW / 2;
  other.Height = kH * 2;
  // Other dimensions than the first frame's are refused.
  EXPECT_FALSE(film.Add(other));  // another size

  TBitmap seeThrough = Window();
  // An alpha of 0x80 makes one pixel not opaque, which is enough to refuse the frame.
  seeThrough.Pixels[7] = 0x80402010;
  EXPECT_FALSE(film.Add(seeThrough));  // not opaque
  // Only the first good frame was kept.
  EXPECT_EQ(film.FrameCount(), 1);
}

}  // namespace
