// The main of every test program: the engine's command line is the test program's own, so that tests can
// pass engine switches ("-saveddir=") through CTest.
#include "CoreMinimal.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	FCommandLine::Set(*FCommandLine::BuildFromArgV(TEXT(""), argc, argv, TEXT("")));
	return RUN_ALL_TESTS();
}
