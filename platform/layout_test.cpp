#include "platform/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ParseLayout, ReadsComponentsInOrderWithTheirProperties) {
  const FormLayout layout = ParseLayout("test", R"(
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
  EXPECT_EQ(layout.form.caption, "Orvanto (Automa cellulare)");
  EXPECT_EQ(layout.form.IntProperty("ClientWidth", 0), 880);
  EXPECT_EQ(layout.form.events.at("OnShow"), "FormShow");
  ASSERT_EQ(layout.components.size(), 4u);
  const ComponentLayout& txt = layout.components[1];
  EXPECT_EQ(txt.kind, ComponentKind::kEdit);
  EXPECT_EQ(txt.name, "txt");
  EXPECT_EQ((std::vector<int>{txt.left, txt.top, txt.width, txt.height}),
            (std::vector<int>{8, 28, 80, 21}));
  EXPECT_EQ(txt.caption, "60");
  EXPECT_EQ(txt.tabOrder, 1);
  EXPECT_TRUE(txt.anchors.left && txt.anchors.top && !txt.anchors.right && !txt.anchors.bottom);
  const Anchors& all = layout.components[2].anchors;
  EXPECT_TRUE(all.left && all.top && all.right && all.bottom);
  EXPECT_EQ(layout.components[3].IntProperty("Interval", 0), 1000);
  EXPECT_FALSE(layout.components[3].BoolProperty("Enabled", true));
  EXPECT_EQ(layout.components[0].Property("FocusControl"), "txt");
}

TEST(ParseLayout, RejectsMalformedLayouts) {
  const std::string form = "[f]\nKind=Form\n";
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
  };
  for (const auto& [what, text] : cases)
    EXPECT_THROW(ParseLayout("test", text), LayoutError) << what;
}

// A name given for another thing must be of that thing's kind; the refusal names the layout,
// the property and the name.
TEST(ParseLayout, RefusesNamesOfTheWrongKind) {
  const std::string form =
      "[f]\nKind=Form\n[txt]\nKind=Edit\n[btn]\nKind=Button\n[img]\nKind=Image\n"
      "[tmr]\nKind=Timer\n[lbl]\nKind=Label\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    try {
      ParseLayout("test", c.text);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const LayoutError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
  EXPECT_NO_THROW(ParseLayout("test", form + "[l]\nKind=Label\nFocusControl=btn\n"));
}

}  // namespace
}  // namespace platform
