/*
 * Parses config text directly, then checks that -ini: entries on the command line reach GConfig.
 */
#include "CoreMinimal.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

TEST(GConfig, CommandLineOverridesLayOverTheFile)
{
	FConfigFile File;
	File.ParseText(TEXT("[/Script/Pkg.Settings]\nbFlag=True\nMax=600.0\n; comment\n+List=a\n+List=b\n"));
	ASSERT_NE(File.Find(TEXT("/Script/Pkg.Settings"), TEXT("Max")), nullptr);
	EXPECT_EQ(*File.Find(TEXT("/Script/Pkg.Settings"), TEXT("Max")), FString(TEXT("600.0")));

	// Two overrides separated by a comma, each naming file, section, key and value. They are set
	// before the config system starts.
	FCommandLine::Set(TEXT("-ini:Engine:[/Script/Pkg.Settings]:Max=42,Engine:[/Script/Pkg.Other]:X=1 -log"));
	FConfigCacheIni::InitializeConfigSystem();
	float Max = 0;
	int32 X = 0;
	EXPECT_TRUE(GConfig->GetFloat(TEXT("/Script/Pkg.Settings"), TEXT("Max"), Max, GEngineIni));
	EXPECT_EQ(Max, 42.f);
	EXPECT_TRUE(GConfig->GetInt(TEXT("/Script/Pkg.Other"), TEXT("X"), X, GEngineIni));
	EXPECT_EQ(X, 1);
	// Starts as true so that a failed lookup that wrote to the output would show.
	bool bMissing = true;
	EXPECT_FALSE(GConfig->GetBool(TEXT("/Script/Pkg.Settings"), TEXT("Nothing"), bMissing, GEngineIni));
	EXPECT_TRUE(bMissing);
	FCommandLine::Set(TEXT(""));
}
