// Feeds arbitrary bytes to the form-description reader: every input either
// reads into a form or fails with EFormReadError (any other exception
// escapes and is a finding), and a form read is laid out again, hit-tested
// and freed under the sanitizers. The root object's class is taken from
// the input, so that inputs get past the first line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/core/FormLoader.h"
#include "ui/core/Text.h"

namespace {

class TFuzzForm : public ui::TForm {
 public:
  TFuzzForm() : TForm(nullptr) {}
};

// The class named on the first line that opens an object, or "".
std::string RootClass(std::string_view AText) {
  const std::size_t object = AText.find("object ");
  if (object == std::string_view::npos) return {};
  const std::size_t colon = AText.find(':', object);
  const std::size_t eol = AText.find('\n', object);
  if (colon == std::string_view::npos || (eol != std::string_view::npos && colon > eol)) return {};
  std::string_view name = AText.substr(colon + 1, eol == std::string_view::npos ? eol : eol - colon - 1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
    name.remove_suffix(1);
  return std::string(name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // As after a host's first frame: expected texts go straight to the text
  // service (there is none here) instead of piling up for later.
  ui::TakeFirstWindowText();
  ui::PrepareExpectedText();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::TFormBindings bindings(RootClass(text));
  bindings.Handler("Click", [](ui::TElement*) {});
  {
    TFuzzForm form;
    try {
      ui::ReadForm(form, text, bindings, "fuzz.fmx");
      form.SetClientSize(321, 123);
      form.ObjectAtPoint({10, 10});
      form.SelectNext(true);
    } catch (const ui::EFormReadError&) {
      // What the reader promises for a description it cannot read.
    }
  }
  // The texts a description names, read as a host reads them before it
  // starts.
  ui::ExpectFormText(text);
  return 0;
}
