// Walker's alias table: small tables worked by hand, identity with the
// pairing rule applied by full rescans, and the probabilities it delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "alias.h"
#include "rnd.h"

namespace {

// The pairing rule as stated: at every step search from entry 1 for the
// lowest large entry and the lowest unpaired small entry.
void alias_by_rescans(const std::vector<float>& pr, int n, std::vector<float>& ralias,
                      std::vector<int>& a) {
  const float fn = static_cast<float>(n);
  std::vector<char> large(n + 1), small(n + 1);
  for (int i = 1; i <= n; ++i) {
    ralias[i] = pr[i] * fn;
    a[i] = i;
    large[i] = ralias[i] > 1.0f;
    small[i] = ralias[i] < 1.0f;
  }
  for (;;) {
    int l = 0, s = 0;
    for (int i = 1; i <= n && l == 0; ++i)
      if (large[i]) l = i;
    if (l == 0) break;
    for (int i = 1; i <= n && s == 0; ++i)
      if (small[i]) s = i;
    if (s == 0) break;
    a[s] = l;
    ralias[l] = (ralias[s] + ralias[l]) - 1.0f;
    if (ralias[l] <= 1.0f) large[l] = 0;
    if (ralias[l] < 1.0f) small[l] = 1;
    small[s] = 0;
  }
}

struct Table {
  std::vector<float> pr, ralias;
  std::vector<int> a;
  explicit Table(std::vector<float> p) : pr(p.size() + 1), ralias(p.size() + 1), a(p.size() + 1) {
    std::copy(p.begin(), p.end(), pr.begin() + 1);
    alias(pr.data(), n(), ralias.data(), a.data());
  }
  int n() const { return static_cast<int>(pr.size()) - 1; }
};

TEST(RndAlias, SmallTablesByHand) {
  {
    Table t({1.0f});
    EXPECT_EQ(t.ralias[1], 1.0f);
    EXPECT_EQ(t.a[1], 1);
  }
  {
    Table t({0.5f, 0.25f, 0.25f});
    EXPECT_EQ(t.ralias, (std::vector<float>{0, 1.0f, 0.75f, 0.75f}));
    EXPECT_EQ(t.a, (std::vector<int>{0, 1, 1, 1}));
  }
  {
    // Entry 2 drops below 1 after giving to entry 1 and is then the
    // partner of entry 3; the zero entry always yields its alternative.
    Table t({0.0f, 0.5f, 0.5f});
    EXPECT_EQ(t.ralias, (std::vector<float>{0, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(t.a, (std::vector<int>{0, 2, 3, 3}));
  }
  {
    // Large entries first: entry 1 drops below 1 behind the small pointer
    // and is the partner of entry 2 at once.
    Table t({0.4f, 0.3f, 0.15f, 0.15f});  // ralias 1.6, 1.2, 0.6, 0.6
    EXPECT_EQ(t.a, (std::vector<int>{0, 2, 2, 1, 1}));
    const float r1 = ((0.6f + 1.6f) - 1.0f + 0.6f) - 1.0f;
    EXPECT_EQ(t.ralias[1], r1);
    EXPECT_EQ(t.ralias[2], (r1 + 1.2f) - 1.0f);
  }
  {
    // An entry left above 1 with no small partner: the pairing ends.
    Table t({0.5f, 0.50000006f});
    EXPECT_EQ(t.a, (std::vector<int>{0, 1, 2}));
    EXPECT_GT(t.ralias[2], 1.0f);
  }
}

std::vector<float> random_probs(std::mt19937& gen, int n, int kind) {
  std::vector<float> w(n);
  std::exponential_distribution<float> ex(1.0f);
  std::uniform_int_distribution<int> coin(0, 9);
  for (int i = 0; i < n; ++i) {
    w[i] = ex(gen);
    if (kind == 1 && coin(gen) == 0) w[i] = 0.0f;  // empty cells
    if (kind == 2) w[i] = w[i] * w[i] * w[i];      // very uneven
    if (kind == 3 && coin(gen) < 5) w[i] = 1.0f;   // many equal shares
  }
  if (kind == 4) std::sort(w.begin(), w.end(), std::greater<float>());  // large ones first
  if (kind == 5) std::sort(w.begin(), w.end());                         // small ones first
  double sum = 0.0;
  for (float x : w) sum += x;
  for (float& x : w) x = static_cast<float>(x / sum);
  return w;
}

// Probability of each value delivered by the table: entry k is drawn with
// 1/n, keeps itself with min(ralias, 1) and gives the rest to a(k).
std::vector<double> delivered(const Table& t) {
  const int n = t.n();
  std::vector<double> mass(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    EXPECT_GE(t.a[k], 1);
    EXPECT_LE(t.a[k], n);
    const double keep = std::min(1.0, static_cast<double>(t.ralias[k]));
    EXPECT_GE(keep, 0.0);
    mass[k] += keep / n;
    mass[t.a[k]] += (1.0 - keep) / n;
  }
  return mass;
}

TEST(RndAlias, SamePairsAsFullRescans) {
  std::mt19937 gen(20240611);
  for (int kind = 0; kind <= 5; ++kind) {
    for (int n : {2, 3, 7, 50, 1000, 3000}) {
      Table t(random_probs(gen, n, kind));
      std::vector<float> r(n + 1);
      std::vector<int> a(n + 1);
      alias_by_rescans(t.pr, n, r, a);
      ASSERT_EQ(t.ralias, r) << "kind " << kind << " n " << n;
      ASSERT_EQ(t.a, a) << "kind " << kind << " n " << n;
    }
  }
}

TEST(RndAlias, DeliversTheProbabilitiesExactlyWhenNoRoundingOccurs) {
  // Shares in multiples of 2^-24 over 2^16 entries: every level is a
  // multiple of 1/256 and every step of the pairing is exact.
  const int n = 65536;
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> wd(0, 511), pick(0, n - 1);
  std::vector<int> w(n);
  long total = 0;
  for (int& x : w) total += (x = wd(gen));
  while (total != (1L << 24)) {
    int& x = w[pick(gen)];
    if (total < (1L << 24)) {
      ++x, ++total;
    } else if (x > 0) {
      --x, --total;
    }
  }
  std::vector<float> p(n);
  for (int i = 0; i < n; ++i) p[i] = std::ldexp(static_cast<float>(w[i]), -24);
  Table t(p);
  const auto mass = delivered(t);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(mass[i], static_cast<double>(t.pr[i])) << i;
}

TEST(RndAlias, DeliversTheProbabilitiesOfALargeGrid) {
  std::mt19937 gen(7);
  for (int kind = 0; kind <= 4; ++kind) {
    const int n = 100000;
    Table t(random_probs(gen, n, kind));
    const auto mass = delivered(t);
    double worst = 0.0, total = 0.0;
    for (int i = 1; i <= n; ++i) {
      worst = std::max(worst, std::abs(mass[i] - t.pr[i]) * n);
      total += mass[i];
    }
    // The shares rounded to single precision need not sum to 1 and the
    // levels carry the rounding of every pairing step, systematic where
    // many shares are equal; the table still delivers every share within
    // 1% of the mean share 1/n (1e-7 here), and the total exactly.
    EXPECT_LT(worst, 1e-2) << "kind " << kind;
    EXPECT_NEAR(total, 1.0, 1e-9) << "kind " << kind;
  }
}

}  // namespace
