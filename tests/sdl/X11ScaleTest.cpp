// The desktop's scale on X11: which source speaks, and what the XSETTINGS
// property and the resource database say. No display needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/sdl/X11Scale.h"

namespace ui::sdl {
namespace {

// XSETTINGS stores Xft/DPI as dots per inch times 1024, so Dpi(192) is 196608.
constexpr std::int32_t Dpi(double ADpi) { return static_cast<std::int32_t>(ADpi * 1024); }

// Each case's sources follow TX11ScaleSources' order: the LUMORA_SCALE override, GDK_SCALE, the
// window factor, the manager's DPI and the Xft.dpi resource. The expectations set the rules: 120
// DPI beside a factor of 1 gives 120 / 96 = 1.25, while a factor of 2 beside 192 DPI gives 2, not
// 4.
TEST(X11Scale, TheOverrideThenGdkScaleThenTheDesktopSpeak) {
  const struct {
    const char* What;
    TX11ScaleSources Sources;
    float Expected;
  } cases[] = {
      {"nothing said", {}, 1},
      {"GNOME at 200 %", {{}, {}, 2, Dpi(192), {}}, 2},
      {"GNOME at 100 % with large text", {{}, {}, 1, Dpi(120), {}}, 1.25f},
      {"a window factor with the fonts' DPI left at 96", {{}, {}, 2, Dpi(96), {}}, 2},
      {"a manager's DPI alone", {{}, {}, {}, Dpi(144), {}}, 1.5f},
      {"the Xft.dpi resource alone", {{}, {}, {}, {}, 192.0}, 2},
      {"the manager's DPI over the resource's", {{}, {}, {}, Dpi(96), 192.0}, 1},
      {"a DPI below 96 makes nothing smaller", {{}, {}, {}, {}, 72.0}, 1},
      {"GDK_SCALE over the desktop", {{}, 2.0f, 1, Dpi(96), 96.0}, 2},
      {"GDK_SCALE=1 over a 2x desktop", {{}, 1.0f, 2, Dpi(192), {}}, 1},
      {"a GDK_SCALE that is no whole number is ignored", {{}, 1.5f, {}, {}, 144.0}, 1.5f},
      {"LUMORA_SCALE over everything", {1.25f, 2.0f, 2, Dpi(192), 192.0}, 1.25f},
      {"LUMORA_SCALE may make things smaller", {0.75f, {}, {}, {}, {}}, 0.75f},
      {"a DPI out of reason is ignored", {{}, {}, {}, Dpi(5000), 10.0}, 1},
      {"a window factor out of reason is ignored", {{}, {}, 100, {}, {}}, 1},
  };
  // The case's text goes into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ChooseX11Scale(c.Sources), c.Expected) << c.What;
}

// An _XSETTINGS_SETTINGS property as a manager writes it.
class TPropertyWriter {
 public:
  // The header is the byte-order byte (1 for MSB first), three zero bytes, a serial, then the
  // settings count at offset 8, written as 0 here and rewritten by Head.
  explicit TPropertyWriter(bool AMsbFirst) : FMsbFirst(AMsbFirst) {
    FBytes.push_back(AMsbFirst ? 1 : 0);
    FBytes.resize(4, 0);
    Card(7, 4);  // serial
    FCountAt = FBytes.size();
    Card(0, 4);
  }
  // Type 0: the value as four bytes in two's complement, so -5 survives the round trip.
  TPropertyWriter& Integer(const std::string& AName, std::int32_t AValue) {
    Head(0, AName);
    Card(static_cast<std::uint32_t>(AValue), 4);
    return *this;
  }
  // Type 1: a 4-byte length, then the text padded to four bytes.
  TPropertyWriter& Text(const std::string& AName, const std::string& AValue) {
    Head(1, AName);
    Card(static_cast<std::uint32_t>(AValue.size()), 4);
    Padded(AValue);
    return *this;
  }
  // Type 2: four 16-bit channels, each 0xFFFF, which a reader must step over.
  TPropertyWriter& Colour(const std::string& AName) {
    Head(2, AName);
    for (int i = 0; i < 4; ++i) Card(0xFFFF, 2);
    return *this;
  }
  std::string Bytes() const { return {FBytes.begin(), FBytes.end()}; }

 private:
  // Writes the ABytes low bytes of AValue in the writer's order: Card(7, 4) gives 00 00 00 07 MSB
  // first and 07 00 00 00 LSB first.
  void Card(std::uint32_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) {
      const int shift = 8 * (FMsbFirst ? ABytes - 1 - i : i);
      FBytes.push_back(static_cast<char>((AValue >> shift) & 0xFF));
    }
  }
  // (4 - n % 4) % 4 zeros round up to a multiple of four: the 7 bytes of "Adwaita" get 1, an
  // 8-byte text gets none.
  void Padded(const std::string& AText) {
    FBytes.insert(FBytes.end(), AText.begin(), AText.end());
    FBytes.resize(FBytes.size() + (4 - AText.size() % 4) % 4, 0);
  }
  // Every setting opens with its type, a zero byte, a 16-bit name length, the padded name and a
  // 4-byte serial; the header's count rises by one per setting.
  void Head(std::uint8_t AType, const std::string& AName) {
    FBytes.push_back(static_cast<char>(AType));
    FBytes.push_back(0);
    Card(static_cast<std::uint32_t>(AName.size()), 2);
    Padded(AName);
    Card(3, 4);  // last-change serial
    // The count in the header, rewritten in place.
    ++FCount;
    for (int i = 0; i < 4; ++i) {
      const int shift = 8 * (FMsbFirst ? 3 - i : i);
      FBytes[FCountAt + static_cast<std::size_t>(i)] = static_cast<char>((FCount >> shift) & 0xFF);
    }
  }
  bool FMsbFirst;
  std::vector<char> FBytes;
  std::size_t FCountAt = 0;
  std::uint32_t FCount = 0;
};

TEST(X11Scale, SettingsAreReadInEitherByteOrderPastStringsAndColours) {
  for (const bool msbFirst : {false, true}) {
    const std::string bytes = TPropertyWriter(msbFirst)
                                  .Text("Net/ThemeName", "Adwaita")
                                  .Colour("Gtk/Color")
                                  .Integer("Gdk/WindowScalingFactor", 2)
                                  .Integer("Xft/DPI", Dpi(192))
                                  .Integer("Net/Negative", -5)
                                  .Bytes();
    // The string and the colour must be stepped over by their sizes for the three integers after
    // them to come back in place.
    const auto settings = ParseXSettings(bytes);
    ASSERT_TRUE(settings.has_value()) << (msbFirst ? "MSB first" : "LSB first");
    ASSERT_EQ(settings->size(), 5u);
    EXPECT_EQ((*settings)[0].Name, "Net/ThemeName");
    EXPECT_EQ((*settings)[0].Text, "Adwaita");
    EXPECT_EQ((*settings)[1].Name, "Gtk/Color");
    EXPECT_FALSE((*settings)[1].Integer.has_value());
    EXPECT_EQ((*settings)[2].Name, "Gdk/WindowScalingFactor");
    EXPECT_EQ((*settings)[2].Integer, 2);
    EXPECT_EQ((*settings)[3].Integer, Dpi(192));
    EXPECT_EQ((*settings)[4].Integer, -5);
  }
}

TEST(X11Scale, SettingsThatAreNotTheFormatOrEndEarlyGiveNothing) {
  const std::string good = TPropertyWriter(false).Text("Net/ThemeName", "Adwaita").Integer("Xft/DPI", 1).Bytes();
  ASSERT_TRUE(ParseXSettings(good).has_value());
  // A header that counts no settings parses to an empty list, not to nothing.
  EXPECT_TRUE(ParseXSettings(TPropertyWriter(false).Bytes()).value().empty());
  // Every proper prefix, the empty one included, must be refused.
  for (std::size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(ParseXSettings(good.substr(0, length)).has_value()) << "cut at " << length;
  std::string badOrder = good;
  // Only 0 and 1 name a byte order.
  badOrder[0] = 2;
  EXPECT_FALSE(ParseXSettings(badOrder).has_value());
  std::string badType = good;
  // In this property the 12-byte header ends at offset 11, so byte 12 is the first setting's type;
  // 3 is none of integer, string or colour.
  badType[12] = 3;  // the first setting's type
  EXPECT_FALSE(ParseXSettings(badType).has_value());
}

// The cases require the full name Xft.dpi, allow spaces around the colon, let the last occurrence
// win and give nothing for a value that is no number.
TEST(X11Scale, TheXftDpiResourceIsFoundAmongTheOthers) {
  const struct {
    const char* Resources;
    std::optional<double> Expected;
  } cases[] = {
      {"Xft.dpi:\t192\n", 192.0},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
      {"  Xft.dpi : 120", 120.0},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},  // the last one counts, as in Xlib's database
      {"Xft.dpix:\t3\n*dpi:\t100\nXterm.dpi:\t200\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(XftDpiResource(c.Resources), c.Expected) << c.Resources;
}

}  // namespace
}  // namespace ui::sdl
