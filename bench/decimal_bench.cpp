// Decimal arithmetic and text forms against raw GMP integer calls on the same
// operands, in the same run. The GMP anchors do only the integer work that a
// decimal of those operands needs (aligned unscaled values, one multiply, a
// scaled truncating division, digit parse and print), so the ratio is the
// cost of scales, rounding and allocation around GMP.
// bench/decimal_bench.py times Python's decimal module on the same operands.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <string>

#include "base/values/decimal.h"

namespace {

const char kLeft[] = "12345678901234.567890";
const char kRight[] = "98765.4321";
// The unscaled values: the left at scale 6, the right at scale 4 and aligned
// to scale 6.
const char kLeftDigits[] = "12345678901234567890";
const char kRightDigits[] = "987654321";
const char kRightAligned[] = "98765432100";

vuri::Decimal Make(const char* text) {
  vuri::Decimal d{vuri::Decimal::DecimalPrecision(-1)};
  d.From(std::string(text));
  return d;
}

struct Mpz {
  Mpz() { mpz_init(v); }
  explicit Mpz(const char* digits) { mpz_init_set_str(v, digits, 10); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_t v;
};

// One decimal operation `op(left, right)` on the two operands.
template <class Op>
void DecimalOperation(benchmark::State& state, Op op) {
  const vuri::Decimal a = Make(kLeft), b = Make(kRight);
  for (auto _ : state) benchmark::DoNotOptimize(op(a, b));
}

// Its GMP anchor: `op(result, left, right)` on the unscaled left and `right`.
template <class Op>
void GmpOperation(benchmark::State& state, const char* right, Op op) {
  Mpz a(kLeftDigits), b(right);
  for (auto _ : state) {
    Mpz r;
    op(r.v, a.v, b.v);
    benchmark::DoNotOptimize(r.v);
  }
}

// BM_<Name>_Decimal for Decimal::<Method> and its anchor BM_<Name>_Gmp, the
// GMP call `gmp` with `right` as the right operand.
#define DECIMAL_AND_GMP(Name, Method, right, gmp)                                                  \
  void BM_##Name##_Decimal(benchmark::State& state) {                                              \
    DecimalOperation(state, [](const vuri::Decimal& a, const vuri::Decimal& b) { return a.Method(b); }); \
  }                                                                                                \
  BENCHMARK(BM_##Name##_Decimal);                                                                  \
  void BM_##Name##_Gmp(benchmark::State& state) {                                                  \
    GmpOperation(state, right, [](mpz_ptr r, mpz_srcptr a, mpz_srcptr b) { gmp(r, a, b); });         \
  }                                                                                                \
  BENCHMARK(BM_##Name##_Gmp)

DECIMAL_AND_GMP(Add, Add, kRightAligned, mpz_add);
DECIMAL_AND_GMP(Multiply, Mul, kRightDigits, mpz_mul);

void BM_Divide_Decimal(benchmark::State& state) {
  DecimalOperation(state, [](const vuri::Decimal& a, const vuri::Decimal& b) { return a.Div(b); });
}
BENCHMARK(BM_Divide_Decimal);

// The dividend scaled by 10^4 so that the quotient keeps the left's scale.
void BM_Divide_Gmp(benchmark::State& state) {
  Mpz p;
  mpz_ui_pow_ui(p.v, 10, 4);
  GmpOperation(state, kRightDigits, [&p](mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
    Mpz scaled;
    mpz_mul(scaled.v, a, p.v);
    mpz_tdiv_q(r, scaled.v, b);
  });
}
BENCHMARK(BM_Divide_Gmp);

void BM_Parse_Decimal(benchmark::State& state) {
  const std::string text = kLeft;
  for (auto _ : state) {
    vuri::Decimal d{vuri::Decimal::DecimalPrecision(-1)};
    d.From(text);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_Parse_Decimal);

void BM_Parse_Gmp(benchmark::State& state) {
  for (auto _ : state) {
    Mpz r;
    mpz_set_str(r.v, kLeftDigits, 10);
    benchmark::DoNotOptimize(r.v);
  }
}
BENCHMARK(BM_Parse_Gmp);

void BM_Format_Decimal(benchmark::State& state) {
  const vuri::Decimal a = Make(kLeft);
  for (auto _ : state) benchmark::DoNotOptimize(a.ToByteString());
}
BENCHMARK(BM_Format_Decimal);

void BM_Format_Gmp(benchmark::State& state) {
  Mpz a(kLeftDigits);
  char buffer[64];
  for (auto _ : state) {
    std::string text = mpz_get_str(buffer, 10, a.v);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Format_Gmp);

}  // namespace

BENCHMARK_MAIN();
