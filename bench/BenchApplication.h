#pragma once
// The main of the benchmarks that need widgets: the runs inside an
// application, under the offscreen platform unless another is named.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

// `release` frees what the runs made while the application still lives:
// windows cannot outlive it.
inline int RunBenchmarksInApplication(int argc, char** argv,
                                      const std::function<void()>& release = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (release) release();
    return 0;
}
