// The description of every kind of component. To give a kind a key, an event or a new kind to
// layouts, describe it here; the layout reader then takes it, checked by its type, and every
// component reads it with its default from its ComponentLayout.
#include "platform/component_kinds.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/component_layout.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/timer.h"

namespace platform {
namespace {

constexpr TKeyDescription Number(std::string_view name, std::int32_t fallback) {
  return {name, TValueType::kNumber, TKeyDefault(std::in_place_type<std::int32_t>, fallback), {}};
}

constexpr TKeyDescription Size(std::string_view name, std::int32_t fallback) {
  return {name, TValueType::kSize, TKeyDefault(std::in_place_type<std::int32_t>, fallback), {}};
}

constexpr TKeyDescription Flag(std::string_view name, bool fallback) {
  return {name, TValueType::kFlag, TKeyDefault(std::in_place_type<bool>, fallback), {}};
}

constexpr TKeyDescription Text(std::string_view name) {
  return {name, TValueType::kText, TKeyDefault(std::in_place_type<std::string_view>), {}};
}

// Defaults to its first choice.
constexpr TKeyDescription Choice(std::string_view name, std::span<const std::string_view> choices) {
  return {name, TValueType::kChoice, TKeyDefault(std::in_place_type<std::string_view>, choices[0]),
          choices};
}

// Defaults to the left and top edges.
constexpr TKeyDescription Edges(std::string_view name) {
  return {name, TValueType::kAnchors, TKeyDefault(std::in_place_type<TAnchors>), {}};
}

// Defaults to naming none.
constexpr TKeyDescription KeyboardControl(std::string_view name) {
  return {
      name, TValueType::kKeyboardControl, TKeyDefault(std::in_place_type<std::string_view>), {}};
}

template <std::size_t N, std::size_t M>
constexpr std::array<TKeyDescription, N + M> Join(const std::array<TKeyDescription, N>& first,
                                                  const std::array<TKeyDescription, M>& second) {
  std::array<TKeyDescription, N + M> joined{};
  std::copy(first.begin(), first.end(), joined.begin());
  std::copy(second.begin(), second.end(), joined.begin() + N);
  return joined;
}

template <class T>
std::unique_ptr<TControl> NewControl(TComponentHost& owner, const TComponentLayout& layout,
                                     std::int32_t areaWidth, std::int32_t areaHeight) {
  return std::make_unique<T>(owner, layout, areaWidth, areaHeight);
}

template <class T>
std::unique_ptr<TComponent> NewComponent(TComponentHost& owner, const TComponentLayout& layout) {
  return std::make_unique<T>(owner, layout);
}

// The kind's factory made the component, so it is a C.
template <class C, TNotifyEvent C::*Handler>
TNotifyEvent& HandlerOf(TComponent& component) {
  return static_cast<C&>(component).*Handler;
}

// Where a control lies in its area, which every control has.
constexpr std::array kPlace = {Number("Left", 0), Number("Top", 0), Size("Width", 0),
                               Size("Height", 0), Edges("Anchors")};

// A control without it is not in the tab order.
constexpr TKeyDescription kTabOrder{"TabOrder", TValueType::kNumber, {}, {}};

constexpr std::string_view kPositions[] = {"Default", "ScreenCenter"};
constexpr std::string_view kBorderStyles[] = {"Sizeable", "None"};
constexpr std::string_view kWindowTypes[] = {"Normal", "Splash"};

constexpr std::array kFormKeys = {
    Text("Caption"),
    Size("ClientWidth", 200),
    Size("ClientHeight", 200),
    Size("MinWidth", 1),
    Size("MinHeight", 1),
    // A window with no limit of its own stops short of the largest X allows (form.h).
    Size("MaxWidth", kLargestClientSide),
    Size("MaxHeight", kLargestClientSide),
    Choice("Position", kPositions),
    Choice("BorderStyle", kBorderStyles),
    Flag("StayOnTop", false),
    Flag("ShowInTaskBar", true),
    Choice("WindowType", kWindowTypes),
    Flag("TakesFocus", true),
};
constexpr TEventDescription kFormEvents[] = {{"OnShow", HandlerOf<TForm, &TForm::OnShow>}};

constexpr auto kLabelKeys =
    Join(kPlace, std::array{Text("Caption"), KeyboardControl("FocusControl")});
constexpr auto kEditKeys =
    Join(kPlace, std::array{Text("Text"), kTabOrder, Text("AccessibleName")});
constexpr auto kButtonKeys = Join(kPlace, std::array{Text("Caption"), kTabOrder});
constexpr TEventDescription kButtonEvents[] = {{"OnClick", HandlerOf<TButton, &TButton::OnClick>}};
// BlackWhite: a bitmap of black and white alone (graphics::TBitmapFormat), a bit a pixel.
constexpr auto kImageKeys =
    Join(kPlace, std::array{Text("Picture"), Text("AccessibleName"), Flag("BlackWhite", false)});

constexpr std::array kTimerKeys = {Size("Interval", 1000), Flag("Enabled", false)};
constexpr TEventDescription kTimerEvents[] = {{"OnTimer", HandlerOf<TTimer, &TTimer::OnTimer>}};

constexpr TComponentKind kForm{
    .name = "Form", .keys = kFormKeys, .events = kFormEvents, .window = true};
constexpr TComponentKind kLabel{
    .name = "Label", .keys = kLabelKeys, .makeControl = NewControl<TLabel>};
constexpr TComponentKind kEdit{
    .name = "Edit", .keys = kEditKeys, .makeControl = NewControl<TEdit>, .takesKeyboard = true};
constexpr TComponentKind kButton{.name = "Button",
                                 .keys = kButtonKeys,
                                 .events = kButtonEvents,
                                 .makeControl = NewControl<TButton>,
                                 .takesKeyboard = true};
constexpr TComponentKind kImage{
    .name = "Image", .keys = kImageKeys, .makeControl = NewControl<TImage>, .holdsControls = true};
constexpr TComponentKind kTimer{.name = "Timer",
                                .keys = kTimerKeys,
                                .events = kTimerEvents,
                                .makeComponent = NewComponent<TTimer>};

constexpr const TComponentKind* kKinds[] = {&kForm, &kLabel, &kEdit, &kButton, &kImage, &kTimer};

}  // namespace

std::span<const TComponentKind* const> ComponentKinds() {
  return kKinds;
}

const TComponentKind* FindKind(std::string_view name) {
  const auto it = std::find_if(std::begin(kKinds), std::end(kKinds),
                               [name](const TComponentKind* kind) { return kind->name == name; });
  return it == std::end(kKinds) ? nullptr : *it;
}

}  // namespace platform
