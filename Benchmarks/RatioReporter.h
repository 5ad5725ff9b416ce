// The console reporter of the benchmark programs, keeping each run's time by name so that a program can print
// its ratios against the peer it measured in the same run.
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
		for (const Run& R : Runs) Times[R.benchmark_name()] = R.GetAdjustedRealTime();
		ConsoleReporter::ReportRuns(Runs);
	}
	std::map<std::string, double> Times;
};
