// Names shown with their invisible format characters escaped, so none passes for another.
#include "text/visible_text.hpp"

#include <gtest/gtest.h>

namespace velmar::text {
namespace {

TEST(VisibleText, FormatCharactersAreShownEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"invoice\u202Egpj.exe", "invoice<U+202E>gpj.exe"},
      {"a\u2066b\u2069c\u200Fd\u061Ce", "a<U+2066>b<U+2069>c<U+200F>d<U+061C>e"},
      {"zero\u200Bwidth\u200Djoin\uFEFF", "zero<U+200B>width<U+200D>join<U+FEFF>"},
      {"soft\u00ADhyphen", "soft<U+00AD>hyphen"},
      {"l'été 日本 🔑", "l'été 日本 🔑"},
      {"bad \xFF byte", "bad \xFF byte"},
      {"", ""},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(with_invisibles_escaped(name), shown) << name;
}

}  // namespace
}  // namespace velmar::text
