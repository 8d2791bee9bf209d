// Input fields: queued select / end-edit / deselect events, typing, limits and the
// selection protocol that screens build on.
#include <algorithm>

#include "engine/ui/text.h"
#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;
using Log = std::vector<std::string>;

namespace {

class UiInputField : public UiFixture {
 protected:
  Object* screen = nullptr;  // the owner screen's own object
  InputField* field = nullptr;
  InputField* other = nullptr;
  Object* button = nullptr;

  InputField* make_field(Object& parent, const std::string& name, Vec2 pos) {
    Object* o = parent.add_child(name);
    o->rect().anchored_position = pos;
    o->rect().set_size(400, 80);
    o->add<Image>();
    auto* f = o->add<InputField>();
    Object* label = o->add_child("label");
    label->rect().stretch();
    f->text_label = label->add<Text>();
    Object* ph = o->add_child("placeholder");
    ph->rect().stretch();
    f->placeholder = ph->add<Text>("type here");
    auto tag = [this, name](const char* ev) {
      return [this, name, ev](const std::string& t) {
        log.push_back(name + ":" + ev + ":" + t + (ui::selection_changing() ? ":changing" : ""));
      };
    };
    f->on_select = tag("select");
    f->on_end_edit = tag("end");
    f->on_deselect = tag("deselect");
    return f;
  }

  void build() {
    load([&](Object& c) {
      screen = c.add_child("input_emails");
      field = make_field(*screen, "input_email", {0, 200});
      other = make_field(*screen, "input_name", {0, -200});
      button = box(c, "button", {600, 0}, {100, 100});
    });
    drive::frames(1);
  }

  // A screen's handlers as the app writes them: the end of an edit moves the selection to the
  // screen's own object unless a selection change is under way.
  void screen_takes_selection_on_end_edit(InputField* f) {
    auto old = f->on_end_edit;
    f->on_end_edit = [this, old](const std::string& t) {
      old(t);
      if (!ui::selection_changing()) ui::set_selection(screen);
    };
  }
};

TEST_F(UiInputField, EventsArriveAfterTheActivatingCallReturns) {
  build();
  bool seen_inside = true;
  button->get<PointerHandlers>()->click = [&] {
    field->activate();
    seen_inside = std::find(log.begin(), log.end(), "input_email:select::changing") != log.end();
  };
  drive::click(*button);
  EXPECT_FALSE(seen_inside);
  EXPECT_TRUE(field->is_focused());
  // Delivered within the same frame; a select always comes from a change of selection.
  EXPECT_EQ(take(), (Log{"button:enter", "button:down", "input_email:select::changing"}));
  EXPECT_EQ(ui::current_selection(), field->object());
  EXPECT_EQ(field->name(), "input_email");

  // Called outside any frame, the event waits for the next one.
  field->deactivate();
  EXPECT_EQ(take(), Log{});
  drive::frames(1);
  EXPECT_EQ(take(), (Log{"input_email:end:", "input_email:deselect:"}));
  EXPECT_EQ(ui::current_selection(), nullptr);
}

TEST_F(UiInputField, TypingBackspaceLimitsAndLabel) {
  build();
  field->character_limit = 5;
  field->activate();
  // Control characters are dropped, and so is one no font draws (U+2FFFF), which would show
  // as an empty box.
  drive::type(
      "ab\x01\t\xf0\xaf\xbf\xbf"
      "c");
  drive::type(
      "\xc3\xa9\xff"
      "d");  // a malformed byte too; é counts as one character
  EXPECT_EQ(field->text,
            "abc\xc3\xa9"
            "d");
  drive::type("xyz");  // over the limit
  EXPECT_EQ(field->text,
            "abc\xc3\xa9"
            "d");
  drive::key(Key::Backspace);
  drive::key(Key::Backspace);
  EXPECT_EQ(field->text, "abc");
  auto* label = dynamic_cast<Text*>(field->text_label.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), plain_run("abc"));  // typed text shows as typed, tags unread
  EXPECT_FALSE(field->placeholder->object()->active_self());

  // Typing reaches only the focused field.
  drive::key(Key::Return);
  drive::type("q");
  EXPECT_EQ(field->text, "abc");
  field->set_text("");
  drive::frames(1);
  EXPECT_TRUE(field->placeholder->object()->active_self());
  field->set_text("abcdefgh");
  EXPECT_EQ(field->text, "abcde");
}

TEST_F(UiInputField, ReturnEndsTheEditAndTheScreenTakesTheSelection) {
  build();
  screen_takes_selection_on_end_edit(field);
  int ends = 0;
  field->activate();
  drive::type("me@x.org");
  drive::key(Key::Return);
  for (auto& l : log) ends += l.rfind("input_email:end", 0) == 0;
  EXPECT_EQ(take(), (Log{"input_email:select::changing", "input_email:end:me@x.org",
                         "input_email:deselect:me@x.org"}));
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(field->is_focused());
  EXPECT_EQ(ui::current_selection(), screen);
  EXPECT_FALSE(ui::text_input_wanted());
}

TEST_F(UiInputField, PressElsewhereEndsTheEditDuringASelectionChange) {
  build();
  screen_takes_selection_on_end_edit(field);
  drive::click(*field->object());  // the press selects and activates the field
  EXPECT_TRUE(field->is_focused());
  EXPECT_TRUE(ui::text_input_wanted());
  take();

  // Pressing the other field: the first one's events arrive flagged as part of the change,
  // so the screen does not take the selection away from the newly activated field.
  drive::click(*other->object());
  EXPECT_EQ(take(), (Log{"input_email:end::changing", "input_email:deselect::changing",
                         "input_name:select::changing"}));
  EXPECT_TRUE(other->is_focused());
  EXPECT_FALSE(field->is_focused());
  EXPECT_EQ(ui::current_selection(), other->object());

  // A press on empty canvas deselects as well.
  run_frame([](Input& in) { in.pointer_move({100, 100}); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_EQ(take(), (Log{"input_name:end::changing", "input_name:deselect::changing"}));
  EXPECT_EQ(ui::focused_field(), nullptr);
}

TEST_F(UiInputField, SystemTextInputOnlyWhenTheFieldUsesIt) {
  build();
  field->use_system_keyboard = false;
  field->activate();
  EXPECT_FALSE(ui::text_input_wanted());
  drive::type("ok");  // typed text still reaches it
  EXPECT_EQ(field->text, "ok");
  other->activate();  // one focused field at a time
  EXPECT_FALSE(field->is_focused());
  EXPECT_TRUE(ui::text_input_wanted());
}

TEST_F(UiInputField, HidingOrDisablingTheFieldEndsTheEdit) {
  build();
  field->activate();
  drive::frames(1);
  take();
  field->object()->set_active(false);
  drive::frames(1);
  EXPECT_EQ(take(), (Log{"input_email:end:", "input_email:deselect:"}));
  field->object()->set_active(true);
  field->interactable = false;
  field->activate();
  drive::frames(1);
  EXPECT_FALSE(field->is_focused());
  EXPECT_EQ(take(), Log{});
}

TEST_F(UiInputField, CaretMovesAndEditsWhereItStands) {
  build();
  field->activate();
  drive::type("hello");
  EXPECT_EQ(field->caret(), 5u);
  struct Step {
    const char* what;  // a key name, or "=text" to type
    const char* text;
    size_t caret;
  } steps[] = {
      {"left", "hello", 4},
      {"left", "hello", 3},
      {"=XY", "helXYlo", 5},
      {"home", "helXYlo", 0},
      {"left", "helXYlo", 0},
      {"delete", "elXYlo", 0},
      {"backspace", "elXYlo", 0},
      {"end", "elXYlo", 6},
      {"right", "elXYlo", 6},
      {"delete", "elXYlo", 6},
      {"backspace", "elXYl", 5},
      {"selectall", "elXYl", 5},
      {"=z", "z", 1},
      {"selectall", "z", 1},
      {"delete", "", 0},
      {"=a\xc3\xa9 b", "a\xc3\xa9 b", 4},
      {"left", "a\xc3\xa9 b", 3},
      {"left", "a\xc3\xa9 b", 2},
      {"backspace", "a b", 1},
      {"selectall", "a b", 3},
      {"right", "a b", 3},
      {"=c", "a bc", 4},
  };
  for (const Step& st : steps) {
    if (st.what[0] == '=') {
      drive::type(st.what + 1);
    } else {
      Key k{};
      ASSERT_TRUE(parse_key(st.what, k)) << st.what;
      drive::key(k);
    }
    EXPECT_EQ(field->text, st.text) << st.what;
    EXPECT_EQ(field->caret(), st.caret) << st.what;
  }
  // A character limit holds wherever the caret stands.
  field->character_limit = 5;
  drive::key(Key::Home);
  drive::type("xyz");
  EXPECT_EQ(field->text, "xa bc");
  EXPECT_EQ(field->caret(), 1u);
  // Text set from outside puts the caret at its end.
  field->set_text("reset");
  EXPECT_EQ(field->caret(), 5u);
  field->text = "ab";
  drive::frames(1);
  EXPECT_EQ(field->caret(), 2u);
}

TEST_F(UiInputField, EveryPressCountsInOrderHoweverManyArriveInOneFrame) {
  build();
  field->activate();
  drive::type("abcdefgh");
  // Keys pressed and released faster than the frames come: each press is one edit, and text
  // typed between them lands where the caret stood at that moment.
  auto press = [](Input& in, Key k, int times) {
    for (int i = 0; i < times; ++i) in.key_event(k, true), in.key_event(k, false);
  };
  run_frame([&](Input& in) {
    press(in, Key::End, 1);
    press(in, Key::Left, 5);
  });
  EXPECT_EQ(field->caret(), 3u);
  run_frame([&](Input& in) { press(in, Key::Backspace, 4); });
  EXPECT_EQ(field->text, "defgh");
  EXPECT_EQ(field->caret(), 0u);
  run_frame([&](Input& in) {
    in.text_input("x");
    press(in, Key::Right, 2);
    in.text_input("y");
    press(in, Key::Delete, 2);
    in.text_input("z");
  });
  EXPECT_EQ(field->text, "xdeyzh");
  // Return ends the edit; what follows it in the frame is not typed into the field.
  run_frame([&](Input& in) {
    in.text_input("1");
    press(in, Key::Return, 1);
    in.text_input("2");
  });
  EXPECT_EQ(field->text, "xdeyz1h");
  EXPECT_FALSE(field->is_focused());
}

TEST_F(UiInputField, ABlinkingCaretStandsWhereClickedAndFollowsTheText) {
  build();
  field->caret_blink = 0.5f;
  auto* label = dynamic_cast<Text*>(field->text_label.get());
  label->set_font_size(40);
  field->set_text("hello");
  drive::frames(1);
  Object* caret = field->caret_object();
  ASSERT_NE(caret, nullptr);
  EXPECT_FALSE(caret->active_self());  // not while the field is not edited
  // A click on the field starts the edit with the caret where it was clicked.
  auto places = caret_places(*label);
  ASSERT_EQ(places.size(), 6u);
  auto at_char = [&](size_t k, float dx) {
    auto lr = ui::local_rect(*label->object());
    return ui::canvas_to_screen(
        ui::local_to_canvas(*label->object()).apply({lr[0] + places[k].x + dx, lr[1] + lr[3] - 20}));
  };
  run_frame([&](Input& in) { in.pointer_move(at_char(2, 2)); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([](Input& in) { in.pointer_button(false); });
  ASSERT_TRUE(field->is_focused());
  EXPECT_EQ(field->caret(), 2u);
  EXPECT_TRUE(caret->active_self());
  auto caret_x = [&] { return caret->rect().anchored_position.x + caret->rect().size_delta.x / 2; };
  EXPECT_NEAR(caret_x(), places[2].x, 0.01);
  EXPECT_FLOAT_EQ(caret->rect().size_delta.y, places[2].height);
  // It blinks: hidden for the next half second, then back.
  drive::seconds(0.55);
  EXPECT_FALSE(caret->active_self());
  drive::seconds(0.5);
  EXPECT_TRUE(caret->active_self());
  // Typing moves it along; a click past the end puts it at the end.
  drive::type("y");
  EXPECT_GT(caret_x(), places[2].x);
  run_frame([&](Input& in) { in.pointer_move(at_char(5, 300)); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_EQ(field->caret(), 6u);
  field->deactivate();
  drive::frames(1);
  EXPECT_FALSE(caret->active_self());
}

TEST_F(UiInputField, CompositionShowsAtTheCaretUntilTyped) {
  build();
  field->activate();
  drive::type("ab");
  drive::key(Key::Left);
  run_frame([](Input& in) { in.set_composition("\xe3\x81\x8b"); });
  auto* label = dynamic_cast<Text*>(field->text_label.get());
  EXPECT_EQ(label->shown_text(),
            "a\xe3\x81\x8b"
            "b");
  EXPECT_EQ(field->text, "ab");  // not typed yet
  run_frame([](Input& in) {
    in.set_composition("");
    in.text_input("\xe7\x81\xab");
  });
  EXPECT_EQ(field->text,
            "a\xe7\x81\xab"
            "b");
  EXPECT_EQ(field->caret(), 2u);
  EXPECT_EQ(label->shown_text(), field->text);
}

TEST_F(UiInputField, AOneLineFieldNeverWraps) {
  build();
  auto* label = dynamic_cast<Text*>(field->text_label.get());
  label->set_auto_size(true);
  label->set_max_font_size(60);
  field->activate();
  drive::type("\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7 e\xcc\x81 and many more words than fit");
  EXPECT_EQ(label->line_count(), 1);
  EXPECT_TRUE(label->layout().fits);  // shrunk to the width instead
  // A field of several lines wraps.
  other->multi_line = true;
  auto* other_label = dynamic_cast<Text*>(other->text_label.get());
  other_label->set_font_size(40);
  other->set_text("and many more words than fit on one line");
  drive::frames(1);
  EXPECT_GT(other_label->line_count(), 1);
}

TEST_F(UiInputField, CaretPlacesFollowLinesAndBreaks) {
  build();
  auto* label = dynamic_cast<Text*>(field->text_label.get());
  label->set_text("ab\ncd");
  auto p = caret_places(*label);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_FLOAT_EQ(p[0].x, 0);
  EXPECT_GT(p[1].x, p[0].x);
  EXPECT_GT(p[2].x, p[1].x);  // the break stands at the end of its line
  EXPECT_FLOAT_EQ(p[2].y, p[0].y);
  EXPECT_FLOAT_EQ(p[3].x, 0);  // the next line starts at the left
  EXPECT_GT(p[3].y, p[0].y);
  EXPECT_EQ(caret_index_at(*label, {p[4].x + 1, p[4].y + 2}), 4u);
  EXPECT_EQ(caret_index_at(*label, {1000, p[0].y + 2}), 2u);
  label->set_text("");
  ASSERT_EQ(caret_places(*label).size(), 1u);
}

TEST_F(UiInputField, DestroyedFieldDropsItsQueuedEvents) {
  build();
  field->activate();
  destroy(field->object());
  drive::frames(2);  // a field on its way out gets no more events
  EXPECT_EQ(take(), Log{});
  EXPECT_EQ(ui::focused_field(), nullptr);
  drive::type("x");
  EXPECT_EQ(other->text, "");
}

}  // namespace
