// The loan payment, its schedule and the APR worked back from a schedule,
// in integer arithmetic only.
//
// The payment P r / (1 - (1 + r)^-n) is P / A with the annuity factor
// A = v + v^2 + ... + v^n, v = 1 / (1 + r) = D / (D + a), where a is the APR
// in thousandths of a percent and D = 1,200,000.  The sum has no
// cancellation, unlike 1 - v^n for small rates.
//
// Fast path, fixed point with S = 2^64: t_1 = floor(v S), t_k = floor(t_(k-1) t_1 / S).
// By induction 0 <= v^k S - t_k < 2k (each step loses less than one unit
// and the error carried shrinks by v <= 1), so the computed sum A' holds
// 0 <= A S - A' < E = n (n + 1).  The quotient y' = P S / A' is then never
// below the exact payment y = P / A, and y' - y < P E S / A'^2 <= 2 P E / A'
// (A' > S / 2, since A >= v >= 12/13 for rates up to 100%).  Rounding half
// up can only go wrong when a half cent lies in (y, y']: when y' is at or
// just above a half cent, by less than that bound.  In that narrow band the
// payment is settled exactly: y >= c + 1/2 exactly when
// 2 P a B^n >= (2c + 1) D (B^n - D^n), B = D + a, with big integers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "loan/deal.h"

namespace pricedesk {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr int64_t kRateDenominator = 1'200'000;  // APR thousandths of a percent, a month

// Unsigned big integers, 32-bit limbs, least significant first: just what
// the exact check needs.
using BigInt = std::vector<uint32_t>;

void big_mul(BigInt& x, uint64_t m) {
  u128 carry = 0;
  for (uint32_t& limb : x) {
    u128 p = static_cast<u128>(limb) * m + carry;
    limb = static_cast<uint32_t>(p);
    carry = p >> 32;
  }
  while (carry) {
    x.push_back(static_cast<uint32_t>(carry));
    carry >>= 32;
  }
}

BigInt big_power(uint64_t base, int32_t n) {
  BigInt x{1};
  for (int32_t i = 0; i < n; ++i) big_mul(x, base);
  return x;
}

// x - y, x >= y.
BigInt big_sub(BigInt x, const BigInt& y) {
  int64_t borrow = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    int64_t d = static_cast<int64_t>(x[i]) - borrow - (i < y.size() ? static_cast<int64_t>(y[i]) : 0);
    borrow = d < 0 ? 1 : 0;
    x[i] = static_cast<uint32_t>(d + (borrow << 32));
  }
  while (x.size() > 1 && x.back() == 0) x.pop_back();
  return x;
}

int big_compare(BigInt x, BigInt y) {
  while (x.size() > 1 && x.back() == 0) x.pop_back();
  while (y.size() > 1 && y.back() == 0) y.pop_back();
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  for (size_t i = x.size(); i-- > 0;)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// True when the exact payment is at least c + 1/2 cents (a > 0).
bool exact_payment_reaches_half(cents_t principal, millipct_t apr, int32_t n, cents_t c) {
  const uint64_t d = kRateDenominator, b = d + static_cast<uint64_t>(apr);
  BigInt bn = big_power(b, n);
  BigInt left = bn;
  big_mul(left, 2 * static_cast<uint64_t>(principal) * static_cast<uint64_t>(apr));
  BigInt right = big_sub(bn, big_power(d, n));
  big_mul(right, d);
  big_mul(right, 2 * static_cast<uint64_t>(c) + 1);
  return big_compare(left, right) >= 0;
}

struct Quotient {
  cents_t whole;  // floor(P S / A')
  u128 rem, divisor;
};

Quotient fixed_point_payment(cents_t principal, millipct_t apr, int32_t n) {
  const u128 d = kRateDenominator;
  const u128 v = (d << 64) / (d + static_cast<u128>(apr));
  u128 t = v, sum = 0;
  for (int32_t k = 1; k <= n; ++k) {
    sum += t;
    t = (t * v) >> 64;
  }
  const u128 scaled = static_cast<u128>(principal) << 64;
  return {static_cast<cents_t>(scaled / sum), scaled % sum, sum};
}

cents_t zero_rate_payment(cents_t principal, int32_t n) { return div_round_half_up(principal, n); }

bool valid_loan(cents_t principal, millipct_t apr, int32_t n) {
  return principal > 0 && principal <= kMaxDealCents && apr >= 0 && apr <= kMaxRate && n >= 1 &&
         n <= kMaxTerm;
}

// The rounded payment from the fixed-point quotient, and whether the true
// payment may lie on the other side of the half cent.
cents_t rounded_payment(const Quotient& q, cents_t principal, int32_t n, bool& unsure) {
  const u128 twice = 2 * q.rem;
  if (twice < q.divisor) {
    unsure = false;
    return q.whole;
  }
  const u128 bound = 2 * static_cast<u128>(principal) * static_cast<u128>(n) * (static_cast<u128>(n) + 1) + 1;
  unsure = twice - q.divisor < 2 * bound;
  return q.whole + 1;
}

cents_t settled_payment(cents_t candidate, cents_t principal, millipct_t apr, int32_t n) {
  // The candidate is floor(y') or floor(y') + 1 and y <= y': one step settles it.
  cents_t below = candidate - 1;
  return exact_payment_reaches_half(principal, apr, n, below) ? candidate : below;
}

}  // namespace

int64_t div_round_half_up(__int128 a, int64_t b) {
  i128 twice = 2 * a + b, den = 2 * static_cast<i128>(b);
  i128 q = twice / den;
  if (twice % den != 0 && twice < 0) --q;  // floor for negative figures
  return static_cast<int64_t>(q);
}

cents_t loan_payment(cents_t principal, millipct_t apr, int32_t n) {
  if (!valid_loan(principal, apr, n)) return 0;
  if (apr == 0) return zero_rate_payment(principal, n);
  bool unsure = false;
  cents_t c = rounded_payment(fixed_point_payment(principal, apr, n), principal, n, unsure);
  return unsure ? settled_payment(c, principal, apr, n) : c;
}

cents_t loan_payment_exact(cents_t principal, millipct_t apr, int32_t n) {
  if (!valid_loan(principal, apr, n)) return 0;
  if (apr == 0) return zero_rate_payment(principal, n);
  // The exact floor of y + 1/2, found from the fixed-point estimate and
  // proved on both sides with big integers.
  bool unsure = false;
  cents_t c = rounded_payment(fixed_point_payment(principal, apr, n), principal, n, unsure);
  while (c > 0 && !exact_payment_reaches_half(principal, apr, n, c - 1)) --c;
  while (exact_payment_reaches_half(principal, apr, n, c)) ++c;
  return c;
}

void amortise(cents_t principal, millipct_t apr, int32_t n, cents_t payment, Schedule& out) {
  out.count = 0;
  cents_t balance = principal;
  for (int32_t month = 1; month <= n && month <= kMaxTerm && balance > 0; ++month) {
    cents_t interest = div_round_half_up(static_cast<i128>(balance) * apr, kRateDenominator);
    cents_t paid = payment;
    if (month == n || payment >= balance + interest) paid = balance + interest;
    cents_t principal_part = paid - interest;
    balance -= principal_part;
    out.rows[static_cast<size_t>(out.count++)] = {month, paid, interest, principal_part, balance};
  }
}

namespace {

// The APR search runs on a binary monthly rate m / 2^40 and balances in
// cents times 2^24, so each month is one multiplication and one shift.
constexpr int kRateBits = 40;
constexpr int kBalanceBits = 24;

uint64_t monthly_rate_of(int64_t apr_millipct) {
  return static_cast<uint64_t>((static_cast<u128>(apr_millipct) << kRateBits) / kRateDenominator);
}

millipct_t apr_of(uint64_t m) {
  return static_cast<millipct_t>(
      (static_cast<u128>(m) * kRateDenominator + (static_cast<u128>(1) << (kRateBits - 1))) >> kRateBits);
}

// The balance left after the schedule's payments at monthly rate m.
i128 balance_left(cents_t principal, const Schedule& s, uint64_t m) {
  i128 balance = static_cast<i128>(principal) << kBalanceBits;
  for (int32_t k = 0; k < s.count; ++k) {
    balance += (balance * static_cast<i128>(m)) >> kRateBits;
    balance -= static_cast<i128>(s.rows[static_cast<size_t>(k)].payment) << kBalanceBits;
  }
  return balance;
}

}  // namespace

millipct_t apr_from_schedule(cents_t principal, const Schedule& s) {
  if (principal <= 0 || s.count == 0) return 0;
  uint64_t lo = 0, hi = monthly_rate_of(2 * kMaxRate);
  if (balance_left(principal, s, lo) >= 0) return 0;
  if (balance_left(principal, s, hi) < 0) return 2 * kMaxRate;
  // Half a thousandth of a percent is fine enough for a figure shown to three decimals.
  const uint64_t fine = monthly_rate_of(1) / 2;
  while (hi - lo > fine) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (balance_left(principal, s, mid) < 0)
      lo = mid;
    else
      hi = mid;
  }
  return apr_of(lo + (hi - lo) / 2);
}

}  // namespace pricedesk
