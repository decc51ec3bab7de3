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
  return principal > 0 && principal <= kMaxLoanCents && apr >= 0 && apr <= kMaxRate && n >= 1 &&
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

// The APR is settled on rates of half a thousandth of a percent: x / 2,400,000 a month.
constexpr uint64_t kHalfRateDenominator = 2 * kRateDenominator;
// Where the search starts looking for a rate the payments fall short at;
// only a loan of a few cents gets past it.
constexpr int64_t kAprSearchStart = 2 * kMaxRate;
// A guard for a schedule not made by amortise: a rounded cent of interest
// on a few cents is a few hundred percent, nowhere near this.
constexpr int64_t kAprSearchLimit = INT32_MAX / 2;

void big_add(BigInt& x, const BigInt& y) {
  uint64_t carry = 0;
  if (x.size() < y.size()) x.resize(y.size(), 0);
  for (size_t i = 0; i < x.size(); ++i) {
    uint64_t s = static_cast<uint64_t>(x[i]) + (i < y.size() ? y[i] : 0) + carry;
    x[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  if (carry) x.push_back(static_cast<uint32_t>(carry));
}

// The sign of what the schedule's payments are worth at a monthly rate of
// x / den, less the principal: sum of pay_k / (1 + x/den)^k against P, both
// sides times (den + x)^n, so sum of pay_k den^k (den + x)^(n-k) against
// P (den + x)^n, the left side by Horner's rule.
int worth_compared(cents_t principal, const Schedule& s, uint64_t x, uint64_t den) {
  const uint64_t b = den + x;
  BigInt worth{0}, den_power{1};
  for (int32_t k = 0; k < s.count; ++k) {
    big_mul(worth, b);
    big_mul(den_power, den);
    BigInt term = den_power;
    big_mul(term, static_cast<uint64_t>(s.rows[static_cast<size_t>(k)].payment));
    big_add(worth, term);
  }
  BigInt owed = big_power(b, s.count);
  big_mul(owed, static_cast<uint64_t>(principal));
  return big_compare(worth, owed);
}

// floor(a m / 2^64) for a < 2^124, exactly.
u128 mul_shift64(u128 a, uint64_t m) {
  return (a >> 64) * m + ((a & UINT64_MAX) * m >> 64);
}

// The same sign, found first in fixed point with a proven error bound and
// settled with big integers only when the figure lies within that bound.
// The balance the payments leave, B_k = B_(k-1) (1 + r) - pay_k, is
// (1 + r)^n (P - worth) after the last, so its sign is the opposite of the
// worth's.  It is carried in units of 2^-40 cents with r taken as
// q / 2^64, q = floor(r 2^64): each month loses under |b| / 2^64 + 2 units
// and the error carried grows by 1 + r, which e follows from above.
int worth_sign(cents_t principal, const Schedule& s, uint64_t x, uint64_t den) {
  constexpr int kUnitBits = 40;
  constexpr u128 kTooLarge = static_cast<u128>(1) << 124;
  if (x >= den) return worth_compared(principal, s, x, den);  // a monthly rate of 100% or more
  const uint64_t q = static_cast<uint64_t>((static_cast<u128>(x) << 64) / den);
  i128 b = static_cast<i128>(principal) << kUnitBits;
  u128 e = 0;
  for (int32_t k = 0; k < s.count; ++k) {
    const u128 size = static_cast<u128>(b < 0 ? -b : b);
    if (size >= kTooLarge || e >= kTooLarge) return worth_compared(principal, s, x, den);
    const i128 interest = static_cast<i128>(mul_shift64(size, q));
    b += b < 0 ? -interest : interest;
    b -= static_cast<i128>(s.rows[static_cast<size_t>(k)].payment) << kUnitBits;
    e += mul_shift64(e, q) + (e >> 64) + (size >> 64) + 4;
  }
  const u128 size = static_cast<u128>(b < 0 ? -b : b);
  if (size <= e) return worth_compared(principal, s, x, den);
  return b < 0 ? 1 : -1;
}

using WorthSign = int (*)(cents_t, const Schedule&, uint64_t, uint64_t);

// Whether the exact APR is below m + 1/2 thousandths of a percent: the
// payments are worth less than the principal at that rate.
bool apr_below_half_above(WorthSign sign, cents_t principal, const Schedule& s, int64_t m) {
  return sign(principal, s, static_cast<uint64_t>(2 * m + 1), kHalfRateDenominator) < 0;
}

millipct_t rounded_apr(WorthSign sign, cents_t principal, const Schedule& s) {
  if (principal <= 0 || s.count == 0) return 0;
  // The shown figure is the least m with the exact APR below m + 1/2, so
  // the exact APR is rounded half up.
  int64_t lo = 0, hi = kAprSearchStart;
  if (apr_below_half_above(sign, principal, s, lo)) return 0;
  while (!apr_below_half_above(sign, principal, s, hi)) {
    if (hi >= kAprSearchLimit) return static_cast<millipct_t>(kAprSearchLimit);
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    (apr_below_half_above(sign, principal, s, mid) ? hi : lo) = mid;
  }
  return static_cast<millipct_t>(hi);
}

bool apr_within_by(WorthSign sign, cents_t principal, const Schedule& s, millipct_t apr,
                   millipct_t tolerance) {
  if (principal <= 0 || s.count == 0) return true;
  const int64_t low = static_cast<int64_t>(apr) - tolerance, high = static_cast<int64_t>(apr) + tolerance;
  // The worth falls as the rate rises: the exact APR is at least `low` when
  // the payments are worth the principal or more there, and at most `high`
  // when they are worth it or less there.
  const uint64_t den = kRateDenominator;
  bool above_low = low <= 0 || sign(principal, s, static_cast<uint64_t>(low), den) >= 0;
  bool below_high = sign(principal, s, static_cast<uint64_t>(high), den) <= 0;
  return above_low && below_high;
}

}  // namespace

millipct_t apr_from_schedule(cents_t principal, const Schedule& s) {
  return rounded_apr(worth_sign, principal, s);
}

millipct_t apr_from_schedule_exact(cents_t principal, const Schedule& s) {
  return rounded_apr(worth_compared, principal, s);
}

bool apr_within(cents_t principal, const Schedule& s, millipct_t apr, millipct_t tolerance) {
  return apr_within_by(worth_sign, principal, s, apr, tolerance);
}

bool apr_within_exact(cents_t principal, const Schedule& s, millipct_t apr, millipct_t tolerance) {
  return apr_within_by(worth_compared, principal, s, apr, tolerance);
}

}  // namespace pricedesk
