/*
 * Checks what ParseLayout accepts, what it refuses and in which words, and how the components it
 * returns answer questions about their values. Most tests are tables whose rows go through one
 * loop, with a label streamed into each expectation so that a failure tells its row. The last test
 * turns to the kind descriptions themselves and holds them to the rules that the parser and the
 * readers of a layout build on.
 */
#include "platform/layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/component_kinds.h"
#include "platform/form.h"

namespace platform {
namespace {

// One layout with several kinds of component, read through the typed accessors. The raw string
// begins with a line break and a comment line, so both must be harmless ahead of the first group.
TEST(ParseLayout, ReadsComponentsInOrderWithTheirProperties) {
  const TFormLayout layout = ParseLayout("test", R"(
# a comment
[frm]
Kind=Form
Caption=Orvanto (Automa cellulare)
ClientWidth=880
OnShow=FormShow

[lbl]
Kind=Label
Left=10
Top=12
Width=57
Height=13
Caption=Larghezza
FocusControl=txt

[txt]
Kind=Edit
Left=8
Top=28
Width=80
Height=21
Text=60
TabOrder=1

[img]
Kind=Image
Left=4
Top=60
Width=874
Height=607
Anchors=Top;Left;Right;Bottom

[tmr]
Kind=Timer
Interval=1000
Enabled=false
OnTimer=tmrTimer
)");
  EXPECT_EQ(layout.form.name, "frm");
  // Kinds are compared by address: a component points at the very description that FindKind
  // returns.
  EXPECT_EQ(layout.form.kind, FindKind("Form"));
  EXPECT_EQ(layout.form.Property("Caption"), "Orvanto (Automa cellulare)");
  EXPECT_EQ(layout.form.IntProperty("ClientWidth"), 880);
  EXPECT_EQ(layout.form.events.at("OnShow"), "FormShow");
  // The window is kept apart in `form`, so five groups give four components. An ASSERT, because
  // the lines below index into the vector.
  ASSERT_EQ(layout.components.size(), 4u);
  const TComponentLayout& txt = layout.components[1];
  EXPECT_EQ(txt.kind, FindKind("Edit"));
  EXPECT_EQ(txt.name, "txt");
  // The rectangle holds edges, not sizes: 8 + 80 = 88 on the right and 28 + 21 = 49 at the bottom.
  EXPECT_EQ(txt.Bounds(), (graphics::TRect{8, 28, 88, 49}));
  EXPECT_EQ(txt.Property("Text"), "60");
  EXPECT_EQ(txt.IntProperty("TabOrder"), 1);
  // [txt] has no Anchors line, so this is its kind's default, while [img] below names all four
  // sides.
  EXPECT_EQ(txt.AnchorsProperty("Anchors"), (TAnchors{true, true, false, false}));
  EXPECT_EQ(layout.components[2].AnchorsProperty("Anchors"), (TAnchors{true, true, true, true}));
  EXPECT_EQ(layout.components[3].IntProperty("Interval"), 1000);
  EXPECT_FALSE(layout.components[3].BoolProperty("Enabled"));
  // [lbl] stands before [txt] in the text, so this also shows that a name may refer to a later
  // group.
  EXPECT_EQ(layout.components[0].Property("FocusControl"), "txt");
}

// Finds the window or a component by name. The result refers into `layout`, which must outlive it,
// so don't pass a temporary.
const TComponentLayout& Named(const TFormLayout& layout, const std::string& name) {
  if (layout.form.name == name) return layout.form;
  for (const TComponentLayout& c : layout.components)
    if (c.name == name) return c;
  // A misspelt name in a test ends that test with this exception instead of checking the wrong
  // component.
  throw std::out_of_range("no component " + name);
}

// What a layout leaves out is its kind's default, the same for every reader.
TEST(ParseLayout, KeysLeftOutAreTheirKindsDefaults) {
  // Each group holds nothing but its Kind, so whatever value comes back below can only be a
  // default.
  const TFormLayout layout = ParseLayout("test",
                                         "[f]\nKind=Form\n[l]\nKind=Label\n[b]\nKind=Button\n"
                                         "[i]\nKind=Image\n[t]\nKind=Timer\n");
  struct TCase {
    const char* component;
    const char* key;
    // Comparing these values compares their types as well: a 0 where the kind has the flag false
    // would not be equal.
    TLayoutValue value;
  };
  const TCase cases[] = {
      {"f", "Caption", std::string()},
      {"f", "ClientWidth", 200},
      {"f", "ClientHeight", 200},
      {"f", "MinWidth", 1},
      {"f", "MinHeight", 1},
      {"f", "MaxWidth", kLargestClientSide},
      {"f", "MaxHeight", kLargestClientSide},
      {"f", "Position", std::string("Default")},
      {"f", "BorderStyle", std::string("Sizeable")},
      {"f", "WindowType", std::string("Normal")},
      {"f", "StayOnTop", false},
      {"f", "ShowInTaskBar", true},
      {"f", "TakesFocus", true},
      {"l", "FocusControl", std::string()},
      {"b", "Left", 0},
      {"b", "Height", 0},
      {"b", "Anchors", TAnchors{true, true, false, false}},
      {"b", "Caption", std::string()},
      {"i", "Picture", std::string()},
      {"i", "BlackWhite", false},
      {"t", "Interval", 1000},
      {"t", "Enabled", false},
  };
  for (const TCase& c : cases) {
    const TComponentLayout& component = Named(layout, c.component);
    // The parser must not copy defaults into `values`; they are looked up in the kind when asked
    // for.
    EXPECT_TRUE(component.values.empty()) << c.component;
    // Has tells whether there is a value to read, from the file or by default, not whether the
    // file wrote the key.
    EXPECT_TRUE(component.Has(c.key)) << c.component << "." << c.key;
    EXPECT_EQ(component.Value(c.key), c.value) << c.component << "." << c.key;
  }
  // Left out, a control is in no tab order.
  EXPECT_FALSE(Named(layout, "b").Has("TabOrder"));
  // Zero is a real place in the tab order, so it must not be taken for a key left out.
  EXPECT_TRUE(ParseLayout("test", "[f]\nKind=Form\n[b]\nKind=Button\nTabOrder=0\n")
                  .components[0]
                  .Has("TabOrder"));
}

// A reader asking a component for what its kind does not have, or for a value as another type,
// is told at once; so is one given a layout made by hand that no layout file can say.
TEST(ParseLayout, AskingForWhatAKindDoesNotHaveIsAnError) {
  const TFormLayout layout =
      ParseLayout("test", "[f]\nKind=Form\n[b]\nKind=Button\nCaption=Avvio\n[t]\nKind=Timer\n");
  // A copy altered by hand, as the parser would refuse both values; the accessors therefore have
  // to check what they read for themselves.
  TComponentLayout form = layout.form;
  form.values["Position"] = std::string("Middle");
  form.values["ClientWidth"] = true;
  const TComponentLayout& button = Named(layout, "b");
  const TComponentLayout& timer = Named(layout, "t");
  // Each question is wrapped in a function so that it is asked inside EXPECT_THROW and not while
  // the table is built. The rows cover keys the kind lacks, values of another type, whether
  // written or default, and TabOrder, which the kind has but which has no value when left out.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a key of another kind", [&] { timer.IntProperty("Left"); }},
      {"a key of no kind", [&] { button.Property("Colour"); }},
      {"an event as a key", [&] { button.Property("OnClick"); }},
      {"a text as a number", [&] { button.IntProperty("Caption"); }},
      {"a default number as a flag", [&] { timer.BoolProperty("Interval"); }},
      {"a key with no value", [&] { button.IntProperty("TabOrder"); }},
      {"a choice not offered", [&] { form.Property("Position"); }},
      {"a flag for a number", [&] { form.IntProperty("ClientWidth"); }},
      {"the place of no control", [&] { timer.Bounds(); }},
      {"a component of no kind", [] { TComponentLayout{}.Property("Caption"); }},
  };
  for (const auto& [what, ask] : cases) EXPECT_THROW(ask(), TLayoutError) << what;
  // Has is the question that may be put about any key: it answers false where IntProperty throws.
  EXPECT_FALSE(timer.Has("Left"));
  // A proper question to the same button still works, so the refusals above are due to what was
  // asked.
  EXPECT_EQ(button.Property("Caption"), "Avvio");
}

// Every row must be refused with a TLayoutError; the wording is left to the tests further down.
TEST(ParseLayout, RejectsMalformedLayouts) {
  // The shortest layout that is accepted, put before a row's own group so that the group is what
  // gets refused. Rows about the window itself spell it out instead.
  const std::string form = "[f]\nKind=Form\n";
  // Some rows differ from good input by very little: "1O" ends in the letter O, "10px" starts with
  // a good number, and "screencenter" is wrong only in its case.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not a key file", "Kind=Form\n"},
      {"window not first", "[b]\nKind=Button\n[f]\nKind=Form\n"},
      {"two windows", form + "[g]\nKind=Form\n"},
      {"unknown kind", form + "[x]\nKind=Slider\n"},
      {"missing kind", form + "[x]\nLeft=1\n"},
      {"key of another kind", form + "[b]\nKind=Button\nInterval=5\n"},
      {"misspelt key", form + "[b]\nKind=Button\nCaptoin=Avvio\n"},
      {"not a number", form + "[b]\nKind=Button\nLeft=1O\n"},
      {"number with a tail", form + "[b]\nKind=Button\nWidth=10px\n"},
      {"negative size", form + "[b]\nKind=Button\nWidth=-1\n"},
      {"bad anchor", form + "[b]\nKind=Button\nAnchors=Top;Middle\n"},
      {"bad flag", form + "[t]\nKind=Timer\nEnabled=yes\n"},
      {"bad window number", "[f]\nKind=Form\nClientWidth=wide\n"},
      {"bad window flag", "[f]\nKind=Form\nTakesFocus=no\n"},
      {"empty handler", form + "[b]\nKind=Button\nOnClick=\n"},
      {"bad border", "[f]\nKind=Form\nBorderStyle=Round\n"},
      {"bad position", "[f]\nKind=Form\nPosition=Middle\n"},
      {"bad window type", "[f]\nKind=Form\nWindowType=Dialog\n"},
      {"choice in the wrong case", "[f]\nKind=Form\nPosition=screencenter\n"},
      {"negative window size", "[f]\nKind=Form\nClientWidth=-1\n"},
      {"negative limit", "[f]\nKind=Form\nMaxHeight=-1\n"},
      {"negative interval", form + "[t]\nKind=Timer\nInterval=-5\n"},
      {"flag for a number", form + "[t]\nKind=Timer\nInterval=true\n"},
      {"number for a flag", form + "[t]\nKind=Timer\nEnabled=1\n"},
      {"bad tab order", form + "[b]\nKind=Button\nTabOrder=first\n"},
      {"event of another kind", form + "[b]\nKind=Button\nOnTimer=tick\n"},
      {"window's event on a control", form + "[b]\nKind=Button\nOnShow=shown\n"},
      {"control's event on the window", "[f]\nKind=Form\nOnClick=click\n"},
      {"place of a timer", form + "[t]\nKind=Timer\nLeft=1\n"},
      {"tab order of a label", form + "[l]\nKind=Label\nTabOrder=1\n"},
  };
  for (const auto& [what, text] : cases)
    EXPECT_THROW(ParseLayout("test", text), TLayoutError) << what;
}

// A name given for another thing must be of that thing's kind; the refusal names the layout,
// the property and the name.
TEST(ParseLayout, RefusesNamesOfTheWrongKind) {
  // A valid layout with a component of each kind, giving the rows something to point at.
  const std::string form =
      "[f]\nKind=Form\n[txt]\nKind=Edit\n[btn]\nKind=Button\n[img]\nKind=Image\n"
      "[tmr]\nKind=Timer\n[lbl]\nKind=Label\n";
  struct TCase {
    const char* what;
    std::string text;
    // The whole text of the error, compared exactly; the leading "test" is the source name passed
    // to ParseLayout.
    const char* message;
  };
  // In the tab order row [a] takes 1 first, so the error falls on [b]. The last row writes its own
  // window, since OnShow belongs there, and names a button that comes later, which shows that
  // handlers are checked against the complete set of names.
  const TCase cases[] = {
      {"label for nothing", form + "[l]\nKind=Label\nFocusControl=txtNone\n",
       "test: l.FocusControl: txtNone does not exist"},
      {"label for a timer", form + "[l]\nKind=Label\nFocusControl=tmr\n",
       "test: l.FocusControl: tmr does not take the keyboard"},
      {"label for the window", form + "[l]\nKind=Label\nFocusControl=f\n",
       "test: l.FocusControl: f does not take the keyboard"},
      {"label for a picture", form + "[l]\nKind=Label\nFocusControl=img\n",
       "test: l.FocusControl: img does not take the keyboard"},
      {"label for a label", form + "[l]\nKind=Label\nFocusControl=lbl\n",
       "test: l.FocusControl: lbl does not take the keyboard"},
      {"tab order twice", form + "[a]\nKind=Button\nTabOrder=1\n[b]\nKind=Edit\nTabOrder=1\n",
       "test: b.TabOrder: 1 is used twice"},
      {"button handled by a component", form + "[b]\nKind=Button\nOnClick=tmr\n",
       "test: b.OnClick: tmr is a component, not a handler"},
      {"timer handled by the window", form + "[t]\nKind=Timer\nOnTimer=f\n",
       "test: t.OnTimer: f is a component, not a handler"},
      {"window shown to a component", "[f]\nKind=Form\nOnShow=btn\n[btn]\nKind=Button\n",
       "test: f.OnShow: btn is a component, not a handler"},
  };
  for (const TCase& c : cases) {
    // EXPECT_THROW would check only the type; catching the error here gives access to its message.
    try {
      ParseLayout("test", c.text);
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const TLayoutError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
  // The counterpart to the refused labels: the same group pointing at a button is accepted, which
  // also proves that the shared layout is valid by itself.
  EXPECT_NO_THROW(ParseLayout("test", form + "[l]\nKind=Label\nFocusControl=btn\n"));
}

// A refusal by the description names the layout, the component and the key, and says why: a key
// of other kinds names them, a choice lists the values that would do.
TEST(ParseLayout, RefusalsNameTheKeyAndWhy) {
  const std::string form = "[f]\nKind=Form\n";
  // Owners and choices are expected in the order the descriptions give them, so reordering the
  // kinds or a key's choices changes these texts. A key no kind knows is reported after the
  // component, "b: unknown key", while the others are joined to it, as in "b.Interval".
  const std::pair<std::string, const char*> cases[] = {
      {form + "[b]\nKind=Button\nInterval=5\n",
       "test: b.Interval: not a key of Button (only of Timer)"},
      {form + "[e]\nKind=Edit\nCaption=60\n",
       "test: e.Caption: not a key of Edit (only of Form, Label, Button)"},
      {form + "[t]\nKind=Timer\nOnClick=click\n",
       "test: t.OnClick: not a key of Timer (only of Button)"},
      {form + "[b]\nKind=Button\nCaptoin=Avvio\n", "test: b: unknown key Captoin"},
      {"[f]\nKind=Form\nBorderStyle=Round\n",
       "test: f.BorderStyle: \"Round\" is none of Sizeable, None"},
      {form + "[t]\nKind=Timer\nInterval=-5\n", "test: t.Interval: \"-5\" is negative"},
      {form + "[b]\nKind=Button\nLeft=1O\n", "test: b.Left: \"1O\" is not a number"},
      {form + "[t]\nKind=Timer\nEnabled=yes\n",
       "test: t.Enabled: \"yes\" is neither true nor false"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseLayout("test", text);
      // There is no separate label in this table; the expected message identifies the row.
      ADD_FAILURE() << message << ": accepted";
    } catch (const TLayoutError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// The descriptions themselves: what the readers rely on them for.
TEST(ComponentKinds, EachKindIsDescribedOnceAndWhole) {
  const auto kinds = ComponentKinds();
  // An ASSERT, since front() on an empty list is undefined.
  ASSERT_FALSE(kinds.empty());
  EXPECT_TRUE(kinds.front()->window);
  std::set<std::string_view> kindNames;
  for (const TComponentKind* kind : kinds) {
    const std::string k(kind->name);
    EXPECT_TRUE(kindNames.insert(kind->name).second) << k << " described twice";
    // Looking a kind up must lead back to this same object, as layouts keep the pointer and tests
    // compare it.
    EXPECT_EQ(FindKind(kind->name), kind) << k;
    // The flag must be set on the first kind and on no other; ParseLayout uses it to demand one
    // window per layout.
    EXPECT_EQ(kind->window, kind == kinds.front()) << k << ": one window, first";
    // The window is made by its class; every other kind by exactly one factory.
    EXPECT_EQ(int{kind->makeControl != nullptr} + int{kind->makeComponent != nullptr},
              kind->window ? 0 : 1)
        << k;
    // Reads as an implication: a kind that holds controls must itself be made as a control.
    EXPECT_TRUE(!kind->holdsControls || kind->makeControl) << k << ": holds controls, no control";
    // Keys and events share one set because ParseLayout looks for a key first, so an event of the
    // same name would never be bound. "Kind" is in it from the start, as the parser skips that key
    // before asking the description.
    std::set<std::string_view> names{"Kind"};
    for (const TKeyDescription& key : kind->keys) {
      const std::string at = k + "." + std::string(key.name);
      EXPECT_TRUE(names.insert(key.name).second) << at << " twice";
      const TKeyDefault& fallback = key.fallback;
      switch (key.type) {
        case TValueType::kNumber:
        case TValueType::kSize:
          // The monostate means no default, which leaves the key without a value when the file
          // omits it. Only numbers and sizes may do so; the cases below insist on a value.
          EXPECT_TRUE(std::holds_alternative<std::int32_t>(fallback) ||
                      std::holds_alternative<std::monostate>(fallback))
              << at;
          // A default does not pass through ReadValue, where negative sizes are refused, so its
          // sign is checked here. The second condition keeps std::get from throwing on a size
          // without a default.
          if (key.type == TValueType::kSize && std::holds_alternative<std::int32_t>(fallback)) {
            EXPECT_GE(std::get<std::int32_t>(fallback), 0) << at;
          }
          break;
        case TValueType::kFlag:
          EXPECT_TRUE(std::holds_alternative<bool>(fallback)) << at;
          break;
        case TValueType::kAnchors:
          EXPECT_TRUE(std::holds_alternative<TAnchors>(fallback)) << at;
          break;
        case TValueType::kChoice:
          // Must hold before front() is called on the next line; a failure ends the whole test,
          // not just this key.
          ASSERT_FALSE(key.choices.empty()) << at;
          // By convention the first choice is the default, so putting another one first changes
          // what a layout gets when it leaves the key out.
          EXPECT_EQ(std::get<std::string_view>(fallback), key.choices.front()) << at;
          break;
        case TValueType::kText:
        case TValueType::kKeyboardControl:
          // The text may be empty, but it must be there: a label without FocusControl reads as
          // naming no control.
          EXPECT_TRUE(std::holds_alternative<std::string_view>(fallback)) << at;
          break;
      }
      // Choices on a key of another type would have no effect, since ReadValue consults them for
      // kChoice alone.
      EXPECT_TRUE(key.choices.empty() || key.type == TValueType::kChoice) << at;
    }
    for (const TEventDescription& event : kind->events) {
      EXPECT_TRUE(names.insert(event.name).second) << k << "." << event.name << " twice";
      // A null here would be a binding that the parser accepts by name with nothing behind it.
      EXPECT_NE(event.handler, nullptr) << k << "." << event.name;
    }
  }
  // An unknown name gives null rather than an exception; ParseLayout tests for that to write its
  // own error.
  EXPECT_EQ(FindKind("Slider"), nullptr);
}

}  // namespace
}  // namespace platform
