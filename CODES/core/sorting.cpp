// In-place ascending sort: quicksort with the median of three as the
// partitioning value, straight insertion for ranges of fewer than 8
// elements.
#include <vector>

#include "sorting.h"

void sort(int n, float* arr) {
  constexpr int m = 7;  // ranges with ir - l below this go to insertion
  // Pending ranges, each as (lower, upper).  The larger part is always the
  // one pushed, so about log2(n) ranges wait at once; the stack grows as
  // needed in place of a fixed capacity.
  std::vector<int> stack;
  stack.reserve(64);
  int l = 1, ir = n;
  for (;;) {
    if (ir - l < m) {
      // Straight insertion: each element moves down past every element
      // that is not at most it (equal elements keep their order).
      for (int j = l + 1; j <= ir; ++j) {
        const float a = arr[j];
        int i = j - 1;
        for (; i >= l; --i) {
          if (arr[i] <= a) break;
          arr[i + 1] = arr[i];
        }
        arr[i + 1] = a;
      }
      if (stack.empty()) return;
      ir = stack.back();
      stack.pop_back();
      l = stack.back();
      stack.pop_back();
    } else {
      const int mid = (l + ir) / 2;
      float temp = arr[mid];
      arr[mid] = arr[l + 1];
      arr[l + 1] = temp;
      auto order = [&](int lo, int hi) {
        if (arr[lo] > arr[hi]) {
          const float t = arr[lo];
          arr[lo] = arr[hi];
          arr[hi] = t;
        }
      };
      order(l + 1, ir);
      order(l, ir);
      order(l + 1, l);
      // arr(l+1) <= arr(l) <= arr(ir): arr(l) is the median of the three
      // and the two others bound the scans below.  Neither bound is ever
      // exchanged, and neither "arr(ir) < a" nor "arr(l+1) > a" can hold
      // (a NaN makes both comparisons false), so the scans stop inside the
      // range without a test of the index.
      int i = l + 1, j = ir;
      const float a = arr[l];
      for (;;) {
        do ++i;
        while (arr[i] < a);
        do --j;
        while (arr[j] > a);
        if (j < i) break;
        temp = arr[i];
        arr[i] = arr[j];
        arr[j] = temp;
      }
      arr[l] = arr[j];
      arr[j] = a;
      if (ir - i + 1 >= j - l) {
        stack.push_back(i);
        stack.push_back(ir);
        ir = j - 1;
      } else {
        stack.push_back(l);
        stack.push_back(j - 1);
        l = i;
      }
    }
  }
}
