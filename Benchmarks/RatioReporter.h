// The console reporter of the benchmark programs, keeping each run's time by name so that a program can print
// its ratios against the peer it measured in the same run. Times are by the clock; CPU times are those the
// benchmark measures (the whole process's for one registered with MeasureProcessCPUTime).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class FRatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& Runs) override
	{
		for (const Run& R : Runs)
		{
			Times[R.benchmark_name()] = R.GetAdjustedRealTime();
			FunctionTimes[R.run_name.function_name] = R.GetAdjustedRealTime();
			FunctionCPUTimes[R.run_name.function_name] = R.GetAdjustedCPUTime();
		}
		ConsoleReporter::ReportRuns(Runs);
	}
	// By the whole name (with the run's arguments, such as "/min_time:0.500").
	std::map<std::string, double> Times;
	// By the name the benchmark was registered with.
	std::map<std::string, double> FunctionTimes;
	std::map<std::string, double> FunctionCPUTimes;
};
