/*
 * Follows a drag step by step and tells the window under the pointer about it. drag_feed turns the
 * caller's position into a screen point, window_under picks the target with the help of FocusOrder
 * and scales the point back into that target's units. DragBroker holds the label of the last
 * target between calls, which is how a window learns that the drag has left it. A drop or a cancel
 * clears that label, so the next drag starts without one.
 */
#include "app/drag_broker.hpp"

#include "app/focus_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace velmar::app {
namespace {

struct Target {
  std::string label;
  double x = 0;  // CSS pixels in the target's client area
  double y = 0;
};

// JSON has no infinity or NaN, which a division by a zero scale would give; such a value goes out
// as null.
Json coordinate(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// A label missing from the focus order ranks last, behind any window that has been focused.
std::size_t focus_rank(const std::vector<std::string>& order, const std::string& label) {
  auto found = std::find(order.begin(), order.end(), label);
  return found == order.end() ? std::numeric_limits<std::size_t>::max()
                              : static_cast<std::size_t>(found - order.begin());
}

bool contains(const platform::ClientArea& area, platform::ScreenPoint point) {
  double left = area.x;
  double top = area.y;
  // Left and top edges count, right and bottom do not: with left 100 and width 800, 100 is inside
  // and 900 is not, so two windows side by side do not both claim the shared edge.
  return left <= point.x && point.x < left + area.width && top <= point.y && point.y < top + area.height;
}

// The window under the point, the caller excepted; where windows overlap the
// most recently focused one wins. Windows that fail a query cannot be targets.
std::optional<Target> window_under(CommandContext& context, platform::ScreenPoint point) {
  std::vector<std::string> order = context.state<FocusOrder>().snapshot();
  platform::WindowSystem& windows = context.app->windows;
  std::optional<Target> best;
  std::size_t best_rank = 0;
  for (const auto& label : windows.window_labels()) {
    // The caller is skipped even when it lies on top, so a window beneath it can become the
    // target.
    if (label == context.window_label) continue;
    try {
      if (!windows.is_visible(label)) continue;
    } catch (const platform::WindowQueryError&) {
      // An unknown visibility counts as visible.
    }
    platform::ClientArea area;
    double scale = 0;
    try {
      area = windows.client_area(label);
      scale = windows.scale_factor(label);
    } catch (const platform::WindowQueryError&) {
      continue;
    }
    if (!contains(area, point)) continue;
    std::size_t rank = focus_rank(order, label);
    // A lower rank is more recent. On equal ranks, as with two windows missing from the order, the
    // first one listed stays.
    if (best && rank >= best_rank) continue;
    best = Target{label, (point.x - area.x) / scale, (point.y - area.y) / scale};
    best_rank = rank;
  }
  return best;
}

void send(CommandContext& context, const std::string& label, std::string_view event, const Json& payload) {
  try {
    context.app->events.emit_to(label, event, payload);
  } catch (const std::exception&) {
    // A window that cannot be told just misses this step of the drag.
  }
}

Json label_or_null(const std::optional<Target>& target) { return target ? Json(target->label) : Json(nullptr); }

}  // namespace

std::optional<std::string> DragBroker::remembered() const {
  std::lock_guard lock(mutex_);
  return label_;
}

void DragBroker::remember(std::optional<std::string> label) {
  std::lock_guard lock(mutex_);
  label_ = std::move(label);
}

Json drag_feed(const CommandArgs& args, CommandContext& context) {
  double cx = args.required<double>("cx");
  double cy = args.required<double>("cy");
  auto phase = args.required<std::string>("phase");
  auto text = args.optional<std::string>("text");
  Json payload = args.optional<Json>("payload").value_or(Json(nullptr));

  platform::WindowSystem& windows = context.app->windows;
  platform::ScreenPoint point;
  try {
    double scale = windows.scale_factor(context.window_label);
    platform::ClientArea own = windows.client_area(context.window_label);
    // The inverse of the step in window_under: cx 120 at scale 1.5 with own.x 300 gives 480, which
    // a target at 400 with scale 2 sees as 40.
    point = platform::ScreenPoint{cx * scale + own.x, cy * scale + own.y};
  } catch (const platform::WindowQueryError& error) {
    throw CommandError(error.what());
  }

  std::optional<Target> target;
  if (phase != "cancel") target = window_under(context, point);

  auto& broker = context.state<DragBroker>();
  std::optional<std::string> previous = broker.remembered();
  // Sent before the new window hears of the drag, so the old one is told to let go first. A cancel
  // has no target and so reaches a remembered window through this line; a drop on the same window
  // sends no leave.
  if (previous && (!target || target->label != *previous)) send(context, *previous, "flotte:drag-leave", nullptr);

  if (phase == "move") {
    if (target) {
      Json over = {{"x", coordinate(target->x)}, {"y", coordinate(target->y)}, {"text", text ? Json(*text) : Json()}};
      send(context, target->label, "flotte:drag-over", over);
    }
    broker.remember(target ? std::optional<std::string>(target->label) : std::nullopt);
    return label_or_null(target);
  }
  if (phase == "drop") {
    if (target) {
      try {
        windows.focus(target->label);
      } catch (const std::exception&) {
        // The drop still goes through without the focus.
      }
      Json drop = {{"x", coordinate(target->x)}, {"y", coordinate(target->y)}, {"payload", std::move(payload)}};
      send(context, target->label, "flotte:drop", drop);
    }
    broker.remember(std::nullopt);
    return label_or_null(target);
  }
  // "cancel" has no target; any other phase only reports the window found.
  broker.remember(std::nullopt);
  return label_or_null(target);
}

}  // namespace velmar::app
