#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/PathData.h"

using namespace Tovik::Fmx::Dialogs;

namespace {

struct KindRow {
  TMsgDlgBtn Kind;
  std::u16string Caption;
  TModalResult Result;
};

const KindRow kKinds[] = {
    {mbYes, u"Sim", 6},
    {mbNo, u"N\u00E3o", 7},
    {mbOK, u"OK", 1},
    {mbCancel, u"Cancelar", 2},
    {mbAbort, u"Abortar", 3},
    {mbRetry, u"Novamente", 4},
    {mbIgnore, u"Ignorar", 5},
    {mbAll, u"Todos", 12},
    {mbNoToAll, u"N\u00E3o Para Todos", 13},
    {mbYesToAll, u"Sim Para Todos", 14},
    {mbHelp, u"Ajudar", 9},
    {mbClose, u"Fechar", 8},
};

}  // namespace

TEST(DialogCatalogue, EachKindHasItsCaptionAndResult) {
  ASSERT_EQ(ButtonCaptions.size(), 12u);
  for (const KindRow& row : kKinds) {
    SCOPED_TRACE(static_cast<int>(row.Kind));
    EXPECT_EQ(ButtonCaptions[row.Kind], row.Caption);
    EXPECT_EQ(ButtonModalResult(row.Kind), row.Result);
  }
  // The accent is one UTF-16 code unit, not a UTF-8 pair.
  EXPECT_EQ(ButtonCaptions[mbNo].size(), 3u);
  EXPECT_EQ(ButtonCaptions[mbNo][1], u'\u00E3');
}

TEST(DialogCatalogue, OrdinalsOutsideTheKindsHaveNoResult) {
  for (int ordinal : {-1, 12, 13, 16, 255, INT_MIN, INT_MAX}) EXPECT_EQ(ButtonModalResult(ordinal), 0) << ordinal;
  // 10 and 11 are never produced.
  for (int ordinal = 0; ordinal < 12; ++ordinal) {
    EXPECT_NE(ButtonModalResult(ordinal), 10);
    EXPECT_NE(ButtonModalResult(ordinal), 11);
  }
}

TEST(DialogCatalogue, EachTypeHasItsAccentAndAWholeIcon) {
  struct Row {
    TMsgDlgType Type;
    TAlphaColor Accent;
    TAlphaColor Constant;
  };
  const Row rows[] = {{mtWarning, 0xFFFFC107, ColorWarning},
                      {mtError, 0xFFDC3545, ColorError},
                      {mtInformation, 0xFF17A2B8, ColorInformation},
                      {mtConfirmation, 0xFF28A745, ColorConfirmation},
                      {mtCustom, 0xFF007BFF, ColorCustom}};
  std::vector<std::string_view> icons;
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Type));
    EXPECT_EQ(row.Constant, row.Accent);
    EXPECT_EQ(AccentColor(row.Type), row.Accent);
    const std::string_view icon = IconPathData(row.Type);
    ui::TPathData path;
    EXPECT_TRUE(path.SetData(icon)) << (path.Error() ? path.Error()->Message : "");
    const ui::TRectF b = path.GetBounds();
    EXPECT_GE(b.Left, 0);
    EXPECT_LE(b.Right, 960);
    EXPECT_GE(b.Top, -960);
    EXPECT_LE(b.Bottom, 0);
    EXPECT_GT(b.Width(), 500);
    EXPECT_GT(b.Height(), 500);
    icons.push_back(icon);
  }
  EXPECT_EQ(icons[0], IconWarning);
  EXPECT_EQ(icons[1], IconError);
  EXPECT_EQ(icons[2], IconInformation);
  EXPECT_EQ(icons[3], IconConfirmation);
  EXPECT_EQ(icons[4], IconCustom);
  // First and last commands, as written.
  EXPECT_TRUE(IconWarning.starts_with("m40-120 440-760 440 760H40Z"));
  EXPECT_TRUE(IconError.starts_with("M330-120 120-330v-300"));
  EXPECT_TRUE(IconInformation.ends_with("t227 93Zm0-320Z"));
  EXPECT_TRUE(IconConfirmation.ends_with("-7 29.5v31.5Z"));
  EXPECT_TRUE(IconCustom.ends_with("ZM480-200Zm0-440Z"));
}

TEST(DialogCatalogue, TypesOutsideTheFiveHaveNeitherAccentNorIcon) {
  for (int ordinal : {5, 6, 100, 255}) {
    const auto type = static_cast<TMsgDlgType>(ordinal);
    EXPECT_FALSE(AccentColor(type).has_value()) << ordinal;
    EXPECT_TRUE(IconPathData(type).empty()) << ordinal;
  }
}

TEST(DialogCatalogue, ButtonListWalksKindsInAscendingOrderAndIgnoresHighBits) {
  struct Row {
    std::uint16_t Bits;
    std::vector<TMsgDlgBtn> Expected;
  };
  const std::vector<TMsgDlgBtn> all{mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                    mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};
  const Row rows[] = {
      {0x0000, {}},
      {0x0004, {mbOK}},
      {0x000B, {mbYes, mbNo, mbCancel}},
      {0x0FFF, all},
      {0xF00B, {mbYes, mbNo, mbCancel}},  // bits 12..15 carry no kind
      {0xF000, {}},
      {0xFFFF, all},
      {0x0C00, {mbHelp, mbClose}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Bits);
    EXPECT_EQ(ButtonList(TMsgDlgButtons(row.Bits)), row.Expected);
    EXPECT_EQ(ButtonList(TMsgDlgButtons(row.Bits)),
              ButtonList(TMsgDlgButtons(static_cast<std::uint16_t>(row.Bits & 0x0FFF))));
  }
  std::vector<TModalResult> results;
  for (TMsgDlgBtn kind : ButtonList(TMsgDlgButtons(0xFFFF))) results.push_back(ButtonModalResult(kind));
  EXPECT_EQ(results, (std::vector<TModalResult>{6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8}));
}

TEST(DialogCatalogue, ButtonSetIsSixteenBitsWritableAsAListOfKinds) {
  const TMsgDlgButtons yesNoCancel{mbCancel, mbYes, mbNo, mbYes};  // order and repeats do not matter
  EXPECT_EQ(yesNoCancel.Bits(), 11);
  EXPECT_TRUE(yesNoCancel.Contains(mbNo));
  EXPECT_FALSE(yesNoCancel.Contains(mbOK));
  EXPECT_EQ(TMsgDlgButtons{mbOK}.Bits(), 4);
  EXPECT_EQ(TMsgDlgButtons{}.Bits(), 0);
  EXPECT_TRUE(TMsgDlgButtons{}.Empty());
  EXPECT_TRUE(TMsgDlgButtons(0xF000).Empty());

  TMsgDlgButtons set;
  set += mbClose;
  set = set + mbHelp;
  EXPECT_EQ(set.Bits(), 0x0C00);
  set -= mbClose;
  EXPECT_EQ(set, TMsgDlgButtons{mbHelp});
  EXPECT_EQ((TMsgDlgButtons{mbYes} + TMsgDlgButtons{mbNo}).Bits(), 3);

  // A value that is no kind neither enters nor is found.
  set += static_cast<TMsgDlgBtn>(12);
  set += static_cast<TMsgDlgBtn>(200);
  EXPECT_EQ(set.Bits(), 0x0400);
  const TMsgDlgButtons high(0xF004);
  EXPECT_EQ(high.Bits(), 0xF004);  // held as given
  EXPECT_FALSE(high.Contains(static_cast<TMsgDlgBtn>(12)));
  EXPECT_TRUE(high.Contains(mbOK));
}

TEST(DialogCatalogue, CloseProcIsASharedCallableThatMayBeEmpty) {
  EXPECT_FALSE(TCloseDialogProc{});
  EXPECT_FALSE(TCloseDialogProc(nullptr));
  EXPECT_FALSE(TCloseDialogProc(std::function<void(TModalResult)>{}));
  TCloseDialogProc{}(6);  // an empty one does nothing when called

  auto calls = std::make_shared<std::vector<TModalResult>>();
  TCloseDialogProc proc = [calls](TModalResult r) { calls->push_back(r); };
  ASSERT_TRUE(proc);
  TCloseDialogProc copy = proc;
  EXPECT_EQ(proc.UseCount(), 2);  // one callable, two holders
  copy(7);
  proc(1);
  EXPECT_EQ(*calls, (std::vector<TModalResult>{7, 1}));

  // The captured state lives as long as the last holder.
  std::weak_ptr<std::vector<TModalResult>> state = calls;
  calls.reset();
  proc = nullptr;
  EXPECT_FALSE(state.expired());
  copy = {};
  EXPECT_TRUE(state.expired());
}
