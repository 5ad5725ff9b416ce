// The instruction sets the processor offers, as the system's own list of processor flags names them.
#include "HAL/PlatformMisc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

TEST(PlatformMisc, InstructionSetsAgreeWithTheSystemsProcessorFlags)
{
	std::ifstream CpuInfo("/proc/cpuinfo");
	std::string Line;
	std::set<std::string> Flags;
	// Reading ends at the first line that yields any flags, so only the first processor listed is
	// compared.
	while (Flags.empty() && std::getline(CpuInfo, Line))
	{
		if (Line.rfind("flags", 0) != 0) continue;
		std::istringstream Words(Line.substr(Line.find(':') + 1));
		for (std::string Word; Words >> Word;) Flags.insert(Word);
	}
	// A file that cannot be opened also leaves the set empty, so the test skips instead of
	// failing.
	if (Flags.empty()) GTEST_SKIP() << "no processor flags to compare with";
	struct FCase { const char* Flag; bool (*Has)(); };
	for (const FCase& Case : {FCase{"avx2", &FPlatformMisc::HasAVX2InstructionSet}, FCase{"f16c", &FPlatformMisc::HasF16CInstructionSet}})
	{
		// The set holds whole words, so "avx" alone would not count as "avx2".
		EXPECT_EQ(Case.Has(), Flags.count(Case.Flag) == 1) << Case.Flag;
	}
}
