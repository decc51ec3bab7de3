#!/usr/bin/python3
"""An exact model of the deal worksheet, run against `pricedesk-data deal`.

The model works every figure from the arithmetic the README and the manual
page give, in Python integers and fractions.Fraction: nothing here is taken
from the program's code.  It makes random deals (and the edges: zero, the
largest amount a field holds, sums past 100,000,000.00, the rate, term and
money factor limits, 0% loans, leases that cannot be worked out), runs
`deal --json --schedule` on each and compares every figure; every fourth
deal also runs the printed worksheet and checks its lines.  Values beyond a
limit, and the two forms of one figure given together, must be refused with
exit status 1 and a message naming the option.

    deal_model.py PRICEDESK-DATA [--count N] [--seed S]
"""

import json
import math
import random
import subprocess
import sys
from fractions import Fraction

MAX_FIELD = 9_999_999_999  # cents, 99,999,999.99
MAX_RATE = 100_000  # thousandths of a percent
MAX_MF = 41_667  # millionths: what an APR of 100% shows as
GRID_TERMS = (24, 36, 48, 60, 72)
GRID_STEP = 100_000
HALF = Fraction(1, 2)


def round_half_up(x):
    return math.floor(Fraction(x) + HALF)


# ---- how values are typed and shown ----

def money_text(c):
    sign = "-" if c < 0 else ""
    c = abs(c)
    return f"{sign}{c // 100}.{c % 100:02d}"


def grouped(c):
    sign = "-" if c < 0 else ""
    c = abs(c)
    return f"{sign}{c // 100:,}.{c % 100:02d}"


def rate_text(m):
    return f"{m // 1000}.{m % 1000:03d}"


def mf_text(m):
    return f"{m // 1_000_000}.{m % 1_000_000:06d}"


def plural(n, word):
    return f"{n} {word}" + ("" if n == 1 else "s")


# ---- the model ----

class Deal:
    """The typed fields, in cents, thousandths of a percent and millionths."""

    MONEY = ("price", "add-ons", "doc-fee", "fees", "trade", "payoff", "rebate", "down", "acq-fee")

    def __init__(self):
        self.v = {name: 0 for name in self.MONEY}
        self.tax = 0
        self.trade_reduces_tax = True
        self.rebate_reduces_tax = False
        self.apr = 0
        self.term = 60
        self.lease = 36
        self.residual_form = ("residual-percent", 0)  # or ("residual", cents)
        self.rate_form = ("money-factor", 0)  # or ("lease-apr", millipct)
        self.tax_upfront = False
        self.list_total = None  # the price unless typed

    def args(self):
        a = []
        for name in self.MONEY:
            a += [f"--{name}", money_text(self.v[name])]
        a += ["--tax", rate_text(self.tax), "--apr", rate_text(self.apr), "--term", str(self.term),
              "--lease", str(self.lease),
              "--trade-reduces-tax", "yes" if self.trade_reduces_tax else "no",
              "--rebate-reduces-tax", "yes" if self.rebate_reduces_tax else "no"]
        form, value = self.residual_form
        a += [f"--{form}", rate_text(value) if form == "residual-percent" else money_text(value)]
        form, value = self.rate_form
        a += [f"--{form}", mf_text(value) if form == "money-factor" else rate_text(value)]
        if self.tax_upfront:
            a.append("--tax-upfront")
        if self.list_total is not None:
            a += ["--list-total", money_text(self.list_total)]
        return a

    def listed(self):
        return self.v["price"] if self.list_total is None else self.list_total


def monthly_payment(principal, apr, n):
    """P r / (1 - (1 + r)^-n), r = APR / 1200 (P / n at 0%), rounded half up."""
    if apr == 0:
        return round_half_up(Fraction(principal, n))
    r = Fraction(apr, 1000 * 1200)
    return round_half_up(principal * r / (1 - (1 + r) ** -n))


def schedule_of(principal, apr, n, payment):
    """Interest is the balance x r to the cent; the last payment clears it."""
    r = Fraction(apr, 1000 * 1200)
    rows, balance = [], principal
    month = 0
    while balance > 0 and month < n:
        month += 1
        interest = round_half_up(balance * r)
        paid = payment
        if month == n or payment >= balance + interest:
            paid = balance + interest
        balance -= paid - interest
        rows.append((month, paid, interest, paid - interest, balance))
    return rows


def worth(payments, monthly_rate):
    """What the payments are worth today at the monthly rate, exactly."""
    discount = 1 / (1 + monthly_rate)
    total, factor = Fraction(0), Fraction(1)
    for p in payments:
        factor *= discount
        total += p * factor
    return total


def apr_rate(m):
    """A monthly rate for m thousandths of a percent a year (m may be a Fraction)."""
    return Fraction(m) / (1000 * 1200)


def float_apr(principal, payments):
    """A first guess of the APR in thousandths of a percent, in floating point."""
    def value(a):
        r = a / 1_200_000.0
        return sum(p / (1.0 + r) ** (k + 1) for k, p in enumerate(payments)) - principal
    lo, hi = 0.0, 200_000.0
    while value(hi) > 0 and hi < 1e12:
        lo, hi = hi, hi * 2
    for _ in range(200):
        mid = (lo + hi) / 2
        if value(mid) > 0:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def shown_apr(principal, payments):
    """The exact APR rounded half up to three decimals, proved on both sides."""
    m = max(0, round(float_apr(principal, payments)))
    while m > 0 and worth(payments, apr_rate(m - HALF)) < principal:
        m -= 1
    while worth(payments, apr_rate(m + HALF)) >= principal:
        m += 1
    return m


def apr_within_eighth(principal, payments, typed):
    low, high = typed - 125, typed + 125
    above_low = low <= 0 or worth(payments, apr_rate(low)) >= principal
    below_high = worth(payments, apr_rate(high)) <= principal
    return above_low and below_high


def expected_figures(d):
    v = d.v
    taxable = v["price"] + v["add-ons"] + v["doc-fee"]
    if d.trade_reduces_tax:
        taxable -= v["trade"]
    if d.rebate_reduces_tax:
        taxable -= v["rebate"]
    taxable = max(taxable, 0)
    tax = round_half_up(Fraction(taxable * d.tax, 100_000))

    def financed_with(down):
        return (v["price"] + v["add-ons"] + v["doc-fee"] + v["fees"] + tax + v["payoff"] - v["trade"]
                - v["rebate"] - down)

    financed = financed_with(v["down"])
    notes = []
    cash_due = due_back = 0
    if financed <= 0:
        left = v["down"] + financed  # what of the cash down is still paid
        cash_due, due_back = max(left, 0), max(-left, 0)
        notes.append(f"No loan: {grouped(due_back)} due back to the buyer" if left < 0
                     else f"No loan: cash due {grouped(cash_due)}")
        if financed < 0 and v["down"] > 0:
            notes.append(f"The {grouped(v['down'])} cash down is "
                         + ("not needed" if left <= 0 else "more than needed"))
    sale = {"taxable_amount": taxable, "sales_tax": tax, "net_trade_in": v["trade"] - v["payoff"],
            "amount_financed": max(financed, 0), "cash_due": cash_due, "due_back_to_buyer": due_back,
            "notes": notes}

    loan = {"monthly_payment": 0, "number_of_payments": 0, "final_payment": 0, "total_of_payments": 0,
            "finance_charge": 0, "apr_from_schedule": 0, "apr_agrees": True}
    rows = []
    if financed > 0:
        pay = monthly_payment(financed, d.apr, d.term)
        rows = schedule_of(financed, d.apr, d.term, pay)
        paid = [r[1] for r in rows]
        loan = {"monthly_payment": pay, "number_of_payments": len(rows), "final_payment": paid[-1],
                "total_of_payments": sum(paid), "finance_charge": sum(paid) - financed,
                "apr_from_schedule": shown_apr(financed, paid),
                "apr_agrees": apr_within_eighth(financed, paid, d.apr)}

    grid = []
    for step in range(3):
        down = v["down"] + step * GRID_STEP
        owed = financed_with(down)
        grid.append((down, [monthly_payment(owed, d.apr, n) if owed > 0 else None for n in GRID_TERMS]))

    return sale, loan, rows, grid, expected_lease(d, tax)


def expected_lease(d, sales_tax):
    v, n = d.v, d.lease
    negative_equity = max(v["payoff"] - v["trade"], 0)
    equity = max(v["trade"] - v["payoff"], 0)
    upfront = sales_tax if d.tax_upfront else 0
    gross = v["price"] + v["add-ons"] + v["acq-fee"] + upfront + negative_equity
    reduction = v["down"] + equity + v["rebate"]
    adjusted = gross - reduction
    listed = d.listed()
    form, value = d.residual_form
    if form == "residual-percent":
        residual, percent = round_half_up(Fraction(listed * value, 100_000)), value
    else:
        residual = value
        percent = round_half_up(Fraction(value * 100_000, listed)) if listed > 0 else 0
    form, value = d.rate_form
    if form == "money-factor":
        mf = Fraction(value, 1_000_000)
        mf_shown, apr_shown = value, round_half_up(Fraction(value * 2400 * 1000, 1_000_000))
    else:
        mf = Fraction(value, 1000 * 2400)
        mf_shown, apr_shown = round_half_up(mf * 1_000_000), value
    lease = {"number_of_payments": n, "gross_capitalised_cost": gross, "negative_equity": negative_equity,
             "upfront_tax": upfront, "capitalised_cost_reduction": reduction,
             "adjusted_capitalised_cost": adjusted, "residual_value": residual,
             "residual_percent": ("rate", percent), "money_factor": ("mf", mf_shown),
             "lease_apr": ("rate", apr_shown)}
    problem = None
    if adjusted < 0:
        problem = (f"No lease: the capitalised cost reduction {grouped(reduction)} (cash down, trade-in "
                   f"equity and rebate) is more than the gross capitalised cost {grouped(gross)}")
    elif adjusted < residual:
        problem = (f"No lease: the adjusted capitalised cost {grouped(adjusted)} is below the residual "
                   f"value {grouped(residual)} (lower the cash down, trade-in equity or rebate, or the "
                   f"residual)")
    lease["problem"] = ("text", problem)
    payments = ("amount_due_at_signing", "cash_at_signing", "monthly_payment", "total_of_payments",
                "depreciation", "depreciation_monthly", "rent_charge", "rent_charge_monthly",
                "total_of_base_payments", "base_monthly_payment", "monthly_tax")
    if problem:
        lease.update({name: None for name in payments})
        return lease
    depreciation = round_half_up(Fraction(adjusted - residual, n))
    rent = round_half_up((adjusted + residual) * mf)
    base = depreciation + rent
    monthly_tax = 0 if d.tax_upfront else round_half_up(Fraction(base * d.tax, 100_000))
    monthly = base + monthly_tax
    due = reduction + monthly + v["doc-fee"] + v["fees"]
    lease.update({"amount_due_at_signing": due, "cash_at_signing": due - equity - v["rebate"],
                  "monthly_payment": monthly, "total_of_payments": monthly * n,
                  "depreciation": depreciation * n, "depreciation_monthly": depreciation,
                  "rent_charge": rent * n, "rent_charge_monthly": rent, "total_of_base_payments": base * n,
                  "base_monthly_payment": base, "monthly_tax": monthly_tax})
    return lease


# ---- comparing ----

class Mismatch(Exception):
    pass


def shown(value):
    """A model figure as the JSON gives it."""
    if value is None:
        return None
    if isinstance(value, tuple):
        kind, x = value
        return {"rate": rate_text, "mf": mf_text, "text": lambda t: t}[kind](x) if x is not None else None
    if isinstance(value, bool) or isinstance(value, list):
        return value
    return money_text(value)


def expect(what, got, want):
    if got != want:
        raise Mismatch(f"{what}: got {got!r}, expected {want!r}")


def compare_json(d, j):
    sale, loan, rows, grid, lease = expected_figures(d)
    for key, want in sale.items():
        expect(f"sale.{key}", j["sale"][key], shown(want))
    expect("sale.negative_equity", j["sale"]["negative_equity"], sale["net_trade_in"] < 0)
    for key, want in loan.items():
        if key == "apr_from_schedule":
            want = ("rate", want)
        elif key == "number_of_payments":
            expect("loan.number_of_payments", j["loan"][key], want)
            continue
        expect(f"loan.{key}", j["loan"][key], shown(want))
    expect("schedule length", len(j["schedule"]), len(rows))
    for got, (month, paid, interest, principal, balance) in zip(j["schedule"], rows):
        expect(f"schedule month {month}", got, {"month": month, "payment": money_text(paid),
                                                "interest": money_text(interest),
                                                "principal": money_text(principal),
                                                "balance": money_text(balance)})
    for got, (down, payments) in zip(j["grid"], grid):
        expect("grid cash down", got["cash_down"], money_text(down))
        for n, want in zip(GRID_TERMS, payments):
            expect(f"grid {n} mo at {money_text(down)}", got[str(n)], shown(want))
    for key, want in lease.items():
        if key == "number_of_payments":
            expect("lease.number_of_payments", j["lease"][key], want)
            continue
        expect(f"lease.{key}", j["lease"][key], shown(want))
    listed = d.listed()
    expect("inputs.list-total", j["inputs"]["list-total"], money_text(listed))
    expect("inputs.price", j["inputs"]["price"], money_text(d.v["price"]))
    return sale, loan, lease


def figure_on(text, label, after=None):
    """The figure printed beside a label (the first after the heading `after`)."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if after in line) if after else 0
    for line in lines[start:]:
        if line.startswith("    " + label + " "):
            return line[4 + len(label):].split()[0]
    raise Mismatch(f"no line {label!r} in the worksheet")


def compare_text(d, text, sale, loan, lease):
    if "*" in text:
        raise Mismatch("stars in the worksheet")
    expect("loan heading", f"LOAN  {rate_text(d.apr)}% APR, {plural(d.term, 'month')}\n" in text, True)
    expect("lease heading", f"LEASE  {plural(d.lease, 'month')}, " in text, True)
    expect("amount financed", figure_on(text, "Amount financed"), grouped(sale["amount_financed"]))
    for note in sale["notes"]:
        expect(f"note {note!r}", ("    " + note) in text, True)
    expect("loan payment", figure_on(text, "Monthly payment", "LOAN "), grouped(loan["monthly_payment"]))
    expect("loan total", figure_on(text, "Total of payments", "LOAN "), grouped(loan["total_of_payments"]))
    if sale["amount_financed"] > 0:
        expect("APR", figure_on(text, "APR from the payment schedule"), rate_text(loan["apr_from_schedule"]) + "%")
        verdict = "  within 1/8 point" if loan["apr_agrees"] else "  NOT within 1/8 point"
        expect("APR verdict", verdict in text, True)
    problem = lease["problem"][1]
    if problem:
        flat = " ".join(line.strip() for line in text[text.index("LEASE  "):].split("\n"))
        expect("lease problem", (problem + ".") in flat, True)
    else:
        expect("lease payment", figure_on(text, "Total monthly payment"), grouped(lease["monthly_payment"]))


def run(tool, args):
    return subprocess.run([tool, "deal"] + args, capture_output=True, text=True, timeout=60)


def check_deal(tool, d, with_text):
    r = run(tool, d.args() + ["--json", "--schedule"])
    if r.returncode != 0:
        raise Mismatch(f"exit {r.returncode}: {r.stderr.strip()}")
    try:
        figures = compare_json(d, json.loads(r.stdout))
    except (KeyError, TypeError, ValueError) as e:
        raise Mismatch(f"the JSON does not hold the figure: {e!r}") from e
    if with_text:
        r = run(tool, d.args())
        expect("text exit status", r.returncode, 0)
        compare_text(d, r.stdout, *figures)


# ---- making deals ----

def amount(rng, scale=None):
    pick = scale or rng.choice(("zero", "cents", "small", "typical", "typical", "large", "edge"))
    if pick == "zero":
        return 0
    if pick == "cents":
        return rng.randint(1, 99)
    if pick == "small":
        return rng.randint(100, 99_999)
    if pick == "typical":
        return rng.randint(100_000, 10_000_000)
    if pick == "large":
        return rng.randint(10_000_000, MAX_FIELD)
    return rng.choice((MAX_FIELD, MAX_FIELD - 1, MAX_FIELD - rng.randint(0, 500_000)))


def rate(rng, typical_top=30_000):
    pick = rng.random()
    if pick < 0.15:
        return 0
    if pick < 0.2:
        return rng.choice((1, MAX_RATE, MAX_RATE - 1, 125, 124, 126))
    if pick < 0.85:
        return rng.randint(0, typical_top)
    return rng.randint(0, MAX_RATE)


def term(rng):
    return rng.choice((1, 2, 95, 96)) if rng.random() < 0.2 else rng.randint(1, 96)


def random_deal(rng):
    d = Deal()
    big = rng.random() < 0.25  # a sale near or past 100,000,000.00
    d.v["price"] = amount(rng, "edge" if big else rng.choice(("small", "typical", "typical", "large", "cents")))
    for name in ("add-ons", "doc-fee", "fees", "acq-fee"):
        d.v[name] = amount(rng, rng.choice(("zero", "zero", "small", "typical", "edge" if big else "small")))
    for name in ("trade", "payoff", "rebate", "down"):
        d.v[name] = amount(rng, rng.choice(("zero", "zero", "small", "typical", "large", "edge")))
    d.tax = rate(rng, 12_000)
    d.trade_reduces_tax = rng.random() < 0.7
    d.rebate_reduces_tax = rng.random() < 0.3
    d.apr = rate(rng)
    d.term = term(rng)
    d.lease = term(rng)
    d.tax_upfront = rng.random() < 0.3
    if rng.random() < 0.2:
        d.list_total = amount(rng)
    listed = d.listed()
    if rng.random() < 0.5:
        d.residual_form = ("residual-percent", rate(rng, MAX_RATE))
    else:
        d.residual_form = ("residual", rng.randint(0, listed) if rng.random() < 0.9 else listed)
    if rng.random() < 0.5:
        mf = rng.choice((0, 1, MAX_MF, rng.randint(0, 5000), rng.randint(0, MAX_MF)))
        d.rate_form = ("money-factor", mf)
    else:
        d.rate_form = ("lease-apr", rate(rng))
    return d


def edge_deals():
    """The figures the issue tracker saw go wrong, and the limits."""
    def deal(**fields):
        d = Deal()
        for key, value in fields.items():
            if key in ("residual_form", "rate_form", "list_total", "tax", "apr", "term", "lease",
                       "tax_upfront", "trade_reduces_tax", "rebate_reduces_tax"):
                setattr(d, key, value)
            else:
                d.v[key.replace("_", "-")] = value
        return d
    top = MAX_FIELD
    yield deal(price=top, fees=1, apr=6000, term=3)  # financed exactly 100,000,000.00
    yield deal(price=top, fees=1, apr=0, term=3)
    yield deal(price=top, add_ons=top, doc_fee=top, fees=top, payoff=top, tax=MAX_RATE,
               trade_reduces_tax=False, apr=MAX_RATE, term=96)  # the largest sum the fields make
    yield deal(price=top, add_ons=top, doc_fee=top, fees=top, payoff=top, tax=MAX_RATE,
               trade_reduces_tax=False, apr=MAX_RATE, term=1, tax_upfront=True, acq_fee=top)
    yield deal(price=top, add_ons=1, apr=1, term=96)
    yield deal(price=996_500, rebate=3_000_000)  # adjusted capitalised cost below zero
    yield deal(price=2_000_000, trade=2_500_000)  # trade-in worth more than the car
    yield deal(price=2_000_000, down=500_000, residual_form=("residual-percent", 80_000),
               rate_form=("lease-apr", 4000))  # adjusted below the residual
    yield deal(price=100_000, trade=300_000, down=50_000)  # down not needed
    yield deal(price=100_000, down=150_000)  # down more than needed
    yield deal(price=100_000, down=100_000)  # nothing financed, all the down used
    yield deal(price=3646, apr=28430, term=1)  # exact APR 0.125008 off: not within
    yield deal(price=8790, apr=28542, term=1)  # exact APR 28.5324
    yield deal(price=2_000_000)  # money factor 0: no rent
    yield deal(price=3_000_000, lease=36, rate_form=("money-factor", 0))
    yield deal(price=100_000, residual_form=("residual", 100_000))  # residual at the list total
    yield deal(price=100_000, rate_form=("lease-apr", MAX_RATE))
    yield deal(price=100_000, rate_form=("money-factor", MAX_MF))
    yield deal(price=1, apr=MAX_RATE, term=96)
    yield deal(price=6, apr=MAX_RATE, term=1)  # a rounded cent is 200% APR
    yield deal(price=150, apr=0, term=96)  # ends early
    yield deal(price=0)
    yield deal(price=2_000_000, term=1, lease=1)  # "1 month"


def refusals(rng):
    """Arguments that must be refused (exit 1), with what the message names."""
    over = {"money": money_text(MAX_FIELD + 1), "rate": "100.001", "mf": mf_text(MAX_MF + 1)}
    cases = []
    for name in Deal.MONEY + ("residual", "list-total"):
        cases.append(([f"--{name}", over["money"]], f"--{name}: too large"))
        cases.append(([f"--{name}", "-1"], f"--{name}: must not be negative"))
    for name in ("tax", "apr", "residual-percent", "lease-apr"):
        cases.append(([f"--{name}", over["rate"]], f"--{name}: a rate over 100%"))
    cases.append((["--money-factor", over["mf"]], "--money-factor: a money factor over 0.041667"))
    for name in ("term", "lease"):
        cases.append(([f"--{name}", "0"], f"--{name}: at least 1 month"))
        cases.append(([f"--{name}", "97"], f"--{name}: at most 96 months"))
    both = "give one figure two ways"
    for first, second, a, b in (("residual", "residual-percent", "100", "50"),
                                ("money-factor", "lease-apr", "0.001", "3")):
        cases.append(([f"--{first}", a, f"--{second}", b], both))
        cases.append(([f"--{second}", b, f"--{first}", a], both))
    for _ in range(20):
        listed = rng.randint(0, MAX_FIELD - 1)
        residual = rng.randint(listed + 1, MAX_FIELD)
        cases.append((["--price", money_text(listed), "--residual", money_text(residual)],
                      f"--residual: {grouped(residual)} is more than the list total {grouped(listed)}"))
    return cases


def main(argv):
    tool = argv[1]
    count, seed = 300, 2027
    rest = argv[2:]
    while rest:
        opt, value, rest = rest[0], int(rest[1]), rest[2:]
        if opt == "--count":
            count = value
        elif opt == "--seed":
            seed = value
        else:
            sys.exit(f"deal_model.py: unknown option {opt}")
    rng = random.Random(seed)
    failures, checked = [], 0
    deals = list(edge_deals()) + [random_deal(rng) for _ in range(count)]
    for i, d in enumerate(deals):
        try:
            check_deal(tool, d, with_text=i % 4 == 0)
        except Mismatch as e:
            failures.append(f"deal {' '.join(d.args())}: {e}")
        checked += 1
    # The limits themselves are taken, and what --lease-apr 100 shows reads back.
    for args in (["--money-factor", mf_text(MAX_MF)], ["--lease-apr", "100"], ["--price", money_text(MAX_FIELD)]):
        r = run(tool, args + ["--json"])
        if r.returncode != 0:
            failures.append(f"limit {' '.join(args)} refused: {r.stderr.strip()}")
        elif args[0] == "--lease-apr" and json.loads(r.stdout)["lease"]["money_factor"] != mf_text(MAX_MF):
            failures.append("--lease-apr 100 does not show the money factor limit")
    refused = refusals(rng)
    for args, message in refused:
        r = run(tool, args)
        if r.returncode != 1 or message not in r.stderr or r.stdout:
            failures.append(f"refusal {' '.join(args)}: exit {r.returncode}, stderr {r.stderr.strip()!r}, "
                            f"expected {message!r}")
    for f in failures[:20]:
        print(f)
    print(f"{checked} deals and {len(refused)} refusals against the model, {len(failures)} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
