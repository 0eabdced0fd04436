// Fonts a library expects to show reach the text service once the platform
// has its first window on screen, with the style's family where the library
// named none; a font expected after that goes at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
