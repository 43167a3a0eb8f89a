// The groups of benchmarks, registered by main() in this order, which is the
// order of the runs and of the summary table.
#ifndef VELLINEUTILS_BENCH_REGISTRATION_H_
#define VELLINEUTILS_BENCH_REGISTRATION_H_

namespace velline_bench {

void RegisterDictionaryBenchmarks();
void RegisterDecodeBenchmarks();
void RegisterCheckBenchmarks();
void RegisterImageBenchmarks();
void RegisterEncodeBenchmarks();
void RegisterSequenceBenchmarks();
void RegisterValidationBenchmarks();
void RegisterSanitizerBenchmarks();

}  // namespace velline_bench

#endif  // VELLINEUTILS_BENCH_REGISTRATION_H_
