#include "graphics/rect.h"

#include <gtest/gtest.h>

namespace graphics {
namespace {

// Every way two rectangles can lie: apart, touching at an edge (right and bottom are exclusive,
// so they do not meet), overlapping, one inside the other, the same, and with an empty one.
TEST(Rect, IntersectionAndUnion) {
  struct TCase {
    const char* what;
    TRect a, b;
    bool meet;
    TRect intersection, bounds;
  };
  const TCase cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 6, 20, 30}, true, {5, 6, 10, 10}, {0, 0, 20, 30}},
      {"apart", {0, 0, 4, 4}, {10, 10, 12, 12}, false, {}, {0, 0, 12, 12}},
      {"touching at the right edge", {0, 0, 4, 4}, {4, 0, 8, 4}, false, {}, {0, 0, 8, 4}},
      {"touching at the bottom edge", {0, 0, 4, 4}, {0, 4, 4, 9}, false, {}, {0, 0, 4, 9}},
      {"one inside the other",
       {-5, -5, 50, 50},
       {1, 2, 3, 4},
       true,
       {1, 2, 3, 4},
       {-5, -5, 50, 50}},
      {"the same", {3, 4, 5, 6}, {3, 4, 5, 6}, true, {3, 4, 5, 6}, {3, 4, 5, 6}},
      {"a cross", {0, 10, 100, 20}, {40, 0, 50, 100}, true, {40, 10, 50, 20}, {0, 0, 100, 100}},
      // An empty rectangle adds nothing to a union, wherever it lies.
      {"with an empty one far away", {2, 2, 6, 6}, {90, 90, 90, 95}, false, {}, {2, 2, 6, 6}},
      {"with an inverted one", {2, 2, 6, 6}, {-10, -10, -20, -20}, false, {}, {2, 2, 6, 6}},
  };
  for (const TCase& c : cases) {
    for (const bool swapped : {false, true}) {
      const TRect& a = swapped ? c.b : c.a;
      const TRect& b = swapped ? c.a : c.b;
      const TRect meet = Intersect(a, b);
      EXPECT_EQ(!meet.IsEmpty(), c.meet) << c.what;
      if (c.meet) {
        EXPECT_EQ(meet, c.intersection) << c.what;
      }
      EXPECT_EQ(Union(a, b), c.bounds) << c.what << (swapped ? ", swapped" : "");
    }
  }
  static_assert(Union(TRect{}, TRect{}).IsEmpty());
}

}  // namespace
}  // namespace graphics
