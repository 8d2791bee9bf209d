// The Text label component: text round trip, lazy but exact layout, version counter.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/object/object.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (font_path(false).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    box = root.add_child("thebox");  // a top-level object of the scene
    box->rect().set_size(600, 190);
    label_obj = box->add_child("thetext");
    // The label fills the box with a margin of 40 on each side: 520 wide.
    label_obj->rect().stretch();
    label_obj->rect().size_delta = {-80, -40};
    label = label_obj->add<Text>();
    label->set_font_size(40);
  }

  Object root{"scene root"};
  Object* box = nullptr;
  Object* label_obj = nullptr;
  Text* label = nullptr;
};

}  // namespace

TEST_F(TextTest, TextReadsBackAsSetAndShowsWithoutTags) {
  EXPECT_EQ(label->kind, TextKind::interface_text);
  EXPECT_FALSE(label->raycast_target);
  const char* t = "<sprite=4> <b>Results</b> (50%)<br><color=#505050>next</color>";
  label->set_text(t);
  EXPECT_EQ(label->text(), t);
  EXPECT_EQ(label->shown_text(), " Results (50%)\nnext");
  label->set_text("plain");
  EXPECT_EQ(label->shown_text(), "plain");
}

TEST_F(TextTest, LineCountIsExactRightAfterEachChange) {
  // "Hello world" is 224.2 wide at 40 and 291.5 at 52.
  const std::string two = "Hello world Hello world";  // 461.2 at 40
  label->set_text(two);
  EXPECT_EQ(label->line_count(), 1);
  label->set_font_size(52);
  EXPECT_EQ(label->line_count(), 2);
  label->set_text(two + "<br>x");
  EXPECT_EQ(label->line_count(), 3);

  // The rect is read at each query: widening the parent box joins the lines again.
  label->set_text(two);
  box->rect().set_size(1000, 190);
  EXPECT_EQ(label->line_count(), 1);
  label_obj->rect().size_delta.x = -700;  // 300 wide
  EXPECT_EQ(label->line_count(), 2);

  label->set_wrap(false);
  EXPECT_EQ(label->line_count(), 1);
}

TEST_F(TextTest, PreferredHeightFollowsLinesAndSpacing) {
  const float line40 = 40 * 2384.f / 2048;
  label->set_text("a<br>b<br>c");
  EXPECT_NEAR(label->preferred_height(), 3 * line40, 0.01);
  label->set_line_spacing(-25);
  EXPECT_NEAR(label->preferred_height(), 3 * line40 - 20, 0.01);
  label->set_text("");
  EXPECT_EQ(label->line_count(), 0);
  EXPECT_EQ(label->preferred_height(), 0);
}

TEST_F(TextTest, AutoSizeNeverExceedsTheMaximum) {
  label->set_auto_size(true);
  label->set_max_font_size(39.2f);
  label->set_text("Hi");
  EXPECT_FLOAT_EQ(label->layout().font_size, 39.2f);
  // A reading far taller than the 150-unit rect shrinks to fit it.
  std::string longer;
  for (int i = 0; i < 30; ++i) longer += "many words in a row ";
  label->set_text(longer);
  EXPECT_LT(label->layout().font_size, 39.2f);
  EXPECT_TRUE(label->layout().fits);
  EXPECT_LE(label->preferred_height(), 150.001);
}

TEST_F(TextTest, VersionChangesWithWhatIsShown) {
  label->set_text("abc");
  unsigned v = label->version();
  label->set_text("abc");
  label->set_font_size(40);
  label->set_color(label->color());
  EXPECT_EQ(label->version(), v);  // nothing changed

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"text", [&] { label->set_text("abcd"); }},
      {"colour", [&] { label->set_color(Color::rgb8(255, 0, 0)); }},
      {"size", [&] { label->set_font_size(30); }},
      {"alignment", [&] { label->set_alignment(TextAlignment::middle_center); }},
      {"sprite sheet", [&] { label->set_sprite_sheet("icons"); }},
      {"rect", [&] { box->rect().set_size(700, 190); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_GT(label->version(), v);
    v = label->version();
  }
}

TEST(TextDetachedTest, LabelWithoutObjectLaysOutInAZeroRect) {
  Text t("Hello world");
  EXPECT_EQ(t.text(), "Hello world");
  EXPECT_GE(t.line_count(), 1);  // no crash; one letter per line in a zero-wide rect
}

TEST_F(TextTest, FontDirOverrideIsSearchedFirstAndRelaysLabels) {
  // A folder whose "DejaVuSans.ttf" is really the bold face: labels must pick it up.
  std::string dir = ::testing::TempDir() + "text_font_dir";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(font_path(true), dir + "/DejaVuSans.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  label->set_text("MMMM");
  const float regular = label->layout().width;
  const unsigned v = label->version();

  set_font_dir(dir);
  EXPECT_EQ(font_path(false), dir + "/DejaVuSans.ttf");
  EXPECT_GT(label->layout().width, regular);
  EXPECT_GT(label->version(), v);

  set_font_dir("");  // back to the standard folders
  EXPECT_NEAR(label->layout().width, regular, 0.001);
  std::filesystem::remove_all(dir);
}
