// Fonts a library expects to show reach the text service once the platform
// has its first window on screen, with the style's family where the library
// named none; a font expected after that goes at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/FormLoader.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Style.h"
#include "ui/core/Text.h"

using namespace ui;

namespace {

struct TPrepared {
  std::string Family;
  float Size;
  std::u16string Sample;
  friend bool operator==(const TPrepared&, const TPrepared&) = default;
};

class TRecordingService : public ITextLayoutService {
 public:
  TSizeF MeasureText(std::u16string_view, const TTextSettings&, float) override { return {}; }
  void PrepareText(const TFont& AFont, std::u16string_view ASample) override {
    Prepared.push_back({AFont.Family, AFont.Size, std::u16string(ASample)});
  }
  std::vector<TPrepared> Prepared;
};

}  // namespace

TEST(ExpectedText, ReachesTheServiceOnceTheFirstWindowIsShown) {
  auto& services = TPlatformServices::Current();
  const auto previous = services.GetPlatformService<ITextLayoutService>();
  auto service = std::make_shared<TRecordingService>();
  services.AddPlatformService<ITextLayoutService>(service);

  ExpectText({"", 15, 0}, u"Sua mensagem");
  ExpectText({"Serif", 17, TFontStyle::Bold}, u"OK");
  EXPECT_TRUE(service->Prepared.empty());

  PrepareExpectedText();
  const std::vector<TPrepared> both = {{Style().UIFontFamily, 15, u"Sua mensagem"},
                                       {"Serif", 17, u"OK"}};
  EXPECT_EQ(service->Prepared, both);
  PrepareExpectedText();  // once only
  EXPECT_EQ(service->Prepared, both);

  ExpectText({"", 20, 0}, u"N\u00E3o");
  ASSERT_EQ(service->Prepared.size(), 3u);
  EXPECT_EQ(service->Prepared.back(), (TPrepared{Style().UIFontFamily, 20, u"N\u00E3o"}));

  if (previous) services.AddPlatformService<ITextLayoutService>(previous);
  else services.RemovePlatformService<ITextLayoutService>();
}

// The first window's texts wait for the platform to take them while it
// starts: named one by one or read from the window's form description, in
// the fonts the description gives them.
TEST(ExpectedText, FirstWindowTextIsTakenOnceByThePlatform) {
  auto& services = TPlatformServices::Current();
  const auto previous = services.GetPlatformService<ITextLayoutService>();
  auto service = std::make_shared<TRecordingService>();
  services.AddPlatformService<ITextLayoutService>(service);

  ExpectText({"", 14, 0}, u"Abrir", TTextExpected::InFirstWindow);
  ExpectFormText(
      "object Form1: TForm1\n"
      "  object Band: TRectangle\n"
      "    object Title: TLabel\n"
      "      TextSettings.Font.Size = 30\n"
      "      Text = 'Tovik Sistemas - 2025'\n"
      "    end\n"
      "  end\n"
      "  object Mail: TLabel\n"
      "    TextSettings.Font.Family = 'Serif'\n"
      "    Text = 'contato'#13#10'N'#227'o'\n"
      "    TextSettings.Font.Size = bad\n"
      "  end\n"
      "  object Go: TButton\n"
      "    Text = 'Warning'\n"
      "  end\n"
      "end\n");
  const float size = Style().UIFontSize;
  const std::vector<TPrepared> first = {{Style().UIFontFamily, 14, u"Abrir"},
                                        {Style().UIFontFamily, 30, u"Tovik Sistemas - 2025"},
                                        {"Serif", size, u"contato\r\nN\u00E3o"},
                                        {Style().UIFontFamily, size, u"Warning"}};
  std::vector<TPrepared> taken;
  for (const auto& [font, sample] : TakeFirstWindowText()) taken.push_back({font.Family, font.Size, sample});
  EXPECT_EQ(taken, first);
  EXPECT_TRUE(service->Prepared.empty()) << "not among the fonts expected later";
  EXPECT_TRUE(TakeFirstWindowText().empty());

  // Once the first window is under way, such a font counts as later.
  ExpectText({"", 16, 0}, u"Fechar", TTextExpected::InFirstWindow);
  PrepareExpectedText();
  EXPECT_TRUE(TakeFirstWindowText().empty());
  ASSERT_FALSE(service->Prepared.empty());
  EXPECT_EQ(service->Prepared.back(), (TPrepared{Style().UIFontFamily, 16, u"Fechar"}));

  if (previous) services.AddPlatformService<ITextLayoutService>(previous);
  else services.RemovePlatformService<ITextLayoutService>();
}
